#include "localhttpserver.h"
#include "pagefetcher.h"

#include <QDir>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quorix::Failure;
using quorix::PageFetcher;
using quorix::test::LocalHttpServer;

namespace {

constexpr int LoadWait = 10000; // ms; far above any load here, only bounds a hang
// 32 MiB pass through a sanitized server and client in this process, on a busy machine too.
constexpr int LargePageWait = 120000;

// A self-signed certificate for 127.0.0.1, valid 2000-2999, made for these tests only.
const QByteArray TestCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBTzCB9qADAgECAhRLSaS2uTyXYGC0q6kERc/LxTTlHTAKBggqhkjOPQQDAjAU
MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjk5OTEyMzEw
MDAwMDBaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49
AwEHA0IABNEM/CIskm0yOOLQ0az1e0QyEBYoKRAgf0BXouWHAi3HYM+A+K9dcKzb
K19x+XPviazYCu6gEa+UTRYHZI18/y+jJDAiMA8GA1UdEQQIMAaHBH8AAAEwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiEAq+QInQsNLKvsh8SdWTTP
Ra/9QYCLqMXm68xzXzd+KgUCIHq65+Y1f/lJ9qomkQbLNciJuuf/bMJFr411KkV6
Pxd0
-----END CERTIFICATE-----
)"_ba;
const QByteArray TestKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgjyJImgM3sfasbzdW
gcBraPp+7Kl0XkiD/hmj8xpY+O+hRANCAATRDPwiLJJtMjji0NGs9XtEMhAWKCkQ
IH9AV6LlhwItx2DPgPivXXCs2ytfcflz74ms2AruoBGvlE0WB2SNfP8v
-----END PRIVATE KEY-----
)"_ba;

std::optional<Failure> failureOf(const PageFetcher &fetcher) {
    try {
        fetcher.innerhtml();
    } catch (const Failure &failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

class TestPageFetcher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void aboutBlankCompletesLater_data();
    void aboutBlankCompletesLater();
    void loadsPage_data();
    void loadsPage();
    void httpErrorIsFailure_data();
    void httpErrorIsFailure();
    void transportErrorIsFailure_data();
    void transportErrorIsFailure();
    void refusedConnectionIsFailure();
    void deadlineCutsOffFetch_data();
    void deadlineCutsOffFetch();
    void newNavigationAbandonsRunningOne_data();
    void newNavigationAbandonsRunningOne();
    void usesProxyFromEnvironment();
    void httpsNeverRedirectsToHttp();
    void takesAddressesAsABrowserDoes_data();
    void takesAddressesAsABrowserDoes();
    void pageOverTheLimitIsFailure_data();
    void pageOverTheLimitIsFailure();
    void pageAtTheLimitLoads();
    void nextLoadAfterAnEndlessPageGoesOutAtOnce();
    void brokenCompressedPageIsFailure_data();
    void brokenCompressedPageIsFailure();
    void redirectsStopAtTheLimit_data();
    void redirectsStopAtTheLimit();
    void redirectToAnotherSchemeIsRefused_data();
    void redirectToAnotherSchemeIsRefused();

private:
    // Navigates and waits for its completion.
    bool load(PageFetcher &fetcher, const QString &address, int wait = LoadWait);

    LocalHttpServer *m_server = nullptr;
};

void TestPageFetcher::initTestCase() {
    // The fetcher follows the system proxy; these tests talk to 127.0.0.1 directly.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);

    m_server = new LocalHttpServer(this);
    QVERIFY(m_server->isListening());
    m_server->respond("/latin1"_ba, LocalHttpServer::page("<p>caf\xe9 \x80</p>"_ba,
                                                          "text/html; charset=iso-8859-1"_ba));
    m_server->respond("/koi8"_ba, LocalHttpServer::page("<p>\xf0\xd2\xc9\xd7\xc5\xd4</p>"_ba,
                                                        "text/html; charset=koi8-r"_ba));
    m_server->respond("/moved-absolute"_ba,
                      LocalHttpServer::redirect(m_server->url(u"/latin1"_s).toLatin1()));
    m_server->respond("/moved-relative"_ba, LocalHttpServer::redirect("/koi8"_ba, 301));
    m_server->respond("/missing"_ba, LocalHttpServer::error(404, "Not Found"_ba));
    m_server->respond("/broken"_ba, LocalHttpServer::error(500, "Internal Server Error"_ba));
    m_server->respond("/close"_ba,
                      LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Close));
    m_server->respond("/silent"_ba,
                      LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Silent));
    m_server->respond("/drip"_ba, LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Drip));
    LocalHttpServer::Response slow = LocalHttpServer::page("<p>second</p>"_ba);
    slow.behaviour = LocalHttpServer::Behaviour::Drip;
    slow.dripInterval = 20ms;
    m_server->respond("/second"_ba, slow);
}

