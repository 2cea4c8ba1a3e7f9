// The sale rules against the company-year database, on both engines: goods lookup, tax of
// stored goods and services, the stock value, prices and their history, customer prices and
// rates, the retail rule, visitor commissions, the accounting-heading and tracking checks and
// the recomputation of a working invoice.
#include "app/AppGlobals.h"
#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "app/VisitorCommission.h"
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "tests/support/Amounts.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <array>
#include <sqlite3.h>

using namespace tavrik;
using namespace tavrik::app;
using tavrik::db::Query;

namespace {

using tavrik::test::money;
using tavrik::test::qty;

// Runs each rule on a company-year database seeded with two warehouses, three goods, their stock
// and one service. The expected numbers in the tests come from these seeds, so changing a price,
// rate or stock here changes results in several of them. The goods differ on purpose: 0001 has tax
// and duty, 0002 a zero tax rate with a duty rate, and 0003 no barcode and no tax.
class SaleRulesDb : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base opens the database first, since exec() and goods() below work on year().
        DbTest::SetUp();
        m_logDir = std::make_unique<QTemporaryDir>();
        setErrorLogFileName(m_logDir->filePath(QStringLiteral("tavrik.log")));
        // AppName and ActiveUserCode are globals that some tests change, so they are put back to a
        // known value before each test rather than trusted to be left over correctly.
        AppName = QStringLiteral("tavrik");
        ActiveUserCode.clear();
        exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار'), ('002', 'دوم')");
        exec("INSERT INTO Unit1 (U_Code1, Name, PointFlag, Tax_UnitID) VALUES (1, 'عدد', 0, "
             "'1627'), (2, 'کیلو', 1, NULL)");
        goods("0001", "شیر", "6260000000019", "1001", "T-1", "9", "1", 1);
        goods("0002", "پنیر", "6260000000026", "1002", "T-2", "0", "3", 1);
        goods("0003", "برنج", nullptr, "1003", "T-3", "9", "1", 2);
        // goods() writes HasTax = 1 for every item, so the untaxed item is switched off
        // afterwards. It keeps its rates of 9 and 1, which proves that the flag and not a zero
        // rate stops the tax.
        exec("UPDATE KalaId SET HasTax = 0 WHERE K_Code = '0003'");
        // 0001 has no row in warehouse 002, which the lookup and row-info tests rely on for their
        // refusals. The prices here differ from those in KalaId, so a test can tell which table a
        // price was read from.
        exec("INSERT INTO Inventory (A_Code, K_Code, Mojodi, L_P_Kharid, L_P_Forosh) VALUES "
             "('001', '0001', 10, 9000, 11000), ('001', '0002', 5, 20000, 24000), "
             "('001', '0003', 7.5, 30000, 36000), ('002', '0002', 1, 0, 0)");
        exec("INSERT INTO KalaS (KS_Code, KS_Name, Ks_HasTax, Ks_TaxRate, Ks_DutyRate) VALUES "
             "('S01', 'خدمت', 1, 9, 0)");
    }
    void TearDown() override
    {
        // The log name is cleared while the temporary folder still exists; the folder goes only
        // when the fixture is destroyed, so nothing later logs into a removed path. The clock is
        // reset because a test may have fixed it.
        setErrorLogFileName(QString());
        Clock::reset();
        DbTest::TearDown();
    }
    void exec(const char* sql) { Query(year(), QString::fromUtf8(sql)).exec(); }
    // Every item gets the same four prices, 9000, 11000, 12000 and 11500, and a tax code built
    // from its own code. Tests of prices depend on these constants.
    void goods(const char* code, const char* name, const char* barcode, const char* user,
               const char* fani, const char* tax, const char* duty, int unit)
    {
        Query q(year(), QStringLiteral(
                            "INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani, "
                            "HasTax, TaxRate, DutyRate, U_Code1, K_PrKH, K_PrFo, K_PrRe, P_Fo2, "
                            "K_TaxCode) VALUES (:C, :N, :B, :U, :F, 1, :T, :D, :Un, 9000, 11000, "
                            "12000, 11500, :TC)"));
        q.bind(QStringLiteral("C"), QString::fromUtf8(code))
            .bind(QStringLiteral("N"), QString::fromUtf8(name))
            .bind(QStringLiteral("U"), QString::fromUtf8(user))
            .bind(QStringLiteral("F"), QString::fromUtf8(fani))
            .bind(QStringLiteral("T"), money(tax))
            .bind(QStringLiteral("D"), money(duty))
            .bind(QStringLiteral("Un"), unit)
            .bind(QStringLiteral("TC"), QString(QStringLiteral("TX") + QString::fromUtf8(code)));
        // A missing barcode is stored as NULL and not as an empty text, so the item really has
        // none.
        if (barcode)
            q.bind(QStringLiteral("B"), QString::fromUtf8(barcode));
        else
            q.bindNull(QStringLiteral("B"), db::Value::Type::Text);
        q.exec();
    }
    // Adds one stock movement in warehouse 001 at the start of the given ISO day. Its INSERT names
    // only Kardex, so the Mojodi values seeded in Inventory are not adjusted by this helper.
    // Without an account the column is NULL.
    void move(const char* code, const char* date, const char* kind, const char* in, const char* out,
              const char* price, const char* account = nullptr)
    {
        Query q(year(), QStringLiteral("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, "
                                       "Kr_In, Kr_Out, Kr_Price, Acc_Code) VALUES (:K, '001', :D, "
                                       ":Kind, :I, :O, :P, :A)"));
        q.bind(QStringLiteral("K"), QString::fromLatin1(code))
            .bind(QStringLiteral("D"),
                  QDate::fromString(QString::fromLatin1(date), Qt::ISODate).startOfDay())
            .bind(QStringLiteral("Kind"), QString::fromLatin1(kind))
            .bind(QStringLiteral("I"), qty(in))
            .bind(QStringLiteral("O"), qty(out))
            .bind(QStringLiteral("P"), money(price));
        if (account)
            q.bind(QStringLiteral("A"), QString::fromLatin1(account));
        else
            q.bindNull(QStringLiteral("A"), db::Value::Type::Text);
        q.exec();
    }
    int count(const char* sql) { return Query::scalar(year(), QString::fromUtf8(sql)).toInt(); }

    std::unique_ptr<QTemporaryDir> m_logDir;
};

} // namespace

