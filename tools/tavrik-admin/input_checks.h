#pragma once

// Checks of what the back office types into tavrik-admin: dates, database names, texts
// against the width of their columns, and the encoding of the command line.

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tavrik::admin {

// "today", a Gregorian date as yyyy-mm-dd, or a solar date as yyyy/mm/dd (checked by the solar
// calendar: 1404/12/30 is no day). Persian and Arabic-Indic digits are read as well.
std::optional<QDate> ParseAdminDate(const QString& text);

// A database name that is the same as a file name and as a PostgreSQL schema name: a letter
// or '_' first, then letters, digits and '_', at most 63 characters.
bool IsPlainDatabaseName(const QString& name);

// The declared width of a text column (VARCHAR(n)) as the connection sees it, nothing when
// it has none.
std::optional<int> TextColumnWidth(db::Connection& c, const QString& table, const QString& column);

// The position of the first argument (from 1) that is not valid UTF-8, 0 when all are.
int FirstNonUtf8Argument(int argc, char** argv);

} // namespace tavrik::admin
