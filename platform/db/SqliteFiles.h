#pragma once

#include <QString>

namespace tavrik::db {

// A SQLite file in write-ahead logging is the file with its `-wal` log (committed writes not
// yet copied in) and `-shm` index beside it. Before a closed database file is renamed, copied
// or replaced, this copies the log in and leaves the file alone on disk, in the rollback
// journal until a connection opens it again. False when the file cannot be opened or another
// process holds it open (its log then stays, and the file must not be moved).
bool SettleSqliteFile(const QString& file);

// The names a database file's companions go by (the rollback journal, the log, its index).
inline constexpr const char* kSqliteCompanions[] = {"-journal", "-wal", "-shm"};

} // namespace tavrik::db
