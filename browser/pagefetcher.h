#pragma once

#include "allocator.h"
#include "browsercontrol.h"
#include "failure.h"
#include "proxysignin.h"

#include <QList>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QNetworkRequest;

namespace quorix {

class PageDecoder;

// Loads one web page at a time, standing in for an embedded browser control: navigate to an
// address, wait for DownloadComplete, then read where the load ended and what it brought.
// DownloadComplete comes once per navigation, always later through the event loop.
class PageFetcher : public BrowserControl {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds Deadline{30};      // a whole fetch ends within this
    static constexpr qint64 MaxPageBytes = 32 * 1024 * 1024; // after content decoding
    static constexpr int MaxRedirects = 20;
    static constexpr qint64 ReadBufferBytes = 256 * 1024; // Qt's, ahead of the page's own
    // The pieces a download comes in are reused from the heap (tuneAllocator).
    static_assert(ReadBufferBytes < MappedBlockBytes);

    explicit PageFetcher(QObject *parent = nullptr);
    ~PageFetcher() override;

    // Returns at once; a navigation still running is dropped without a completion.
    void Navigate(const QString &address) override;
    // The final address after redirects; the address asked for when the load failed.
    QString LocationURL() const override;
    // Throws the Failure of a load that failed.
    QString innerhtml() const override;
    // Applies from the next navigation on.
    void setDeadline(std::chrono::milliseconds deadline);
    // Who is asked when a proxy wants credentials; without one the load fails at the proxy.
    void setProxyCredentialsAsker(ProxyCredentialsAsker *asker);

private:
    QNetworkAccessManager &network();
    void send(const QNetworkRequest &request);
    void proxyWantsCredentials(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void requestSent();
    void headersArrived();
    void bodyArrived();
    void loadFinished();
    void decodeSlices();
    void deadlinePassed();
    void pageTooLarge();
    void stopLoad();
    void fail(Failure failure);
    void failLater(Failure failure);
    void completeLater();

    QNetworkAccessManager *m_network = nullptr;
    ProxySignIn m_signIn;
    QNetworkReply *m_reply = nullptr;
    bool m_answered = false; // the server has sent the head of its answer
    // Times the request went out, and the times the fetcher itself had it go out (the start,
    // each redirect, each answer to a challenge): more sends are Qt's own answers. Counted
    // rather than paired, as Qt tells of a send later, on its way between threads.
    int m_sends = 0;
    int m_sendsOfOurs = 0;
    int m_sendsOfQt = 0;
    std::optional<QNetworkProxy> m_challenger; // the proxy that asked last
    QByteArray m_body;
    std::unique_ptr<PageDecoder> m_decoder;
    QTimer m_decodeTimer;
    QTimer m_deadlineTimer;
    std::chrono::milliseconds m_deadline = Deadline;
    std::chrono::milliseconds m_loadDeadline = Deadline; // of the navigation under way
    quint64 m_navigation = 0;
    QString m_location;
    QString m_markup;
    std::optional<Failure> m_failure;
    QList<QSslError> m_certificateErrors; // of the load under way
};

} // namespace quorix
