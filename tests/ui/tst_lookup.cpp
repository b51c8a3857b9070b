// Whole lookups in the real window, against a local server that stands in as the HTTP proxy,
// so the registries' own addresses are asked for unchanged.
#include "loadoutcome.h"
#include "tlsservers.h"
#include "windowtesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quorix;
using quorix::test::answeredWith;
using quorix::test::endedIn;
using quorix::test::httpProxyAt;
using quorix::test::LocalHttpServer;
using quorix::test::throughProxy;
using quorix::test::wordedFailure;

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

// Read once during static initialization, before main runs, so a missing page ends the whole
// program before any test starts rather than letting rows run against an empty page.
const QByteArray RipePage = testPage("ripe.html");

// Expected bytes of the report written for RipePage; successfulLookup and the recovery step of
// every failure row compare the written file against it exactly.
const QByteArray RipeReport = reportBytes("inetnum:      193.0.0.0 - 193.0.7.255\r\n"
                                          "netname:      RIPE-NCC\r\n"
                                          "descr:        Z&uuml;rich &amp; Z\xc3\xbcrich\r\n"
                                          "\r\n\r\n"
                                          "inetnum:      193.0.0.0 - 193.0.0.255\r\n"
                                          "source:       RIPE\r\n");

// init serves this page with an ISO-8859-1 charset in its content type, unlike the RIPE page's
// UTF-8, so the APNIC rows show that the page's declared charset is honoured.
const QByteArray ApnicPage = testPage("apnic-latin1.html");

const QByteArray ApnicReport = reportBytes("INETNUM:     202.1.1.0 - 202.1.1.255\r\n"
                                           "descr:        Caf\xc3\xa9 Networks\r\n");

const QByteArray ArinPage = testPage("arin.html");

// Unlike RipeReport and ApnicReport, this expected report is a plain literal, not passed through
// reportBytes.
const QByteArray ArinReport = "Search results for: 128.0.0.1\r\n"
                              "OrgName:    Example University\r\n"
                              "NetRange:   128.0.0.0 - 128.0.255.255\r\n"
                              "Questions: hostmaster@example.net\r\n";

// Where the window looks up 193.0.0.1, and the same over https.
const QUrl RipeLookup(
    u"http://www.ripe.net/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_s);
// The failures in httpsLookup name this https form, since they arise after the plain request has
// been redirected.
const QUrl SecureRipeLookup(
    u"https://www.ripe.net/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_s);

// The number on a failure report's "Error Number" line; 0 if it has none.
int reportedNumber(const QString &reportText) {
    // Static, so the pattern is compiled once for all calls; the CRLF on both sides ties the match
    // to one whole line of the report.
    static const QRegularExpression line(u"\r\nError Number : (-?\\d+)\r\n"_s);
    // Without a match, captured(1) is empty and toInt gives 0; a line "\r\nError Number : -5\r\n"
    // gives -5.
    return line.match(reportText).captured(1).toInt();
}

// Makes a lookup fail, and gives the port of the proxy it goes through.
using Trouble = std::function<quint16(WindowUnderTest &)>;

// The failure the lookup through the proxy reports.
using ExpectedFailure = std::function<Failure(const QNetworkProxy &proxy)>;

} // namespace

// These registrations let QTest::addColumn and QFETCH carry the std::function, enum and optional
// values through the data tables below.
Q_DECLARE_METATYPE(Trouble)
Q_DECLARE_METATYPE(ExpectedFailure)
Q_DECLARE_METATYPE(quorix::ProxyAnswer)
Q_DECLARE_METATYPE(std::optional<quorix::Failure>)

class TestLookup : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row of every test, so each row gets its own window and proxy, and
    // responses, deadlines or proxy settings changed by one row never reach the next.
    void init();
    // Destroying the window after each row also stops its proxy, so ports and pending requests do
    // not outlive the row.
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
    // Gives an empty array when the file does not exist, so a comparison with an expected report
    // then fails cleanly instead of erroring.
    QByteArray report(const QString &address) const {
        QFile file(reportPath(address));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Pressing Return in the address field starts the lookup as a user would; the address goes in
    // exactly as given, blanks included.
    void lookUp(const QString &address) {
        txtIP()->setText(address);
        QTest::keyClick(txtIP(), Qt::Key_Return);
    }

    // Owned per row; httpsLookup replaces it with a window of its own.
    std::unique_ptr<WindowUnderTest> m_test;
};

void TestLookup::init() {
    m_test = std::make_unique<WindowUnderTest>();
    LocalHttpServer &proxy = m_test->proxy;
    // Each registry host gets its page; the RIPE response is the one failure rows replace through
    // their Trouble.
    proxy.respond("www.ripe.net", LocalHttpServer::page(RipePage, "text/html; charset=utf-8"));
    proxy.respond("wq.apnic.net",
                  LocalHttpServer::page(ApnicPage, "text/html; charset=ISO-8859-1"));
    proxy.respond("ws.arin.net", LocalHttpServer::page(ArinPage));
    // The 300 ms deadline keeps the time-out rows short; deadlinePassed in the failure table
    // expects the same 300 ms, so the two must change together.
    m_test->window.fetcher().setDeadline(300ms);
    // Waits until the window is shown, so the key clicks in lookUp reach it.
    QVERIFY(QTest::qWaitForWindowExposed(&m_test->window));
}

void TestLookup::cleanup() {
    m_test.reset();
}

// Each row pairs the address as typed with the exact request target the proxy must receive and the
// bytes the report file must hold.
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
    // Constructed before the lookup so that any modal box shown during it is recorded.
    ModalBoxWatcher watcher;

    lookUp(address);

    // The editor being started with the report path is the sign the lookup finished; exactly one
    // start is expected.
    QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(address)});
    QCOMPARE(report(address), expectedReport);
    // Exactly one request: the lookup neither retries nor fetches anything else.
    QCOMPARE(m_test->proxy.requests().size(), 1);
    QCOMPARE(m_test->proxy.requests()[0].target, target);
    QVERIFY(m_test->isReady());
    QVERIFY(watcher.boxes.isEmpty());
}

