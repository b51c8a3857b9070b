#pragma once

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTest>

// The https registry stand-ins that the tests' fixture (tls-servers.sh) starts on this machine,
// one per certificate in tls/: "registries" for the registries' hosts from the test authority,
// "other-host" for another host, "expired", and "untrusted" from an authority nobody trusts.
// Their certificates name the registries' hosts, so they are reached through a proxy's tunnel
// (useHttpProxy), which leads to 127.0.0.1 whatever the host. Each answers
//   a target with 193.0.0.1   with tests/pages/ripe.html
//   /gzipped                  the same page packed with gzip
//   /to-https                 a redirect to the first, on the same server
//   /to-http                  a redirect to the first, at http://www.ripe.net
//   /closes                   by closing the connection unanswered
//   /asks-for-proxy-credentials, /asks-for-ntlm
//                             407, as a proxy asks for Basic credentials, or NTLM
class TlsServers {
public:
    // One line per request: the protocol agreed through ALPN ("-" for none), method, target,
    // the request line's version and the scheme of its Proxy-Authorization ("-" for none).
    struct Request {
        QByteArray protocol;
        QByteArray method;
        QByteArray target;
        QByteArray version;
        QByteArray proxyAuthorization;
    };

    TlsServers() {
        QFile ports(qEnvironmentVariable("QUORIX_TLS_SERVERS"));
        if (!ports.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        m_folder = QFileInfo(ports).absolutePath();
        while (!ports.atEnd()) {
            const QList<QByteArray> line = ports.readLine().trimmed().split(' ');
            if (line.size() == 2)
                m_ports.insert(QString::fromLatin1(line[0]), line[1].toUShort());
        }
    }

    bool areThere() const { return !m_ports.isEmpty(); }
    quint16 port(const QString &name) const { return m_ports.value(name); }

    // "https://www.ripe.net:<port of the server>" followed by the path.
    QString url(const QString &name, const QString &path) const {
        return QStringLiteral("https://www.ripe.net:%1%2").arg(port(name)).arg(path);
    }

    // What the server has been asked, from the first request on.
    QList<Request> requests(const QString &name) const {
        QList<Request> requests;
        QFile log(m_folder + u'/' + name + QStringLiteral(".requests"));
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return requests;
        while (!log.atEnd()) {
            const QList<QByteArray> fields = log.readLine().trimmed().split(' ');
            if (fields.size() == 5)
                requests.append({fields[0], fields[1], fields[2], fields[3], fields[4]});
        }
        return requests;
    }

    // This process trusts the test authority, as a company's machines trust its own authority.
    static bool trustTestAuthority() {
        const QList<QSslCertificate> authority =
            QSslCertificate::fromPath(qEnvironmentVariable("QUORIX_TEST_AUTHORITY"));
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificates(authority);
        QSslConfiguration::setDefaultConfiguration(trusting);
        return !authority.isEmpty();
    }

private:
    QString m_folder;
    QHash<QString, quint16> m_ports;
};

// Skips the test, or its row, when the fixture started no https stand-ins; otherwise this process
// trusts their authority from now on.
#define TRUST_TLS_SERVERS_OR_SKIP(servers)                                                         \
    do {                                                                                           \
        if (!(servers).areThere())                                                                 \
            QSKIP("no https stand-ins: the test's fixture starts them");                           \
        QVERIFY(TlsServers::trustTestAuthority());                                                 \
    } while (false)
