#include "platform/station/ErrorLog.h"

#include "common/Clock.h"
#include "common/FileRoutines.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavrik::app {

namespace {
QMutex g_mutex; // the GUI thread and the synchronisation worker both write
QString g_fileName;

// The user's state folder (XDG_STATE_HOME, else ~/.local/state), never the program's folder:
// that one is not the user's to write, and the log holds what others should not read.
QString defaultFileName()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString base =
        exe.completeBaseName().isEmpty() ? QStringLiteral("tavrik") : exe.completeBaseName();
    return state + QStringLiteral("/tavrik/") + base + QStringLiteral(".log");
}

QString fileNameLocked()
{
    return g_fileName.isEmpty() ? defaultFileName() : g_fileName;
}

// Appends the entry to the file (made 0600, its folder 0700 when this makes it). Returns
// false when the file cannot take it.
bool appendToFile(const QString& name, const QByteArray& entry)
{
    const QFileInfo info(name);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.constData() + done, size_t(entry.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return done == entry.size();
}

// Never throws: an entry the file cannot take goes to the process's standard error, with the
// reason, and the caller goes on.
void append(const QString& line)
{
    QMutexLocker lock(&g_mutex);
    const QByteArray entry =
        (line + QStringLiteral("\r\n") + QString(83, u'-') + QStringLiteral("\r\n")).toUtf8();
    const QString name = fileNameLocked();
    if (appendToFile(name, entry))
        return;
    const QByteArray why = QStringLiteral("tavrik: cannot write the error log %1: %2\n")
                               .arg(name, QString::fromLocal8Bit(strerror(errno)))
                               .toUtf8();
    std::fwrite(why.constData(), 1, size_t(why.size()), stderr);
    std::fwrite(entry.constData(), 1, size_t(entry.size()), stderr);
    std::fflush(stderr);
}

QString nowText()
{
    return Clock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}
} // namespace

QString ErrorLogFileName()
{
    QMutexLocker lock(&g_mutex);
    return fileNameLocked();
}

void setErrorLogFileName(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_fileName = path;
}

QString ExceptionText(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->message();
    if (const auto* f = dynamic_cast<const FileError*>(&e))
        return f->message();
    return QString::fromUtf8(e.what());
}

void LogFormError(const QString& Source, const std::exception& E)
{
    LogFormError(Source, ExceptionText(E));
}

void LogFormError(const QString& Source, const QString& Message)
{
    append(QStringLiteral("Occure an error in Form :(") + Source + QStringLiteral(") On:") +
           nowText() + u':' + Message);
}

void LogMessage(const QString& Source, const QString& Text)
{
    append(QStringLiteral("Occure an error in :(") + Source + QStringLiteral(") On:") + nowText() +
           u':' + Text);
}

} // namespace tavrik::app
