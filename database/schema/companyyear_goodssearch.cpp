// The goods search: an integer key per goods item for the paged lists (SQLite has its row
// number already) and the trigram index of goods names the word filter reads.
#include "database/Schema.h"

#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/SqlFragment.h"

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

// The code filter of the goods search looks for typed text inside the shown code, whichever of
// the four codes the display setting shows: SQLite narrows the rows through one trigram table
// over the four, PostgreSQL through a trigram index on each code as the filter folds it.
REGISTER_SCHEMA_CODE(
    5101, CompanyYear, "goods code trigram indexes", [](tavrik::db::Connection& c) {
        const QStringList codes = {QStringLiteral("K_Code"), QStringLiteral("K_CodeUser"),
                                   QStringLiteral("K_CodeFani"), QStringLiteral("Barcode")};
        if (!c.isPostgreSQL()) {
            tavrik::db::createSearchIndex(c, {QStringLiteral("IX_KalaId_Codes"),
                                              QStringLiteral("KalaId"), QStringLiteral("rowid"),
                                              codes});
            return;
        }
        const QString schema =
            tavrik::db::Query::scalar(c, QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN "
                                                        "pg_namespace n ON n.oid = e.extnamespace "
                                                        "WHERE e.extname = 'pg_trgm'"))
                .toString();
        const auto id = tavrik::db::SqlFragment::identifier(schema); // checks the name
        for (const QString& code : codes)
            c.execute(QStringLiteral("CREATE INDEX IX_KalaId_Trgm_%1 ON KalaId USING GIN "
                                     "((LOWER(%1)) %2.gin_trgm_ops)")
                          .arg(code, id.text()));
    });