void TestPageFetcher::cleanup() {
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
}

bool TestPageFetcher::load(PageFetcher &fetcher, const QString &address, int wait) {
    QSignalSpy completed(&fetcher, &PageFetcher::DownloadComplete);
    fetcher.Navigate(address);
    return completed.wait(wait) && completed.count() == 1;
}

void TestPageFetcher::aboutBlankCompletesLater_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("lower case") << u"about:blank"_s;
    QTest::newRow("upper case") << u"ABOUT:BLANK"_s;
}

void TestPageFetcher::aboutBlankCompletesLater() {
    QFETCH(QString, address);
    PageFetcher fetcher;
    QSignalSpy completed(&fetcher, &PageFetcher::DownloadComplete);

    fetcher.Navigate(address);
    QCOMPARE(completed.count(), 0);
    QVERIFY(completed.wait(LoadWait));

    QCOMPARE(fetcher.LocationURL(), u"about:blank"_s);
    QCOMPARE(fetcher.innerhtml(), QString());
}

void TestPageFetcher::loadsPage_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("finalPath");
    QTest::addColumn<QString>("text");

    QTest::newRow("latin1 page") << u"/latin1"_s << u"/latin1"_s << u"caf\u00e9 \u20ac"_s;
    QTest::newRow("koi8-r page with query")
        << u"/koi8?searchtext=1.2.3.4"_s << u"/koi8?searchtext=1.2.3.4"_s
        << u"\u041f\u0440\u0438\u0432\u0435\u0442"_s;
    QTest::newRow("absolute redirect")
        << u"/moved-absolute"_s << u"/latin1"_s << u"caf\u00e9 \u20ac"_s;
    QTest::newRow("relative redirect")
        << u"/moved-relative"_s << u"/koi8"_s << u"\u041f\u0440\u0438\u0432\u0435\u0442"_s;
}

void TestPageFetcher::loadsPage() {
    QFETCH(QString, path);
    QFETCH(QString, finalPath);
    QFETCH(QString, text);
    PageFetcher fetcher;

    QVERIFY(load(fetcher, m_server->url(path)));

    QCOMPARE(fetcher.LocationURL(), m_server->url(finalPath));
    QCOMPARE(fetcher.innerhtml(), u"<p>%1</p>"_s.arg(text));
    QVERIFY(m_server->requests().last().header("user-agent"_ba).startsWith("Mozilla/5.0 ("));
}

void TestPageFetcher::httpErrorIsFailure_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");

    QTest::newRow("404") << u"/missing"_s << 404 << u"404 Not Found"_s;
    QTest::newRow("500") << u"/broken"_s << 500 << u"500 Internal Server Error"_s;
}

void TestPageFetcher::httpErrorIsFailure() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, answer);
    PageFetcher fetcher;

    QVERIFY(load(fetcher, m_server->url(path)));

    QCOMPARE(fetcher.LocationURL(), m_server->url(path));
    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QCOMPARE(failure->number, status);
    QCOMPARE(failure->description, u"The server 127.0.0.1 answered %1"_s.arg(answer));
}

void TestPageFetcher::transportErrorIsFailure_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("error");

    QTest::newRow("connection closed unanswered")
        << m_server->url(u"/close"_s) << int(QNetworkReply::RemoteHostClosedError);
    QTest::newRow("empty address") << QString() << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("no scheme") << u"www.ripe.net/perl/whois"_s
                               << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("not a web scheme")
        << u"ftp://127.0.0.1/whois"_s << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("malformed") << u"http://[::1/"_s << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("no host") << u"http:///whois?searchtext=1.2.3.4"_s
                             << int(QNetworkReply::ProtocolUnknownError);
}

void TestPageFetcher::transportErrorIsFailure() {
    QFETCH(QString, address);
    QFETCH(int, error);
    PageFetcher fetcher;
    QSignalSpy completed(&fetcher, &PageFetcher::DownloadComplete);

    fetcher.Navigate(address);
    QCOMPARE(completed.count(), 0);
    QVERIFY(completed.wait(LoadWait));

    QCOMPARE(fetcher.LocationURL(), address);
    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QCOMPARE(failure->number, error);
    QVERIFY2(!failure->description.isEmpty(), "no description");
}

