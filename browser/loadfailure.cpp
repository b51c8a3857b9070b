/*
 * Turns how a load ended into the Failure the user reads, or into none when a page came. `of`
 * gives the proxy the first claim on an error: proxysPart works out which errors are the proxy's,
 * and atTheProxy words them with the proxy's name. Next comes the server's HTTP status, then a few
 * network errors with wordings of their own, and last Qt's own text. The other functions word
 * failures that the fetcher finds itself: a bad address, a deadline, an oversized page, and a
 * proxy sign-in.
 */
#include "loadfailure.h"

#include "systemproxy.h"
#include "proxysignin.h"

using namespace Qt::StringLiterals;

namespace quorix::loadfailure {

namespace {

// The proxy's part in an error, as Qt names it for a tunnel (https, SOCKS); NoError when the
// error lies beyond the proxy. A plain http request goes to the proxy whole, so there every
// connection Quorix makes is to the proxy.
QNetworkReply::NetworkError proxysPart(const Outcome &outcome) {
    // The range check relies on Qt numbering its proxy errors in one run, from
    // ProxyConnectionRefusedError to UnknownProxyError.
    const QNetworkReply::NetworkError error = outcome.error;
    if (error >= QNetworkReply::ProxyConnectionRefusedError &&
        error <= QNetworkReply::UnknownProxyError)
        return error;
    // Qt 6.4 reports a tunnel's proxy that refuses the connection, or is not found, so.
    if (error == QNetworkReply::UnknownNetworkError)
        return QNetworkReply::UnknownProxyError;
    // outcome.proxy is dereferenced unchecked; `of` calls this only when a proxy is set.
    const QNetworkProxy::ProxyType type = outcome.proxy->type();
    const bool forwarded =
        outcome.address.scheme() == "http"_L1 &&
        (type == QNetworkProxy::HttpProxy || type == QNetworkProxy::HttpCachingProxy);
    // Only a plain http request sent whole to an HTTP proxy has its connection errors moved to the
    // proxy; for a tunnel they stay beyond it.
    if (!forwarded)
        return QNetworkReply::NoError;
    switch (error) {
    // For example, a refused connection on a forwarded request becomes
    // ProxyConnectionRefusedError, since the proxy was the only host Quorix connected to.
    case QNetworkReply::ConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QNetworkReply::RemoteHostClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QNetworkReply::HostNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    default:
        return QNetworkReply::NoError;
    }
}

// A load that failed at the proxy, naming it; none when the failure lies beyond it.
std::optional<Failure> atTheProxy(const Outcome &outcome) {
    const QString name = proxyName(*outcome.proxy);
    // Each wording below has %1 for the proxy's name; the default case fills a second argument
    // itself.
    const auto failure = [&](const QString &description) {
        return Failure{outcome.error, description.arg(name)};
    };
    switch (proxysPart(outcome)) {
    case QNetworkReply::NoError:
        return std::nullopt;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        // How the sign-in ended decides these words, so signInFailed words them.
        return signInFailed(*outcome.proxy, outcome.signIn);
    case QNetworkReply::ProxyConnectionRefusedError:
        return failure(u"The proxy %1 refused the connection."_s);
    case QNetworkReply::ProxyConnectionClosedError:
        return failure(u"The proxy %1 closed the connection before the page arrived."_s);
    case QNetworkReply::ProxyNotFoundError:
        return failure(u"The proxy %1 was not found."_s);
    case QNetworkReply::ProxyTimeoutError:
        return failure(u"The proxy %1 did not answer in time."_s);
    default:
        return Failure{outcome.error, u"The proxy %1 failed: %2"_s.arg(name, outcome.errorText)};
    }
}

// Why a server's certificate was refused, in plain words.
QString certificateProblem(const QList<QSslError> &errors) {
    // The first error of a known kind decides the sentence. The kinds meaning an untrusted or
    // unknown issuer share one sentence.
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            return u"its certificate is for another host"_s;
        case QSslError::CertificateExpired:
            return u"its certificate has expired"_s;
        case QSslError::CertificateNotYetValid:
            return u"its certificate is not valid yet"_s;
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return u"its certificate comes from an authority this system does not trust"_s;
        default:
            break;
        }
    }
    // first() needs a non-empty list; `of` calls this only when certificateErrors has entries.
    return u"its certificate was refused: "_s + errors.first().errorString();
}

