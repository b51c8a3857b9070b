#include "proxysignin.h"

#include "proxies.h"

#include <QAuthenticator>
#include <QNetworkProxy>

namespace quorix {

void ProxySignIn::startNavigation() {
    m_answer = Answer::None;
    m_systemTried = false;
    m_credentialsGiven = false;
    m_refusals = 0;
}

bool ProxySignIn::retryAfterSystemSignIn() {
    if (m_answer != Answer::LeftToSystem)
        return false;
    m_answer = Answer::None;
    return true;
}

void ProxySignIn::answer(const QNetworkProxy &proxy, QAuthenticator &authenticator) {
    // Basic and Digest challenges name a realm; NTLM and Negotiate do not. For NTLM over plain
    // http Qt asks before it has tried anything, and an authenticator left without a user name
    // is its cue to sign in through SSPI as the logged-on Windows user. Once that has been
    // tried, asking again means it failed.
    if (authenticator.realm().isEmpty() && !m_systemTried) {
        m_systemTried = true;
        m_answer = Answer::LeftToSystem;
        return;
    }
    const bool refused = m_credentialsGiven;
    if (refused && ++m_refusals >= MaxRefusals) {
        m_answer = Answer::RefusedTooOften;
        return;
    }
    const std::optional<ProxyCredentials> credentials =
        m_asker ? m_asker->askProxyCredentials({proxyName(proxy), authenticator.realm(), refused})
                : std::nullopt;
    if (!credentials) {
        m_answer = Answer::Declined;
        return;
    }
    m_answer = Answer::None;
    m_credentialsGiven = true;
    // Qt sends nothing if the authenticator still holds what the proxy has just refused, so
    // the same credentials typed again are set anew, for the proxy to judge.
    authenticator.setUser({});
    authenticator.setUser(credentials->user);
    authenticator.setPassword(credentials->password);
}

} // namespace quorix
