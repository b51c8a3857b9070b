#include "proxysignin.h"

#include "systemproxy.h"

#include <utility>

namespace quorix {

namespace {

// Qt names a server that asks for a proxy's credentials itself (with no proxy in use, or from
// inside a tunnel) with no proxy at all.
bool isAProxy(const QNetworkProxy &proxy) {
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
    case QNetworkProxy::Socks5Proxy:
        return !proxy.hostName().isEmpty();
    default:
        return false;
    }
}

// Qt keeps a challenge's scheme to itself, but compares it: the new challenge's authenticator,
// given the same credentials, equals the one they went to only for the same realm and scheme.
bool sameChallenge(const QAuthenticator &given, const QAuthenticator &challenge) {
    QAuthenticator probe = challenge;
    probe.setUser(given.user());
    probe.setPassword(given.password());
    return probe == given;
}

} // namespace

void ProxySignIn::startNavigation() {
    m_answer = ProxyAnswer::NobodyAsked;
    m_systemTried = false;
    m_awaitingVerdict.reset();
    m_refusals = 0;
    m_unaskedResends = 0;
    m_challenges = 0;
}

bool ProxySignIn::retryAfterSystemSignIn() {
    if (m_answer != ProxyAnswer::LeftToSystem)
        return false;
    m_answer = ProxyAnswer::NobodyAsked;
    return true;
}

ProxyAnswer ProxySignIn::answer(const QNetworkProxy &proxy, QAuthenticator &authenticator) {
    if (!isAProxy(proxy))
        return m_answer = ProxyAnswer::NotTheProxy;
    const ProxyRealm where{proxy.type(), proxy.hostName(), proxy.port(), authenticator.realm()};
    return m_answer = decide(where, authenticator);
}

ProxyAnswer ProxySignIn::resentByQt() {
    if (!m_awaitingVerdict || m_awaitingVerdict->where.realm.isEmpty())
        return m_answer;
    if (++m_refusals >= MaxRefusals)
        return m_answer = ProxyAnswer::RefusedTooOften;
    if (++m_challenges > MaxChallenges)
        return m_answer = ProxyAnswer::AskedTooOften;
    return m_answer;
}

ProxyAnswer ProxySignIn::decide(const ProxyRealm &where, QAuthenticator &authenticator) {
    if (++m_challenges > MaxChallenges)
        return ProxyAnswer::AskedTooOften;
    // Basic and Digest challenges name a realm; NTLM and Negotiate do not. For NTLM over plain
    // http Qt asks before it has tried anything, and an authenticator left without a user name
    // is its cue to sign in through SSPI as the logged-on Windows user. Once that has been
    // tried, asking again means it failed.
    if (where.realm.isEmpty() && !m_systemTried) {
        m_systemTried = true;
        return ProxyAnswer::LeftToSystem;
    }
    // Qt asks for each connection that has not signed in yet, also when the credentials were
    // taken on another: only a challenge that comes before the proxy let anything through
    // turns them down, whatever realm it names.
    const std::optional<Given> refused = std::exchange(m_awaitingVerdict, std::nullopt);
    if (refused) {
        forget(*refused);
        if (++m_refusals >= MaxRefusals)
            return ProxyAnswer::RefusedTooOften;
    }
    std::optional<ProxyCredentials> credentials;
    if (!refused && m_unaskedResends < MaxUnaskedResends) {
        credentials = reusable(where, authenticator);
        m_unaskedResends += credentials.has_value();
    }
    if (!credentials)
        credentials = ask(where, refused.has_value());
    if (!credentials)
        return ProxyAnswer::Declined;
    give(where, *credentials, authenticator);
    return ProxyAnswer::Given;
}

std::optional<ProxyCredentials> ProxySignIn::reusable(const ProxyRealm &where,
                                                      const QAuthenticator &challenge) const {
    for (const Given &given : m_given) {
        if (given.where == where && sameChallenge(given.credentials, challenge))
            return ProxyCredentials{given.credentials.user(), given.credentials.password()};
    }
    return std::nullopt;
}

std::optional<ProxyCredentials> ProxySignIn::ask(const ProxyRealm &where, bool lastRefused) const {
    if (!m_asker)
        return std::nullopt;
    const QNetworkProxy proxy(where.type, where.host, where.port);
    return m_asker->askProxyCredentials({proxyName(proxy), where.realm, lastRefused});
}

void ProxySignIn::give(const ProxyRealm &where, const ProxyCredentials &credentials,
                       QAuthenticator &authenticator) {
    // Qt sends nothing if the authenticator still holds what the proxy has just refused, so
    // the same credentials typed again are set anew, for the proxy to judge.
    authenticator.setUser({});
    authenticator.setUser(credentials.user);
    authenticator.setPassword(credentials.password);
    const Given given{where, authenticator};
    forget(given);
    m_given.append(given);
    m_awaitingVerdict = given;
}

void ProxySignIn::forget(const Given &refused) {
    m_given.removeIf([&](const Given &given) {
        return given.where == refused.where &&
               sameChallenge(given.credentials, refused.credentials);
    });
}

} // namespace quorix
