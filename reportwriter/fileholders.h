#pragma once

#include <QString>
#include <QStringList>

namespace quorix {

// The names of the other programs that have any of the files open, as Windows' Restart Manager
// knows them; none where it cannot tell, and always none elsewhere.
QStringList programsHolding(const QStringList &paths);

} // namespace quorix
