// The company-year database: what the goods list, its deletion, sub-codes, web properties and
// the opening stock write beyond the goods tables: the sub-codes, the supplier agreements of
// goods (with the suppliers, when no other area made them), the opening stock of a warehouse
// row and of the goods, the web description with its three pictures and the score.
#include "database/Schema.h"

#include "platform/db/ConstraintMap.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

namespace {

// A sub-code belongs to one goods item only: PK_KalaOCode is the code itself.
const char* const kSubCodes = R"SQL(
CREATE TABLE KalaOCode (
    K_Code VARCHAR(15) NOT NULL,
    K_OCode VARCHAR(30) NOT NULL,
    CONSTRAINT PK_KalaOCode PRIMARY KEY (K_OCode)
);
CREATE INDEX IX_KalaOCode_K_Code ON KalaOCode (K_Code);
)SQL";

} // namespace

REGISTER_SCHEMA_CODE(5700, CompanyYear, "goods sub-codes, agreements, opening stock and web data",
                     [](tavrik::db::Connection& c) {
                         createTableIfMissing(c, "KalaOCode", kSubCodes);
                         tavrik::db::ConstraintMap::declareFromDdl(QString::fromUtf8(kSubCodes));
                         createTableIfMissing(c, "BoExhibitors", R"SQL(
CREATE TABLE BoExhibitors (
    ExhRID @ID,
    ExhCode INTEGER NOT NULL,
    ExhName VARCHAR(150) NOT NULL
);
CREATE UNIQUE INDEX IX_BoExhibitors_Code ON BoExhibitors (ExhCode);
)SQL");
                         createTableIfMissing(c, "BoKala", R"SQL(
CREATE TABLE BoKala (
    RowId @ID,
    ExhId BIGINT NOT NULL,
    BoAg_Id BIGINT NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    K_ShareKind VARCHAR(1) NOT NULL DEFAULT 'F',
    K_Share @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_BoKala_K_Code ON BoKala (K_Code);
)SQL");
                         addColumnsIfMissing(c, QStringLiteral("Inventory"),
                                             {{"BYearMojodi", "@QTY NOT NULL DEFAULT 0"},
                                              {"BYearArzesh", "@MONEY NOT NULL DEFAULT 0"}});
                         addColumnsIfMissing(c, QStringLiteral("KalaId"),
                                             {{"Q_BYM", "@QTY NOT NULL DEFAULT 0"},
                                              {"K_WebRate", "INTEGER NOT NULL DEFAULT 0"}});
                         addColumnsIfMissing(c, QStringLiteral("Kala_WebProp"),
                                             {{"K_WDesc", "VARCHAR(4000)"},
                                              {"K_SPic", "@BLOB"},
                                              {"K_SPic_ImgType", "VARCHAR(4)"},
                                              {"K_MPic", "@BLOB"},
                                              {"K_MPic_ImgType", "VARCHAR(4)"},
                                              {"K_LPic", "@BLOB"},
                                              {"K_LPic_ImgType", "VARCHAR(4)"},
                                              {"K_PropDate", "@DATETIME"}});
                     });

// The goods list in code order filtered by a group or a section: each index gives the page in
// the list's order directly (the key is the rowid on SQLite, K_RowId on PostgreSQL), instead
// of a walk of the code order until a page of the group is found.
REGISTER_SCHEMA_CODE(5720, CompanyYear, "goods list group and section order",
                     [](tavrik::db::Connection& c) {
                         const QString key =
                             c.isPostgreSQL() ? QStringLiteral(", K_RowId") : QString();
                         c.execute(QStringLiteral("CREATE INDEX IX_KalaId_GroupCode ON KalaId "
                                                  "((SUBSTR(K_GI, 1, 2)), K_Code%1)")
                                       .arg(key));
                         c.execute(QStringLiteral("CREATE INDEX IX_KalaId_GICode ON KalaId "
                                                  "(K_GI, K_Code%1)")
                                       .arg(key));
                     });

// The goods list's filter row: a stock, a box count or a unit the few goods hold give their
// page in code order from these indexes, as the group and section filters do from theirs.
REGISTER_SCHEMA_CODE(5740, CompanyYear, "goods list filter row order",
                     [](tavrik::db::Connection& c) {
                         const QString key =
                             c.isPostgreSQL() ? QStringLiteral(", K_RowId") : QString();
                         for (const char* column : {"All_Inventory", "K_NuInBox", "U_Code1"})
                             c.execute(QStringLiteral("CREATE INDEX IX_KalaId_%1_Code ON KalaId "
                                                      "(%1, K_Code%2)")
                                           .arg(QLatin1String(column), key));
                     });
