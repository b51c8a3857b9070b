#pragma once

#include <QByteArray>
#include <QStringView>

namespace quorix {

// The bytes of a report's text, into bytes, whose room is kept from one call to the next: the
// ANSI code page on Windows, UTF-8 elsewhere. Each call stands alone: a lone surrogate becomes a
// replacement rather than waiting for the next text.
void encodeReport(QStringView text, QByteArray &bytes);

} // namespace quorix
