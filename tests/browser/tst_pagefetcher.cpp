#include "failurecheck.h"
#include "loadfailure.h"
#include "loadoutcome.h"
#include "localhttpserver.h"
#include "pagefetcher.h"
#include "proxycredentials.h"
#include "tlsservers.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quorix::Failure;
using quorix::PageFetcher;
using quorix::ProxyAnswer;
using quorix::ProxyChallenge;
using quorix::ProxyCredentials;
using quorix::test::answeredWith;
using quorix::test::endedIn;
using quorix::test::httpProxyAt;
using quorix::test::LocalHttpServer;
using quorix::test::throughProxy;
using quorix::test::useHttpProxy;
using quorix::test::wordedFailure;
namespace loadfailure = quorix::loadfailure;

namespace {

constexpr int LoadWait = 10000; // ms; far above any load here, only bounds a hang
// 32 MiB pass through a sanitized server and client in this process, on a busy machine too.
constexpr int LargePageWait = 120000;

// Answers requests for proxy credentials with the passwords given, in turn, for the user "ann";
// Cancel, or running out of passwords, declines. Keeps what it was asked.
class ScriptedAsker final : public quorix::ProxyCredentialsAsker {
public:
    static inline const QString Cancel = u"<cancel>"_s;

    explicit ScriptedAsker(QStringList passwords)
        : m_passwords(std::move(passwords)) {}

    std::optional<ProxyCredentials> askProxyCredentials(const ProxyChallenge &challenge) override {
        challenges.append(challenge);
        if (m_passwords.isEmpty() || m_passwords.first() == Cancel)
            return std::nullopt;
        return ProxyCredentials{u"ann"_s, m_passwords.takeFirst()};
    }

    QList<ProxyChallenge> challenges;

private:
    QStringList m_passwords;
};

// What goes wrong on the way through a proxy.
enum class Trouble { ProxyCloses, ProxySilent, ServerCloses };

// How a lookup reaches its page through a proxy.
enum class Route { Http, Https, HttpThenHttps };

// The failure of a load of the address through the proxy, as the fetcher words it.
using ExpectedFailure = std::function<Failure(const QUrl &address, const QNetworkProxy &proxy)>;

// The query the https stand-ins answer with tests/pages/ripe.html, and that page.
const QString RipeQuery = u"/perl/whois?form_type=simple&full_query_string=&searchtext=193.0.0.1"_s;

QString ripePage() {
    QFile page(QFINDTESTDATA("../pages/ripe.html"));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

} // namespace

Q_DECLARE_METATYPE(Trouble)
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(ExpectedFailure)

class TestPageFetcher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void aboutBlankCompletesLater_data();
    void aboutBlankCompletesLater();
    void loadsPage_data();
    void loadsPage();
    void loadFails_data();
    void loadFails();
    void deadlineCutsOffFetch_data();
    void deadlineCutsOffFetch();
    void newNavigationAbandonsRunningOne_data();
    void newNavigationAbandonsRunningOne();
    void usesProxyFromEnvironment();
    void httpsNeverRedirectsToHttp();
    void takesAddressesAsABrowserDoes_data();
    void takesAddressesAsABrowserDoes();
    void pageAtTheLimitLoads();
    void nextLoadAfterAnEndlessPageGoesOutAtOnce();
    void completionMayRunANestedLoop_data();
    void completionMayRunANestedLoop();
    void redirectsStopAtTheLimit_data();
    void redirectsStopAtTheLimit();
    void signsInToProxy_data();
    void signsInToProxy();
    void failureAtTheProxyNamesIt_data();
    void failureAtTheProxyNamesIt();
    void refusingProxyIsNamed_data();
    void refusingProxyIsNamed();
    void proxyCredentialsGoOnlyToTheProxy_data();
    void proxyCredentialsGoOnlyToTheProxy();
    void proxyThatKeepsAskingIsBounded_data();
    void proxyThatKeepsAskingIsBounded();
    void readsOverHttp11Only_data();
    void readsOverHttp11Only();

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
    qunsetenv("https_proxy");
    qunsetenv("no_proxy");
    qunsetenv("QT_NETWORK_H2C_ALLOWED");
#ifdef Q_OS_WIN
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
#endif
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

void TestPageFetcher::loadFails_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::optional<LocalHttpServer::Response>>("served"); // at /fails
    QTest::addColumn<Failure>("failure");