TEST_P(SaleRulesDb, LookUpKalaCodeByEveryCodeAndNeverByUnboundText)
{
    // The same item can be reached by barcode, user code, technical code or its own code, with
    // surrounding blanks ignored and Persian or Arabic-Indic digits read as Latin ones. The item
    // must also have stock data in the warehouse asked for: 1001 is refused in 002, while 1002 is
    // found there.
    struct Case
    {
        const char* warehouse;
        QString text;
        const char* code; // nullptr: not found
    } cases[] = {
        {"001", QStringLiteral("6260000000019"), "0001"},
        {"001", QStringLiteral(" 1002 "), "0002"},
        {"001", QStringLiteral("T-3"), "0003"},
        {"001", QStringLiteral("0003"), "0003"},
        {"001", QStringLiteral("۶۲۶۰۰۰۰۰۰۰۰۲۶"), "0002"}, // Persian digits
        {"001", QStringLiteral("٦٢٦٠٠٠٠٠٠٠٠١٩"), "0001"}, // Arabic-Indic digits
        {"002", QStringLiteral("1001"), nullptr},         // not in that warehouse
        {"002", QStringLiteral("1002"), "0002"},
        {"001", QStringLiteral("9999"), nullptr},
        {"001", QString(), nullptr},
        {"009", QStringLiteral("1001"), nullptr}, // no such warehouse
        {"001", QStringLiteral("' OR '1'='1"), nullptr},
        {"001", QStringLiteral("1001'; DELETE FROM KalaId; --"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The output starts with a wrong value, so a failed lookup passes only if it clears the
        // code.
        QString code = QStringLiteral("stale");
        EXPECT_EQ(LookUpKalaCode(year(), QString::fromLatin1(c.warehouse), c.text, code),
                  c.code != nullptr);
        EXPECT_EQ(code, c.code ? QString::fromLatin1(c.code) : QString());
    }
    // All three items are still there, so the quoted texts above were compared as plain values and
    // not run as SQL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId"), 3);

    // An inactive goods item is not sold.
    exec("UPDATE KalaId SET Active = 0 WHERE K_Code = '0001'");
    QString code;
    EXPECT_FALSE(LookUpKalaCode(year(), QStringLiteral("001"), QStringLiteral("1001"), code));
}

TEST_P(SaleRulesDb, TaxOfStoredGoodsAndServices)
{
    Currency tax, duty;
    // 0.5 x 2223 = 1111.5 gives a tax of 100.035 and a duty of 11.115, cut to 100 and 11. The
    // service below cuts its base to 1111 first and gets 99 at the same 9 %; its duty rate is
    // zero.
    KalaTaxAmounts(year(), QStringLiteral("0001"), qty("0.5"), money("2223"), {}, tax, duty);
    EXPECT_EQ(tax, money("100"));
    EXPECT_EQ(duty, money("11"));
    ServiceTaxAmounts(year(), QStringLiteral("S01"), qty("0.5"), money("2223"), {}, tax, duty);
    EXPECT_EQ(tax, money("99"));
    EXPECT_EQ(duty, money("0"));
    // HasTax with a zero tax rate: no duty either.
    KalaTaxAmounts(year(), QStringLiteral("0002"), qty("2"), money("100000"), {}, tax, duty);
    EXPECT_EQ(tax, Currency());
    EXPECT_EQ(duty, Currency());
    // Without HasTax, and for unknown codes: 0 and 0.
    for (const char* code : {"0003", "nope"}) {
        // Both outputs start at 1, so the zeros expected below show that the call writes them even
        // when there is nothing to charge or the code is unknown.
        tax = duty = money("1");
        KalaTaxAmounts(year(), QString::fromLatin1(code), qty("2"), money("100000"), {}, tax, duty);
        EXPECT_EQ(tax, Currency()) << code;
        EXPECT_EQ(duty, Currency()) << code;
    }
}

TEST_P(SaleRulesDb, StockValueIsTheWeightedAverageUpToTheDate)
{
    // The last receipt lies in 2030 at a very high price. It must stay out of every value below,
    // so any result that ignored the date would be far off.
    move("0001", "2024-03-20", "AV", "10", "0", "1000");
    move("0001", "2024-04-01", "KH", "5", "0", "1300");
    move("0001", "2024-04-02", "FO", "0", "12", "2000");
    move("0001", "2024-04-03", "KH", "7", "0", "1201.7");
    move("0001", "2030-01-01", "KH", "100", "0", "99999");

    // The date itself counts: on 2024-03-20 the opening stock of that day is already included, 3 x
    // 1000 = 3000, and one day earlier there is nothing. After the receipt of 1 April the average
    // is 1100, and the sale of 12 leaves it unchanged. The last row is 1.5 x 1171.19.
    struct Case
    {
        const char* date;
        const char* qty;
        const char* value;
    } cases[] = {
        {"2024-03-19", "1", "0"},
        {"2024-03-20", "3", "3000"},
        {"2024-04-01", "2", "2200"},
        {"2024-04-02", "2", "2200"},
        // (3 x 1100 + 7 x 1201.7) / 10 = 1171.19
        {"2024-04-03", "1.5", "1756.785"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        db::StoredProc sp(year(), QStringLiteral("usp_SK_Arzesh;1"));
        sp.param(QStringLiteral("K_Code")) = QStringLiteral("0001");
        sp.param(QStringLiteral("K_Qty")) = qty(c.qty);
        sp.param(QStringLiteral("Fo_Date")) =
            QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate);
        // The parameter is marked as output before the call, and the result is read back from the
        // same parameter after execProc.
        sp.param(QStringLiteral("K_Arzesh")).setOutput();
        sp.execProc();
        EXPECT_EQ(sp.param(QStringLiteral("K_Arzesh")).asCurrency(), money(c.value));
    }

    // KalaUnitCost takes no date, so the clock is fixed to keep the 2030 receipt out. The value of
    // 2 units is 2342.38, and divided by 2 and rounded to whole rials it gives 1171. TearDown
    // resets the clock.
    Clock::set(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));
    EXPECT_EQ(KalaUnitCost(year(), QStringLiteral("0001"), qty("2")), money("1171"));
    // An empty code, and below it an item without any movement, cost 0.
    EXPECT_EQ(KalaUnitCost(year(), QString(), qty("2")), Currency());
    EXPECT_EQ(KalaUnitCost(year(), QStringLiteral("0002"), qty("2")), Currency());
}

TEST_P(SaleRulesDb, ProfitTakesTheLastPurchaseAtTheDate)
{
    move("0001", "2024-03-20", "KH", "10", "0", "1000");
    move("0001", "2024-05-01", "KH", "10", "0", "1500");
    // On 1 April only the March purchase at 1000 counts: 2 x 1800 - 2 x 1000 - 100 = 1500.
    EXPECT_EQ(KalaRowProfit(year(), QStringLiteral("0001"), qty("2"), money("1800"),
                            QDate(2024, 4, 1), money("100"), {}),
              money("1500"));
    // A purchase made on the day itself is already the last one: 3600 - 2 x 1500 = 600.
    EXPECT_EQ(KalaRowProfit(year(), QStringLiteral("0001"), qty("2"), money("1800"),
                            QDate(2024, 5, 1), {}, {}),
              money("600"));
    // No purchase history: no profit, not the full amount.
    EXPECT_EQ(KalaRowProfit(year(), QStringLiteral("0002"), qty("2"), money("1800"),
                            QDate(2024, 5, 1), {}, {}),
              Currency());
}

TEST_P(SaleRulesDb, PriceChangeWritesHistoryAndARefusalAnswersFalse)
{
    test::ScriptedAnswerer answers;
    ActiveUserCode = QStringLiteral("7");
    // A price of -1 means that this price stays as it is. It has to be told apart from other
    // negative prices, which are refused, as -5 is further down.
    const Currency same = Currency::fromWhole(-1);
    // Only three prices are given, which land in K_PrFo, K_PrRe and P_Fo5. K_PrKH and P_Fo2 must
    // keep their seeded 9000 and 11500.
    EXPECT_TRUE(UpdateKalaPrices(year(), QStringLiteral("0001"), same, money("11500"),
                                 money("12500"), same, same, same, money("9900")));
    Query k(year(), QStringLiteral("SELECT K_PrKH, K_PrFo, K_PrRe, P_Fo2, P_Fo5 FROM KalaId WHERE "
                                   "K_Code = '0001'"));
    ASSERT_TRUE(k.first());
    EXPECT_EQ(k.at(0).toCurrency(), money("9000"));
    EXPECT_EQ(k.at(1).toCurrency(), money("11500"));
    EXPECT_EQ(k.at(2).toCurrency(), money("12500"));
    EXPECT_EQ(k.at(3).toCurrency(), money("11500"));
    EXPECT_EQ(k.at(4).toCurrency(), money("9900"));
    k.close();
    // The history row holds the prices from before the change, 11000 and 12000, together with the
    // active user's code. The new prices are found in the activity text checked after it.
    Query h(year(), QStringLiteral("SELECT K_Code, UCode, OldPrFo, OldPrRe FROM Pr_History"));
    ASSERT_TRUE(h.first());
    EXPECT_EQ(h.at(0).toString(), QStringLiteral("0001"));
    EXPECT_EQ(h.at(1).toString(), QStringLiteral("7"));
    EXPECT_EQ(h.at(2).toCurrency(), money("11000"));
    EXPECT_EQ(h.at(3).toCurrency(), money("12000"));
    h.close();
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Ac_Desc FROM UserActivity")).toString(),
              QStringLiteral("اصلاح کالاNewPF=12500,NewPO=11500"));
    EXPECT_TRUE(answers.texts().isEmpty());

    // The server refuses an unknown goods item and a negative price: the message, no history,
    // and false.
    EXPECT_FALSE(UpdateKalaPrices(year(), QStringLiteral("nope"), same, money("1"), same, same,
                                  same, same, same));
    EXPECT_FALSE(UpdateKalaPrices(year(), QStringLiteral("0002"), same, money("-5"), same, same,
                                  same, same, same));
    // Each refusal shows one message, and the successful change before them showed none.
    EXPECT_EQ(answers.texts(),
              QStringList({RuleTexts::PriceChangeFailed, RuleTexts::PriceChangeFailed}));
    // Both counts are still 1 from the first call, so a refused change leaves neither a history
    // row nor an activity entry, and the price of 0002 stays at its seed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pr_History"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM UserActivity"), 1);
    EXPECT_EQ(
        Query::scalar(year(), QStringLiteral("SELECT K_PrFo FROM KalaId WHERE K_Code = '0002'"))
            .toCurrency(),
        money("11000"));
}

