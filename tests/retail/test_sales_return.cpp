// The sales return on both engines: a return of part of an issued sale (stock back in, the
// refund, a balanced voucher, the working rows consumed), the limit of what a copy can give
// back, the refusals and what they leave, the copy of an issued invoice, and the rules the
// window runs before the issue (checks, the refund question, the answers).
#include "common/SolarCalendar.h"
#include "platform/db/StoredProc.h"
#include "retail/ReturnLines.h"
#include "retail/SalesReturn.h"
#include "retail/procedures/retail_return.h"
#include "tests/retail/test_issue_fixture.h"

#include <atomic>
#include <thread>

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// Issues counter sales and takes them back through the return procedures, checking stock, refund,
// voucher and working rows. Most tests follow one path: sale() issues an invoice, copy() turns it
// into a working return, setQty() and dropLine() cut it down, and then either store() calls the
// procedure for its raw answer or IssueReturn() runs it with the window's messages. The tests
// share the accounts and the buyer that SetUp adds to the year database, and written() is compared
// before and after a refusal.
class SalesReturn : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        // A return needs its own heading, so 6102 is entered in AutoCode.Acc_BFO; a later test
        // clears it to provoke NoReturnHeading. Person 5 is tied to account 11030005 through
        // Guys_Acc, the pair that input() and store() use.
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('6102', 'برگشت از فروش', 4, 0), ('11030005', 'خریدار نمونه', 4, 0)",
                 "UPDATE AutoCode SET Acc_BFO = '6102'",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('5', 'خریدار نمونه')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('5', '11030005')",
             })
            exec(year(), sql);
    }

    Quantity stock(const char* code)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001' "
                                            "AND K_Code = :K"),
                             {{QStringLiteral("K"), Value(QString::fromLatin1(code))}})
            .toQuantity();
    }

    // An issued counter sale of the given lines, paid in cash; its number.
    int sale(std::initializer_list<Goods> goods)
    {
        // A failed issue is reported with the messages it showed, but the helper still returns
        // R_Nu, so a caller that relies on the sale should check that the number is positive.
        const qint64 id = invoice(*serverStore, goods);
        auto is = issuer(*serverStore, id);
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }

    // Makes a new working return of the invoice for station 1 and cashier 7, and expects no
    // message. Every call gives a separate copy, so a test may hold several copies of one sale.
    qint64 copy(int rNu)
    {
        test::ScriptedAnswerer answers;
        const CopyResult r = CopyIssuedInvoice(year(), rNu, QStringLiteral("1"),
                                               QStringLiteral("7"), QStringLiteral("FPosBfo"));
        EXPECT_EQ(r.answer, database::CopyAnswer::Copied);
        EXPECT_TRUE(answers.texts().isEmpty());
        return r.tmpId;
    }

    // Writes K_Qty1 alone, past the window's line rules. A test that wants a certain tax or
    // discount in the working row has to set it itself. All lines of the copy with this goods code
    // are changed.
    void setQty(qint64 tmp, const char* code, const char* q)
    {
        Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = :Q WHERE Id = :T AND "
                                     "K_Code = :K"))
            .bind(QStringLiteral("Q"), qty(q))
            .bind(QStringLiteral("T"), qlonglong(tmp))
            .bind(QStringLiteral("K"), QString::fromLatin1(code))
            .exec();
    }
    void dropLine(qint64 tmp, const char* code)
    {
        Query(year(), QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :T AND K_Code = :K"))
            .bind(QStringLiteral("T"), qlonglong(tmp))
            .bind(QStringLiteral("K"), QString::fromLatin1(code))
            .exec();
    }

    // A complete input that passes the issue's own rules: today's date in solar text, a number as
    // typed text, and a person and account that belong together in SetUp's data.
    ReturnIssueInput input(qint64 tmp, int number, bool refund)
    {
        ReturnIssueInput in;
        in.tmpId = tmp;
        in.dateText = DateTimeToSolarText(QDate::currentDate());
        in.numberText = QString::number(number);
        in.guyCode = QStringLiteral("5");
        in.accCode = QStringLiteral("11030005");
        in.cashCode = QStringLiteral("1");
        in.cashierCode = QStringLiteral("7");
        in.shiftId = 1;
        in.refund = refund;
        return in;
    }

    // Sodore_Bfo_Store called as the window calls it; its RETURN_VALUE.
    int store(qint64 tmp, int number, bool refund = true, const char* acc = "11030005")
    {
        // Skips the rules and messages around the issue, so the tests can compare the bare answer:
        // a positive value after a successful return here, or one of the ReturnAnswer codes after
        // a refusal.
        StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
        sp.param(QStringLiteral("TmpId")) = qlonglong(tmp);
        sp.param(QStringLiteral("NuBFO")) = number;
        sp.param(QStringLiteral("Credit_Acc")) = QString::fromLatin1(acc);
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(1);
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = refund;
        sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
        sp.execProc();
        return sp.returnValue();
    }

    // Everything a return writes, to show that a refusal wrote none of it.
    QString written()
    {
        // Joins the counts and the stock total into one text, so a single comparison catches a
        // change in any of them. The working tables are left out, since a refusal is meant to
        // leave the copy in place.
        QStringList parts;
        for (const char* sql :
             {"SELECT COUNT(*) FROM H_BFO", "SELECT COUNT(*) FROM D_BFO",
              "SELECT COUNT(*) FROM Pos_BVajh", "SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'BFO'",
              "SELECT COUNT(*) FROM Sanad", "SELECT COALESCE(SUM(Mojodi), 0) FROM Inventory"})
            parts << Query::scalar(year(), QString::fromLatin1(sql)).toString();
        return parts.join(u'/');
    }
};

