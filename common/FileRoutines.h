#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tavrik {

// A file could not be read, written or created.
class FileError : public Error
{
public:
    using Error::Error;
};

// Appends the full path of every file of the folder matching the mask (wildcards, "*.fr3"),
// then does the same for every subfolder whose name does not start with '.', depth first in
// name order.
void FindFilesRecursive(QStringList& List, const QString& Folder, const QString& Mask);

// Copies the source over the destination in blocks of 2048 bytes. A read or write error, or a
// write that writes less than was read, throws FileError and removes the partial destination.
// A destination that is the source itself (the same path, a hard link, or a symbolic link
// either way) throws FileError before anything is written; the file stays whole.
void CopyFileBlocks(const QString& Source, const QString& Destination);

// True when the folder exists and holds no entry besides "." and ".."; false when it cannot
// be listed.
bool IsDirectoryEmpty(const QString& Folder);

// Makes the folder (and the folders above it that are missing) and leaves it to its owner alone
// (0700), also when it was there already with a wider mode. False when it cannot be made.
bool MakePrivateFolder(const QString& Folder);

// Leaves the file to its owner alone (0600). False when its mode cannot be set.
bool MakeFilePrivate(const QString& File);

} // namespace tavrik
