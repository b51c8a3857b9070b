#pragma once

#include <QByteArray>
#include <QString>

namespace quorix {

// Turns a fetched page into text the way a browser picks its encoding: the Content-Type
// charset, then a <meta> declaration near the top, then UTF-8 if the bytes are valid UTF-8,
// and windows-1252 as the last resort.
QString decodePage(const QByteArray &body, const QByteArray &contentTypeHeader);

} // namespace quorix
