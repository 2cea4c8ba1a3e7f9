// The company-year database: what a sales return at the counter stores beyond the columns the
// counter's reports read: the return's station, cashier, shift, party and voucher on its header,
// the quantities and prices of its lines, the issued invoice a working copy was made from, and
// the numbering row that orders two stations issuing returns at once.
#include "database/Schema.h"
#include "database/schema/numbering_lock.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createNumberingLockIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::db::Connection;

REGISTER_SCHEMA_CODE(3400, CompanyYear, "sales returns of the counter", [](Connection& c) {
    addColumnsIfMissing(c, QStringLiteral("H_BFO"),
                        {{"Tot_Price", "@MONEY NOT NULL DEFAULT 0"},
                         {"Guy_Code", "VARCHAR(20)"},
                         {"Cash_Code", "VARCHAR(20)"},
                         {"Cashier_Code", "VARCHAR(20)"},
                         {"PSh_ID", "INTEGER"},
                         {"Note", "VARCHAR(500)"},
                         {"RefNu", "VARCHAR(30)"},
                         {"RefNote", "VARCHAR(250)"},
                         {"Sanad_Num", "INTEGER"},
                         {"Src_R_Nu", "INTEGER"},
                         {"PayBack", "@BIT NOT NULL DEFAULT 0"},
                         {"BFO_Time", "@DATETIME"}});
    addColumnsIfMissing(c, QStringLiteral("D_BFO"),
                        {{"A_Code", "VARCHAR(5)"},
                         {"K_Kind", "VARCHAR(1)"},
                         {"K_Qty1", "@QTY NOT NULL DEFAULT 0"},
                         {"K_Qty2", "@QTY NOT NULL DEFAULT 0"},
                         {"Price", "@MONEY NOT NULL DEFAULT 0"},
                         {"K_Profit", "@MONEY NOT NULL DEFAULT 0"},
                         {"K_Desc", "VARCHAR(250)"}});
    // A working copy of an issued invoice remembers it, so that its return cannot give back
    // more than was sold; the header also keeps the reference's note and date.
    addColumnsIfMissing(
        c, QStringLiteral("TmpHFactor"),
        {{"BfoSrc_RNu", "INTEGER"}, {"RefNote", "VARCHAR(250)"}, {"RefShDate", "VARCHAR(10)"}});
    createNumberingLockIfMissing(c, "Bfo_NumLock", 1);
    // The accounts of personnel and shareholders, where the return finds the party behind an
    // account that is not a person's.
    createTableIfMissing(c, "Personnel_Acc", R"SQL(
CREATE TABLE Personnel_Acc (
    RowId @ID,
    Personnel_Code VARCHAR(20) NOT NULL,
    Acc_Code VARCHAR(20) NOT NULL
);
CREATE INDEX IX_Personnel_Acc_Acc ON Personnel_Acc (Acc_Code);
)SQL");
    createTableIfMissing(c, "Sahamdaran_Acc", R"SQL(
CREATE TABLE Sahamdaran_Acc (
    RowId @ID,
    Sh_Code VARCHAR(20) NOT NULL,
    Acc_Code VARCHAR(20) NOT NULL
);
CREATE INDEX IX_Sahamdaran_Acc_Acc ON Sahamdaran_Acc (Acc_Code);
)SQL");
    c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_H_BFO_Src ON H_BFO (Src_R_Nu)"));
});
