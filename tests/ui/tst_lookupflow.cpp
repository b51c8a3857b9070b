// The lookup flow on its own, with a stand-in browser control that raises completions for any
// address and page.
#include "browserdouble.h"
#include "lookupflow.h"
#include "recordingreporter.h"
#include "smalldisk.h"
#include "windowtesting.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quorix;
using Member = BrowserDouble::Member;

Q_DECLARE_METATYPE(quorix::Failure)

namespace {

const QString RipeQuery =
    u"http://www.ripe.net/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_s;

// Each registry choice cuts it differently: RIPE and APNIC keep the preformatted record, ARIN
// everything from its heading on, and no registry the whole page with its markup.
const QString Page = u"top: line\r\n"
                     "Search results for: 1\r\n"
                     "<pre><b><u>inetnum</u></b>: 193.0.0.0\r\n"
                     "</pre>\r\n"
                     "Bold: Object type.\r\n"_s;

const QByteArray RipeReport = "inetnum: 193.0.0.0\r\n";
const QByteArray ArinReport =
    "Search results for: 1\r\n\r\n\r\ninetnum: 193.0.0.0\r\nBold: Object type.\r\n";
const QByteArray UncutReport = "top: line\r\nSearch results for: 1\r\n"
                               "<pre><b><u>inetnum</u></b>: 193.0.0.0\r\nBold: Object type.\r\n";

// Writes down each text the status line shows while the event loop runs, and the last one.
class StatusRecorder : public QObject {
public:
    explicit StatusRecorder(const QLabel &label)
        : m_label(label) {
        connect(&m_timer, &QTimer::timeout, this, &StatusRecorder::sample);
        m_timer.start(0);
    }

    QStringList texts() {
        sample();
        return m_texts;
    }

private:
    void sample() {
        if (m_texts.isEmpty() || m_texts.last() != m_label.text())
            m_texts.append(m_label.text());
    }

    const QLabel &m_label;
    QStringList m_texts;
    QTimer m_timer;
};

} // namespace

// The controls a lookup drives, the stand-in control wired as the window wires its own, a folder
// for the reports and a stand-in editor.
class FlowUnderTest {
public:
    explicit FlowUnderTest(LookupFlow::ReportPlaces reportPlaces = quorix::reportPlaces)
        : flow{{window, txtIP, cmdGo, Label2}, browser, reporter, std::move(reportPlaces)} {
        QObject::connect(&browser, &BrowserControl::DownloadComplete, &window,
                         [this] { flow.WebBrowser1_DownloadComplete(); });
    }

    bool isBusy() const { return window.cursor().shape() == Qt::WaitCursor && !cmdGo.isEnabled(); }
    bool isReady() const { return window.cursor().shape() == Qt::ArrowCursor && cmdGo.isEnabled(); }
    // The report the editor was last started on, as it is now.
    QByteArray lastReport() const {
        const QStringList starts = editor.starts();
        if (starts.isEmpty())
            return {};
        QFile file(starts.last());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void pressGo(const QString &address) {
        txtIP.setText(address);
        flow.cmdGo_Click();
    }
    // A lookup that has run to its end, whatever that was.
    void lookUp(const QString &address) {
        const qsizetype navigations = browser.navigations.size();
        pressGo(address);
        if (browser.navigations.size() > navigations)
            browser.complete(browser.navigations.last(), Page);
    }

    ReportHome reports;
    FakeEditor editor;
    QWidget window;
    QLineEdit txtIP{&window};
    QPushButton cmdGo{&window};
    QLabel Label2{&window};
    BrowserDouble browser;
    RecordingReporter reporter;
    LookupFlow flow;
};

class TestLookupFlow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lookupFromGoToEditor();
    void ignoredCompletions_data();
    void ignoredCompletions();
    void setStatusPausesTheWindow();
    void waitKeepsItsTimeAfterTheApplicationQuits();
    void cutFollowsTheLatestRegistryChoice_data();
    void cutFollowsTheLatestRegistryChoice();
    void failuresAreReportedWithTheirStep_data();
    void failuresAreReportedWithTheirStep();
    void reportGoesToTheFirstPlaceThatTakesIt_data();
    void reportGoesToTheFirstPlaceThatTakesIt();
    void fullDiskKeepsTheEarlierReport();

private:
    std::unique_ptr<FlowUnderTest> m_test;
};

void TestLookupFlow::init() {
    m_test = std::make_unique<FlowUnderTest>();
}

void TestLookupFlow::cleanup() {
    m_test.reset();
}

void TestLookupFlow::lookupFromGoToEditor() {
    StatusRecorder status(m_test->Label2);

    m_test->pressGo(u"193.0.0.1"_s);

    QCOMPARE(m_test->browser.navigations, QStringList{RipeQuery});
    QVERIFY(m_test->isBusy());
    QVERIFY(m_test->editor.starts().isEmpty());

    m_test->browser.complete(RipeQuery, Page);

    QCOMPARE(status.texts(), (QStringList{u"(Connecting)"_s, u"(Parsing Info)"_s, u"(Idle)"_s}));
    QTRY_COMPARE(m_test->editor.starts(), QStringList{m_test->reports.reportPath(u"193.0.0.1"_s)});
    QCOMPARE(m_test->lastReport(), RipeReport);
    QVERIFY(m_test->isReady());
    QVERIFY(m_test->reporter.reports.isEmpty());
}

