/*
 * Checks the failure number and sentence that quorix::loadfailure gives for each way a page load
 * can end. Each row of wordsWhatHappened_data builds an Outcome with the helpers below. It starts
 * from endedIn for the plain address and may add a proxy, a status, the sign-in answer or
 * certificate errors. The row pairs that Outcome with the number and sentence loadfailure::of must
 * return, or with an empty sentence when it must return nothing. The other two tests call the
 * single-purpose wording functions directly: a passed deadline, an address that is not for the
 * web, an oversized page, and a server asking for proxy credentials.
 */
#include "loadfailure.h"
#include "loadoutcome.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quorix::Failure;
using quorix::ProxyAnswer;
using Outcome = quorix::loadfailure::Outcome;

// Needed so that QTest::addColumn<Outcome> can carry whole outcomes through the data table.
Q_DECLARE_METATYPE(Outcome)

namespace {

// Plain and https forms of one address; the expected sentences name only its host, whois.test.
const QUrl Page(u"http://whois.test/whois?q=1"_s);
const QUrl SecurePage(u"https://whois.test/whois?q=1"_s);
// Every sentence that blames the proxy names it as proxy.test:3128.
const QNetworkProxy Proxy(QNetworkProxy::HttpProxy, u"proxy.test"_s, 3128);

// Rows whose sentence ends in "Qt's words" expect this default error text to be passed through
// unchanged.
Outcome failed(QNetworkReply::NetworkError error, const QString &errorText = u"Qt's words"_s,
               const QUrl &address = Page) {
    return quorix::test::endedIn(address, error, errorText);
}

// NobodyAsked is the default for rows where the proxy never asked for credentials.
Outcome behindProxy(Outcome outcome, ProxyAnswer signIn = ProxyAnswer::NobodyAsked) {
    outcome = quorix::test::throughProxy(outcome, Proxy);
    outcome.signIn = signIn;
    return outcome;
}

// The rows built from this expect the HTTP status itself as the failure number, e.g. 404 rather
// than ContentNotFoundError's value.
Outcome answered(int status, const QByteArray &reason, QNetworkReply::NetworkError error) {
    Outcome outcome = failed(error);
    outcome.status = status;
    outcome.reason = reason;
    return outcome;
}

// A failed TLS handshake on SecurePage that carries these certificate errors in order; the
// sentence is chosen from them.
Outcome withCertificateErrors(const QList<QSslError> &errors) {
    Outcome outcome = failed(QNetworkReply::SslHandshakeFailedError, u"Handshake"_s, SecurePage);
    outcome.certificateErrors = errors;
    return outcome;
}

} // namespace

class TestLoadFailure : public QObject {
    Q_OBJECT

private slots:
    void wordsWhatHappened_data();
    void wordsWhatHappened();
    void wordsThePassedDeadline_data();
    void wordsThePassedDeadline();
    void wordsAddressAndSize();
};

