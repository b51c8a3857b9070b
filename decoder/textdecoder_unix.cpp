/*
 * Here Qt's decoder, built from the encoding's name, decodes every slice.
 */
#include "textdecoder.h"

namespace quorix {

TextDecoder::TextDecoder(const Encoding &encoding)
    : m_decoder(encoding.name) {}

bool TextDecoder::isValid() const {
    return m_decoder.isValid();
}

void TextDecoder::appendTo(QString &text, QByteArrayView slice) {
    appendDecoded(text, m_decoder, slice);
}

} // namespace quorix
