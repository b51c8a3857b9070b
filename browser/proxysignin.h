#pragma once

#include "proxycredentials.h"

class QAuthenticator;
class QNetworkProxy;

namespace quorix {

// Answers a proxy's requests for credentials during one navigation: first it leaves a challenge
// without a realm (NTLM, Negotiate) to Qt, which then signs in as the user logged on to Windows;
// otherwise, or when that fails, it asks the user. Credentials that the proxy accepts are kept by
// QNetworkAccessManager, in memory, and sent again without asking.
class ProxySignIn {
public:
    static constexpr int MaxRefusals = 3;

    // How the last request for credentials was answered.
    enum class Answer {
        None,         // nobody asked, or the user gave credentials
        LeftToSystem, // left to the system's sign-in
        Declined,     // the user declined, or nobody could be asked
        RefusedTooOften,
    };

    void setAsker(ProxyCredentialsAsker *asker) { m_asker = asker; }
    void startNavigation();
    // Fills in the authenticator, or leaves it alone, which tells Qt to go on without.
    void answer(const QNetworkProxy &proxy, QAuthenticator &authenticator);
    Answer lastAnswer() const { return m_answer; }
    // True once when the proxy turned the request away after its challenge was left to the
    // system: Qt tries the system's sign-in itself before it asks for Negotiate, and over https.
    // Sent again, the request's next challenge is put to the user.
    bool retryAfterSystemSignIn();

private:
    ProxyCredentialsAsker *m_asker = nullptr;
    Answer m_answer = Answer::None;
    bool m_systemTried = false;
    bool m_credentialsGiven = false;
    int m_refusals = 0;
};

} // namespace quorix
