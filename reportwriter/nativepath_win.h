#pragma once

#include <QString>
#include <string>

namespace quorix {

// The path as Qt's own file calls reach it: whole, in the "\\?\" form that lifts the limit of 260
// characters.
std::wstring nativePath(const QString &path);

} // namespace quorix
