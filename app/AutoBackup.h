#pragma once

// The automatic backup of the company-year database into the "AutoBack" folder: SQLite through
// its online backup API, PostgreSQL through pg_dump in custom format. Each backup is a file of
// its own; its description ("Auto Back up @yyyy/mm/dd") and name go into a side file with the
// extension ".txt". A backup is written under a temporary name and renamed when complete, so a
// failed one leaves nothing behind; one stopped half-way (the program killed) leaves its
// ".part" file, which the next start removes. The folder is 0700, the backup and its side file
// 0600. Progress is told as the copy goes: SQLite's pages in steps, then the copy's check;
// pg_dump's tables as its verbose output names them.

#include "platform/db/Connection.h"

#include <QString>
#include <functional>

namespace tavrik::app {

struct TBackupResult
{
    bool ok = false;
    QString file;  // the backup written
    QString error; // why it failed (no secret in it)
};

// How far a backup is: `done` of `total` steps (pages or tables) of `what`; total 0 while the
// step cannot say how far it is (the copy's check).
struct TBackupProgress
{
    enum class Stage
    {
        Copy,
        Check,
    };
    Stage stage = Stage::Copy;
    QString what; // the database, or the table being copied when `tables`
    qint64 done = 0;
    qint64 total = 0;
    bool tables = false; // steps are tables (pg_dump), else pages (SQLite)
};
using BackupProgressFn = std::function<void(const TBackupProgress&)>;

TBackupResult RunAutoBackup(db::Connection& year, const QString& folder, const QString& appName,
                            const QString& description, const QString& backupName,
                            const BackupProgressFn& progress = {});

// Opens the window that shows an automatic backup of the database as it goes and answers what
// to tell it; the window closes when the answer goes. Installed by the program's start-up;
// unset, a backup runs unseen.
inline std::function<BackupProgressFn(const QString& database)> OpenBackupProgress;

// Removes what backups stopped half-way left in the folder (their ".part" files and the
// journals beside them); answers how many files went.
int RemoveBackupLeftovers(const QString& folder);

} // namespace tavrik::app
