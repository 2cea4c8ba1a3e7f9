#pragma once

// A fake HTTP/1.1 peer of the network tests: it listens on 127.0.0.1 with a port the system
// gives, records each request (method, path, headers, body) and answers with the next scripted
// reply, which may be delayed, dropped (the connection closed with no answer), never sent (the
// peer stays silent) or trickled (the headers, then one byte of the body every so often). It runs
// on the thread it was made on; the clients under test wait in event loops of their own, which
// serve it when it is on the same thread.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

namespace tavrik::test {

struct PeerRequest
{
    QByteArray method, path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray raw;
};

struct PeerReply
{
    enum Kind
    {
        Answer,
        Drop,
        Silent,
        Trickle
    } kind = Answer;
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    int delayMs = 0;
    int trickleMs = 500; // Trickle: the pause before each byte of the body
};

// An XML answer with `body` and HTTP status `status`.
inline PeerReply xml(const QByteArray& body, int status = 200)
{
    PeerReply r;
    r.body = body;
    r.status = status;
    return r;
}

class FakeHttpPeer : public QObject
{
public:
    // Plain HTTP, or HTTPS with `tls` (its certificate and key) when given.
    explicit FakeHttpPeer(const QSslConfiguration* tls = nullptr)
    {
        if (tls) {
            auto* server = new QSslServer;
            server->setSslConfiguration(*tls);
            m_server.reset(server);
            m_scheme = QStringLiteral("https");
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
        m_port = m_server->serverPort();
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    quint16 port() const { return m_port; }
    // Stops listening: the next connection to the port is refused.
    void refuseConnections() { m_server->close(); }
    QString base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(port()); }
    // The replies given in order; once used up, the default one.
    void script(const QList<PeerReply>& replies) { m_script = replies; }
    void setDefault(const PeerReply& r) { m_default = r; }
    // Builds the answer from the request when set (taking precedence over the script).
    std::function<PeerReply(const PeerRequest&)> answer;
    const QList<PeerRequest>& requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

private:
    void read(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        PeerRequest r;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                 lines[i].mid(colon + 1).trimmed());
        }
        const int length = r.headers.value("content-length").toInt();
        if (buf.size() < end + 4 + length)
            return;
        r.body = buf.mid(end + 4, length);
        r.raw = buf.left(end + 4 + length);
        buf.remove(0, end + 4 + length);
        m_requests << r;
        PeerReply reply = answer                ? answer(r)
                          : !m_script.isEmpty() ? m_script.takeFirst()
                                                : m_default;
        QPointer<QTcpSocket> guard(s);
        auto send = [this, guard, reply] {
            if (!guard)
                return;
            if (reply.kind == PeerReply::Drop) {
                guard->abort();
                return;
            }
            const QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) +
                                    (reply.status < 300 ? " OK" : " Internal Server Error") +
                                    "\r\nContent-Type: " + reply.contentType +
                                    "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                                    "\r\nConnection: close\r\n\r\n";
            if (reply.kind == PeerReply::Trickle) {
                guard->write(head);
                trickle(guard, reply.body, reply.trickleMs);
                return;
            }
            guard->write(head + reply.body);
            guard->disconnectFromHost();
        };
        if (reply.kind == PeerReply::Silent)
            return;
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
    }

    void trickle(QPointer<QTcpSocket> s, QByteArray rest, int everyMs)
    {
        QTimer::singleShot(everyMs, this, [this, s, rest, everyMs] {
            if (!s || s->state() != QAbstractSocket::ConnectedState)
                return;
            s->write(rest.left(1));
            if (rest.size() > 1)
                trickle(s, rest.mid(1), everyMs);
            else
                s->disconnectFromHost();
        });
    }

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme = QStringLiteral("http");
    quint16 m_port = 0;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QList<PeerRequest> m_requests;
    QList<PeerReply> m_script;
    PeerReply m_default;
};

// The web service's answers.
inline QByteArray SoapAnswer(const QString& op, const QString& inner,
                             const QString& ns = QStringLiteral("http://tempuri.org/"))
{
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><") +
            op + QStringLiteral("Response xmlns=\"") + ns + QStringLiteral("\"><") + op +
            QStringLiteral("Result>") + inner + QStringLiteral("</") + op +
            QStringLiteral("Result></") + op +
            QStringLiteral("Response></soap:Body></soap:Envelope>"))
        .toUtf8();
}

inline QByteArray SoapFault(const QString& text)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                           "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>") +
            text + QStringLiteral("</faultstring></soap:Fault></soap:Body></soap:Envelope>"))
        .toUtf8();
}

} // namespace tavrik::test
