#include "reportencoding.h"

#include <qt_windows.h>

namespace quorix {

// A character the code page lacks becomes its replacement, never a look-alike letter, which
// Windows would pick by default. A UTF-8 code page takes no flags.
void encodeReport(QStringView text, QByteArray &bytes) {
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(text.size());
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    bytes.resize(WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, nullptr));
    WideCharToMultiByte(CP_ACP, flags, wide, length, bytes.data(), int(bytes.size()), nullptr,
                        nullptr);
}

} // namespace quorix
