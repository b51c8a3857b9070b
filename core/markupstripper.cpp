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

// Evens the line breaks out as it goes, without an evened copy of the text.
QString stripLines(QStringView text, Pacer &pacer) {
    QString out;
    // At most the last huge page is partly used: the strip decides how much is written.
    reserveInHugePages(out, text.size());
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        QStringView line = text.sliced(start, (end < 0 ? text.size() : end) - start);
        if (end >= 0 && line.endsWith(u'\r'))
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
        start = end + 1;
    }
}

} // namespace

QString stripHTML(QStringView text, const Yield &yield, std::chrono::milliseconds yieldInterval) {
    Pacer pacer(yield, yieldInterval);
    return stripLines(text, pacer);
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
