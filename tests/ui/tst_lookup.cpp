// Whole lookups in the real window, against a local server that stands in as the HTTP proxy,
// so the registries' own addresses are asked for unchanged.
#include "tlsservers.h"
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

// 32 MiB pass through a sanitized proxy and window in this process, on a busy machine too;
// only bounds a hang.
constexpr int LargePageWait = 120000;

// The registries' pages as the tests serve them; also the seeds of the extraction fuzzer.
QByteArray testPage(const char *name) {
    QFile file(QStringLiteral(QUORIX_TEST_PAGES "/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("test page %s is missing", name);
    return file.readAll();
}

const QByteArray RipePage = testPage("ripe.html");

const QByteArray RipeReport = reportBytes("inetnum:      193.0.0.0 - 193.0.7.255\r\n"
                                          "netname:      RIPE-NCC\r\n"
                                          "descr:        Z&uuml;rich &amp; Z\xc3\xbcrich\r\n"
                                          "\r\n\r\n"
                                          "inetnum:      193.0.0.0 - 193.0.0.255\r\n"
                                          "source:       RIPE\r\n");

const QByteArray ApnicPage = testPage("apnic-latin1.html");

const QByteArray ApnicReport = reportBytes("INETNUM:     202.1.1.0 - 202.1.1.255\r\n"
                                           "descr:        Caf\xc3\xa9 Networks\r\n");

const QByteArray ArinPage = testPage("arin.html");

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
    void pageAtTheSizeLimitGivesItsReport();
    void reportBelongsToTheAddressThatWasLookedUp();
    void httpsLookup_data();
    void httpsLookup();
    void lookupBehindAProxyThatWantsCredentials_data();
    void lookupBehindAProxyThatWantsCredentials();

private:
    QLineEdit *txtIP() const { return m_test->txtIP(); }
    QString reportPath(const QString &address) const { return m_test->reportPath(address); }
    QByteArray report(const QString &address) const {
        QFile file(reportPath(address));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void lookUp(const QString &address) {
        txtIP()->setText(address);
        QTest::keyClick(txtIP(), Qt::Key_Return);
    }

    std::unique_ptr<WindowUnderTest> m_test;
};

void TestLookup::init() {
    m_test = std::make_unique<WindowUnderTest>();
    LocalHttpServer &proxy = m_test->proxy;
    proxy.respond("www.ripe.net", LocalHttpServer::page(RipePage, "text/html; charset=utf-8"));
    proxy.respond("wq.apnic.net",
                  LocalHttpServer::page(ApnicPage, "text/html; charset=ISO-8859-1"));
    proxy.respond("ws.arin.net", LocalHttpServer::page(ArinPage));
    m_test->window.fetcher().setDeadline(300ms);
    QVERIFY(QTest::qWaitForWindowExposed(&m_test->window));
}

void TestLookup::cleanup() {
    m_test.reset();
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
        << u"202.1.1.1"_s << "http://wq.apnic.net/apnic-bin/whois.pl?searchtext=202.1.1.1"_ba
        << ApnicReport;
    QTest::newRow("ARIN") << u"128.0.0.1"_s
                          << "http://ws.arin.net/cgi-bin/whois.pl?queryinput=128.0.0.1"_ba
                          << ArinReport;
    // The blank goes on the wire as %20; the report and the editor keep the text as typed.
    QTest::newRow("blank in front")
        << u" 61.1.1.1"_s << "http://wq.apnic.net/apnic-bin/whois.pl?searchtext=%2061.1.1.1"_ba
        << ApnicReport;
    QTest::newRow("blank behind")
        << u"202.1.1.1 "_s << "http://wq.apnic.net/apnic-bin/whois.pl?searchtext=202.1.1.1%20"_ba
        << ApnicReport;
}

void TestLookup::successfulLookup() {
    QFETCH(QString, address);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, expectedReport);
    ModalBoxWatcher watcher;

    lookUp(address);

    QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(address)});
    QCOMPARE(report(address), expectedReport);
    QCOMPARE(m_test->proxy.requests().size(), 1);
    QCOMPARE(m_test->proxy.requests()[0].target, target);
    QVERIFY(m_test->isReady());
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
    QTest::newRow("page too slow")
        << u"193.0.0.1"_s << u"dripping server"_s << u"WebBrowser1_DownloadComplete 40"_s
        << u"The page from www.ripe.net did not arrive in full within 0.3 seconds."_s;
    QTest::newRow("endless page") << u"193.0.0.1"_s << u"endless page"_s
                                  << u"WebBrowser1_DownloadComplete 40"_s
                                  << u"The page from www.ripe.net is larger than 32 MiB."_s;
    QTest::newRow("broken compressed page")
        << u"193.0.0.1"_s << u"broken gzip"_s << u"WebBrowser1_DownloadComplete 40"_s
        << u"The page from www.ripe.net could not be unpacked."_s;
