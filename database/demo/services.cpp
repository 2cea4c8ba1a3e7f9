// Demo data of service invoices: the headings their vouchers post to (the services' income and
// expense, the tax of both kinds), a service group with the demo service in it, and the
// predefined line notes of both kinds.
#include "database/Demo.h"
#include "platform/db/Query.h"

namespace {

using tavrik::database::DemoContext;
using tavrik::db::Query;

// Accounts are looked up before they are inserted and headings already set are kept, but the group
// and the line notes are plain INSERTs that expect a year file without them.
REGISTER_DEMO_STEP(
    7100, "service invoices: headings, a group, services and line notes", [](DemoContext& c) {
        struct Account
        {
            const char* code;
            const char* name;
        };
        // Each code extends a level 2 heading of the counter's chart: 31, 61 and 71. That is why
        // the INSERT below can fix level 3 and no children for all of them.
        const Account chart[] = {
            {"3103", "مالیات و عوارض"},
            {"6105", "درآمد خدمات"},
            {"7105", "هزینه خدمات"},
        };
        for (const Account& a : chart) {
            // An account that already has the code stays as it is, name included.
            if (Query::scalar(c.year,
                              QStringLiteral("SELECT COUNT(*) FROM Accounting_Code WHERE "
                                             "Acc_Code = :A"),
                              {{QStringLiteral("A"), QString::fromUtf8(a.code)}})
                    .toInt() > 0)
                continue;
            Query(c.year, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, "
                                         "Acc_Level, Has_Child) VALUES (:A, :N, 3, 0)"))
                .bind(QStringLiteral("A"), QString::fromUtf8(a.code))
                .bind(QStringLiteral("N"), QString::fromUtf8(a.name))
                .exec();
        }
        // Both tax headings share account 3103. COALESCE fills only NULL columns; 7103 and 7104
        // come from the counter's chart.
        c.year.execute(QStringLiteral(
            "UPDATE AutoCode SET Acc_FO_S_Kala = COALESCE(Acc_FO_S_Kala, '6105'), "
            "Acc_KH_S_Kala = COALESCE(Acc_KH_S_Kala, '7105'), Acc_FO_Tax = "
            "COALESCE(Acc_FO_Tax, '3103'), Acc_KH_Tax = COALESCE(Acc_KH_Tax, '3103'), "
            "Acc_KH_Tkhafif = COALESCE(Acc_KH_Tkhafif, '7103'), Acc_Hazine = "
            "COALESCE(Acc_Hazine, '7104')"));
        c.year.execute(
            QStringLiteral("INSERT INTO Ks_Group (Ks_GCode, Ks_GName, KsG_Name) VALUES ('1', "
                           "'خدمات فروشگاه', 'خدمات فروشگاه')"));
        // Takes in every service that has no group yet and sets the same unit and prices on each.
        // MIN gives the lowest unit code, or NULL when Unit1 is empty.
        c.year.execute(
            QStringLiteral("UPDATE KalaS SET Ks_GCode = '1', Ks_UCode = (SELECT MIN(U_Code1) FROM "
                           "Unit1), Ks_PrFo = 50000, Ks_PrKh = 30000, Ks_Kind = '2' WHERE Ks_GCode "
                           "IS NULL"));
        // One statement writes the four notes, so they go in together or not at all.
        c.year.execute(QStringLiteral(
            "INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES (5, 2, 1, 'بسته "
            "بندی ویژه'), (5, 2, 12, 'ارسال به منزل مشتری'), (5, 1, 1, 'حمل بار از "
            "انبار'), (5, 1, 12, 'خدمات نصب')"));
    });

} // namespace
