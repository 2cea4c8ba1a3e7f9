#pragma once

// Questions about the schema that the two engines answer from different catalogues.

#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::db {

// Whether the unqualified name reaches a table on this connection (the main file and the
// attached ones on SQLite, the search path on PostgreSQL), and whether that table has the
// column. Names are compared without regard to case.
bool tableExists(Connection& c, const QString& table);
bool columnExists(Connection& c, const QString& table, const QString& column);

} // namespace tavrik::db
