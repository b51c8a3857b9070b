#pragma once

#include "pacer.h"

#include <QString>
#include <QStringView>

namespace quorix {

// Removes the tags from every line that contains a "<". A line ends in CR LF or in a lone LF,
// which becomes CR LF; a lone CR stays inside its line.
QString stripHTML(QStringView text, const Yield &yield = {},
                  std::chrono::milliseconds yieldInterval = DefaultYieldInterval);

// Removes every tag: a "<" and the first ">" after it, with all between. A ">" that closes
// no "<", and a "<" that no ">" closes, stay as text.
QString stripHTMLFromThisLine(QStringView line, const Yield &yield = {},
                              std::chrono::milliseconds yieldInterval = DefaultYieldInterval);

// Whether text begins with prefix, ignoring letter case.
bool startsWith(QStringView text, QStringView prefix);

} // namespace quorix
