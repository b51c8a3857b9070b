#include "failure.h"
#include "recordingreporter.h"
#include "reportoutput.h"
#include "whoisrecord.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace quorix;

namespace {

// Keeps what a report would hold; can be told to fail at one of its calls.
class RecordingOutput final : public ReportOutput {
public:
    void create(const QString &path) override {
        maybeFail(u"create"_s);
        createdPath = path;
    }
    void write(QStringView text) override {
        maybeFail(u"write "_s + QString::number(++writes));
        written += text;
        splitAPair = splitAPair || (!text.isEmpty() && text.back().isHighSurrogate());
        if (writePause > 0 && (pausingWrite == 0 || pausingWrite == writes))
            QThread::msleep(writePause);
    }
    void close() override { maybeFail(u"close"_s); }

    QString failAt;               // "create", "write N" or "close"
    unsigned long writePause = 0; // ms, as a slow disk would take
    int pausingWrite = 0;         // the one write that pauses, as a disk that stalls; 0: each
    QString createdPath;
    QString written;
    bool splitAPair = false;

private:
    void maybeFail(const QString &call) const {
        if (call == failAt)
            throw Failure{42, call + u" failed"_s};
    }

    int writes = 0;
};

// A lookup's report written into a RecordingOutput, as the lookup's doParse writes it.
struct Writing {
    RecordingReporter reporter;
    Operation op{u"doParse"_s, reporter};
    RecordingOutput output;

    void write(QStringView record, const Yield &yield = {}) {
        writeReport(record, {u"report.txt"_s}, output, op, yield);
    }
};

QString extract(const QString &page, Registry registry) {
    Writing writing;
    writing.op.run([&] { writing.write(cutRecord(page, registry)); });
    return writing.output.written;
}

const QString RipePage = uR"(<html><head><title>RIPE Database Query</title></head>
<body>
<p>Query: 193.0.0.1</p>
<pre><b><u>inetnum</u></b>:      193.0.0.0 - 193.0.7.255
<b>netname</b>:      RIPE-NCC
# comment: never in the report
descr:        RIPE Network Coordination Centre

<b><u>inetnum</u></b>:      193.0.0.0 - 193.0.0.255
netname:      EXAMPLE
</pre>
<p>Bold: Object type. Underline: Primary key.</p>
</body></html>
)"_s;

const QString RipeReport = u"inetnum:      193.0.0.0 - 193.0.7.255\r\n"
                           "netname:      RIPE-NCC\r\n"
                           "descr:        RIPE Network Coordination Centre\r\n"
                           "\r\n\r\n"
                           "inetnum:      193.0.0.0 - 193.0.0.255\r\n"
                           "netname:      EXAMPLE\r\n"_s;

} // namespace

class TestWhoisRecord : public QObject {
    Q_OBJECT

private slots:
    void evenLineBreaks_data();
    void evenLineBreaks();
    void extraction_data();
    void extraction();
    void failingOutputIsReportedAtItsStep_data();
    void failingOutputIsReportedAtItsStep();
    void writingALongReportYields();
    void writingALongLineYields();
    void longLineKeepsItsCharactersWhole();
};

void TestWhoisRecord::evenLineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("even");

    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("CR LF stays") << u"a\r\nb"_s << u"a\r\nb"_s;
    QTest::newRow("lone LF") << u"a\nb\n"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("leading LF") << u"\nb"_s << u"\r\nb"_s;
    QTest::newRow("lone CR stays") << u"a\rb"_s << u"a\rb"_s;
    QTest::newRow("LF before CR LF") << u"a\n\r\nb"_s << u"a\r\n\r\nb"_s;
    QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << u"a\r\r\nb"_s;
    QTest::newRow("page's own y-diaeresis pair stays")
        << u"Caf\u00ff\u00ff\nx"_s << u"Caf\u00ff\u00ff\r\nx"_s;
    QTest::newRow("capital Y-diaeresis pair stays") << u"\u0178\u0178"_s << u"\u0178\u0178"_s;
}

void TestWhoisRecord::evenLineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, even);

    QCOMPARE(quorix::evenLineBreaks(text), even);
}