TEST_P(SaleRulesDb, CustomerPriceRateAndLinePrices)
{
    // Customer 10 is given price kind 02, which leads to P_Fo2, and 3 percent off. Customer 11 has
    // no price kind and therefore no price of his own, which is answered with 0, the same as for
    // an unknown customer or item.
    exec("INSERT INTO Guys (Guy_Code, G_Name, G_PriceKind, G_PricePercent) VALUES "
         "('10', 'الف', '02', 3), ('11', 'ب', NULL, 0)");
    // P_Fo2 11500 less 3 % = 11155.
    EXPECT_EQ(PriceForCustomer(year(), QStringLiteral("10"), QStringLiteral("0001")),
              money("11155"));
    EXPECT_EQ(PriceForCustomer(year(), QStringLiteral("11"), QStringLiteral("0001")), Currency());
    EXPECT_EQ(PriceForCustomer(year(), QStringLiteral("99"), QStringLiteral("0001")), Currency());
    EXPECT_EQ(PriceForCustomer(year(), QStringLiteral("10"), QStringLiteral("nope")), Currency());

    // The two sales differ in account, so a rate asked for with an account finds 10500, and one
    // asked for without finds the latest sale, 10700. The third movement has another kind and a
    // later date; it must not be taken as a sale.
    move("0001", "2024-03-20", "FO", "0", "1", "10500", "6101");
    move("0001", "2024-03-21", "FO", "0", "1", "10700", "6102");
    move("0001", "2024-03-22", "RE", "0", "1", "10900");
    EXPECT_EQ(GetKalaRate(year(), QStringLiteral("0001"), QStringLiteral("6101"), IK_Sale),
              money("10500"));
    EXPECT_EQ(GetKalaRate(year(), QStringLiteral("0001"), QString(), IK_Sale), money("10700"));
    // The purchase rate depends on AppName: under the fixture's name it is 0, and after the name
    // is changed the same call finds the RE movement at 10900.
    EXPECT_EQ(GetKalaRate(year(), QStringLiteral("0001"), QString(), IK_Purchase), Currency());
    AppName = QStringLiteral("Sundal");
    EXPECT_EQ(GetKalaRate(year(), QStringLiteral("0001"), QString(), IK_Purchase), money("10900"));

    // The TAVRIK edition takes the column the price field names; empty names give 0.
    AppName = QStringLiteral("Tavrik");
    // Customer 11 has no price of his own, so the price comes from the named column: List_PrRe
    // leads to K_PrRe, seeded as 12000.
    QList<TLinePrice> lines = {{QStringLiteral("0001"), {}}, {QStringLiteral("0002"), {}}};
    SetQueryLinePrices(year(), lines, QStringLiteral("11"), QStringLiteral("List_PrRe"), 0);
    EXPECT_EQ(lines[0].Price, money("12000"));
    // The same lines are used again while the first still holds 12000, so the zeros show that an
    // old price is overwritten and not left standing.
    SetQueryLinePrices(year(), lines, QStringLiteral("11"), QString(), 0);
    EXPECT_EQ(lines[0].Price, Currency());
    EXPECT_EQ(lines[1].Price, Currency());
    // A customer of a group with a price of his own gets it.
    SetQueryLinePrices(year(), lines, QStringLiteral("10"), QString(), 1);
    EXPECT_EQ(lines[0].Price, money("11155"));
}

