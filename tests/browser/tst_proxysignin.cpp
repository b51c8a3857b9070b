/*
 * Tests ProxySignIn by replaying scripted sequences of proxy challenges, let-throughs and new
 * navigations, and checking every challenge's answer, whether the user was asked, and the user and
 * password left in the authenticator. A Step describes one event, and small builder functions put
 * steps together into the rows of a data-driven test. Each row runs against a fresh ProxySignIn
 * with a CountingAsker. challenged() builds a QAuthenticator through Qt's private API so that it
 * looks like one handed over for a real 407. A separate test checks that nobody answering, or the
 * user declining, ends as Declined.
 */
#include "proxysignin.h"

#include <QTest>
#include <QtNetwork/private/qauthenticator_p.h>

using namespace Qt::StringLiterals;
using quorix::ProxyAnswer;
using quorix::ProxyChallenge;
using quorix::ProxyCredentials;
using quorix::ProxySignIn;
using Scheme = QAuthenticatorPrivate::Method;

namespace {

// Office is every Step's default proxy. OtherPort and Socks differ from it only in port or in
// type, so rows that use them check that both set proxies apart.
const QNetworkProxy Office(QNetworkProxy::HttpProxy, u"proxy.test"_s, 3128);
const QNetworkProxy OtherPort(QNetworkProxy::HttpProxy, u"proxy.test"_s, 8080);
const QNetworkProxy Socks(QNetworkProxy::Socks5Proxy, u"proxy.test"_s, 3128);
// How Qt names the asker of a 407 when no proxy is in use, or inside a tunnel.
const QNetworkProxy NoProxy(QNetworkProxy::NoProxy);

// One thing that happens to the sign-in, and what it must do then.
struct Step {
    // Only Challenge steps call answer() and check results. LetThrough and NextLookup just call
    // proxyLetThrough() or startNavigation(), and their other fields are unused.
    enum Kind { Challenge, LetThrough, NextLookup } kind = Challenge;
    QNetworkProxy proxy = Office;
    Scheme scheme = QAuthenticatorPrivate::Basic;
    QString realm = u"Office"_s;
    ProxyAnswer answer = ProxyAnswer::Given;
    int asked = 0; // the user's answer typed now: 1 for "pw1" and so on; 0 when not asked
    QString sent;  // the password the authenticator holds afterwards; empty for none
    bool lastRefused = false; // as the user is told, when asked
};

// Only the answer, asked and sent fields are set here; the rest keep the defaults of proxy Office,
// scheme Basic and realm "Office".
Step challenge(ProxyAnswer answer, int asked, const QString &sent) {
    Step step;
    step.answer = answer;
    step.asked = asked;
    step.sent = sent;
    return step;
}
// CountingAsker types "pw" plus its running call count, so asks(2) expects the asker's second call
// and "pw2" in the authenticator afterwards.
Step asks(int typed, bool lastRefused = false) {
    Step step = challenge(ProxyAnswer::Given, typed, u"pw%1"_s.arg(typed));
    step.lastRefused = lastRefused;
    return step;
}
// Expects Given with no new ask, and the password an earlier answer produced.
Step reuses(const QString &password) {
    return challenge(ProxyAnswer::Given, 0, password);
}
// Expects no ask and an authenticator left with neither password nor user.
Step ends(ProxyAnswer answer) {
    return challenge(answer, 0, {});
}
// from() and in() change a copy of the step and return it, so they nest, as in from(in(ends(...),
// ntlm, Ntlm), NoProxy).
Step from(Step step, const QNetworkProxy &proxy) {
    step.proxy = proxy;
    return step;
}
Step in(Step step, const QString &realm, Scheme scheme = QAuthenticatorPrivate::Basic) {
    step.realm = realm;
    step.scheme = scheme;
    return step;
}
Step happens(Step::Kind kind) {
    Step step;
    step.kind = kind;
    return step;
}
const Step LetThrough = happens(Step::LetThrough);
const Step NextLookup = happens(Step::NextLookup);

// An authenticator as Qt hands it over for a proxy's challenge of this scheme and realm.
QAuthenticator challenged(Scheme scheme, const QString &realm) {
    QAuthenticator authenticator;
    authenticator.setUser({});
    // The scheme, realm and phase are set through the private object because QAuthenticator has no
    // public setters for them. The realm goes into the options only when it is non-empty, as for
    // NTLM, which names none.
    QAuthenticatorPrivate *qt = QAuthenticatorPrivate::getPrivate(authenticator);
    qt->method = scheme;
    qt->realm = realm;
    if (!realm.isEmpty())
        qt->options[u"realm"_s] = realm;
    qt->phase = QAuthenticatorPrivate::Done;
    return authenticator;
}

// Types "pw1", "pw2", … in turn for the user "ann", and keeps what it was asked.
class CountingAsker final : public quorix::ProxyCredentialsAsker {
public:
    // Each call is recorded before the answer, declined ones included, so challenges.size() counts
    // every call and the n-th call types "pw n".
    std::optional<ProxyCredentials> askProxyCredentials(const ProxyChallenge &challenge) override {
        challenges.append(challenge);
        if (declines)
            return std::nullopt;
        return ProxyCredentials{u"ann"_s, u"pw%1"_s.arg(challenges.size())};
    }
    QList<ProxyChallenge> challenges;
    bool declines = false;
};

} // namespace

