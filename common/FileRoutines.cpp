/*
 * Searches folder trees, copies files and restricts access to files and folders. The search
 * recurses with a set of canonical paths shared by one call, which keeps links from looping it.
 * The copy opens the source, compares file identities and only then truncates the destination;
 * later failures remove the partial result before throwing. The copy reports trouble by FileError,
 * while the folder checks and the permission routines answer false.
 */
#include "common/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>

namespace tavrik {

namespace {

void findFiles(QStringList& list, const QString& folder, const QString& mask,
               QSet<QString>& visited)
{
    // A folder reached twice (a link back up the tree) is walked once.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty when the folder does not exist, so such a folder adds nothing
    // and raises no error.
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    // Marked before descending, so a link below that leads back here finds the folder already
    // visited.
    visited.insert(canonical);

    QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList(QStringList{mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Paths are built on the folder as the caller gave it, not on its canonical form.
    for (const QFileInfo& f : files)
        list << dir.filePath(f.fileName());
    // The mask is not applied to subfolders; "*.fr3" would otherwise stop the walk at folders not
    // named that way.
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& d : subfolders) {
        if (!d.fileName().startsWith(u'.'))
            findFiles(list, dir.filePath(d.fileName()) + u'/', mask, visited);
    }
}

// True when the open source and the destination's path are one file: the same name, a hard
// link, or a symbolic link either way (stat follows links).
bool sameFile(const QFile& source, const QString& destination)
{
    struct stat in
    {
    };
    struct stat out
    {
    };
    if (::fstat(source.handle(), &in) != 0)
        return false;
    if (::stat(QFile::encodeName(destination).constData(), &out) != 0)
        return false; // the destination does not exist yet
    // An inode number is unique only within its device, so both must match.
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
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
    // The source is opened first, so a missing source leaves an existing destination untouched.
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(Source, in.errorString()));
    // Opening the destination truncates it: were it the source, the copy would empty both.
    if (sameFile(in, Destination))
        throw FileError(QStringLiteral("Cannot copy \"%1\" onto \"%2\": they are the same file.")
                            .arg(Source, Destination));
    QFile out(Destination);
    // Unbuffered, so a full disk shows in the result of the write itself and not at a later flush.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw FileError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(Destination, out.errorString()));

    // Never returns. The reason is composed first because closing can change the error the file
    // reports.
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
        // Handled apart from fail() because the error text comes from the source, not the
        // destination.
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
        // A short block marks the end: 5000 bytes are read as 2048, 2048 and 904. A file of
        // exactly 4096 bytes takes a third read of 0, which writes nothing.
        if (n < kBlock)
            break;
    }
    if (!out.flush())
        fail(QStringLiteral("Write error on \"%1\". %2"));
    out.close();
    // Closing can itself report a write failure, so the error is checked once more afterwards.
    if (out.error() != QFileDevice::NoError)
        fail(QStringLiteral("Write error on \"%1\". %2"));
}

bool IsDirectoryEmpty(const QString& Folder)
{
    QDir dir(Folder);
    // An unreadable folder would give an empty list and pass for an empty folder, so it is ruled
    // out first.
    if (!dir.exists() || !QFileInfo(Folder).isReadable())
        return false;
    // Hidden and System make dot files, sockets and broken links count as entries.
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .isEmpty();
}

bool MakePrivateFolder(const QString& Folder)
{
    if (Folder.isEmpty() || !QDir().mkpath(Folder))
        return false;
    // Only the last folder of the path gets this mode; parents made by mkpath keep their default
    // one.
    return QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
}

bool MakeFilePrivate(const QString& File)
{
    return QFile::setPermissions(File, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tavrik
