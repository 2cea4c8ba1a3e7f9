#pragma once

// Test peers that play a terminal: a TCP server on the loopback address and the far end of a
// pseudo-terminal pair. Each runs on a thread of its own, since the drivers block.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <future>
#include <thread>

namespace tavrik::test {

struct PeerChunk
{
    int delayMs = 0; // before this chunk is written
    QByteArray bytes;
};

// What the peer does: read the request until it ends with `requestEnd` (or `requestBytes`
// bytes have come), then write the chunks, then stay silent for holdMs and close.
struct PeerScript
{
    QByteArray requestEnd;
    int requestBytes = 0;
    QList<PeerChunk> answer;
    int holdMs = 0;
};

class TcpTerminalPeer
{
public:
    explicit TcpTerminalPeer(PeerScript script);
    ~TcpTerminalPeer();
    std::uint16_t port() const { return m_port; }
    // The request as read; waits for the peer to finish.
    QByteArray request();

private:
    PeerScript m_script;
    std::uint16_t m_port = 0;
    std::promise<QByteArray> m_request;
    std::future<QByteArray> m_requestFuture;
    std::thread m_thread;
};

// A pseudo-terminal pair: the program opens slavePath(), the peer plays the terminal on the
// master side.
class PtyTerminalPeer
{
public:
    explicit PtyTerminalPeer(PeerScript script);
    ~PtyTerminalPeer();
    QString slavePath() const { return m_slavePath; }
    QByteArray request();

private:
    PeerScript m_script;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::promise<QByteArray> m_request;
    std::future<QByteArray> m_requestFuture;
    std::thread m_thread;
};

} // namespace tavrik::test
