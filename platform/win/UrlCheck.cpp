/*
 * Sends one GET request and turns its status into yes or no. The asynchronous reply is waited for
 * in a local event loop that four things can end: headers with a status, the end of the request,
 * the timer, or an interruption of a worker thread. The status stays 0 until the server has
 * answered, so an ending without an answer counts as unreachable.
 */
#include "platform/win/UrlCheck.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace tavrik::win {

bool IsUrlReachable(const QString& url, int timeoutMs)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;

    QNetworkAccessManager manager;
    // The system's configured proxy (the environment on this system), no detection script.
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(u));
    if (!proxies.isEmpty())
        manager.setProxy(proxies.first());

    QNetworkRequest request(u);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const QString agent = QCoreApplication::applicationName();
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      agent.isEmpty() ? QStringLiteral("tavrik") : agent);
    request.setTransferTimeout(timeoutMs);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    int status = 0;
    // The status is all we need: stop as soon as the headers are in.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant s = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (s.isValid()) {
            status = s.toInt();
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        const QVariant s = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (s.isValid())
            status = s.toInt();
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The transfer timeout set on the request counts time without progress; this timer caps the
    // whole wait, even when data trickles in.
    timer.start(timeoutMs);
    // A worker thread asked to stop gives the check up at once.
    QTimer interrupted;
    QObject::connect(&interrupted, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            loop.quit();
    });
    // An interruption request raises no signal, so it is polled every 50 ms, on worker threads
    // alone.
    if (QCoreApplication::instance() &&
        QThread::currentThread() != QCoreApplication::instance()->thread())
        interrupted.start(50);
    // User input is held back during the wait, so a click cannot start something else in the
    // middle of the check.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // abort() may emit finished() at once; the handler uses loop and status, which are both still
    // alive here.
    reply->abort();
    delete reply;
    return status == 200 || status == 401;
}

} // namespace tavrik::win
