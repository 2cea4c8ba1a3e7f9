/*
 * Switches a SQLite file back to the rollback journal and reports whether that left it without a
 * log.
 */
#include "platform/db/SqliteFiles.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace tavrik::db {

bool SettleSqliteFile(const QString& file)
{
    if (!QFileInfo::exists(file))
        return false;
    sqlite3* h = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE,
                              nullptr) == SQLITE_OK;
    // Leaving write-ahead logging checkpoints the log and deletes it; it needs the file alone.
    sqlite3_stmt* st = nullptr;
    if (ok &&
        sqlite3_prepare_v2(h, "PRAGMA main.journal_mode=DELETE", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        ok = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete") == 0;
    else
        ok = false;
    // Finalized first, since sqlite3_close refuses a connection with an open statement.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return ok && !QFileInfo::exists(file + QStringLiteral("-wal"));
}

} // namespace tavrik::db
