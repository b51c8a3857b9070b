#pragma once

#include "proxycredentials.h"

#include <QAuthenticator>
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <optional>

namespace quorix {

// A proxy and one of its realms: where credentials were given.
struct ProxyRealm {
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    QString host;
    quint16 port = 0;
    QString realm;

    friend bool operator==(const ProxyRealm &, const ProxyRealm &) = default;
};

// Answers a proxy's requests for credentials as a browser does. Only the proxy a request goes
// through gets an answer: a server that asks for a proxy's credentials (a 407 of its own, or
// from inside a tunnel) gets nothing. A challenge without a realm (NTLM, Negotiate) is first
// left to Qt, which then signs in as the user logged on to Windows; otherwise, or when that
// fails, the user is asked. What the user gave goes again, without asking, to the same proxy's
// later challenges of the same realm and scheme (a new connection, the tunnel that a redirect to
// https opens, a later lookup), until the proxy refuses it. Every challenge of a load counts,
// so no proxy can keep one busy: after MaxUnaskedResends the user is asked again, and
// MaxRefusals refusals or MaxChallenges challenges end the load. The credentials stay in
// memory, for as long as this object lives.
class ProxySignIn {
public:
    static constexpr int MaxRefusals = 3;
    // A lookup starts on fresh connections, and each tunnel to https is another: its request and
    // a tunnel or two after redirects go unasked.
    static constexpr int MaxUnaskedResends = 4;
    static constexpr int MaxChallenges = 10;

    void setAsker(ProxyCredentialsAsker *asker) { m_asker = asker; }
    void startNavigation();
    // Fills in the authenticator, or leaves it alone, which tells Qt to go on without; after
    // NotTheProxy the request must be stopped before Qt goes on, for an NTLM or Negotiate
    // challenge left alone is Qt's cue to sign in as the logged-on Windows user.
    ProxyAnswer answer(const QNetworkProxy &proxy, QAuthenticator &authenticator);
    // Qt sent the request again, unasked, with what was given last. It does so, without a word,
    // when the proxy names another realm (Basic, Digest): a challenge, and a refusal, too.
    // NTLM's and Negotiate's handshakes go on so as well, and count as nothing.
    ProxyAnswer resentByQt();
    // The proxy let a request through: whatever was given to it so far was taken.
    void proxyLetThrough() { m_awaitingVerdict.reset(); }
    ProxyAnswer lastAnswer() const { return m_answer; }
    // True once when the proxy turned the request away after its challenge was left to the
    // system: Qt tries the system's sign-in itself before it asks for Negotiate, and over https.
    // Sent again, the request's next challenge is put to the user.
    bool retryAfterSystemSignIn();

private:
    // Credentials as given, in an authenticator that also holds the challenge's scheme.
    struct Given {
        ProxyRealm where;
        QAuthenticator credentials;
    };

    ProxyAnswer decide(const ProxyRealm &where, QAuthenticator &authenticator);
    // What was given before to the same proxy, realm and scheme.
    std::optional<ProxyCredentials> reusable(const ProxyRealm &where,
                                             const QAuthenticator &challenge) const;
    std::optional<ProxyCredentials> ask(const ProxyRealm &where, bool lastRefused) const;
    void give(const ProxyRealm &where, const ProxyCredentials &credentials,
              QAuthenticator &authenticator);
    void forget(const Given &given);

    ProxyCredentialsAsker *m_asker = nullptr;
    QList<Given> m_given;
    ProxyAnswer m_answer = ProxyAnswer::NobodyAsked;
    bool m_systemTried = false;
    // What was given last, while the proxy has let nothing through since: a challenge now, of
    // any realm, is the proxy's refusal of it.
    std::optional<Given> m_awaitingVerdict;
    int m_refusals = 0;
    int m_unaskedResends = 0;
    int m_challenges = 0;
};

} // namespace quorix