// A row's number is the HTTP status where a server status or proxy sign-in decides it (404, 500,
// 407), and otherwise the NetworkError as an int.
void TestLoadFailure::wordsWhatHappened_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description"); // empty: no failure

    using E = QNetworkReply::NetworkError;
    using A = ProxyAnswer;
    // A 200 answer with NoError must yield no failure at all.
    Outcome page = failed(QNetworkReply::NoError);
    page.status = 200;
    QTest::newRow("page") << page << 0 << QString();
    QTest::newRow("404") << answered(404, "Not Found", E::ContentNotFoundError) << 404
                         << u"The server whois.test answered 404 Not Found"_s;
    QTest::newRow("500 behind a proxy")
        << behindProxy(answered(500, "Internal Server Error", E::InternalServerError)) << 500
        << u"The server whois.test answered 500 Internal Server Error"_s;
    // UnknownContentError is worded as an unpacking failure only when the outcome is marked
    // packed; the next row shows the same error falling back to Qt's words.
    Outcome packed = failed(E::UnknownContentError);
    packed.packed = true;
    QTest::newRow("packed page that does not unpack")
        << packed << int(E::UnknownContentError)
        << u"The page from whois.test could not be unpacked."_s;
    QTest::newRow("unknown content, not packed")
        << failed(E::UnknownContentError) << int(E::UnknownContentError)
        << u"Loading the page from whois.test failed: Qt's words"_s;

    // Adds a row whose single certificate error must become the given clause after "was not
    // loaded: ".
    const auto certificate = [](const char *name, QSslError::SslError error, const QString &why) {
        QTest::newRow(name) << withCertificateErrors({QSslError(error)})
                            << int(E::SslHandshakeFailedError)
                            << u"The page from whois.test was not loaded: %1."_s.arg(why);
    };
    certificate("another host's certificate", QSslError::HostNameMismatch,
                u"its certificate is for another host"_s);
    certificate("expired certificate", QSslError::CertificateExpired,
                u"its certificate has expired"_s);
    certificate("certificate not valid yet", QSslError::CertificateNotYetValid,
                u"its certificate is not valid yet"_s);
    // All six untrusted-issuer errors share one sentence; each row name carries the enum's integer
    // so the names stay distinct.
    for (const QSslError::SslError untrusted :
         {QSslError::SelfSignedCertificate, QSslError::SelfSignedCertificateInChain,
          QSslError::UnableToGetLocalIssuerCertificate, QSslError::UnableToGetIssuerCertificate,
          QSslError::UnableToVerifyFirstCertificate, QSslError::CertificateUntrusted})
        certificate(qPrintable(u"untrusted authority %1"_s.arg(int(untrusted))), untrusted,
                    u"its certificate comes from an authority this system does not trust"_s);
    // An error without a clause of its own falls back to QSslError's errorString after "was
    // refused: ".
    certificate("another refusal", QSslError::CertificateRevoked,
                u"its certificate was refused: "_s +
                    QSslError(QSslError::CertificateRevoked).errorString());
    // With several errors, the first one that has its own clause is used, so the expired
    // certificate wins over the revoked one listed before it.
    QTest::newRow("the first error that has words of its own")
        << withCertificateErrors(
               {QSslError(QSslError::CertificateRevoked), QSslError(QSslError::CertificateExpired)})
        << int(E::SslHandshakeFailedError)
        << u"The page from whois.test was not loaded: its certificate has expired."_s;
    // Without certificate errors, a handshake failure is worded generically with Qt's text.
    QTest::newRow("handshake failed, no certificate error")
        << failed(E::SslHandshakeFailedError, u"Handshake"_s, SecurePage)
        << int(E::SslHandshakeFailedError)
        << u"Loading the page from whois.test failed: Handshake"_s;
    QTest::newRow("https redirects to http")
        << failed(E::InsecureRedirectError, u"Insecure"_s, SecurePage)
        << int(E::InsecureRedirectError)
        << u"The page from whois.test was not loaded: it redirects from https to plain http."_s;
    QTest::newRow("refused, direct")
        << failed(E::ConnectionRefusedError, u"Connection refused"_s)
        << int(E::ConnectionRefusedError)
        << u"Loading the page from whois.test failed: Connection refused"_s;

    // Plain http goes to the proxy whole, so the connection's trouble is the proxy's.
    const QString wants =
        u"The proxy proxy.test:3128 wants a user name and password before it lets Quorix through."_s;
    // Each of these rows wraps a plain-http outcome in Proxy, so the sentence names
    // proxy.test:3128 instead of whois.test.
    QTest::newRow("proxy refuses")
        << behindProxy(failed(E::ConnectionRefusedError)) << int(E::ConnectionRefusedError)
        << u"The proxy proxy.test:3128 refused the connection."_s;
    QTest::newRow("proxy closes")
        << behindProxy(failed(E::RemoteHostClosedError)) << int(E::RemoteHostClosedError)
        << u"The proxy proxy.test:3128 closed the connection before the page arrived."_s;
    // ProxyConnectionClosedError on an https tunnel is worded like the plain close in the row
    // above.
    QTest::newRow("proxy closes a tunnel")
        << behindProxy(failed(E::ProxyConnectionClosedError, u""_s, SecurePage))
        << int(E::ProxyConnectionClosedError)
        << u"The proxy proxy.test:3128 closed the connection before the page arrived."_s;
    QTest::newRow("proxy not found")
        << behindProxy(failed(E::HostNotFoundError)) << int(E::HostNotFoundError)
        << u"The proxy proxy.test:3128 was not found."_s;
    QTest::newRow("proxy times out")
        << behindProxy(failed(E::ProxyTimeoutError)) << int(E::ProxyTimeoutError)
        << u"The proxy proxy.test:3128 did not answer in time."_s;
    // This row and the next report the same refusal in two ways: as a dedicated error, or as
    // UnknownNetworkError whose text is kept in the sentence.
    QTest::newRow("tunnel's proxy refuses, as Qt 6.8 says it")
        << behindProxy(failed(E::ProxyConnectionRefusedError, u""_s, SecurePage))
        << int(E::ProxyConnectionRefusedError)
        << u"The proxy proxy.test:3128 refused the connection."_s;
    QTest::newRow("tunnel's proxy refuses, as Qt 6.4 says it")
        << behindProxy(failed(E::UnknownNetworkError, u"Proxy connection refused"_s, SecurePage))
        << int(E::UnknownNetworkError)
        << u"The proxy proxy.test:3128 failed: Proxy connection refused"_s;
    // Sign-in failures report 407 whatever Qt's error was, and the wording follows the
    // ProxyAnswer; Declined and LeftToSystem share one sentence.
    QTest::newRow("sign-in declined")
        << behindProxy(failed(E::ProxyAuthenticationRequiredError), A::Declined) << 407 << wants;
    QTest::newRow("sign-in left to the system, which failed")
        << behindProxy(failed(E::ProxyAuthenticationRequiredError), A::LeftToSystem) << 407
        << wants;
    QTest::newRow("credentials refused too often")
        << behindProxy(failed(E::ProxyAuthenticationRequiredError), A::RefusedTooOften) << 407
        << u"The proxy proxy.test:3128 refused the user name and password 3 times in a row."_s;
    QTest::newRow("asked too often for one page")
        << behindProxy(failed(E::ProxyAuthenticationRequiredError), A::AskedTooOften) << 407
        << u"The proxy proxy.test:3128 asked for a user name and password more than 10 times "
           "for one page."_s;
    // Through a tunnel the connection's trouble is the server's.
    QTest::newRow("server behind a tunnel closes")
        << behindProxy(failed(E::RemoteHostClosedError, u"Connection closed"_s, SecurePage))
        << int(E::RemoteHostClosedError)
        << u"Loading the page from whois.test failed: Connection closed"_s;
    // A SOCKS5 proxy does not take the blame: a refusal through it is still worded as the
    // server's.
    Outcome socks = failed(E::ConnectionRefusedError, u"Connection refused"_s);
    socks.proxy = QNetworkProxy(QNetworkProxy::Socks5Proxy, u"socks.test"_s, 1080);
    QTest::newRow("server behind a SOCKS proxy refuses")
        << socks << int(E::ConnectionRefusedError)
        << u"Loading the page from whois.test failed: Connection refused"_s;
}

