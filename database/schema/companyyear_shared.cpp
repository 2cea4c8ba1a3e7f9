// The company-year and master databases: what the shared short-input dialogs, the lookup
// lists, the phone book, the goods baskets and the label printing read and write.
#include "database/Schema.h"

#include "platform/db/Catalog.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

// A text appears once in its list: the lookup window tells a duplicate by this index's name.
REGISTER_SCHEMA_CODE(2800, CompanyYear, "lookup lists, label sheets and the label queue",
                     [](tavrik::db::Connection& c) {
                         // A list that already holds a text twice keeps both: the later ones
                         // get their ID appended, so the index can be made without losing any.
                         c.execute(QStringLiteral(
                             "UPDATE Defined_Value SET Note = SUBSTR(Note, 1, 200) || ' (' || "
                             "CAST(ID AS VARCHAR(20)) || ')' WHERE EXISTS (SELECT 1 FROM "
                             "Defined_Value d WHERE d.Kind = Defined_Value.Kind AND d.Typ = "
                             "Defined_Value.Typ AND d.Note = Defined_Value.Note AND d.ID < "
                             "Defined_Value.ID)"));
                         c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_Defined_Value ON "
                                                  "Defined_Value (Kind, Typ, Note)"));
                         createTableIfMissing(c, "labelprint", R"SQL(
CREATE TABLE labelprint (
    Row_Id @ID,
    L_Name VARCHAR(100) NOT NULL,
    L_WPage INTEGER NOT NULL DEFAULT 0,
    L_HPage INTEGER NOT NULL DEFAULT 0,
    L_ColumnNo INTEGER NOT NULL DEFAULT 1,
    L_RowGap INTEGER NOT NULL DEFAULT 0,
    L_ColumnGap INTEGER NOT NULL DEFAULT 0,
    L_Height INTEGER NOT NULL DEFAULT 0,
    L_Witdh INTEGER NOT NULL DEFAULT 0,
    L_FTop INTEGER NOT NULL DEFAULT 0,
    L_FLeft INTEGER NOT NULL DEFAULT 0,
    L_KNFont VARCHAR(100),
    L_KNSize INTEGER,
    L_DecTFont VARCHAR(100),
    L_DecTSize INTEGER,
    L_DecBFont VARCHAR(100),
    L_DecBSize INTEGER
);
)SQL");
                         // The queue is shared by every station of the shop: each row carries
                         // the station (or login) that queued it, and a station empties and
                         // reads only its own rows.
                         createTableIfMissing(c, "TmpPrintLabel", R"SQL(
CREATE TABLE TmpPrintLabel (
    RowId @ID,
    L_Station VARCHAR(50) NOT NULL,
    L_KCode VARCHAR(15) NOT NULL,
    L_Barcode VARCHAR(50),
    L_Num INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IX_TmpPrintLabel_Station ON TmpPrintLabel (L_Station);
)SQL");
                         addColumnsIfMissing(c, QStringLiteral("Telephone"),
                                             {{"Mobile", "VARCHAR(15)"},
                                              {"Tel_1", "VARCHAR(15)"},
                                              {"Tel_2", "VARCHAR(15)"},
                                              {"Fax", "VARCHAR(15)"},
                                              {"Web", "VARCHAR(50)"},
                                              {"EMail", "VARCHAR(50)"},
                                              {"Job_Group", "BIGINT"},
                                              {"Job_Title", "VARCHAR(50)"},
                                              {"Work_Name", "VARCHAR(50)"},
                                              {"Work_Tel", "VARCHAR(15)"},
                                              {"Work_Address", "VARCHAR(220)"},
                                              {"Home_Tel", "VARCHAR(15)"},
                                              {"Home_Address", "VARCHAR(220)"},
                                              {"T_Note", "VARCHAR(245)"}});
                         createTableIfMissing(c, "Pos_Key_Redifinition", R"SQL(
CREATE TABLE Pos_Key_Redifinition (
    Row_Id @ID,
    Pos_KeyCode VARCHAR(20),
    P_BasketName VARCHAR(100)
);
)SQL");
                         addColumnsIfMissing(
                             c, QStringLiteral("Pos_Key_Redifinition"),
                             {{"Pos_KeyCode", "VARCHAR(20)"}, {"P_BasketName", "VARCHAR(100)"}});
                         createTableIfMissing(c, "Pos_Basket", R"SQL(
CREATE TABLE Pos_Basket (
    RowId @ID,
    Pr_Row_Id BIGINT NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    K_Qty @QTY NOT NULL DEFAULT 0,
    K_Price @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_Pos_Basket_Key ON Pos_Basket (Pr_Row_Id);
)SQL");
                         // The print layouts of the cheque books of each bank.
                         createTableIfMissing(c, "H_CheqeChap", R"SQL(
CREATE TABLE H_CheqeChap (
    CId @ID,
    B_Code VARCHAR(10) NOT NULL,
    C_Name VARCHAR(100) NOT NULL
);
CREATE INDEX IX_H_CheqeChap_Bank ON H_CheqeChap (B_Code);
)SQL");
                         createTableIfMissing(c, "TmpHVajh", R"SQL(
CREATE TABLE TmpHVajh (
    Id_Vajh @ID,
    Nu_Vajh INTEGER,
    Type_Vajh SMALLINT NOT NULL DEFAULT 0,
    Acc_TarafHesab VARCHAR(20),
    Sum_Naghd @MONEY NOT NULL DEFAULT 0,
    Sum_Cheqe @MONEY NOT NULL DEFAULT 0,
    Sum_Vosol @MONEY NOT NULL DEFAULT 0,
    Sum_Odat @MONEY NOT NULL DEFAULT 0,
    Items_Vajh INTEGER NOT NULL DEFAULT 0,
    Tarikh_Vajh @DATETIME,
    Note_Vajh VARCHAR(250),
    Tot_Vajh @MONEY NOT NULL DEFAULT 0,
    Takhfif @MONEY NOT NULL DEFAULT 0,
    RefNu VARCHAR(50)
);
)SQL");
                         createTableIfMissing(c, "TmpDVajh", R"SQL(
CREATE TABLE TmpDVajh (
    RowId @ID,
    V_ID BIGINT NOT NULL,
    V_kind VARCHAR(2),
    V_Price @MONEY NOT NULL DEFAULT 0,
    V_Desc VARCHAR(250),
    Ch_Jary VARCHAR(30),
    V_Date @DATETIME,
    Ch_Place VARCHAR(100)
);
CREATE INDEX IX_TmpDVajh_V_ID ON TmpDVajh (V_ID);
)SQL");
                     });

