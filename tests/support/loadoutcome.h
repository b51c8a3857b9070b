#pragma once

#include "loadfailure.h"

// Outcomes of loads, to have the words of their failures from quorix::loadfailure::of, which
// tst_loadfailure checks word for word.
namespace quorix::test {

// A load of the address that ended in Qt's error, with Qt's words for it.
inline loadfailure::Outcome endedIn(const QUrl &address, QNetworkReply::NetworkError error,
                                    const QString &qtsWords = {}) {
    loadfailure::Outcome outcome;
    outcome.address = address;
    outcome.error = error;
    outcome.errorText = qtsWords;
    return outcome;
}

// A load of the address that the server answered with the status.
inline loadfailure::Outcome answeredWith(const QUrl &address, int status,
                                         const QByteArray &reason) {
    loadfailure::Outcome outcome;
    outcome.address = address;
    outcome.status = status;
    outcome.reason = reason;
    return outcome;
}

inline loadfailure::Outcome throughProxy(loadfailure::Outcome outcome, const QNetworkProxy &proxy) {
    outcome.proxy = proxy;
    return outcome;
}

// The failure as Quorix words it; the outcome must be one.
inline Failure wordedFailure(const loadfailure::Outcome &outcome) {
    return *loadfailure::of(outcome);
}

} // namespace quorix::test
