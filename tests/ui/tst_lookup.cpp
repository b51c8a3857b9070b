// Whole lookups in the real window, against a local server that stands in as the HTTP proxy,
// so the registries' own addresses are asked for unchanged.
#include "frmmain.h"
#include "localhttpserver.h"
#include "windowtesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quorix;
using quorix::test::LocalHttpServer;

namespace {

const QByteArray RipePage = R"(<html><head><title>RIPE Database: Query</title></head><body>
<form action="/perl/whois"><input name="searchtext" value="193.0.0.1"></form>
<pre><b><u>inetnum</u></b>:      193.0.0.0 - 193.0.7.255
<b>netname</b>:      RIPE-NCC
descr:        Z&uuml;rich &amp; Z)"
                            "\xc3\xbc"
                            R"(rich
% Information related to 193.0.0.0

<b><u>inetnum</u></b>:      193.0.0.0 - 193.0.0.255
source:       RIPE
</pre>
<p>Bold: Object type. Underline: Primary key.</p></body></html>
)";

const QByteArray RipeReport = "inetnum:      193.0.0.0 - 193.0.7.255\r\n"
                              "netname:      RIPE-NCC\r\n"
                              "descr:        Z&uuml;rich &amp; Z\xc3\xbcrich\r\n"
                              "\r\n\r\n"
                              "inetnum:      193.0.0.0 - 193.0.0.255\r\n"
                              "source:       RIPE\r\n";

const QByteArray ApnicPage =
    "<HTML><BODY>\r\n<PRE><B><U>INETNUM</U></B>:     202.1.1.0 - 202.1.1.255\r\n"
    "descr:        Caf\xe9 Networks\r\n"
    "# remarks: a comment\r\n"
    "</PRE>\r\nBold: Object type.\r\n</BODY></HTML>\r\n";

const QByteArray ApnicReport = "INETNUM:     202.1.1.0 - 202.1.1.255\r\n"
                               "descr:        Caf\xc3\xa9 Networks\r\n";

const QByteArray ArinPage = "<html><title>ARIN: WHOIS</title><body>\n"
                            "<h2>Search results for: 128.0.0.1</h2>\n<pre>\n"
                            "OrgName:    Example University\n"
                            "NetRange:   128.0.0.0 - 128.0.255.255\n"
                            "</pre>\n<p>Questions: hostmaster@example.net</p>\n</body></html>\n";

const QByteArray ArinReport = "Search results for: 128.0.0.1\r\n"
                              "OrgName:    Example University\r\n"
                              "NetRange:   128.0.0.0 - 128.0.255.255\r\n"
                              "Questions: hostmaster@example.net\r\n";

} // namespace

class TestLookup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void successfulLookup_data();
    void successfulLookup();
    void failedLookupLeavesTheWindowReady_data();
    void failedLookupLeavesTheWindowReady();
    void reportBelongsToTheAddressThatWasLookedUp();

private:
    QLineEdit *txtIP() const { return m_window->findChild<QLineEdit *>(u"txtIP"_s); }
    QPushButton *cmdGo() const { return m_window->findChild<QPushButton *>(u"cmdGo"_s); }
    QString status() const { return m_window->findChild<QLabel *>(u"Label2"_s)->text(); }
    bool isReady() const {
        return m_window->cursor().shape() == Qt::ArrowCursor && cmdGo()->isEnabled() &&
               status() == u"(Idle)"_s;
    }
    QString reportPath(const QString &address) const {
        return m_home->filePath(address + u".txt"_s);
    }
    QByteArray report(const QString &address) const {
        QFile file(reportPath(address));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void useProxy(quint16 port) {
        qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(port));
    }
    void lookUp(const QString &address) {
        txtIP()->setText(address);
        QTest::keyClick(txtIP(), Qt::Key_Return);
    }

    std::unique_ptr<LocalHttpServer> m_proxy;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeEditor> m_editor;
    std::unique_ptr<frmMain> m_window;
};

void TestLookup::init() {
    m_proxy = std::make_unique<LocalHttpServer>();
    m_proxy->respond("www.ripe.net", LocalHttpServer::page(RipePage, "text/html; charset=utf-8"));
    m_proxy->respond("www.apnic.net",
                     LocalHttpServer::page(ApnicPage, "text/html; charset=ISO-8859-1"));
    m_proxy->respond("ws.arin.net", LocalHttpServer::page(ArinPage));
    useProxy(m_proxy->port());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_home->path().toLocal8Bit());
    m_editor = std::make_unique<FakeEditor>();
    m_window = std::make_unique<frmMain>();
    m_window->fetcher().setDeadline(300ms);
    m_window->Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLookup::cleanup() {
    m_window.reset();
    m_editor.reset();
    m_home.reset();
    m_proxy.reset();
}