// The last choices of the label page's descriptions, per company.
REGISTER_SCHEMA_CODE(2800, Master, "label description choices", [](tavrik::db::Connection& c) {
    addColumnsIfMissing(c, QStringLiteral("Co_Options"),
                        {{"PLabelUpDesc_Visible", "@BIT NOT NULL DEFAULT 0"},
                         {"PLabelUpDesc_Text", "VARCHAR(100)"},
                         {"PLabelDownDesc_Visible", "@BIT NOT NULL DEFAULT 0"},
                         {"PLabelDownDesc_Text", "VARCHAR(100)"}});
});

// The touch panel of the sale counter: groups of goods cards, the cards with the quantity each
// tap adds, and the basket keys' card titles.
REGISTER_SCHEMA_CODE(2850, CompanyYear, "touch panel cards", [](tavrik::db::Connection& c) {
    createTableIfMissing(c, "TouchKeyGroup", R"SQL(
CREATE TABLE TouchKeyGroup (
    tkg_RID @ID,
    tkg_GID INTEGER NOT NULL,
    tkg_GName VARCHAR(100) NOT NULL
);
CREATE UNIQUE INDEX IX_TouchKeyGroup_GID ON TouchKeyGroup (tkg_GID);
)SQL");
    createTableIfMissing(c, "TouchKeyKala", R"SQL(
CREATE TABLE TouchKeyKala (
    tkk_RID @ID,
    Group_ID INTEGER NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    K_Qty @QTY NOT NULL DEFAULT 1
);
CREATE INDEX IX_TouchKeyKala_Group ON TouchKeyKala (Group_ID);
)SQL");
    addColumnsIfMissing(
        c, QStringLiteral("Pos_Key_Redifinition"),
        {{"Pos_KeyTitle", "VARCHAR(5)"}, {"Pos_Isbasket", "@BIT NOT NULL DEFAULT 0"}});
});
