/*
 * Encodes report text as UTF-8, sizing the buffer for the worst case and trimming it to the bytes
 * written.
 */
#include "reportencoding.h"

#include <QStringEncoder>

namespace quorix {

void encodeReport(QStringView text, QByteArray &bytes) {
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    bytes.resize(utf8.requiredSpace(text.size()));
    bytes.truncate(utf8.appendToBuffer(bytes.data(), text) - bytes.constData());
}

} // namespace quorix
