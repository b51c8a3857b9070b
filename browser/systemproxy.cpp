#include "systemproxy.h"

#include <QNetworkProxyFactory>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace quorix {

std::optional<QNetworkProxy> systemProxyFor(const QUrl &address) {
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

QString proxyName(const QNetworkProxy &proxy) {
    return u"%1:%2"_s.arg(proxy.hostName()).arg(proxy.port());
}

} // namespace quorix
