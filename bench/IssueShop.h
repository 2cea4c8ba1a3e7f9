#pragma once

// The shop the issue benchmarks sell in: the demo's goods with stock for every run, the
// headings, a station's cash box and cashier; and a 20-line working invoice with its cash
// payment, as the sale window leaves it for the issue.

#include "database/demo/GoodsDemo.h"
#include "platform/db/StoredProc.h"
#include "rules/WorkingInvoice.h"

#include <utility>

namespace tavrik::bench {

inline void SeedIssueShop(db::Connection& y)
{
    database::AddDemoShop(y);
    for (const char* sql : {
             "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('1101', 'صندوق', 4, 0), ('1104', 'صندوقدار', 4, 0), ('6101', 'فروش', 4, 0), "
             "('6103', 'تخفیفات', 4, 0), ('6105', 'مالیات', 4, 0)",
             "INSERT INTO AutoCode (Acc_FO, Acc_FO_Takhfif, Acc_FO_Tax, Acc_Sandogh) VALUES "
             "('6101', '6103', '6105', '1101')",
             "INSERT INTO Options_Store (D_Sandogh, SodoreWithSanad) VALUES ('1101', 1)",
             "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'مشتری عمومی')",
             "INSERT INTO Cash (Ch_Code, Ch_Name, Defult_A_Code, Defult_G_Code) VALUES ('1', "
             "'صندوق', '001', '1')",
             "INSERT INTO Cashier (Chr_Code, Chr_Name, Chr_AccCode) VALUES ('7', 'صندوقدار', "
             "'1104')",
             // Enough stock for every run.
             "UPDATE Inventory SET Mojodi = 100000000",
         })
        y.execute(QString::fromUtf8(sql));
}

// A working invoice of 20 lines (from the `first`th of the demo's 30 goods on) with its cash
// payment; answers (invoice, payment header).
inline std::pair<qint64, qint64> PrepareIssue(retail::WorkingInvoiceStore& store, db::Connection& c,
                                              int first = 0)
{
    const qint64 id = store.create(QStringLiteral("1"), QStringLiteral("7"));
    retail::InOneTransaction(c, [&] {
        for (int n = 0; n < 20; ++n) {
            retail::LineValues v;
            v.A_Code = QStringLiteral("001");
            v.K_Code = QStringLiteral("%1").arg(1 + (first + n) % 30, 4, 10, QLatin1Char('0'));
            v.Price = Currency::fromRials(10'000 + 250 * n);
            v.K_Qty1 = Quantity::fromWhole(1 + n % 3);
            v.K_Tax = Currency::fromRials(900);
            store.insertLine(id, v);
        }
    });
    db::StoredProc h(c, QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
    h.param(QStringLiteral("TmpHFoID")) = qlonglong(id);
    h.execProc();
    const qint64 vajh = h.returnValue();
    db::StoredProc r(c, QStringLiteral("N_TmpVajh_Record;1"));
    r.param(QStringLiteral("V_Id")) = qlonglong(vajh);
    r.param(QStringLiteral("V_kind")) = QStringLiteral("0");
    r.param(QStringLiteral("V_Price")) = store.header(id)->Tot_Price;
    r.param(QStringLiteral("Dt_Acc")) = QStringLiteral("1101");
    r.execProc();
    return {id, vajh};
}

// The issue of a prepared invoice at the station's cash box; answers the procedure's answer
// (below zero: refused).
inline qint64 IssuePrepared(db::Connection& c, const std::pair<qint64, qint64>& invoice)
{
    db::StoredProc sp(c, QStringLiteral("Sodore_F_Store;1"));
    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("F_TmpID")) = qlonglong(invoice.first);
    sp.param(QStringLiteral("V_TmpID")) = qlonglong(invoice.second);
    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    sp.execProc();
    return sp.returnValue();
}

} // namespace tavrik::bench
