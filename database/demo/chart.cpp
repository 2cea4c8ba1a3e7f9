// Demo data of the chart of accounts: the demo's accounts are written directly by the steps
// before this one; here each takes its parent (the longest level length shorter than its code)
// and every parent its Has_Child, as New_Acc_Code gives the accounts it makes.
#include "database/Demo.h"
#include "platform/db/Query.h"

using tavrik::database::DemoContext;
using tavrik::db::Query;

REGISTER_DEMO_STEP(9100, "chart: the parents and children of the demo accounts",
                   [](DemoContext& c) {
                       Query(c.year,
                             QStringLiteral(
                                 "UPDATE Accounting_Code SET P_Code = SUBSTR(Acc_Code, 1, (SELECT "
                                 "MAX(l.Lvl_Len) FROM Accounting_Lvl l WHERE l.Lvl_Len < "
                                 "LENGTH(Accounting_Code.Acc_Code))) WHERE P_Code IS NULL AND "
                                 "EXISTS (SELECT 1 FROM Accounting_Code p WHERE p.Acc_Code = "
                                 "SUBSTR(Accounting_Code.Acc_Code, 1, (SELECT MAX(l.Lvl_Len) FROM "
                                 "Accounting_Lvl l WHERE l.Lvl_Len < "
                                 "LENGTH(Accounting_Code.Acc_Code))))"))
                           .exec();
                       Query(c.year, QStringLiteral("UPDATE Accounting_Code SET Has_Child = 1 "
                                                    "WHERE EXISTS (SELECT 1 FROM Accounting_Code "
                                                    "k WHERE k.P_Code = Accounting_Code.Acc_Code)"))
                           .exec();
                   });