TEST_P(SalesReturn, PartOfASaleComesBackWithItsRefundAndABalancedVoucher)
{
    // The goods values are code, quantity, unit price, discount and tax: two units of 0001 at
    // 720,000 with 72,000 tax in all, and 1.5 of 0007 without tax.
    const int rNu = sale({{"0001", "2", "720000", "0", "72000"}, {"0007", "1.5", "11500000"}});
    ASSERT_GT(rNu, 0);
    const Quantity before1 = stock("0001"), before7 = stock("0007");

    const qint64 tmp = copy(rNu);
    ASSERT_GT(tmp, 0);
    // The copy is recognised by BfoSrc_RNu, which an ordinary working invoice leaves null, and it
    // belongs to the station and cashier given to copy(). Both sold lines are in it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDFactor WHERE Id IN (SELECT Id FROM TmpHFactor "
                    "WHERE BfoSrc_RNu IS NOT NULL AND Ch_Code = '1' AND Chr_Code = '7')"),
              2);
    // The customer brings back one of the two of 0001 and keeps the other goods.
    dropLine(tmp, "0007");
    setQty(tmp, "0001", "1");
    // One of two units carries half of the line's tax, 72,000 / 2 = 36,000. With the price of
    // 720,000 the return comes to 756,000, the amount expected in the header, the refund and the
    // voucher below.
    Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Tax = 36000 WHERE Id = :T"))
        .bind(QStringLiteral("T"), qlonglong(tmp))
        .exec();
    // No return is stored yet, so the first proposal is 1.
    const int number = ProposeReturnNumber(year());
    EXPECT_EQ(number, 1);

    test::ScriptedAnswerer answers;
    const ReturnOutcome o =
        IssueReturn(year(), input(tmp, number, true), QStringLiteral("FPosBfo"));
    ASSERT_EQ(o.effect, ReturnEffect::Issued) << answers.texts().join(u'|').toStdString();
    // One text only: the confirmation, with the return's number and its voucher. A warning shown
    // on the way would make the list longer.
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(answers.texts().at(0), IssuedMessage(QStringLiteral("1"), o.voucher));
    EXPECT_GT(o.voucher, 0);

    // Only the returned goods move: 0001 rises by one unit, while 0007, dropped from the copy,
    // keeps its stock. The Kardex row records the same unit as coming in.
    EXPECT_EQ(stock("0001"), before1 + qty("1"));
    EXPECT_EQ(stock("0007"), before7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'BFO' AND K_Code = '0001' AND "
                    "Kr_In = 1 AND Kr_Out = 0 AND Doc_Nu = 1"),
              1);

    Query h(year(), QStringLiteral("SELECT Id_BFO, Tot_Price, SumPrice, Sum_Tax, Src_R_Nu, "
                                   "Credit_AccCode, Guy_Code, Sanad_Num, PayBack, RefNote FROM "
                                   "H_BFO WHERE NuBFO = 1"));
    ASSERT_TRUE(h.first());
    EXPECT_EQ(h[u"SumPrice"].toCurrency(), money("720000"));
    EXPECT_EQ(h[u"Sum_Tax"].toCurrency(), money("36000"));
    EXPECT_EQ(h[u"Tot_Price"].toCurrency(), money("756000"));
    EXPECT_EQ(h[u"Src_R_Nu"].toInt(), rNu);
    EXPECT_EQ(h[u"Credit_AccCode"].toString(), QStringLiteral("11030005"));
    EXPECT_EQ(h[u"Guy_Code"].toString(), QStringLiteral("5"));
    EXPECT_EQ(h[u"PayBack"].toInt(), 1);
    EXPECT_EQ(h[u"RefNote"].toString(), ReturnTexts::RefNote);
    const qint64 idBfo = h[u"Id_BFO"].toInt64();
    const int sanad = h[u"Sanad_Num"].toInt();
    h.close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM D_BFO WHERE NuBFO = 1 AND K_Code = '0001' AND K_Qty1 = "
                    "1 AND A_Code = '001'"),
              1);

    // The refund is paid out of the station's cash box.
    Query p(year(), QStringLiteral("SELECT HBFO_Id, PBV_Price, PBV_Cashier_Code, PBV_Cash_Code, "
                                   "PBV_DtAcc, PSh_ID FROM Pos_BVajh"));
    ASSERT_TRUE(p.first());
    EXPECT_EQ(p[u"HBFO_Id"].toInt64(), idBfo);
    EXPECT_EQ(p[u"PBV_Price"].toCurrency(), money("756000"));
    EXPECT_EQ(p[u"PBV_Cashier_Code"].toString(), QStringLiteral("7"));
    EXPECT_EQ(p[u"PBV_Cash_Code"].toString(), QStringLiteral("1"));
    EXPECT_EQ(p[u"PBV_DtAcc"].toString(), QStringLiteral("1101"));
    EXPECT_EQ(p[u"PSh_ID"].toInt(), 1);
    // A second payment row would mean that the refund was paid twice.
    EXPECT_FALSE(p.next());
    p.close();

    // The voucher mirrors the sale: the return and its tax debited, the cashier's account
    // credited with what was paid out.
    auto side = [&](const char* acc, const char* column) {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM Sanad WHERE Num = :N "
                                            "AND Acc_Code = :A")
                                 .arg(QLatin1String(column)),
                             {{QStringLiteral("N"), Value(sanad)},
                              {QStringLiteral("A"), Value(QString::fromLatin1(acc))}})
            .toCurrency();
    };
    // The debits of 720,000 and 36,000 add up to the 756,000 credited to 1104, so the difference
    // of the two sides below is zero.
    EXPECT_EQ(side("6102", "BEDEH"), money("720000"));
    EXPECT_EQ(side("6105", "BEDEH"), money("36000"));
    EXPECT_EQ(side("1104", "BESTAN"), money("756000"));
    EXPECT_EQ(Query::scalar(year(),
                            QStringLiteral("SELECT SUM(BEDEH) - SUM(BESTAN) FROM Sanad "
                                           "WHERE Num = :N"),
                            {{QStringLiteral("N"), Value(sanad)}})
                  .toCurrency(),
              Currency());
    // Issuing consumes the working return. The second count looks for lines whose header is gone,
    // which would stay behind if only the header were deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor WHERE BfoSrc_RNu IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDFactor WHERE Id NOT IN (SELECT Id FROM "
                    "TmpHFactor)"),
              0);
}

