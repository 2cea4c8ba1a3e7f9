#pragma once

// The middleware's HTTP/1.1 front: one request per connection, answered and closed. Requests
// are bounded (head, body, time to arrive) and accepted only with the installation's shared
// secret ("Authorization: Bearer <secret>"); plain http or https with a certificate of the
// installation. Requests are answered one at a time in arrival order: an answer that waits on
// the taxpayers' system waits in a local event loop, and a request that arrives meanwhile is
// queued behind it rather than run inside it.

#include "tools/tax-middleware/TaxService.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace tavrik::taxmw {

struct TaxServerSettings
{
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0; // 0: one the system gives
    QString secret;   // required
    std::optional<QSslConfiguration> tls;
    int maxHeadBytes = 16 * 1024;
    int maxBodyBytes = 1 << 20;
    int requestTimeoutMs = 30000;
    int maxConnections = 64;
};

class TaxHttpServer : public QObject
{
public:
    TaxHttpServer(TaxServerSettings settings, TaxService& service);
    ~TaxHttpServer() override;
    // Raises Error when the secret is missing or the address cannot be listened on.
    void start();
    quint16 port() const;
    QString scheme() const
    {
        return m_settings.tls ? QStringLiteral("https") : QStringLiteral("http");
    }

private:
    struct Pending
    {
        QPointer<QTcpSocket> socket;
        QByteArray method, target, authorization, body;
    };
    void read(QTcpSocket* s);
    void reply(QTcpSocket* s, int status, const QByteArray& contentType, const QByteArray& body);
    void drain();

    TaxServerSettings m_settings;
    TaxService& m_service;
    std::unique_ptr<QTcpServer> m_server;
    QList<Pending> m_queue;
    bool m_busy = false;
};

} // namespace tavrik::taxmw