// Lets QList<Step> serve as a QTest column type.
Q_DECLARE_METATYPE(Step)

class TestProxySignIn : public QObject {
    Q_OBJECT

private slots:
    void answersOnlyTheProxyThatAsked_data();
    void answersOnlyTheProxyThatAsked();
    void declinedWhenNobodyAnswers();
};

// For example, in "refused, asked again, taken" a second challenge with no let-through in between
// reaches the user as a refusal of "pw1". After a let-through and a new lookup, "pw2" is then sent
// without asking.
void TestProxySignIn::answersOnlyTheProxyThatAsked_data() {
    QTest::addColumn<QList<Step>>("steps");
    using A = ProxyAnswer;
    // The empty string is used as the realm of NTLM steps.
    const QString ntlm; // NTLM and Negotiate name no realm
    constexpr Scheme Digest = QAuthenticatorPrivate::DigestMd5;
    constexpr Scheme Ntlm = QAuthenticatorPrivate::Ntlm;

    QTest::newRow("asked once, then given again unasked") << QList<Step>{
        asks(1), LetThrough, reuses(u"pw1"_s), LetThrough, NextLookup, reuses(u"pw1"_s)};
    QTest::newRow("refused, asked again, taken")
        << QList<Step>{asks(1), asks(2, true), LetThrough, NextLookup, reuses(u"pw2"_s)};
    QTest::newRow("refused three times")
        << QList<Step>{asks(1), asks(2, true), asks(3, true), ends(A::RefusedTooOften)};
    QTest::newRow("a 407 with no proxy in use gets nothing")
        << QList<Step>{from(ends(A::NotTheProxy), NoProxy)};
    QTest::newRow("a 407 from inside the tunnel gets nothing, whatever was given to the proxy")
        << QList<Step>{asks(1), LetThrough, from(ends(A::NotTheProxy), NoProxy)};
    QTest::newRow("an NTLM 407 from the server is not left to the system")
        << QList<Step>{from(in(ends(A::NotTheProxy), ntlm, Ntlm), NoProxy)};
    QTest::newRow("another port of the same host is another proxy")
        << QList<Step>{asks(1), LetThrough, from(asks(2), OtherPort), LetThrough, reuses(u"pw1"_s)};
    QTest::newRow("a SOCKS proxy at the same address is another proxy")
        << QList<Step>{asks(1), LetThrough, from(asks(2), Socks)};
    QTest::newRow("another realm is asked for")
        << QList<Step>{asks(1), LetThrough, in(asks(2), u"Lab"_s), LetThrough, reuses(u"pw1"_s)};
    QTest::newRow("a password given for Digest does not go out as Basic")
        << QList<Step>{in(asks(1), u"Office"_s, Digest),
                       LetThrough,
                       NextLookup,
                       asks(2),
                       LetThrough,
                       NextLookup,
                       in(reuses(u"pw1"_s), u"Office"_s, Digest)};
    QTest::newRow("a realm that changes on every answer ends as refusals") << QList<Step>{
        asks(1), in(asks(2, true), u"B"_s), asks(3, true), in(ends(A::RefusedTooOften), u"B"_s)};
    QTest::newRow("realms A, B, B, A: every answer before a let-through refuses") << QList<Step>{
        asks(1), in(asks(2, true), u"B"_s), in(asks(3, true), u"B"_s), ends(A::RefusedTooOften)};
    // With a bound of 2, for example, the row is asks(1), then two let-through-and-reuse pairs,
    // then a let-through and asks(2), because the third unasked resend is not allowed.
    QList<Step> resends{asks(1)};
    for (int i = 0; i < ProxySignIn::MaxUnaskedResends; ++i)
        resends << LetThrough << reuses(u"pw1"_s);
    resends << LetThrough << asks(2) << LetThrough << NextLookup << reuses(u"pw2"_s);
    QTest::newRow("unasked resends are bounded, then the user is asked") << resends;
    // Each challenge let through before the next, so none is a refusal.
    QList<Step> endless{asks(1)};
    // asks(1) is challenge 1 and the loop adds challenges 2 to MaxChallenges. The first
    // MaxUnaskedResends of these reuse "pw1", and later ones carry on the asker's count: with a
    // bound of 2, i = 3 gives asks(2). The challenge after the loop is the one over the limit.
    for (int i = 1; i < ProxySignIn::MaxChallenges; ++i)
        endless << LetThrough
                << (i <= ProxySignIn::MaxUnaskedResends
                        ? reuses(u"pw1"_s)
                        : asks(i - ProxySignIn::MaxUnaskedResends + 1));
    endless << LetThrough << ends(A::AskedTooOften);
    QTest::newRow("challenges in all are bounded") << endless;
    QTest::newRow("NTLM is left to the system first, then asked")
        << QList<Step>{in(ends(A::LeftToSystem), ntlm, Ntlm), in(asks(1), ntlm, Ntlm)};
}