TEST_P(SaleRulesDb, RowInfoOfAGoodsItemInAWarehouse)
{
    TKalaRowInfo info;
    // Name, stock and prices are those of the item in this warehouse. The unit price follows the
    // invoice kind: 36000, the last sale price, for a sale and 30000, the last purchase price, for
    // a purchase. Both come from Inventory, not from the 11000 and 9000 in KalaId.
    EXPECT_TRUE(GetKalaRowInfo(year(), QStringLiteral("001"), QStringLiteral("0003"), QString(),
                               IK_Sale, info));
    EXPECT_EQ(info.Name, QStringLiteral("برنج"));
    EXPECT_EQ(info.Stock, qty("7.5"));
    EXPECT_EQ(info.UnitPrice, money("36000"));
    EXPECT_EQ(info.LastPurchasePrice, money("30000"));
    EXPECT_TRUE(GetKalaRowInfo(year(), QStringLiteral("001"), QStringLiteral("0003"), QString(),
                               IK_Purchase, info));
    EXPECT_EQ(info.UnitPrice, money("30000"));
    // An item that exists but has no row in the warehouse is refused just like an unknown code.
    EXPECT_FALSE(GetKalaRowInfo(year(), QStringLiteral("002"), QStringLiteral("0001"), QString(),
                                IK_Sale, info));
    EXPECT_FALSE(GetKalaRowInfo(year(), QStringLiteral("001"), QStringLiteral("nope"), QString(),
                                IK_Sale, info));
}