    using E = QNetworkReply::NetworkError;
    const auto row = [](const char *name, const QString &address, const Failure &failure,
                        const std::optional<LocalHttpServer::Response> &served = std::nullopt) {
        QTest::newRow(name) << address << served << failure;
    };
    const auto ended = [](const QString &address, E error, const QString &qtsWords) {
        return wordedFailure(endedIn(QUrl(address), error, qtsWords));
    };
    const auto answered = [&](const char *name, const QString &path, int status,
                              const QByteArray &reason) {
        const QString address = m_server->url(path);
        row(name, address, wordedFailure(answeredWith(QUrl(address), status, reason)));
    };
    const QString fails = m_server->url(u"/fails"_s);

    answered("404", u"/missing"_s, 404, "Not Found"_ba);
    answered("500", u"/broken"_s, 500, "Internal Server Error"_ba);
    const QString closes = m_server->url(u"/close"_s);
    row("connection closed unanswered", closes,
        ended(closes, E::RemoteHostClosedError, u"Connection closed"_s));
    const QString refuses = u"http://127.0.0.1:%1/whois"_s.arg(LocalHttpServer::unusedPort());
    row("connection refused", refuses,
        ended(refuses, E::ConnectionRefusedError, u"Connection refused"_s));

    for (const auto &[name, address] : {std::pair{"empty address", QString()},
                                        {"no scheme", u"www.ripe.net/perl/whois"_s},
                                        {"not a web scheme", u"ftp://127.0.0.1/whois"_s},
                                        {"malformed", u"http://[::1/"_s},
                                        {"no host", u"http:///whois?searchtext=1.2.3.4"_s}})
        row(name, address, loadfailure::notAWebAddress(address));

    const Failure unknownScheme =
        ended(fails, E::ProtocolUnknownError, u"Unknown protocol specified"_s);
    row("redirect to file", fails, unknownScheme,
        LocalHttpServer::redirect("file:///etc/hostname"_ba));
    row("redirect to ftp", fails, unknownScheme,
        LocalHttpServer::redirect("ftp://127.0.0.1/whois"_ba));

    loadfailure::Outcome unpacked = endedIn(QUrl(fails), E::UnknownContentError);
    unpacked.packed = true;
    const Failure unpackable = wordedFailure(unpacked);
    const auto packed = [](const QByteArray &encoding, const QByteArray &body) {
        LocalHttpServer::Response response = LocalHttpServer::page(body);
        response.headers.append({"Content-Encoding"_ba, encoding});
        return response;
    };
    // zlib data: qCompress's, without Qt's length in front
    const auto deflated = [&](const QByteArray &bytes) {
        return packed("deflate"_ba, qCompress(bytes).sliced(4));
    };
    row("gzip, broken", fails, unpackable,
        packed("gzip"_ba, "\x1f\x8b\x08\x00 not gzip at all"_ba));
    row("deflate, a bomb", fails, unpackable,
        deflated(QByteArray(PageFetcher::MaxPageBytes / 2, 'x')));

    const Failure tooLarge = loadfailure::pageTooLarge(QUrl(fails), PageFetcher::MaxPageBytes);
    const QByteArray huge = QByteArray::number(PageFetcher::MaxPageBytes * 1000);
    row("endless, with a huge length", fails, tooLarge,
        LocalHttpServer::endless({{"Content-Length"_ba, huge}}));
    row("endless, chunked without a length", fails, tooLarge,
        LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}}));
    // Only the declared length can end this one before the deadline.
    LocalHttpServer::Response declared =
        LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Drip);
    declared.headers.append({"Content-Length"_ba, huge});
    row("huge length, body dripping", fails, tooLarge, declared);
    row("one byte over", fails, tooLarge,
        LocalHttpServer::page(QByteArray(PageFetcher::MaxPageBytes + 1, 'x')));
    // Packed smaller than the limit, and only twice as large unpacked, so it is the unpacked
    // bytes that pass the limit, not Qt's guard against compression bombs.
    QByteArray random;
    QRandomGenerator generator(6);
    while (random.size() <= PageFetcher::MaxPageBytes)
        random += QByteArray::number(generator.generate64(), 16);
    row("compressed, larger once unpacked", fails, tooLarge, deflated(random));
}