// Each row gives the address, a Trouble that breaks the setup, and the operation and step the
// failure report must name, plus the failure built from the proxy in use.
void TestLookup::failedLookupLeavesTheWindowReady_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("step");
    QTest::addColumn<ExpectedFailure>("failure");
    // The numbers Qt may give the failure, where its releases differ; empty: the failure's own.
    QTest::addColumn<QList<int>>("qtsNumbers");

    // Replaces only the RIPE response and keeps the window's own proxy, whose port it returns.
    const auto serve = [](const LocalHttpServer::Response &response) -> Trouble {
        return [response](WindowUnderTest &test) {
            test.proxy.respond("www.ripe.net", response);
            return test.proxy.port();
        };
    };
    // Expected failure for a network outcome as seen through the given proxy, in the worded form
    // the box shows.
    const auto loadFailure = [](const loadfailure::Outcome &outcome) -> ExpectedFailure {
        return [outcome](const QNetworkProxy &proxy) {
            return wordedFailure(throughProxy(outcome, proxy));
        };
    };
    // answered tells a server that never replies (false) from one that replies too slowly (true);
    // the 300 ms must match the deadline set in init.
    const auto deadlinePassed = [](bool answered) -> ExpectedFailure {
        return [answered](const QNetworkProxy &proxy) {
            return loadfailure::deadlinePassed(RipeLookup, proxy, answered, 300ms);
        };
    };
    const QString complete = u"WebBrowser1_DownloadComplete"_s;
    // An empty list means the failure's own number is compared as built.
    const QList<int> own;
    QTest::newRow("server error") << u"193.0.0.1"_s
                                  << serve(LocalHttpServer::error(500, "Internal Server Error"))
                                  << complete << 40
                                  << loadFailure(
                                         answeredWith(RipeLookup, 500, "Internal Server Error"))
                                  << own;
    // A proxy at an unused port refuses the connection; depending on the Qt release this is
    // reported as ConnectionRefusedError or ProxyConnectionRefusedError, so both are accepted.
    QTest::newRow("refused connection") << u"193.0.0.1"_s << Trouble([](WindowUnderTest &) {
        const quint16 port = LocalHttpServer::unusedPort();
        useHttpProxy(port);
        return port;
    }) << complete << 40 << loadFailure(endedIn(RipeLookup, QNetworkReply::ConnectionRefusedError))
                                        << QList<int>{QNetworkReply::ConnectionRefusedError,
                                                      QNetworkReply::ProxyConnectionRefusedError};
    QTest::newRow("time-out") << u"193.0.0.1"_s
                              << serve(LocalHttpServer::withBehaviour(
                                     LocalHttpServer::Behaviour::Silent))
                              << complete << 40 << deadlinePassed(false) << own;
    QTest::newRow("page too slow")
        << u"193.0.0.1"_s << serve(LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Drip))
        << complete << 40 << deadlinePassed(true) << own;
    // An endless chunked body, with the deadline raised to LargePageWait so that the size limit,
    // not the deadline, ends the load at PageFetcher::MaxPageBytes.
    QTest::newRow("endless page") << u"193.0.0.1"_s << Trouble([](WindowUnderTest &test) {
        test.proxy.respond("www.ripe.net",
                           LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}}));
        test.window.fetcher().setDeadline(std::chrono::milliseconds(LargePageWait));
        return test.proxy.port();
    }) << complete << 40 << ExpectedFailure([](const QNetworkProxy &) {
        return loadfailure::pageTooLarge(RipeLookup, PageFetcher::MaxPageBytes);
    }) << own;
    // A body declared as gzip that does not decompress; the expected outcome is
    // UnknownContentError with packed set.
    LocalHttpServer::Response broken = LocalHttpServer::page("\x1f\x8b\x08\x00 not gzip at all"_ba);
    broken.headers.append({"Content-Encoding"_ba, "gzip"_ba});
    loadfailure::Outcome unpacked = endedIn(RipeLookup, QNetworkReply::UnknownContentError);
    unpacked.packed = true;
    QTest::newRow("broken compressed page")
        << u"193.0.0.1"_s << serve(broken) << complete << 40 << loadFailure(unpacked) << own;
