/*
 * Plays a scripted device on a background thread, with the same sequence for both transports:
 * collect the request until requestDone or a ten-second deadline, write the answer chunks with
 * their delays, hold, then publish the collected bytes through a promise. Once connected, the peer
 * answers even if the request stayed incomplete. request() therefore blocks until the script is
 * over, and the destructors join the thread before the members it uses go away.
 */
#include "TerminalPeers.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tavrik::test {

namespace {
// With neither a length nor an end marker set this is never true, and the peer reads until its
// deadline.
bool requestDone(const PeerScript& s, const QByteArray& got)
{
    if (s.requestBytes > 0 && got.size() >= s.requestBytes)
        return true;
    return !s.requestEnd.isEmpty() && got.endsWith(s.requestEnd);
}
} // namespace

TcpTerminalPeer::TcpTerminalPeer(PeerScript script) : m_script(std::move(script))
{
    m_requestFuture = m_request.get_future();
    std::promise<std::uint16_t> portPromise;
    auto portFuture = portPromise.get_future();
    m_thread = std::thread([this, &portPromise] {
        // The server and its socket are created inside the thread because Qt sockets must be used
        // in the thread they belong to.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        portPromise.set_value(server.serverPort());
        QByteArray got;
        if (server.waitForNewConnection(10000)) {
            QTcpSocket* s = server.nextPendingConnection();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!requestDone(m_script, got) && std::chrono::steady_clock::now() < until) {
                // A quiet 200 ms alone does not end the loop; it ends early only when nothing is
                // left to read and the client has gone.
                if (s->bytesAvailable() == 0 && !s->waitForReadyRead(200) &&
                    s->state() != QAbstractSocket::ConnectedState)
                    break;
                got += s->readAll();
            }
            for (const PeerChunk& c : m_script.answer) {
                if (c.delayMs > 0)
                    QThread::msleep(c.delayMs);
                s->write(c.bytes);
                s->flush();
                s->waitForBytesWritten(2000);
            }
            if (m_script.holdMs > 0)
                QThread::msleep(m_script.holdMs);
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(1000);
            delete s;
        }
        // Set even when no client came, so that request() returns empty bytes and does not wait
        // forever.
        m_request.set_value(got);
    });
    // Waiting here also keeps portPromise, a local the thread holds by reference, alive until the
    // port is known.
    m_port = portFuture.get();
}

TcpTerminalPeer::~TcpTerminalPeer()
{
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray TcpTerminalPeer::request()
{
    // A future gives up its value once, so call this a single time per peer.
    return m_requestFuture.get();
}

PtyTerminalPeer::PtyTerminalPeer(PeerScript script) : m_script(std::move(script))
{
    m_requestFuture = m_request.get_future();
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // No thread will run, so the promise is met here to keep request() from blocking.
        m_request.set_value({});
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    termios t{};
    tcgetattr(m_slave, &t);
    // Raw mode stops the terminal layer from echoing, holding back or translating bytes of a
    // binary protocol.
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    m_thread = std::thread([this] {
        QByteArray got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!requestDone(m_script, got) && std::chrono::steady_clock::now() < until) {
            pollfd p{m_master, POLLIN, 0};
            // The short timeout lets the loop look at the deadline again.
            if (poll(&p, 1, 200) <= 0)
                continue;
            char buf[512];
            const ssize_t n = read(m_master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        }
        for (const PeerChunk& c : m_script.answer) {
            if (c.delayMs > 0)
                QThread::msleep(c.delayMs);
            const ssize_t n = write(m_master, c.bytes.constData(), size_t(c.bytes.size()));
            (void)n;
        }
        if (m_script.holdMs > 0)
            QThread::msleep(m_script.holdMs);
        m_request.set_value(got);
    });
}

PtyTerminalPeer::~PtyTerminalPeer()
{
    if (m_thread.joinable())
        m_thread.join();
    // The peer's own slave descriptor stays open until now, so the pair outlives the program
    // closing its end.
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

QByteArray PtyTerminalPeer::request()
{
    return m_requestFuture.get();
}

} // namespace tavrik::test