// The completion comes later, never from within Navigate, and keeps the address asked for.
void TestPageFetcher::loadFails() {
    QFETCH(QString, address);
    QFETCH(std::optional<LocalHttpServer::Response>, served);
    QFETCH(Failure, failure);
    if (served)
        m_server->respond("/fails"_ba, *served);
    PageFetcher fetcher;
    // Only a page's size may end the large ones.
    fetcher.setDeadline(std::chrono::milliseconds(LargePageWait));
    QSignalSpy completed(&fetcher, &PageFetcher::DownloadComplete);

    fetcher.Navigate(address);
    QCOMPARE(completed.count(), 0);
    QVERIFY(completed.wait(LargePageWait));

    QCOMPARE(completed.count(), 1);
    QCOMPARE(fetcher.LocationURL(), address);
    QCOMPARE_FAILURE(fetcher, failure.number, failure.description);
}

void TestPageFetcher::deadlineCutsOffFetch_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("answered"); // before the deadline passed
    QTest::newRow("silent server") << u"/silent"_s << false;
    QTest::newRow("dripping server") << u"/drip"_s << true;
}

void TestPageFetcher::deadlineCutsOffFetch() {
    QFETCH(QString, path);
    QFETCH(bool, answered);
    const QString address = m_server->url(path);
    PageFetcher fetcher;
    fetcher.setDeadline(300ms);

    QVERIFY(load(fetcher, address));

    QCOMPARE(fetcher.LocationURL(), address);
    const Failure cutOff =
        loadfailure::deadlinePassed(QUrl(address), std::nullopt, answered, 300ms);
    QCOMPARE_FAILURE(fetcher, cutOff.number, cutOff.description);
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
    const TlsServers servers;
    TRUST_TLS_SERVERS_OR_SKIP(servers);
    LocalHttpServer proxy;
    QVERIFY(proxy.isListening());
    PageFetcher fetcher;
    useHttpProxy(proxy.port());

    QVERIFY(load(fetcher, servers.url(u"registries"_s, u"/to-https"_s)));
    QCOMPARE(fetcher.LocationURL(), servers.url(u"registries"_s, RipeQuery));
    QCOMPARE(fetcher.innerhtml(), ripePage());

    const QString toHttp = servers.url(u"registries"_s, u"/to-http"_s);
    QVERIFY(load(fetcher, toHttp));
    QCOMPARE(fetcher.LocationURL(), toHttp);
    const Failure insecure =
        wordedFailure(endedIn(QUrl(toHttp), QNetworkReply::InsecureRedirectError));
    QCOMPARE_FAILURE(fetcher, insecure.number, insecure.description);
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
    const Failure tooLarge =
        loadfailure::pageTooLarge(QUrl(base + u"/endless"_s), PageFetcher::MaxPageBytes);
    QCOMPARE_FAILURE(fetcher, tooLarge.number, tooLarge.description);

    QVERIFY(load(fetcher, base + u"/next"_s));
    QCOMPARE(fetcher.innerhtml(), u"<p>next</p>"_s);
    server.kill();
    server.waitForFinished();
}

void TestPageFetcher::completionMayRunANestedLoop_data() {
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<int>("error"); // 0: the page loads
    // Ended from inside the reply's signals: on its head, on a piece of its body, at its end.
    const int tooLarge = int(quorix::FailureNumber::PageTooLarge);
    QTest::newRow("declared too large")
        << LocalHttpServer::endless({{"Content-Length"_ba, QByteArray::number(1LL << 40)}})
        << tooLarge;
    QTest::newRow("grows too large")
        << LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}}) << tooLarge;
    QTest::newRow("server error") << LocalHttpServer::error(500, "Internal Server Error"_ba) << 500;
    QTest::newRow("page") << LocalHttpServer::page("<p>page</p>"_ba) << 0;
}

