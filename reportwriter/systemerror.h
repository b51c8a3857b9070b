#pragma once

#include <QString>

namespace quorix {

// The calling thread's last system error: errno, or GetLastError() on Windows. Qt's file
// classes keep only a generic text for some failures, while the system still holds its reason.
int lastSystemError();
void clearSystemError();
// The system's own words for an error of lastSystemError(); empty for 0.
QString systemErrorText(int error);

} // namespace quorix
