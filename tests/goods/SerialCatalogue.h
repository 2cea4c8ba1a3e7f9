#pragma once

// A warehouse whose serial goods do not fit on one page of the picker: in 001 "Alpha tab"
// (serials AB-200, ab-300), 600 fillers "Filler 1001" … "Filler 1600" (serial F-1001 …), then
// "Zeta phone" (AB-100%, X_1'9, Q-777) beyond the first 500 goods by name. "Q-777" is also held
// in 002 by "Other phone". Every goods tracks serials and models; "Zeta phone" has model Z1.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace tavrik::test {

inline void AddSerialCatalogue(db::Connection& c)
{
    db::Transaction t(c);
    c.execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Active, Serial_Flag, "
                             "Model_Flag) VALUES ('SA', 'Alpha tab', 1, 1, 1), ('SZ', 'Zeta "
                             "phone', 1, 1, 1), ('SO', 'Other phone', 1, 1, 1)"));
    db::Query(c, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM "
                                "n WHERE i < 1600) INSERT INTO KalaId (K_Code, K_Name1, Active, "
                                "Serial_Flag, Model_Flag) SELECT 'F' || CAST(i AS VARCHAR(10)), "
                                "'Filler ' || CAST(i AS VARCHAR(10)), 1, 1, 1 FROM n"))
        .exec();
    c.execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) SELECT '001', "
                             "K_Code, 1 FROM KalaId WHERE K_Code <> 'SO' AND (K_Code LIKE 'F%' OR "
                             "K_Code LIKE 'S%')"));
    c.execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('002', 'SO', "
                             "1)"));
    c.execute(QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) SELECT "
                             "'001', K_Code, 'F-' || SUBSTR(K_Code, 2), 1 FROM KalaId WHERE K_Code "
                             "LIKE 'F%'"));
    c.execute(
        QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, BWar, EWar, "
                       "Mojodi) VALUES ('001', 'SA', 'AB-200', NULL, NULL, 1), ('001', 'SA', "
                       "'ab-300', NULL, NULL, 1), ('001', 'SZ', 'AB-100%', '1404/01/01', "
                       "'1405/01/01', 1), ('001', 'SZ', 'X_1''9', NULL, NULL, 1), ('001', "
                       "'SZ', 'Q-777', NULL, NULL, 1), ('002', 'SO', 'Q-777', NULL, NULL, 1)"));
    c.execute(QStringLiteral("INSERT INTO Model (M_Code, M_Name) VALUES ('Z1', 'Zeta one')"));
    c.execute(QStringLiteral("INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) VALUES "
                             "('001', 'SZ', 'Z1', 1)"));
    t.commit();
}

} // namespace tavrik::test
