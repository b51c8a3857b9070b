#include "failure.h"
#include "recordingreporter.h"
#include "reportfile.h"
#include "reportplaces.h"
#include "smalldisk.h"
#include "systemerror.h"
#include "whoisrecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

QString extract(const QString &page, Registry registry) {
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);
    RecordingOutput output;
    op.run([&] { writeReport(cutRecord(page, registry), {u"report.txt"_s}, output, op); });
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

// A report's folder: an earlier report of a known text, and what else is in it.
class ReportFolder {
public:
    static constexpr QByteArrayView EarlierText = "inetnum: 193.0.0.0 - 193.0.7.255\r\n";

    explicit ReportFolder(const QString &name = u"193.0.0.42.txt"_s)
        : m_path(m_dir.filePath(name)) {
        QFile earlier(m_path);
        if (earlier.open(QIODevice::WriteOnly))
            earlier.write(EarlierText.data(), EarlierText.size());
    }

    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QByteArray report() const {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    QStringList besideReport() const {
        QStringList names =
            QDir(m_dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        names.removeAll(QFileInfo(m_path).fileName());
        return names;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Pauses for real, counting them.
struct CountingPause {
    int count = 0;
    Pause pause() {
        return [this](std::chrono::milliseconds time) {
            ++count;
            sleepFor(time);
        };
    }
};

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
    void reportFileBytes();
    void reportFileReplacesAnEarlierReport();
    void reportFileInAMissingFolderFails();
    void reportThatCannotReachTheDiskLeavesTheEarlierOne_data();
    void reportThatCannotReachTheDiskLeavesTheEarlierOne();
    void reportThatIsNotReplacedLeavesNothingBeside_data();
    void reportThatIsNotReplacedLeavesNothingBeside();
    void reportStoppedAtTheMoveIsClearedByTheNextWrite_data();
    void reportStoppedAtTheMoveIsClearedByTheNextWrite();
    void onlyTheReportsOwnLeftoversGo_data();
    void onlyTheReportsOwnLeftoversGo();
    void reportBeingWrittenIsNoLeftover_data();
    void reportBeingWrittenIsNoLeftover();
    void reportWithAPathOverWindowsLimit();
    void reportWithANameNearTheLimit_data();
    void reportWithANameNearTheLimit();
#ifdef Q_OS_WIN
    void reportPlacesAreTheRootOfDriveCThenDocuments();
    void reportWaitsOutAnotherProgramsHold_data();
    void reportWaitsOutAnotherProgramsHold();
#else
    void reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne_data();
    void reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne();
    void reportFileReplacesWhatALinkLeadsTo_data();
    void reportFileReplacesWhatALinkLeadsTo();
    void reportFileThatCannotGrowGivesTheSystemsReason();
    void reportPathIsInHome_data();
    void reportPathIsInHome();
    void reportPathWithoutAnyHomeIsFailure();
    void reportSyncs_data();
    void reportSyncs();
#endif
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
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);
    RecordingOutput output;
    output.failAt = failAt;

    const bool ok =
        op.run([&] { writeReport(u"no colon\r\ninetnum: 1"_s, {u"r.txt"_s}, output, op); });

    QVERIFY(!ok);
    QCOMPARE(reporter.reports,
             QStringList{failureReportText(u"doParse"_s, {42, failAt + u" failed"_s}, step)});
}

void TestWhoisRecord::writingALongReportYields() {
    constexpr int Lines = 1'000'000;
    QString record;
    for (int i = 0; i < Lines; ++i)
        record += u"descr: line\r\n"_s;
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);
    RecordingOutput output;
    // One stall early on makes the write last over a yield interval on the fastest machine.
    output.writePause = 2 * DefaultYieldInterval.count();
    output.pausingWrite = 10;
    int yields = 0;

    writeReport(record, {u"report.txt"_s}, output, op, [&] { ++yields; });

    QCOMPARE(output.written, record);
    QVERIFY2(yields >= 1, "never yielded during a long write");
    QVERIFY2(yields < Lines / 100, "yielded about once per line");
}

// A slow output makes the writing of one long line last many yield intervals.
void TestWhoisRecord::writingALongLineYields() {
    const QString record = u"descr: "_s + QString(1'000'000, u'x');
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);
    RecordingOutput output;
    output.writePause = 5;
    int yields = 0;
    QElapsedTimer clock;
    clock.start();