void TestLookup::successfulLookup_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("expectedReport");

    QTest::newRow("RIPE")
        << u"193.0.0.1"_s
        << "http://www.ripe.net/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_ba
        << RipeReport;
    QTest::newRow("APNIC, Latin-1 page")
        << u"202.1.1.1"_s << "http://www.apnic.net/apnic-bin/whois.pl?searchtext=202.1.1.1"_ba
        << ApnicReport;
    QTest::newRow("ARIN") << u"128.0.0.1"_s
                          << "http://ws.arin.net/cgi-bin/whois.pl?queryinput=128.0.0.1"_ba
                          << ArinReport;
}

void TestLookup::successfulLookup() {
    QFETCH(QString, address);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, expectedReport);
    ModalBoxWatcher watcher;

    lookUp(address);

    QTRY_COMPARE(m_editor->starts(), QStringList{reportPath(address)});
    QCOMPARE(report(address), expectedReport);
    QCOMPARE(m_proxy->requests().size(), 1);
    QCOMPARE(m_proxy->requests()[0].target, target);
    QVERIFY(isReady());
    QVERIFY(watcher.boxes.isEmpty());
}

void TestLookup::failedLookupLeavesTheWindowReady_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("operationAndStep");
    QTest::addColumn<QString>("described");

    QTest::newRow("server error") << u"193.0.0.1"_s << u"server error"_s
                                  << u"WebBrowser1_DownloadComplete 40"_s << u"500"_s;
    QTest::newRow("refused connection")
        << u"193.0.0.1"_s << u"refused"_s << u"WebBrowser1_DownloadComplete 40"_s << u"refused"_s;
    QTest::newRow("time-out") << u"193.0.0.1"_s << u"silent server"_s
                              << u"WebBrowser1_DownloadComplete 40"_s << u"did not answer"_s;
    QTest::newRow("unwritable report folder")
        << u"193.0.0.1"_s << u"no report folder"_s << u"doParse 160"_s << u"193.0.0.1.txt"_s;
    QTest::newRow("no registry")
        << u"10.0.0.1"_s << u""_s << u"cmdGo_Click 430"_s
        << u"No regional Internet registry is known for the address 10.0.0.1"_s;
}

void TestLookup::failedLookupLeavesTheWindowReady() {
    QFETCH(QString, address);
    QFETCH(QString, trouble);
    QFETCH(QString, operationAndStep);
    QFETCH(QString, described);
    const QString operation = operationAndStep.section(u' ', 0, 0);
    const QString step = operationAndStep.section(u' ', 1, 1);
    const QByteArray homeFolder = qgetenv("HOME");
    if (trouble == u"server error"_s)
        m_proxy->respond("www.ripe.net", LocalHttpServer::error(500, "Internal Server Error"));
    else if (trouble == u"refused"_s)
        useProxy(LocalHttpServer::unusedPort());
    else if (trouble == u"silent server"_s)
        m_proxy->respond("www.ripe.net",
                         LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Silent));
    else if (trouble == u"no report folder"_s)
        qputenv("HOME", homeFolder + "/missing");
    ModalBoxWatcher watcher;

    lookUp(address);

    QTRY_COMPARE(watcher.boxes.size(), 1);
    const ModalBoxWatcher::Box box = watcher.boxes[0];
    QCOMPARE(box.title, u"Quorix"_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith(u"Error in : Quorix.frmMain."_s + operation + u"\r\n"_s),
             qPrintable(box.text));
    QVERIFY2(box.text.endsWith(u"\r\nOn line : "_s + step), qPrintable(box.text));
    QVERIFY2(box.text.contains(described), qPrintable(box.text));
    QTRY_VERIFY(isReady());
    QVERIFY(m_editor->starts().isEmpty());
    QVERIFY(!QFile::exists(reportPath(address)));

    // The next lookup, with the trouble gone, goes through.
    qputenv("HOME", homeFolder);
    useProxy(m_proxy->port());
    m_proxy->respond("www.ripe.net", LocalHttpServer::page(RipePage));
    lookUp(u"193.0.0.1"_s);
    QTRY_COMPARE(m_editor->starts(), QStringList{reportPath(u"193.0.0.1"_s)});
    QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY(isReady());
}

void TestLookup::reportBelongsToTheAddressThatWasLookedUp() {
    lookUp(u"193.0.0.1"_s);
    txtIP()->setText(u"62.1.1.1"_s);

    QTRY_COMPARE(m_editor->starts(), QStringList{reportPath(u"193.0.0.1"_s)});
    QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
    QVERIFY(!QFile::exists(reportPath(u"62.1.1.1"_s)));
}

QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