TEST_P(SalesReturn, WithoutARefundThePartyIsOwedTheReturn)
{
    const int rNu = sale({{"0001", "1", "720000"}});
    const qint64 tmp = copy(rNu);
    // With the refund switched off no payment row is written and PayBack stays 0. The 720,000 is
    // credited to the party's own account 11030005 instead of the cashier's.
    const int rv = store(tmp, 1, false);
    ASSERT_GT(rv, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_BVajh"), 0);
    EXPECT_EQ(count("SELECT PayBack FROM H_BFO"), 0);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT SUM(BESTAN) FROM Sanad WHERE Num = "
                                                   "(SELECT Sanad_Num FROM H_BFO) AND Acc_Code "
                                                   "= '11030005'"))
                  .toCurrency(),
              money("720000"));
}

// A copy gives back at most what the invoice sold, less what its earlier returns gave back; a
// refused return writes nothing and leaves the copy to be corrected.
TEST_P(SalesReturn, ACopyCannotGiveBackMoreThanWasSold)
{
    // Two units are sold and 1.5 come back first, which leaves 0.5 for the cases below.
    const int rNu = sale({{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
    const qint64 first = copy(rNu);
    dropLine(first, "0007");
    setQty(first, "0001", "1.5");
    ASSERT_GT(store(first, 1), 0);

    // The two refusals stand before the accepted case, because that one uses up the last 0.5. The
    // second refusal asks for an allowed 0.5 of 0001, so it can only come from the added goods.
    struct Case
    {
        const char* what;
        const char* qty0001;
        bool addOther; // a goods item the invoice did not sell
        int answer;
    } cases[] = {
        {"more than is left of the sale", "1", false, database::ReturnAnswer::MoreThanSold},
        {"a goods item not sold", "0.5", true, database::ReturnAnswer::MoreThanSold},
        {"what is left", "0.5", false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 tmp = copy(rNu);
        dropLine(tmp, "0007");
        setQty(tmp, "0001", k.qty0001);
        if (k.addOther)
            Query(year(), QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1, "
                                         "Price) VALUES (:T, '001', '0002', 1, 1000)"))
                .bind(QStringLiteral("T"), qlonglong(tmp))
                .exec();
        // Taken after the copy has been prepared, so that the comparison covers the issue alone.
        const QString before = written();
        test::ScriptedAnswerer answers;
        const ReturnOutcome o =
            IssueReturn(year(), input(tmp, ProposeReturnNumber(year()), true), QStringLiteral("F"));
        // The accepted case leaves the loop's body here: it does write, and its copy is consumed,
        // so the checks below would not hold for it.
        if (k.answer == 0) {
            EXPECT_EQ(o.effect, ReturnEffect::Issued);
            continue;
        }
        EXPECT_EQ(o.effect, ReturnEffect::FocusGrid);
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::MoreThanSold});
        EXPECT_EQ(written(), before);
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = :T"),
                                {{QStringLiteral("T"), Value(qlonglong(tmp))}})
                      .toInt(),
                  1);
        // A refusal keeps the copy for correction, so the test has to remove its header itself.
        Query(year(), QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :T"))
            .bind(QStringLiteral("T"), qlonglong(tmp))
            .exec();
    }
    // Every unit of 0001 is back: 1.5, then 0.5.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT SUM(K_Qty1) FROM D_BFO WHERE K_Code "
                                                   "= '0001'"))
                  .toQuantity(),
              qty("2"));
}

// One return out of a series. A null quantity means that the customer keeps those goods and the
// line is dropped from the copy.
struct ReturnPart
{
    const char* q0001;
    const char* q0007;
    const char* refund; // what this return pays back
};