    writeReport(record, {u"report.txt"_s}, output, op, [&] { ++yields; });

    QCOMPARE(output.written, record + u"\r\n"_s);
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
    RecordingReporter reporter;
    Operation op(u"doParse"_s, reporter);
    RecordingOutput output;

    writeReport(record, {u"report.txt"_s}, output, op);

    QCOMPARE(output.written, record + u"\r\n"_s);
    QVERIFY2(!output.splitAPair, "a write ended in the middle of a character");
}

void TestWhoisRecord::reportFileBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"193.0.0.1.txt"_s);
    ReportFile file;

    file.create(path);
    file.write(u"descr: Z\u00fcrich \u20ac \u03a9\r\n");
    file.write(u"\r\n\r\n");
    file.write(u"x: y\r\n");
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
        file.write(u"a: b\r\n");
        file.close();
        QFAIL("no failure");
    } catch (const Failure &failure) {
        QVERIFY(failure.number != 0);
        QVERIFY2(failure.description.contains(QDir::toNativeSeparators(path)),
                 qPrintable(failure.description));
    }
    QVERIFY(!QFile::exists(path));
}

void TestWhoisRecord::reportThatCannotReachTheDiskLeavesTheEarlierOne_data() {
    QTest::addColumn<SmallDisk::Trouble>("trouble");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("failure");
#ifdef Q_OS_WIN
    const QString diskFull = systemErrorText(ERROR_DISK_FULL);
#else
    const QString diskFull = systemErrorText(ENOSPC);
#endif
    const QString line = QString(998, u'x') + u"\r\n"_s;

    QTest::newRow("creation refused") << SmallDisk::NoFileLeft << QStringList{u"a: b\r\n"_s}
                                      << u"could not be created: "_s + diskFull;
    QTest::newRow("the first write") << SmallDisk::NoByteLeft << QStringList{QString(100'000, u'x')}
                                     << u"could not be written: "_s + diskFull;
    QTest::newRow("a write in the middle of a large report")
        << SmallDisk::SomeBytesLeft << QStringList(100, line)
        << u"could not be written: "_s + diskFull;
    // 1,500 bytes wait in the file's buffer until it is closed.
    QTest::newRow("the last flush of a small report")
        << SmallDisk::NoByteLeft << QStringList(15, QString(98, u'x') + u"\r\n"_s)
        << u"could not be written: "_s + diskFull;
    QTest::newRow("the rename") << SmallDisk::EarlierFileHeld << QStringList{u"a: b\r\n"_s}
                                << u"could not be saved: "_s + SmallDisk::heldFileReason();
}

void TestWhoisRecord::reportThatCannotReachTheDiskLeavesTheEarlierOne() {
    QFETCH(SmallDisk::Trouble, trouble);
    QFETCH(QStringList, writes);
    QFETCH(QString, failure);
    SmallDisk disk;
    if (!disk.isThere())
        QSKIP("no small file system of its own: the test's fixture mounts one when run as root");
    const QString path = disk.filePath(u"193.0.0.36.txt"_s);
    const QByteArray earlier = "inetnum: 193.0.0.0 - 193.0.7.255\r\n";
    QVERIFY(disk.writeFile(path, earlier));
    QVERIFY(disk.cause(trouble, path));

    QString description;
    try {
        ReportFile file;
        file.create(path);
        for (const QString &text : writes)
            file.write(text);
        file.close();
    } catch (const Failure &raised) {
        description = raised.description;
    }
    disk.makeRoom();

    const QString expected =
        u"The report file "_s + QDir::toNativeSeparators(path) + u' ' + failure;
#ifdef Q_OS_WIN
    // Windows goes on to say who holds the file: Wine's Restart Manager names no program, Windows
    // names this test.
    if (trouble == SmallDisk::EarlierFileHeld) {
        QVERIFY2(description.startsWith(expected + u" Another program has the file open."_s) ||
                     description.startsWith(expected + u" The file is open in "_s),
                 qPrintable(description));
    } else
#endif
        QCOMPARE(description, expected);
    QCOMPARE(disk.readFile(path), earlier);
    QCOMPARE(disk.leftBeside(path), QStringList());
}

void TestWhoisRecord::reportThatIsNotReplacedLeavesNothingBeside_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("failure");

    QTest::newRow("the report is given up before it is whole") << u"given up"_s << QString();
    QTest::newRow("a folder takes the report's place while it is written")
        << u"folder"_s << u"could not be saved: "_s;
}

// A refusal that will not pass fails at once, without waiting.
void TestWhoisRecord::reportThatIsNotReplacedLeavesNothingBeside() {
    QFETCH(QString, trouble);
    QFETCH(QString, failure);
    ReportFolder folder;
    CountingPause pauses;

    QString description;
    try {
        ReportFile file(pauses.pause());
        file.create(folder.path());
        file.write(u"inetnum: 193.0.0.42\r\n");
        if (trouble == u"folder") {
            QVERIFY(QFile::remove(folder.path()));
            QVERIFY(QDir().mkdir(folder.path()));
            QFile inside(folder.path() + u"/inside"_s);
            QVERIFY(inside.open(QIODevice::WriteOnly));
            file.close();
        }
    } catch (const Failure &raised) {
        description = raised.description;
    }

    QVERIFY2(description.contains(failure), qPrintable(description));
    if (trouble == u"given up")
        QCOMPARE(folder.report(), ReportFolder::EarlierText);
    QCOMPARE(folder.besideReport(), QStringList());
    QCOMPARE(pauses.count, 0);
}

// The report whose write is stopped, the one written next, and whether what the first left goes.
void TestWhoisRecord::reportStoppedAtTheMoveIsClearedByTheNextWrite_data() {
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("cleared");
    const QString atTheLimit = QString(244, u' ') + u"1.1.1.1.txt"_s; // 255 bytes
    const QString alike = QString(244, u' ') + u"1.1.1.2.txt"_s;

    QTest::newRow("the same report") << u"193.0.0.42.txt"_s << u"193.0.0.42.txt"_s << true;
    QTest::newRow("the same report, its name at the limit") << atTheLimit << atTheLimit << true;
    QTest::newRow("another report, its name at the limit and beginning alike")
        << atTheLimit << alike << false;
}

// Run again as its own program, the test writes the report there and ends it at the move, as a
// crash, a kill or the end of a session would.
void TestWhoisRecord::reportStoppedAtTheMoveIsClearedByTheNextWrite() {
    if (const QString stopped = qEnvironmentVariable("QUORIX_STOP_AT_MOVE"); !stopped.isEmpty()) {
        ReportFile file;
        file.setBeforeMove([] { std::_Exit(3); });
        file.create(stopped);
        file.write(u"inetnum: 193.0.0.42\r\n");
        file.close();
        QFAIL("the writer went past the move");
    }
    QFETCH(QString, stopped);
    QFETCH(QString, next);
    QFETCH(bool, cleared);
    ReportFolder folder(stopped);
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUORIX_STOP_AT_MOVE"_s, folder.path());
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(),
                 {u"reportStoppedAtTheMoveIsClearedByTheNextWrite"_s});
    QVERIFY(writer.waitForFinished(30'000));
    QCOMPARE(writer.exitCode(), 3);
    QCOMPARE(folder.report(), ReportFolder::EarlierText);
    const QStringList left = folder.besideReport();
    QCOMPARE(left.size(), 1);

    ReportFile file;
    file.create(folder.filePath(next));
    file.write(u"a: b\r\n");
    file.close();

    QCOMPARE(SmallDisk::readFile(folder.filePath(next)), QByteArray("a: b\r\n"));
    QCOMPARE(QFileInfo::exists(folder.filePath(left.first())), !cleared);
}

// What stands beside the report of 193.0.0.42 before it is written again, and whether it stays.
void TestWhoisRecord::onlyTheReportsOwnLeftoversGo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("stays");

    QTest::newRow("what a stopped write left")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"file"_s << false;
    QTest::newRow("another program's save of the report")
        << u"193.0.0.42.txt.AbC123"_s << u"file"_s << true;
    QTest::newRow("another report's leftover")
        << u"193.0.0.43.txt.quorix-AbC123"_s << u"file"_s << true;
    QTest::newRow("one character short") << u"193.0.0.42.txt.quorix-AbC12"_s << u"file"_s << true;
    QTest::newRow("one character more") << u"193.0.0.42.txt.quorix-AbC1234"_s << u"file"_s << true;
    QTest::newRow("not a letter or digit")
        << u"193.0.0.42.txt.quorix-AbC12~"_s << u"file"_s << true;
    QTest::newRow("a folder of the pattern")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"folder"_s << true;
    QTest::newRow("a file of the pattern that a program has open")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"open"_s << true;
#ifdef Q_OS_WIN
    const bool viewed = true; // Windows removes no file that any program has open
#else
    const bool viewed = false; // a reader takes no lock, and keeps what it has read
#endif
    QTest::newRow("a file of the pattern that a viewer has open")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"viewer"_s << viewed;
#ifndef Q_OS_WIN
    // Without unnamed files a write makes its file a moment before it can lock it.
    QTest::newRow("an empty file of the pattern, just made")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"empty"_s << true;
    QTest::newRow("an empty file of the pattern, older than the patience")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"old empty"_s << false;
    QTest::newRow("a link of the pattern")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"link"_s << true;
    QTest::newRow("a file of the pattern with a second name")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"second name"_s << true;
    QTest::newRow("another user's file of the pattern")
        << u"193.0.0.42.txt.quorix-AbC123"_s << u"another user's"_s << true;
#endif
}

// Open, on Linux, as a Quorix that is writing it: under its lock.
void TestWhoisRecord::onlyTheReportsOwnLeftoversGo() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, stays);
    ReportFolder folder;
    const QString path = folder.filePath(name);
    const QString elsewhere = folder.filePath(u"elsewhere"_s);
    QFile planted(kind == u"link" || kind == u"second name" ? elsewhere : path);
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(planted.open(QIODevice::WriteOnly));
        if (!kind.endsWith(u"empty"))
            planted.write("left\r\n");
        planted.flush();
        if (kind == u"old empty")
            QVERIFY(planted.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                        QFileDevice::FileModificationTime));
    }
    if (kind == u"viewer") {
        planted.close();
        QVERIFY(planted.open(QIODevice::ReadOnly));
    }
