// The company-year database: what the chart's windows read beside the accounts themselves. The
// accounts each user may see (Vi_Acc of Users, "ALL" or a list of codes), the parents whose
// children the code picker's tree leaves out (Jary rows with E_Code '101'), and the parent
// order the next-code proposal and the tree read.
#include "platform/db/Connection.h"
#include "platform/db/SchemaSteps.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(
    9100, CompanyYear, "account visibility and the chart's parent order",
    [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("Users"), {{"Vi_Acc", "VARCHAR(1000)"}});
        createTableIfMissing(c, "Jary", R"SQL(
CREATE TABLE Jary (
    J_Code VARCHAR(20) NOT NULL,
    E_Code VARCHAR(10) NOT NULL
);
CREATE INDEX IX_Jary_E_Code ON Jary (E_Code, J_Code);
)SQL");
        c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS "
                                 "IX_Accounting_Code_P_Code ON Accounting_Code "
                                 "(P_Code, Acc_Code)"));
    });
