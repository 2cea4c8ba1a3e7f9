// The company-year database: what the shared sale rules read of invoices, working invoices,
// visitors' wage agreements and document links. The invoice areas own these tables and add
// their other columns in their own steps; these are the columns the rules read.
#include "database/Schema.h"

#include "platform/db/Catalog.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

// Step 3400 widens H_BFO, D_BFO and TmpHFactor, so this step has to come before it. The amounts
// are NOT NULL with a default of 0: a row written without its tax counts as 0, though a SUM over
// no rows still gives NULL.
REGISTER_SCHEMA_CODE(2700, CompanyYear, "invoice lines, working invoices and visitor wages",
                     [](tavrik::db::Connection& c) {
                         createTableIfMissing(c, "TmpHFactor", R"SQL(
CREATE TABLE TmpHFactor (
    Id @ID,
    Sum_Price @MONEY NOT NULL DEFAULT 0,
    Tot_Takhfif @MONEY NOT NULL DEFAULT 0,
    Tarikh_faktor @DATETIME
);
)SQL");
                         // On a new table these columns are already there and nothing is added;
                         // the call matters when TmpHFactor existed before this step with fewer
                         // columns. The amounts need their default, since a NOT NULL column
                         // without one cannot be added to a table that has rows. Tarikh_faktor may
                         // stay NULL in those rows.
                         addColumnsIfMissing(c, QStringLiteral("TmpHFactor"),
                                             {{"Sum_Price", "@MONEY NOT NULL DEFAULT 0"},
                                              {"Tot_Takhfif", "@MONEY NOT NULL DEFAULT 0"},
                                              {"Tarikh_faktor", "@DATETIME"}});
                         // RowID identifies the line and Id the working invoice it belongs to, so
                         // Id repeats over the lines and its index is not unique. No foreign key
                         // ties the two tables.
                         createTableIfMissing(c, "TmpDFactor", R"SQL(
CREATE TABLE TmpDFactor (
    RowID @ID,
    Id BIGINT NOT NULL,
    A_Code VARCHAR(5),
    K_Code VARCHAR(15),
    K_Qty1 @QTY NOT NULL DEFAULT 0,
    Price @MONEY NOT NULL DEFAULT 0,
    Takhfif @MONEY NOT NULL DEFAULT 0,
    K_Kind VARCHAR(1) DEFAULT 'F'
);
CREATE INDEX IX_TmpDFactor_Id ON TmpDFactor (Id);
)SQL");
                         // These three are not in the CREATE above, so a new table and an older
                         // one both get them here. Lines already stored take 0.
                         addColumnsIfMissing(c, QStringLiteral("TmpDFactor"),
                                             {{"K_Tax", "@MONEY NOT NULL DEFAULT 0"},
                                              {"K_Duty", "@MONEY NOT NULL DEFAULT 0"},
                                              {"K_Profit", "@MONEY NOT NULL DEFAULT 0"}});

                         createTableIfMissing(c, "D_FO", R"SQL(
CREATE TABLE D_FO (
    RowId @ID,
    NuFO INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    Sum_FO @MONEY NOT NULL DEFAULT 0,
    Sum_Takhfif @MONEY NOT NULL DEFAULT 0,
    Tax @MONEY NOT NULL DEFAULT 0,
    Duty @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_D_FO_NuFO ON D_FO (NuFO);
)SQL");
                         // The unique index lets a return number occur once, because the lines in
                         // D_BFO point to their header by NuBFO and not by Id_BFO. A second header
                         // with the same number would share its lines.
                         createTableIfMissing(c, "H_BFO", R"SQL(
CREATE TABLE H_BFO (
    Id_BFO @ID,
    NuBFO INTEGER NOT NULL,
    BFO_Date @DATETIME,
    Credit_AccCode VARCHAR(20),
    IdLinkNumber INTEGER
);
CREATE UNIQUE INDEX IX_H_BFO_NuBFO ON H_BFO (NuBFO);
)SQL");
                         createTableIfMissing(c, "D_BFO", R"SQL(
CREATE TABLE D_BFO (
    RowId @ID,
    NuBFO INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    Sum_BFO @MONEY NOT NULL DEFAULT 0,
    Sum_Takhfif @MONEY NOT NULL DEFAULT 0,
    Tax @MONEY NOT NULL DEFAULT 0,
    Duty @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_D_BFO_NuBFO ON D_BFO (NuBFO);
)SQL");
                         createTableIfMissing(c, "D_Retail", R"SQL(
CREATE TABLE D_Retail (
    RowId @ID,
    R_Nu INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    Sum_Price @MONEY NOT NULL DEFAULT 0,
    Sum_Takhfif @MONEY NOT NULL DEFAULT 0,
    Tax @MONEY NOT NULL DEFAULT 0,
    Duty @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_D_Retail_R_Nu ON D_Retail (R_Nu);
)SQL");
                         // Each row pairs one Nu_Fo with one Nu_Vajh. Neither index is unique, so
                         // either number may stand in several rows, and the links can be looked up
                         // from both sides.
                         createTableIfMissing(c, "D_Fo_Liqui", R"SQL(
CREATE TABLE D_Fo_Liqui (
    RowId @ID,
    Nu_Fo INTEGER NOT NULL,
    Nu_Vajh INTEGER NOT NULL
);
CREATE INDEX IX_D_Fo_Liqui_Nu_Fo ON D_Fo_Liqui (Nu_Fo);
CREATE INDEX IX_D_Fo_Liqui_Nu_Vajh ON D_Fo_Liqui (Nu_Vajh);
)SQL");
                         // H_Retail and LinkNumber are only widened here, not created, so they
                         // must exist by now. The new columns are nullable, and older rows hold
                         // NULL in them.
                         addColumnsIfMissing(
                             c, QStringLiteral("H_Retail"),
                             {{"Debit_AccCode", "VARCHAR(20)"}, {"R_Date", "@DATETIME"}});
                         addColumnsIfMissing(c, QStringLiteral("LinkNumber"),
                                             {{"RefNu", "VARCHAR(50)"},
                                              {"RefShDate", "VARCHAR(10)"},
                                              {"RefNote", "VARCHAR(250)"},
                                              {"TaxRef", "VARCHAR(250)"}});

                         // One call makes three tables, but only the name WageKind is given for
                         // the check, so the other two depend on whether that table is there.
                         // WageKind comes first because the foreign key of WageFactor refers to
                         // it. V_KindOfWageID has no such constraint, and nothing here stops two
                         // agreements of one V_Code from overlapping in their dates, so code that
                         // reads them has to allow for both.
                         createTableIfMissing(c, "WageKind", R"SQL(
CREATE TABLE WageKind (
    WK_ID INTEGER NOT NULL,
    WK_Name VARCHAR(100),
    WK_KindOfCalc VARCHAR(1) NOT NULL,
    WK_BaseOfDecision VARCHAR(1) NOT NULL,
    WK_ShapeOfCalc VARCHAR(1) NOT NULL,
    WK_TimeOfCalc VARCHAR(1),
    CONSTRAINT PK_WageKind PRIMARY KEY (WK_ID)
);
CREATE TABLE WageFactor (
    RowId @ID,
    WkID INTEGER NOT NULL,
    PricePercent @MONEY NOT NULL DEFAULT 0,
    ST1 @MONEY NOT NULL DEFAULT 0, PP1 @MONEY NOT NULL DEFAULT 0,
    ST2 @MONEY NOT NULL DEFAULT 0, PP2 @MONEY NOT NULL DEFAULT 0,
    ST3 @MONEY NOT NULL DEFAULT 0, PP3 @MONEY NOT NULL DEFAULT 0,
    ST4 @MONEY NOT NULL DEFAULT 0, PP4 @MONEY NOT NULL DEFAULT 0,
    ST5 @MONEY NOT NULL DEFAULT 0, PP5 @MONEY NOT NULL DEFAULT 0,
    ST6 @MONEY NOT NULL DEFAULT 0, PP6 @MONEY NOT NULL DEFAULT 0,
    ST7 @MONEY NOT NULL DEFAULT 0, PP7 @MONEY NOT NULL DEFAULT 0,
    ST8 @MONEY NOT NULL DEFAULT 0, PP8 @MONEY NOT NULL DEFAULT 0,
    ST9 @MONEY NOT NULL DEFAULT 0, PP9 @MONEY NOT NULL DEFAULT 0,
    ST10 @MONEY NOT NULL DEFAULT 0, PP10 @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT FK_WageFactor_WageKind FOREIGN KEY (WkID) REFERENCES WageKind (WK_ID)
);
CREATE INDEX IX_WageFactor_WkID ON WageFactor (WkID);
CREATE TABLE Visitor_Agreement (
    RowId @ID,
    V_Code VARCHAR(20) NOT NULL,
    V_KindOfWageID INTEGER NOT NULL,
    CalcType VARCHAR(2) NOT NULL DEFAULT 'OT',
    AzDate @DATETIME NOT NULL,
    TaDate @DATETIME NOT NULL
);
CREATE INDEX IX_Visitor_Agreement_V_Code ON Visitor_Agreement (V_Code);
)SQL");
                     });

// What the central office sends on to its branches after an edit.
REGISTER_SCHEMA_STEP(2700, Branch, "edited objects for the branches", R"SQL(
CREATE TABLE CntEdObject (
    CntID @ID,
    BrCode VARCHAR(20) NOT NULL,
    EdtKind VARCHAR(5) NOT NULL,
    ObjKind VARCHAR(10) NOT NULL,
    ObjCode VARCHAR(30) NOT NULL,
    Ed_Done @BIT NOT NULL DEFAULT 0
);
)SQL");
