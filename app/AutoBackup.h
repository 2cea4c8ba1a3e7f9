#pragma once

// The automatic backup of the company-year database into the "AutoBack" folder: SQLite through
// its online backup API, PostgreSQL through pg_dump in custom format. Each backup is a file of
// its own; its description ("Auto Back up @yyyy/mm/dd") and name go into a side file with the
// extension ".txt". A backup is written under a temporary name and renamed when complete, so a
// failed one leaves nothing behind.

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

} // namespace tavrik::app