TEST_P(SaleRulesDb, RetailDiscountOfTheRuleInForce)
{
    // The periods are set around the current day, so the result does not depend on when the test
    // runs. Rule 2 ended ten days ago and must not apply, whatever its priority of 9.
    const QDate today = Clock::today();
    Query h(year(), QStringLiteral("INSERT INTO RetailDiscount_H (RD_ID, Dis_FromDate, Dis_ToDate, "
                                   "Dis_Priority) VALUES (1, :F, :T, 1), (2, :OF, :OT, 9)"));
    h.bind(QStringLiteral("F"), today.addDays(-1).startOfDay())
        .bind(QStringLiteral("T"), today.addDays(1).startOfDay())
        .bind(QStringLiteral("OF"), today.addDays(-30).startOfDay())
        .bind(QStringLiteral("OT"), today.addDays(-10).startOfDay())
        .exec();
    // 0001 has two quantity steps, and the step begins at its own quantity: 5 units already get 20
    // %, so 5000 gives 1000. Half a unit at 2223 gets 10 % of 1111.5, cut to 111. 0002 has an
    // amount per unit, 3 x 150 = 450, and 0003 appears only in the expired rule.
    exec("INSERT INTO RetailDiscount_D (RD_ID, K_Code, Dis_FromQty, Dis_Percent, Dis_Price) VALUES "
         "(1, '0001', 0, 10, 0), (1, '0001', 5, 20, 0), (1, '0002', 0, 0, 150), "
         "(2, '0003', 0, 50, 0)");
    struct Case
    {
        const char* code;
        const char* price;
        const char* qty;
        const char* discount;
    } cases[] = {
        {"0001", "2223", "0.5", "111"}, {"0001", "1000", "5", "1000"}, {"0002", "1000", "3", "450"},
        {"0003", "1000", "1", "0"},     {"nope", "1000", "1", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetailDiscountOf(year(), QString::fromLatin1(c.code), money(c.price), qty(c.qty)),
                  money(c.discount))
            << c.code << " " << c.qty;
}

TEST_P(SaleRulesDb, VisitorCommissionFromTheAgreementInForce)
{
    // Kind 1 is a percentage at one rate, kind 2 a percentage chosen by steps, and kind 3 has base
    // 'K', which is computed in the database from the invoice lines.
    exec("INSERT INTO WageKind (WK_ID, WK_KindOfCalc, WK_BaseOfDecision, WK_ShapeOfCalc) VALUES "
         "(1, 'Y', 'F', 'D'), (2, 'P', 'F', 'D'), (3, 'Y', 'K', 'D')");
    exec("INSERT INTO WageFactor (WkID, PricePercent) VALUES (1, 2.5)");
    // The third step has a threshold of 0 and so is not in use, although it carries a rate of 3.
    // This is what keeps the invoice of 9,000,000 below at 2 %.
    exec("INSERT INTO WageFactor (WkID, PricePercent, ST1, PP1, ST2, PP2, ST3, PP3) VALUES "
         "(2, 0, 1000000, 1, 5000000, 2, 0, 3)");
    // V1, V2 and V4 have agreements for the whole of 2024, and V3 one that ended with 2023. The
    // day used below, 1 June 2024, must lie inside the first period and outside the second.
    Query a(year(), QStringLiteral("INSERT INTO Visitor_Agreement (V_Code, V_KindOfWageID, "
                                   "CalcType, AzDate, TaDate) VALUES ('V1', 1, 'OT', :F, :T), "
                                   "('V2', 2, 'OT', :F, :T), ('V3', 1, 'OT', :OF, :OT), "
                                   "('V4', 3, 'OT', :F, :T)"));
    a.bind(QStringLiteral("F"), QDate(2024, 1, 1).startOfDay())
        .bind(QStringLiteral("T"), QDate(2024, 12, 31).startOfDay())
        .bind(QStringLiteral("OF"), QDate(2023, 1, 1).startOfDay())
        .bind(QStringLiteral("OT"), QDate(2023, 12, 31).startOfDay())
        .exec();
    // Stores an invoice header and returns its Id, which RETURNING delivers as a row, so the query
    // is read with first(). It has to use EXPECT, because ASSERT cannot be used in a lambda that
    // returns a value.
    auto invoice = [&](const char* sum, const char* discount) {
        Query q(year(), QStringLiteral("INSERT INTO TmpHFactor (Sum_Price, Tot_Takhfif) VALUES "
                                       "(:S, :D) RETURNING Id"));
        q.bind(QStringLiteral("S"), money(sum)).bind(QStringLiteral("D"), money(discount));
        EXPECT_TRUE(q.first());
        return q.at(0).toInt64();
    };
    const QDate day(2024, 6, 1);
    // The discount comes off the sum before the rate applies: 1,000,000 - 10,000 = 990,000, and
    // 2.5 % of that is 24750. For V2 the rate is picked by the amount, 2 % for both 3,000,000 and
    // 9,000,000.
    struct Case
    {
        const char* visitor;
        const char* sum;
        const char* discount;
        const char* commission;
        bool described;
    } cases[] = {
        {"V1", "1000000", "10000", "24750", true},
        {"V2", "3000000", "0", "60000", true},
        {"V2", "9000000", "0", "180000", true},
        {"V3", "1000000", "0", "0", true},  // expired: a wage kind, but no rate
        {"V9", "1000000", "0", "0", false}, // no agreement at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.visitor) + " " + c.sum);
        // The starting text shows whether the call touched the description: it is replaced when
        // the visitor has an agreement, even an expired one, and left alone when he has none.
        QString description = QStringLiteral("before");
        EXPECT_EQ(CalcVisitorWage(year(), invoice(c.sum, c.discount),
                                  QString::fromLatin1(c.visitor), description, day),
                  money(c.commission));
        EXPECT_EQ(description, c.described ? WageTexts::Calculated : QStringLiteral("before"));
    }

    // Computed by the server from the goods' commission percents; an empty invoice says so.
    exec("UPDATE KalaId SET Karmozd_Per = 1.5 WHERE K_Code = '0001'");
    // The header totals are zero, so the commission expected below can only come from the line
    // inserted next.
    const std::int64_t id = invoice("0", "0");
    Query(year(), QStringLiteral("INSERT INTO TmpDFactor (Id, K_Code, K_Qty1, Price, Takhfif, "
                                 "K_Kind) VALUES (:Id, '0001', 3, 100100, 100, 'F')"))
        .bind(QStringLiteral("Id"), id)
        .exec();
    QString description;
    test::ScriptedAnswerer answers;
    // (300300 - 100) x 1.5 % = 4503
    EXPECT_EQ(CalcVisitorWage(year(), id, QStringLiteral("V4"), description, day), money("4503"));
    // This invoice has no lines at all: the commission is 0 and the user is told. The single
    // message checked afterwards also shows that the call before it was silent.
    EXPECT_EQ(CalcVisitorWage(year(), invoice("0", "0"), QStringLiteral("V4"), description, day),
              Currency());
    EXPECT_EQ(answers.texts(), QStringList({WageTexts::EmptyInvoice}));
}

TEST_P(SaleRulesDb, AccountingHeadingChecksShowTheirMessage)
{
    test::ScriptedAnswerer answers;
    // Acc_KH_Tkhafif is the one heading given as NULL in this list; it alone makes the trade check
    // fail, as the update at the end of the test shows.
    exec("INSERT INTO AutoCode (Acc_KH, Acc_FO, Acc_BKH, Acc_BFO, Acc_Mojodi_begin_year, "
         "Acc_FO_Takhfif, Acc_KH_Tkhafif, Acc_KH_Hazine, Acc_Sandogh, Acc_Bank_Jary) VALUES ('1', "
         "'2', '3', '4', '5', '6', NULL, '8', '9', '10')");
    EXPECT_FALSE(CheckTradeAccounts(year()));
    ASSERT_EQ(answers.texts().size(), 1);
    // The lines of the message are separated by carriage returns without line feeds. There are
    // four of them, the second one empty, and a change of separator would break both the split and
    // the last check on this text.
    const QStringList lines = answers.texts().at(0).split(u'\r');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(1).isEmpty());
    EXPECT_EQ(lines.at(0), QStringLiteral("براي استفاده از فاکتورها ابتدا بايد صرفصلهاي مربوط به "
                                          "فاکتورها را ايجاد و به سيستم معرفي نماييد"));
    EXPECT_EQ(lines.at(3),
              QStringLiteral("در قسمت تنظيمات ، سرفصلهاي ايجاد شده را به سيستم معرفي نماييد"));
    EXPECT_FALSE(answers.texts().at(0).contains(u'\n'));

    // Kinds 0 and 3 pass with the headings as they are, and kind 1 does not.
    EXPECT_TRUE(CheckVajhAccountsOfKind(year(), 0));
    EXPECT_FALSE(CheckVajhAccountsOfKind(year(), 1));
    EXPECT_TRUE(CheckVajhAccountsOfKind(year(), 3));
    EXPECT_FALSE(CheckServiceAccounts(year()));
    EXPECT_FALSE(CheckReceiptAccounts(year()));
    // The first message belongs to the trade check above and is skipped. The other three match the
    // three refusals in order, so the two kinds that passed showed nothing.
    EXPECT_EQ(answers.texts().mid(1),
              QStringList({CheckTexts::TermAccounts, CheckTexts::ServiceAccounts,
                           CheckTexts::ReceiptAccounts}));
    // Filling in that single heading is enough for the trade check to pass.
    exec("UPDATE AutoCode SET Acc_KH_Tkhafif = '7'");
    EXPECT_TRUE(CheckTradeAccounts(year()));
}

