#pragma once

// The first guard of a template's query, before the engine sees it: one SELECT (or WITH ...
// SELECT) that writes nothing, calls only functions of a fixed list of side-effect-free ones,
// takes its values only through :Name parameters and holds no macro. The engine is the second
// guard (one prepared statement, read-only transaction, on PostgreSQL a role that can only
// read); this check is what stops a function with side effects that a read-only transaction
// still allows (pg_sleep, pg_advisory_lock, set_config, pg_terminate_backend, ...).
//
// The scanner is deliberately stricter than either engine's grammar so that it never reads a
// text differently from the engine: texts with a backslash, E'' and dollar quoting, nested
// comments, positional parameters ($1, ?, @x) are refused rather than interpreted.

#include <QString>
#include <QStringList>

namespace tavrik::report {

enum class SqlDialect
{
    SQLite,
    PostgreSQL
};

struct CheckedSql
{
    QStringList params; // the :Name parameters as written, each once, in order of appearance
    // The text with each :Name replaced by $1, $2 ... in the order of `params` (PostgreSQL).
    QString positional;
};

// Throws ReportError saying what is refused.
CheckedSql checkReportSql(const QString& sql, SqlDialect dialect);
// Both dialects (a template is checked before it is known where it will run); answers the
// parameter names.
QStringList checkReadOnlySql(const QString& sql);
// The functions a template's query may call (lower case), for the SQLite authorizer too.
bool isAllowedSqlFunction(const QString& lowerName);

} // namespace tavrik::report
