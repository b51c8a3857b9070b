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

// How the last request for credentials within a load was answered.
enum class ProxyAnswer {
    NobodyAsked,
    Given,           // credentials went to the proxy: given before, or typed now
    LeftToSystem,    // left to the system's sign-in
    Declined,        // the user declined, or nobody could be asked
    RefusedTooOften, // the proxy refused what was given, ProxySignIn::MaxRefusals times
    AskedTooOften,   // the proxy asked ProxySignIn::MaxChallenges times for one page
    NotTheProxy,     // a server that is not the request's proxy asked, and got nothing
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
