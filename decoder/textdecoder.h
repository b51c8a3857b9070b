#pragma once

#include "encoding.h"

#include <QString>
#include <QStringDecoder>

namespace quorix {

// Turns bytes in one encoding into text, a slice at a time, the slices cut by sliceEnd(). Qt
// decodes the UTF encodings everywhere, and the legacy ones through ICU where it has ICU;
// Qt for Windows has not, and there the system's own conversion of the code page does it.
class TextDecoder {
public:
    explicit TextDecoder(const Encoding &encoding);

    // Whether this system can decode the encoding at all.
    bool isValid() const;
    // Whether a byte sequence that the encoding does not have was replaced; known for the UTF
    // encodings.
    bool hasError() const { return m_decoder.hasError(); }
    // Appends the slice's text, writing it straight into the text's spare room.
    void appendTo(QString &text, QByteArrayView slice);

private:
    // Appends what Qt's decoder makes of the slice.
    static void appendDecoded(QString &text, QStringDecoder &decoder, QByteArrayView slice);

    QStringDecoder m_decoder;
#ifdef Q_OS_WIN
    unsigned m_codePage = 0; // the encodings that Qt leaves to the system
#endif
};

} // namespace quorix
