#pragma once

#include "textdecoder.h"

#include <QByteArray>
#include <QString>

namespace quorix {

// Turns a fetched page into text the way a browser picks its encoding: a byte order mark, then
// the Content-Type charset, then a <meta> declaration near the top, then UTF-8 if the bytes
// are valid UTF-8, and windows-1252 as the last resort. A charset label counts only when the
// Encoding Standard's table knows it and this system can decode its encoding. It decodes a
// slice at a time, so that the events waiting can be handled between the slices of a long page.
class PageDecoder {
public:
    static constexpr qsizetype SliceBytes = 1 << 20;

    PageDecoder(QByteArray body, const QByteArray &contentTypeHeader);

    // Decodes the next slice; true once the whole page is text.
    bool decodeSlice();
    // The text, once decodeSlice() has given true.
    QString takeText();

private:
    void restart(const Encoding &encoding, qsizetype start = 0);

    QByteArray m_body;
    Encoding::Kind m_kind{};
    TextDecoder m_decoder;
    bool m_utf8Guessed = false; // undeclared: any invalid byte makes it windows-1252
    qsizetype m_decoded = 0;
    QString m_text;
};

// The whole page at once.
QString decodePage(const QByteArray &body, const QByteArray &contentTypeHeader);

} // namespace quorix
