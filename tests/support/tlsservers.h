#pragma once

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// The https registry stand-ins that the tests' fixture (tls-servers.sh) starts on this machine,
// one per certificate in tls/: "registries" for the registries' hosts from the test authority,
// "other-host" for another host, "expired", and "untrusted" from an authority nobody trusts.
class TlsServers {
public:
    TlsServers() {
        QFile ports(qEnvironmentVariable("QUORIX_TLS_SERVERS"));
        if (!ports.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        while (!ports.atEnd()) {
            const QList<QByteArray> line = ports.readLine().trimmed().split(' ');
            if (line.size() == 2)
                m_ports.insert(QString::fromLatin1(line[0]), line[1].toUShort());
        }
    }

    bool areThere() const { return !m_ports.isEmpty(); }
    quint16 port(const QString &name) const { return m_ports.value(name); }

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
    QHash<QString, quint16> m_ports;
};
