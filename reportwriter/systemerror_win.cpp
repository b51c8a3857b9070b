/*
 * Turns a Windows error number into the system's message from FormatMessageW, trimmed of
 * surrounding whitespace.
 */
#include "systemerror.h"

#include <qt_windows.h>

namespace quorix {

QString systemErrorText(int error) {
    if (error == 0)
        return {};
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = QString::fromWCharArray(text, int(length)).trimmed();
    LocalFree(text);
    // A number the system has no text for leaves the message empty, so the number itself is shown.
    return message.isEmpty() ? QStringLiteral("Windows error %1").arg(error) : message;
}

} // namespace quorix
