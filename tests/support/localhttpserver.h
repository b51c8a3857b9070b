#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <chrono>
#include <utility>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace quorix::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests. It answers each request with the canned
// response of the first target part it contains, or the default response (404). As an HTTP
// proxy it sees absolute targets such as "http://ws.arin.net/cgi-bin/whois.pl?q=1", and a
// CONNECT, unless a route names its target ("<host>:<port>"), opens a tunnel to that port on
// 127.0.0.1, whatever the host. It can demand proxy credentials first.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Complete, // the whole response, then the connection closes
        Silent,   // reads the request and never answers
        Drip,     // the head, then the body one byte per dripInterval
        Close,    // closes the connection without answering
        Endless,  // the head, then the body over and over, as fast as the client takes it
    };

    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Response {
        int status = 200;
        QByteArray reason = QByteArrayLiteral("OK");
        Headers headers;
        QByteArray body;
        Behaviour behaviour = Behaviour::Complete;
        std::chrono::milliseconds dripInterval{50};
    };

    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray version;  // of the request line, "HTTP/1.1"
        QByteArray protocol; // agreed through ALPN; empty without TLS, or when none was
        Headers headers;
        // The first value of a header, its name matched in any case.
        QByteArray header(const QByteArray &name) const;
    };

    static Response page(const QByteArray &body,
                         const QByteArray &contentType = QByteArrayLiteral("text/html"));
    static Response redirect(const QByteArray &location, int status = 302);
    static Response error(int status, const QByteArray &reason);
    // 407, asking for a proxy's credentials with the challenge as Proxy-Authenticate.
    static Response proxyChallenge(const QByteArray &challenge);
    // A page of about 1 KB, so a drip at the default pace lasts close to a minute.
    static Response withBehaviour(Behaviour behaviour);
    // A page that never ends, declared with the headers given (for example a huge
    // Content-Length, or chunked Transfer-Encoding, which it then keeps to).
    static Response endless(const Headers &headers);

    // Listens on 127.0.0.1 at a free port.
    explicit LocalHttpServer(QObject *parent = nullptr);
    // Serves https with the certificate and key of the configuration, offering h2 and http/1.1
    // through ALPN as web servers do; it speaks HTTP/1.1 only, so a client that takes h2 fails.
    explicit LocalHttpServer(const QSslConfiguration &tls, QObject *parent = nullptr);

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    QString url(const QString &path = {}) const;

    // From now on a request whose Proxy-Authorization does not start with accepted gets 407 with
    // the challenge as Proxy-Authenticate; an empty challenge ends the demand.
    void demandProxyAuthorization(const QByteArray &challenge, const QByteArray &accepted);
    // The same, with the challenges in turn, one per 407, as a proxy that changes its mind.
    void demandProxyAuthorization(const QList<QByteArray> &challenges, const QByteArray &accepted);
    // The Proxy-Authorization of a Basic challenge answered with the user and password.
    static QByteArray basicAuthorization(const QString &user, const QString &password);

    // Replaces the response of a target part given before.
    void respond(const QByteArray &targetPart, const Response &response);
    void setDefaultResponse(const Response &response);
    const QList<Request> &requests() const { return m_requests; }

    // A port on 127.0.0.1 with nothing listening, for refused connections.
    static quint16 unusedPort();

signals:
    void requestReceived(const quorix::test::LocalHttpServer::Request &request);

private:
    LocalHttpServer(QTcpServer *server, QString scheme, QObject *parent);
    void accept();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Response &response);
    void tunnel(QTcpSocket *socket, const QByteArray &target);
    // The response of the first target part the target contains.
    const Response *routeFor(const QByteArray &target) const;

    QTcpServer *m_server;
    QString m_scheme;
    QList<std::pair<QByteArray, Response>> m_routes;
    Response m_default = error(404, QByteArrayLiteral("Not Found"));
    QList<Request> m_requests;
    QList<QByteArray> m_proxyChallenges;
    qsizetype m_challengesSent = 0;
    QByteArray m_acceptedAuthorization;
};

// Sends this process's fetches through a proxy on 127.0.0.1, for http and https alike. Linux
// takes it from http_proxy and https_proxy, as the desktop hands them over; Windows from its
// Internet settings, which the tests leave alone. Call it after the fetcher is made, for the
// fetcher takes the system's settings.
void useHttpProxy(quint16 port);

// The proxy useHttpProxy sets, as the fetcher then finds it.
inline QNetworkProxy httpProxyAt(quint16 port) {
    return {QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port};
}

} // namespace quorix::test
