#pragma once

#include <QString>

namespace quorix {

// The system's own words for an error number: errno's, or GetLastError()'s on Windows; empty for
// 0.
QString systemErrorText(int error);

} // namespace quorix