TEST_P(SaleRulesDb, TrackingFlagsVouchersLinksAndBranches)
{
    test::ScriptedAnswerer answers;
    exec("UPDATE KalaId SET Serial_Flag = 1 WHERE K_Code = '0001'");
    // The last argument decides whether a failed check tells the user. A flag that is set stays
    // silent, the missing model flag is silent because it was asked with false, and only the
    // expiry check on the unknown item shows its message.
    EXPECT_TRUE(CheckSerialFlag(year(), QStringLiteral("0001"), true));
    EXPECT_FALSE(CheckModelFlag(year(), QStringLiteral("0001"), false));
    EXPECT_FALSE(CheckExpiryFlag(year(), QStringLiteral("nope"), true));
    EXPECT_EQ(answers.texts(), QStringList({CheckTexts::NoExpiry}));

    // The voucher is looked up by M_Num, not by A_Num. A NULL in Fiexd counts as fixed, the same
    // as 1; only 0 leaves the voucher open, and a number that does not exist is not fixed.
    exec("INSERT INTO HeadS (A_Num, M_Num, Fiexd) VALUES (1, 10, NULL), (2, 11, 0), (3, 12, 1)");
    EXPECT_TRUE(IsSanadFixed(year(), 10));
    EXPECT_FALSE(IsSanadFixed(year(), 11));
    EXPECT_TRUE(IsSanadFixed(year(), 12));
    EXPECT_FALSE(IsSanadFixed(year(), 99));

    const std::int64_t link =
        Query::scalar(year(), QStringLiteral("INSERT INTO LinkNumber (NuFO, RefNu, RefShDate, "
                                             "RefNote, TaxRef) VALUES (5, 'R1', '1403/01/02', "
                                             "'n', 'ab;cd;ef') RETURNING LinkId"))
            .toInt64();
    QString nu, date, note, taxRef;
    GetLinkNumberRef(year(), link, nu, date, note, taxRef);
    EXPECT_EQ(nu, QStringLiteral("R1"));
    EXPECT_EQ(date, QStringLiteral("1403/01/02"));
    // The stored text is ab;cd;ef, and the part up to the first semicolon is dropped on the way
    // out, as TaxRefOf does.
    EXPECT_EQ(taxRef, QStringLiteral("cd;ef"));

    exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name) VALUES ('6101', '  فروش  ')");
    // The first call must replace this text with the trimmed name, and the second must clear it,
    // so that an unknown code never keeps the name found before.
    QString name = QStringLiteral("x");
    GetAccNameByCode(year(), QStringLiteral("6101"), name);
    EXPECT_EQ(name, QStringLiteral("فروش"));
    GetAccNameByCode(year(), QStringLiteral("0000"), name);
    EXPECT_TRUE(name.isEmpty());

    NotifyBranchesKalaEdited(year(), QStringLiteral("0001"));
    // Without branches there is nobody to notify and no row is written. With two branches the same
    // call writes one row for each.
    EXPECT_EQ(count("SELECT COUNT(*) FROM branch.CntEdObject"), 0);
    exec("INSERT INTO branch.Branch (BrCode, BrName) VALUES ('B1', 'یک'), ('B2', 'دو')");
    NotifyBranchesKalaEdited(year(), QStringLiteral("0001"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM branch.CntEdObject WHERE EdtKind = 'Edt' AND ObjKind = "
                    "'Kala' AND ObjCode = '0001'"),
              2);
}

