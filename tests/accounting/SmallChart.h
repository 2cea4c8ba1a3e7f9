#pragma once

// A small chart of accounts for the chart's tests. Levels of 1, 2, 4 and 8 characters (own
// parts of 1, 1, 2 and 4 digits); groups 1, 4 and 6; subsidiary 1102 may not have details;
// 1201 carries a posting; the final accounts are 1102, 1201, 4101, 4102, 6101, 6201, 11010001
// and 11010002.

#include "platform/db/Connection.h"

namespace tavrik::test {

inline void InsertSmallChart(db::Connection& c)
{
    for (const char* sql : {
             "INSERT INTO Accounting_Lvl (Acc_Lvl, Lvl_Name, Lvl_Len, Parent_len) VALUES (1, "
             "'g', 1, 0), (2, 'k', 2, 1), (3, 'm', 4, 2), (4, 't', 8, 4)",
             "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, "
             "Can_Child, P_Code) VALUES ('1', 'Assets', 1, 1, 1, NULL), ('11', 'Cash', 2, 1, "
             "1, '1'), ('12', 'Stock', 2, 1, 1, '1'), ('13', 'Loans', 2, 0, 1, '1'), ('1101', "
             "'Cash boxes', 3, 1, 1, '11'), ('1102', 'Petty cash', 3, 0, 0, '11'), ('1201', "
             "'Goods', 3, 0, 1, '12'), ('11010001', 'Main box', 4, 0, 0, '1101'), "
             "('11010002', 'Second box', 4, 0, 0, '1101'), ('4', 'Income', 1, 1, 1, NULL), "
             "('41', 'Sales', 2, 1, 1, '4'), ('4101', 'Sales of goods', 3, 0, 1, '41'), "
             "('4102', 'Sales of services', 3, 0, 1, '41'), ('6', 'Costs', 1, 1, 1, NULL), "
             "('61', 'Purchases', 2, 1, 1, '6'), ('6101', 'Purchase of goods', 3, 0, 1, "
             "'61'), ('62', 'Wages', 2, 1, 1, '6'), ('6201', 'Staff wages', 3, 0, 1, '62')",
             "INSERT INTO HeadS (A_Num, M_Num) VALUES (1, 1)",
             "INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN) VALUES (1, '1201', 100, 0)",
         })
        c.execute(QString::fromUtf8(sql));
}

} // namespace tavrik::test