// The program's message box runs a loop of its own while DownloadComplete is handled, in which
// Qt from 6.7 on also deletes what was deleted later before; this handler delivers those
// deletions on every Qt, and stays open longer than a reply waits between two progress signals.
// The reply of the load must not be destroyed while Qt is still inside one of its signals, where
// Qt goes on with it, so the completion must not come from there.
void TestPageFetcher::completionMayRunANestedLoop() {
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(int, error);
    m_server->respond("/nested"_ba, response);
    PageFetcher fetcher;
    fetcher.setDeadline(std::chrono::milliseconds(LargePageWait));
    connect(&fetcher, &PageFetcher::DownloadComplete, &fetcher, [] {
        QEventLoop box;
        QTimer::singleShot(150ms, &box, &QEventLoop::quit);
        box.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });

    QVERIFY(load(fetcher, m_server->url(u"/nested"_s), LargePageWait));
    const std::optional<quorix::Failure> failure = quorix::test::failureOf(fetcher);
    QCOMPARE(failure ? failure->number : 0, error);

    // Whatever Qt still had to do with the reply has had its turn.
    QTest::qWait(100);
    QVERIFY(load(fetcher, m_server->url(u"/latin1"_s)));
    QCOMPARE(fetcher.innerhtml(), u"<p>caf\u00e9 \u20ac</p>"_s);
}

void TestPageFetcher::pageAtTheLimitLoads() {
    QByteArray body(PageFetcher::MaxPageBytes, 'x');
    body.replace(0, 3, "<p>");
    m_server->respond("/at-the-limit"_ba, LocalHttpServer::page(body));
    PageFetcher fetcher;
    fetcher.setDeadline(std::chrono::milliseconds(LargePageWait));

    QVERIFY(load(fetcher, m_server->url(u"/at-the-limit"_s), LargePageWait));

    QCOMPARE(fetcher.innerhtml(), QString::fromLatin1(body));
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
    const QString address = m_server->url(QString::fromLatin1(start));
    PageFetcher fetcher;

    QVERIFY(load(fetcher, address));

    if (loads) {
        QCOMPARE(fetcher.innerhtml(), u"<p>end</p>"_s);
        return;
    }
    const Failure tooMany = wordedFailure(
        endedIn(QUrl(address), QNetworkReply::TooManyRedirectsError, u"Too many redirects"_s));
    QCOMPARE_FAILURE(fetcher, tooMany.number, tooMany.description);
}

void TestPageFetcher::signsInToProxy_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QByteArray>("accepted");
    QTest::addColumn<QStringList>("passwords"); // typed in turn, for the user "ann"
    QTest::addColumn<ProxyAnswer>("signIn");    // how it ends; Given: the page loads

    const QByteArray basic = "Basic realm=\"Office\""_ba;
    const QByteArray right = LocalHttpServer::basicAuthorization(u"ann"_s, u"s3cr3t:pw"_s);
    const QString cancel = ScriptedAsker::Cancel;
    const ProxyAnswer given = ProxyAnswer::Given;
    const ProxyAnswer declined = ProxyAnswer::Declined;
    // https: the proxy answers the CONNECT with 407. After a redirect, the tunnel's CONNECT is
    // the proxy's second challenge within the lookup, on a connection of its own.
    for (const Route route : {Route::Http, Route::Https, Route::HttpThenHttps}) {
        const auto row = [&](const char *name) {
            const QString scheme = route == Route::Http    ? u"http"_s
                                   : route == Route::Https ? u"https"_s
                                                           : u"http, then https"_s;
            return &QTest::newRow(qPrintable(scheme + u", "_s + QLatin1StringView(name)));
        };
        *row("answered") << route << basic << right << QStringList{u"s3cr3t:pw"_s} << given;
        *row("cancelled") << route << basic << right << QStringList{cancel} << declined;
        *row("wrong, then right") << route << basic << right
                                  << QStringList{u"wrong"_s, u"s3cr3t:pw"_s} << given;
        *row("wrong, then cancelled")
            << route << basic << right << QStringList{u"wrong"_s, cancel} << declined;
        *row("the same wrong answer three times")
            << route << basic << right << QStringList(3, u"wrong"_s)
            << ProxyAnswer::RefusedTooOften;
        // Left to the system's sign-in first, as a challenge without a realm is; then asked.
        *row("Basic without a realm")
            << route << "Basic"_ba << right << QStringList{u"s3cr3t:pw"_s} << given;
    }
    // Where the system's sign-in gets through, nobody is asked. Anything Qt sends for NTLM
    // passes here, as the logged-on Windows user would.
    QTest::newRow("http, NTLM, the system's sign-in accepted")
        << Route::Http << "NTLM"_ba
        << "NTLM "_ba << QStringList() << given;
    QTest::newRow("http, NTLM, the system's sign-in refused")
        << Route::Http << "NTLM"_ba << right << QStringList{cancel} << declined;
}