TEST_P(SaleRulesDb, RecalculationOfAWorkingInvoice)
{
    move("0001", "2024-01-01", "KH", "10", "0", "8000");
    const std::int64_t id =
        Query::scalar(year(), QStringLiteral("INSERT INTO TmpHFactor (Sum_Price) VALUES (0) "
                                             "RETURNING Id"))
            .toInt64();
    // The fraction of the discount must be gone before the tax is worked out: 200000 - 5000 =
    // 195000 gives 17550 and 1950, whereas a base of 194999.6 would be cut to 17549 and 1949. The
    // third line has the code of a taxed item but kind 'S', so it must stay at zero.
    Query(year(), QStringLiteral("INSERT INTO TmpDFactor (Id, K_Code, K_Qty1, Price, Takhfif, "
                                 "K_Kind) VALUES (:Id, '0001', 2, 100000, 5000.4, 'F'), "
                                 "(:Id, '0003', 1, 50000, 0, 'F'), (:Id, '0001', 1, 1, 0, 'S')"))
        .bind(QStringLiteral("Id"), id)
        .exec();
    RecalcTmpFactorTaxDuty(year(), id);
    RecalcTmpFactorProfit(year(), id);
    // Sorting by RowID returns the lines in the order they were inserted, which is how they are
    // matched with the expected rows.
    Query q(year(), QStringLiteral("SELECT K_Tax, K_Duty, K_Profit FROM TmpDFactor WHERE Id = :Id "
                                   "ORDER BY RowID"));
    q.bind(QStringLiteral("Id"), id).exec();
    const std::array<std::array<const char*, 3>, 3> expected = {{
        {"17550", "1950", "179000"}, // 200000 - 16000 - 5000
        {"0", "0", "0"},             // no tax, no purchase
        {"0", "0", "0"},             // not a goods line
    }};
    for (const auto& e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.at(0).toCurrency(), money(e[0]));
        EXPECT_EQ(q.at(1).toCurrency(), money(e[1]));
        EXPECT_EQ(q.at(2).toCurrency(), money(e[2]));
    }
}

