#include "pagedecoder.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

// Browsers treat all of these as windows-1252; ISO-8859-1 proper would turn the quotes and
// dashes that pages commonly carry in 0x80-0x9F into control characters.
constexpr std::array<const char *, 17> Windows1252Labels{
    "ansi_x3.4-1968", "ascii",           "cp1252",     "cp819",     "csisolatin1",
    "ibm819",         "iso-8859-1",      "iso-ir-100", "iso8859-1", "iso88591",
    "iso_8859-1",     "iso_8859-1:1987", "l1",         "latin1",    "us-ascii",
    "windows-1252",   "x-cp1252"};

std::optional<QString> decodeAs(QByteArray label, const QByteArray &body) {
    label = label.trimmed().toLower();
    if (label.isEmpty())
        return std::nullopt;
    if (std::find(Windows1252Labels.begin(), Windows1252Labels.end(), label) !=
        Windows1252Labels.end())
        label = QByteArrayLiteral("windows-1252");
    QStringDecoder decoder(label.constData());
    if (!decoder.isValid())
        return std::nullopt;
    return decoder.decode(body);
}

QByteArray charsetIn(const QByteArray &text, const QRegularExpression &pattern) {
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QByteArray headerCharset(const QByteArray &contentType) {
    static const QRegularExpression pattern(uR"(;\s*charset\s*=\s*["']?([^"';\s]+))"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return charsetIn(contentType, pattern);
}

// Both <meta charset="x"> and the http-equiv form carry "charset=x" inside the tag.
QByteArray metaCharset(const QByteArray &body) {
    static const QRegularExpression pattern(
        uR"(<meta\s[^>]*?charset\s*=\s*["']?\s*([^"'\s;/>]+))"_s,
        QRegularExpression::CaseInsensitiveOption);
    constexpr qsizetype PrescanBytes = 1024;
    return charsetIn(body.left(PrescanBytes), pattern);
}

} // namespace

QString decodePage(const QByteArray &body, const QByteArray &contentTypeHeader) {
    if (auto text = decodeAs(headerCharset(contentTypeHeader), body))
        return *text;
    if (auto text = decodeAs(metaCharset(body), body))
        return *text;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return decodeAs(QByteArrayLiteral("windows-1252"), body).value_or(QString::fromLatin1(body));
}

} // namespace quorix