void TestLookupFlow::ignoredCompletions_data() {
    QTest::addColumn<QString>("location");

    QTest::newRow("empty") << u""_s;
    QTest::newRow("blanks only") << u"   "_s;
    QTest::newRow("about:blank") << u"about:blank"_s;
    QTest::newRow("about:blank in capitals") << u"ABOUT:BLANK"_s;
    QTest::newRow("about:blank in mixed case") << u"About:Blank"_s;
}

void TestLookupFlow::ignoredCompletions() {
    QFETCH(QString, location);
    m_test->pressGo(u"193.0.0.1"_s);

    m_test->browser.complete(location, Page);

    QCOMPARE(m_test->browser.pageReads(), 0);
    QCOMPARE(m_test->Label2.text(), u"(Connecting)"_s);
    QVERIFY(m_test->isBusy());
    QVERIFY(m_test->editor.starts().isEmpty());
    QVERIFY(!QFile::exists(m_test->reports.reportPath(u"193.0.0.1"_s)));
    QVERIFY(m_test->reporter.reports.isEmpty());
}

void TestLookupFlow::setStatusPausesTheWindow() {
    QElapsedTimer clock;
    clock.start();

    m_test->flow.setStatus(u"Connecting"_s);

    QVERIFY2(clock.nsecsElapsed() >= std::chrono::nanoseconds(100ms).count(),
             qPrintable(u"paused only %1 ns"_s.arg(clock.nsecsElapsed())));
    QCOMPARE(m_test->Label2.text(), u"(Connecting)"_s);
}

// As when the window is closed while a report waits for a held file: the quit ends every event
// loop at once.
void TestLookupFlow::waitKeepsItsTimeAfterTheApplicationQuits() {
    qint64 waitedNs = 0;
    QTimer::singleShot(0, [&] {
        QCoreApplication::quit();
        QElapsedTimer clock;
        clock.start();
        waitServingWindow(300ms);
        waitedNs = clock.nsecsElapsed();
    });

    QCoreApplication::exec();

    QVERIFY2(waitedNs >= std::chrono::nanoseconds(300ms).count(),
             qPrintable(u"waited only %1 ns"_s.arg(waitedNs)));
}

void TestLookupFlow::cutFollowsTheLatestRegistryChoice_data() {
    QTest::addColumn<QStringList>("earlierLookups");
    QTest::addColumn<QByteArray>("report");

    QTest::newRow("before the first lookup: RIPE") << QStringList{} << RipeReport;
    QTest::newRow("ARIN") << QStringList{u"128.0.0.1"_s} << ArinReport;
    QTest::newRow("rejected address: no registry")
        << QStringList{u"128.0.0.1"_s, u"1.2.3"_s} << UncutReport;
    QTest::newRow("address without a registry")
        << QStringList{u"128.0.0.1"_s, u"10.0.0.1"_s} << UncutReport;
}

void TestLookupFlow::cutFollowsTheLatestRegistryChoice() {
    QFETCH(QStringList, earlierLookups);
    QFETCH(QByteArray, report);
    ModalBoxWatcher notices;
    for (const QString &address : earlierLookups)
        m_test->lookUp(address);

    // A completion that belongs to no lookup of this run.
    m_test->browser.complete(u"http://whois.example/late"_s, Page);

    // Every completion that got through was parsed and opened in the editor.
    QTRY_COMPARE(m_test->editor.starts().size(), m_test->browser.navigations.size() + 1);
    QCOMPARE(m_test->lastReport(), report);
}

void TestLookupFlow::failuresAreReportedWithTheirStep_data() {
    QTest::addColumn<Member>("failingMember");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("step");
    QTest::addColumn<Failure>("failure");
    const Failure broken{BrowserDouble::FailureNumber, BrowserDouble::FailureDescription};

    QTest::newRow("navigation") << Member::Navigate << u"cmdGo_Click"_s << 430 << broken;
    QTest::newRow("loaded address")
        << Member::LocationURL << u"WebBrowser1_DownloadComplete"_s << 20 << broken;
    QTest::newRow("page markup") << Member::innerhtml << u"WebBrowser1_DownloadComplete"_s << 40
                                 << broken;
#ifndef Q_OS_WIN // Windows always has a program for text files
    QTest::newRow("no text editor")
        << Member::None << u"doParse"_s << 290
        << Failure{FailureNumber::EditorNotStarted, u"No text editor could be started for %1"_s};
#endif
}

