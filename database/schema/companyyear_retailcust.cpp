// The company-year database: the conditions some goods are sold under (a most quantity per
// invoice, and a least number of days between two invoices of one buyer's national code), and
// the buyer's national code on an issued counter invoice, which the conditions look back at.
#include "database/Schema.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(3140, CompanyYear, "sale conditions", [](tavrik::db::Connection& c) {
    createTableIfMissing(c, "SaleCondition_H", R"SQL(
CREATE TABLE SaleCondition_H (
    SCH_ID @ID,
    SCH_Name VARCHAR(100),
    SCH_AzDate @DATETIME NOT NULL,
    SCh_Active @BIT NOT NULL DEFAULT 1
);
)SQL");
    addColumnsIfMissing(c, QStringLiteral("SaleCondition_H"),
                        {{"SCH_DayCount", "INTEGER NOT NULL DEFAULT 0"}});
    createTableIfMissing(c, "SaleCondition_D", R"SQL(
CREATE TABLE SaleCondition_D (
    RowId @ID,
    HID BIGINT NOT NULL,
    K_Code VARCHAR(15) NOT NULL
);
CREATE INDEX IX_SaleCondition_D_HID ON SaleCondition_D (HID, K_Code);
)SQL");
    addColumnsIfMissing(c, QStringLiteral("SaleCondition_D"),
                        {{"SCD_MaxQty", "@QTY NOT NULL DEFAULT 0"}});
    addColumnsIfMissing(c, QStringLiteral("H_Retail"), {{"B_NationalCode", "VARCHAR(20)"}});
});
