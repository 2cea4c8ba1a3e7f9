// The company-year database: what the correction and deletion of issued counter invoices need.
// The additions and deductions of an issued invoice are kept with it (a correction starts from
// them), the working copy's header gets the columns the review window reads, the fiscal year
// has its closing state (set when the closing voucher is issued; no change is accepted after
// it), and a warehouse document is found by its kind and document number.
#include "database/Schema.h"
#include "platform/db/Catalog.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::db::Connection;

REGISTER_SCHEMA_CODE(3300, CompanyYear, "correction of issued counter invoices", [](Connection& c) {
    createTableIfMissing(c, "D_RetailOU", R"SQL(
CREATE TABLE D_RetailOU (
    RowId @ID,
    R_Nu INTEGER NOT NULL,
    OU_ID INTEGER NOT NULL,
    OU_Price @MONEY NOT NULL DEFAULT 0,
    OU_SanadDesc VARCHAR(250),
    OU_DefKind VARCHAR(1),
    OU_DefValue @MONEY,
    OU_Kind @BIT,
    NPointID INTEGER,
    SUsedPoint INTEGER
);
CREATE INDEX IX_D_RetailOU_R_Nu ON D_RetailOU (R_Nu);
)SQL");
    createTableIfMissing(c, "Year_State", R"SQL(
CREATE TABLE Year_State (
    Id INTEGER NOT NULL,
    Closed @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_Year_State PRIMARY KEY (Id)
);
INSERT INTO Year_State (Id, Closed) VALUES (1, 0);
)SQL");
    addColumnsIfMissing(c, QStringLiteral("TmpHFactor"),
                        {{"NuGhabz", "INTEGER"},
                         {"S_A_Num", "INTEGER"},
                         {"Usance", "VARCHAR(10)"},
                         {"NuMoney", "INTEGER"},
                         {"Recive_Name", "VARCHAR(35)"},
                         {"Trans_Name", "VARCHAR(35)"},
                         {"Pr_Haz_Haml", "@MONEY NOT NULL DEFAULT 0"},
                         {"Divided_Kind_Haz_Haml", "INTEGER"}});
    c.execute(QStringLiteral("CREATE INDEX IX_H_Havaleh_Doc ON H_Havaleh (Hv_Kind, Doc_Nu)"));
});
