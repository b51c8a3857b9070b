#include "markupstripper.h"

#include "hugepages.h"

namespace quorix {

namespace {

void appendWithoutTags(QStringView line, QString &out, Pacer &pacer) {
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = line.indexOf(u'<', pos);
        if (open < 0)
            break;
        const qsizetype close = line.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        out.append(line.sliced(pos, open - pos));
        pacer.tick(close + 1 - pos);
        pos = close + 1;
    }
    out.append(line.sliced(pos));
    pacer.tick(line.size() - pos);
}

enum class LineEnd {
    CrLf,     // only CR LF ends a line
    LfOrCrLf, // a lone LF ends one too, and becomes CR LF
};

QString stripLines(QStringView text, LineEnd lineEnd, Pacer &pacer) {
    QString out;
    // At most the last huge page is partly used: the strip decides how much is written.
    reserveInHugePages(out, text.size());
    qsizetype start = 0;
    for (;;) {
        const qsizetype end =
            lineEnd == LineEnd::CrLf ? text.indexOf(u"\r\n", start) : text.indexOf(u'\n', start);
        QStringView line = text.sliced(start, (end < 0 ? text.size() : end) - start);
        if (lineEnd == LineEnd::LfOrCrLf && end >= 0 && line.endsWith(u'\r'))
            line.chop(1);
        if (line.contains(u'<')) {
            appendWithoutTags(line, out, pacer);
        } else {
            out.append(line);
            pacer.tick(line.size());
        }
        if (end < 0)
            return out;
        out.append(u"\r\n");
        pacer.tick(1); // a page of empty lines is work too
        start = end + (lineEnd == LineEnd::CrLf ? 2 : 1);
    }
}

} // namespace

QString stripHTML(QStringView text, const Yield &yield, std::chrono::milliseconds yieldInterval) {
    Pacer pacer(yield, yieldInterval);
    return stripLines(text, LineEnd::CrLf, pacer);
}

QString stripHTMLWithEvenLineBreaks(QStringView text, const Yield &yield) {
    Pacer pacer(yield);
    return stripLines(text, LineEnd::LfOrCrLf, pacer);
}

QString stripHTMLFromThisLine(QStringView line, const Yield &yield,
                              std::chrono::milliseconds yieldInterval) {
    Pacer pacer(yield, yieldInterval);
    QString out;
    out.reserve(line.size());
    appendWithoutTags(line, out, pacer);
    return out;
}

bool startsWith(QStringView text, QStringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace quorix
