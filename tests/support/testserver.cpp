// A registry stand-in for tests of a whole program from outside, such as the Windows program
// under Wine: it serves canned pages on 127.0.0.1 and answers as an HTTP proxy.
//
//   quorix_test_server TARGET_PART=PAGE_FILE | TARGET_PART=STATUS ...
//
// Each argument answers requests whose target contains TARGET_PART, with the UTF-8 page in
// PAGE_FILE or with an error of the three-digit STATUS. Prints the server's address, then serves
// until it is ended.
#include "localhttpserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;
using quorix::test::LocalHttpServer;

namespace {

LocalHttpServer::Response responseFrom(const QString &source) {
    bool isStatus = false;
    const int status = source.toInt(&isStatus);
    if (isStatus && source.size() == 3)
        return LocalHttpServer::error(status, "Error"_ba);
    QFile page(source);
    if (!page.open(QIODevice::ReadOnly))
        qFatal("%s: %s", qPrintable(source), qPrintable(page.errorString()));
    return LocalHttpServer::page(page.readAll(), "text/html; charset=utf-8"_ba);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    LocalHttpServer server;
    if (!server.isListening())
        qFatal("The test server could not listen on 127.0.0.1");
    for (const QString &route : app.arguments().mid(1)) {
        const qsizetype equals = route.indexOf(u'=');
        if (equals <= 0)
            qFatal("Not TARGET_PART=PAGE_FILE or TARGET_PART=STATUS: %s", qPrintable(route));
        server.respond(route.left(equals).toUtf8(), responseFrom(route.mid(equals + 1)));
    }
    QTextStream(stdout) << server.url() << Qt::endl;
    return app.exec();
}
