#pragma once

// Small questions about a database that the two engines answer differently.

#include "platform/db/Connection.h"

#include <QDateTime>
#include <functional>

namespace tavrik::app {

// Whether a table or a column of one is reachable by its unqualified name.
bool TableExists(db::Connection& c, const QString& table);
bool ColumnExists(db::Connection& c, const QString& table, const QString& column);

// The server's date and time. The embedded engine runs in this process, so its clock is the
// program's (common/Clock.h); PostgreSQL is asked.
QDateTime ServerNow(db::Connection& c);
// Replaces the server's clock (tests); an empty function restores it.
void setServerClock(std::function<QDateTime()> clock);

} // namespace tavrik::app
