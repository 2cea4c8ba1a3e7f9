// The company-year database: goods, their groups, units, makers, prices, warehouses, stock,
// retail discount rules and the stock movements the valuation reads. KalaId, Inventory,
// AnbarId and the property tables were started by the start-up's steps with the columns it
// reads; here they get the rest, so the goods windows add no tables of their own.
#include "database/Schema.h"

#include "platform/db/Catalog.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::ddl;

namespace {

// Completes the goods tables started earlier and creates those for units, groups, makers, prices,
// discounts and stock movements. Columns are added first, then the indexes that use them, then the
// new tables, some of which refer to KalaId. Text with type markers such as @MONEY passes through
// one helper that fits it to the connected engine. The unique indexes on goods codes can be built
// only if the existing rows hold no duplicates; several NULL codes are allowed, but an empty text
// counts as a value.
void exec(tavrik::db::Connection& c, const char* sql)
{
    // The engine is asked of the connection on each call, so the same text serves SQLite and
    // PostgreSQL; raw markers must not reach execute.
    c.execute(ddl(QString::fromUtf8(sql), c.engine()));
}

} // namespace

// Apart from Unit1, the tables below are made with a plain CREATE TABLE, which fails if the name
// is taken. An earlier step that starts to create one of them needs a guard here too.
REGISTER_SCHEMA_CODE(5000, CompanyYear, "goods, units, groups, makers, prices and stock",
                     [](tavrik::db::Connection& c) {
                         // The table may already hold goods, so each NOT NULL column carries a
                         // default: an existing item gets K_Class 'P' and K_Weight 0, while K_GI
                         // stays NULL. This call must precede the indexes, since IX_KalaId_GI
                         // reads K_GI.
                         addColumnsIfMissing(c, QStringLiteral("KalaId"),
                                             {{"K_Name2", "VARCHAR(250)"},
                                              {"M_Code", "VARCHAR(8)"},
                                              {"U_Code2", "INTEGER"},
                                              {"R_Unit1_2", "@QTY NOT NULL DEFAULT 0"},
                                              {"K_GI", "VARCHAR(20)"},
                                              {"K_Note", "VARCHAR(500)"},
                                              {"K_Desc", "VARCHAR(1000)"},
                                              {"CtrMojodi", "@BIT NOT NULL DEFAULT 0"},
                                              {"Color_Flag", "@BIT NOT NULL DEFAULT 0"},
                                              {"Karmozd_Per", "@MONEY NOT NULL DEFAULT 0"},
                                              {"Price2Percent", "@MONEY NOT NULL DEFAULT 0"},
                                              {"K_Type", "VARCHAR(2)"},
                                              {"K_PropID1", "INTEGER"},
                                              {"K_PropID2", "INTEGER"},
                                              {"K_PropID3", "INTEGER"},
                                              {"K_PropID4", "INTEGER"},
                                              {"K_PropID5", "INTEGER"},
                                              {"K_SalePeriod", "INTEGER NOT NULL DEFAULT 0"},
                                              {"K_WebView", "@BIT NOT NULL DEFAULT 0"},
                                              {"K_Weight", "@QTY NOT NULL DEFAULT 0"},
                                              {"K_ProviderKind", "VARCHAR(1)"},
                                              {"K_ProviderCode", "INTEGER"},
                                              {"K_Class", "VARCHAR(1) NOT NULL DEFAULT 'P'"},
                                              {"K_TaxName", "VARCHAR(250)"},
                                              {"All_Inventory", "@QTY NOT NULL DEFAULT 0"},
                                              {"K_CreateDate", "@DATETIME"}});
                         // The flag is CtrlMojodi here but CtrMojodi in KalaId; the spellings
                         // differ, so a query must use each table's own.
                         addColumnsIfMissing(c, QStringLiteral("AnbarId"),
                                             {{"CtrlMojodi", "@BIT NOT NULL DEFAULT 0"},
                                              {"A_Desc", "VARCHAR(250)"}});
                         addColumnsIfMissing(c, QStringLiteral("Inventory"),
                                             {{"L_P_Omdeh", "@MONEY NOT NULL DEFAULT 0"}});
                         // With n = 3 this extends Kala_Prop3 with KPr3_ID, KPr_Name and KPr_Desc.
                         // KalaId has K_PropID1 to K_PropID5, so a sixth list would need a column
                         // there as well.
                         for (int n = 1; n <= 5; ++n) {
                             const QString table = QStringLiteral("Kala_Prop%1").arg(n);
                             // The bytes are kept in a named variable because constData() below
                             // points into them; they must live until the call returns.
                             const QByteArray id = QStringLiteral("KPr%1_ID").arg(n).toLatin1();
                             // Only the id column carries the list number. Step 5300 builds a
                             // unique index on each of these ids, so the names must stay in step.
                             addColumnsIfMissing(c, table,
                                                 {{id.constData(), "INTEGER"},
                                                  {"KPr_Name", "VARCHAR(100)"},
                                                  {"KPr_Desc", "VARCHAR(250)"}});
                         }

                         // The codes a cashier scans or types are each unique and indexed: the scan
                         // box looks goods up by them one at a time.
                         exec(c, R"SQL(
CREATE UNIQUE INDEX IX_KalaId ON KalaId (K_Name1);
CREATE UNIQUE INDEX IX_KalaId_1 ON KalaId (Barcode);
CREATE UNIQUE INDEX IX_KalaId_CodeUser ON KalaId (K_CodeUser);
CREATE UNIQUE INDEX IX_KalaId_CodeFani ON KalaId (K_CodeFani);
CREATE INDEX IX_KalaId_GI ON KalaId (K_GI);
CREATE INDEX IX_Inventory_K_Code ON Inventory (K_Code);
)SQL");
                         // When Unit1 exists already, the whole text is skipped, including
                         // IX_Unit1, and the table keeps the columns it has.
                         if (!tavrik::db::tableExists(c, QStringLiteral("Unit1")))
                             exec(c, R"SQL(
CREATE TABLE Unit1 (
    U_Code1 INTEGER NOT NULL,
    Name VARCHAR(50) NOT NULL,
    PointFlag @BIT NOT NULL DEFAULT 0,
    Tax_UnitID VARCHAR(100),
    CONSTRAINT PK_Unit1 PRIMARY KEY (U_Code1)
);
CREATE UNIQUE INDEX IX_Unit1 ON Unit1 (Name);
)SQL");
                         // RetailDiscount_H precedes RetailDiscount_D, whose foreign key names it.
                         // Deleting a discount header removes its lines, and deleting goods
                         // removes their KalaPrices rows, but Kardex and Kala_WebProp declare no
                         // such link. IX_Kardex_K_Code ends in RowId, so two movements with the
                         // same Kr_Date, say rows 10 and 11, still come in a fixed order. Step
                         // 5400 drops IX_Sazandeh and reuses its name, so the name must stay. The
                         // last index needs Pr_History to exist beforehand.
                         exec(c, R"SQL(
CREATE TABLE Unit2 (
    U_Code2 INTEGER NOT NULL,
    Name VARCHAR(50) NOT NULL,
    PointFlag @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_Unit2 PRIMARY KEY (U_Code2)
);
CREATE UNIQUE INDEX IX_Unit2 ON Unit2 (Name);
CREATE TABLE GI_Kala (
    GI_Code VARCHAR(20) NOT NULL,
    GI_Name VARCHAR(100) NOT NULL,
    GI_PCode VARCHAR(20),
    GI_Lvl SMALLINT NOT NULL DEFAULT 1,
    GI_Pic @BLOB,
    GI_PicType VARCHAR(4),
    CONSTRAINT PK_GI_Kala PRIMARY KEY (GI_Code)
);
CREATE INDEX IX_GI_Kala_PCode ON GI_Kala (GI_PCode);
CREATE TABLE Sazandeh (
    Sz_ID @ID,
    M_Code VARCHAR(8) NOT NULL,
    SZ_Name VARCHAR(50) NOT NULL,
    SZ_B_Name VARCHAR(80)
);
CREATE UNIQUE INDEX IX_Sazandeh ON Sazandeh (M_Code);
CREATE TABLE KalaPrices (
    RowId @ID,
    K_Code VARCHAR(15) NOT NULL,
    K_PriceFo @MONEY NOT NULL DEFAULT 0,
    K_PriceMasraf @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT FK_KalaPrices_KalaId FOREIGN KEY (K_Code) REFERENCES KalaId (K_Code)
        ON DELETE CASCADE
);
CREATE INDEX IX_KalaPrices_K_Code ON KalaPrices (K_Code);
CREATE TABLE Kala_WebProp (
    K_Code VARCHAR(15) NOT NULL,
    K_Pic @BLOB,
    K__PicImgType VARCHAR(4),
    CONSTRAINT PK_Kala_WebProp PRIMARY KEY (K_Code)
);
CREATE TABLE RetailDiscount_H (
    RD_ID INTEGER NOT NULL,
    Dis_Note VARCHAR(240),
    Dis_FromDate @DATETIME NOT NULL,
    Dis_FromTime VARCHAR(8) NOT NULL DEFAULT '00:01:00',
    Dis_ToDate @DATETIME NOT NULL,
    Dis_ToTime VARCHAR(8) NOT NULL DEFAULT '23:59:00',
    Dis_KindOfKala VARCHAR(1) NOT NULL DEFAULT 'L',
    Dis_FreeKind SMALLINT NOT NULL DEFAULT 0,
    Dis_FreeQty @MONEY NOT NULL DEFAULT 0,
    Dis_Priority SMALLINT,
    CONSTRAINT PK_RetailDiscount_H PRIMARY KEY (RD_ID)
);
CREATE TABLE RetailDiscount_D (
    RowId @ID,
    RD_ID INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    Dis_FromQty @QTY NOT NULL DEFAULT 0,
    Dis_Percent @MONEY NOT NULL DEFAULT 0,
    Dis_Price @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT FK_RetailDiscount_D_H FOREIGN KEY (RD_ID) REFERENCES RetailDiscount_H (RD_ID)
        ON DELETE CASCADE
);
CREATE INDEX IX_RetailDiscount_D ON RetailDiscount_D (K_Code, RD_ID);
CREATE TABLE Kardex (
    RowId @ID,
    K_Code VARCHAR(15) NOT NULL,
    A_Code VARCHAR(5) NOT NULL,
    Kr_Date @DATETIME NOT NULL,
    Kr_Kind VARCHAR(4) NOT NULL,
    Kr_In @QTY NOT NULL DEFAULT 0,
    Kr_Out @QTY NOT NULL DEFAULT 0,
    Kr_Price @MONEY NOT NULL DEFAULT 0,
    Acc_Code VARCHAR(20),
    Doc_Nu INTEGER
);
CREATE INDEX IX_Kardex_K_Code ON Kardex (K_Code, Kr_Date, RowId);
CREATE INDEX IX_Kardex_Rate ON Kardex (K_Code, Kr_Kind, Acc_Code, Kr_Date);
CREATE INDEX IX_Pr_History_K_Code ON Pr_History (K_Code, H_Date);
)SQL");
                         // Which goods code the lists show and the scan box takes, and which name.
                         addColumnsIfMissing(
                             c, QStringLiteral("Options"),
                             {{"KalaCodeShow", "VARCHAR(2) NOT NULL DEFAULT 'UC'"},
                              {"KalaNameShow", "VARCHAR(2) NOT NULL DEFAULT 'KN'"}});
                         // A person's price list and discount for the customer price.
                         addColumnsIfMissing(c, QStringLiteral("Guys"),
                                             {{"G_PriceKind", "VARCHAR(2)"},
                                              {"G_PricePercent", "@MONEY NOT NULL DEFAULT 0"}});
                     });
