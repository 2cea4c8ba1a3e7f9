// The company-year database: what the issue of a counter invoice writes. The stored invoice
// (H_Retail with its lines D_Retail and payments Pos_Vajh) gets the columns the issue fills,
// the warehouse issue document its header, and the counter row that serialises the numbering
// of invoices across stations. The production of short goods gets its formula and document
// tables.
#include "database/Schema.h"
#include "database/schema/numbering_lock.h"
#include "platform/db/Catalog.h"
#include "platform/db/ConstraintMap.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createNumberingLockIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::database::ddl;
using tavrik::db::Connection;
using tavrik::db::ConstraintMap;

// Columns and tables are added only where missing, but the two H_Retail indexes are created
// unconditionally, so this step fails if either name is already taken. The columns have to come
// before the indexes that name them.
REGISTER_SCHEMA_CODE(3200, CompanyYear, "issued counter invoices", [](Connection& c) {
    // The NOT NULL columns carry a default because H_Retail may already hold rows, and neither
    // engine can fill such a column for them without one. The others stay NULL on those rows.
    addColumnsIfMissing(c, QStringLiteral("H_Retail"),
                        {{"Guy_Code", "VARCHAR(20)"},
                         {"B_Name", "VARCHAR(150)"},
                         {"B_Addr", "VARCHAR(250)"},
                         {"B_Tel", "VARCHAR(30)"},
                         {"B_Mobile", "VARCHAR(20)"},
                         {"B_NationalCode", "VARCHAR(20)"},
                         {"Sum_Tax", "@MONEY NOT NULL DEFAULT 0"},
                         {"Tot_Price", "@MONEY NOT NULL DEFAULT 0"},
                         {"Tot_Paid", "@MONEY NOT NULL DEFAULT 0"},
                         {"MarketManPrice", "@MONEY NOT NULL DEFAULT 0"},
                         {"MarketManDesc", "VARCHAR(250)"},
                         {"PCode_MarketMan", "VARCHAR(20)"},
                         {"PCode_Messenger", "VARCHAR(20)"},
                         {"Note", "VARCHAR(500)"},
                         {"Sanad_Num", "INTEGER"},
                         {"LinkId", "BIGINT"},
                         {"Hv_Nu", "INTEGER"},
                         {"TmpH_Id", "BIGINT"},
                         {"R_DayKey", "INTEGER"},
                         {"R_Time", "@DATETIME"}});
    // One invoice per working header, and one daily number per day: a second issue of the
    // same working invoice (a retry after a lost answer) is refused by the database itself.
    addColumnsIfMissing(c, QStringLiteral("H_Retail"), {{"R_NuOnDAte", "INTEGER"}});
    // Both engines treat NULLs in a unique index as distinct, so invoices without a TmpH_Id can
    // stand side by side; only a repeated non-NULL value is refused.
    c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_H_Retail_TmpH ON H_Retail (TmpH_Id)"));
    // Number 1 may stand under day key 5 and again under day key 6, but a second row with 5 and 1
    // is refused. A row with NULL in either column is not checked, so the writer has to fill both.
    c.execute(
        QStringLiteral("CREATE UNIQUE INDEX IX_H_Retail_Daily ON H_Retail (R_DayKey, R_NuOnDAte)"));
    // These strings repeat the index names created above; a rename has to change both places.
    ConstraintMap::declare(QStringLiteral("IX_H_Retail_TmpH"));
    ConstraintMap::declare(QStringLiteral("IX_H_Retail_Daily"));

    addColumnsIfMissing(c, QStringLiteral("D_Retail"),
                        {{"A_Code", "VARCHAR(5)"},
                         {"K_Kind", "VARCHAR(1)"},
                         {"K_Qty1", "@QTY NOT NULL DEFAULT 0"},
                         {"K_Qty2", "@QTY NOT NULL DEFAULT 0"},
                         {"Price", "@MONEY NOT NULL DEFAULT 0"},
                         {"K_Profit", "@MONEY NOT NULL DEFAULT 0"},
                         {"K_Desc", "VARCHAR(250)"}});
    // Pos_Vajh may already hold payments from the shift-close step, so the columns added here are
    // nullable and need no default.
    addColumnsIfMissing(c, QStringLiteral("Pos_Vajh"),
                        {{"PV_No", "VARCHAR(30)"},
                         {"PV_Date", "@DATETIME"},
                         {"PV_SeAcc", "VARCHAR(20)"},
                         {"PV_Desc", "VARCHAR(250)"}});
    addColumnsIfMissing(c, QStringLiteral("TmpHFactor"), {{"Src_TmpId", "BIGINT"}});
    addColumnsIfMissing(c, QStringLiteral("AutoCode"), {{"Acc_FO_Tax", "VARCHAR(20)"}});

    createNumberingLockIfMissing(c, "Retail_NumLock", 2);
    // The unique index lets number 7 of one Hv_Kind occur once under each A_Code. Its three
    // columns are NOT NULL, so no row escapes the check through a NULL.
    createTableIfMissing(c, "H_Havaleh", R"SQL(
CREATE TABLE H_Havaleh (
    Hv_Id @ID,
    Hv_Kind VARCHAR(4) NOT NULL,
    Hv_Nu INTEGER NOT NULL,
    Hv_Date @DATETIME NOT NULL,
    A_Code VARCHAR(5) NOT NULL,
    Doc_Nu INTEGER,
    Note VARCHAR(250)
);
CREATE UNIQUE INDEX IX_H_Havaleh_Nu ON H_Havaleh (Hv_Kind, Hv_Nu, A_Code);
)SQL");
    // Declared outside the table's SQL, so the name is registered also when H_Havaleh already
    // existed.
    ConstraintMap::declare(QStringLiteral("IX_H_Havaleh_Nu"));

    createTableIfMissing(c, "KalaSector", R"SQL(
CREATE TABLE KalaSector (
    RowId @ID,
    MasterCode VARCHAR(15) NOT NULL,
    MasterRate @QTY NOT NULL DEFAULT 1,
    SectorCode VARCHAR(15) NOT NULL,
    SectorACode VARCHAR(5) NOT NULL,
    SectorRate @QTY NOT NULL DEFAULT 0,
    changekind VARCHAR(2) NOT NULL DEFAULT 'TO'
);
CREATE INDEX IX_KalaSector_Master ON KalaSector (MasterCode, changekind);
)SQL");
    // The index on MFF_MasterCode is not unique: the database accepts several formulas for one
    // master code, and a reader has to choose among them.
    createTableIfMissing(c, "ManfFormula", R"SQL(
CREATE TABLE ManfFormula (
    MFFormula_ID @ID,
    MFF_MasterCode VARCHAR(15) NOT NULL,
    MFF_AccHazineh VARCHAR(20)
);
CREATE INDEX IX_ManfFormula_Master ON ManfFormula (MFF_MasterCode);
)SQL");
    // Nu_ManF is no @ID column, so the writer supplies the number. It alone is the key: number 12
    // used under one Manf_Kind cannot be used again under another.
    createTableIfMissing(c, "ManFKala", R"SQL(
CREATE TABLE ManFKala (
    Nu_ManF INTEGER NOT NULL,
    Manf_Kind VARCHAR(2) NOT NULL,
    Manf_Date @DATETIME NOT NULL,
    ManF_Desc VARCHAR(250),
    ManF_ID INTEGER,
    Order_Num INTEGER,
    Order_Client VARCHAR(20),
    Order_FDate VARCHAR(10),
    Order_Note VARCHAR(250),
    NuManf_H INTEGER,
    NuManf_R INTEGER,
    Sanad_Num INTEGER,
    CONSTRAINT PK_ManFKala PRIMARY KEY (Nu_ManF)
);
)SQL");
    ConstraintMap::declare(QStringLiteral("PK_ManFKala"));
});
