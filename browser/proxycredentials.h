#pragma once

#include <QString>
#include <optional>

namespace quorix {

// What a proxy asked for when it wanted to know who the user is.
struct ProxyChallenge {
    QString proxy;            // host:port
    QString realm;            // as the proxy named it; may be empty
    bool lastRefused = false; // the credentials given last were refused
};

struct ProxyCredentials {
    QString user;
    QString password;
};

// Asks the user for a proxy's credentials; the window does it with a dialog.
class ProxyCredentialsAsker {
public:
    virtual ~ProxyCredentialsAsker() = default;
    // Empty when the user declines.
    virtual std::optional<ProxyCredentials>
    askProxyCredentials(const ProxyChallenge &challenge) = 0;
};

} // namespace quorix
