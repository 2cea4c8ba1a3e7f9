/*
 * Turns Qt's asynchronous networking into one blocking call. send checks the address and the
 * thread's waiting flag, builds the request, then runs a local event loop in which timers and
 * reply signals either fill the body or abort the reply. Whatever aborts it first records a reason
 * in a shared Stop value, and after the loop that reason is judged before Qt's own error code. An
 * error status from the peer comes back as a normal response, while time-outs, TLS failures, lost
 * connections and oversized replies are thrown as NetError.
 */
#include "platform/net/Http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <cstring>

namespace tavrik::net {

namespace {

// Kept per thread, not per client: a second HttpClient on the same thread is refused too, while
// calls on other threads go ahead.
thread_local bool t_waiting = false;

// The request body read once: Qt resends only what it can rewind, so a connection lost after
// the request went out ends the call instead of posting it again.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        // The base class counts bytes it has already buffered, which readData has moved m_pos
        // past. With 40 of 100 bytes buffered but unread, this gives 60 + 40.
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Why send itself ended the call; None means the reply finished or failed on its own.
enum class Stop
{
    None,
    Connect,
    Deadline,
    TooLarge,
    Interrupted
};

// A 404 arrives as ContentNotFoundError in the first range, a 500 as InternalServerError in the
// second. ProtocolFailure falls inside the second range but means a broken protocol, not a status,
// so it is excluded.
bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    // Qt's errors for an answer that came with an error status: the answer is the caller's.
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           (e >= QNetworkReply::ProtocolInvalidOperationError &&
            e <= QNetworkReply::UnknownServerError && e != QNetworkReply::ProtocolFailure);
}

// Clears the flag on every way out of send, exceptions included; otherwise the thread would stay
// busy for good.
struct WaitFlag
{
    WaitFlag() { t_waiting = true; }
    ~WaitFlag() { t_waiting = false; }
};

} // namespace

// Schemes are refused by default: ftp gets the https message, as does http unless allowPlainHttp
// is set.
QString CheckUrl(const QUrl& url, bool allowPlainHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("no address is set");
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return {};
    if (scheme == u"http" && allowPlainHttp)
        return {};
    return QStringLiteral("the address must be https");
}

QList<QSslCertificate> ReadCaCertificates(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NetError(NetError::Kind::Tls,
                       QStringLiteral("the certificate file %1 cannot be read").arg(path));
    // Reads at most 1 MiB; certificates beyond that are not seen.
    const QList<QSslCertificate> certs = QSslCertificate::fromData(f.read(1 << 20), QSsl::Pem);
    if (certs.isEmpty())
        throw NetError(NetError::Kind::Tls,
                       QStringLiteral("the certificate file %1 holds no certificate").arg(path));
    return certs;
}

struct HttpClient::Impl
{
    // Lives as long as the client and belongs to the thread that created it, so send must be
    // called on that thread.
    QNetworkAccessManager nam;
};

HttpClient::HttpClient(HttpOptions options)
    : m_options(std::move(options)), m_impl(std::make_unique<Impl>())
{
}

// Defined here because unique_ptr can destroy Impl only where Impl is complete.
HttpClient::~HttpClient() = default;

bool HttpClient::waitingOnThisThread()
{
    return t_waiting;
}