void TestPageFetcher::signsInToProxy() {
    QFETCH(Route, route);
    QFETCH(QByteArray, challenge);
    QFETCH(QByteArray, accepted);
    QFETCH(QStringList, passwords);
    QFETCH(ProxyAnswer, signIn);
    const TlsServers servers;
    if (route != Route::Http)
        TRUST_TLS_SERVERS_OR_SKIP(servers);
    LocalHttpServer proxy;
    QVERIFY(proxy.isListening());
    if (route == Route::HttpThenHttps)
        proxy.respond(
            "http://www.ripe.net/"_ba,
            LocalHttpServer::redirect(servers.url(u"registries"_s, RipeQuery).toLatin1()));
    else
        proxy.respond("http://www.ripe.net/"_ba, LocalHttpServer::page("<p>plain</p>"_ba));
    proxy.demandProxyAuthorization(challenge, accepted);
    const QString address = route == Route::Https
                                ? servers.url(u"registries"_s, RipeQuery)
                                : u"http://www.ripe.net/whois?searchtext=193.0.0.1"_s;
    const QString page = route == Route::Http ? u"<p>plain</p>"_s : ripePage();
    const QString proxyName = u"127.0.0.1:%1"_s.arg(proxy.port());
    PageFetcher fetcher;
    ScriptedAsker asker(passwords);
    fetcher.setProxyCredentialsAsker(&asker);
    useHttpProxy(proxy.port());

    QVERIFY(load(fetcher, address));

    QCOMPARE(asker.challenges.size(), passwords.size());
    for (qsizetype i = 0; i < asker.challenges.size(); ++i) {
        QCOMPARE(asker.challenges[i].proxy, proxyName);
        QCOMPARE(asker.challenges[i].realm, challenge.contains("Office") ? u"Office"_s : QString());
        QCOMPARE(asker.challenges[i].lastRefused, i > 0);
    }
    if (signIn != ProxyAnswer::Given) {
        const Failure failure = loadfailure::signInFailed(httpProxyAt(proxy.port()), signIn);
        QCOMPARE_FAILURE(fetcher, failure.number, failure.description);
        return;
    }
    QVERIFY_NO_FAILURE(fetcher);
    QCOMPARE(fetcher.innerhtml(), page);

    // The credentials the proxy took are sent again without asking.
    const qsizetype asked = asker.challenges.size();
    QVERIFY(load(fetcher, address));
    QCOMPARE(fetcher.innerhtml(), page);
    QCOMPARE(asker.challenges.size(), asked);
}

