#include "pagedecoder.h"

#include "hugepages.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

struct ByteOrderMark {
    QByteArrayView bytes;
    const char *label;
};

const ByteOrderMark ByteOrderMarks[] = {
    {"\xef\xbb\xbf", "utf-8"}, {"\xfe\xff", "utf-16be"}, {"\xff\xfe", "utf-16le"}};

const Encoding *decodable(const Encoding *encoding) {
    return encoding && TextDecoder(*encoding).isValid() ? encoding : nullptr;
}

// The label in charset=label, quoted or not; whatever stands in the quotes is the label.
QByteArray charsetIn(QByteArrayView text, const QRegularExpression &pattern) {
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    for (int group = 1; group <= pattern.captureCount(); ++group) {
        if (match.hasCaptured(group))
            return match.captured(group).toLatin1();
    }
    return {};
}

const Encoding *headerEncoding(QByteArrayView contentType) {
    static const QRegularExpression pattern(
        uR"re(;\s*charset\s*=\s*(?:"([^"]*)"|'([^']*)'|([^"';\s]+)))re"_s,
        QRegularExpression::CaseInsensitiveOption);
    return decodable(encodingForLabel(charsetIn(contentType, pattern)));
}

// Both <meta charset="x"> and the http-equiv form carry "charset=x" inside the tag.
const Encoding *metaEncoding(QByteArrayView body) {
    static const QRegularExpression pattern(
        uR"re(<meta\s[^>]*?charset\s*=\s*(?:"([^"]*)"|'([^']*)'|([^"'\s;/>]+)))re"_s,
        QRegularExpression::CaseInsensitiveOption);
    constexpr qsizetype PrescanBytes = 1024;
    const Encoding *encoding =
        encodingForLabel(charsetIn(body.first(std::min(body.size(), PrescanBytes)), pattern));
    // Bytes that could be read as ASCII to find the declaration are not UTF-16.
    if (encoding && encoding->kind == Encoding::Kind::Unicode)
        return &utf8Encoding();
    return decodable(encoding);
}

} // namespace

PageDecoder::PageDecoder(QByteArray body, const QByteArray &contentTypeHeader)
    : m_body(std::move(body))
    , m_decoder(utf8Encoding()) {
    for (const ByteOrderMark &mark : ByteOrderMarks) {
        if (m_body.startsWith(mark.bytes)) {
            restart(*encodingForLabel(mark.label), mark.bytes.size());
            return;
        }
    }
    const Encoding *declared = headerEncoding(contentTypeHeader);
    if (!declared)
        declared = metaEncoding(m_body);
    m_utf8Guessed = !declared;
    restart(declared ? *declared : utf8Encoding());
}

bool PageDecoder::decodeSlice() {
    const qsizetype end = sliceEnd(m_body, m_decoded, m_decoded + SliceBytes, m_kind);
    m_decoder.appendTo(m_text, QByteArrayView(m_body).sliced(m_decoded, end - m_decoded));
    m_decoded = end;
    if (m_utf8Guessed && m_decoder.hasError()) {
        m_utf8Guessed = false;
        restart(windows1252Encoding());
        return false;
    }
    return m_decoded == m_body.size();
}

QString PageDecoder::takeText() {
    m_body.clear();
    return std::exchange(m_text, {});
}

void PageDecoder::restart(const Encoding &encoding, qsizetype start) {
    m_kind = encoding.kind;
    m_decoder = TextDecoder(encoding);
    m_decoded = start;
    m_text.clear();
    // No encoding makes more characters than bytes, but a decoder may ask for room for twice a
    // slice's bytes.
    m_text.reserve(m_body.size() + SliceBytes);
    adviseHugePages(m_text.constData(), m_body.size() * qsizetype(sizeof(QChar)));
}

QString decodePage(const QByteArray &body, const QByteArray &contentTypeHeader) {
    PageDecoder decoder(body, contentTypeHeader);
    while (!decoder.decodeSlice()) {
    }
    return decoder.takeText();
}

} // namespace quorix
