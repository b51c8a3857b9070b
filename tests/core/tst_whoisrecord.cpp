#include "failure.h"
#include "recordingreporter.h"
#include "reportfile.h"
#include "whoisrecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void writeLine(QStringView line) override {
        maybeFail(u"write "_s + QString::number(++writes));
        written += line;
        written += u"\r\n";
    }
    void close() override { maybeFail(u"close"_s); }

    QString failAt; // "create", "write N" or "close"
    QString createdPath;
    QString written;

private:
    void maybeFail(const QString &call) const {
        if (call == failAt)
            throw Failure{42, call + u" failed"_s};
    }

    int writes = 0;
};

QString extract(const QString &page, Registry registry) {
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);
    RecordingOutput output;
    op.run([&] { writeReport(cutRecord(page, registry), u"report.txt"_s, output, op); });
    return output.written;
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
    void reportFileBytes();
    void reportFileReplacesAnEarlierReport();
    void reportFileInAMissingFolderFails();
    void reportPathIsInHome();
    void reportPathIsAtTheRootOfDriveC();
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
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);
    RecordingOutput output;
    output.failAt = failAt;

    const bool ok =
        op.run([&] { writeReport(u"no colon\r\ninetnum: 1"_s, u"r.txt"_s, output, op); });

    QVERIFY(!ok);
    QCOMPARE(reporter.reports,
             QStringList{failureReportText(u"doParse"_s, {42, failAt + u" failed"_s}, step)});
}

void TestWhoisRecord::reportFileBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"193.0.0.1.txt"_s);
    ReportFile file;

    file.create(path);
    file.writeLine(u"descr: Z\u00fcrich \u20ac \u03a9");
    file.writeLine(u"\r\n");
    file.writeLine(u"x: y");
    file.close();

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
#ifdef Q_OS_WIN
    // The ANSI code page, windows-1252 on the machines that test it, which has no omega.
    QCOMPARE(written.readAll(), QByteArray("descr: Z\xfcrich \x80 ?\r\n\r\n\r\nx: y\r\n"));
#else
    QCOMPARE(written.readAll(),
             QByteArray("descr: Z\xc3\xbcrich \xe2\x82\xac \xce\xa9\r\n\r\n\r\nx: y\r\n"));
#endif
}

void TestWhoisRecord::reportFileReplacesAnEarlierReport() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"1.1.1.1.txt"_s);
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier and much longer report\r\n");
    earlier.close();

    ReportFile file;
    file.create(path);
    file.close();

    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestWhoisRecord::reportFileInAMissingFolderFails() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"missing/1.1.1.1.txt"_s);
    ReportFile file;

    try {
        file.create(path);
        file.writeLine(u"a: b");
        file.close();
        QFAIL("no failure");
    } catch (const Failure &failure) {
        QVERIFY(failure.number != 0);
        QVERIFY2(failure.description.contains(QDir::toNativeSeparators(path)),
                 qPrintable(failure.description));
    }
    QVERIFY(!QFile::exists(path));
}

void TestWhoisRecord::reportPathIsInHome() {
#ifdef Q_OS_WIN
    QSKIP("Windows has its reports at the root of drive C");
#endif
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());

    const QString path = reportPath(u"193.0.0.1"_s);

    qputenv("HOME", oldHome);
    QCOMPARE(path, home.path() + u"/193.0.0.1.txt"_s);
}

void TestWhoisRecord::reportPathIsAtTheRootOfDriveC() {
#ifndef Q_OS_WIN
    QSKIP("Only Windows has a drive C");
#endif
    QCOMPARE(reportPath(u" 61.1.1.1"_s), u"c:\\ 61.1.1.1.txt"_s);
}

QTEST_GUILESS_MAIN(TestWhoisRecord)
#include "tst_whoisrecord.moc"
