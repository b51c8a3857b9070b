#include "localhttpserver.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorix::test {

namespace {

bool hasHeader(const LocalHttpServer::Response &response, const QByteArray &name) {
    return std::any_of(response.headers.begin(), response.headers.end(), [&](const auto &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// A body goes out a piece at a time, as the client takes it.
constexpr qsizetype BodyPieceBytes = 256 * 1024;

// The body's length unless the response declares its own length or framing.
QByteArray head(const LocalHttpServer::Response &response) {
    QByteArray text =
        "HTTP/1.1 "_ba + QByteArray::number(response.status) + ' ' + response.reason + "\r\n"_ba;
    for (const auto &[name, value] : response.headers)
        text += name + ": "_ba + value + "\r\n"_ba;
    if (!hasHeader(response, "Content-Length"_ba) && !hasHeader(response, "Transfer-Encoding"_ba))
        text += "Content-Length: "_ba + QByteArray::number(response.body.size()) + "\r\n"_ba;
    return text + "Connection: close\r\n\r\n"_ba;
}

} // namespace

QByteArray LocalHttpServer::Request::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

LocalHttpServer::Response LocalHttpServer::page(const QByteArray &body,
                                                const QByteArray &contentType) {
    Response response;
    response.headers = {{"Content-Type"_ba, contentType}};
    response.body = body;
    return response;
}

LocalHttpServer::Response LocalHttpServer::proxyChallenge(const QByteArray &challenge) {
    Response demand = error(407, "Proxy Authentication Required"_ba);
    demand.headers.append({"Proxy-Authenticate"_ba, challenge});
    return demand;
}

LocalHttpServer::Response LocalHttpServer::redirect(const QByteArray &location, int status) {
    Response response;
    response.status = status;
    response.reason = "Redirect"_ba;
    response.headers = {{"Location"_ba, location}};
    return response;
}

LocalHttpServer::Response LocalHttpServer::error(int status, const QByteArray &reason) {
    Response response;
    response.status = status;
    response.reason = reason;
    response.headers = {{"Content-Type"_ba, "text/html"_ba}};
    response.body = "<html><body><h1>"_ba + reason + "</h1></body></html>"_ba;
    return response;
}

LocalHttpServer::Response LocalHttpServer::withBehaviour(Behaviour behaviour) {
    Response response = page("<html><body>"_ba + QByteArray(1000, '.') + "</body></html>"_ba);
    response.behaviour = behaviour;
    return response;
}

LocalHttpServer::Response LocalHttpServer::endless(const Headers &headers) {
    Response response = page(QByteArray(64 * 1024, 'x'));
    response.headers += headers;
    response.behaviour = Behaviour::Endless;
    return response;
}

LocalHttpServer::LocalHttpServer(QObject *parent)
    : LocalHttpServer(new QTcpServer, u"http"_s, parent) {}

LocalHttpServer::LocalHttpServer(const QSslConfiguration &tls, QObject *parent)
    : LocalHttpServer(new QSslServer, u"https"_s, parent) {
    QSslConfiguration offering = tls;
    offering.setAllowedNextProtocols(
        {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    static_cast<QSslServer *>(m_server)->setSslConfiguration(offering);
}

LocalHttpServer::LocalHttpServer(QTcpServer *server, QString scheme, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_scheme(std::move(scheme)) {
    m_server->setParent(this);
    // A TLS server offers a connection only once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::accept);
    m_server->listen(QHostAddress::LocalHost, 0);
}

bool LocalHttpServer::isListening() const {
    return m_server->isListening();
}

quint16 LocalHttpServer::port() const {
    return m_server->serverPort();
}

QString LocalHttpServer::url(const QString &path) const {
    return u"%1://127.0.0.1:%2%3"_s.arg(m_scheme).arg(port()).arg(path);
}

void LocalHttpServer::respond(const QByteArray &targetPart, const Response &response) {
    for (auto &[part, routed] : m_routes) {
        if (part == targetPart) {
            routed = response;
            return;
        }
    }
    m_routes.append({targetPart, response});
}

void LocalHttpServer::demandProxyAuthorization(const QByteArray &challenge,
                                               const QByteArray &accepted) {
    demandProxyAuthorization(challenge.isEmpty() ? QList<QByteArray>() : QList{challenge},
                             accepted);
}

void LocalHttpServer::demandProxyAuthorization(const QList<QByteArray> &challenges,
                                               const QByteArray &accepted) {
    m_proxyChallenges = challenges;
    m_challengesSent = 0;
    m_acceptedAuthorization = accepted;
}

QByteArray LocalHttpServer::basicAuthorization(const QString &user, const QString &password) {
    return "Basic "_ba + (user + u':' + password).toUtf8().toBase64();
}

void LocalHttpServer::setDefaultResponse(const Response &response) {
    m_default = response;
}

quint16 LocalHttpServer::unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void LocalHttpServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void LocalHttpServer::readRequest(QTcpSocket *socket) {
    const QByteArray received = socket->peek(socket->bytesAvailable());
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->read(end + 4);
    socket->disconnect(this); // one request per connection

    const QList<QByteArray> lines = received.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    if (const auto *tls = qobject_cast<QSslSocket *>(socket))
        request.protocol = tls->sslConfiguration().nextNegotiatedProtocol();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    m_requests.append(request);
    const Response *routed = routeFor(request.target);
    if (!m_proxyChallenges.isEmpty() &&
        !request.header("Proxy-Authorization"_ba).startsWith(m_acceptedAuthorization)) {
        answer(socket,
               proxyChallenge(m_proxyChallenges[m_challengesSent++ % m_proxyChallenges.size()]));
    } else if (request.method == "CONNECT"_ba && !routed) {
        tunnel(socket, request.target);
    } else {
        answer(socket, routed ? *routed : m_default);
    }
    emit requestReceived(request);
}

void LocalHttpServer::answer(QTcpSocket *socket, const Response &response) {
    switch (response.behaviour) {
    case Behaviour::Complete: {
        socket->write(head(response));
        // As a web server sends a file: a large page costs the server no copies of its own
        // size before its first byte.
        connect(socket, &QTcpSocket::bytesWritten, socket,
                [socket, body = response.body, sent = qsizetype(0)]() mutable {
                    while (sent < body.size() && socket->bytesToWrite() < BodyPieceBytes) {
                        const qsizetype size = std::min(BodyPieceBytes, body.size() - sent);
                        socket->write(body.constData() + sent, size);
                        sent += size;
                    }
                    if (sent == body.size() && socket->state() == QAbstractSocket::ConnectedState)
                        socket->disconnectFromHost();
                });
        break;
    }
    case Behaviour::Silent:
        break;
    case Behaviour::Close:
        socket->disconnectFromHost();
        break;
    case Behaviour::Drip: {
        socket->write(head(response));
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket,
                [socket, timer, body = response.body, sent = qsizetype(0)]() mutable {
                    if (sent == body.size()) {
                        timer->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid(sent++, 1));
                });
        timer->start(response.dripInterval);
        break;
    }
    case Behaviour::Endless: {
        socket->write(head(response));
        const QByteArray piece = hasHeader(response, "Transfer-Encoding"_ba)
                                     ? QByteArray::number(response.body.size(), 16) + "\r\n"_ba +
                                           response.body + "\r\n"_ba
                                     : response.body;
        // Only a little is queued at a time, so the server itself stays small.
        const auto feed = [socket, piece] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * piece.size())
                socket->write(piece);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        feed();
        break;
    }
    }
}

// Whatever host the target names, the tunnel leads to 127.0.0.1: tests talk to this machine only.
void LocalHttpServer::tunnel(QTcpSocket *socket, const QByteArray &target) {
    auto *server = new QTcpSocket(socket);
    const auto relay = [](QTcpSocket *from, QTcpSocket *to) {
        connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
        connect(from, &QTcpSocket::disconnected, to, &QTcpSocket::disconnectFromHost);
    };
    connect(server, &QTcpSocket::connected, socket, [socket, server, relay] {
        socket->write("HTTP/1.1 200 Connection established\r\n\r\n"_ba);
        relay(socket, server);
        relay(server, socket);
        server->write(socket->readAll());
    });
    connect(server, &QTcpSocket::errorOccurred, socket, [socket, server] {
        if (server->state() != QAbstractSocket::ConnectedState)
            socket->disconnectFromHost();
    });
    server->connectToHost(QHostAddress::LocalHost,
                          target.mid(target.lastIndexOf(':') + 1).toUShort());
}

const LocalHttpServer::Response *LocalHttpServer::routeFor(const QByteArray &target) const {
    for (const auto &[part, response] : m_routes) {
        if (target.contains(part))
            return &response;
    }
    return nullptr;
}

void useHttpProxy(quint16 port) {
#ifdef Q_OS_WIN
    QNetworkProxy::setApplicationProxy(httpProxyAt(port));
#else
    const QByteArray proxy = "http://127.0.0.1:"_ba + QByteArray::number(port);
    qputenv("http_proxy", proxy);
    qputenv("https_proxy", proxy);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
#endif
}

} // namespace quorix::test