#ifndef Q_OS_WIN // the root of drive C is always there
    // HOME is pointed at a folder that does not exist, so creating the report fails in doParse at
    // step 160; the expected text reads HOME only when the failure is built, after this change.
    QTest::newRow("unwritable report folder")
        << u"193.0.0.1"_s << Trouble([](WindowUnderTest &test) {
               qputenv("HOME", qgetenv("HOME") + "/missing");
               return test.proxy.port();
           })
        << u"doParse"_s << 160 << ExpectedFailure([](const QNetworkProxy &) {
               return Failure{QFileDevice::OpenError,
                              u"The report file %1/193.0.0.1.txt could not be created: No such "
                              "file or directory"_s.arg(qEnvironmentVariable("HOME"))};
           })
        << own;
#endif
    QTest::newRow("no registry") << u"10.0.0.1"_s << Trouble([](WindowUnderTest &test) {
        return test.proxy.port();
    }) << u"cmdGo_Click"_s << 430 << ExpectedFailure([](const QNetworkProxy &) {
        return Failure{FailureNumber::NoRegistryForAddress,
                       u"No regional Internet registry is known for the address 10.0.0.1."_s};
    }) << own;
}

void TestLookup::failedLookupLeavesTheWindowReady() {
    QFETCH(QString, address);
    QFETCH(Trouble, trouble);
    QFETCH(QString, operation);
    QFETCH(int, step);
    QFETCH(ExpectedFailure, failure);
    QFETCH(QList<int>, qtsNumbers);
    // Saved before trouble runs, since a row may change HOME; it is restored for the second
    // lookup.
    const QByteArray homeFolder = qgetenv("HOME");
    // Runs before the watcher and the lookup so that the broken setup is in place; the returned
    // port is the proxy actually used, which differs in the refused-connection row.
    const quint16 proxyPort = trouble(*m_test);
    ModalBoxWatcher watcher;

    lookUp(address);

    // The long timeout covers the endless-page row, whose failure arrives only after MaxPageBytes
    // have passed.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes.size(), 1, LargePageWait);
    const ModalBoxWatcher::Box box = watcher.boxes[0];
    QCOMPARE(box.title, u"Quorix"_s);
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The description may hold a server's words, which a rich text would read as markup.
    QCOMPARE(box.textFormat, Qt::PlainText);
    Failure expected = failure(httpProxyAt(proxyPort));
    // For rows whose number depends on the Qt release, the number is read back from the box and
    // checked against the allowed list before the whole text is compared; otherwise the built
    // number must match.
    if (!qtsNumbers.isEmpty()) {
        expected.number = reportedNumber(box.text);
        QVERIFY2(qtsNumbers.contains(expected.number), qPrintable(box.text));
    }
    QCOMPARE(box.text, failureReportText(operation, expected, step));
    // After a failure no editor is started and no report file is left behind.
    QTRY_VERIFY(m_test->isReady());
    QVERIFY(m_test->editor.starts().isEmpty());
    QVERIFY(!QFile::exists(reportPath(address)));

    // The next lookup, with the trouble gone, goes through.
    qputenv("HOME", homeFolder);
    // Restores the window's own proxy, which the refused-connection row replaced with an unused
    // port, and serves the RIPE page anew since serve rows replaced it.
    useHttpProxy(m_test->proxy.port());
    m_test->proxy.respond("www.ripe.net", LocalHttpServer::page(RipePage));
    lookUp(u"193.0.0.1"_s);
    QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
    QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
    // Still one box: the second lookup added none.
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY(m_test->isReady());
}

