/*
 * Turns the settings file into the structure the middleware starts from: where the databases are,
 * how to listen, and which upstream to call. ReadMiddlewareSettings works through the sections in
 * that order and throws Error at the first value it cannot accept, so a caller gets either a
 * complete structure or none. A few numbers fall back to a default instead of raising. readPem
 * supplies the certificate and key bytes.
 */
#include "tools/tax-middleware/MiddlewareSettings.h"

#include "platform/station/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSslKey>

namespace tavrik::taxmw {

namespace {

// Reads at most 1 << 20 bytes (1 MiB). An empty path cannot be opened either, so a Certificate
// without a PrivateKey ends in this error.
QByteArray readPem(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 cannot be read").arg(path));
    return f.read(1 << 20);
}

} // namespace

MiddlewareSettings ReadMiddlewareSettings(const app::IniFile& ini, const QString& folder)
{
    MiddlewareSettings m;
    const QString server = QStringLiteral("Server");
    const auto engine =
        db::parseEngine(ini.value(server, QStringLiteral("Engine"), QStringLiteral("sqlite")));
    if (!engine)
        throw Error(QStringLiteral("unknown engine in [Server] Engine"));
    m.database.engine = *engine;
    QString data = ini.value(server, QStringLiteral("DataFolder"), QStringLiteral("."));
    // A relative DataFolder counts from folder, not from the process's current directory: "data"
    // with folder /srv/shop gives /srv/shop/data. An absolute one is kept as it is.
    m.database.dataFolder = QDir(folder).absoluteFilePath(data);
    m.database.pgDatabase = ini.value(server, QStringLiteral("Database"), QStringLiteral("tavrik"));
    m.database.host = ini.value(server, QStringLiteral("Host"));
    bool ok = false;
    const int pgPort =
        ini.value(server, QStringLiteral("ServerPort"), QStringLiteral("5432")).toInt(&ok);
    // Text that is not a number leaves the port that ConnectionSettings started with, whereas a
    // bad listening Port further down raises.
    if (ok)
        m.database.port = pgPort;
    // The user name and password are taken over only for exactly this value; otherwise both keep
    // their initial state.
    if (ini.value(server, QStringLiteral("Authentication")) == u"auServer") {
        m.database.user = ini.value(server, QStringLiteral("UserName"));
        m.database.password = ini.value(server, QStringLiteral("Password"));
    }

    const QString sec = QStringLiteral("TaxMiddleware");
    m.server.secret = ini.value(QStringLiteral("Tax"), QStringLiteral("Secret"));
    if (m.server.secret.isEmpty())
        throw Error(QStringLiteral("[Tax] Secret is not set: the middleware takes requests only "
                                   "from stations that know it"));
    const QString listen = ini.value(sec, QStringLiteral("Listen")).trimmed();
    // setAddress() takes a numeric IPv4 or IPv6 address, so a host name such as "localhost" is
    // refused. An empty Listen keeps the address the structure began with.
    if (!listen.isEmpty() && !m.server.address.setAddress(listen))
        throw Error(QStringLiteral("[TaxMiddleware] Listen is not an address: %1").arg(listen));
    const int port = ini.value(sec, QStringLiteral("Port"), QStringLiteral("8085")).toInt(&ok);
    // 0 is let through: the system then picks a free port, which TaxHttpServer::port() reports.
    if (!ok || port < 0 || port > 65535)
        throw Error(QStringLiteral("[TaxMiddleware] Port is not a port"));
    m.server.port = quint16(port);
    const QString cert = ini.value(sec, QStringLiteral("Certificate")).trimmed();
    // Without a certificate server.tls is not touched here, and TaxHttpServer::start() chooses
    // between https and http by whether it is set.
    if (!cert.isEmpty()) {
        const QList<QSslCertificate> chain = QSslCertificate::fromData(readPem(cert), QSsl::Pem);
        // The key is read as an RSA key without a passphrase; any other kind comes out null and is
        // refused below.
        const QSslKey key(readPem(ini.value(sec, QStringLiteral("PrivateKey")).trimmed()),
                          QSsl::Rsa, QSsl::Pem);
        if (chain.isEmpty() || key.isNull())
            throw Error(QStringLiteral("[TaxMiddleware] Certificate or PrivateKey is not usable"));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        m.server.tls = tls;
    }

    // Case and outer spaces do not matter, but any other word, a misspelt one included, means the
    // real upstream, whose address is then checked below.
    m.simulated = ini.value(sec, QStringLiteral("Upstream")).trimmed().toLower() == u"simulated";
    m.upstream.address = ini.value(sec, QStringLiteral("UpstreamAddress")).trimmed();
    m.upstream.token = ini.value(sec, QStringLiteral("UpstreamToken"));
    m.upstream.http.connectTimeoutMs = 10000;
    m.upstream.http.readTimeoutMs = 30000;
    // Zero, negative or unreadable values give 60000 and large ones are capped: 45000 stays 45000,
    // 0 becomes 60000, 900000 becomes 600000.
    const int deadline =
        ini.value(sec, QStringLiteral("UpstreamDeadlineMs"), QStringLiteral("60000")).toInt(&ok);
    m.upstream.http.deadlineMs = ok && deadline > 0 ? qMin(deadline, 600000) : 60000;
    const QString ca = ini.value(sec, QStringLiteral("UpstreamCaCertificates")).trimmed();
    if (!ca.isEmpty())
        m.upstream.http.extraCaCertificates = net::ReadCaCertificates(ca);
    if (!m.simulated) {
        // CheckUrl() answers an empty string for a usable address and otherwise the reason, which
        // goes into the message. A simulated upstream needs no address.
        const QString why = net::CheckUrl(QUrl(m.upstream.address), false);
        if (!why.isEmpty())
            throw Error(QStringLiteral("[TaxMiddleware] UpstreamAddress: ") + why);
    }
    return m;
}

} // namespace tavrik::taxmw