TEST_P(SalesReturn, ACopyPaysBackWhatTheSaleWasPaidForTheUnitsItTakesBack)
{
    // Two kinds of extra amount on an invoice: 21 with kind 0 is deducted and 22 with kind 1 is
    // added, each posted to its own account.
    exec(year(), "INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, OU_Def_Desc) VALUES "
                 "(21, 1, 0, '6103', 'کسر'), (22, 1, 1, '6101', 'اضافه')");
    // Sells 300,000 + 500,000 of goods less a line discount of 10,000, which is 790,000 net.
    // Adding 26,100 tax and 7,000 and taking off 20,000 and 15,000 gives the payable of 788,100.
    auto saleOfTheCase = [&] {
        const qint64 id = invoice(
            *serverStore, {{"0001", "3", "100000", "10000", "26100"}, {"0007", "2", "250000"}});
        serverStore->setInvoiceDiscount(id, money("20000"));
        // The amounts are entered before the issuer is created, and the payable checked below
        // already includes them.
        exec(year(), QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, OU_Kind) VALUES "
                                    "(%1, 21, 15000, 0), (%1, 22, 7000, 1)")
                         .arg(id)
                         .toUtf8()
                         .constData());
        auto is = issuer(*serverStore, id);
        EXPECT_EQ(is->payable, money("788100"));
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    };
    // One unit of 0001 takes 3,334 of its discount (rounded up), 8,700 of its tax (down), and
    // of the invoice's amounts the share of 96,666.67 in 790,000 of net goods: 2,448 of the
    // discount and 1,836 of the deduction (up), 856 of the addition (down).
    struct Case
    {
        const char* what;
        std::vector<ReturnPart> returns;
        bool everything; // the returns take back the whole sale
    } cases[] = {
        {"everything at once", {{"3", "2", "788100"}}, true},
        {"one unit of the discounted goods", {{"1", nullptr, "101938"}}, false},
        {"in three returns, the last taking what is left",
         {{"1", nullptr, "101938"}, {"2", "1", "445021"}, {nullptr, "1", "241141"}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case sells afresh, so the returns of one case do not reduce what the next may give
        // back.
        const int rNu = saleOfTheCase();
        ASSERT_GT(rNu, 0);
        for (const ReturnPart& part : k.returns) {
            // The copy is made inside the loop, after the previous return has been stored, as it
            // would be when a customer comes back several times.
            const qint64 tmp = copy(rNu);
            for (const auto& [code, q] : {std::pair{"0001", part.q0001}, {"0007", part.q0007}}) {
                if (q)
                    setQty(tmp, code, q);
                else
                    dropLine(tmp, code);
            }
            const int number = ProposeReturnNumber(year());
            ASSERT_GT(store(tmp, number), 0);
            // The voucher's rows are summed in the subquery before the join, so they cannot
            // multiply the header row. The joins are inner ones: without a payment or a voucher
            // there is no row, and first() fails the test.
            Query h(year(), QStringLiteral("SELECT H.Tot_Price, P.PBV_Price, S.D, S.C FROM H_BFO "
                                           "H JOIN Pos_BVajh P ON P.HBFO_Id = H.Id_BFO JOIN "
                                           "(SELECT Num, SUM(BEDEH) AS D, SUM(BESTAN) AS C FROM "
                                           "Sanad GROUP BY Num) S ON S.Num = H.Sanad_Num WHERE "
                                           "H.NuBFO = :N"));
            h.bind(QStringLiteral("N"), number);
            ASSERT_TRUE(h.first());
            EXPECT_EQ(h[u"Tot_Price"].toCurrency(), money(part.refund));
            EXPECT_EQ(h[u"PBV_Price"].toCurrency(), money(part.refund));
            EXPECT_EQ(h[u"D"].toCurrency(), h[u"C"].toCurrency());
        }
        // Everything came back: the sale's payable, to the rial, over all its returns.
        if (k.everything) {
            // Per-return rounding must not add up to a loss or a gain. The sum is limited to this
            // sale by Src_R_Nu, since earlier cases leave their returns in the table.
            EXPECT_EQ(Query::scalar(year(),
                                    QStringLiteral("SELECT SUM(Tot_Price) FROM H_BFO WHERE "
                                                   "Src_R_Nu = :R"),
                                    {{QStringLiteral("R"), Value(rNu)}})
                          .toCurrency(),
                      money("788100"));
        }
    }
}

// The return window's lines keep the share when a copied line's quantity is changed and set
// back, and when a line is deleted.
TEST_P(SalesReturn, ACopiedLineKeepsItsShareForAnyQuantity)
{
    const int rNu = sale({{"0001", "3", "100000", "10000", "26100"}, {"0007", "2", "250000"}});
    const qint64 tmp = copy(rNu);
    // Reads the header anew on each call, so every comparison sees the total stored after the last
    // change. The start is 300,000 - 10,000 + 26,100 + 500,000 = 816,100.
    auto payable = [&] { return serverStore->header(tmp)->Tot_Price; };
    EXPECT_EQ(payable(), money("816100"));
    ReturnSettings s;
    ReturnLines lines(*serverStore, s);
    lines.TmpFaktorID = tmp;
    lines.SelectedAnbarCode = QStringLiteral("001");
    const qint64 row = lines.lineOf(QStringLiteral("001"), QStringLiteral("0001"))->RowID;
    // The plus sign sets the quantity and does not add to it: the line goes from 3 units to 1.
    ASSERT_EQ(lines.ChangeRowQty(row, {u'+', qty("1")}), QuantityResult::Changed);
    const InvoiceLine one = *serverStore->line(tmp, row);
    // A third of the discount, 3,333.33, is rounded up to 3,334; a third of the tax is exactly
    // 8,700.
    EXPECT_EQ(one.Takhfif, money("3334"));
    EXPECT_EQ(one.K_Tax, money("8700"));
    EXPECT_EQ(payable(), money("605366")); // 100,000 - 3,334 + 8,700 + 500,000
    // Going back to 3 units restores the total to the rial. Multiplying the rounded discount would
    // give 3 x 3,334 = 10,002 and a total 2 rials short, so the share must come from the sale's
    // own amounts.
    ASSERT_EQ(lines.ChangeRowQty(row, {u'+', qty("3")}), QuantityResult::Changed);
    EXPECT_EQ(payable(), money("816100"));
    // Removing 0007 takes off its 500,000 and leaves the discount and tax of 0001 untouched.
    lines.DeleteLine(lines.lineOf(QStringLiteral("001"), QStringLiteral("0007"))->RowID);
    EXPECT_EQ(payable(), money("316100"));
}

// A return entered line by line has no invoice to be limited by, and a return never runs
// short of stock: it adds to it.
TEST_P(SalesReturn, AReturnWithoutACopyIsNotLimitedAndNeedsNoStock)
{
    // Stock control is switched on and the stock set to zero, so a return that was checked like a
    // sale would be refused here.
    exec(year(), "UPDATE AnbarId SET CtrlMojodi = 1");
    exec(year(), "UPDATE Inventory SET Mojodi = 0 WHERE K_Code = '0002'");
    // Created empty and not copied, so the working invoice has no sale behind it and the quantity
    // of 3 has nothing to be measured against.
    const qint64 tmp = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    LineValues v;
    v.A_Code = QStringLiteral("001");
    v.K_Code = QStringLiteral("0002");
    v.K_Qty1 = qty("3");
    v.Price = money("5000");
    serverStore->insertLine(tmp, v);
    // Number 7 is accepted although no lower number is in use: return numbers have to be free, not
    // consecutive.
    ASSERT_GT(store(tmp, 7), 0);
    EXPECT_EQ(stock("0002"), qty("3"));
}

TEST_P(SalesReturn, RefusalsWriteNothing)
{
    // Ten units are sold so that the copies of one unit stay well inside what is left, and each
    // refusal comes from the condition its case names and not from MoreThanSold.
    const int rNu = sale({{"0001", "10", "720000"}});
    // A copy giving back one of the ten.
    auto one = [&] {
        const qint64 t = copy(rNu);
        setQty(t, "0001", "1");
        return t;
    };
    ASSERT_GT(store(one(), 4), 0); // return number 4 is taken

    struct Case
    {
        const char* what;
        // A function and not a ready id, so that each working invoice is made when its case runs,
        // with the state that the earlier cases left.
        std::function<qint64()> prepare; // the working invoice
        int number;
        const char* acc;
        int answer;
    } cases[] = {
        {"no header", [] { return qint64(987654); }, 1, "11030005",
         database::ReturnAnswer::NoHeader},
        {"no lines", [&] { return serverStore->create(QStringLiteral("1"), QStringLiteral("7")); },
         1, "11030005", database::ReturnAnswer::NoLines},
        {"a line of zero quantity",
         [&] {
             const qint64 t = copy(rNu);
             // The line stays in the copy with quantity 0, which is answered differently from a
             // copy that has no lines at all.
             setQty(t, "0001", "0");
             return t;
         },
         1, "11030005", database::ReturnAnswer::ZeroLine},
        {"a number taken", one, 4, "11030005", database::ReturnAnswer::DuplicateNumber},
        {"a number of zero", one, 0, "11030005", database::ReturnAnswer::Failed},
        {"no party account", one, 1, "", database::ReturnAnswer::Failed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 tmp = k.prepare();
        const QString before = written();
        EXPECT_EQ(store(tmp, k.number, false, k.acc), k.answer);
        EXPECT_EQ(written(), before);
    }
    // Without the return's heading nothing can be issued.
    exec(year(), "UPDATE AutoCode SET Acc_BFO = NULL");
    // This part stands last because the heading is not put back: from here on even a proper copy
    // is refused.
    const QString before = written();
    EXPECT_EQ(store(one(), 1), database::ReturnAnswer::NoReturnHeading);
    EXPECT_EQ(written(), before);
}

TEST_P(SalesReturn, CopyAnswers)
{
    const int rNu = sale({{"0001", "2", "720000"}});
    struct Case
    {
        // The number and the two kinds go to the procedure as they are. The cases are a copy that
        // works, an invoice number that does not exist, and a source kind that is refused for an
        // existing invoice.
        int number, source, dest, answer;
        QStringList messages;
    } cases[] = {
        {rNu, 4, 3, database::CopyAnswer::Copied, {}},
        {rNu + 50, 4, 3, database::CopyAnswer::NoInvoice, {ReturnTexts::WrongInvoice}},
        {rNu, 1, 3, database::CopyAnswer::Failed, {ReturnTexts::CopyFailed}},
    };
    for (const Case& k : cases) {
        // Counted anew for each case, because the successful one leaves its header behind. A
        // refusal must not add an empty one.
        const int headers = count("SELECT COUNT(*) FROM TmpHFactor");
        test::ScriptedAnswerer answers;
        StoredProc sp(year(), QStringLiteral("createtmpFromFactor;1"));
        sp.param(QStringLiteral("NuFactor")) = k.number;
        sp.param(QStringLiteral("SourceKind")) = k.source;
        sp.param(QStringLiteral("DestKind")) = k.dest;
        sp.param(QStringLiteral("TmpFactorID")).setOutput();
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), k.answer);
        EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"),
                  headers + (k.answer == database::CopyAnswer::Copied ? 1 : 0));
        if (k.number != rNu || k.source != 4)
            continue;
        // Without a station the copy belongs to the invoice's; its sums are the invoice's.
        const qint64 tmp = sp.param(QStringLiteral("TmpFactorID")).asInt64();
        // The call passed no station or cashier, so 1 and 7 can only come from the sale. Sum_Price
        // is 2 x 720,000 = 1,440,000, and Items counts the one line, not its two units.
        Query h(year(), QStringLiteral("SELECT Ch_Code, Chr_Code, Sum_Price, Items FROM "
                                       "TmpHFactor WHERE Id = :T"));
        h.bind(QStringLiteral("T"), qlonglong(tmp));
        ASSERT_TRUE(h.first());
        EXPECT_EQ(h[u"Ch_Code"].toString(), QStringLiteral("1"));
        EXPECT_EQ(h[u"Chr_Code"].toString(), QStringLiteral("7"));
        EXPECT_EQ(h[u"Sum_Price"].toCurrency(), money("1440000"));
        EXPECT_EQ(h[u"Items"].toInt(), 1);
    }
    // The rules' call shows the messages of the refusals.
    for (const Case& k : cases) {
        // CopyIssuedInvoice takes no source kind, so the case with another kind cannot be put to
        // it.
        if (k.source != 4)
            continue;
        test::ScriptedAnswerer answers;
        const CopyResult r = CopyIssuedInvoice(year(), k.number, QStringLiteral("1"),
                                               QStringLiteral("7"), QStringLiteral("F"));
        EXPECT_EQ(r.answer, k.answer);
        EXPECT_EQ(answers.texts(), k.messages);
    }
}

