// The company-year database: what the goods masters keep beyond the goods tables: who made a
// group or section and whether the central office did, the unique names of groups, models and
// colours, a model's maker and colour flag, unique value ids of the property lists, and the
// indexes that the unit, model and colour rules read by.
#include "database/Schema.h"
#include "platform/db/ConstraintMap.h"

namespace {

// Groups and sections share one name space: a name is unique among both. "User" is quoted,
// being a reserved word of PostgreSQL.
const char* const kSteps = R"SQL(
ALTER TABLE GI_Kala ADD COLUMN ReadOnly @BIT NOT NULL DEFAULT 0;
ALTER TABLE GI_Kala ADD COLUMN "User" VARCHAR(100);
ALTER TABLE GI_Kala ADD COLUMN Tarikh @DATETIME;
CREATE UNIQUE INDEX IX_GI_Kala ON GI_Kala (GI_Name);
ALTER TABLE Model ADD COLUMN Has_Color @BIT NOT NULL DEFAULT 0;
ALTER TABLE Model ADD COLUMN Maker_Code VARCHAR(8);
CREATE UNIQUE INDEX IX_Model ON Model (M_Name);
CREATE INDEX IX_Model_Maker ON Model (Maker_Code, M_Name);
CREATE UNIQUE INDEX IX_Color ON Color (C_Name);
CREATE UNIQUE INDEX IX_Kala_Prop1 ON Kala_Prop1 (KPr1_ID);
CREATE UNIQUE INDEX IX_Kala_Prop2 ON Kala_Prop2 (KPr2_ID);
CREATE UNIQUE INDEX IX_Kala_Prop3 ON Kala_Prop3 (KPr3_ID);
CREATE UNIQUE INDEX IX_Kala_Prop4 ON Kala_Prop4 (KPr4_ID);
CREATE UNIQUE INDEX IX_Kala_Prop5 ON Kala_Prop5 (KPr5_ID);
CREATE INDEX IX_KalaId_U_Code1 ON KalaId (U_Code1);
CREATE INDEX IX_Model_Inventory_KM ON Model_Inventory (K_Code, M_Code);
CREATE INDEX IX_Model_Inventory_M ON Model_Inventory (M_Code);
CREATE INDEX IX_Color_Model_Inventory_MC ON Color_Model_Inventory (M_Code, C_Code);
)SQL";

} // namespace

// The model and colour lists page by an integer per row: SQLite's rowid, on PostgreSQL the
// columns M_RowId and C_RowId.
REGISTER_SCHEMA_CODE(5300, CompanyYear, "goods groups, units, models, colours and property values",
                     [](tavrik::db::Connection& c) {
                         c.execute(tavrik::database::ddl(QString::fromUtf8(kSteps), c.engine()));
                         tavrik::db::ConstraintMap::declareFromDdl(QString::fromUtf8(kSteps));
                         if (!c.isSQLite())
                             c.execute(QStringLiteral(
                                 "ALTER TABLE Model ADD COLUMN M_RowId BIGSERIAL; "
                                 "CREATE UNIQUE INDEX IX_Model_RowId ON Model (M_RowId); "
                                 "ALTER TABLE Color ADD COLUMN C_RowId BIGSERIAL; "
                                 "CREATE UNIQUE INDEX IX_Color_RowId ON Color (C_RowId)"));
                     });
