#pragma once

// The checks of the server-connection settings window: an ICMP echo, a TCP connection to the
// database port, the internet check and the name of the operating system.

#include <QString>

namespace tavrik::app {

enum class PingResult
{
    Reply,
    NoReply,
    Unavailable
};

// One ICMP echo (IPv4, 24-byte packet). Unavailable when this system does not let the program
// send echoes (no unprivileged ICMP sockets).
PingResult PingOnce(const QString& address, int timeoutMs = 200);
bool TcpConnects(const QString& address, int port, int timeoutMs = 200);
// A TCP connection to port 80 of a well-known public web host within the time.
bool InternetConnected(int timeoutMs = 2000);
// The operating system's name and word size, as the window shows it.
QString GetWindowsVersionText();

} // namespace tavrik::app
