// The orders the goods and persons lists offer under their headings: an index on each order
// with ties by the row key, built on exactly the expression the list orders by (a nullable
// text as COALESCE(column, '')), so that a heading click reads its first page from the index
// instead of sorting the whole table. SQLite's index entries end with the rowid, the key.
#include "database/Schema.h"

namespace {

// CREATE INDEX `name` ON `table` (`expr`, then the key on PostgreSQL).
void createSortIndex(tavrik::db::Connection& c, const char* name, const char* table,
                     const char* expr, const char* pgKey)
{
    c.execute(c.isPostgreSQL()
                  ? QStringLiteral("CREATE INDEX %1 ON %2 ((%3), %4)")
                        .arg(QLatin1String(name), QLatin1String(table), QLatin1String(expr),
                             QLatin1String(pgKey))
                  : QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(QLatin1String(name), QLatin1String(table), QLatin1String(expr)));
}

} // namespace

REGISTER_SCHEMA_CODE(7650, CompanyYear, "goods list heading orders", [](tavrik::db::Connection& c) {
    createSortIndex(c, "IX_KalaId_NameSort", "KalaId", "COALESCE(K_Name1, '')", "K_RowId");
    createSortIndex(c, "IX_KalaId_CodeUserSort", "KalaId", "COALESCE(K_CodeUser, '')", "K_RowId");
    createSortIndex(c, "IX_KalaId_BarcodeSort", "KalaId", "COALESCE(Barcode, '')", "K_RowId");
    // SQLite's primary key index already ends with the rowid.
    if (c.isPostgreSQL())
        c.execute(QStringLiteral("CREATE INDEX IX_KalaId_CodeOrder ON KalaId (K_Code, K_RowId)"));
});

REGISTER_SCHEMA_CODE(
    7660, CompanyYear, "persons list heading orders", [](tavrik::db::Connection& c) {
        createSortIndex(c, "IX_Guys_MobileSort", "Guys", "COALESCE(Mobile, '')", "G_RowId");
        createSortIndex(c, "IX_Guys_TelSort", "Guys", "COALESCE(Tel, '')", "G_RowId");
    });
