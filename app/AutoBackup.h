#pragma once

// The automatic backup of the company-year database into the "AutoBack" folder: SQLite through
// its online backup API, PostgreSQL through pg_dump in custom format. Each backup is a file of
// its own; its description ("Auto Back up @yyyy/mm/dd") and name go into a side file with the
// extension ".txt". A backup is written under a temporary name and renamed when complete, so a
// failed one leaves nothing behind; one stopped half-way (the program killed) leaves its
// ".part" file, which the next start removes. The folder is 0700, the backup and its side file
// 0600.

#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::app {

struct TBackupResult
{
    bool ok = false;
    QString file;  // the backup written
    QString error; // why it failed (no secret in it)
};

TBackupResult RunAutoBackup(db::Connection& year, const QString& folder, const QString& appName,
                            const QString& description, const QString& backupName);

// Removes what backups stopped half-way left in the folder (their ".part" files and the
// journals beside them); answers how many files went.
int RemoveBackupLeftovers(const QString& folder);

} // namespace tavrik::app
