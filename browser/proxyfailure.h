#pragma once

#include "failure.h"
#include "proxysignin.h"

#include <QNetworkProxy>
#include <optional>

class QNetworkReply;
class QUrl;

namespace quorix {

// The number of a failure to sign in to a proxy: the status a proxy answers with.
constexpr qint32 ProxyAuthenticationRequired = 407;

// The proxy that the system's settings choose for the address, as Qt takes it; none when a
// request goes there directly.
std::optional<QNetworkProxy> proxyFor(const QUrl &address);

// Describes a load that failed at the proxy, naming the proxy; none when the failure lies beyond
// it, at the server.
std::optional<Failure> proxyFailure(const QNetworkReply &reply, const QNetworkProxy &proxy,
                                    ProxySignIn::Answer signIn);

} // namespace quorix