TEST_P(SalesReturn, TheRefundQuestionAsksOnlyADebtor)
{
    // Person 5 owes 250,000.
    exec(year(), "INSERT INTO HeadS (A_Num, M_Num) VALUES (900, 900)");
    // 300,000 debit less 50,000 credit leaves the debt of 250,000 that the question has to name.
    exec(year(), "INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN) VALUES (900, '11030005', "
                 "300000, 50000)");
    struct Case
    {
        const char* what;
        const char* guy;
        std::optional<int> answer; // the question's answer, none when it is not asked
        // Three outcomes: refund, no refund, and no value when the question was closed. The last
        // must stay distinct from a plain no, since the cashier has decided nothing.
        std::optional<bool> refund;
    } cases[] = {
        {"the station's default person", "1", std::nullopt, false},
        {"a person without debt", "3", std::nullopt, true},
        {"a debtor who is paid", "5", mrYes, true},
        {"a debtor who is not", "5", mrNo, false},
        {"a question closed without an answer", "5", mrCancel, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::ScriptedAnswerer answers;
        // An answer is queued only where a question is expected; the count of texts below shows
        // whether it was asked.
        if (k.answer)
            answers.answerMessage(*k.answer);
        EXPECT_EQ(AskRefundToDebtor(year(), QString::fromLatin1(k.guy), QStringLiteral("1"),
                                    QStringLiteral("خریدار نمونه")),
                  k.refund);
        EXPECT_EQ(answers.texts().size(), k.answer ? 1 : 0);
        if (k.answer) {
            // The question names the person as passed in and the debt with its thousands grouped,
            // 250,000.
            EXPECT_EQ(answers.texts().at(0),
                      ReturnTexts::RefundQuestion.arg(QStringLiteral("خریدار نمونه"),
                                                      QStringLiteral("250,000")));
        }
    }
}

TEST_P(SalesReturn, ThePartyBehindAnAccount)
{
    // SetUp linked this account to person 5, so it resolves to the person. The plain account 6101
    // below has no such link and gives the account kind with an empty person code.
    EXPECT_EQ(ResolveTarafHesab(year(), QStringLiteral("11030005")).kind, Ct_GuyCode);
    EXPECT_EQ(ResolveTarafHesab(year(), QStringLiteral("11030005")).code, QStringLiteral("5"));
    const ResolvedParty acc = ResolveTarafHesab(year(), QStringLiteral("6101"));
    EXPECT_EQ(acc.kind, Ct_AccCode);
    EXPECT_TRUE(acc.code.isEmpty());

    test::ScriptedAnswerer answers;
    exec(year(), "INSERT INTO HeadS (A_Num, M_Num) VALUES (900, 900)");
    // 10,000 debit against 60,000 credit: the balance is given as a positive 50,000, and the side
    // is told by the kind text alone.
    exec(year(), "INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN) VALUES (900, '11030005', "
                 "10000, 60000)");
    const std::optional<PartyBalance> b = ReadGuyBalance(year(), QStringLiteral("5"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, QStringLiteral("بس"));
    EXPECT_EQ(b->amount, money("50000"));
    // An unknown person still yields a balance, of zero, together with a message. The read of
    // person 5 above showed none, so the list holds just this one.
    EXPECT_EQ(ReadGuyBalance(year(), QStringLiteral("no-such"))->amount, Currency());
    EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::WrongGuy});
}

