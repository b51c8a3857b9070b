// Any page bytes, for each registry: decoded, cut, stripped and written as a report into
// memory. What is left of a stripped line holds no tag, and the report holds nothing but lines
// of the stripped cut, in their order, and its separators.
#include "failure.h"
#include "fuzzcheck.h"
#include "pagedecoder.h"
#include "reportoutput.h"
#include "whoisrecord.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;
using namespace quorix;

namespace {

class MemoryOutput final : public ReportOutput {
public:
    void create(const QString &) override {}
    void write(QStringView text) override { report += text; }
    void close() override {}

    QString report;
};

class NoReports final : public FailureReporter {
public:
    void showFailureReport(const QString &text) override {
        check(false, qPrintable(u"the extraction reports no failure, but said: "_s + text));
    }
};

void checkStripped(const QString &record) {
    for (const QStringView line : QStringView(record).tokenize(u"\r\n")) {
        const qsizetype open = line.indexOf(u'<');
        check(open < 0 || line.indexOf(u'>', open) < 0, "no \">\" after the first \"<\" left");
    }
}

void checkReport(const QString &record, const QString &report) {
    check(report.isEmpty() || report.endsWith(u"\r\n"), "the report ends with a line end");
    const QList<QStringView> lines = QStringView(record).split(u"\r\n");
    qsizetype next = 0;
    // Empty lines are the separators before further records; a written line holds a ":".
    for (const QStringView written : QStringView(report).split(u"\r\n", Qt::SkipEmptyParts)) {
        while (next < lines.size() && lines[next] != written)
            ++next;
        check(next < lines.size(), "every report line is a line of the record, in order");
        check(written.contains(u':') && !written.startsWith(u'#'),
              "only \"key: value\" lines are written");
        ++next;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString page = decodePage(body, "text/html"_ba);
    for (const Registry registry : {RIPE, ARIN, APNIC, NoRegistry}) {
        const QString record = cutRecord(page, registry);
        if (registry != NoRegistry)
            checkStripped(record);
        NoReports reporter;
        Operation op(u"doParse"_s, reporter);
        MemoryOutput output;
        op.run([&] { writeReport(record, {u"report.txt"_s}, output, op); });
        checkReport(record, output.report);
    }
    return 0;
}
