/*
 * Reads the machine's name from the system and finds an address to show for it. The first function
 * reports a failure with an exception, while the second leaves both results empty, so its callers
 * test for empty strings. The address search goes from the most to the least useful candidate and
 * stops at the first hit.
 */
#include "platform/win/HostInfo.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tavrik::win {

QString GetComputerNameText()
{
    char buf[256] = {};
    // The size passed leaves out the last byte of the zeroed buffer, so a name cut to fit still
    // ends in a null.
    if (::gethostname(buf, sizeof buf - 1) != 0)
        throw SystemError(QString::fromLocal8Bit(std::strerror(errno)));
    const QString name = QString::fromLocal8Bit(buf);
    if (name.isEmpty())
        throw SystemError(QStringLiteral("The computer name is empty"));
    return name;
}

namespace {

bool usableIPv4(const QHostAddress& a)
{
    return a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isNull();
}

} // namespace

void GetHostNameAndIP(QString& HostName, QString& Address)
{
    HostName.clear();
    Address.clear();
    char buf[129] = {};
    if (::gethostname(buf, 128) != 0 || buf[0] == 0)
        return;
    // This lookup blocks the calling thread until the resolver answers.
    const QHostInfo info = QHostInfo::fromName(QString::fromLocal8Bit(buf));
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return;
    HostName = info.hostName();
    const QList<QHostAddress> addresses = info.addresses();
    // Prefer an address other stations can reach: a non-loopback IPv4 of the name, else of
    // an interface that is up (Debian maps the host name to 127.0.1.1), else what resolved.
    for (const QHostAddress& a : addresses) {
        if (usableIPv4(a)) {
            Address = a.toString();
            return;
        }
    }
    for (const QNetworkInterface& itf : QNetworkInterface::allInterfaces()) {
        if (!(itf.flags() & QNetworkInterface::IsUp) ||
            (itf.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : itf.addressEntries()) {
            if (usableIPv4(e.ip())) {
                Address = e.ip().toString();
                return;
            }
        }
    }
    for (const QHostAddress& a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            Address = a.toString();
            return;
        }
    }
    // Reached when the name resolved to no IPv4 at all, for instance to IPv6 only; the list was
    // checked above, so first() has an element.
    Address = addresses.first().toString();
}

} // namespace tavrik::win