// Both number and sentence are compared, because one NetworkError can be worded differently
// depending on the proxy and on packing.
void TestLoadFailure::wordsWhatHappened() {
    QFETCH(Outcome, outcome);
    QFETCH(int, number);
    QFETCH(QString, description);

    const std::optional<Failure> failure = quorix::loadfailure::of(outcome);

    if (description.isEmpty()) {
        // If a failure appears where none was expected, its sentence is printed.
        QVERIFY2(!failure, failure ? qPrintable(failure->description) : "");
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->number, number);
    QCOMPARE(failure->description, description);
}

// The deadline is written in seconds: 300 ms gives "0.3 seconds", 1 s the singular "1 second".
// Whether an answer had begun decides between a silent server or proxy and a page that did not
// arrive in full.
void TestLoadFailure::wordsThePassedDeadline_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<std::chrono::milliseconds>("deadline");
    QTest::addColumn<QString>("description");

    QTest::newRow("silent server") << false << false << std::chrono::milliseconds(300ms)
                                   << u"The server whois.test did not answer within 0.3 seconds."_s;
    QTest::newRow("silent proxy")
        << false << true << std::chrono::milliseconds(30s)
        << u"The proxy proxy.test:3128 did not answer within 30 seconds."_s;
    // Once the page had begun to arrive, the sentence names the page's host even behind a proxy.
    QTest::newRow("page arriving, behind a proxy")
        << true << true << std::chrono::milliseconds(1s)
        << u"The page from whois.test did not arrive in full within 1 second."_s;
}

void TestLoadFailure::wordsThePassedDeadline() {
    QFETCH(bool, answered);
    QFETCH(bool, proxied);
    QFETCH(std::chrono::milliseconds, deadline);
    QFETCH(QString, description);

    // Proxy is passed only for proxied rows; every row expects TimeoutError as the number.
    const Failure failure = quorix::loadfailure::deadlinePassed(
        Page, proxied ? std::optional(Proxy) : std::nullopt, answered, deadline);

    QCOMPARE(failure.number, int(QNetworkReply::TimeoutError));
    QCOMPARE(failure.description, description);
}

// The three helpers carry fixed numbers: ProtocolUnknownError, the program's own PageTooLarge, and
// 407.
void TestLoadFailure::wordsAddressAndSize() {
    const Failure notWeb = quorix::loadfailure::notAWebAddress(u"ftp://whois.test"_s);
    QCOMPARE(notWeb.number, int(QNetworkReply::ProtocolUnknownError));
    QCOMPARE(notWeb.description, u"\"ftp://whois.test\" is not a web address."_s);

    // 32 * 1024 * 1024 bytes must be worded as "32 MiB".
    const Failure tooLarge = quorix::loadfailure::pageTooLarge(Page, 32 * 1024 * 1024);
    QCOMPARE(tooLarge.number, quorix::FailureNumber::PageTooLarge);
    QCOMPARE(tooLarge.description, u"The page from whois.test is larger than 32 MiB."_s);

    const Failure notTheProxy = quorix::loadfailure::notTheProxy(SecurePage);
    QCOMPARE(notTheProxy.number, 407);
    QCOMPARE(notTheProxy.description,
             u"The server whois.test asked for the proxy's user name and password, which Quorix "
             "gives to the proxy alone."_s);
}

QTEST_APPLESS_MAIN(TestLoadFailure)
#include "tst_loadfailure.moc"
