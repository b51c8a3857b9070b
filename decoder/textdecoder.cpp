/*
 * Decoding through Qt's decoder, shared by both systems' TextDecoder.
 */
#include "textdecoder.h"

namespace quorix {

void TextDecoder::appendDecoded(QString &text, QStringDecoder &decoder, QByteArrayView slice) {
    const qsizetype start = text.size();
    text.resize(start + decoder.requiredSpace(slice.size()));
    const QChar *end = decoder.appendToBuffer(text.data() + start, slice);
    // Drops the unused part of the room reserved above.
    text.truncate(end - text.constData());
}

} // namespace quorix