void TestLookupFlow::failuresAreReportedWithTheirStep() {
    QFETCH(Member, failingMember);
    QFETCH(QString, operation);
    QFETCH(int, step);
    QFETCH(Failure, failure);
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir nothingToStart;
    if (failingMember == Member::None)
        qputenv("PATH", nothingToStart.path().toLocal8Bit());
    m_test->browser.failIn(failingMember);

    m_test->pressGo(u"193.0.0.1"_s);
    if (!m_test->browser.navigations.isEmpty())
        m_test->browser.complete(RipeQuery, Page);
    qputenv("PATH", path);

    QCOMPARE(m_test->reporter.reports.size(), 1);
    failure.description = failure.description.arg(
        QDir::toNativeSeparators(m_test->reports.reportPath(u"193.0.0.1"_s)));
    QCOMPARE(m_test->reporter.reports[0], failureReportText(operation, failure, step));
    QVERIFY(m_test->isReady());
    QCOMPARE(m_test->Label2.text(), u"(Idle)"_s);
}

// As on Windows, where the root of drive C refuses files to all but elevated programs and the
// report goes to Documents instead; a missing folder refuses here.
void TestLookupFlow::reportGoesToTheFirstPlaceThatTakesIt_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<int>("taken"); // -1: none

    QTest::newRow("the first place takes it") << QStringList{u"c"_s, u"Documents"_s} << 0;
    QTest::newRow("the first place refuses") << QStringList{u"missing/c"_s, u"Documents"_s} << 1;
    QTest::newRow("a place with blanks in its path")
        << QStringList{u"missing/c"_s, u"Users/Jane Doe/Documents"_s} << 1;
    QTest::newRow("both refuse") << QStringList{u"missing/c"_s, u"missing/Documents"_s} << -1;
}

void TestLookupFlow::reportGoesToTheFirstPlaceThatTakesIt() {
    QFETCH(QStringList, folders);
    QFETCH(int, taken);
    QTemporaryDir root;
    QStringList places;
    for (const QString &folder : folders) {
        if (!folder.startsWith(u"missing/"))
            QVERIFY(QDir(root.path()).mkpath(folder));
        places.append(QDir::toNativeSeparators(root.filePath(folder + u"/193.0.0.1.txt"_s)));
    }
    m_test = std::make_unique<FlowUnderTest>(
        [&](const QString &address) { return address == u"193.0.0.1"_s ? places : QStringList(); });

    m_test->lookUp(u"193.0.0.1"_s);

    QVERIFY(m_test->isReady());
    if (taken < 0) {
        QCOMPARE(m_test->reporter.reports.size(), 1);
        const QString report = m_test->reporter.reports[0];
        QVERIFY2(
            report.contains(u"The report file "_s + places.last() + u" could not be created"_s),
            qPrintable(report));
        QVERIFY2(report.endsWith(u"\r\nOn line : 160"_s), qPrintable(report));
        QVERIFY(m_test->editor.starts().isEmpty());
        return;
    }
    QTRY_COMPARE(m_test->editor.starts(), QStringList{places[taken]});
    QCOMPARE(m_test->lastReport(), RipeReport);
    for (qsizetype i = 0; i < taken; ++i)
        QVERIFY(!QFile::exists(places[i]));
    QVERIFY(m_test->reporter.reports.isEmpty());
}

void TestLookupFlow::fullDiskKeepsTheEarlierReport() {
    SmallDisk disk;
    if (!disk.isThere())
        QSKIP("no small file system of its own: the test's fixture mounts one when run as root");
    const QString path = QDir::toNativeSeparators(disk.filePath(u"193.0.0.1.txt"_s));
    m_test = std::make_unique<FlowUnderTest>([&](const QString &) { return QStringList{path}; });
    const QByteArray earlier = "inetnum: 193.0.0.0 - 193.0.7.255\r\n";
    QVERIFY(disk.writeFile(path, earlier));
    QVERIFY(disk.cause(SmallDisk::NoByteLeft, path));

    m_test->lookUp(u"193.0.0.1"_s);

    QCOMPARE(m_test->reporter.reports.size(), 1);
    const QString report = m_test->reporter.reports[0];
    QVERIFY2(report.contains(u"The report file "_s + path + u" could not be written"_s),
             qPrintable(report));
    QVERIFY2(report.endsWith(u"\r\nOn line : 250"_s), qPrintable(report));
    QCOMPARE(disk.readFile(path), earlier);
    QCOMPARE(disk.leftBeside(path), QStringList());
    QVERIFY(m_test->editor.starts().isEmpty());
    QVERIFY(m_test->isReady());
    QCOMPARE(m_test->Label2.text(), u"(Idle)"_s);

    // Once there is room, the next lookup writes its report as usual.
    disk.makeRoom();
    m_test->lookUp(u"193.0.0.1"_s);
    QTRY_COMPARE(m_test->editor.starts(), QStringList{path});
    QCOMPARE(m_test->lastReport(), RipeReport);
    QCOMPARE(m_test->reporter.reports.size(), 1);
}

QTEST_MAIN(TestLookupFlow)
#include "tst_lookupflow.moc"