#ifndef Q_OS_WIN
    if (kind == u"open")
        QCOMPARE(flock(planted.handle(), LOCK_EX), 0);
    if (kind == u"link")
        QVERIFY(QFile::link(elsewhere, path));
    if (kind == u"second name")
        QCOMPARE(
            ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()),
            0);
    if (kind == u"another user's") {
        if (geteuid() != 0)
            QSKIP("needs root, to give a file to another user");
        QCOMPARE(chown(QFile::encodeName(path).constData(), 3999999, 3999999), 0);
    }
#endif
    if (kind != u"open" && kind != u"viewer")
        planted.close();

    ReportFile file;
    file.create(folder.path());
    file.write(u"a: b\r\n");
    file.close();

    QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), stays);
    QCOMPARE(folder.report(), QByteArray("a: b\r\n"));
}

// Where another Quorix writes the same report while this one is writing it.
void TestWhoisRecord::reportBeingWrittenIsNoLeftover_data() {
    QTest::addColumn<QString>("stop");

    QTest::newRow("about to move the report in place") << u"move"_s;
#ifndef Q_OS_WIN
    // Only a file system without unnamed files has this moment, and the preloaded shim stops
    // there (tst_whoisrecord_named, tst_whoisrecord_noproc).
    QTest::newRow("between the creation of its file and its lock") << u"lock"_s;
#endif
}

