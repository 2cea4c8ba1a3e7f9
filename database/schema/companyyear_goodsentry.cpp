// The company-year database: what the goods window writes beyond the goods tables: the goods
// picture with its type, the maker's picture, the makers' unique names and codes, and the index
// the next technical code reads by (the length first, so the greatest number is found at the
// top of the index without reading every code); the suppliers' agreements (with their booths)
// an externally supplied goods item is tied to.
#include "database/Schema.h"
#include "platform/db/ConstraintMap.h"

namespace {

// A maker's code and its name are each unique: IX_MCode the code, IX_Sazandeh the name.
const char* const kGoodsEntrySteps = R"SQL(
ALTER TABLE KalaId ADD COLUMN K_Pic @BLOB;
ALTER TABLE KalaId ADD COLUMN K_PicType VARCHAR(4);
ALTER TABLE Sazandeh ADD COLUMN sz_Pic @BLOB;
ALTER TABLE Sazandeh ADD COLUMN sz_PicType VARCHAR(4);
DROP INDEX IX_Sazandeh;
CREATE UNIQUE INDEX IX_MCode ON Sazandeh (M_Code);
CREATE UNIQUE INDEX IX_Sazandeh ON Sazandeh (SZ_Name);
CREATE INDEX IX_KalaId_FaniLen ON KalaId ((LENGTH(K_CodeFani)), K_CodeFani);
)SQL";

} // namespace

REGISTER_SCHEMA_CODE(5400, CompanyYear, "goods pictures, makers' unique names and codes",
                     [](tavrik::db::Connection& c) {
                         c.execute(tavrik::database::ddl(QString::fromUtf8(kGoodsEntrySteps),
                                                         c.engine()));
                         tavrik::db::ConstraintMap::declareFromDdl(
                             QString::fromUtf8(kGoodsEntrySteps));
                     });

// An agreement of a supplier (BoExhibitors.ExhRID) for one booth, in force from AgAzDate to
// AgTaDate: its kind ('F' a fixed amount, 'P' a share of the sales, 'B' both), its payment
// period ('M' monthly, 'D' daily) and the income account the shop's share is booked to.
REGISTER_SCHEMA_CODE(5710, CompanyYear, "suppliers' agreements and booths",
                     [](tavrik::db::Connection& c) {
                         tavrik::database::createTableIfMissing(c, "BoBooth", R"SQL(
CREATE TABLE BoBooth (
    BoothID @ID,
    BoothName VARCHAR(100) NOT NULL
);
)SQL");
                         tavrik::database::createTableIfMissing(c, "BoAgree", R"SQL(
CREATE TABLE BoAgree (
    BoAg_Id @ID,
    BoAg_Num INTEGER NOT NULL,
    ExhID BIGINT NOT NULL,
    BoothID BIGINT,
    AgAzDate @DATETIME NOT NULL,
    AgTaDate @DATETIME NOT NULL,
    BoAgKind VARCHAR(1) NOT NULL DEFAULT 'F',
    BoAg_PayPeriod VARCHAR(1) NOT NULL DEFAULT 'M',
    BoAg_AccDaramad VARCHAR(20)
);
CREATE INDEX IX_BoAgree_ExhID ON BoAgree (ExhID, AgAzDate);
)SQL");
                     });