void TestWhoisRecord::extraction_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<Registry>("registry");
    QTest::addColumn<QString>("report");

    QTest::newRow("RIPE, two records") << RipePage << RIPE << RipeReport;
    QTest::newRow("RIPE, CR LF line ends")
        << QString(RipePage).replace(u"\n"_s, u"\r\n"_s) << RIPE << RipeReport;
    QTest::newRow("APNIC, markers in other letter case")
        << u"<PRE><B><U>INETNUM</U></B>: 202.0.0.0\nnetname: AP\n</PRE>\nbold: object type."_s
        << APNIC << u"INETNUM: 202.0.0.0\r\nnetname: AP\r\n"_s;
    QTest::newRow("no legend: empty report")
        << QString(RipePage).remove(u"Bold: Object type."_s) << RIPE << u""_s;
    QTest::newRow("no </pre>: the legend's B stays")
        << u"<pre><b><u>inetnum</u></b>: 1.0.0.0\nsource: TEST Bold: Object type."_s << RIPE
        << u"inetnum: 1.0.0.0\r\nsource: TEST B\r\n"_s;
    QTest::newRow("no heading: cut from the start")
        << u"<p>x: y</p>\n<pre>netname: A\ninetnum: 1\n</pre>\nBold: Object type."_s << RIPE
        << u"x: y\r\nnetname: A\r\n\r\n\r\ninetnum: 1\r\n"_s;
    QTest::newRow("page's own y-diaeresis pair stays")
        << u"<pre><b><u>inetnum</u></b>: 1\ndescr: Caf\u00ff\u00ffe\n</pre>Bold: Object type."_s
        << RIPE << u"inetnum: 1\r\ndescr: Caf\u00ff\u00ffe\r\n"_s;
    QTest::newRow("lone CR stays in its line")
        << u"<pre><b><u>inetnum</u></b>: 1\ndescr: a\rb\n</pre>Bold: Object type."_s << RIPE
        << u"inetnum: 1\r\ndescr: a\rb\r\n"_s;
    QTest::newRow("ARIN, from the results to the end")
        << u"<title>ARIN: Whois</title>\n<h1>Search results for: 128.0.0.1</h1>\n<pre>\n"
           "OrgName: Example\n# comment: x\nNetRange: 128.0.0.0 - 128.0.255.255\n"
           "InetNum: 128.0.0.0/16\n</pre>\n<p>Contact: help@example.net</p>\n"_s
        << ARIN
        << u"Search results for: 128.0.0.1\r\nOrgName: Example\r\n"
           "NetRange: 128.0.0.0 - 128.0.255.255\r\n\r\n\r\nInetNum: 128.0.0.0/16\r\n"
           "Contact: help@example.net\r\n"_s;
    QTest::newRow("legend cut short at the end: empty report")
        << u"<pre><b><u>inetnum</u></b>: 1\n</pre>Bold: Obj"_s << RIPE << u""_s;
    QTest::newRow("ARIN marker in capitals after near misses")
        << u"Search result: x\nSearch  results for\nSEARCH RESULTS FOR: 1.2.3.4\nk: v"_s << ARIN
        << u"SEARCH RESULTS FOR: 1.2.3.4\r\nk: v\r\n"_s;
    QTest::newRow("ARIN without results: whole page")
        << u"<p>a: b</p>\nno colon"_s << ARIN << u"a: b\r\n"_s;
    QTest::newRow("no registry: markup kept")
        << u"<a href=\"http://example.net/\">home</a>\n<p>plain</p>"_s << NoRegistry
        << u"<a href=\"http://example.net/\">home</a>\r\n"_s;

    // Long, with both kinds of line break taking turns.
    QString longPage = u"<pre><b><u>inetnum</u></b>: 1\n"_s;
    QString longReport = u"inetnum: 1\r\n"_s;
    for (int i = 0; longPage.size() < 3'000'000; ++i) {
        longPage += u"<b>descr</b>: line %1%2"_s.arg(i).arg(i % 2 ? u"\n" : u"\r\n");
        longReport += u"descr: line %1\r\n"_s.arg(i);
    }
    QTest::newRow("long record, line breaks of both kinds")
        << longPage + u"</pre>Bold: Object type."_s << RIPE << longReport;
}

void TestWhoisRecord::extraction() {
    QFETCH(QString, page);
    QFETCH(Registry, registry);
    QFETCH(QString, report);

    QCOMPARE(extract(page, registry), report);
}

void TestWhoisRecord::failingOutputIsReportedAtItsStep_data() {
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<int>("step");

    QTest::newRow("create") << u"create"_s << 160;
    QTest::newRow("separator") << u"write 1"_s << 200;
    QTest::newRow("line") << u"write 2"_s << 220;
    QTest::newRow("close") << u"close"_s << 250;
}

void TestWhoisRecord::failingOutputIsReportedAtItsStep() {
    QFETCH(QString, failAt);
    QFETCH(int, step);
    Writing writing;
    writing.output.failAt = failAt;

    const bool ok = writing.op.run([&] { writing.write(u"no colon\r\ninetnum: 1"_s); });

    QVERIFY(!ok);
    QCOMPARE(writing.reporter.reports,
             QStringList{failureReportText(u"doParse"_s, {42, failAt + u" failed"_s}, step)});
}

void TestWhoisRecord::writingALongReportYields() {
    constexpr int Lines = 1'000'000;
    QString record;
    for (int i = 0; i < Lines; ++i)
        record += u"descr: line\r\n"_s;
    Writing writing;
    // One stall early on makes the write last over a yield interval on the fastest machine.
    writing.output.writePause = 2 * DefaultYieldInterval.count();
    writing.output.pausingWrite = 10;
    int yields = 0;

    writing.write(record, [&] { ++yields; });

    QCOMPARE(writing.output.written, record);
    QVERIFY2(yields >= 1, "never yielded during a long write");
    QVERIFY2(yields < Lines / 100, "yielded about once per line");
}

// A slow output makes the writing of one long line last many yield intervals.
void TestWhoisRecord::writingALongLineYields() {
    const QString record = u"descr: "_s + QString(1'000'000, u'x');
    Writing writing;
    writing.output.writePause = 5;
    int yields = 0;
    QElapsedTimer clock;
    clock.start();

    writing.write(record, [&] { ++yields; });

    QCOMPARE(writing.output.written, record + u"\r\n"_s);
    QVERIFY2(yields >= 1, "never yielded within the line");
    QVERIFY2(yields <= clock.elapsed() / DefaultYieldInterval.count() + 1,
             "yielded more often than once per interval");
}

// A line long enough to go out in several pieces, all of characters of two UTF-16 units: no
// piece may end in the middle of one, or the file would get two replacements for it.
void TestWhoisRecord::longLineKeepsItsCharactersWhole() {
    QString record = u"descr: "_s;
    for (int i = 0; i < 100'000; ++i)
        record += u"\U0001F600"_s;
    Writing writing;

    writing.write(record);

    QCOMPARE(writing.output.written, record + u"\r\n"_s);
    QVERIFY2(!writing.output.splitAPair, "a write ended in the middle of a character");
}

QTEST_GUILESS_MAIN(TestWhoisRecord)
#include "tst_whoisrecord.moc"