void TestLookup::pageAtTheSizeLimitGivesItsReport() {
    QByteArray page = RipePage;
    // "<!-- " and " -->\n" take 5 bytes each, so the dashes number MaxPageBytes minus the page
    // size minus 10, and the page totals exactly MaxPageBytes, showing that the limit itself is
    // still accepted.
    page.prepend("<!-- "_ba + QByteArray(PageFetcher::MaxPageBytes - page.size() - 10, '-') +
                 " -->\n"_ba);
    QCOMPARE(page.size(), PageFetcher::MaxPageBytes);
    m_test->proxy.respond("www.ripe.net", LocalHttpServer::page(page));
    // The raised deadline leaves time for the full-size page, so only the size rule is being
    // tested.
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
    // The address field changes after Return but before the answer, so the window must keep the
    // address it started with for both the file name and the report contents.
    txtIP()->setText(u"62.1.1.1"_s);

    QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
    QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
    // Nothing is written under the new text in the field.
    QVERIFY(!QFile::exists(reportPath(u"62.1.1.1"_s)));
}

// The registries send plain http on to https. The page comes from a stand-in with the
// certificate of the row, through the proxy's tunnel.
void TestLookup::httpsLookup_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<Failure>>("failure"); // none: the report is written
    const QString query = u"/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_s;
    // A refused certificate ends in a handshake failure on the https address, carrying the one
    // certificate error of the row.
    const auto refused = [](QSslError::SslError error) {
        loadfailure::Outcome outcome =
            endedIn(SecureRipeLookup, QNetworkReply::SslHandshakeFailedError);
        outcome.certificateErrors = {QSslError(error)};
        return std::optional(wordedFailure(outcome));
    };

    QTest::newRow("http redirects to https on the same host")
        << u"registries"_s << query << std::optional<Failure>();
    QTest::newRow("a certificate for another host")
        << u"other-host"_s << query << refused(QSslError::HostNameMismatch);
    QTest::newRow("an expired certificate")
        << u"expired"_s << query << refused(QSslError::CertificateExpired);
    QTest::newRow("a certificate from an unknown authority")
        << u"untrusted"_s << query << refused(QSslError::CertificateUntrusted);
    // A redirect from https back to plain http is expected to fail with InsecureRedirectError.
    QTest::newRow("https redirects to http")
        << u"registries"_s << u"/to-http"_s
        << loadfailure::of(endedIn(SecureRipeLookup, QNetworkReply::InsecureRedirectError));
}

void TestLookup::httpsLookup() {
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(std::optional<Failure>, failure);
    const TlsServers servers;
    // When the test certificates cannot be trusted on this machine, the test is skipped rather
    // than failed.
    TRUST_TLS_SERVERS_OR_SKIP(servers);
    const QString secure = servers.url(server, path);
    m_test = std::make_unique<WindowUnderTest>(); // without the plain pages
    m_test->proxy.respond("http://www.ripe.net/",
                          LocalHttpServer::redirect(secure.toLatin1(), 301));
    ModalBoxWatcher watcher;

    lookUp(u"193.0.0.1"_s);

    if (!failure) {
        QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
        QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
        QVERIFY(watcher.boxes.isEmpty());
    } else {
        QTRY_COMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].text,
                 failureReportText(u"WebBrowser1_DownloadComplete"_s, *failure, 40));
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
    // ProxyDialogWatcher answers each proxy dialog with the next entry in turn; a
    // ProxyDialogWatcher::Cancel entry cancels the dialog instead.
    QTest::addColumn<QStringList>("passwords"); // typed in turn, as the user "ann"
    QTest::addColumn<ProxyAnswer>("signIn");    // how it ends; Given: the report opens

    const QString cancel = ProxyDialogWatcher::Cancel;
    QTest::newRow("answered") << QStringList{u"s3cr3t"_s} << ProxyAnswer::Given;
    QTest::newRow("wrong, then right")
        << QStringList{u"wr0ng"_s, u"s3cr3t"_s} << ProxyAnswer::Given;
    QTest::newRow("cancelled") << QStringList{cancel} << ProxyAnswer::Declined;
    QTest::newRow("wrong, then cancelled")
        << QStringList{u"wr0ng"_s, cancel} << ProxyAnswer::Declined;
    // Three wrong passwords end the sign-in with RefusedTooOften, with no fourth dialog.
    QTest::newRow("wrong three times")
        << QStringList{u"wr0ng"_s, u"wr0ng2"_s, u"wr0ng3"_s} << ProxyAnswer::RefusedTooOften;
}

