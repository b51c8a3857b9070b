#pragma once

#include "failure.h"
#include "proxycredentials.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// The words of a load that failed: what happened goes in, the Failure the user reads comes out.
// Nothing here touches the network, so each wording is tested on its own.
namespace quorix::loadfailure {

// The number of a failure to sign in to a proxy: the status a proxy answers with.
constexpr qint32 ProxyAuthenticationRequired = 407;

// How a load that reached its end came out.
struct Outcome {
    QUrl address; // where it ended, after redirects
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;   // Qt's words for the error
    int status = 0;      // the HTTP status; 0 without an answer
    QByteArray reason;   // the HTTP reason phrase
    bool packed = false; // the page came with a Content-Encoding
    QList<QSslError> certificateErrors;
    std::optional<QNetworkProxy> proxy; // the one the request went through
    ProxyAnswer signIn = ProxyAnswer::NobodyAsked;
};

// None when the load brought a page.
std::optional<Failure> of(const Outcome &outcome);

Failure notAWebAddress(const QString &address);

// The deadline passed: before anything arrived (at the proxy if there is one, otherwise at the
// server), or while the page came in.
Failure deadlinePassed(const QUrl &address, const std::optional<QNetworkProxy> &proxy,
                       bool answered, std::chrono::milliseconds deadline);

Failure pageTooLarge(const QUrl &address, qint64 maxPageBytes);

// The proxy would not let Quorix through without credentials, as the sign-in ended.
Failure signInFailed(const QNetworkProxy &proxy, ProxyAnswer signIn);

// A server that is not the request's proxy asked for a proxy's credentials.
Failure notTheProxy(const QUrl &address);

} // namespace quorix::loadfailure