HttpResponse HttpClient::send(const HttpRequest& request)
{
    if (const QString bad = CheckUrl(request.url, m_options.allowPlainHttp); !bad.isEmpty())
        throw NetError(NetError::Kind::Address, bad);
    if (t_waiting)
        throw NetError(NetError::Kind::Busy,
                       QStringLiteral("another network call is still waiting on this thread"));
    // Must come after the busy check: a refused nested call would otherwise clear the flag of the
    // outer call that is still waiting.
    const WaitFlag waiting;

    // Zero or negative options fall back to defaults, but the connect limit falls back to the read
    // limit: read 5000 and connect 0 give 5000 for both.
    const int readMs = m_options.readTimeoutMs > 0 ? m_options.readTimeoutMs : 10000;
    const int connectMs = m_options.connectTimeoutMs > 0 ? m_options.connectTimeoutMs : readMs;
    const int deadlineMs = m_options.deadlineMs > 0 ? m_options.deadlineMs : 30000;
    const qint64 maxBytes = m_options.maxReplyBytes > 0 ? m_options.maxReplyBytes : (1 << 20);

    QNetworkRequest req(request.url);
    req.setTransferTimeout(readMs);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects are not followed: a 302 reaches the caller as status 302.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    if (request.url.scheme().toLower() == u"https") {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_options.extraCaCertificates.isEmpty())
            tls.addCaCertificates(m_options.extraCaCertificates);
        req.setSslConfiguration(tls);
    }

    QNetworkReply* reply = nullptr;
    const bool hasBody = !request.body.isEmpty() || request.method != "GET";
    if (hasBody) {
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // A sequential body has no size Qt could ask for, and unbuffered upload needs the length
        // up front.
        req.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        auto* device = new OneShotBody(request.body);
        reply = m_impl->nam.sendCustomRequest(req, request.method, device);
        // The device must outlive the upload, so the reply owns it and deletes it with itself.
        device->setParent(reply);
    } else {
        reply = m_impl->nam.get(req);
    }
    // Runs after the later locals are gone, on a throw too. Disconnecting first keeps abort from
    // calling handlers that refer to those locals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) {
        r->disconnect();
        r->abort();
        r->deleteLater();
    });

    Stop stop = Stop::None;
    QByteArray body;
    QString tlsErrors;
    // Keeps the first reason only, and stores it before abort, which finishes the reply with a
    // plain cancel error.
    auto abortFor = [&stop, reply](Stop why) {
        if (stop == Stop::None)
            stop = why;
        reply->abort();
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { abortFor(Stop::Deadline); });
    QTimer connecting;
    connecting.setSingleShot(true);
    QObject::connect(&connecting, &QTimer::timeout, reply, [&] { abortFor(Stop::Connect); });
    // A worker thread asked to stop (QThread::requestInterruption) gives up its call at once, so
    // that the program can end without waiting for a slow peer.
    QTimer interrupted;
    // An interruption request does not wake an event loop, so the flag is polled.
    QObject::connect(&interrupted, &QTimer::timeout, reply, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            abortFor(Stop::Interrupted);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &connecting, &QTimer::stop);
    // A declared length over the limit ends the call before the body is collected; the byte count
    // below covers replies that declare none.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        connecting.stop();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            abortFor(Stop::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        connecting.stop();
        // Asks for one byte over the limit so that an overrun shows: with a limit of 1000 and 900
        // held it reads up to 101, and a total of 1001 is too large.
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes)
            abortFor(Stop::TooLarge);
    });
    // Only collects the texts. The errors are not ignored, so Qt fails the handshake.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&tlsErrors](const QList<QSslError>& errors) {
                         for (const QSslError& e : errors)
                             tlsErrors += (tlsErrors.isEmpty() ? QString() : QStringLiteral("; ")) +
                                          e.errorString();
                     });
    deadline.start(deadlineMs);
    connecting.start(connectMs);
    if (QCoreApplication::instance() &&
        QThread::currentThread() != QCoreApplication::instance()->thread())
        interrupted.start(50);
    // An already finished reply would not signal again, and the loop would wait for a quit that
    // never comes.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();
    connecting.stop();
    // Takes bytes still buffered when the reply finished; an aborted call is left as it is.
    if (stop == Stop::None && reply->isOpen() && body.size() <= maxBytes)
        body += reply->read(maxBytes + 1 - body.size());
    if (body.size() > maxBytes && stop == Stop::None)
        stop = Stop::TooLarge;

    HttpResponse r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QNetworkReply::NetworkError error = reply->error();
    // Comes before the check of error, where an abort for size would look like a time-out.
    switch (stop) {
    case Stop::TooLarge:
        throw NetError(NetError::Kind::TooLarge,
                       QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes));
    case Stop::Connect:
    case Stop::Deadline:
        throw NetError(NetError::Kind::Timeout, QStringLiteral("the request timed out"));
    case Stop::Interrupted:
        throw NetError(NetError::Kind::Timeout, QStringLiteral("the request was given up"));
    case Stop::None:
        break;
    }
    // With no Stop reason, a cancelled reply means Qt's transfer time-out ended it.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw NetError(NetError::Kind::Timeout, QStringLiteral("the request timed out"));
    if (error == QNetworkReply::SslHandshakeFailedError || !tlsErrors.isEmpty())
        throw NetError(NetError::Kind::Tls,
                       QStringLiteral("the peer's certificate was not accepted: %1")
                           .arg(tlsErrors.isEmpty() ? reply->errorString() : tlsErrors));
    // A connection lost halfway through a 200 reply ends here, so a partial body is never returned
    // as an answer.
    if (error != QNetworkReply::NoError && !(r.status != 0 && isHttpStatusError(error)))
        throw NetError(NetError::Kind::Transport, reply->errorString());
    if (r.status == 0)
        throw NetError(NetError::Kind::Transport, QStringLiteral("no HTTP answer"));
    r.body = std::move(body);
    return r;
}

} // namespace tavrik::net