void TestPageFetcher::refusedConnectionIsFailure() {
    const QString address = u"http://127.0.0.1:%1/whois"_s.arg(LocalHttpServer::unusedPort());
    PageFetcher fetcher;

    QVERIFY(load(fetcher, address));

    QCOMPARE(fetcher.LocationURL(), address);
    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QCOMPARE(failure->number, int(QNetworkReply::ConnectionRefusedError));
    QCOMPARE(failure->description, u"Loading the page from 127.0.0.1 failed: Connection refused"_s);
}

void TestPageFetcher::deadlineCutsOffFetch_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("described");
    QTest::newRow("silent server")
        << u"/silent"_s << u"The server 127.0.0.1 did not answer within 0.3 seconds."_s;
    QTest::newRow("dripping server")
        << u"/drip"_s << u"The page from 127.0.0.1 did not arrive in full within 0.3 seconds."_s;
}

void TestPageFetcher::deadlineCutsOffFetch() {
    QFETCH(QString, path);
    QFETCH(QString, described);
    PageFetcher fetcher;
    fetcher.setDeadline(300ms);

    QVERIFY(load(fetcher, m_server->url(path)));

    QCOMPARE(fetcher.LocationURL(), m_server->url(path));
    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QCOMPARE(failure->number, int(QNetworkReply::TimeoutError));
    QCOMPARE(failure->description, described);
}

void TestPageFetcher::newNavigationAbandonsRunningOne_data() {
    QTest::addColumn<QString>("first");
    QTest::newRow("about:blank") << u"about:blank"_s;
    QTest::newRow("invalid address") << u"nowhere"_s;
    QTest::newRow("page") << m_server->url(u"/latin1"_s);
    QTest::newRow("failing page") << m_server->url(u"/missing"_s);
}

// The second page drips in slowly, so a completion left over from the first would arrive
// before it.
void TestPageFetcher::newNavigationAbandonsRunningOne() {
    QFETCH(QString, first);
    PageFetcher fetcher;
    QSignalSpy completed(&fetcher, &PageFetcher::DownloadComplete);

    fetcher.Navigate(first);
    fetcher.Navigate(m_server->url(u"/second"_s));
    QVERIFY(completed.wait(LoadWait));

    QCOMPARE(completed.count(), 1);
    QCOMPARE(fetcher.LocationURL(), m_server->url(u"/second"_s));
    QCOMPARE(fetcher.innerhtml(), u"<p>second</p>"_s);
}

void TestPageFetcher::usesProxyFromEnvironment() {
#ifdef Q_OS_WIN
    QSKIP("Windows takes the proxy from its Internet settings; the program's test under Wine sets "
          "them.");
#endif
    const QString address = u"http://www.ripe.net/perl/whois?searchtext=1.2.3.4"_s;
    LocalHttpServer proxy;
    QVERIFY(proxy.isListening());
    proxy.respond("searchtext=1.2.3.4"_ba, LocalHttpServer::page("<pre>inetnum</pre>"_ba));
    qputenv("http_proxy", proxy.url().toLatin1());
    qputenv("no_proxy", "localhost,127.0.0.1");
    PageFetcher fetcher;

    QVERIFY(load(fetcher, address));

    QCOMPARE(fetcher.innerhtml(), u"<pre>inetnum</pre>"_s);
    QCOMPARE(fetcher.LocationURL(), address);
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(proxy.requests().first().target, address.toLatin1());
}

void TestPageFetcher::httpsNeverRedirectsToHttp() {
#ifdef Q_OS_WIN
    QSKIP("Wine's Schannel cannot load the test server's certificate chain.");
#endif
    if (!QSslSocket::supportsSsl())
        QSKIP("No TLS backend");
    const QSslCertificate certificate(TestCertificate);
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(QSslKey(TestKey, QSsl::Ec));
    LocalHttpServer secure(tls);
    QVERIFY(secure.isListening());
    secure.respond("/to-https"_ba, LocalHttpServer::redirect(secure.url(u"/page"_s).toLatin1()));
    secure.respond("/to-http"_ba,
                   LocalHttpServer::redirect(m_server->url(u"/latin1"_s).toLatin1()));
    secure.respond("/page"_ba, LocalHttpServer::page("<p>secure</p>"_ba));
    PageFetcher fetcher;

    QVERIFY(load(fetcher, secure.url(u"/to-https"_s)));
    QCOMPARE(fetcher.LocationURL(), secure.url(u"/page"_s));
    QCOMPARE(fetcher.innerhtml(), u"<p>secure</p>"_s);

    QVERIFY(load(fetcher, secure.url(u"/to-http"_s)));
    QCOMPARE(fetcher.LocationURL(), secure.url(u"/to-http"_s));
    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QCOMPARE(failure->number, int(QNetworkReply::InsecureRedirectError));
}

