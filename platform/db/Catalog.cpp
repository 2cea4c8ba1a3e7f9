/*
 * Asks each engine's own catalogue whether a table or column exists. Only tables that were found
 * are remembered, in the connection and for the running transaction; column checks query every
 * time.
 */
#include "platform/db/Catalog.h"

#include "platform/db/Query.h"

namespace tavrik::db {

bool tableExists(Connection& c, const QString& table)
{
    // A table found stays for the transaction (a save called once per row asks once).
    const QString key = QStringLiteral("table:") + table.toLower();
    if (c.knowsForTransaction(key))
        return true;
    const bool found =
        c.isSQLite()
            ? Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:T)"),
                            {{QStringLiteral("T"), table}})
                      .toInt() > 0
            : !Query::scalar(c, QStringLiteral("SELECT to_regclass(:T)::text"),
                             {{QStringLiteral("T"), table.toLower()}})
                   .isNull();
    // A miss is not noted, since the same transaction may still create the table.
    if (found)
        c.noteForTransaction(key);
    return found;
}

bool columnExists(Connection& c, const QString& table, const QString& column)
{
    if (c.isSQLite())
        return Query::scalar(c,
                             QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:T) "
                                            "WHERE lower(name) = lower(:C)"),
                             {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
                   .toInt() > 0;
    // PostgreSQL keeps dropped columns in pg_attribute and numbers system columns below 1, so both
    // are filtered out. An unknown table makes to_regclass NULL, which matches no row.
    return Query::scalar(
               c,
               QStringLiteral("SELECT COUNT(*) FROM pg_attribute WHERE attrelid = "
                              "to_regclass(:T) AND attname = :C AND attnum > 0 "
                              "AND NOT attisdropped"),
               {{QStringLiteral("T"), table.toLower()}, {QStringLiteral("C"), column.toLower()}})
               .toInt() > 0;
}

} // namespace tavrik::db
