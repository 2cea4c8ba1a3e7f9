/*
 * Translates Windows folders and drive paths into folders of this system. MapWindowsPath() cuts a
 * known prefix from the path with below() and hangs the rest under GetWindowsDir() or drivesRoot()
 * with joinBelow(). Both roots consult an environment variable first, then the process-wide
 * override, then the user's standard folder, and do so afresh on each call. The Windows folder is
 * created on the way; the drives folder is not.
 */
#include "platform/win/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

namespace tavrik::win {

namespace {

QString& windowsOverride()
{
    static QString f;
    return f;
}
QString& drivesOverride()
{
    static QString f;
    return f;
}

QString ensureFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw SystemError(
            QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return f;
}

// The path below a prefix, or a null string when it does not start with it.
QString below(const QString& path, const QString& prefix)
{
    // An exact match gives an empty but non-null string, which the caller tells from "no match"
    // with isNull().
    if (path.compare(prefix, Qt::CaseInsensitive) == 0)
        return QStringLiteral("");
    // The backslash test keeps names whole: "\WindowsApps" is not below "\Windows".
    if (path.size() > prefix.size() && path.startsWith(prefix, Qt::CaseInsensitive) &&
        path[prefix.size()] == u'\\')
        return path.mid(prefix.size() + 1);
    return QString();
}

QString joinBelow(const QString& root, QString rest)
{
    rest.replace(u'\\', u'/');
    QStringList parts;
    // "\a\..\..\b" leaves just b, since a ".." with nothing left to remove is ignored.
    for (const QString& p : rest.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..") {
            if (!parts.isEmpty())
                parts.removeLast(); // never above the mapped root
        } else if (p != u".") {
            parts << p;
        }
    }
    return parts.isEmpty() ? root : root + u'/' + parts.join(u'/');
}

} // namespace

QString GetWindowsDir()
{
    const QString env = qEnvironmentVariable("TAVRIK_WINDOWS_DIR");
    if (!env.isEmpty())
        return ensureFolder(env);
    if (!windowsOverride().isEmpty())
        return ensureFolder(windowsOverride());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        throw SystemError(QStringLiteral("No configuration folder for this user"));
    return ensureFolder(config + QStringLiteral("/tavrik"));
}

void setWindowsDir(const QString& folder)
{
    windowsOverride() = folder;
}

QString drivesRoot()
{
    const QString env = qEnvironmentVariable("TAVRIK_DRIVES_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    if (!drivesOverride().isEmpty())
        return QDir::cleanPath(drivesOverride());
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tavrik/drives");
}

void setDrivesRoot(const QString& folder)
{
    drivesOverride() = folder;
}

QString MapWindowsPath(const QString& path)
{
    for (const QString& prefix : {QStringLiteral("%WINDIR%"), QStringLiteral("%SystemRoot%")}) {
        const QString rest = below(path, prefix);
        if (!rest.isNull())
            return joinBelow(GetWindowsDir(), rest);
    }
    // isLetter() accepts letters of any script, so the limit of 128 keeps drives to A to Z.
    if (path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == u':') {
        const QString afterDrive = path.mid(2);
        const QString rest = below(afterDrive, QStringLiteral("\\Windows"));
        if (!rest.isNull())
            return joinBelow(GetWindowsDir(), rest);
        // The letter is lowered so that "C:" and "c:" share one folder; the rest of the path keeps
        // its case.
        return joinBelow(drivesRoot() + u'/' + path[0].toLower(), afterDrive);
    }
    // No root applies here, so relative paths and ".." parts stay as they are.
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

} // namespace tavrik::win
