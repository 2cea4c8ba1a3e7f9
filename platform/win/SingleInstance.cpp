#include "platform/win/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>

namespace tavrik::win {

namespace {

QString& instanceFolderOverride()
{
    static QString f;
    return f;
}

constexpr char kActivate[] = "activate\n";

// Only letters, digits, '-' and '_' of the name reach the file system.
QString safeName(const QString& name)
{
    QString s;
    for (QChar c : name)
        s += (c.isLetterOrNumber() || c == u'-' || c == u'_') ? c : QChar(u'_');
    return s.isEmpty() ? QStringLiteral("_") : s;
}

void askToActivate(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (socket.waitForConnected(1000)) {
        socket.write(kActivate);
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

} // namespace

QString instanceFolder()
{
    if (!instanceFolderOverride().isEmpty())
        return instanceFolderOverride();
    // The runtime folder is the user's own (mode 0700), so another user can neither take the
    // lock nor talk to the server.
    QString f = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (f.isEmpty())
        f = QDir::tempPath() + QStringLiteral("/tavrik-") + QString::number(::getuid());
    return f;
}

void setInstanceFolder(const QString& folder)
{
    instanceFolderOverride() = folder;
}

InstanceGuard::InstanceGuard(std::unique_ptr<QLockFile> lock, QLocalServer* server, QObject* parent)
    : QObject(parent), m_lock(std::move(lock)), m_server(server)
{
    if (!m_server)
        return;
    m_server->setParent(this);
    m_name = m_server->fullServerName();
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("activate"))
                    Q_EMIT activationRequested();
            });
        }
    });
}

InstanceGuard::~InstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool IsAnotherInstanceRunning(std::unique_ptr<InstanceGuard>& handle, const QString& name)
{
    handle.reset();
    const QString folder = instanceFolder();
    if (!QDir().mkpath(folder))
        return true;
    const QString base = folder + u'/' + safeName(name);
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // A lock left by a crashed instance is taken over: QLockFile sees its owner is gone.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            askToActivate(base + QStringLiteral(".socket"));
        return true;
    }
    const QString serverName = base + QStringLiteral(".socket");
    // The lock is ours, so a socket left over is a crashed instance's.
    QLocalServer::removeServer(serverName);
    auto* server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName)) {
        // Bringing a second start's window forward is lost; the instance itself is fine.
        delete server;
        server = nullptr;
    }
    handle = std::make_unique<InstanceGuard>(std::move(lock), server);
    return false;
}

} // namespace tavrik::win
