/*
 * Appends error and message entries to one text log. The public functions build a line with its
 * source and time, and append writes it under the mutex that also guards the file name. A log that
 * cannot be written throws FileError, so callers inside an error handler must expect that.
 */
#include "app/ErrorLog.h"

#include "common/Clock.h"
#include "common/FileRoutines.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace tavrik::app {

namespace {
QMutex g_mutex; // the GUI thread and the synchronisation worker both write
QString g_fileName;

// The caller must hold g_mutex. It is not recursive, so append uses this function and not
// ErrorLogFileName, which would lock it again.
QString fileNameLocked()
{
    if (!g_fileName.isEmpty())
        return g_fileName;
    // Only the last suffix is dropped: "shop.v2.exe" logs to "shop.v2.log" beside the program.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".log");
}

void append(const QString& line)
{
    // The lock is held from opening to closing, so entries of two threads do not mix.
    QMutexLocker lock(&g_mutex);
    QFile f(fileNameLocked());
    // Unbuffered, so that a short write shows in the count checked below.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw FileError(
            QStringLiteral("cannot write the error log %1: %2").arg(f.fileName(), f.errorString()));
    const QByteArray entry =
        (line + QStringLiteral("\r\n") + QString(83, u'-') + QStringLiteral("\r\n")).toUtf8();
    const qint64 written = f.write(entry);
    f.close();
    if (written != entry.size())
        throw FileError(
            QStringLiteral("cannot write the error log %1: %2").arg(f.fileName(), f.errorString()));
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
    // The specific types are tried first; what() serves for the rest and is read as UTF-8.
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