// The file being written is no leftover.
void TestWhoisRecord::reportBeingWrittenIsNoLeftover() {
    QFETCH(QString, stop);
    ReportFolder folder;
    static std::function<void()> writeSecond;
    writeSecond = [&] {
        ReportFile second;
        second.create(folder.path());
        second.write(u"second: report\r\n");
        second.close();
    };
    ReportFile first;
    if (stop == u"move")
        first.setBeforeMove(writeSecond);
#ifndef Q_OS_WIN
    auto *beforeLock = reinterpret_cast<void (**)()>(dlsym(RTLD_DEFAULT, "quorix_before_lock"));
    const bool named = qEnvironmentVariableIsSet("QUORIX_NO_UNNAMED_FILES") ||
                       qEnvironmentVariableIsSet("QUORIX_NO_PROC");
    if (stop == u"lock") {
        if (!beforeLock || !named)
            QSKIP("needs the shim preloaded, without unnamed files");
        *beforeLock = [] { writeSecond(); };
    }
#endif

    QString description;
    try {
        first.create(folder.path());
        first.write(u"first: report\r\n");
        first.close();
    } catch (const Failure &raised) {
        description = raised.description;
    }

    writeSecond = nullptr;
#ifndef Q_OS_WIN
    if (stop == u"lock")
        QVERIFY2(!std::exchange(*beforeLock, nullptr), "the write never locked its file");
#endif
    QCOMPARE(description, QString());
    QCOMPARE(folder.report(), QByteArray("first: report\r\n"));
    QCOMPARE(folder.besideReport(), QStringList());
}