QString secondsText(std::chrono::milliseconds duration) {
    // For example, 30000 ms gives "30 seconds", 1500 ms gives "1.5 seconds", and exactly 1000 ms
    // gives the singular.
    const double seconds = duration.count() / 1000.0;
    return seconds == 1.0 ? u"1 second"_s : u"%1 seconds"_s.arg(seconds);
}

} // namespace

std::optional<Failure> of(const Outcome &outcome) {
    // The proxy is asked first, so its refusal is not told as the server's. When atTheProxy finds
    // nothing, the checks go on below.
    if (outcome.error != QNetworkReply::NoError && outcome.proxy) {
        if (std::optional<Failure> failure = atTheProxy(outcome))
            return failure;
    }
    const QString host = outcome.address.host();
    // The status comes before Qt's error, which an error status also carries. The Failure's number
    // is then the status, as in "answered 404 Not Found".
    if (outcome.status >= 400)
        return Failure{outcome.status, u"The server %1 answered %2 %3"_s.arg(host)
                                           .arg(outcome.status)
                                           .arg(QString::fromLatin1(outcome.reason))};
    switch (outcome.error) {
    case QNetworkReply::NoError:
        return std::nullopt;
    // Qt reports a packed page it cannot unpack, a compression bomb among them, this way.
    case QNetworkReply::UnknownContentError:
        // Without a Content-Encoding this error falls through to the generic wording.
        if (outcome.packed)
            return Failure{outcome.error, u"The page from %1 could not be unpacked."_s.arg(host)};
        break;
    case QNetworkReply::SslHandshakeFailedError:
        // A handshake failure with no recorded certificate errors gets the generic wording.
        if (!outcome.certificateErrors.isEmpty())
            return Failure{outcome.error, u"The page from %1 was not loaded: %2."_s.arg(
                                              host, certificateProblem(outcome.certificateErrors))};
        break;
    case QNetworkReply::InsecureRedirectError:
        return Failure{
            outcome.error,
            u"The page from %1 was not loaded: it redirects from https to plain http."_s.arg(host)};
    default:
        break;
    }
    // Any other error, or a case that broke out above, ends here with Qt's own words.
    return Failure{outcome.error,
                   u"Loading the page from %1 failed: %2"_s.arg(host, outcome.errorText)};
}

Failure signInFailed(const QNetworkProxy &proxy, ProxyAnswer signIn) {
    const QString name = proxyName(proxy);
    switch (signIn) {
    case ProxyAnswer::RefusedTooOften:
        return {
            ProxyAuthenticationRequired,
            u"The proxy %1 refused the user name and password %2 times in a row."_s.arg(name).arg(
                ProxySignIn::MaxRefusals)};
    case ProxyAnswer::AskedTooOften:
        return {ProxyAuthenticationRequired,
                u"The proxy %1 asked for a user name and password more than %2 times for one "
                "page."_s.arg(name)
                    .arg(ProxySignIn::MaxChallenges)};
    default:
        return {ProxyAuthenticationRequired,
                u"The proxy %1 wants a user name and password before it lets Quorix through."_s.arg(
                    name)};
    }
}

Failure notAWebAddress(const QString &address) {
    return {QNetworkReply::ProtocolUnknownError, u"\"%1\" is not a web address."_s.arg(address)};
}

Failure deadlinePassed(const QUrl &address, const std::optional<QNetworkProxy> &proxy,
                       bool answered, std::chrono::milliseconds deadline) {
    const QString within = secondsText(deadline);
    // A page already answered is blamed on its arrival. Otherwise the proxy is blamed when one is
    // given, and the server when not.
    if (answered)
        return {
            QNetworkReply::TimeoutError,
            u"The page from %1 did not arrive in full within %2."_s.arg(address.host(), within)};
    if (proxy)
        return {QNetworkReply::TimeoutError,
                u"The proxy %1 did not answer within %2."_s.arg(proxyName(*proxy), within)};
    return {QNetworkReply::TimeoutError,
            u"The server %1 did not answer within %2."_s.arg(address.host(), within)};
}

Failure pageTooLarge(const QUrl &address, qint64 maxPageBytes) {
    // The size in MiB is rounded down by integer division: 32 * 1024 * 1024 bytes reads as 32.
    return {FailureNumber::PageTooLarge,
            u"The page from %1 is larger than %2 MiB."_s.arg(address.host())
                .arg(maxPageBytes / (1024 * 1024))};
}

Failure notTheProxy(const QUrl &address) {
    return {ProxyAuthenticationRequired,
            u"The server %1 asked for the proxy's user name and password, which Quorix gives to "
            "the proxy alone."_s.arg(address.host())};
}

} // namespace quorix::loadfailure
