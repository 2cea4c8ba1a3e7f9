#pragma once

// A certificate for 127.0.0.1 made by openssl when a test starts, signed by nobody the system
// trusts: a fake peer serves https with it, and a client trusts it only when told to (its
// certificate given as the deployment's own authority). `made` is false without openssl.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tavrik::test {

struct TestCertificate
{
    QString certificateFile() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QTemporaryDir dir;
    QSslConfiguration server;
    QList<QSslCertificate> authority;
    bool made = false;
    TestCertificate()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            return;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                 "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return;
        QFile k(key), c(cert);
        if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly))
            return;
        server = QSslConfiguration::defaultConfiguration();
        server.setPrivateKey(QSslKey(k.readAll(), QSsl::Rsa));
        authority = QSslCertificate::fromPath(cert, QSsl::Pem);
        if (authority.isEmpty())
            return;
        server.setLocalCertificate(authority.value(0));
        server.setPeerVerifyMode(QSslSocket::VerifyNone);
        made = true;
    }
};

} // namespace tavrik::test