// Over Windows' old limit of 260 characters, which Qt's own calls lift; the move and the deletion
// must reach the files the same way. Elsewhere any path is long.
void TestWhoisRecord::reportWithAPathOverWindowsLimit() {
    QTemporaryDir dir;
    QString deep = dir.path();
    while (deep.size() < 270)
        deep += u"/a folder deep in a tree"_s;
    QVERIFY(QDir().mkpath(deep));
    const QString path = deep + u"/193.0.0.42.txt"_s;

    for (const char *text : {"first: report\r\n", "second: report\r\n"}) {
        ReportFile file;
        file.create(path);
        file.write(QString::fromLatin1(text));
        file.close();
        QCOMPARE(SmallDisk::readFile(path), QByteArray(text));
    }
    {
        ReportFile givenUp;
        givenUp.create(path);
        givenUp.write(u"given: up\r\n");
    }

    QCOMPARE(SmallDisk::readFile(path), QByteArray("second: report\r\n"));
    QCOMPARE(
        QDir(deep).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        QStringList{u"193.0.0.42.txt"_s});
}

// Names of so many bytes (UTF-8, or UTF-16 units on Windows), made as an address typed after
// blanks makes them; whether the report is written. One too long for any file fails as a plain
// write of it does, once it is to take its name.
void TestWhoisRecord::reportWithANameNearTheLimit_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writes");
    const auto afterBlanks = [](int bytes) { return QString(bytes - 11, u' ') + u"1.1.1.1.txt"_s; };

    QTest::newRow("241 bytes: the temporary name just fits") << afterBlanks(241) << true;
    QTest::newRow("242 bytes") << afterBlanks(242) << true;
    QTest::newRow("255 bytes, the most a name may have") << afterBlanks(255) << true;
    QTest::newRow("256 bytes, too long for any file") << afterBlanks(256) << false;
#ifndef Q_OS_WIN
    // Counted in bytes. Windows counts UTF-16 units, where these names are far from the limit.
    QTest::newRow("255 bytes of two-byte letters")
        << u"x"_s + QString(125, u'\u00e9') + u".txt"_s << true;
    QTest::newRow("255 bytes of four-byte characters")
        << u"xyz"_s + u"\U0001F600"_s.repeated(62) + u".txt"_s << true;
#endif
}

void TestWhoisRecord::reportWithANameNearTheLimit() {
    QFETCH(QString, name);
    QFETCH(bool, writes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);

    // The second replaces the first.
    for (const char *text : {"first: report\r\n", "second: report\r\n"}) {
        QString description;
        try {
            ReportFile file;
            file.create(path);
            file.write(QString::fromLatin1(text));
            file.close();
        } catch (const Failure &raised) {
            description = raised.description;
        }
        if (writes) {
            QCOMPARE(description, QString());
            QCOMPARE(SmallDisk::readFile(path), QByteArray(text));
        } else {
            QFile plain(path);
            QVERIFY(!plain.open(QIODevice::WriteOnly));
            QVERIFY2(description.endsWith(u" could not be saved: "_s + plain.errorString()),
                     qPrintable(description));
        }
    }

    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             writes ? QStringList{name} : QStringList());
}

#ifdef Q_OS_WIN
void TestWhoisRecord::reportPlacesAreTheRootOfDriveCThenDocuments() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(reportPlaces(u" 61.1.1.1"_s),
             QStringList({u"c:\\ 61.1.1.1.txt"_s,
                          QDir::toNativeSeparators(documents + u"/ 61.1.1.1.txt"_s)}));
}

