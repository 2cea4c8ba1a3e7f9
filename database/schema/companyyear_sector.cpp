// The company-year database: what sector goods and their conversion need beyond the production
// formulas' table. A link of a sector goods to its master names no warehouse, so the sector's
// warehouse may be NULL, and a link may name the master's warehouse.
#include "database/Schema.h"

#include "platform/db/Query.h"

using tavrik::database::addColumnsIfMissing;

REGISTER_SCHEMA_CODE(5800, CompanyYear, "sector goods links", [](tavrik::db::Connection& c) {
    addColumnsIfMissing(c, QStringLiteral("KalaSector"), {{"MasterACode", "VARCHAR(5)"}});
    if (c.isSQLite()) {
        // SQLite cannot drop a NOT NULL: the table is made again with its rows.
        const QString create = tavrik::database::ddl(QStringLiteral(R"SQL(
CREATE TABLE KalaSector_New (
    RowId @ID,
    MasterCode VARCHAR(15) NOT NULL,
    MasterRate @QTY NOT NULL DEFAULT 1,
    MasterACode VARCHAR(5),
    SectorCode VARCHAR(15) NOT NULL,
    SectorACode VARCHAR(5),
    SectorRate @QTY NOT NULL DEFAULT 0,
    changekind VARCHAR(2) NOT NULL DEFAULT 'TO'
))SQL"),
                                                     c.engine());
        c.execute(create);
        c.execute(QStringLiteral(
            "INSERT INTO KalaSector_New (RowId, MasterCode, MasterRate, MasterACode, SectorCode, "
            "SectorACode, SectorRate, changekind) SELECT RowId, MasterCode, MasterRate, "
            "MasterACode, SectorCode, SectorACode, SectorRate, changekind FROM KalaSector"));
        c.execute(QStringLiteral("DROP TABLE KalaSector"));
        c.execute(QStringLiteral("ALTER TABLE KalaSector_New RENAME TO KalaSector"));
        c.execute(QStringLiteral(
            "CREATE INDEX IX_KalaSector_Master ON KalaSector (MasterCode, changekind)"));
    } else {
        c.execute(QStringLiteral("ALTER TABLE KalaSector ALTER COLUMN SectorACode DROP NOT NULL"));
    }
    c.execute(QStringLiteral("CREATE INDEX IX_KalaSector_Sector ON KalaSector (SectorCode)"));
});

// The three headings a conversion (and a production) posts through: the goods in conversion,
// the materials sent to it and the products received from it; and the operation link of a
// conversion's voucher.
REGISTER_SCHEMA_CODE(5950, CompanyYear, "conversion headings", [](tavrik::db::Connection& c) {
    addColumnsIfMissing(c, QStringLiteral("AutoCode"),
                        {{"Acc_Tabdil_Mojodi", "VARCHAR(20)"},
                         {"Acc_Tabdil_Ersal", "VARCHAR(20)"},
                         {"Acc_Tabdil_Daryaft", "VARCHAR(20)"}});
    addColumnsIfMissing(c, QStringLiteral("LinkNumber"), {{"NuManF", "INTEGER"}});
});
