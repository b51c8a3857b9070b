#pragma once

#include <QByteArrayView>

namespace quorix {

// An encoding of the WHATWG Encoding Standard that Windows has a code page for.
struct Encoding {
    // Where a page in the encoding may be cut into slices that decode on their own.
    enum class Kind {
        Unicode,    // UTF-8 and UTF-16, decoded by Qt itself on every platform, anywhere
        SingleByte, // anywhere
        MultiByte,  // after any byte below 0x30, which is never part of a multi-byte character
        Escaped,    // before an escape sequence, which sets how the bytes after it read
    };

    // The Standard's name, by which ICU knows it too; but ICU's EUC-KR lacks the letters that
    // the Standard's EUC-KR (Windows' code page 949) adds, so that one is named as Windows'.
    const char *name;
    unsigned codePage;
    Kind kind;
};

// The encoding a charset label names, resolved as browsers do: without letter case and
// surrounding blanks. Null for a label that the Standard's table does not hold.
const Encoding *encodingForLabel(QByteArrayView label);

const Encoding &utf8Encoding();
const Encoding &windows1252Encoding();

// The end of the slice of bytes that starts at `from` and ends at `to` or, when no character
// ends exactly there, at the nearest place before it where one does; past `to` only when no
// character ends between the two.
qsizetype sliceEnd(QByteArrayView bytes, qsizetype from, qsizetype to, Encoding::Kind kind);

} // namespace quorix
