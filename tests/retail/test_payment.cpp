// The payment of a retail invoice: the remainder and change over two cash boxes, the "+" key,
// the percent discount and commission roundings, the confirmation's checks in their order
// (default customer, tax reporting before any credit query, the credit answers), and on both
// engines and both stores: confirming twice writes the money lines once, the additions are
// read from and written to the invoice's own store, and dbo.G_HaveCredit answers by the
// person's credit and balance.
#include "app/Options.h"
#include "common/Clock.h"
#include "platform/db/StoredProc.h"
#include "retail/Payment.h"
#include "retail/PaymentStore.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/Amounts.h"
#include "tests/support/ScriptedAnswerer.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::retail;

namespace {

using tavrik::test::rials;

// Goods 950,000; money rows: default cash box, second box.
PaymentFigures twoBoxes(std::int64_t cash, std::int64_t second)
{
    // Row 0 is the default box "1101" and row 1 is "1102"; the tests address the rows by these
    // indexes. Goods are fixed at 950,000, so a case is settled when its two amounts and the other
    // means of payment add up to that.
    PaymentFigures f;
    f.goodsSum = rials(950000);
    f.money = {{rials(cash), QStringLiteral("صندوق"), QStringLiteral("1101"), false, {}, {}},
               {rials(second), QStringLiteral("کارتخوان"), QStringLiteral("1102"), false, {}, {}}};
    return f;
}

// Each case sets up the amounts, presses "+" on one row and checks both the new amount of that row
// and the return value. In the first, 950,000 - 650,000 leaves 300,000, which the empty row 1
// takes. In the second, 1,050,000 is paid and the 100,000 to give back is more than the 50,000 in
// the row, so the row stays as it is and the answer is false.
TEST(PaymentRules, PlusKeyTakesTheRemainderOrGivesBackTheOverpayment)
{
    struct Case
    {
        std::int64_t cash, second, cheques;
        int row;
        // The amount expected afterwards in the same row the key was pressed on, not the remainder
        // of the invoice.
        std::int64_t expectRow;
        bool changed;
    } cases[] = {
        {650000, 0, 0, 1, 300000, true},      // 300,000 remain: the card row takes them
        {1000000, 50000, 0, 1, 50000, false}, // overpaid by 100,000, the row holds 50,000
        {900000, 150000, 0, 1, 50000, true},  // overpaid by 100,000, taken off this row
        {0, 0, 950000, 0, 0, false},          // settled by a cheque: nothing to add
        {0, 0, 200000, 0, 750000, true},      // the cheque counts as paid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cash);
        PaymentFigures f = twoBoxes(c.cash, c.second);
        f.chequeSum = rials(c.cheques);
        EXPECT_EQ(ApplyPlusKey(f, c.row), c.changed);
        EXPECT_EQ(f.money[c.row].ViewPrice, rials(c.expectRow));
    }
}

// Payable is 950,000 + 20,000 - 30,000 - 40,000 = 900,000. Paid is 400,000 + 300,000 + 100,000 +
// 50,000 + 10,000 = 860,000, which leaves 40,000.
TEST(PaymentRules, RemainderCountsAdditionsDeductionsDiscountCardsAndPoints)
{
    PaymentFigures f = twoBoxes(400000, 300000);
    // The third value is the kind: 1 adds to the payable, 0 takes from it. The negative row must
    // drop out altogether; if it were summed, the payable would be 899,995.
    f.items = {{rials(20000), QStringLiteral("بسته بندی"), 1, 1, {}, QStringLiteral("P")},
               {rials(-5), QStringLiteral("منفی"), 1, 2, {}, QStringLiteral("P")}, // ignored
               {rials(30000), QStringLiteral("حمل"), 0, 3, {}, QStringLiteral("P")}};
    f.discount = rials(40000);
    f.chequeSum = rials(100000);
    f.cardSum = rials(50000);
    // The points discount counts on the paid side, with cheques and cards. It lowers the remainder
    // but not the payable, unlike the invoice discount above.
    f.pointsDiscount = rials(10000);
    EXPECT_EQ(f.payable(), rials(900000));
    EXPECT_EQ(f.remainder(), rials(900000 - 860000));
}

// The two failures end differently. With 20,000 in cash a discount of 50,000 cannot come out of
// the cash row, so the row is left alone but the discount stays. A discount of 960,000 on goods of
// 950,000 is put back to 0.
TEST(PaymentRules, InvoiceDiscountMovesTheCashRowOrRefuses)
{
    struct Case
    {
        std::int64_t cash, second, discount;
        DiscountOutcome outcome;
        std::int64_t cashAfter, discountAfter;
    } cases[] = {
        {950000, 0, 50000, DiscountOutcome::Applied, 900000, 50000},      // all money in cash
        {500000, 450000, 50000, DiscountOutcome::Applied, 450000, 50000}, // lowered by it
        {20000, 930000, 50000, DiscountOutcome::CashRowTooSmall, 20000, 50000},
        {950000, 0, 960000, DiscountOutcome::NegativePayable, 950000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discount);
        PaymentFigures f = twoBoxes(c.cash, c.second);
        // The discount is set before the call because ApplyInvoiceDiscount takes it from the
        // figures, and it may change both the discount and the cash row in place.
        f.discount = rials(c.discount);
        EXPECT_EQ(ApplyInvoiceDiscount(f), c.outcome);
        EXPECT_EQ(f.cashRow(), rials(c.cashAfter));
        EXPECT_EQ(f.discount, rials(c.discountAfter));
    }
}

// The two halves show the rule: 50 % of 1001 is 500.5 and goes down to the even 500, while 50 % of
// 1003 is 501.5 and goes up to the even 502. Rounding halves upward would give 501 for the first.
// The others are no ties: 4.995 gives 5 and 110.9889 gives 111.
TEST(PaymentRules, PercentsRoundHalfToEvenInWholeRials)
{
    struct Case
    {
        // Base and percent are text so that Currency::parse can read fractions such as 12.5, which
        // the whole-number helper rials cannot express.
        const char* base;
        const char* percent;
        std::int64_t expect;
    } cases[] = {
        {"1001", "50", 500}, {"1003", "50", 502}, {"950000", "12.5", 118750},
        {"999", "0.5", 5},   {"1000", "0", 0},    {"333", "33.33", 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(PercentEven(*Currency::parse(QString::fromLatin1(c.base)),
                              *Currency::parse(QString::fromLatin1(c.percent))),
                  rials(c.expect));
    }
    // The commission is taken on the goods less the discount, and only for positive inputs.
    EXPECT_EQ(MarketerCommission(rials(1000000), rials(100000), *Currency::parse(u"2.5")),
              rials(22500));
    // A zero base and then a zero percent each give a commission of 0.
    EXPECT_EQ(MarketerCommission(rials(0), rials(0), rials(10)), rials(0));
    EXPECT_EQ(MarketerCommission(rials(1000), rials(0), rials(0)), rials(0));
}

// Every case has goods of 950,000, and its expected texts list the messages in the order shown, so
// a check that moves before another fails here even when the final answer stays the same.
TEST(PaymentRules, ConfirmationChecksInTheirOrder)
{
    // Messages are compared character by character. The change, the default customer's shortage
    // and the creditor's remainder carry plain digits, while the debtor's remainder has separators
    // ("50,000").
    const QString change = PaymentTexts::ChangePrefix + QStringLiteral("50000\r\n\r\n");
    const QString shortOf =
        PaymentTexts::DefaultGuyShort + QStringLiteral("950000") + PaymentTexts::DefaultGuyShortEnd;
    // The shortage text for the default customer names the whole payable of 950,000, not the
    // 50,000 that is missing.
    struct Case
    {
        const char* name;
        bool defaultCustomer, tax;
        // An etebar of 0 means the customer has no limit, so the credit query is skipped. The tax
        // case has 1,000,000 here and still expects no query, which proves that tax reporting
        // stops the payment first.
        std::int64_t cash, second, etebar;
        int credit; // answer of the credit query; -1: the query must not run
        // What to do when the query answers 0: "S" refuses at once, an empty text asks the
        // cashier.
        const char* action;
        // Answers for the questions only; plain messages need none. "Credit not computable"
        // therefore shows three texts with a single answer.
        QList<int> answers;
        bool ok;
        // Change comes out of the default box alone: 1,000,000 becomes 950,000 after Yes and stays
        // after No. When the 1,000,000 lies in the second box, the default box has 0 and cannot
        // give 50,000, so the payment is refused.
        std::int64_t cashAfter;
        QStringList texts;
        bool beeped;
    } cases[] = {
        {"change given",
         true,
         false,
         1000000,
         0,
         0,
         -1,
         "",
         {mrYes},
         true,
         950000,
         {change + PaymentTexts::AskGiveChange},
         true},
        {"change refused",
         true,
         false,
         1000000,
         0,
         0,
         -1,
         "",
         {mrNo},
         false,
         1000000,
         {change + PaymentTexts::AskGiveChange},
         true},
        {"change from another box",
         true,
         false,
         0,
         1000000,
         0,
         -1,
         "",
         {},
         false,
         0,
         {change + PaymentTexts::ChangeTooLarge},
         true},
        {"default customer short",
         true,
         false,
         900000,
         0,
         0,
         -1,
         "",
         {},
         false,
         900000,
         {shortOf},
         true},
        {"settled", true, false, 500000, 450000, 0, -1, "", {}, true, 500000, {}, false},
        {"tax reporting",
         false,
         true,
         900000,
         0,
         1000000,
         -1,
         "",
         {},
         false,
         900000,
         {PaymentTexts::TaxSystemNoCredit},
         false},
        {"no credit limit",
         false,
         false,
         900000,
         0,
         0,
         -1,
         "",
         {mrYes},
         true,
         900000,
         {PaymentTexts::AskRemainderToAccount,
          PaymentTexts::RemainderPrefix + QStringLiteral("50,000") + PaymentTexts::RemainderDebtor},
         false},
        {"credit not computable",
         false,
         false,
         900000,
         0,
         10,
         2,
         "",
         {mrYes},
         true,
         900000,
         {PaymentTexts::CreditNotComputable, PaymentTexts::AskRemainderToAccount,
          PaymentTexts::RemainderPrefix + QStringLiteral("50,000") + PaymentTexts::RemainderDebtor},
         false},
        {"no credit, refuse",
         false,
         false,
         900000,
         0,
         10,
         0,
         "S",
         {},
         false,
         900000,
         {PaymentTexts::CreditRefused},
         false},
        {"no credit, ask, No",
         false,
         false,
         900000,
         0,
         10,
         0,
         "",
         {mrNo},
         false,
         900000,
         {PaymentTexts::CreditAsk},
         false},
        {"overpaid to his credit",
         false,
         false,
         1000000,
         0,
         10,
         1,
         "",
         {mrYes},
         true,
         1000000,
         {PaymentTexts::AskRemainderToAccount, PaymentTexts::RemainderPrefix +
                                                   QStringLiteral("50000") +
                                                   PaymentTexts::RemainderCreditor},
         false},
        {"remainder question No",
         false,
         false,
         900000,
         0,
         0,
         -1,
         "",
         {mrNo},
         false,
         900000,
         {PaymentTexts::AskRemainderToAccount},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answerer is not passed to the check, yet it receives its messages, so it has to
        // exist before CheckPaymentBeforeSave runs.
        test::ScriptedAnswerer answers;
        for (int a : c.answers)
            answers.answerMessage(a);
        PaymentFigures f = twoBoxes(c.cash, c.second);
        bool beeped = false, asked = false;
        PaymentCheckContext ctx;
        ctx.defaultCustomer = c.defaultCustomer;
        ctx.taxSystemActive = c.tax;
        ctx.guyEtebar = rials(c.etebar);
        ctx.actionOnIllegalCredit = QString::fromLatin1(c.action);
        // The query gets the signed remainder: 50,000 for a customer who owes, -50,000 for the one
        // who overpaid.
        ctx.haveCredit = [&](Currency newBedeh) {
            asked = true;
            EXPECT_EQ(newBedeh, f.remainder());
            return c.credit;
        };
        ctx.beep = [&] { beeped = true; };
        EXPECT_EQ(CheckPaymentBeforeSave(f, ctx).ok, c.ok);
        EXPECT_EQ(f.cashRow(), rials(c.cashAfter));
        EXPECT_EQ(answers.texts(), c.texts);
        EXPECT_EQ(asked, c.credit != -1);
        EXPECT_EQ(beeped, c.beeped);
        // An unused answer means that an expected question was never asked.
        EXPECT_EQ(answers.pending(), 0);
    }
    // A payable of 0 is refused before anything else.
    test::ScriptedAnswerer answers;
    // A discount equal to the goods makes the payable exactly 0, which is refused with the same
    // text as a negative one. The context is left at its defaults, without a credit query or a
    // beep, so the refusal must come before either is needed.
    PaymentFigures f = twoBoxes(0, 0);
    f.discount = rials(950000);
    EXPECT_FALSE(CheckPaymentBeforeSave(f, PaymentCheckContext{}).ok);
    EXPECT_EQ(answers.texts(), QStringList{PaymentTexts::NegativePayable});
}

// Shared accounts, cash boxes and addition kinds for the database tests. Each test loops over both
// stores within one prepared year database, so a store's rows must be found by the invoice id it
// returned.
class PaymentDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first: the inserts below need the year database it prepares.
        RetailDbTest::SetUp();
        // The spaces around the first name are deliberate data: cashRows must return it trimmed.
        exec(year(), "INSERT INTO Accounting_Code (Acc_Code, Acc_Name) VALUES ('1101', ' صندوق "
                     "اصلی '), ('1102', 'صندوق دوم'), ('1103', 'صندوق غیرفعال'), ('2101', "
                     "'مشتری')");
        // Cleared first so that the row inserted next is the only one, with 1101 as the default
        // cash box and 1201 as the cheque account.
        exec(year(), "DELETE FROM Options_Store");
        exec(year(), "INSERT INTO Options_Store (D_Sandogh, D_cheqe) VALUES ('1101', '1201')");
        // The inactive 1103 is inserted between the two active boxes; if it were not filtered out,
        // it could turn up as a row in the cash list.
        exec(year(), "INSERT INTO CashSandogh (Cs_AccCode, Cs_Alias, Cs_IsActive) VALUES "
                     "('1101', 'اصلی', 1), ('1103', 'غیرفعال', 0), ('1102', 'دوم', 1)");
        // Kind 1 adds and kind 0 deducts. Row 1 is calculated as 2.5 percent, row 3 has a fixed
        // 7,000, row 4 is inactive and must not be offered, and row 9, of use type 4, is the one
        // the points discount is written under.
        exec(year(), "INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_Def_Desc, OU_IsActive, "
                     "OU_AutoCalc, OU_DefPercent, OU_DefPrice) VALUES (1, 1, 1, 'بسته بندی', 1, "
                     "1, 2.5, 0), (2, 1, 0, 'تخفیف ویژه', 1, 0, 0, 0), (3, 1, 1, 'حمل', 1, 1, "
                     "0, 7000), (4, 1, 1, 'قدیمی', 0, 0, 0, 0), (9, 4, 0, 'امتیاز', 1, 0, 0, 0)");
    }
    // The pointers are borrowed from the fixture, which keeps owning both stores.
    std::vector<std::pair<const char*, WorkingInvoiceStore*>> stores()
    {
        return {{"local", localStore.get()}, {"server", serverStore.get()}};
    }
    QList<QPair<QString, Currency>> cashLines(PaymentStore& ps, qint64 vajhId)
    {
        // Read through the connection of the PaymentStore itself, so the lines are looked for
        // where that store wrote them. The order by V_SysNo makes the list comparable.
        db::Query q(ps.payments(), QStringLiteral("SELECT Dt_Acc, V_Price FROM TmpDVajh WHERE "
                                                  "V_Id = :V AND V_kind = '0' ORDER BY V_SysNo"));
        q.bind(QStringLiteral("V"), qlonglong(vajhId)).exec();
        QList<QPair<QString, Currency>> out;
        while (q.next())
            out.append({q.at(0).toString(), q.at(1).toCurrency()});
        return out;
    }
};

TEST_P(PaymentDb, CashRowsAreWrittenOnceHoweverOftenTheyAreConfirmed)
{
    for (auto [name, store] : stores()) {
        SCOPED_TRACE(name);
        const qint64 id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        ASSERT_GT(id, 0);
        PaymentStore ps(year(), *store);
        // Payments must share the connection of the invoice's lines; otherwise the money could
        // land in the other store.
        EXPECT_EQ(&ps.payments(), &store->lineConnection());
        const qint64 vajh = ps.createHeader(id, QStringLiteral("1"), QStringLiteral("7"));
        ASSERT_GT(vajh, 0);
        EXPECT_EQ(ps.chequeAccount(), QStringLiteral("1201"));

        QList<MoneyRow> rows = ps.cashRows(true);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].ViewSc_Name, QStringLiteral("صندوق اصلی")); // trimmed account name
        // 1102 directly follows the default box, so the inactive 1103 has been left out.
        EXPECT_EQ(rows[1].ViewCsCode, QStringLiteral("1102"));
        EXPECT_EQ(ps.cashRows(false).size(), 1);
        rows[0].ViewPrice = rials(600000);
        rows[1].ViewPrice = rials(350000);
        const QDate day(2024, 3, 20);
        // The second pass repeats the same confirmation. If saving only appended, there would be
        // four lines and a cash total of 1,900,000.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(ps.saveCashRows(vajh, rows, day, QStringLiteral("2101")));
        rows[1].ViewPrice = Currency(); // a row of 0 writes nothing
        ASSERT_TRUE(ps.saveCashRows(vajh, rows, day, QStringLiteral("2101")));
        // The line dropped by the zero amount has to come back when the amount does, again only
        // once.
        rows[1].ViewPrice = rials(350000);
        ASSERT_TRUE(ps.saveCashRows(vajh, rows, day, QStringLiteral("2101")));
        const QList<QPair<QString, Currency>> expect = {{QStringLiteral("1101"), rials(600000)},
                                                        {QStringLiteral("1102"), rials(350000)}};
        EXPECT_EQ(cashLines(ps, vajh), expect);
        // The header total follows the lines: 600,000 + 350,000.
        EXPECT_EQ(ps.header(vajh)->Sum_Naghd, rials(950000));
        const QString desc = db::Query::scalar(ps.payments(),
                                               QStringLiteral("SELECT V_Desc FROM TmpDVajh WHERE "
                                                              "V_Id = :V ORDER BY V_SysNo LIMIT 1"),
                                               {{QStringLiteral("V"), db::Value(qlonglong(vajh))}})
                                 .toString();
        EXPECT_EQ(desc, QStringLiteral("دريافت نقدي از صندوق اصلی در تاريخ (1403/01/01)"));

