// The company-year database: warehouse documents. A receipt of goods into a warehouse or an
// issue out of one (H_Ghabz, Type_ghabz 0 or 1), numbered over both kinds, with its lines
// (D_Resid, D_Havaleh). A document entered by hand (GH_Kind 7 issue, 8 receipt) moves stock
// through Kardex rows of its own (Kr_Kind RS or HV, Doc_Nu = NuGhabz); a document that the
// system wrote for another one (the counter's sale, a sales return) names that one's Kardex
// rows (Kr_Kind, Doc_Nu) and is never changed by hand.
//
// Id_Ghabz is handed out by the posting from a range of its own (above 10^12), because the
// tracking rows of issued documents (M_/C_/Exp_/S_Resid and _Havaleh) are keyed by their
// document's id, and the counter's documents (H_Havaleh, H_BFO) key theirs from 1 up.
#include "database/Schema.h"
#include "database/schema/numbering_lock.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createNumberingLockIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(7300, CompanyYear, "warehouse documents: receipts and issues",
                     [](tavrik::db::Connection& c) {
                         createTableIfMissing(c, "H_Ghabz", R"SQL(
CREATE TABLE H_Ghabz (
    Id_Ghabz BIGINT NOT NULL,
    Type_ghabz INTEGER NOT NULL,
    NuGhabz INTEGER NOT NULL,
    GH_Kind INTEGER NOT NULL,
    GH_Date @DATETIME NOT NULL,
    Items INTEGER NOT NULL DEFAULT 0,
    SenderName VARCHAR(50),
    ReceiverName VARCHAR(50),
    Note VARCHAR(150),
    Taraf_AccCode VARCHAR(20),
    ErsalKamel VARCHAR(1),
    Kr_Kind VARCHAR(4) NOT NULL,
    Doc_Nu INTEGER NOT NULL,
    CONSTRAINT PK_H_Ghabz PRIMARY KEY (Id_Ghabz)
);
CREATE UNIQUE INDEX IX_H_Ghabz_Nu ON H_Ghabz (NuGhabz);
CREATE INDEX IX_H_Ghabz_Doc ON H_Ghabz (Kr_Kind, Doc_Nu);
)SQL");
                         for (const auto& [table, key] : {std::pair{"D_Resid", "Id_Resid"},
                                                          std::pair{"D_Havaleh", "Id_Havaleh"}}) {
                             const QByteArray sql =
                                 QByteArray("\nCREATE TABLE ") + table +
                                 " (\n    RowID @ID,\n    " + key +
                                 " BIGINT NOT NULL,\n    A_Code VARCHAR(5) NOT NULL,\n    K_Code "
                                 "VARCHAR(15) NOT NULL,\n    K_Qty1 @QTY NOT NULL DEFAULT 0,\n    "
                                 "K_Qty2 @QTY NOT NULL DEFAULT 0,\n    K_Height @QTY NOT NULL "
                                 "DEFAULT 0,\n    K_Width @QTY NOT NULL DEFAULT 0,\n    K_Num @QTY "
                                 "NOT NULL DEFAULT 0,\n    Price @MONEY NOT NULL DEFAULT 0\n);\n"
                                 "CREATE INDEX IX_" +
                                 table + "_Doc ON " + table + " (" + key + ", RowID);\n";
                             createTableIfMissing(c, table, sql.constData());
                         }
                         // The document numbers' turn-taking row.
                         createNumberingLockIfMissing(c, "Ghabz_NumLock", 1);
                         // The working copy of a document keeps what its lines and header show.
                         addColumnsIfMissing(c, QStringLiteral("TmpDFactor"),
                                             {{"K_Height", "@QTY NOT NULL DEFAULT 0"},
                                              {"K_Width", "@QTY NOT NULL DEFAULT 0"},
                                              {"K_Num", "@QTY NOT NULL DEFAULT 0"}});
                         addColumnsIfMissing(c, QStringLiteral("TmpHFactor"),
                                             {{"Note", "VARCHAR(250)"}, {"Items", "INTEGER"}});
                     });

// A line of a document the system wrote for another one (the counter's sale, a sales return)
// names where its tracking rows are: that document's tracking header (H_Havaleh.Hv_Id,
// H_BFO.Id_BFO) and line row (D_Retail.RowId, D_BFO.RowId). NULL: the line's own document and
// row, as for the documents entered by hand and the opening receipt.
REGISTER_SCHEMA_CODE(7310, CompanyYear, "warehouse document lines: their tracking rows",
                     [](tavrik::db::Connection& c) {
                         for (const char* table : {"D_Resid", "D_Havaleh"})
                             addColumnsIfMissing(c, QString::fromLatin1(table),
                                                 {{"Trk_Id", "BIGINT"}, {"Trk_RowID", "BIGINT"}});
                     });