void TestPageFetcher::failureAtTheProxyNamesIt_data() {
    QTest::addColumn<bool>("https"); // otherwise http
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<ExpectedFailure>("failure");

    const ExpectedFailure unanswered = [](const QUrl &address, const QNetworkProxy &proxy) {
        return loadfailure::deadlinePassed(address, proxy, false, 300ms);
    };
    const auto closed = [](const QString &qtsWords) -> ExpectedFailure {
        return [qtsWords](const QUrl &address, const QNetworkProxy &proxy) {
            return wordedFailure(throughProxy(
                endedIn(address, QNetworkReply::RemoteHostClosedError, qtsWords), proxy));
        };
    };
    for (const bool https : {false, true}) {
        const QString scheme = https ? u"https"_s : u"http"_s;
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(scheme + u", "_s + QLatin1StringView(name)));
        };
        // Over HTTP/1.1 Qt 6.4 loses a request whose tunnel the proxy closed, and only the
        // deadline ends it.
        *row("proxy closes the connection unanswered")
            << https << Trouble::ProxyCloses << (https ? unanswered : closed(QString()));
        *row("proxy silent") << https << Trouble::ProxySilent << unanswered;
    }
    // Through the tunnel it is the server that closed it.
    QTest::newRow("https, server behind the proxy closes the connection")
        << true << Trouble::ServerCloses << closed(u"Connection closed"_s);
}

void TestPageFetcher::failureAtTheProxyNamesIt() {
    QFETCH(bool, https);
    QFETCH(Trouble, trouble);
    QFETCH(ExpectedFailure, failure);
    const TlsServers servers;
    if (https)
        TRUST_TLS_SERVERS_OR_SKIP(servers);
    QString address = https ? servers.url(u"registries"_s, RipeQuery)
                            : u"http://www.ripe.net/whois?searchtext=193.0.0.1"_s;
    LocalHttpServer proxy;
    QVERIFY(proxy.isListening());
    // What the proxy sees: the whole address, or the CONNECT's host and port.
    const QByteArray target =
        https ? "www.ripe.net:"_ba + QByteArray::number(servers.port(u"registries"_s))
              : "www.ripe.net"_ba;
    const quint16 port = proxy.port();
    switch (trouble) {
    case Trouble::ProxyCloses:
        proxy.respond(target, LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Close));
        break;
    case Trouble::ProxySilent:
        proxy.respond(target, LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Silent));
        break;
    case Trouble::ServerCloses:
        address = servers.url(u"registries"_s, u"/closes"_s);
        break;
    }
    PageFetcher fetcher;
    // Silence is waited out briefly; a close has time to arrive, which Schannel under Wine takes.
    fetcher.setDeadline(trouble == Trouble::ServerCloses ? 10s : 300ms);
    useHttpProxy(port);

    QVERIFY(load(fetcher, address));

    QCOMPARE(fetcher.LocationURL(), address);
    const Failure expected = failure(QUrl(address), httpProxyAt(port));
    QCOMPARE_FAILURE(fetcher, expected.number, expected.description);
}

