// The company-year tables of the money documents being prepared, beyond the counter's payment
// tables (database/schema/companyyear_retail.cpp, whose triggers keep every header's sums):
// the banks' and funds' own columns, the register columns a returned line refers to, the
// issued cash lines a deposit number is checked against, and the invoice links of a
// temporary document, which go with its header.
#include "database/Schema.h"
#include "platform/db/Catalog.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(
    8100, CompanyYear, "money documents: banks, funds and invoice links",
    [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("Bank"),
                            {{"B_Shobe", "VARCHAR(100)"},
                             {"B_Jary", "VARCHAR(50)"},
                             {"B_Note", "VARCHAR(250)"},
                             {"B_Tel", "VARCHAR(30)"},
                             {"B_Fax", "VARCHAR(30)"},
                             {"B_Add", "VARCHAR(250)"},
                             {"B_ByMojody", "@MONEY NOT NULL DEFAULT 0"},
                             {"B_L_Balance", "@MONEY"},
                             {"B_Active", "@BIT NOT NULL DEFAULT 1"}});
        addColumnsIfMissing(c, QStringLiteral("Sandogh"),
                            {{"S_Acc_Code", "VARCHAR(20)"},
                             {"S_Note", "VARCHAR(250)"},
                             {"S_ByMojody", "@MONEY NOT NULL DEFAULT 0"},
                             {"S_L_Balance", "@MONEY"}});
        addColumnsIfMissing(c, QStringLiteral("Cheqe"),
                            {{"PS_AutoId", "BIGINT NOT NULL DEFAULT 0"},
                             {"FS_AutoId", "BIGINT NOT NULL DEFAULT 0"},
                             {"Ch_DtAcc", "VARCHAR(20)"},
                             {"Ch_Sayad", "VARCHAR(30)"},
                             {"Ch_Jary", "VARCHAR(50)"},
                             {"Ch_Place", "VARCHAR(50)"},
                             {"Ch_City", "VARCHAR(50)"},
                             {"Ch_BrName", "VARCHAR(100)"},
                             {"Ch_BrCode", "VARCHAR(20)"},
                             {"Ch_P_AccBank", "VARCHAR(20)"},
                             {"Vajh_Id", "BIGINT"}});
        createTableIfMissing(c, "D_Vajh", R"SQL(
CREATE TABLE D_Vajh (
    V_SysNo @ID,
    Id_Vajh BIGINT NOT NULL,
    V_kind VARCHAR(1) NOT NULL,
    V_Price @MONEY NOT NULL DEFAULT 0,
    Ch_No VARCHAR(30)
);
CREATE INDEX IX_D_Vajh_No ON D_Vajh (V_kind, Ch_No);
)SQL");
        createTableIfMissing(c, "TmpFo_Vajh", R"SQL(
CREATE TABLE TmpFo_Vajh (
    RowId @ID,
    Id_Vajh BIGINT NOT NULL,
    Nu_Fo INTEGER,
    TmpFo_ID BIGINT,
    HowMoney @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_TmpFo_Vajh_Id ON TmpFo_Vajh (Id_Vajh);
)SQL");
        // A deposit number is looked up among the cash lines of every document being prepared.
        c.execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS IX_TmpDVajh_No ON TmpDVajh (V_kind, V_No)"));
        // The invoice links go with their header, as its lines do.
        if (c.isSQLite()) {
            c.execute(
                QStringLiteral("CREATE TRIGGER T_TmpHVajh_Links AFTER DELETE ON TmpHVajh BEGIN "
                               "DELETE FROM TmpFo_Vajh WHERE Id_Vajh = OLD.Id_Vajh; END"));
        } else {
            c.execute(
                QStringLiteral("CREATE FUNCTION T_TmpHVajh_Links() RETURNS trigger LANGUAGE "
                               "plpgsql SET search_path FROM CURRENT AS $$\nBEGIN\n    DELETE "
                               "FROM TmpFo_Vajh WHERE Id_Vajh = OLD.Id_Vajh;\n    RETURN "
                               "NULL;\nEND\n$$"));
            c.execute(QStringLiteral("CREATE TRIGGER T_TmpHVajh_Links AFTER DELETE ON TmpHVajh FOR "
                                     "EACH ROW EXECUTE FUNCTION T_TmpHVajh_Links()"));
        }
    });
