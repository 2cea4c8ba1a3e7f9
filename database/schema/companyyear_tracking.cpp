// The company-year database: the tracking of document lines. The working rows of a line's
// models (with the colours of each model row), batches with their production and expiry dates
// and serial numbers with their warranty; the rows an issued warehouse issue (…_Havaleh) or
// receipt (…_Resid) keeps of them; and what the stock of batches needs beyond the counter's
// tables.
//
// The working tables keep the key column `Val` that the shortage lists and the aggregate
// barcode read (the model code, the solar expiry date or batch number, the serial number);
// the tracking procedures write it beside the named columns.
#include "database/Schema.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;
using tavrik::database::ddl;

REGISTER_SCHEMA_CODE(
    7200, CompanyYear, "line tracking: models, colours, batches and serials",
    [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("Tmp_Model"), {{"M_Code", "VARCHAR(10)"}});
        addColumnsIfMissing(c, QStringLiteral("Tmp_Exp"),
                            {{"BatchNo", "VARCHAR(50)"},
                             {"Manu_Date", "@DATETIME"},
                             {"Manu_Shdate", "VARCHAR(10)"},
                             {"Exp_Date", "@DATETIME"},
                             {"Exp_ShDate", "VARCHAR(10)"},
                             {"Exp_Note", "VARCHAR(250)"}});
        addColumnsIfMissing(
            c, QStringLiteral("Tmp_Serial"),
            {{"SerialNu", "VARCHAR(100)"}, {"BWar", "VARCHAR(10)"}, {"EWar", "VARCHAR(10)"}});
        c.execute(QStringLiteral("UPDATE Tmp_Model SET M_Code = Val WHERE "
                                 "M_Code IS NULL"));
        c.execute(QStringLiteral("UPDATE Tmp_Serial SET SerialNu = Val WHERE "
                                 "SerialNu IS NULL"));
        c.execute(QStringLiteral("UPDATE Tmp_Exp SET BatchNo = Val WHERE "
                                 "BatchNo IS NULL"));
        addColumnsIfMissing(c, QStringLiteral("Exp_Inventory"),
                            {{"Manu_Date", "@DATETIME"}, {"Manu_Shdate", "VARCHAR(10)"}});
        createTableIfMissing(c, "Tmp_Color", R"SQL(
CREATE TABLE Tmp_Color (
    RowId @ID,
    TmpHeader_Id BIGINT NOT NULL,
    Model_RowId BIGINT NOT NULL DEFAULT 0,
    A_Code VARCHAR(5),
    K_Code VARCHAR(15),
    M_Code VARCHAR(10),
    C_Code VARCHAR(10),
    Qty @QTY NOT NULL DEFAULT 0
);
CREATE INDEX IX_Tmp_Color_Header ON Tmp_Color (TmpHeader_Id, Model_RowId);
)SQL");
        // Issued documents: the issue by ID_Havaleh (H_Havaleh.Hv_Id), the
        // receipt by ID_Resid; the line by its row id in the document.
        for (const auto& [kind, id, row] : {std::tuple{"Havaleh", "ID_Havaleh", "Havaleh_RowID"},
                                            std::tuple{"Resid", "ID_Resid", "Resid_RowID"}}) {
            const QString k = QString::fromLatin1(kind);
            const QString sql =
                QStringLiteral("CREATE TABLE M_%1 (RowID @ID, %2 BIGINT NOT NULL, %3 "
                               "BIGINT NOT NULL, A_Code VARCHAR(5), K_Code VARCHAR(15), "
                               "M_Code VARCHAR(10), Qty @QTY NOT NULL DEFAULT 0);\n"
                               "CREATE INDEX IX_M_%1 ON M_%1 (%2, %3);\n"
                               "CREATE INDEX IX_M_%1_Code ON M_%1 (M_Code);\n"
                               "CREATE TABLE C_%1 (RowID @ID, %2 BIGINT NOT NULL, M%3 "
                               "BIGINT NOT NULL, A_Code VARCHAR(5), K_Code VARCHAR(15), "
                               "M_Code VARCHAR(10), C_Code VARCHAR(10), Qty @QTY NOT NULL "
                               "DEFAULT 0);\n"
                               "CREATE INDEX IX_C_%1 ON C_%1 (%2);\n"
                               "CREATE INDEX IX_C_%1_Code ON C_%1 (C_Code);\n"
                               "CREATE TABLE Exp_%1 (RowID @ID, %2 BIGINT NOT NULL, %3 "
                               "BIGINT NOT NULL, A_Code VARCHAR(5), K_Code VARCHAR(15), "
                               "BatchNo VARCHAR(50), Manu_Date @DATETIME, Manu_ShDate "
                               "VARCHAR(10), Exp_Date @DATETIME, Exp_ShDate VARCHAR(10), "
                               "Qty @QTY NOT NULL DEFAULT 0, Exp_Note VARCHAR(250));\n"
                               "CREATE INDEX IX_Exp_%1 ON Exp_%1 (%2, %3);\n"
                               "CREATE INDEX IX_Exp_%1_Batch ON Exp_%1 (BatchNo);\n"
                               "CREATE TABLE S_%1 (RowID @ID, %2 BIGINT NOT NULL, %3 "
                               "BIGINT NOT NULL, A_Code VARCHAR(5), K_Code VARCHAR(15), "
                               "SerialNu VARCHAR(100), BWar VARCHAR(10), EWar "
                               "VARCHAR(10));\n"
                               "CREATE INDEX IX_S_%1 ON S_%1 (%2, %3);\n"
                               "CREATE INDEX IX_S_%1_Serial ON S_%1 (SerialNu);")
                    .arg(k, QString::fromLatin1(id), QString::fromLatin1(row));
            c.execute(ddl(sql, c.engine()));
        }
        // The colour guard reads the issues' colours under this name too.
        c.execute(QStringLiteral("CREATE VIEW Color_Havaleh AS SELECT RowID, "
                                 "ID_Havaleh, MHavaleh_RowID, A_Code, K_Code, "
                                 "M_Code, C_Code, Qty FROM C_Havaleh"));
        c.execute(QStringLiteral("CREATE INDEX IX_S_Inventory_Serial ON "
                                 "S_Inventory (SerialNu, A_Code, K_Code)"));
        c.execute(QStringLiteral("CREATE INDEX IX_Exp_Inventory_Batch ON "
                                 "Exp_Inventory (K_Code, BatchNo)"));
        c.execute(QStringLiteral("CREATE INDEX IX_Tmp_Serial_Serial ON "
                                 "Tmp_Serial (TmpHeader_id, SerialNu)"));
    });
