#include "markupstripper.h"

namespace quorix {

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
        pos = close + 1;
        pacer.tick();
    }
    out.append(line.sliced(pos));
}

QString stripHTML(QStringView text, const Yield &yield, std::chrono::milliseconds yieldInterval) {
    Pacer pacer(yield, yieldInterval);
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u"\r\n", start);
        const QStringView line = text.sliced(start, (end < 0 ? text.size() : end) - start);
        if (line.contains(u'<'))
            appendWithoutTags(line, out, pacer);
        else
            out.append(line);
        pacer.tick();
        if (end < 0)
            return out;
        out.append(u"\r\n");
        start = end + 2;
    }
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