#ifndef Q_OS_WIN // the root of drive C is always there
    QTest::newRow("unwritable report folder")
        << u"193.0.0.1"_s << u"no report folder"_s << u"doParse 160"_s << u"193.0.0.1.txt"_s;
#endif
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
        m_test->proxy.respond("www.ripe.net", LocalHttpServer::error(500, "Internal Server Error"));
    else if (trouble == u"refused"_s)
        useHttpProxy(LocalHttpServer::unusedPort());
    else if (trouble == u"silent server"_s)
        m_test->proxy.respond("www.ripe.net",
                              LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Silent));
    else if (trouble == u"dripping server"_s)
        m_test->proxy.respond("www.ripe.net",
                              LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Drip));
    else if (trouble == u"endless page"_s) {
        m_test->proxy.respond("www.ripe.net",
                              LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}}));
        m_test->window.fetcher().setDeadline(std::chrono::milliseconds(LargePageWait));
    } else if (trouble == u"broken gzip"_s) {
        LocalHttpServer::Response broken =
            LocalHttpServer::page("\x1f\x8b\x08\x00 not gzip at all"_ba);
        broken.headers.append({"Content-Encoding"_ba, "gzip"_ba});
        m_test->proxy.respond("www.ripe.net", broken);
    } else if (trouble == u"no report folder"_s)
        qputenv("HOME", homeFolder + "/missing");
    ModalBoxWatcher watcher;

    lookUp(address);

    QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes.size(), 1, LargePageWait);
    const ModalBoxWatcher::Box box = watcher.boxes[0];
    QCOMPARE(box.title, u"Quorix"_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith(u"Error in : Quorix.frmMain."_s + operation + u"\r\n"_s),
             qPrintable(box.text));
    QVERIFY2(box.text.endsWith(u"\r\nOn line : "_s + step), qPrintable(box.text));
    QVERIFY2(box.text.contains(described), qPrintable(box.text));
    QTRY_VERIFY(m_test->isReady());
    QVERIFY(m_test->editor.starts().isEmpty());
    QVERIFY(!QFile::exists(reportPath(address)));

    // The next lookup, with the trouble gone, goes through.
    qputenv("HOME", homeFolder);
    useHttpProxy(m_test->proxy.port());
    m_test->proxy.respond("www.ripe.net", LocalHttpServer::page(RipePage));
    lookUp(u"193.0.0.1"_s);
    QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
    QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY(m_test->isReady());
}

void TestLookup::pageAtTheSizeLimitGivesItsReport() {
    QByteArray page = RipePage;
    page.prepend("<!-- "_ba + QByteArray(PageFetcher::MaxPageBytes - page.size() - 10, '-') +
                 " -->\n"_ba);
    QCOMPARE(page.size(), PageFetcher::MaxPageBytes);
    m_test->proxy.respond("www.ripe.net", LocalHttpServer::page(page));
    m_test->window.fetcher().setDeadline(std::chrono::milliseconds(LargePageWait));
    ModalBoxWatcher watcher;

    lookUp(u"193.0.0.1"_s);

    QTRY_COMPARE_WITH_TIMEOUT(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)},
                              LargePageWait);
    QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
    QVERIFY(watcher.boxes.isEmpty());
}

void TestLookup::reportBelongsToTheAddressThatWasLookedUp() {
    lookUp(u"193.0.0.1"_s);
    txtIP()->setText(u"62.1.1.1"_s);

    QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
    QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
    QVERIFY(!QFile::exists(reportPath(u"62.1.1.1"_s)));
}

// The registries send plain http on to https. The page comes from a stand-in with the
// certificate of the row, through the proxy's tunnel.
void TestLookup::httpsLookup_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure"); // none: the report is written
    const QString query = u"/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_s;

    QTest::newRow("http redirects to https on the same host")
        << u"registries"_s << query << QString();
    QTest::newRow("a certificate for another host")
        << u"other-host"_s << query
        << u"The page from www.ripe.net was not loaded: its certificate is for another host."_s;
    QTest::newRow("an expired certificate")
        << u"expired"_s << query
        << u"The page from www.ripe.net was not loaded: its certificate has expired."_s;
    QTest::newRow("a certificate from an unknown authority")
        << u"untrusted"_s << query
        << u"The page from www.ripe.net was not loaded: its certificate comes from an authority "
           "this system does not trust."_s;
    QTest::newRow("https redirects to http")
        << u"registries"_s << u"/to-http"_s
        << u"The page from www.ripe.net was not loaded: it redirects from https to plain http."_s;
}