// A taken number proposes the next free one in the message.
TEST_P(SalesReturn, ATakenNumberProposesTheNext)
{
    // Two units are sold and one is returned at a time, so the second return is within the sale
    // and only its number can be refused.
    const int rNu = sale({{"0001", "2", "720000"}});
    const qint64 first = copy(rNu);
    setQty(first, "0001", "1");
    ASSERT_GT(store(first, 1), 0);
    const qint64 tmp = copy(rNu);
    setQty(tmp, "0001", "1");
    test::ScriptedAnswerer answers;
    const ReturnOutcome o = IssueReturn(year(), input(tmp, 1, true), QStringLiteral("F"));
    // The number is not replaced silently: the outcome carries 2 for the window to take over, and
    // the message ends with the same number.
    EXPECT_EQ(o.effect, ReturnEffect::NewNumber);
    EXPECT_EQ(o.proposedNumber, 2);
    EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::Duplicate + QStringLiteral("2")});
}

// Tests the translation of the procedure's answer into what the window does next, without issuing
// anything. Zero and above count as issued, and the value is then the voucher's number.
TEST_P(SalesReturn, AnswersOfTheIssue)
{
    struct Case
    {
        int answer;
        ReturnEffect effect;
        // Names the kind of shortage for those answers that have one. It is empty for the rest,
        // even for -20, which also sends the focus to the grid.
        const char* shortage;
    } cases[] = {
        {-2, ReturnEffect::Close, ""},
        {-3, ReturnEffect::FocusScan, ""},
        {-4, ReturnEffect::FocusGrid, "LK_OnForosh"},
        {-5, ReturnEffect::Close, ""},
        {-6, ReturnEffect::FocusGrid, "LM_OnForosh"},
        {-8, ReturnEffect::FocusGrid, "LC_OnForosh"},
        {-10, ReturnEffect::FocusNumber, ""},
        {-13, ReturnEffect::Nothing, ""},
        {-15, ReturnEffect::FocusGrid, "LE_OnForosh"},
        {-19, ReturnEffect::FocusGrid, "LS_OnForosh"},
        {-20, ReturnEffect::FocusGrid, ""},
        {-1525, ReturnEffect::Nothing, ""},
        {0, ReturnEffect::Issued, ""},
        {17, ReturnEffect::Issued, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        const ReturnOutcome o = ReturnAnswerOutcome(k.answer);
        EXPECT_EQ(o.effect, k.effect);
        EXPECT_EQ(o.shortageKind, QString::fromLatin1(k.shortage));
        // Each refusal in the table has a text for the user except -1525; the issued answers leave
        // the message empty too.
        EXPECT_EQ(o.message.isEmpty(), k.answer == -1525 || k.answer >= 0);
        if (k.effect == ReturnEffect::Issued) {
            EXPECT_EQ(o.voucher, k.answer);
        }
    }
}

TEST_P(SalesReturn, ChecksBeforeTheIssue)
{
    // A fixed day, handed in as the input's today, keeps the cases independent of the clock.
    const QDate today(2024, 6, 10);
    // An input that passes every check. Each case changes one field of a fresh copy, so the result
    // can be put down to that field.
    auto base = [&] {
        ReturnCheckInput in;
        in.dateText = DateTimeToSolarText(today);
        in.today = today;
        in.yearBegin = QDate(2024, 3, 20);
        in.yearEnd = QDate(2025, 3, 20);
        in.hasLines = true;
        in.party = Ct_GuyCode;
        in.accCode = QStringLiteral("11030005");
        in.numberText = QStringLiteral("12");
        return in;
    };
    struct Case
    {
        const char* what;
        std::function<void(ReturnCheckInput&)> change;
        // Has a value only where the date is far enough ahead to be asked about: two days pass
        // unasked, three days bring the question. Yes sends the user back to the date, and no lets
        // the checks go on.
        std::optional<int> question; // the future-date question's answer
        ReturnCheck result;
        QString message;
    } cases[] = {
        {"all is well", [](ReturnCheckInput&) {}, std::nullopt, ReturnCheck::Passed, {}},
        {"two days ahead",
         [&](ReturnCheckInput& i) { i.dateText = DateTimeToSolarText(today.addDays(2)); },
         std::nullopt,
         ReturnCheck::Passed,
         {}},
        {"three days ahead, corrected",
         [&](ReturnCheckInput& i) { i.dateText = DateTimeToSolarText(today.addDays(3)); },
         mrYes,
         ReturnCheck::Date,
         {}},
        {"three days ahead, kept",
         [&](ReturnCheckInput& i) { i.dateText = DateTimeToSolarText(today.addDays(3)); },
         mrNo,
         ReturnCheck::Passed,
         {}},
        {"after the year even when kept",
         [&](ReturnCheckInput& i) { i.dateText = DateTimeToSolarText(QDate(2025, 3, 25)); }, mrNo,
         ReturnCheck::Date, ReturnTexts::AfterYear},
        {"before the year",
         [&](ReturnCheckInput& i) { i.dateText = DateTimeToSolarText(QDate(2024, 3, 1)); },
         std::nullopt, ReturnCheck::Date, ReturnTexts::BeforeYear},
        {"not a date", [](ReturnCheckInput& i) { i.dateText = QStringLiteral("1403/13/40"); },
         std::nullopt, ReturnCheck::Date, ReturnTexts::BadDate},
        {"no lines", [](ReturnCheckInput& i) { i.hasLines = false; }, std::nullopt,
         ReturnCheck::NoLines, ReturnTexts::NothingToIssue},
        {"no party", [](ReturnCheckInput& i) { i.party = Ct_NonSelected; }, std::nullopt,
         ReturnCheck::NoParty, ReturnTexts::ChooseParty},
        {"a party without account", [](ReturnCheckInput& i) { i.accCode.clear(); }, std::nullopt,
         ReturnCheck::NoParty, ReturnTexts::ChooseParty},
        {"no number", [](ReturnCheckInput& i) { i.numberText = QStringLiteral("  "); },
         std::nullopt, ReturnCheck::Number, ReturnTexts::EnterNumber},
        {"number zero", [](ReturnCheckInput& i) { i.numberText = QStringLiteral("0"); },
         std::nullopt, ReturnCheck::Number, ReturnTexts::PositiveNumber},
        {"a negative number", [](ReturnCheckInput& i) { i.numberText = QStringLiteral("-3"); },
         std::nullopt, ReturnCheck::Number, ReturnTexts::PositiveNumber},
        {"Persian digits",
         [](ReturnCheckInput& i) { i.numberText = QStringLiteral("۱۲"); },
         std::nullopt,
         ReturnCheck::Passed,
         {}},
        {"not a number", [](ReturnCheckInput& i) { i.numberText = QStringLiteral("12a"); },
         std::nullopt, ReturnCheck::Number, ReturnTexts::NotAnInteger.arg(QStringLiteral("12a"))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ReturnCheckInput in = base();
        k.change(in);
        test::ScriptedAnswerer answers;
        if (k.question)
            answers.answerMessage(*k.question);
        EXPECT_EQ(CheckBeforeSodor(in), k.result);
        // Builds the texts in the order they must appear, the question before the refusal. For
        // 2025-03-25 both are expected: the user keeps the date, and the end of the year refuses
        // it all the same.
        QStringList expected;
        if (k.question)
            expected << ReturnTexts::FutureDate;
        if (!k.message.isEmpty())
            expected << k.message;
        EXPECT_EQ(answers.texts(), expected);
    }
}

// Two stations returning at once: the same number is given once, and two returns of the same
// invoice cannot together give back more than it sold.
TEST_P(SalesReturn, StationsReturningAtOnce)
{
    const int rNu = sale({{"0001", "2", "720000"}});
    // Each case leaves one possible reason for refusal. With the same number, one unit each fits
    // the two sold; with numbers 6 and 7, the two returns ask for 4 units of 2.
    struct Case
    {
        const char* what;
        int numbers[2];
        const char* qty; // of each return
        int refused;
    } cases[] = {
        {"the same number", {5, 5}, "1", database::ReturnAnswer::DuplicateNumber},
        {"both units twice", {6, 7}, "2", database::ReturnAnswer::MoreThanSold},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears the returns of the previous case, whose units would otherwise still count against
        // the sale. The lines go before their header.
        exec(year(), "DELETE FROM D_BFO");
        exec(year(), "DELETE FROM H_BFO");
        // Both copies exist before a thread starts, so the threads compete in the issue alone.
        const qint64 tmp[2] = {copy(rNu), copy(rNu)};
        for (const qint64 t : tmp)
            setQty(t, "0001", k.qty);
        // Atomic, since both threads count into them. Whatever is neither a success nor the
        // expected refusal lands in other, a database error included.
        std::atomic<int> issued{0}, refused{0}, other{0};
        std::vector<std::thread> threads;
        // Each thread captures its index by value, because the loop changes it while the threads
        // run. The rest is captured by reference and stays alive until both are joined.
        for (int s = 0; s < 2; ++s)
            threads.emplace_back([&, s] {
                // An exception that left the thread's function would end the whole test program,
                // so it is caught here and counted.
                try {
                    // Each thread opens its own connection, as two stations would, so the database
                    // itself has to settle which return comes first.
                    auto c = inst().newYearConnection();
                    StoredProc sp(*c, QStringLiteral("Sodore_Bfo_Store;1"));
                    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
                    sp.param(QStringLiteral("TmpId")) = qlonglong(tmp[s]);
                    sp.param(QStringLiteral("NuBFO")) = k.numbers[s];
                    sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030005");
                    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
                    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
                    sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
                    sp.execProc();
                    const int rv = sp.returnValue();
                    (rv >= 0 ? issued : rv == k.refused ? refused : other)++;
                } catch (const std::exception&) {
                    ++other;
                }
            });
        for (auto& t : threads)
            t.join();
        // Which of the two wins is left open. Exactly one must be issued and the other refused for
        // the case's reason, and the header count confirms that the refused one stored nothing.
        EXPECT_EQ(issued.load(), 1);
        EXPECT_EQ(refused.load(), 1);
        EXPECT_EQ(other.load(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM H_BFO"), 1);
    }
}

TAVRIK_INSTANTIATE_DB_TEST(SalesReturn);

} // namespace
