/*
 * Answers the connection checks with blocking calls, each of which opens its own socket and closes
 * it before returning. A caller waits up to about the given timeout, so short values matter on a
 * window's thread.
 */
#include "app/ConnectionTest.h"

#include <QElapsedTimer>
#include <QSysInfo>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrik::app {

PingResult PingOnce(const QString& address, int timeoutMs)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Only a dotted IPv4 address passes; a host name is not looked up and gives NoReply.
    if (inet_pton(AF_INET, address.trimmed().toLatin1().constData(), &to.sin_addr) != 1)
        return PingResult::NoReply;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s < 0)
        return PingResult::Unavailable;
    unsigned char packet[24] = {};
    packet[0] = ICMP_ECHO; // the kernel fills the identifier and the checksum of such sockets
    packet[7] = 1;         // sequence 1
    std::memcpy(packet + 8, "TAVRIK-PING-TEST", 16);
    PingResult result = PingResult::NoReply;
    if (::sendto(s, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
        ssize_t(sizeof packet)) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            pollfd p{s, POLLIN, 0};
            // Each wait gets only the time left: with a 200 ms limit and 50 ms gone, poll waits
            // 150 ms. Unrelated messages therefore do not extend the total.
            if (::poll(&p, 1, int(timeoutMs - t.elapsed())) <= 0)
                break;
            unsigned char reply[256];
            const ssize_t n = ::recv(s, reply, sizeof reply, 0);
            // A datagram ICMP socket delivers the message without the IP header, so byte 0 is the
            // ICMP type. Eight bytes are the full ICMP header; anything shorter or of another type
            // is skipped.
            if (n >= 8 && reply[0] == ICMP_ECHOREPLY) {
                result = PingResult::Reply;
                break;
            }
        }
    }
    ::close(s);
    return result;
}

bool TcpConnects(const QString& address, int port, int timeoutMs)
{
    QTcpSocket s;
    s.connectToHost(address.trimmed(), quint16(port), QIODevice::ReadWrite,
                    QAbstractSocket::IPv4Protocol);
    const bool ok = s.waitForConnected(timeoutMs);
    s.abort();
    return ok;
}

bool InternetConnected(int timeoutMs)
{
    QTcpSocket s;
    // Connecting by name makes the check depend on name resolution as well as on the route.
    s.connectToHost(QStringLiteral("example.com"), 80);
    const bool ok = s.waitForConnected(timeoutMs);
    s.abort();
    return ok;
}

QString GetWindowsVersionText()
{
    QString name = QSysInfo::prettyProductName();
    if (name.isEmpty())
        name = QStringLiteral("Unknown");
    const QString arch = QSysInfo::currentCpuArchitecture();
    // The word size is that of the processor; other architectures leave the name without a suffix.
    if (arch == u"x86_64" || arch == u"arm64")
        name += QStringLiteral(" 64-bit");
    else if (arch == u"i386")
        name += QStringLiteral(" 32-bit");
    return name;
}

} // namespace tavrik::app
