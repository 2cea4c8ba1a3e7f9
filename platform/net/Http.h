#pragma once

// HTTP requests to peers outside the program. A call blocks its calling thread in a local
// event loop that excludes user input, so a window on the GUI thread keeps painting but takes
// no keys or clicks until the call ends; a second call on the same thread while one waits (a
// timer's, a socket's) is refused with NetError::Kind::Busy rather than nested. Every call is
// bounded three ways: the connect time-out (until the request is on the wire), the read
// time-out (no byte for that long) and the total deadline (from the start to the last byte, so a
// peer that trickles a byte now and then still ends the call). Replies are bounded in size.
// https verifies the peer's certificate and host name; plain http only where the options allow
// it. The request body is handed over once: a reply lost after the request went out is an
// error, never a second post.

#include "platform/net/NetError.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <memory>
#include <utility>

namespace tavrik::net {

struct HttpOptions
{
    int connectTimeoutMs = 10000; // until the request has been sent
    int readTimeoutMs = 10000;    // longest silence while connecting or reading
    int deadlineMs = 30000;       // the whole call, first byte to last
    qint64 maxReplyBytes = 1 << 20;
    bool allowPlainHttp = false;                // http:// only where a setting says so
    QList<QSslCertificate> extraCaCertificates; // trusted beside the system's
};

struct HttpRequest
{
    QUrl url;
    QByteArray method = "POST";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct HttpResponse
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    bool success() const { return status >= 200 && status <= 299; }
};

// Whether `url` may be called under `allowPlainHttp`: the error text, or empty when it may.
QString CheckUrl(const QUrl& url, bool allowPlainHttp);

// The certificates of a PEM file (a deployment's own authority); an error when the file cannot
// be read or holds none.
QList<QSslCertificate> ReadCaCertificates(const QString& path);

class HttpClient
{
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpOptions& options() const { return m_options; }

    // The peer's answer, whatever its status (the caller reads a fault from an error status);
    // raises NetError for every failure to get one within the bounds.
    HttpResponse send(const HttpRequest& request);

    // Whether a call waits on the calling thread now.
    static bool waitingOnThisThread();

private:
    HttpOptions m_options;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tavrik::net