void TestLookup::lookupBehindAProxyThatWantsCredentials() {
    QFETCH(QStringList, passwords);
    QFETCH(ProxyAnswer, signIn);
    const bool loads = signIn == ProxyAnswer::Given;
    LocalHttpServer &proxy = m_test->proxy;
    // The proxy rejects every request without Basic credentials for ann with s3cr3t.
    proxy.demandProxyAuthorization("Basic realm=\"Office\""_ba,
                                   LocalHttpServer::basicAuthorization(u"ann"_s, u"s3cr3t"_s));
    // The proxy's name as the dialog message must show it.
    const QString proxyName = u"127.0.0.1:%1"_s.arg(proxy.port());
    ProxyDialogWatcher dialogs(passwords);
    ModalBoxWatcher boxes;

    lookUp(u"193.0.0.1"_s);

    if (loads) {
        QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"193.0.0.1"_s)});
        QCOMPARE(report(u"193.0.0.1"_s), RipeReport);
        QVERIFY(boxes.boxes.isEmpty());
    } else {
        QTRY_COMPARE(boxes.boxes.size(), 1);
        const QString text = boxes.boxes[0].text;
        QCOMPARE(text, failureReportText(
                           u"WebBrowser1_DownloadComplete"_s,
                           loadfailure::signInFailed(httpProxyAt(proxy.port()), signIn), 40));
        // Neither the right nor a wrong password may appear in the failure text.
        QVERIFY(!text.contains(u"s3cr3t"_s) && !text.contains(u"wr0ng"_s));
        QVERIFY(!QFile::exists(reportPath(u"193.0.0.1"_s)));
    }
    QTRY_VERIFY(m_test->isReady());
    // One dialog per listed entry; only the first dialog omits the refusal note, since every later
    // one follows a rejected attempt.
    QCOMPARE(dialogs.dialogs.size(), passwords.size());
    for (qsizetype i = 0; i < dialogs.dialogs.size(); ++i) {
        QCOMPARE(dialogs.dialogs[i].message,
                 u"The proxy %1 wants a user name and password."_s.arg(proxyName));
        QCOMPARE(dialogs.dialogs[i].saysRefused, i > 0);
    }
    if (loads) {
        // The next lookup goes through with the credentials taken, without asking. On Windows
        // the reports stand at the root of drive C, which outlives the test.
        QFile::remove(reportPath(u"193.0.0.1"_s));
        // Clears the record of editor starts, so the comparison below sees only the second lookup.
        m_test->editor.forget();
        lookUp(u"202.1.1.1"_s);
        QTRY_COMPARE(m_test->editor.starts(), QStringList{reportPath(u"202.1.1.1"_s)});
        // No new dialog appeared, and the last request carried the stored credentials.
        QCOMPARE(dialogs.dialogs.size(), passwords.size());
        QCOMPARE(proxy.requests().last().header("Proxy-Authorization"),
                 LocalHttpServer::basicAuthorization(u"ann"_s, u"s3cr3t"_s));
    }
#ifndef Q_OS_WIN
    // No report file holds any typed password, whatever the outcome of the row.
    for (const QString &path : m_test->reports.files()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains("s3cr3t") && !bytes.contains("wr0ng"), qPrintable(path));
    }
#endif
}

// Creates the application and runs each private slot, with every data row framed by init and
// cleanup.
QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
