/*
 * Finds the build and source folders for tests: an environment variable wins, otherwise the search
 * climbs from the executable to the first folder with CMakeCache.txt, and that cache names the
 * source folder. An empty string means not found.
 */
#include "tests/support/BuildFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrik::test {

QString buildFolder()
{
    const QString named = qEnvironmentVariable("TAVRIK_BUILD_DIR");
    if (!named.isEmpty())
        return named;
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
            return dir.absolutePath();
    } while (dir.cdUp());
    // Reached when cdUp() fails at the root.
    return {};
}

QString builtFile(const char* pathInBuild)
{
    return QDir(buildFolder()).filePath(QString::fromUtf8(pathInBuild));
}

QString sourceFolder()
{
    const QString named = qEnvironmentVariable("TAVRIK_SOURCE_DIR");
    if (!named.isEmpty())
        return named;
    QFile cache(QDir(buildFolder()).filePath(QStringLiteral("CMakeCache.txt")));
    if (!cache.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        // Trimming drops the line ending, which would otherwise become part of the path.
        const QByteArray line = cache.readLine(64 * 1024).trimmed();
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return {};
}

} // namespace tavrik::test
