#pragma once

#include <QNetworkProxy>
#include <QString>
#include <optional>

class QUrl;

namespace quorix {

// The proxy that the system's settings choose for the address, as Qt takes it; none when a
// request goes there directly.
std::optional<QNetworkProxy> systemProxyFor(const QUrl &address);

// "host:port", as failures and the sign-in dialog name a proxy.
QString proxyName(const QNetworkProxy &proxy);

} // namespace quorix
