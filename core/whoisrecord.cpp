#include "whoisrecord.h"

#include "failure.h"
#include "reportoutput.h"

#include <algorithm>

namespace quorix {

namespace {

constexpr auto RecordStartMarker = u"<pre><b><u>inetnum</u></b>";
constexpr auto LegendMarker = u"Bold: Object type.";
constexpr auto PreformattedEndMarker = u"</pre>";
constexpr auto ArinResultsMarker = u"Search results for";

// Qt's case-insensitive search folds every character it passes. Anchored on a character of the
// needle that has no other case, the exact search can skip ahead, and only the places where
// that character stands are compared ignoring case.
qsizetype indexOfIgnoringCase(QStringView text, QStringView needle) {
    const auto anchor = std::find_if(needle.begin(), needle.end(),
                                     [](QChar c) { return c.unicode() < 128 && !c.isLetter(); });
    if (anchor == needle.end())
        return text.indexOf(needle, 0, Qt::CaseInsensitive);
    const qsizetype offset = anchor - needle.begin();
    for (qsizetype hit = text.indexOf(*anchor, offset); hit >= 0;
         hit = text.indexOf(*anchor, hit + 1)) {
        const qsizetype start = hit - offset;
        if (start + needle.size() > text.size())
            break;
        if (text.sliced(start, needle.size()).compare(needle, Qt::CaseInsensitive) == 0)
            return start;
    }
    return -1;
}

// The record of a RIPE or APNIC page: from the first inetnum heading up to the legend,
// whose first character stays, and then up to the last preformatted block's end before it.
QStringView cutPreformattedRecord(QStringView text) {
    if (const qsizetype start = indexOfIgnoringCase(text, RecordStartMarker); start >= 0)
        text = text.sliced(start);
    const qsizetype legend = indexOfIgnoringCase(text, LegendMarker);
    text = text.first(legend + 1); // no legend leaves nothing
    if (const qsizetype end = text.lastIndexOf(PreformattedEndMarker, Qt::CaseInsensitive);
        end >= 0)
        text = text.first(end);
    return text;
}

QStringView cutArinRecord(QStringView text) {
    if (const qsizetype start = indexOfIgnoringCase(text, ArinResultsMarker); start >= 0)
        return text.sliced(start);
    return text;
}

// A line of a record can be megabytes long. It goes out in pieces, so that the output needs no
// more room than a piece takes and the window can be served between them.
void writeInPieces(QStringView line, ReportOutput &output, Pacer &pacer) {
    constexpr qsizetype PieceCharacters = 64 * 1024;
    while (line.size() > PieceCharacters) {
        qsizetype size = PieceCharacters;
        if (line[size - 1].isHighSurrogate())
            --size; // a pair is one character, encoded whole
        output.write(line.first(size));
        pacer.tick(size);
        line = line.sliced(size);
    }
    output.write(line);
}

// The failure of the last place is the one the user sees.
QString createAtFirstPlace(const QStringList &places, ReportOutput &output) {
    for (qsizetype i = 0; i + 1 < places.size(); ++i) {
        try {
            output.create(places[i]);
            return places[i];
        } catch (const Failure &) {
        }
    }
    output.create(places.last());
    return places.last();
}

} // namespace

QString evenLineBreaks(const QString &text) {
    QString out;
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', lf + 1)) {
        if (lf > 0 && text[lf - 1] == u'\r')
            continue;
        if (out.isNull())
            out.reserve(text.size() + text.size() / 32);
        out.append(QStringView(text).sliced(start, lf - start)).append(u"\r\n");
        start = lf + 1;
    }
    if (start == 0)
        return text;
    return out.append(QStringView(text).sliced(start));
}

// The markers never hold a line break, so cutting before the line breaks are evened out cuts
// the same text, and the cut alone is evened.
QString cutRecord(const QString &page, Registry registry, const Yield &yield) {
    switch (registry) {
    case RIPE:
    case APNIC:
        return stripHTML(cutPreformattedRecord(page), yield);
    case ARIN:
        return stripHTML(cutArinRecord(page), yield);
    case NoRegistry:
        break;
    }
    return evenLineBreaks(page);
}

QString writeReport(QStringView record, const QStringList &places, ReportOutput &output,
                    Operation &op, const Yield &yield) {
    op.at(160);
    const QString path = createAtFirstPlace(places, output);
    Pacer pacer(yield);
    qsizetype index = 0;
    for (const QStringView line : record.tokenize(u"\r\n")) {
        pacer.tick(line.size());
        op.at(180);
        const qsizetype i = index++;
        if (startsWith(line, u"#") || !line.contains(u':'))
            continue;
        if (i != 0 && indexOfIgnoringCase(line, u"inetnum:") >= 0) {
            op.at(200);
            output.write(u"\r\n\r\n"); // two empty lines
        }
        op.at(220);
        writeInPieces(line, output, pacer);
        output.write(u"\r\n");
    }
    op.at(250);
    output.close();
    return path;
}

} // namespace quorix
