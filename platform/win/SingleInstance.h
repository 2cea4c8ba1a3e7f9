#pragma once

// The named mutex of the start-up as a lock file plus a local server in the user's runtime
// folder: the lock survives a crash (a dead owner's lock is taken over) and a second start
// asks the first, through the server, to bring its window to the front.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace tavrik::win {

// Held by the first instance for the life of the process.
class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    InstanceGuard(std::unique_ptr<QLockFile> lock, QLocalServer* server, QObject* parent = nullptr);
    ~InstanceGuard() override;
    const QString& serverName() const { return m_name; }

Q_SIGNALS:
    // A second start asked this instance to show its window.
    void activationRequested();

private:
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server;
    QString m_name;
};

// True when another instance holds `name` (it is then asked to come to the front) or the lock
// cannot be taken; false for the first instance, which gets the guard in `handle`.
bool IsAnotherInstanceRunning(std::unique_ptr<InstanceGuard>& handle, const QString& name);

// The folder of the lock and the server (the user's runtime folder, or tests' own).
QString instanceFolder();
void setInstanceFolder(const QString& folder);

} // namespace tavrik::win
