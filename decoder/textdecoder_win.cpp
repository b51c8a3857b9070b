/*
 * On Windows, Unicode encodings go to Qt's decoder and all others to the system's code-page
 * conversion, chosen by a nonzero code page.
 */
#include "textdecoder.h"

#include <qt_windows.h>

namespace quorix {

TextDecoder::TextDecoder(const Encoding &encoding) {
    if (encoding.kind == Encoding::Kind::Unicode)
        m_decoder = QStringDecoder(encoding.name);
    else if (IsValidCodePage(encoding.codePage))
        m_codePage = encoding.codePage;
}

bool TextDecoder::isValid() const {
    return m_codePage != 0 || m_decoder.isValid();
}

void TextDecoder::appendTo(QString &text, QByteArrayView slice) {
    if (m_codePage == 0) {
        appendDecoded(text, m_decoder, slice);
        return;
    }
    const qsizetype start = text.size();
    const int size = int(slice.size());
    // No code page makes more UTF-16 units than bytes.
    text.resize(start + size);
    auto *out = reinterpret_cast<wchar_t *>(text.data() + start);
    // The call returns the units written, 0 on failure, so only those are kept.
    text.truncate(start + MultiByteToWideChar(m_codePage, 0, slice.data(), size, out, size));
}

} // namespace quorix
