// A registry stand-in for tests of a whole program from outside, such as the Windows program
// under Wine: it serves canned pages on 127.0.0.1 and answers as an HTTP proxy, or serves them
// over https with the certificate and key given. As a proxy it can demand Basic credentials.
//
//   quorix_test_server [--tls CERTIFICATE KEY] [--proxy-credentials USER:PASSWORD]
//                      [--requests FILE] TARGET_PART=ANSWER ...
//
// With --requests it adds a line to FILE for each request: the protocol agreed through ALPN
// ("-" for none), the method, the target, the request line's version and the scheme of its
// Proxy-Authorization ("-" for none).
//
// Each argument answers requests whose target contains TARGET_PART (the first that matches
// wins) with ANSWER, one of:
//   STATUS                 an error of the three-digit STATUS
//   FILE                   the page in FILE, declared as UTF-8
//   FILE;charset=NAME      the page in FILE, declared as being in the charset NAME
//   deflate:FILE[;...]     the page packed, with Content-Encoding: deflate
//   gzip:FILE[;...]        the page in FILE, packed with gzip already, with Content-Encoding: gzip
//   redirect:URL           a redirect (302) to URL
//   407:CHALLENGE          407, asking for a proxy's credentials with CHALLENGE
//   endless                a page that never ends, in chunks
//   close                  the connection closed unanswered
// Prints the server's address, then serves until it is ended.
#include "localhttpserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTextStream>
#include <memory>

using namespace Qt::StringLiterals;
using quorix::test::LocalHttpServer;

namespace {

enum class Packing { None, Deflate, Gzip };

LocalHttpServer::Response pageFrom(QString file, Packing packing) {
    QByteArray charset = "utf-8"_ba;
    if (const qsizetype at = file.indexOf(u";charset="_s); at >= 0) {
        charset = file.sliced(at + 9).toLatin1();
        file.truncate(at);
    }
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly))
        qFatal("%s: %s", qPrintable(file), qPrintable(page.errorString()));
    const QByteArray body = page.readAll();
    LocalHttpServer::Response response = LocalHttpServer::page(
        packing == Packing::Deflate ? qCompress(body).sliced(4) // zlib data, without Qt's length
                                    : body,
        "text/html; charset="_ba + charset);
    if (packing == Packing::Deflate)
        response.headers.append({"Content-Encoding"_ba, "deflate"_ba});
    else if (packing == Packing::Gzip)
        response.headers.append({"Content-Encoding"_ba, "gzip"_ba});
    return response;
}

LocalHttpServer::Response responseFrom(const QString &answer) {
    if (answer == "endless"_L1)
        return LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}});
    if (answer == "close"_L1)
        return LocalHttpServer::withBehaviour(LocalHttpServer::Behaviour::Close);
    if (answer.startsWith("redirect:"_L1))
        return LocalHttpServer::redirect(answer.sliced(9).toUtf8());
    if (answer.startsWith("deflate:"_L1))
        return pageFrom(answer.sliced(8), Packing::Deflate);
    if (answer.startsWith("407:"_L1))
        return LocalHttpServer::proxyChallenge(answer.sliced(4).toUtf8());
    if (answer.startsWith("gzip:"_L1))
        return pageFrom(answer.sliced(5), Packing::Gzip);
    bool isStatus = false;
    const int status = answer.toInt(&isStatus);
    if (isStatus && answer.size() == 3)
        return LocalHttpServer::error(status, "Error"_ba);
    return pageFrom(answer, Packing::None);
}

QByteArray contentsOf(const QString &file) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        qFatal("%s: %s", qPrintable(file), qPrintable(source.errorString()));
    return source.readAll();
}

QSslConfiguration tlsWith(const QString &certificate, const QString &key) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(contentsOf(certificate)));
    tls.setPrivateKey(QSslKey(contentsOf(key), QSsl::Ec));
    return tls;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList routes = app.arguments().mid(1);
    std::unique_ptr<LocalHttpServer> server;
    if (routes.value(0) == "--tls"_L1 && routes.size() >= 3) {
        server = std::make_unique<LocalHttpServer>(tlsWith(routes[1], routes[2]));
        routes.remove(0, 3);
    } else {
        server = std::make_unique<LocalHttpServer>();
    }
    if (!server->isListening())
        qFatal("The test server could not listen on 127.0.0.1");
    if (routes.value(0) == "--proxy-credentials"_L1 && routes.size() >= 2) {
        const QString user = routes[1].section(u':', 0, 0);
        const QString password = routes[1].section(u':', 1);
        server->demandProxyAuthorization("Basic realm=\"Office\""_ba,
                                         LocalHttpServer::basicAuthorization(user, password));
        routes.remove(0, 2);
    }
    QFile requests;
    if (routes.value(0) == "--requests"_L1 && routes.size() >= 2) {
        requests.setFileName(routes[1]);
        if (!requests.open(QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered))
            qFatal("%s: %s", qPrintable(routes[1]), qPrintable(requests.errorString()));
        QObject::connect(
            server.get(), &LocalHttpServer::requestReceived, &requests,
            [&requests](const LocalHttpServer::Request &request) {
                const QByteArray protocol = request.protocol.isEmpty() ? "-"_ba : request.protocol;
                const QByteArray proxyAuthorization =
                    request.header("Proxy-Authorization"_ba).split(' ').first();
                requests.write(protocol + ' ' + request.method + ' ' + request.target + ' ' +
                               request.version + ' ' +
                               (proxyAuthorization.isEmpty() ? "-"_ba : proxyAuthorization) + '\n');
            });
        routes.remove(0, 2);
    }
    for (const QString &route : std::as_const(routes)) {
        const qsizetype equals = route.indexOf(u'=');
        if (equals <= 0)
            qFatal("Not TARGET_PART=ANSWER: %s", qPrintable(route));
        server->respond(route.left(equals).toUtf8(), responseFrom(route.mid(equals + 1)));
    }
    QTextStream(stdout) << server->url() << Qt::endl;
    return app.exec();
}
