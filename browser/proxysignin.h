#pragma once

#include "proxycredentials.h"

#include <QHash>
#include <QString>
#include <optional>

class QAuthenticator;
class QNetworkProxy;

namespace quorix {

// Answers a proxy's requests for credentials: first it leaves a challenge without a realm (NTLM,
// Negotiate) to Qt, which then signs in as the user logged on to Windows; otherwise, or when that
// fails, it asks the user. As a browser does, it asks once per proxy and realm: what the user
// gave is given again, without asking, to the proxy's later challenges (a new connection, the
// tunnel that a redirect to https opens, a later lookup), until the proxy refuses it. The
// credentials stay in memory, for as long as this object lives.
class ProxySignIn {
public:
    static constexpr int MaxRefusals = 3;

    // How the last request for credentials was answered.
    enum class Answer {
        None,         // nobody asked, or credentials were given
        LeftToSystem, // left to the system's sign-in
        Declined,     // the user declined, or nobody could be asked
        RefusedTooOften,
    };

    void setAsker(ProxyCredentialsAsker *asker) { m_asker = asker; }
    void startNavigation();
    // Fills in the authenticator, or leaves it alone, which tells Qt to go on without.
    void answer(const QNetworkProxy &proxy, QAuthenticator &authenticator);
    // The proxy let a request through: whatever was given to it so far was taken.
    void proxyLetThrough() { m_awaitingVerdict.reset(); }
    Answer lastAnswer() const { return m_answer; }
    // True once when the proxy turned the request away after its challenge was left to the
    // system: Qt tries the system's sign-in itself before it asks for Negotiate, and over https.
    // Sent again, the request's next challenge is put to the user.
    bool retryAfterSystemSignIn();

private:
    ProxyCredentialsAsker *m_asker = nullptr;
    QHash<QString, ProxyCredentials> m_given; // by proxy and realm
    Answer m_answer = Answer::None;
    bool m_systemTried = false;
    // The proxy and realm that credentials were given to, when the proxy has let nothing through
    // since: a challenge of theirs now is the proxy's refusal of them.
    std::optional<QString> m_awaitingVerdict;
    int m_refusals = 0;
};

} // namespace quorix
