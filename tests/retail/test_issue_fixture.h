/*
 * Seeds a shop into the year database and gives issue tests the helpers to fill it and read it
 * back. A test calls invoice() to put a working invoice with its lines into one of the stores,
 * then issuer() to get an InvoiceIssue set up for that id, and afterwards checks the tables with
 * count() and amount(). The helpers repeat codes from the seeded rows, such as cash desk 1,
 * cashier 7, customer 1 and account 1101, so a change to one must be made in both.
 */
#pragma once

// A shop ready to issue counter invoices on either engine: the demo goods with their stock, a
// station with its default customer and warehouse, a cashier with an account, the sale
// headings, and both working-invoice stores.

#include "database/demo/GoodsDemo.h"
#include "platform/db/Query.h"
#include "retail/IssueInvoice.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

namespace tavrik::test {

class IssueDbTest : public RetailDbTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because SeedShop writes through year().
        RetailDbTest::SetUp();
        SeedShop(year());
    }

    static void SeedShop(db::Connection& y)
    {
        database::AddDemoShop(y);
        // The accounts are inserted ahead of the rows that name them, such as cashier 7 with 1104
        // and guy 3 with 11030002.
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('1101', 'صندوق', 4, 0), ('1104', 'حساب صندوقدار', 4, 0), ('6101', 'فروش', 4, "
                 "0), ('6103', 'تخفیفات فروش', 4, 0), ('6105', 'مالیات و عوارض', 4, 0), ('7201', "
                 "'هزینه بازاریابی', 4, 0), ('11030002', 'بازاریاب نمونه', 4, 0)",
                 "INSERT INTO AutoCode (Acc_FO, Acc_FO_Takhfif, Acc_FO_Tax, Acc_Hazine, "
                 "Acc_Sandogh) VALUES ('6101', '6103', '6105', '7201', '1101')",
                 "INSERT INTO Options_Store (D_Sandogh, SodoreWithSanad) VALUES ('1101', 1)",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'مشتری عمومی'), ('3', "
                 "'بازاریاب نمونه')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('3', '11030002')",
                 "INSERT INTO Cash (Ch_Code, Ch_Name, Defult_A_Code, Defult_G_Code) VALUES ('1', "
                 "'صندوق یک', '001', '1')",
                 "INSERT INTO Cashier (Chr_Code, Chr_Name, Chr_AccCode) VALUES ('7', 'صندوقدار', "
                 "'1104')",
             })
            y.execute(QString::fromUtf8(sql));
    }

    // A working invoice of the given goods lines (code, quantity, price) in `store`.
    struct Goods
    {
        const char* code;
        const char* qty;
        const char* price;
        const char* discount = "0";
        const char* tax = "0";
    };
    // Answers the new invoice's id; the row ids of its lines are dropped, and each line's name is
    // simply its goods code.
    qint64 invoice(retail::WorkingInvoiceStore& store, std::initializer_list<Goods> goods)
    {
        const qint64 id = store.create(QStringLiteral("1"), QStringLiteral("7"));
        for (const Goods& g : goods) {
            retail::LineValues v;
            v.A_Code = QStringLiteral("001");
            v.K_Code = QString::fromLatin1(g.code);
            v.K_Name1 = v.K_Code;
            v.K_Qty1 = qty(g.qty);
            v.Price = money(g.price);
            v.Takhfif = money(g.discount);
            v.K_Tax = money(g.tax);
            store.insertLine(id, v);
        }
        // Only the local store needs this call, and it has to follow the loop so that it covers
        // every inserted line.
        if (store.isLocal())
            store.rewriteLineSums(id, Currency());
        return id;
    }

    std::unique_ptr<retail::InvoiceIssue> issuer(retail::WorkingInvoiceStore& store, qint64 id)
    {
        auto is = std::make_unique<retail::InvoiceIssue>(store, &local);
        is->station.cashCode = QStringLiteral("1");
        is->station.cashierCode = QStringLiteral("7");
        is->station.shiftId = 1;
        is->station.defaultGuy = QStringLiteral("1");
        is->station.D_Sandogh = QStringLiteral("1101");
        is->station.serverShDate = QStringLiteral("1403/01/15");
        is->customer.guyCode = QStringLiteral("1");
        is->TmpFaktorID = id;
        // Read once, so the invoice must exist with all its lines by now; a line added later does
        // not change the payable.
        is->payable = store.header(id)->Tot_Price;
        return is;
    }

    // Without `c` the query runs on the year database; pass &local to count the local working
    // tables.
    int count(const char* sql, db::Connection* c = nullptr)
    {
        return db::Query::scalar(c ? *c : year(), QString::fromUtf8(sql)).toInt();
    }
    Currency amount(const char* sql)
    {
        return db::Query::scalar(year(), QString::fromUtf8(sql)).toCurrency();
    }
};

} // namespace tavrik::test
