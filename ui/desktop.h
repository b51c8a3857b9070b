#pragma once

#include <QString>

namespace quorix {

// Both throw Failure when nothing could be started.

// Opens a web address in the desktop's default browser.
void openWebAddress(const QString &address);

// Starts "notepad" from the search path on the file, or else the desktop's handler for text files.
void openInTextEditor(const QString &path);

} // namespace quorix