        // A refused line leaves the lines as they were.
        QList<MoneyRow> bad = rows;
        // The rows are good; the header number is the one that does not exist, and that alone must
        // make the save fail.
        ASSERT_FALSE(ps.saveCashRows(vajh + 1000, bad, day, QStringLiteral("2101")));
        EXPECT_EQ(cashLines(ps, vajh), expect);
    }
}

TEST_P(PaymentDb, AdditionsAreReadFromAndWrittenToTheInvoicesOwnStore)
{
    for (auto [name, store] : stores()) {
        SCOPED_TRACE(name);
        const qint64 id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        ASSERT_GT(id, 0);
        // The deduction already on the invoice lives in the store only.
        ASSERT_TRUE(store->addItem(id, 2, 0, rials(15000), QStringLiteral("تخفیف ویژه"),
                                   QStringLiteral("P"), Currency()));
        PaymentStore ps(year(), *store);
        // 2.5 percent of 1,000,001 is 25,000.025, which is raised to 25,001; rounding to the
        // nearest would give 25,000.
        QList<OURow> rows = ps.ouRows(id, rials(1000001));
        QStringList seen;
        for (const OURow& r : rows)
            seen << QStringLiteral("%1:%2:%3")
                        .arg(r.EKOUId)
                        .arg(r.EKKind)
                        .arg(PaymentAmountText(r.EKPrice));
        // additions not on it (auto: 2.5 % upward, a fixed default), then the deduction on it
        EXPECT_EQ(seen, (QStringList{QStringLiteral("1:1:25,001"), QStringLiteral("3:1:7,000"),
                                     QStringLiteral("2:0:15,000")}));

        // These indexes rely on the order just checked: rows 1, 3 and 2 of the OU table.
        rows[0].EKPrice = rials(25000);
        rows[1].EKPrice = Currency(); // not written
        rows[2].EKPrice = rials(20000);
        ASSERT_TRUE(ps.saveInvoiceOU(id, rows, PointDiscountRow{rials(100000), 5, 200}));
        // Saving again must replace the lines, including the points line, and not double them.
        ASSERT_TRUE(ps.saveInvoiceOU(id, rows, PointDiscountRow{rials(100000), 5, 200}));
        db::Query q(store->lineConnection(),
                    QStringLiteral("SELECT OU_ID, OU_Price, NPointID, SUsedPoint FROM TmpFOU "
                                   "WHERE H_Id = :H ORDER BY OU_ID"));
        q.bind(QStringLiteral("H"), qlonglong(id)).exec();
        QStringList written;
        while (q.next())
            written << QStringLiteral("%1:%2:%3:%4")
                           .arg(q.at(0).toInt())
                           .arg(PaymentAmountText(q.at(1).toCurrency()))
                           .arg(q.at(2).toString(), q.at(3).toString());
        EXPECT_EQ(written, (QStringList{QStringLiteral("1:25,000::"), QStringLiteral("2:20,000::"),
                                        QStringLiteral("9:100,000:5:200")}));
        // The header is read again after saving: additions are 25,000, and deductions are 20,000 +
        // 100,000 of points.
        const InvoiceHeader h = *store->header(id);
        EXPECT_EQ(h.Sum_Afzayandeh, rials(25000));
        EXPECT_EQ(h.Sum_Kahandeh, rials(120000));
        EXPECT_TRUE(ps.ouRows(id, rials(1000001))[0].EKOUId == 1);
    }
}