void TestPageFetcher::refusingProxyIsNamed_data() {
    QTest::addColumn<bool>("https"); // otherwise http
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

// Qt's number for a proxy that refuses the connection, and whether it tells that from other
// trouble with a tunnel's proxy, differ between its releases: the failure is the fetcher's words
// for one of the ways Qt reports it.
void TestPageFetcher::refusingProxyIsNamed() {
    QFETCH(bool, https);
    const QUrl address(https ? u"https://www.ripe.net/whois?searchtext=193.0.0.1"_s
                             : u"http://www.ripe.net/whois?searchtext=193.0.0.1"_s);
    const quint16 port = LocalHttpServer::unusedPort();
    PageFetcher fetcher;
    useHttpProxy(port);

    QVERIFY(load(fetcher, address.toString()));

    QCOMPARE(fetcher.LocationURL(), address.toString());
    const std::optional<Failure> failure = quorix::test::failureOf(fetcher);
    QVERIFY(failure);
    // Qt 6.4 reports a tunnel's proxy that refuses as an unknown network error, in its own words.
    const QList<loadfailure::Outcome> refusals{
        endedIn(address, QNetworkReply::ConnectionRefusedError),
        endedIn(address, QNetworkReply::ProxyConnectionRefusedError),
        endedIn(address, QNetworkReply::UnknownNetworkError, u"Proxy connection refused"_s)};
    QVERIFY2(std::any_of(refusals.begin(), refusals.end(),
                         [&](const loadfailure::Outcome &refusal) {
                             const Failure worded =
                                 wordedFailure(throughProxy(refusal, httpProxyAt(port)));
                             return worded.number == failure->number &&
                                    worded.description == failure->description;
                         }),
             qPrintable(u"%1: %2"_s.arg(failure->number).arg(failure->description)));
}

void TestPageFetcher::proxyCredentialsGoOnlyToTheProxy_data() {
    QTest::addColumn<bool>("https"); // through a proxy that signs in; otherwise http, no proxy
    QTest::addColumn<QByteArray>("challenge"); // the server's; empty for a 401
    QTest::addColumn<QString>("path");

    const QByteArray basic = "Basic realm=\"Office\""_ba;
    QTest::newRow("http, no proxy, the server answers 407") << false << basic << u"/asks"_s;
    QTest::newRow("http, no proxy, the server answers 407 for NTLM")
        << false << "NTLM"_ba << u"/asks"_s;
    QTest::newRow("http, no proxy, the server answers 401") << false << QByteArray() << u"/asks"_s;
    QTest::newRow("https, the server inside the proxy's tunnel answers 407")
        << true << basic << u"/asks-for-proxy-credentials"_s;
    QTest::newRow("https, the server inside the proxy's tunnel answers 407 for NTLM")
        << true << "NTLM"_ba << u"/asks-for-ntlm"_s;
}

void TestPageFetcher::proxyCredentialsGoOnlyToTheProxy() {
    QFETCH(bool, https);
    QFETCH(QByteArray, challenge);
    QFETCH(QString, path);
    const TlsServers servers;
    if (https)
        TRUST_TLS_SERVERS_OR_SKIP(servers);
    LocalHttpServer proxy;
    QVERIFY(proxy.isListening());
    proxy.demandProxyAuthorization("Basic realm=\"Office\""_ba,
                                   LocalHttpServer::basicAuthorization(u"ann"_s, u"s3cr3t"_s));
    LocalHttpServer::Response unauthorized = LocalHttpServer::error(401, "Unauthorized"_ba);
    unauthorized.headers.append({"WWW-Authenticate"_ba, "Basic realm=\"Office\""_ba});
    m_server->respond(path.toLatin1(), challenge.isEmpty()
                                           ? unauthorized
                                           : LocalHttpServer::proxyChallenge(challenge));
    const QString address = https ? servers.url(u"registries"_s, path) : m_server->url(path);
    const qsizetype before = https ? servers.requests(u"registries"_s).size() : 0;
    PageFetcher fetcher;
    ScriptedAsker asker({u"s3cr3t"_s, u"s3cr3t"_s});
    fetcher.setProxyCredentialsAsker(&asker);
    if (https)
        useHttpProxy(proxy.port());

    QVERIFY(load(fetcher, address));

    // Asked for the proxy alone, once.
    QCOMPARE(asker.challenges.size(), https ? 1 : 0);
    const Failure failure = challenge.isEmpty()
                                ? wordedFailure(answeredWith(QUrl(address), 401, "Unauthorized"_ba))
                                : loadfailure::notTheProxy(QUrl(address));
    QCOMPARE_FAILURE(fetcher, failure.number, failure.description);
    QList<QByteArray> sentToTheServer;
    if (https) {
        const QList<TlsServers::Request> seen = servers.requests(u"registries"_s).mid(before);
        QVERIFY(!seen.isEmpty());
        for (const TlsServers::Request &request : seen)
            sentToTheServer.append(
                request.proxyAuthorization == "-"_ba ? QByteArray() : request.proxyAuthorization);
    } else {
        QVERIFY(!m_server->requests().isEmpty());
        for (const LocalHttpServer::Request &request : m_server->requests())
            sentToTheServer.append(request.header("Proxy-Authorization"_ba));
    }
    QCOMPARE(sentToTheServer, QList<QByteArray>(sentToTheServer.size()));
}

void TestPageFetcher::proxyThatKeepsAskingIsBounded_data() {
    QTest::addColumn<QList<QByteArray>>("challenges"); // in turn, one per 407
    QTest::addColumn<int>("asked");

    // Qt itself sends the credentials again to a challenge of another realm, unasked.
    const QByteArray a = "Basic realm=\"A\""_ba;
    const QByteArray b = "Basic realm=\"B\""_ba;
    QTest::newRow("realm A, B, A, B, …") << QList{a, b} << 1;
    QTest::newRow("realm A, B, B, A, A, B, …") << QList{a, b, b, a} << 2;
}

// However the proxy names its realm, each challenge before it lets anything through refuses
// what was given last.
void TestPageFetcher::proxyThatKeepsAskingIsBounded() {
    QFETCH(QList<QByteArray>, challenges);
    QFETCH(int, asked);
    LocalHttpServer proxy;
    QVERIFY(proxy.isListening());
    proxy.demandProxyAuthorization(challenges, "never"_ba);
    PageFetcher fetcher;
    ScriptedAsker asker(QStringList(10, u"s3cr3t"_s));
    fetcher.setProxyCredentialsAsker(&asker);
    useHttpProxy(proxy.port());

    QVERIFY(load(fetcher, u"http://www.ripe.net/whois?searchtext=193.0.0.1"_s));

    const Failure refused =
        loadfailure::signInFailed(httpProxyAt(proxy.port()), ProxyAnswer::RefusedTooOften);
    QCOMPARE_FAILURE(fetcher, refused.number, refused.description);
    QCOMPARE(asker.challenges.size(), asked);
    // Qt may send a few more before the load is stopped, never thousands.
    QCOMPARE_LE(proxy.requests().size(), 2 * quorix::ProxySignIn::MaxChallenges);
}

void TestPageFetcher::readsOverHttp11Only_data() {
    QTest::addColumn<QStringList>("addresses"); // loaded in a row
    const TlsServers servers;
    const QString page = servers.url(u"registries"_s, RipeQuery);
    QTest::newRow("page") << QStringList{page};
    QTest::newRow("gzip") << QStringList{servers.url(u"registries"_s, u"/gzipped"_s)};
    // The proxy answers the http address with a redirect to the https one.
    QTest::newRow("redirect to https")
        << QStringList{u"http://www.ripe.net/perl/whois?searchtext=193.0.0.1"_s};
    QTest::newRow("two lookups in a row") << QStringList{page, page};
}

// The stand-in offers h2 and http/1.1 through ALPN, as the registries do; it speaks HTTP/1.1
// only, so a fetcher that took h2 would fail here. Qt's switch for cleartext HTTP/2 is on.
void TestPageFetcher::readsOverHttp11Only() {
    QFETCH(QStringList, addresses);
    const TlsServers servers;
    TRUST_TLS_SERVERS_OR_SKIP(servers);
    const QString ripe = ripePage();
    QVERIFY(!ripe.isEmpty());
    qputenv("QT_NETWORK_H2C_ALLOWED", "1");
    LocalHttpServer proxy;
    QVERIFY(proxy.isListening());
    proxy.respond("http://www.ripe.net/"_ba,
                  LocalHttpServer::redirect(servers.url(u"registries"_s, RipeQuery).toLatin1()));
    const qsizetype before = servers.requests(u"registries"_s).size();
    PageFetcher fetcher;
    useHttpProxy(proxy.port());

    for (const QString &address : std::as_const(addresses)) {
        QVERIFY(load(fetcher, address));
        QVERIFY_NO_FAILURE(fetcher);
        QCOMPARE(fetcher.innerhtml(), ripe);
    }

    const QList<TlsServers::Request> seen = servers.requests(u"registries"_s).mid(before);
    QCOMPARE(seen.size(), addresses.size());
    // Schannel before Qt 6.8 offers no ALPN at all, and the server then picks nothing ("-").
    const QList<QByteArray> http11 = {"http/1.1"_ba, "-"_ba};
    for (const TlsServers::Request &request : seen) {
        QVERIFY2(http11.contains(request.protocol), request.protocol.constData());
        QCOMPARE(request.version, "HTTP/1.1"_ba);
    }
    for (const LocalHttpServer::Request &request : proxy.requests()) {
        QCOMPARE(request.version, "HTTP/1.1"_ba);
        QCOMPARE(request.header("Upgrade"_ba), QByteArray()); // h2c asks for it
    }
}

QTEST_GUILESS_MAIN(TestPageFetcher)
#include "tst_pagefetcher.moc"