void TestLookup::httpsLookup() {
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, failure);
    const TlsServers servers;
    if (!servers.areThere())
        QSKIP("no https stand-ins: the test's fixture starts them");
    QVERIFY(TlsServers::trustTestAuthority());
    const QString secure = u"https://www.ripe.net:%1%2"_s.arg(servers.port(server)).arg(path);
    m_test = std::make_unique<WindowUnderTest>(); // without the plain pages
    m_test->proxy.respond("http://www.ripe.net/", LocalHttpServer::redirect(secure.toLatin1(), 301));
    ModalBoxWatcher watcher;

    lookUp(u"193.0.0.1"_s);

    if (failure.isEmpty()) {
        QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
        QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
        QVERIFY(watcher.boxes.isEmpty());
    } else {
        QTRY_COMPARE(watcher.boxes.size(), 1);
        QVERIFY2(watcher.boxes[0].text.contains(u"Error Description : "_s + failure + u"\r\n"_s),
                 qPrintable(watcher.boxes[0].text));
        QVERIFY(m_test->editor.starts().isEmpty());
        QVERIFY(!QFile::exists(reportPath(u"193.0.0.1"_s)));
    }
    QTRY_VERIFY(m_test->isReady());
    const QList<LocalHttpServer::Request> requests = m_test->proxy.requests();
    QVERIFY(std::any_of(requests.begin(), requests.end(), [&](const auto &request) {
        return request.method == "CONNECT" &&
               request.target == "www.ripe.net:" + QByteArray::number(servers.port(server));
    }));
}

void TestLookup::lookupBehindAProxyThatWantsCredentials_data() {
    QTest::addColumn<QStringList>("passwords"); // typed in turn, as the user "ann"
    QTest::addColumn<QString>("failure");       // empty: the report opens

    const QString cancel = ProxyDialogWatcher::Cancel;
    QTest::newRow("answered") << QStringList{u"s3cr3t"_s} << QString();
    QTest::newRow("wrong, then right") << QStringList{u"wr0ng"_s, u"s3cr3t"_s} << QString();
    QTest::newRow("cancelled")
        << QStringList{cancel}
        << u"The proxy %1 wants a user name and password before it lets Quorix through."_s;
    QTest::newRow("wrong, then cancelled")
        << QStringList{u"wr0ng"_s, cancel}
        << u"The proxy %1 wants a user name and password before it lets Quorix through."_s;
    QTest::newRow("wrong three times")
        << QStringList{u"wr0ng"_s, u"wr0ng2"_s, u"wr0ng3"_s}
        << u"The proxy %1 refused the user name and password 3 times in a row."_s;
}

void TestLookup::lookupBehindAProxyThatWantsCredentials() {
    QFETCH(QStringList, passwords);
    QFETCH(QString, failure);
    LocalHttpServer &proxy = m_test->proxy;
    proxy.demandProxyAuthorization("Basic realm=\"Office\""_ba,
                                   LocalHttpServer::basicAuthorization(u"ann"_s, u"s3cr3t"_s));
    const QString proxyName = u"127.0.0.1:%1"_s.arg(proxy.port());
    ProxyDialogWatcher dialogs(passwords);
    ModalBoxWatcher boxes;

    lookUp(u"193.0.0.1"_s);

    if (failure.isEmpty()) {
        QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
        QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
        QVERIFY(boxes.boxes.isEmpty());
    } else {
        QTRY_COMPARE(boxes.boxes.size(), 1);
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.startsWith(u"Error in : Quorix.frmMain.WebBrowser1_DownloadComplete\r\n"_s),
                 qPrintable(text));
        QVERIFY2(text.contains(u"Error Number : 407\r\nError Description : "_s +
                               failure.arg(proxyName) + u"\r\nOn line : 40"_s),
                 qPrintable(text));
        QVERIFY(!text.contains(u"s3cr3t"_s) && !text.contains(u"wr0ng"_s));
        QVERIFY(!QFile::exists(reportPath(u"193.0.0.1"_s)));
    }
    QTRY_VERIFY(m_test->isReady());
    QCOMPARE(dialogs.dialogs.size(), passwords.size());
    for (qsizetype i = 0; i < dialogs.dialogs.size(); ++i) {
        QCOMPARE(dialogs.dialogs[i].message,
                 u"The proxy %1 wants a user name and password."_s.arg(proxyName));
        QCOMPARE(dialogs.dialogs[i].saysRefused, i > 0);
    }
    if (failure.isEmpty()) {
        // The next lookup goes through with the credentials taken, without asking. On Windows
        // the reports stand at the root of drive C, which outlives the test.
        QFile::remove(reportPath(u"193.0.0.1"_s));
        m_test->editor.forget();
        lookUp(u"202.1.1.1"_s);
        QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"202.1.1.1"_s)});
        QCOMPARE(dialogs.dialogs.size(), passwords.size());
        QCOMPARE(proxy.requests().last().header("Proxy-Authorization"),
                 LocalHttpServer::basicAuthorization(u"ann"_s, u"s3cr3t"_s));
    }
#ifndef Q_OS_WIN
    for (const QString &path : m_test->reports.files()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains("s3cr3t") && !bytes.contains("wr0ng"), qPrintable(path));
    }
#endif
}

QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
