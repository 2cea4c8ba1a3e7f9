// The company-year database: statements of account. The reconciliation mark of a voucher
// article (`Sanad.RecVerify`), the commitments of persons (`FutureCommiment`), the cheque
// columns the returned-cheques list reads.
#include "database/Schema.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(
    6300, CompanyYear, "statement marks, commitments and returned cheques",
    [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("Sanad"), {{"RecVerify", "@BIT NOT NULL DEFAULT 0"}});
        addColumnsIfMissing(c, QStringLiteral("Cheqe"),
                            {{"Ch_AccCode", "VARCHAR(20)"},
                             {"Ch_UserCode", "VARCHAR(30)"},
                             {"Ch_No", "VARCHAR(30)"},
                             {"Ch_ShDate", "VARCHAR(10)"},
                             {"Ch_Desc", "VARCHAR(250)"},
                             {"Ch_SeAcc", "VARCHAR(100)"},
                             {"Nu_Vajh", "INTEGER"}});
        c.execute(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS IX_Cheqe_AccCode ON Cheqe (Ch_AccCode, Ch_Status)"));
        // The start-up made the table with the columns its reminder reads; its RowId is the
        // commitment's key (FC_RowID of the windows).
        createTableIfMissing(c, "FutUreCommiment", R"SQL(
CREATE TABLE FutUreCommiment (
    RowId @ID,
    DoState VARCHAR(1),
    CommimentDate VARCHAR(10)
);
)SQL");
        addColumnsIfMissing(c, QStringLiteral("FutUreCommiment"),
                            {{"FC_RagDate", "VARCHAR(10)"},
                             {"FC_GCode", "VARCHAR(20)"},
                             {"FC_GName", "VARCHAR(150)"},
                             {"CommimentKind", "VARCHAR(2)"},
                             {"CommimentType_DefValue", "BIGINT"},
                             {"CommimentDesc", "VARCHAR(1000)"},
                             {"CommimentPrice", "@MONEY NOT NULL DEFAULT 0"},
                             {"DoDate", "VARCHAR(10)"},
                             {"DoDesc", "VARCHAR(500)"},
                             {"PreID", "BIGINT NOT NULL DEFAULT 0"}});
        c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_FutureCommiment_Guy ON "
                                 "FutUreCommiment (FC_GCode, FC_RagDate)"));
    });
