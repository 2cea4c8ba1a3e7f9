// The company-year database: the documents a branch exchanges with its central office. The
// purchase invoices and purchase returns (H_KH/D_KH, H_BKH/D_BKH, stored like the sales
// returns: header sums, link, voucher and warehouse document numbers, a line per goods row), the
// shortage documents of a stock taking (H_FZ/D_FZ), the stock takings and the requests to the
// centre, the sent marks of shifts and money documents, and the record of every document the
// centre sent (BrCntReceived): written in the transaction that makes the local document, so a
// document listed again after a crash or a lost answer is reported again, never made twice.
#include "database/Schema.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(
    10700, CompanyYear, "branch documents: purchases, returns, stock taking",
    [](tavrik::db::Connection& c) {
        createTableIfMissing(c, "H_KH", R"SQL(
CREATE TABLE H_KH (
    Id_KH @ID,
    NuKH INTEGER NOT NULL
);
CREATE UNIQUE INDEX IX_H_KH_NuKH ON H_KH (NuKH);
)SQL");
        createTableIfMissing(c, "D_KH", R"SQL(
CREATE TABLE D_KH (
    RowId @ID,
    NuKH INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL
);
CREATE INDEX IX_D_KH_NuKH ON D_KH (NuKH);
)SQL");
        createTableIfMissing(c, "D_BKH", R"SQL(
CREATE TABLE D_BKH (
    RowId @ID,
    NuBKH INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL
);
CREATE INDEX IX_D_BKH_NuBKH ON D_BKH (NuBKH);
)SQL");
        const QList<std::pair<const char*, const char*>> header = {
            {"Credit_AccCode", "VARCHAR(20)"},
            {"Debit_AccCode", "VARCHAR(20)"},
            {"IdLinkNumber", "INTEGER"},
            {"SumPrice", "@MONEY NOT NULL DEFAULT 0"},
            {"UnTakhfif", "@MONEY NOT NULL DEFAULT 0"},
            {"SumTakhfif", "@MONEY NOT NULL DEFAULT 0"},
            {"Sum_Tax", "@MONEY NOT NULL DEFAULT 0"},
            {"Tot_Af", "@MONEY NOT NULL DEFAULT 0"},
            {"Tot_Ka", "@MONEY NOT NULL DEFAULT 0"},
            {"Tot_Price", "@MONEY NOT NULL DEFAULT 0"},
            {"Sanad_Num", "INTEGER"},
            {"NuGhabz", "INTEGER"},
            {"Note", "VARCHAR(250)"}};
        auto withDate = [&](const char* date, const char* shDate) {
            auto cols = header;
            cols.prepend(std::pair<const char*, const char*>{shDate, "VARCHAR(10)"});
            cols.prepend(std::pair<const char*, const char*>{date, "@DATETIME"});
            return cols;
        };
        addColumnsIfMissing(c, QStringLiteral("H_KH"), withDate("KH_Date", "KH_ShDate"));
        addColumnsIfMissing(c, QStringLiteral("H_BKH"), withDate("BKH_Date", "BKH_ShDate"));
        const QList<std::pair<const char*, const char*>> lines = {
            {"A_Code", "VARCHAR(5)"},
            {"K_Kind", "VARCHAR(1)"},
            {"K_Qty1", "@QTY NOT NULL DEFAULT 0"},
            {"K_Qty2", "@QTY NOT NULL DEFAULT 0"},
            {"Price", "@MONEY NOT NULL DEFAULT 0"},
            {"Sum_Takhfif", "@MONEY NOT NULL DEFAULT 0"},
            {"Tax", "@MONEY NOT NULL DEFAULT 0"},
            {"Duty", "@MONEY NOT NULL DEFAULT 0"},
            {"K_Profit", "@MONEY NOT NULL DEFAULT 0"},
            {"Hazineh", "@MONEY NOT NULL DEFAULT 0"},
            {"K_Desc", "VARCHAR(250)"}};
        auto withSum = [&](const char* sum) {
            auto cols = lines;
            cols.append(std::pair<const char*, const char*>{sum, "@MONEY NOT NULL DEFAULT 0"});
            return cols;
        };
        addColumnsIfMissing(c, QStringLiteral("D_KH"), withSum("Sum_KH"));
        addColumnsIfMissing(c, QStringLiteral("D_BKH"), withSum("Sum_BKH"));
        addColumnsIfMissing(c, QStringLiteral("LinkNumber"), {{"NuFZ", "INTEGER"}});

        // The shortage documents of a stock taking: the goods leave the
        // warehouse to the missing-goods account.
        createTableIfMissing(c, "H_FZ", R"SQL(
CREATE TABLE H_FZ (
    Id_FZ @ID,
    NuFZ INTEGER NOT NULL,
    FZ_Date @DATETIME,
    Debit_AccCode VARCHAR(20),
    IdLinkNumber INTEGER,
    SumPrice @MONEY NOT NULL DEFAULT 0,
    Sanad_Num INTEGER,
    NuGhabz INTEGER
);
CREATE UNIQUE INDEX IX_H_FZ_NuFZ ON H_FZ (NuFZ);
CREATE TABLE D_FZ (
    RowId @ID,
    NuFZ INTEGER NOT NULL,
    A_Code VARCHAR(5),
    K_Code VARCHAR(15) NOT NULL,
    K_Qty1 @QTY NOT NULL DEFAULT 0,
    Price @MONEY NOT NULL DEFAULT 0,
    Sum_FZ @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_D_FZ_NuFZ ON D_FZ (NuFZ);
)SQL");
        addColumnsIfMissing(c, QStringLiteral("AutoHesab"),
                            {{"Acc_Hesabe_Mafghod", "VARCHAR(20)"}});

        createTableIfMissing(c, "H_StockTaking", R"SQL(
CREATE TABLE H_StockTaking (
    ST_Id @ID,
    ST_Num INTEGER NOT NULL,
    ST_Date @DATETIME,
    ST_Desc VARCHAR(250),
    GetResultDateAzCnt @DATETIME,
    CntResultKind VARCHAR(2),
    CntResultDesc VARCHAR(1000),
    CntAmountOfAdd @MONEY,
    CntAmountOfKas @MONEY,
    NuFactorMiss INTEGER,
    NuFactorAdd INTEGER,
    FinishDate @DATETIME
);
CREATE UNIQUE INDEX IX_H_StockTaking_Num ON H_StockTaking (ST_Num);
CREATE TABLE D_StockTaking (
    RowID @ID,
    St_ID BIGINT NOT NULL,
    A_Code VARCHAR(5),
    K_Code VARCHAR(15) NOT NULL,
    RealMojodi @QTY NOT NULL DEFAULT 0,
    Count1 @QTY NOT NULL DEFAULT 0,
    DifKind VARCHAR(1),
    Difrrence @QTY NOT NULL DEFAULT 0,
    K_Arzesh @MONEY NOT NULL DEFAULT 0,
    DiffPrice @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_D_StockTaking_St ON D_StockTaking (St_ID, K_Code);
)SQL");

        // Requests to the centre and their lines.
        addColumnsIfMissing(c, QStringLiteral("H_Draft"),
                            {{"NuDraft", "INTEGER"},
                             {"D_Type", "SMALLINT NOT NULL DEFAULT 0"},
                             {"D_Date", "@DATETIME"},
                             {"NextStatusKind", "VARCHAR(3)"},
                             {"NuLastStatus", "INTEGER"},
                             {"ConvertDate", "VARCHAR(10)"},
                             {"NextStatusLinkId", "INTEGER"}});
        createTableIfMissing(c, "D_Draft", R"SQL(
CREATE TABLE D_Draft (
    RowId @ID,
    D_Id INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    A_Code VARCHAR(5),
    K_Qty1 @QTY NOT NULL DEFAULT 0,
    K_Qty2 @QTY NOT NULL DEFAULT 0,
    Price @MONEY NOT NULL DEFAULT 0,
    Takhfif @MONEY NOT NULL DEFAULT 0,
    Hazineh @MONEY NOT NULL DEFAULT 0,
    Sum_Price @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_D_Draft_D_Id ON D_Draft (D_Id);
)SQL");

        // What was sent of a shift: its sales and returns (SToCnt, with the
        // centre's action ids), and apart from them its summary (SumToCnt),
        // so a summary the centre did not take is sent again.
        addColumnsIfMissing(c, QStringLiteral("Pos_ShiftD"),
                            {{"SToCnt", "SMALLINT NOT NULL DEFAULT 0"},
                             {"SToCntDate", "@DATETIME"},
                             {"CntFoActID", "BIGINT"},
                             {"CntBFoActID", "BIGINT"},
                             {"SumToCnt", "SMALLINT NOT NULL DEFAULT 0"}});
        addColumnsIfMissing(c, QStringLiteral("H_Vajh"),
                            {{"Tarikh_Vajh", "@DATETIME"},
                             {"isForCnt", "SMALLINT NOT NULL DEFAULT 0"},
                             {"SdToCnt", "SMALLINT NOT NULL DEFAULT 0"},
                             {"sdToCntDate", "@DATETIME"}});

        // Kind KH purchase receipt, BYM opening-stock receipt, BKH and EYM
        // issue documents; the centre's id and number, the local document
        // and its link, and whether the centre took the report.
        createTableIfMissing(c, "BrCntReceived", R"SQL(
CREATE TABLE BrCntReceived (
    RowId @ID,
    Cnt_Kind VARCHAR(3) NOT NULL,
    Cnt_Id INTEGER NOT NULL,
    Cnt_Nu INTEGER NOT NULL,
    Local_Nu INTEGER NOT NULL,
    Link_Id INTEGER NOT NULL DEFAULT 0,
    Reported SMALLINT NOT NULL DEFAULT 0,
    Made_At @DATETIME,
    Reported_At @DATETIME
);
CREATE UNIQUE INDEX IX_BrCntReceived ON BrCntReceived (Cnt_Kind, Cnt_Id);
)SQL");
        // The centre's approved price changes applied here: the approval with
        // the branch's action id, and per goods the stock it touched with the
        // old and new retail price. Kept beside the prices they change, so an
        // approval and its prices are written in one file's transaction.
        createTableIfMissing(c, "BrRecipeChangePr_H", R"SQL(
CREATE TABLE BrRecipeChangePr_H (
    RecipeID INTEGER NOT NULL,
    brActID BIGINT NOT NULL,
    AppDesc VARCHAR(1000),
    R_Date @DATETIME,
    CONSTRAINT PK_BrRecipeChangePr_H PRIMARY KEY (RecipeID)
);
CREATE TABLE BrRecipeChangePr_R (
    RowId @ID,
    RecipeID INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    EffectedQty @QTY NOT NULL DEFAULT 0,
    OldPrice @MONEY NOT NULL DEFAULT 0,
    NewPrice @MONEY NOT NULL DEFAULT 0,
    CntRowId INTEGER
);
CREATE INDEX IX_BrRecipeChangePr_R ON BrRecipeChangePr_R (RecipeID);
)SQL");
        // Direct postings, as far as the branch reports them to the centre:
        // each sent once the centre took it (SDtoCnt).
        createTableIfMissing(c, "DirectInSanad", R"SQL(
CREATE TABLE DirectInSanad (
    DS_ID @ID,
    D_Kind VARCHAR(2) NOT NULL,
    D_Nu INTEGER NOT NULL,
    D_Date @DATETIME,
    D_Price @MONEY NOT NULL DEFAULT 0,
    D_Note VARCHAR(1000),
    D_Nubarge VARCHAR(50),
    Acc_Bedeh VARCHAR(20),
    Acc_Bestan VARCHAR(20),
    Sanad_A_Num INTEGER,
    Bank_Cost @MONEY,
    SDtoCnt SMALLINT DEFAULT 0,
    SDtoCntDate @DATETIME,
    cntActID BIGINT
);
)SQL");
        addColumnsIfMissing(c, QStringLiteral("DirectInSanad"),
                            {{"SDtoCnt", "SMALLINT DEFAULT 0"},
                             {"SDtoCntDate", "@DATETIME"},
                             {"cntActID", "BIGINT"}});
    });