TEST_P(SaleRulesDb, CodeAndNameFunctions)
{
    exec("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES ('01', 'سازنده')");
    exec("INSERT INTO Kala_Prop1 (KPr1_ID, KPr_Name) VALUES (4, 'قرمز')");
    exec("UPDATE KalaId SET M_Code = '01', K_PropID1 = 4 WHERE K_Code = '0001'");
    // The full name is put together from the item's name, its property and its maker, in that
    // order and separated by blanks. For an unknown code the result is NULL, not an empty text.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT KalaFullName('0001')")).toString(),
              QStringLiteral("شیر قرمز سازنده"));
    EXPECT_TRUE(Query::scalar(year(), QStringLiteral("SELECT KalaFullName('nope')")).isNull());
    // No Options row exists yet, so this is the answer used when nothing is set: UC. Once the row
    // is there, its KalaCodeShow is returned.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT WhichKalaCode()")).toString(),
              QStringLiteral("UC"));
    exec("INSERT INTO Options (rowID, KalaCodeShow, KalaNameShow) VALUES (1, 'BC', 'FN')");
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT WhichKalaCode()")).toString(),
              QStringLiteral("BC"));
    TKalaRowInfo info;
    ASSERT_TRUE(GetKalaRowInfo(year(), QStringLiteral("001"), QStringLiteral("0001"), QString(),
                               IK_Sale, info));
    // The setting FN makes the row info give the full name, where the test without an Options row
    // gets the bare name.
    EXPECT_EQ(info.Name, QStringLiteral("شیر قرمز سازنده"));
}

// The code and name settings are constant for one statement and read again by the next: a
// statement over many rows reads the options once (SQLite: counted by the connection's trace of
// the statements it runs, the functions' own included), and a changed option shows in the
// next statement, inside the same transaction too.
TEST_P(SaleRulesDb, CodeAndNameSettingsAreReadOncePerStatement)
{
    exec("INSERT INTO Options (rowID, KalaCodeShow, KalaNameShow) VALUES (1, 'BC', 'KN')");
    // The three goods are repeated three times by UNION ALL and then crossed with four rows, which
    // makes 36. Both functions are asked on each row, and each sum equals the row count only if
    // the setting had the same value throughout. The text itself does not contain the word
    // Options, so the trace below does not count this statement.
    const QString perRow = QStringLiteral(
        "SELECT COUNT(*), SUM(CASE WhichKalaCode() WHEN 'BC' THEN 1 ELSE 0 END), "
        "SUM(CASE WhichKalaName() WHEN 'KN' THEN 1 ELSE 0 END) FROM (SELECT K_Code FROM KalaId "
        "UNION ALL SELECT K_Code FROM KalaId UNION ALL SELECT K_Code FROM KalaId) k, (SELECT 1 AS "
        "n UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) r");
    auto counts = [&] {
        Query q(year(), perRow);
        EXPECT_TRUE(q.first());
        return std::array<qint64, 3>{q.at(0).toInt64(), q.at(1).toInt64(), q.at(2).toInt64()};
    };
    int optionReads = 0;
    // Only SQLite has a handle to trace; on the other engine it is null, and the counting is
    // skipped while the results are still checked.
    sqlite3* h = year().isSQLite() ? year().sqliteHandle() : nullptr;
    if (h)
        sqlite3_trace_v2(
            h, SQLITE_TRACE_STMT,
            [](unsigned, void* reads, void* st, void*) {
                if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(st))).contains("Options"))
                    ++*static_cast<int*>(reads);
                return 0;
            },
            &optionReads);
    const auto first = counts();
    // Tracing is switched off before any other statement runs, so the count covers the one query
    // alone and the pointer to the local counter is not used later.
    if (h)
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
    // Without enough rows the equalities below would prove little, and with none they could hold
    // for nothing.
    ASSERT_GE(first[0], 12);
    EXPECT_EQ(first[1], first[0]);
    EXPECT_EQ(first[2], first[0]);
    if (h) {
        // One read for the code setting and one for the name setting, however many rows there are.
        EXPECT_EQ(optionReads, 2) << "one read of each setting for " << first[0] << " rows";
    }

    // The change is made in a transaction and the query repeated inside it, so a value remembered
    // from the earlier statement would show. The new values, AC and FN, match neither comparison,
    // and both sums must fall to 0.
    year().begin();
    exec("UPDATE Options SET KalaCodeShow = 'AC', KalaNameShow = 'FN'");
    const auto changed = counts();
    year().rollback();
    EXPECT_EQ(changed[1], 0) << "the next statement reads the changed option";
    EXPECT_EQ(changed[2], 0);
    // After the rollback the old setting must be seen again, so the changed value may not be
    // remembered either.
    EXPECT_EQ(counts()[1], first[0]);
}

TAVRIK_INSTANTIATE_DB_TEST(SaleRulesDb);