// What a browser's address bar sends for the address typed.
void TestPageFetcher::takesAddressesAsABrowserDoes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("blank in front of the address")
        << u"/latin1?searchtext= 61.1.1.1"_s << "/latin1?searchtext=%2061.1.1.1"_ba;
    QTest::newRow("blank behind the address")
        << u"/latin1?searchtext=202.1.1.1 "_s << "/latin1?searchtext=202.1.1.1%20"_ba;
    QTest::newRow("quotes and angle brackets")
        << u"/latin1?searchtext=\"<1>\""_s << "/latin1?searchtext=%22%3C1%3E%22"_ba;
}

void TestPageFetcher::takesAddressesAsABrowserDoes() {
    QFETCH(QString, path);
    QFETCH(QByteArray, target);
    PageFetcher fetcher;

    QVERIFY(load(fetcher, m_server->url(path)));

    QCOMPARE(fetcher.innerhtml(), u"<p>caf\u00e9 \u20ac</p>"_s);
    QCOMPARE(m_server->requests().last().target, target);
}

void TestPageFetcher::pageOverTheLimitIsFailure_data() {
    QTest::addColumn<LocalHttpServer::Response>("response");

    const QByteArray huge = QByteArray::number(PageFetcher::MaxPageBytes * 1000);
    QTest::newRow("endless, with a huge length")
        << LocalHttpServer::endless({{"Content-Length"_ba, huge}});
    QTest::newRow("endless, chunked without a length")
        << LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}});
    // Only the declared length can end this one before the deadline.
    LocalHttpServer::Response declared =
        LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Drip);
    declared.headers.append({"Content-Length"_ba, huge});
    QTest::newRow("huge length, body dripping") << declared;
    QTest::newRow("one byte over")
        << LocalHttpServer::page(QByteArray(PageFetcher::MaxPageBytes + 1, 'x'));

    // Packed smaller than the limit, and only twice as large unpacked, so it is the unpacked
    // bytes that pass the limit, not Qt's guard against compression bombs.
    QByteArray unpacked;
    QRandomGenerator random(6);
    while (unpacked.size() <= PageFetcher::MaxPageBytes)
        unpacked += QByteArray::number(random.generate64(), 16);
    LocalHttpServer::Response deflated =
        LocalHttpServer::page(qCompress(unpacked).sliced(4)); // zlib data, without Qt's length
    deflated.headers.append({"Content-Encoding"_ba, "deflate"_ba});
    QTest::newRow("compressed, larger once unpacked") << deflated;
}

void TestPageFetcher::pageOverTheLimitIsFailure() {
    QFETCH(LocalHttpServer::Response, response);
    m_server->respond("/too-large"_ba, response);
    PageFetcher fetcher;
    fetcher.setDeadline(std::chrono::milliseconds(LargePageWait));

    QVERIFY(load(fetcher, m_server->url(u"/too-large"_s), LargePageWait));

    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QCOMPARE(failure->number, quorix::FailureNumber::PageTooLarge);
    QCOMPARE(failure->description, u"The page from 127.0.0.1 is larger than 32 MiB."_s);
}

// A server in a process of its own sends an endless page as fast as the connection takes it, not
// only while this thread lets it. Once the limit has stopped that page, the next load goes out at
// once, not after the aborted connection or the deadline let it.
void TestPageFetcher::nextLoadAfterAnEndlessPageGoesOutAtOnce() {
    QTemporaryFile page;
    QVERIFY(page.open());
    page.write("<p>next</p>");
    page.close();
    QProcess server;
    server.start(QStringLiteral(QUORIX_TEST_SERVER),
                 {u"/endless=endless"_s, u"/next="_s + QDir::toNativeSeparators(page.fileName())});
    QVERIFY(server.waitForReadyRead(LoadWait));
    const QString base = QString::fromLatin1(server.readLine().trimmed());
    PageFetcher fetcher;
    fetcher.setDeadline(std::chrono::milliseconds(LargePageWait));

    QVERIFY(load(fetcher, base + u"/endless"_s, LargePageWait));
    QCOMPARE(failureOf(fetcher)->number, quorix::FailureNumber::PageTooLarge);

    QVERIFY(load(fetcher, base + u"/next"_s));
    QCOMPARE(fetcher.innerhtml(), u"<p>next</p>"_s);
    server.kill();
    server.waitForFinished();
}

