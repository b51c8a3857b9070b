#include "proxyfailure.h"

#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

// The proxy's part in an error, as Qt names it for a tunnel (https, SOCKS); NoError when the
// error lies beyond the proxy. A plain http request goes to the proxy whole, so there every
// connection Quorix makes is to the proxy.
QNetworkReply::NetworkError proxysPart(const QNetworkReply &reply, const QNetworkProxy &proxy) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error >= QNetworkReply::ProxyConnectionRefusedError &&
        error <= QNetworkReply::UnknownProxyError)
        return error;
    // Qt 6.4 reports a tunnel's proxy that refuses the connection, or is not found, so.
    if (error == QNetworkReply::UnknownNetworkError)
        return QNetworkReply::UnknownProxyError;
    const bool forwarded =
        reply.url().scheme() == "http"_L1 && (proxy.type() == QNetworkProxy::HttpProxy ||
                                              proxy.type() == QNetworkProxy::HttpCachingProxy);
    if (!forwarded)
        return QNetworkReply::NoError;
    switch (error) {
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

} // namespace

std::optional<QNetworkProxy> proxyFor(const QUrl &address) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(address));
    if (proxies.isEmpty())
        return std::nullopt;
    switch (proxies.first().type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
    case QNetworkProxy::Socks5Proxy:
        return proxies.first();
    default:
        return std::nullopt;
    }
}

std::optional<Failure> proxyFailure(const QNetworkReply &reply, const QNetworkProxy &proxy,
                                    ProxySignIn::Answer signIn) {
    const QString name = proxyName(proxy);
    const auto failure = [&](const QString &description) {
        return Failure{reply.error(), description.arg(name)};
    };
    switch (proxysPart(reply, proxy)) {
    case QNetworkReply::NoError:
        return std::nullopt;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        if (signIn == ProxySignIn::Answer::RefusedTooOften)
            return Failure{
                ProxyAuthenticationRequired,
                u"The proxy %1 refused the user name and password %2 times in a row."_s.arg(name)
                    .arg(ProxySignIn::MaxRefusals)};
        return Failure{
            ProxyAuthenticationRequired,
            u"The proxy %1 wants a user name and password before it lets Quorix through."_s.arg(
                name)};
    case QNetworkReply::ProxyConnectionRefusedError:
        return failure(u"The proxy %1 refused the connection."_s);
    case QNetworkReply::ProxyConnectionClosedError:
        return failure(u"The proxy %1 closed the connection before the page arrived."_s);
    case QNetworkReply::ProxyNotFoundError:
        return failure(u"The proxy %1 was not found."_s);
    case QNetworkReply::ProxyTimeoutError:
        return failure(u"The proxy %1 did not answer in time."_s);
    default:
        return Failure{reply.error(), u"The proxy %1 failed: %2"_s.arg(name, reply.errorString())};
    }
}

} // namespace quorix
