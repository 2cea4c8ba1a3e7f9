// Demo data of conversions: the goods in conversion get a heading of their own; the materials
// sent and the products received post to the goods' stock heading.
#include "database/Demo.h"
#include "platform/db/Query.h"

using tavrik::database::DemoContext;
using tavrik::db::Query;

REGISTER_DEMO_STEP(5950, "conversion: the headings of goods in conversion", [](DemoContext& c) {
    if (Query::scalar(c.year, QStringLiteral("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code "
                                             "= '1107'"))
            .toInt() == 0)
        Query(c.year, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                     "Has_Child) VALUES ('1107', 'کالای در جریان تبدیل', 3, 0)"))
            .exec();
    Query(c.year, QStringLiteral("UPDATE AutoCode SET Acc_Tabdil_Mojodi = "
                                 "COALESCE(Acc_Tabdil_Mojodi, '1107'), Acc_Tabdil_Ersal = "
                                 "COALESCE(Acc_Tabdil_Ersal, '1105'), Acc_Tabdil_Daryaft = "
                                 "COALESCE(Acc_Tabdil_Daryaft, '1105')"))
        .exec();
});
