/*
 * Serves the tax service over a small HTTP/1 server that answers one request per connection and
 * then closes it. start() opens the listener, and each accepted socket feeds read(), which gathers
 * bytes in the socket's "buffer" property until head and body are complete. The request then waits
 * in m_queue, and drain() checks the secret and passes requests to the service one after another.
 * reply() writes the answer and sets the "taken" property, after which further input on that
 * socket is discarded.
 */
#include "tools/tax-middleware/TaxHttpServer.h"

#include "platform/base/Error.h"

#include <QCryptographicHash>
#include <QSslServer>
#include <QTimer>
#include <QUrl>

namespace tavrik::taxmw {

namespace {

// A status without a case still gets a phrase, so the status line is well formed whatever the
// service answers.
const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

// Compares digests, so that the time taken says nothing of how much of a guess was right.
bool sameSecret(const QByteArray& given, const QByteArray& expected)
{
    // Both digests are 32 bytes long whatever the inputs were, so the loop below runs the same
    // number of times for a short guess as for a long one.
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    // Differences are gathered with OR and tested only after the last byte; leaving the loop early
    // would bring the timing difference back.
    unsigned diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(char(a[i] ^ b[i]));
    return diff == 0;
}

} // namespace

TaxHttpServer::TaxHttpServer(TaxServerSettings settings, TaxService& service)
    : m_settings(std::move(settings)), m_service(service)
{
}

TaxHttpServer::~TaxHttpServer() = default;

void TaxHttpServer::start()
{
    // Repeats the check of ReadMiddlewareSettings for callers that fill in the settings
    // themselves.
    if (m_settings.secret.isEmpty())
        throw Error(QStringLiteral("the tax middleware needs a shared secret (Secret)"));
    if (m_settings.tls) {
        auto* s = new QSslServer;
        // The configuration has to be set before listen(), since it applies to the connections
        // that come in afterwards.
        s->setSslConfiguration(*m_settings.tls);
        m_server.reset(s);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    m_server->setMaxPendingConnections(m_settings.maxConnections);
    if (!m_server->listen(m_settings.address, m_settings.port))
        throw Error(QStringLiteral("the tax middleware cannot listen on %1:%2: %3")
                        .arg(m_settings.address.toString())
                        .arg(m_settings.port)
                        .arg(m_server->errorString()));
    // QSslServer queues a socket once its handshake is done, and this signal follows the queue;
    // newConnection could come too early for https.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            // The new socket is not yet a child of this object, so it is not counted: with a limit
            // of 2, the third open connection is aborted without an answer.
            if (findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).size() >=
                m_settings.maxConnections) {
                s->abort();
                s->deleteLater();
                continue;
            }
            // As a child the socket counts towards the limit above and is destroyed with this
            // object at the latest.
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            // A request that does not arrive whole in time is dropped.
            QTimer::singleShot(m_settings.requestTimeoutMs, s, [s] { s->abort(); });
        }
    });
}

quint16 TaxHttpServer::port() const
{
    // Gives 0 before start(), and afterwards the port really in use, also when the settings asked
    // for port 0.
    return m_server ? m_server->serverPort() : 0;
}

void TaxHttpServer::read(QTcpSocket* s)
{
    if (s->property("taken").toBool()) {
        s->readAll();
        return;
    }
    // A request may arrive in pieces, so each call joins the new bytes to those kept so far and
    // parses from the beginning.
    QByteArray buf = s->property("buffer").toByteArray() + s->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0) {
        // The limit also holds while the blank line is still awaited, otherwise a head without an
        // end would grow the buffer without bound.
        if (buf.size() > m_settings.maxHeadBytes)
            return reply(s, 413, "text/plain", "request head too large");
        s->setProperty("buffer", buf);
        return;
    }
    if (end > m_settings.maxHeadBytes)
        return reply(s, 413, "text/plain", "request head too large");
    // Splitting at the line feed leaves a carriage return on each line, which the trimmed() calls
    // remove.
    const QList<QByteArray> lines = buf.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // "POST /x HTTP/1.1" gives three parts; a doubled space gives an empty fourth one and is
    // refused.
    if (first.size() != 3 || !first[2].startsWith("HTTP/1."))
        return reply(s, 400, "text/plain", "bad request line");
    Pending p;
    p.socket = s;
    p.method = first[0];
    p.target = first[1];
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        // HTTP header names do not depend on case, so they are compared in lower case.
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            if (!ok || length < 0)
                return reply(s, 400, "text/plain", "bad content length");
        } else if (name == "transfer-encoding") {
            // The body is measured by Content-Length alone, so any transfer encoding is refused.
            return reply(s, 400, "text/plain", "chunked bodies are not taken");
        } else if (name == "authorization") {
            p.authorization = value;
        }
    }
    // The announced length is judged before the body is awaited, so a request that is too large is
    // refused on its head alone.
    if (length > m_settings.maxBodyBytes)
        return reply(s, 413, "text/plain", "request body too large");
    // The 4 is the blank line's "\r\n\r\n": with end at 120 and a length of 30, the request is
    // whole at 154 bytes. Without a Content-Length the length is 0 and the head is enough.
    if (buf.size() < end + 4 + length) {
        s->setProperty("buffer", buf);
        return;
    }
    p.body = buf.mid(end + 4, length);
    s->setProperty("buffer", QByteArray());
    // Set before drain(), so that another readyRead on this socket cannot queue the request twice.
    s->setProperty("taken", true);
    m_queue.append(p);
    drain();
}

void TaxHttpServer::drain()
{
    // If the service lets events run while it works, read() can get here again. That call returns
    // at once, and the loop already running picks up the request it queued.
    if (m_busy)
        return;
    m_busy = true;
    while (!m_queue.isEmpty()) {
        const Pending p = m_queue.takeFirst();
        if (!p.socket)
            continue;
        const QByteArray expected = "Bearer " + m_settings.secret.toUtf8();
        // The secret is checked before the target is looked at, so a caller without it learns
        // nothing about which paths exist.
        if (!sameSecret(p.authorization, expected)) {
            reply(p.socket, 401, "application/json; charset=utf-8",
                  TaxResult(0, QStringLiteral("access denied")));
            continue;
        }
        const QUrl url = QUrl::fromEncoded("http://localhost" + p.target);
        if (!url.isValid() || !p.target.startsWith('/')) {
            reply(p.socket, 400, "text/plain", "bad request target");
            continue;
        }
        const TaxAnswer a = m_service.handle(p.method, url.path(QUrl::FullyDecoded),
                                             QUrlQuery(url.query(QUrl::FullyEncoded)), p.body);
        // The socket is tested again because the station may have hung up while the service was
        // working.
        if (p.socket)
            reply(p.socket, a.status, a.contentType, a.body);
    }
    m_busy = false;
}

void TaxHttpServer::reply(QTcpSocket* s, int status, const QByteArray& contentType,
                          const QByteArray& body)
{
    s->setProperty("taken", true);
    s->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
             "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // disconnectFromHost() still sends what has been written before it closes, unlike abort(); the
    // disconnected signal then has the socket deleted.
    s->disconnectFromHost();
}

} // namespace tavrik::taxmw
