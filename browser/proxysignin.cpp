#include "proxysignin.h"

#include "proxies.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <utility>

namespace quorix {

void ProxySignIn::startNavigation() {
    m_answer = Answer::None;
    m_systemTried = false;
    m_awaitingVerdict.reset();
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
    const QString name = proxyName(proxy);
    const QString key = name + u' ' + authenticator.realm();
    // Qt asks for each connection that has not signed in yet, also when the credentials were
    // taken on another: only a challenge that comes before the proxy let anything through
    // turns them down.
    const bool refused = std::exchange(m_awaitingVerdict, std::nullopt) == key;
    std::optional<ProxyCredentials> credentials;
    if (refused) {
        m_given.remove(key);
        if (++m_refusals >= MaxRefusals) {
            m_answer = Answer::RefusedTooOften;
            return;
        }
    } else {
        const auto given = m_given.constFind(key);
        if (given != m_given.constEnd())
            credentials = *given;
    }
    if (!credentials && m_asker)
        credentials = m_asker->askProxyCredentials({name, authenticator.realm(), refused});
    if (!credentials) {
        m_answer = Answer::Declined;
        return;
    }
    m_answer = Answer::None;
    m_given.insert(key, *credentials);
    m_awaitingVerdict = key;
    // Qt sends nothing if the authenticator still holds what the proxy has just refused, so
    // the same credentials typed again are set anew, for the proxy to judge.
    authenticator.setUser({});
    authenticator.setUser(credentials->user);
    authenticator.setPassword(credentials->password);
}

} // namespace quorix
