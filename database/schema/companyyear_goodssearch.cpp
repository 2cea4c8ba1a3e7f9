// The goods search: an integer key per goods item for the paged lists (SQLite has its row
// number already) and the trigram index of goods names the word filter reads.
#include "database/Schema.h"

#include "platform/db/Catalog.h"
#include "platform/db/SearchIndex.h"

REGISTER_SCHEMA_CODE(
    5100, CompanyYear, "goods search key and name index", [](tavrik::db::Connection& c) {
        QString key = QStringLiteral("rowid");
        if (c.isPostgreSQL()) {
            if (!tavrik::db::columnExists(c, QStringLiteral("KalaId"), QStringLiteral("K_RowId")))
                c.execute(QStringLiteral("ALTER TABLE KalaId ADD COLUMN K_RowId BIGSERIAL"));
            c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_KalaId_RowId ON KalaId (K_RowId)"));
            key = QStringLiteral("K_RowId");
        }
        tavrik::db::createSearchIndex(c, {QStringLiteral("IX_KalaId_Search"),
                                          QStringLiteral("KalaId"),
                                          key,
                                          {QStringLiteral("K_Name1")}});
    });
