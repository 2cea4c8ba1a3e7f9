// The company-year database: what the scan box and the adding of goods read besides the goods
// tables: the receipts counter scales write, and the keys of the goods baskets.
#include "database/Schema.h"

using namespace tavrik::database;

REGISTER_SCHEMA_CODE(3100, CompanyYear, "scale receipts and basket keys",
                     [](tavrik::db::Connection& c) {
                         // A counter scale writes one header per receipt and a row per goods;
                         // the sale counter reads them by the four numbers of the receipt code.
                         createTableIfMissing(c, "ReceiptHeader", R"SQL(
CREATE TABLE ReceiptHeader (
    RowID @ID,
    Serial_no INTEGER NOT NULL,
    Receipt_no INTEGER NOT NULL,
    Gorfeh_name INTEGER NOT NULL,
    Workstation_number INTEGER NOT NULL,
    Receipt_time @DATETIME
);
CREATE INDEX IX_ReceiptHeader_Key ON ReceiptHeader (Serial_no, Receipt_no, Gorfeh_name,
    Workstation_number);
)SQL");
                         createTableIfMissing(c, "ReceiptDetail", R"SQL(
CREATE TABLE ReceiptDetail (
    RowID @ID,
    HeaderRowID BIGINT NOT NULL REFERENCES ReceiptHeader (RowID) ON DELETE CASCADE,
    Product_id VARCHAR(30),
    Weight_quantity @QTY NOT NULL DEFAULT 0,
    Price @MONEY NOT NULL DEFAULT 0,
    Discount @MONEY NOT NULL DEFAULT 0,
    Plu_tax @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_ReceiptDetail_Header ON ReceiptDetail (HeaderRowID);
)SQL");
                         addColumnsIfMissing(c, QStringLiteral("Pos_Key_Redifinition"),
                                             {{"Pos_KeyTitle", "VARCHAR(5)"},
                                              {"Pos_Isbasket", "@BIT NOT NULL DEFAULT 0"},
                                              {"B_FormaulAble", "@BIT NOT NULL DEFAULT 1"},
                                              {"B_Takhfifable", "@BIT NOT NULL DEFAULT 1"}});
                     });