void TestProxySignIn::answersOnlyTheProxyThatAsked() {
    QFETCH(QList<Step>, steps);
    // Each row gets a fresh sign-in, and startNavigation() begins its first lookup the way
    // NextLookup begins later ones.
    ProxySignIn signIn;
    CountingAsker asker;
    signIn.setAsker(&asker);
    signIn.startNavigation();

    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        switch (step.kind) {
        case Step::LetThrough:
            signIn.proxyLetThrough();
            continue;
        case Step::NextLookup:
            signIn.startNavigation();
            continue;
        case Step::Challenge:
            break;
        }
        const qsizetype askedBefore = asker.challenges.size();
        QAuthenticator authenticator = challenged(step.scheme, step.realm);

        const ProxyAnswer answer = signIn.answer(step.proxy, authenticator);

        // Labels failures with the step index.
        const QByteArray where = "step " + QByteArray::number(i);
        QVERIFY2(answer == step.answer, where);
        QCOMPARE(signIn.lastAnswer(), answer);
        QVERIFY2(asker.challenges.size() == askedBefore + (step.asked ? 1 : 0), where);
        if (step.asked) {
            // Calls are numbered from 1, so the expected typed number equals the asker's total
            // call count.
            QVERIFY2(asker.challenges.size() == step.asked, where);
            const ProxyChallenge &asked = asker.challenges.last();
            // The user sees the proxy as host:port.
            QCOMPARE(asked.proxy, u"%1:%2"_s.arg(step.proxy.hostName()).arg(step.proxy.port()));
            QCOMPARE(asked.realm, step.realm);
            QVERIFY2(asked.lastRefused == step.lastRefused, where);
        }
        QVERIFY2(authenticator.password() == step.sent,
                 where + ": " + authenticator.password().toUtf8());
        // The user "ann" is expected exactly when a password was sent, and a null user otherwise.
        QCOMPARE(authenticator.user(), step.sent.isEmpty() ? QString() : u"ann"_s);
    }
}

// The same sign-in first has no asker at all and then one that declines, and both challenges come
// without a let-through between them.
void TestProxySignIn::declinedWhenNobodyAnswers() {
    ProxySignIn signIn;
    QAuthenticator authenticator = challenged(QAuthenticatorPrivate::Basic, u"Office"_s);
    signIn.startNavigation();
    QCOMPARE(signIn.answer(Office, authenticator), ProxyAnswer::Declined);

    CountingAsker asker;
    asker.declines = true;
    signIn.setAsker(&asker);
    QCOMPARE(signIn.answer(Office, authenticator), ProxyAnswer::Declined);
    QCOMPARE(asker.challenges.size(), 1);
    // isNull shows that the password was never set, not even to an empty string.
    QVERIFY(authenticator.password().isNull());
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestProxySignIn)
#include "tst_proxysignin.moc"
