#include "common/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tavrik {

namespace {

void findFiles(QStringList& list, const QString& folder, const QString& mask,
               QSet<QString>& visited)
{
    // A folder reached twice (a link back up the tree) is walked once.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList(QStringList{mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : files)
        list << dir.filePath(f.fileName());
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& d : subfolders) {
        if (!d.fileName().startsWith(u'.'))
            findFiles(list, dir.filePath(d.fileName()) + u'/', mask, visited);
    }
}

} // namespace

void FindFilesRecursive(QStringList& List, const QString& Folder, const QString& Mask)
{
    QString folder = Folder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QSet<QString> visited;
    findFiles(List, folder, Mask, visited);
}

void CopyFileBlocks(const QString& Source, const QString& Destination)
{
    QFile in(Source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(Source, in.errorString()));
    QFile out(Destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw FileError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(Destination, out.errorString()));

    auto fail = [&](const QString& what) {
        const QString reason = what.arg(Destination, out.errorString());
        out.close();
        // Only a plain file is ours to remove (never a device the name may stand for).
        if (QFileInfo(Destination).isFile())
            QFile::remove(Destination);
        throw FileError(reason);
    };

    constexpr qint64 kBlock = 2048;
    char buffer[kBlock];
    for (;;) {
        const qint64 n = in.read(buffer, kBlock);
        if (n < 0) {
            out.close();
            if (QFileInfo(Destination).isFile())
                QFile::remove(Destination);
            throw FileError(
                QStringLiteral("Read error on \"%1\". %2").arg(Source, in.errorString()));
        }
        if (n > 0) {
            const qint64 written = out.write(buffer, n);
            if (written != n)
                fail(QStringLiteral("Write error on \"%1\": the disk may be full. %2"));
        }
        if (n < kBlock)
            break;
    }
    if (!out.flush())
        fail(QStringLiteral("Write error on \"%1\". %2"));
    out.close();
    if (out.error() != QFileDevice::NoError)
        fail(QStringLiteral("Write error on \"%1\". %2"));
}

bool IsDirectoryEmpty(const QString& Folder)
{
    QDir dir(Folder);
    if (!dir.exists() || !QFileInfo(Folder).isReadable())
        return false;
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .isEmpty();
}

} // namespace tavrik