TEST_P(PaymentDb, HaveCreditAnswersByCreditAndBalance)
{
    // The credit is text: it may hold separators, be missing, or be unreadable as "abc", which
    // gives 2. Both NULL and "0" mean no limit, so person 13 may owe 9.
    exec(year(), "INSERT INTO Guys (Guy_Code, G_Name, G_Credit) VALUES ('10', 'a', '1,000,000'), "
                 "('11', 'b', NULL), ('12', 'c', 'abc'), ('13', 'd', '0')");
    // The balance is debit less credit, 700,000 - 100,000 = 600,000, and reaches person 10 through
    // the Guys_Acc link.
    exec(year(), "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Bedeh, Bestan) VALUES "
                 "('31001', 'a', 700000, 100000)");
    exec(year(), "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('10', '31001')");
    PaymentStore ps(year(), *serverStore);
    struct Case
    {
        const char* code;
        std::int64_t newDebt;
        // 1 is enough credit, 0 is not enough and 2 is not computable, the same codes the
        // confirmation check handles.
        int expect;
    } cases[] = {
        {"10", 400000, 1}, // 600,000 + 400,000: exactly the credit
        {"10", 400001, 0}, {"10", -50000, 1}, {"11", 5000000, 1}, // no limit set
        {"12", 1, 2},      {"13", 9, 1},      {"99", 1, 2},       // no such person
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ps.haveCredit(QString::fromLatin1(c.code), QDate(2024, 3, 20), rials(c.newDebt)),
                  c.expect);
    }
}

// The TEST_P bodies above run only through this instantiation, which supplies the engines as
// parameters.
TAVRIK_INSTANTIATE_DB_TEST(PaymentDb);

} // namespace
