#include "pagedecoder.h"

#include "hugepages.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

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

std::optional<QStringDecoder> decoderFor(QByteArray label) {
    label = label.trimmed().toLower();
    if (label.isEmpty())
        return std::nullopt;
    if (std::find(Windows1252Labels.begin(), Windows1252Labels.end(), label) !=
        Windows1252Labels.end())
        label = QByteArrayLiteral("windows-1252");
    QStringDecoder decoder(label.constData());
    if (!decoder.isValid())
        return std::nullopt;
    return decoder;
}

QStringDecoder windows1252Decoder() {
    if (auto decoder = decoderFor(QByteArrayLiteral("windows-1252")))
        return std::move(*decoder);
    return QStringDecoder(QStringDecoder::Latin1);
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

PageDecoder::PageDecoder(QByteArray body, const QByteArray &contentTypeHeader)
    : m_body(std::move(body)) {
    std::optional<QStringDecoder> declared = decoderFor(headerCharset(contentTypeHeader));
    if (!declared)
        declared = decoderFor(metaCharset(m_body));
    m_utf8Guessed = !declared;
    restart(declared ? std::move(*declared) : QStringDecoder(QStringDecoder::Utf8));
}

bool PageDecoder::decodeSlice() {
    const qsizetype size = std::min(SliceBytes, m_body.size() - m_decoded);
    // Straight into the text's room: a decoded copy of the slice would be a block of megabytes
    // of its own, mapped afresh, copied over and handed back.
    const qsizetype length = m_text.size();
    m_text.resize(length + m_decoder.requiredSpace(size));
    const QChar *end = m_decoder.appendToBuffer(m_text.data() + length,
                                                QByteArrayView(m_body).sliced(m_decoded, size));
    m_text.truncate(end - m_text.constData());
    m_decoded += size;
    if (m_utf8Guessed && m_decoder.hasError()) {
        m_utf8Guessed = false;
        restart(windows1252Decoder());
        return false;
    }
    return m_decoded == m_body.size();
}

QString PageDecoder::takeText() {
    m_body.clear();
    return std::exchange(m_text, {});
}

void PageDecoder::restart(QStringDecoder decoder) {
    m_decoder = std::move(decoder);
    m_decoded = 0;
    m_text.clear();
    // No encoding makes more characters than bytes, but a decoder asks for room for up to two
    // per byte of the slice it decodes.
    m_text.reserve(m_body.size() + m_decoder.requiredSpace(std::min(SliceBytes, m_body.size())));
    adviseHugePages(m_text.constData(), m_body.size() * qsizetype(sizeof(QChar)));
}

QString decodePage(const QByteArray &body, const QByteArray &contentTypeHeader) {
    PageDecoder decoder(body, contentTypeHeader);
    while (!decoder.decodeSlice()) {
    }
    return decoder.takeText();
}

} // namespace quorix
