// A registry stand-in for tests of a whole program from outside, such as the Windows program
// under Wine: it serves canned pages on 127.0.0.1 and answers as an HTTP proxy, or serves them
// over https with the certificate and key given. As a proxy it can demand Basic credentials.
//
//   quorix_test_server [--tls CERTIFICATE KEY] [--proxy-credentials USER:PASSWORD]
//                      TARGET_PART=ANSWER ...
//
// Each argument answers requests whose target contains TARGET_PART (the first that matches
// wins) with ANSWER, one of:
//   STATUS                 an error of the three-digit STATUS
//   FILE                   the page in FILE, declared as UTF-8
//   FILE;charset=NAME      the page in FILE, declared as being in the charset NAME
//   deflate:FILE[;...]     the page packed, with Content-Encoding: deflate
//   redirect:URL           a redirect (302) to URL
//   endless                a page that never ends, in chunks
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

LocalHttpServer::Response pageFrom(QString file, bool deflate) {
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
        deflate ? qCompress(body).sliced(4) : body, // zlib data, without Qt's length in front
        "text/html; charset="_ba + charset);
    if (deflate)
        response.headers.append({"Content-Encoding"_ba, "deflate"_ba});
    return response;
}

LocalHttpServer::Response responseFrom(const QString &answer) {
    if (answer == "endless"_L1)
        return LocalHttpServer::endless({{"Transfer-Encoding"_ba, "chunked"_ba}});
    if (answer.startsWith("redirect:"_L1))
        return LocalHttpServer::redirect(answer.sliced(9).toUtf8());
    if (answer.startsWith("deflate:"_L1))
        return pageFrom(answer.sliced(8), true);
    bool isStatus = false;
    const int status = answer.toInt(&isStatus);
    if (isStatus && answer.size() == 3)
        return LocalHttpServer::error(status, "Error"_ba);
    return pageFrom(answer, false);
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
    for (const QString &route : std::as_const(routes)) {
        const qsizetype equals = route.indexOf(u'=');
        if (equals <= 0)
            qFatal("Not TARGET_PART=ANSWER: %s", qPrintable(route));
        server->respond(route.left(equals).toUtf8(), responseFrom(route.mid(equals + 1)));
    }
    QTextStream(stdout) << server->url() << Qt::endl;
    return app.exec();
}