// What another program holds, for how long (ms); the failure, if any, with Wine's error for the
// hold. Windows gives the same errors: access denied for a file to be replaced, a sharing
// violation for one to be moved.
void TestWhoisRecord::reportWaitsOutAnotherProgramsHold_data() {
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("failure");
    const int longerThanThePatience = 3000;

    QTest::newRow("the earlier report, held for half a second") << u"earlier"_s << 500 << QString();
    QTest::newRow("the earlier report, held longer than the patience")
        << u"earlier"_s << longerThanThePatience
        << u"could not be saved: "_s + systemErrorText(ERROR_ACCESS_DENIED);
    QTest::newRow("the new report, held for half a second") << u"new"_s << 500 << QString();
    QTest::newRow("the new report, held longer than the patience")
        << u"new"_s << longerThanThePatience
        << u"could not be saved: "_s + systemErrorText(ERROR_SHARING_VIOLATION);
    QTest::newRow("a read-only earlier report")
        << u"none"_s << 0 << u"could not be created: Existing file "_s;
}

void TestWhoisRecord::reportWaitsOutAnotherProgramsHold() {
    QFETCH(QString, held);
    QFETCH(int, milliseconds);
    QFETCH(QString, failure);
    ReportFolder folder;
    if (held == u"none")
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner));
    CountingPause pauses;
    QProcess holder;
    const QByteArray written = "inetnum: 193.0.0.42\r\n";

    QString description;
    try {
        ReportFile file(pauses.pause());
        file.create(folder.path());
        file.write(QString::fromLatin1(written));
        if (held != u"none") {
            // The new report is open for writing, so it is held sharing writing too.
            const QString path = held == u"earlier"
                                     ? folder.path()
                                     : folder.filePath(folder.besideReport().value(0));
            holder.start(qEnvironmentVariable("QUORIX_HOLD_FILE"),
                         {QDir::toNativeSeparators(path), QString::number(milliseconds),
                          held == u"earlier" ? u"read"_s : u"read-write"_s});
            QVERIFY(holder.waitForReadyRead(10'000));
            QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        }
        file.close();
    } catch (const Failure &raised) {
        description = raised.description;
    }
    holder.waitForFinished(10'000);

    if (failure.isEmpty()) {
        QCOMPARE(description, QString());
        QCOMPARE(folder.report(), written);
        QVERIFY2(pauses.count > 0, "the hold was over before the report replaced the earlier one");
    } else {
        QVERIFY2(description.contains(u"193.0.0.42.txt "_s + failure), qPrintable(description));
        QCOMPARE(folder.report(), ReportFolder::EarlierText);
    }
    // Wine's Restart Manager names no program; Windows names the holder.
    if (milliseconds > Patience::AllWaits.count())
        QVERIFY2(description.endsWith(u". Another program has the file open."_s) ||
                     description.contains(u". The file is open in "_s),
                 qPrintable(description));
    // One patience for the move and the removal of the new report after it: 20, 40 ... 640 ms,
    // then the rest of two seconds. A new report held past it stays for the next write.
    QVERIFY2(pauses.count <= 7, qPrintable(QString::number(pauses.count)));
    if (held == u"new" && !failure.isEmpty()) {
        QCOMPARE(folder.besideReport().size(), 1);
        ReportFile next;
        next.create(folder.path());
        next.close();
    }
    QCOMPARE(folder.besideReport(), QStringList());
    if (held == u"none")
        QCOMPARE(pauses.count, 0);
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
#else
void TestWhoisRecord::reportFileThatCannotGrowGivesTheSystemsReason() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"1.1.1.1.txt"_s);
    // A file size limit fails the writes as a full disk does, with a reason of its own.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &oldLimit) == 0);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);

    QString description;
    try {
        ReportFile file;
        file.create(path);
        for (int i = 0; i < 100; ++i)
            file.write(QString(1000, u'x'));
        file.close();
    } catch (const Failure &failure) {
        description = failure.description;
    }

    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY2(description.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(description));
    QVERIFY(!QFile::exists(path));
}

// The rights of a report a user made with the umask of 022.
void TestWhoisRecord::reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne_data() {
    QTest::addColumn<int>("earlierMode"); // 0 for none
    QTest::addColumn<int>("mode");

    QTest::newRow("a new report") << 0 << 0644;
    QTest::newRow("one that replaces an earlier report") << 0640 << 0640;
}

void TestWhoisRecord::reportFileTakesTheRightsOfANewFileOrOfTheEarlierOne() {
    QFETCH(int, earlierMode);
    QFETCH(int, mode);
    ReportFolder folder;
    if (earlierMode == 0)
        QVERIFY(QFile::remove(folder.path()));
    else
        QCOMPARE(chmod(QFile::encodeName(folder.path()).constData(), mode_t(earlierMode)), 0);
    const mode_t oldMask = umask(022);

    ReportFile file;
    file.create(folder.path());
    file.close();

    umask(oldMask);
    struct stat status {};
    QCOMPARE(stat(QFile::encodeName(folder.path()).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), mode);
}

// The links in a home folder reached through a link ("where>what": where the link is, from the top
// folder, and what it holds, "@" standing for the top folder), and the file the report replaces
// or makes, none when it fails.
void TestWhoisRecord::reportFileReplacesWhatALinkLeadsTo_data() {
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("failure");

    QTest::newRow("an absolute link") << QStringList{u"real/home/r.txt>@/real/shared/r.txt"_s}
                                      << u"real/shared/r.txt"_s << QString();
    QTest::newRow("a link to a file beside it")
        << QStringList{u"real/home/r.txt>other.txt"_s} << u"real/home/other.txt"_s << QString();
    // The system climbs from the link's real folder; the link's path would climb to shared/r.txt.
    QTest::newRow("a relative link that climbs")
        << QStringList{u"real/home/r.txt>../shared/r.txt"_s} << u"real/shared/r.txt"_s << QString();
    QTest::newRow("a dangling link that climbs")
        << QStringList{u"real/home/r.txt>../shared/new.txt"_s} << u"real/shared/new.txt"_s
        << QString();
    QTest::newRow("a link to a link that climbs back")
        << QStringList{u"real/home/r.txt>../shared/link.txt"_s,
                       u"real/shared/link.txt>../home/other.txt"_s}
        << u"real/home/other.txt"_s << QString();
    QTest::newRow("a target that goes down a linked folder, then up")
        << QStringList{u"real/home/down>../shared/deep"_s, u"real/home/r.txt>down/../r.txt"_s}
        << u"real/shared/r.txt"_s << QString();
    QTest::newRow("a loop") << QStringList{u"real/home/r.txt>r.txt"_s} << QString()
                            << u"could not be created: "_s + systemErrorText(ELOOP);
}

// Every other file keeps its text, its own name, and every link stays.
void TestWhoisRecord::reportFileReplacesWhatALinkLeadsTo() {
    QFETCH(QStringList, links);
    QFETCH(QString, replaced);
    QFETCH(QString, failure);
    QTemporaryDir top;
    const QDir folder(top.path());
    const QStringList files{u"real/home/other.txt"_s, u"real/shared/r.txt"_s, u"shared/r.txt"_s};
    for (const char *made : {"real/home", "real/shared/deep", "shared"})
        QVERIFY(folder.mkpath(QString::fromLatin1(made)));
    for (const QString &name : files)
        QVERIFY(SmallDisk::writeFile(folder.filePath(name), name.toUtf8()));
    QStringList expected = files + QStringList{u"home"_s};
    QVERIFY(QFile::link(u"real/home"_s, folder.filePath(u"home"_s)));
    for (const QString &link : links) {
        const QString where = link.section(u'>', 0, 0);
        QVERIFY(
            QFile::link(link.section(u'>', 1).replace(u'@', top.path()), folder.filePath(where)));
        expected.append(where);
    }
    if (!replaced.isEmpty() && !expected.contains(replaced))
        expected.append(replaced);

    QString description;
    try {
        ReportFile file;
        file.create(folder.filePath(u"home/r.txt"_s));
        file.write(u"a: b\r\n");
        file.close();
    } catch (const Failure &raised) {
        description = raised.description;
    }

    if (failure.isEmpty())
        QCOMPARE(description, QString());
    else
        QVERIFY2(description.endsWith(u"r.txt "_s + failure), qPrintable(description));
    for (const QString &name : files)
        QCOMPARE(SmallDisk::readFile(folder.filePath(name)),
                 name == replaced ? QByteArray("a: b\r\n") : name.toUtf8());
    if (!replaced.isEmpty())
        QCOMPARE(SmallDisk::readFile(folder.filePath(replaced)), QByteArray("a: b\r\n"));
    for (const QString &link : links)
        QVERIFY(QFileInfo(folder.filePath(link.section(u'>', 0, 0))).isSymLink());
    QStringList found;
    for (QDirIterator entries(top.path(),
                              QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                              QDirIterator::Subdirectories);
         entries.hasNext();) {
        const QFileInfo entry(entries.next());
        if (!entry.isDir() || entry.isSymLink())
            found.append(folder.relativeFilePath(entry.filePath()));
    }
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestWhoisRecord::reportPathIsInHome_data() {
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("place");
    const QString name = u" 193.0.0.1.txt"_s;

    QTemporaryDir home;
    QTest::newRow("HOME") << home.path().toLocal8Bit() << home.path() + u'/' + name;
    QTest::newRow("HOME with a trailing slash")
        << home.path().toLocal8Bit() + '/' << home.path() + u'/' + name;
    QTest::newRow("HOME is the root folder") << QByteArray("/") << u'/' + name;
    const passwd *account = getpwuid(getuid());
    if (account && account->pw_dir && *account->pw_dir)
        QTest::newRow("HOME unset: the account's home folder")
            << QByteArray()
            << QDir(QDir::cleanPath(QFile::decodeName(account->pw_dir))).filePath(name);
}

void TestWhoisRecord::reportPathIsInHome() {
    QFETCH(QByteArray, home);
    QFETCH(QString, place);
    const QByteArray oldHome = qgetenv("HOME");
    if (home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);

    const QStringList places = reportPlaces(u" 193.0.0.1"_s);

    qputenv("HOME", oldHome);
    QCOMPARE(places, QStringList{place});
}

// Needs root, to become a user without an account entry in a child process.
void TestWhoisRecord::reportPathWithoutAnyHomeIsFailure() {
    constexpr uid_t NoAccount = 3999999;
    if (getuid() != 0 || getpwuid(NoAccount))
        QSKIP("needs root and a user id without an account");
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int status = 1;
        if (setuid(NoAccount) == 0 && unsetenv("HOME") == 0) {
            try {
                reportPlaces(u"193.0.0.1"_s);
            } catch (const Failure &failure) {
                status = failure.number == FailureNumber::NoHomeFolder ? 0 : 2;
            }
        }
        _exit(status);
    }
    int status = -1;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// How the preloaded shim answers the report's syncs (tst_whoisrecord_syncs).
void TestWhoisRecord::reportSyncs_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("replaced");
    const QString ioError = systemErrorText(EIO);

    QTest::newRow("every sync goes through") << QByteArray() << QString() << true;
    QTest::newRow("a file system that cannot sync a file")
        << QByteArray("file EINVAL") << QString() << true;
    QTest::newRow("a file system that cannot sync a folder")
        << QByteArray("folder EINVAL") << QString() << true;
    QTest::newRow("a disk that fails the file's sync")
        << QByteArray("file EIO") << u"could not be written: "_s + ioError << false;
    // The new report is in place, but may not outlive a loss of power.
    QTest::newRow("a disk that fails the folder's sync")
        << QByteArray("folder EIO") << u"could not be saved: "_s + ioError << true;
}

void TestWhoisRecord::reportSyncs() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, failure);
    QFETCH(bool, replaced);
    auto *onFolderSync =
        reinterpret_cast<void (**)()>(dlsym(RTLD_DEFAULT, "quorix_on_folder_sync"));
    if (!onFolderSync)
        QSKIP("needs the file system shim preloaded, as tst_whoisrecord_syncs runs it");
    ReportFolder folder;
    static const ReportFolder *watched = nullptr;
    static QByteArray reportAtFolderSync;
    watched = &folder;
    reportAtFolderSync.clear();
    *onFolderSync = [] { reportAtFolderSync = watched->report(); };
    if (!answer.isEmpty())
        qputenv("QUORIX_SYNC_ANSWER", answer);
    const QByteArray written = "inetnum: 193.0.0.42\r\n";

    QString description;
    try {
        ReportFile file;
        file.create(folder.path());
        file.write(QString::fromLatin1(written));
        file.close();
    } catch (const Failure &raised) {
        description = raised.description;
    }

    qunsetenv("QUORIX_SYNC_ANSWER");
    *onFolderSync = nullptr;
    if (failure.isEmpty())
        QCOMPARE(description, QString());
    else
        QVERIFY2(description.endsWith(u"193.0.0.42.txt "_s + failure), qPrintable(description));
    QCOMPARE(folder.report(), replaced ? written : ReportFolder::EarlierText.toByteArray());
    QCOMPARE(folder.besideReport(), QStringList());
    if (replaced)
        QCOMPARE(reportAtFolderSync, written);
}
#endif

QTEST_GUILESS_MAIN(TestWhoisRecord)
#include "tst_whoisrecord.moc"
