// The company-year database: what the counter's reports read of issued sales, returns and
// their payments (the solar day texts, the tax and settlement columns, the cheque fields of a
// payment), the tracking stock of a warehouse, and the indexes by cashier or station and day.
#include "database/Schema.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::db::Connection;

// Widens the sale, return, payment and stock tables and creates five more tables, so that report
// queries find each column and table they name. The helpers take only what is missing, so a table
// or column that another step has made already is no obstacle. The indexes come last because two
// of them use H_Retail.R_Date, which the first call may only just have added. Step 5300 puts
// further indexes on Model_Inventory and Color_Model_Inventory, so it needs this step to have run.
REGISTER_SCHEMA_CODE(3250, CompanyYear, "what the counter's reports read", [](Connection& c) {
    addColumnsIfMissing(c, QStringLiteral("H_Retail"),
                        {{"R_FDate", "VARCHAR(10)"},
                         {"R_Date", "@DATETIME"},
                         {"R_NuOnDAte", "INTEGER"},
                         {"Debit_AccCode", "VARCHAR(20)"},
                         {"Sum_Tax", "@MONEY NOT NULL DEFAULT 0"},
                         {"IS_Paid", "@BIT NOT NULL DEFAULT 0"},
                         {"TransAction_Code", "VARCHAR(30)"}});
    // These columns have no default, so payments written earlier hold NULL in them, and a query
    // must allow for that.
    addColumnsIfMissing(c, QStringLiteral("Pos_Vajh"),
                        {{"PV_Desc", "VARCHAR(250)"},
                         {"PV_Serial", "VARCHAR(30)"},
                         {"PV_Jary", "VARCHAR(30)"},
                         {"PV_Place", "VARCHAR(100)"},
                         {"PV_Barcode", "VARCHAR(50)"},
                         {"PV_Date", "@DATETIME"},
                         {"PV_ShDate", "VARCHAR(10)"}});
    addColumnsIfMissing(
        c, QStringLiteral("Pos_BVajh"),
        {{"PBV_ShDate", "VARCHAR(10)"}, {"PBV_Desc", "VARCHAR(250)"}, {"PBV_Date", "@DATETIME"}});
    // The amounts default to 0, so totals over older rows need no NULL handling, but 0 does not
    // tell a true zero from a row never filled.
    addColumnsIfMissing(c, QStringLiteral("H_BFO"),
                        {{"BFO_Date", "@DATETIME"},
                         {"BFO_ShDate", "VARCHAR(10)"},
                         {"Credit_AccCode", "VARCHAR(20)"},
                         {"SumPrice", "@MONEY NOT NULL DEFAULT 0"},
                         {"UnTakhfif", "@MONEY NOT NULL DEFAULT 0"},
                         {"SumTakhfif", "@MONEY NOT NULL DEFAULT 0"},
                         {"Sum_Tax", "@MONEY NOT NULL DEFAULT 0"},
                         {"Tot_Af", "@MONEY NOT NULL DEFAULT 0"},
                         {"Tot_Ka", "@MONEY NOT NULL DEFAULT 0"}});
    // Step 5700 asks for BYearMojodi with the same definition; keep the two alike, since whichever
    // runs first decides the column.
    addColumnsIfMissing(c, QStringLiteral("Inventory"),
                        {{"BYearMojodi", "@QTY NOT NULL DEFAULT 0"}, {"AP_ID", "INTEGER"}});

    createTableIfMissing(c, "Model_Inventory", R"SQL(
CREATE TABLE Model_Inventory (
    RowId @ID,
    A_Code VARCHAR(5) NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    M_Code VARCHAR(10) NOT NULL,
    Mojodi @QTY NOT NULL DEFAULT 0
);
CREATE INDEX IX_Model_Inventory ON Model_Inventory (A_Code, K_Code);
)SQL");
    // Neither this index nor the key makes a combination unique: two rows with the same four codes
    // are accepted, so stock has to be summed.
    createTableIfMissing(c, "Color_Model_Inventory", R"SQL(
CREATE TABLE Color_Model_Inventory (
    RowId @ID,
    A_Code VARCHAR(5) NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    M_Code VARCHAR(10) NOT NULL,
    C_Code VARCHAR(10) NOT NULL,
    Mojodi @QTY NOT NULL DEFAULT 0
);
CREATE INDEX IX_Color_Model_Inventory ON Color_Model_Inventory (A_Code, K_Code, M_Code);
)SQL");
    // BatchNo and Exp_Date may be NULL, and such rows are matched with IS NULL, not with an equals
    // sign.
    createTableIfMissing(c, "Exp_Inventory", R"SQL(
CREATE TABLE Exp_Inventory (
    RowId @ID,
    A_Code VARCHAR(5) NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    BatchNo VARCHAR(50),
    Exp_Date @DATETIME,
    Exp_ShDate VARCHAR(10),
    Mojodi @QTY NOT NULL DEFAULT 0
);
CREATE INDEX IX_Exp_Inventory ON Exp_Inventory (A_Code, K_Code);
)SQL");
    createTableIfMissing(c, "S_Inventory", R"SQL(
CREATE TABLE S_Inventory (
    RowId @ID,
    A_Code VARCHAR(5) NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    SerialNu VARCHAR(100),
    BWar VARCHAR(10),
    EWar VARCHAR(10),
    Mojodi @QTY NOT NULL DEFAULT 0
);
CREATE INDEX IX_S_Inventory ON S_Inventory (A_Code, K_Code);
)SQL");
    createTableIfMissing(c, "AnbarPart", R"SQL(
CREATE TABLE AnbarPart (
    AP_ID @ID,
    A_Code VARCHAR(5) NOT NULL,
    AP_Name VARCHAR(100)
);
)SQL");

    // The reports select one cashier's or one station's invoices of a day.
    c.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS IX_H_Retail_Cashier_Date ON H_Retail (Cashier_Code, R_Date)"));
    // The cashier index cannot serve a search by station, as its first column is Cashier_Code.
    c.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS IX_H_Retail_Cash_Date ON H_Retail (Cash_Code, R_Date)"));
    // HBFO_Id leads, so the rows of one H_BFO document lie together.
    c.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS IX_Pos_BVajh_HBFO ON Pos_BVajh (HBFO_Id, PBV_Cashier_Code)"));
});