void TestPageFetcher::pageAtTheLimitLoads() {
    QByteArray body(PageFetcher::MaxPageBytes, 'x');
    body.replace(0, 3, "<p>");
    m_server->respond("/at-the-limit"_ba, LocalHttpServer::page(body));
    PageFetcher fetcher;
    fetcher.setDeadline(std::chrono::milliseconds(LargePageWait));

    QVERIFY(load(fetcher, m_server->url(u"/at-the-limit"_s), LargePageWait));

    const QString page = fetcher.innerhtml();
    QCOMPARE(page.size(), PageFetcher::MaxPageBytes);
    QVERIFY(page.startsWith(u"<p>xxx"_s));
}

void TestPageFetcher::brokenCompressedPageIsFailure_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("gzip, broken") << "gzip"_ba
                                  << "\x1f\x8b\x08\x00 not gzip at all"_ba;
    QTest::newRow("deflate, a bomb")
        << "deflate"_ba << qCompress(QByteArray(PageFetcher::MaxPageBytes / 2, 'x')).sliced(4);
}

void TestPageFetcher::brokenCompressedPageIsFailure() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    LocalHttpServer::Response response = LocalHttpServer::page(body);
    response.headers.append({"Content-Encoding"_ba, encoding});
    m_server->respond("/packed"_ba, response);
    PageFetcher fetcher;

    QVERIFY(load(fetcher, m_server->url(u"/packed"_s)));

    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QCOMPARE(failure->number, int(QNetworkReply::UnknownContentError));
    QCOMPARE(failure->description, u"The page from 127.0.0.1 could not be unpacked."_s);
}

void TestPageFetcher::redirectsStopAtTheLimit_data() {
    QTest::addColumn<int>("redirects");
    QTest::addColumn<bool>("loads");
    QTest::newRow("as many as allowed") << PageFetcher::MaxRedirects << true;
    QTest::newRow("one too many") << PageFetcher::MaxRedirects + 1 << false;
    QTest::newRow("endless loop") << -1 << false;
}

void TestPageFetcher::redirectsStopAtTheLimit() {
    QFETCH(int, redirects);
    QFETCH(bool, loads);
    // A chain of hops that ends in a page, or one hop that leads to itself.
    const auto hop = [](int n) { return "/hop-"_ba + QByteArray::number(n) + '/'; };
    for (int n = 0; n <= PageFetcher::MaxRedirects; ++n)
        m_server->respond(hop(n), LocalHttpServer::redirect(hop(n + 1)));
    m_server->respond(hop(PageFetcher::MaxRedirects + 1), LocalHttpServer::page("<p>end</p>"_ba));
    m_server->respond("/loop"_ba, LocalHttpServer::redirect("/loop"_ba));
    const QByteArray start =
        redirects < 0 ? "/loop"_ba : hop(PageFetcher::MaxRedirects + 1 - redirects);
    PageFetcher fetcher;

    QVERIFY(load(fetcher, m_server->url(QString::fromLatin1(start))));

    const std::optional<Failure> failure = failureOf(fetcher);
    if (loads) {
        QVERIFY(!failure);
        QCOMPARE(fetcher.innerhtml(), u"<p>end</p>"_s);
    } else {
        QVERIFY(failure);
        QCOMPARE(failure->number, int(QNetworkReply::TooManyRedirectsError));
    }
}

void TestPageFetcher::redirectToAnotherSchemeIsRefused_data() {
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("file") << "file:///etc/hostname"_ba;
    QTest::newRow("ftp") << "ftp://127.0.0.1/whois"_ba;
}

void TestPageFetcher::redirectToAnotherSchemeIsRefused() {
    QFETCH(QByteArray, location);
    m_server->respond("/elsewhere"_ba, LocalHttpServer::redirect(location));
    PageFetcher fetcher;

    QVERIFY(load(fetcher, m_server->url(u"/elsewhere"_s)));

    QCOMPARE(fetcher.LocationURL(), m_server->url(u"/elsewhere"_s));
    const std::optional<Failure> failure = failureOf(fetcher);
    QVERIFY(failure);
    QVERIFY2(!failure->description.isEmpty(), "no description");
}

QTEST_GUILESS_MAIN(TestPageFetcher)
#include "tst_pagefetcher.moc"
