#include "textdecoder.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace quorix {

namespace {

void appendDecoded(QString &text, QStringDecoder &decoder, QByteArrayView slice) {
    const qsizetype start = text.size();
    text.resize(start + decoder.requiredSpace(slice.size()));
    const QChar *end = decoder.appendToBuffer(text.data() + start, slice);
    text.truncate(end - text.constData());
}

} // namespace

#ifdef Q_OS_WIN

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
    text.truncate(start + MultiByteToWideChar(m_codePage, 0, slice.data(), size, out, size));
}

#else

TextDecoder::TextDecoder(const Encoding &encoding)
    : m_decoder(encoding.name) {}

bool TextDecoder::isValid() const {
    return m_decoder.isValid();
}

void TextDecoder::appendTo(QString &text, QByteArrayView slice) {
    appendDecoded(text, m_decoder, slice);
}

#endif

} // namespace quorix
