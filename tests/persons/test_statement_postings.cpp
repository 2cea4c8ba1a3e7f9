// A person's statement over what the counter really writes, on both engines: two sales on
// credit, a return of part of one and the shift's settlement, all through their procedures.
// Unfiltered, the last row's balance is the totals' balance, and every row points at its
// document.
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/login_setup.h"
#include "persons/Statement.h"
#include "platform/db/StoredProc.h"
#include "retail/SalesReturn.h"
#include "retail/procedures/retail_return.h"
#include "tests/retail/test_issue_fixture.h"

using namespace tavrik;
using db::Query;
using db::StoredProc;

namespace {

// Gives person 5 the account 11030005 and drives the sale and return procedures for them. Each
// helper returns the number its procedure or issue gave, so a test can hand a sale's R_Nu to
// returnOf and later find the same number in the statement's rows.
class StatementPostings : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        // Accounts come first, because the later statements name them: 6102 as the returns
        // account, 11030005 as the account of person 5.
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('6102', 'برگشت از فروش', 4, 0), ('11030005', 'خریدار نمونه', 4, 0)",
                 "UPDATE AutoCode SET Acc_BFO = '6102'",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('5', 'خریدار نمونه')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('5', '11030005')",
             })
            exec(year(), sql);
    }

    // Opens a payment header but records no payment under it, so the whole price stays as a debit
    // on the account of person 5.
    int creditSale(const char* price)
    {
        const qint64 id = invoice(*serverStore, {{"0001", "1", price}});
        auto is = issuer(*serverStore, id);
        is->customer.guyCode = QStringLiteral("5");
        is->NewTempPaymentHeader();
        test::ScriptedAnswerer answers;
        // EXPECT and not ASSERT: the helper returns a value, and gtest's ASSERT macros work only
        // in functions returning void. A failed issue prints the scripted answerer's texts and
        // still returns R_Nu, so the caller goes on.
        EXPECT_TRUE(is->IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }

    // Names no customer, so it adds a sale to the shift without adding a row to the statement of
    // person 5.
    int cashSale(const char* price)
    {
        const qint64 id = invoice(*serverStore, {{"0001", "1", price}});
        auto is = issuer(*serverStore, id);
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }

    // Copies the issued invoice into a working copy and books that copy as a return. No line of
    // the copy is changed, so a sale of 500000 comes back as a credit of 500000. `number` is the
    // NuBFO that the statement row must show.
    int returnOf(int rNu, int number)
    {
        test::ScriptedAnswerer answers;
        const retail::CopyResult r = retail::CopyIssuedInvoice(
            year(), rNu, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("FPosBfo"));
        EXPECT_EQ(r.answer, database::CopyAnswer::Copied);
        StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
        sp.param(QStringLiteral("TmpId")) = qlonglong(r.tmpId);
        sp.param(QStringLiteral("NuBFO")) = number;
        sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030005");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(1);
        // With false the return stays as a credit on the account. refundedReturn passes true, and
        // the statement then gains one more debit row for the money paid back.
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
        sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
        sp.execProc();
        // Callers take any value from 0 up as success.
        return sp.returnValue();
    }
};

// Traced for person 5: the sales bring the balance to 500000 and then 820000, and the return of
// the first one takes it down to 320000. The cash sale of 150000 must not show in it.
TEST_P(StatementPostings, TheLastRowsBalanceIsTheTotals)
{
    const int first = creditSale("500000");
    const int second = creditSale("320000");
    cashSale("150000");
    ASSERT_GE(returnOf(first, 1), 0);
    // Closing and settling use the same shift, cashier and cash desk as the return. The declared
    // 150000 equals the cash sale, the one sale here that is not on credit.
    StoredProc close(year(), QStringLiteral("Close_Cash;1"));
    close.param(QStringLiteral("PSh_ID")) = qlonglong(1);
    close.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
    close.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
    close.param(QStringLiteral("SayByCashier")) = QStringLiteral("150000");
    close.execProc();
    // Settled before the statement is built, so any posting it made to the person's account would
    // show up as a fourth row.
    StoredProc settle(year(), QStringLiteral("GetPosVajh;1"));
    settle.param(QStringLiteral("PSh_ID")) = qlonglong(1);
    settle.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
    settle.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
    settle.param(QStringLiteral("Sg_Nu_Sanad")).setOutput();
    settle.execProc();

    persons::StatementOptions o;
    o.guyCode = QStringLiteral("5");
    // Thirty days either way keeps documents posted during the run well inside the range.
    // BuildStatement takes the bounds as solar date text, hence the conversion.
    const QDate today = QDate::currentDate();
    o.azText = DateTimeToSolarText(today.addDays(-30));
    o.taText = DateTimeToSolarText(today.addDays(30));
    const persons::Statement s = persons::BuildStatement(year(), o);
    // Two sales and one return. It has to be an ASSERT, since the lines below index rows 0 to 2.
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(s.rows[0].NuRetail, first);
    EXPECT_EQ(s.rows[0].Bedeh, money("500000"));
    EXPECT_EQ(s.rows[1].NuRetail, second);
    EXPECT_EQ(s.rows[2].NuBFO, 1);
    EXPECT_EQ(s.rows[2].Bestan, money("500000"));
    EXPECT_EQ(s.rows[0].Tashkis, persons::StatementTexts::Debtor);
    // 500000 + 320000 - 500000, the running balance after the return.
    EXPECT_EQ(s.rows[2].Mandeh, money("320000"));
    // The totals are compared only once they are known to have been read.
    ASSERT_TRUE(s.totalsRead);
    EXPECT_EQ(s.rows.back().Mandeh, s.totMandeh());
    EXPECT_EQ(s.totBedeh - s.totBestan, money("320000"));
    // Nothing was posted for this person before the range starts, so no balance is carried into
    // it.
    EXPECT_TRUE(s.openMandeh().isZero());
}

// A named customer's counter sales on their statement: the invoice on one side of their
// account and each payment on the other, whatever pays it and whichever store the working
// invoice lives in; a correction replaces both, a deletion takes both away and a refunded
// return shows the return and the money paid back. The anonymous buyer's sale leaves every
// person's account alone.
class NamedCustomerPostings : public StatementPostings
{
protected:
    // Adds to the parent's person and accounts what payments need: account 1105 for the cheques, a
    // group for cashier 7 and an open shift. The group row goes in before Cashier refers to it.
    void SetUp() override
    {
        StatementPostings::SetUp();
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('1105', 'اسناد دریافتنی', 4, 0)",
                 "INSERT INTO CashierGroup (ChrG_Id, ChrG_Name, ChrG_Capability) VALUES (1, "
                 "'همه', '11111111111111111111')",
                 "UPDATE Cashier SET Chr_GroupId = 1 WHERE Chr_Code = '7'",
             })
            exec(year(), sql);
        // The schedule runs from yesterday to tomorrow with one slot covering the whole day, so
        // the test does not depend on the hour it runs at.
        const QDate today = Clock::now().date();
        const database::ScheduleRows rows = database::AddSchedule(
            year(), QStringLiteral("روز"), today.addDays(-1), today.addDays(1),
            {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
        // Kept for every helper of this class that writes a document: sale, correct, remove and
        // refundedReturn all pass this id, unlike the inherited returnOf, which passes 1.
        shift = database::OpenShift(year(), rows.shiftRowIds.at(0), today);
    }

    struct Pay
    {
        const char* kind; // V_kind: 0 cash, 1 a term cheque
        const char* price;
        const char* account; // Dt_Acc
    };

    // Records the payments one by one under header `v`. `c` must be the connection that header
    // lives in: sale passes the issuer's working connection, which depends on the store, while
    // correct passes year(). An empty list records nothing and leaves the sale on account.
    void addPayments(db::Connection& c, qint64 v, const QList<Pay>& pays)
    {
        for (const Pay& p : pays) {
            StoredProc d(c, QStringLiteral("N_TmpVajh_Record;1"));
            d.param(QStringLiteral("V_Id")) = qlonglong(v);
            d.param(QStringLiteral("V_kind")) = QString::fromLatin1(p.kind);
            d.param(QStringLiteral("V_Price")) = money(p.price);
            // Cash is dated now and a cheque 30 days ahead.
            d.param(QStringLiteral("V_Date")) = Clock::now().addDays(p.kind[0] == '1' ? 30 : 0);
            d.param(QStringLiteral("V_No")) = QStringLiteral("556677");
            // The same account is given for every payment, even in the anonymous buyer's sale,
            // where the last test still expects no row for person 5.
            d.param(QStringLiteral("Se_Acc")) = QStringLiteral("11030005");
            d.param(QStringLiteral("Dt_Acc")) = QString::fromLatin1(p.account);
            d.execProc();
            EXPECT_EQ(d.returnValue(), 1);
        }
    }

    // The sale window's issue of one goods line of 500000 to `guy`, paid by `pays`.
    int sale(retail::WorkingInvoiceStore& store, const QString& guy, const QList<Pay>& pays)
    {
        const qint64 id = invoice(store, {{"0001", "1", "500000"}});
        auto is = issuer(store, id);
        is->station.shiftId = shift;
        is->customer.guyCode = guy;
        // Only person 5 gets an account here; for another code, such as the anonymous buyer's "1",
        // it stays empty.
        is->customer.bestanAcc = guy == u"5" ? QStringLiteral("11030005") : QString();
        // Must come before addPayments, which records under the TmpFactorVajhID of this header.
        is->NewTempPaymentHeader();
        addPayments(is->workConnection(), is->TmpFactorVajhID, pays);
        test::ScriptedAnswerer answers;
        // Stands in for a confirmed payment window. Only the flag is set, because the payments are
        // already recorded in the working store.
        retail::PaymentChoice ok;
        ok.ok = true;
        EXPECT_TRUE(is->IssueAfterPayment(ok, false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }

    // Replaces an issued invoice in three steps, each needing the id returned by the one before: a
    // working copy of the invoice, a payment header for that copy, then the correction that takes
    // both. The goods are left as they were, so only the payments change: 500000 paid with 150000
    // leaves a balance of 350000.
    int correct(int rNu, const QList<Pay>& pays)
    {
        StoredProc view(year(), QStringLiteral("Create_View_Retail;1"));
        view.param(QStringLiteral("R_Nu")) = rNu;
        view.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        view.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        view.param(QStringLiteral("CallForBfo")) = 0;
        view.execProc();
        const qint64 copy = view.returnValue();
        StoredProc h(year(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        h.param(QStringLiteral("TmpHFoID")) = qlonglong(copy);
        h.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        h.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        h.execProc();
        const qint64 v = h.returnValue();
        // The new header starts a fresh list, so `pays` is the complete set of payments after the
        // correction and not an addition to the old ones.
        addPayments(year(), v, pays);
        StoredProc sp(year(), QStringLiteral("Correction_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(copy);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(v);
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.execProc();
        return sp.returnValue();
    }

    // Unlike the correction and the return, which succeed with any value from 0 up, the test
    // expects exactly 1 from this one.
    int remove(int rNu)
    {
        StoredProc sp(year(), QStringLiteral("Del_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.execProc();
        return sp.returnValue();
    }

    // Takes the same route as returnOf, but in the shift opened by SetUp and with the refund
    // switched on. The return number is fixed at 1, so the caller must clear the return tables
    // before booking another.
    int refundedReturn(int rNu)
    {
        test::ScriptedAnswerer answers;
        const retail::CopyResult r = retail::CopyIssuedInvoice(
            year(), rNu, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("FPosBfo"));
        EXPECT_EQ(r.answer, database::CopyAnswer::Copied);
        StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
        sp.param(QStringLiteral("TmpId")) = qlonglong(r.tmpId);
        sp.param(QStringLiteral("NuBFO")) = 1;
        sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030005");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = true;
        sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
        sp.execProc();
        return sp.returnValue();
    }

    // Sets no search text, so the rows are unfiltered and their sum can be compared with the
    // totals.
    persons::Statement statementOf5()
    {
        persons::StatementOptions o;
        o.guyCode = QStringLiteral("5");
        const QDate today = QDate::currentDate();
        o.azText = DateTimeToSolarText(today.addDays(-30));
        o.taText = DateTimeToSolarText(today.addDays(30));
        return persons::BuildStatement(year(), o);
    }

    // Sums each voucher over all its accounts, not just the person's. A voucher with 500000 debit
    // and 150000 credit counts as one; an empty Sanad gives 0.
    int unbalancedVouchers()
    {
        return count("SELECT COUNT(*) FROM (SELECT Num FROM Sanad GROUP BY Num HAVING "
                     "SUM(BEDEH) <> SUM(BESTAN)) u");
    }

    qint64 shift = 0;
};

// Runs every case against the server store and then the local one, in one database, so each round
// clears what the previous one would leave in its way.
TEST_P(NamedCustomerPostings, EverySaleAndPaymentReachesTheStatement)
{
    // What happens to the sale after it is issued and before the statement is read.
    enum class Then
    {
        Nothing,
        CorrectPaidInPart,
        Delete,
        ReturnWithRefund
    };
    // The statement's rows as debit (+) or credit (-) amounts, in order, and the balance.
    struct Case
    {
        const char* name;
        QList<Pay> pays;
        Then then;
        QList<const char*> rows;
        const char* balance;
    };
    // Each balance is the sum of its rows. For the return: 500000 sold, -500000 paid, -500000
    // returned, +500000 paid back, which makes 0. An empty row list means the deletion must leave
    // no trace on the account.
    const QList<Case> cases = {
        {"cash", {{"0", "500000", "1101"}}, Then::Nothing, {"500000", "-500000"}, "0"},
        {"cheque", {{"1", "500000", "1105"}}, Then::Nothing, {"500000", "-500000"}, "0"},
        {"cash and cheque",
         {{"0", "100000", "1101"}, {"1", "400000", "1105"}},
         Then::Nothing,
         {"500000", "-100000", "-400000"},
         "0"},
        {"partly on account",
         {{"0", "200000", "1101"}},
         Then::Nothing,
         {"500000", "-200000"},
         "300000"},
        {"on account", {}, Then::Nothing, {"500000"}, "500000"},
        {"corrected",
         {{"0", "500000", "1101"}},
         Then::CorrectPaidInPart,
         {"500000", "-150000"},
         "350000"},
        {"deleted", {{"0", "500000", "1101"}}, Then::Delete, {}, "0"},
        {"returned",
         {{"0", "500000", "1101"}},
         Then::ReturnWithRefund,
         {"500000", "-500000", "-500000", "500000"},
         "0"},
    };
    for (const bool localStoreUsed : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (localStoreUsed ? " (local store)" : ""));
            // Without this the vouchers of earlier cases would appear in this case's statement and
            // upset both row count and balance.
            for (const char* sql : {"DELETE FROM Sanad", "DELETE FROM HeadS"})
                exec(year(), sql);
            const int rNu =
                sale(localStoreUsed ? *localStore : *serverStore, QStringLiteral("5"), k.pays);
            ASSERT_GT(rNu, 0);
            // Checks that the invoice itself carries the person's account, besides the vouchers.
            // The text is trimmed so that padding in the column does not matter.
            EXPECT_EQ(Query::scalar(year(),
                                    QStringLiteral("SELECT Debit_AccCode FROM H_Retail WHERE "
                                                   "R_Nu = :R"),
                                    {{QStringLiteral("R"), db::Value(rNu)}})
                          .toString()
                          .trimmed(),
                      QStringLiteral("11030005"));
            if (k.then == Then::CorrectPaidInPart) {
                EXPECT_GE(correct(rNu, {{"0", "150000", "1101"}}), 0);
            } else if (k.then == Then::Delete) {
                EXPECT_EQ(remove(rNu), 1);
            } else if (k.then == Then::ReturnWithRefund) {
                EXPECT_GE(refundedReturn(rNu), 0);
            }

            const persons::Statement s = statementOf5();
            // Equal sizes are required before the loop, which uses one index for both lists.
            ASSERT_EQ(s.rows.size(), k.rows.size());
            for (qsizetype i = 0; i < s.rows.size(); ++i) {
                const Currency expected = money(k.rows[i]);
                const persons::StatementRow& row = s.rows[i];
                // Turns the two columns into one signed amount: a debit of 500000 gives 500000, a
                // credit of 500000 gives -500000.
                EXPECT_EQ(row.Bedeh - row.Bestan, expected) << "row " << i;
                // Every row opens its document: the sale and its payments the invoice.
                EXPECT_TRUE(row.NuRetail == rNu || row.NuBFO == 1) << "row " << i;
            }
            ASSERT_TRUE(s.totalsRead);
            EXPECT_EQ(s.totBedeh - s.totBestan, money(k.balance));
            EXPECT_EQ(unbalancedVouchers(), 0);
            // Frees return number 1 for the second pass, when refundedReturn books it again with
            // the local store.
            for (const char* sql :
                 {"DELETE FROM Pos_BVajh", "DELETE FROM D_BFO", "DELETE FROM H_BFO"})
                exec(year(), sql);
        }
    }
}

TEST_P(NamedCustomerPostings, TheAnonymousBuyersSaleLeavesThePersonsAccountsAlone)
{
    for (const bool localStoreUsed : {false, true}) {
        SCOPED_TRACE(localStoreUsed ? "local store" : "server store");
        // The count of 2 below holds only from an empty table; the second pass would otherwise
        // find the first pass's lines too.
        exec(year(), "DELETE FROM Sanad");
        ASSERT_GT(sale(localStoreUsed ? *localStore : *serverStore, QStringLiteral("1"),
                       {{"0", "500000", "1101"}}),
                  0);
        // The cashier takes the cash and the sale is credited; nothing else.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Sanad"), 2);
        // The debit is expected on 1104, although the payment itself named 1101.
        EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '1104'"), money("500000"));
        EXPECT_EQ(amount("SELECT SUM(BESTAN) FROM Sanad WHERE Acc_Code = '6101'"), money("500000"));
        EXPECT_TRUE(statementOf5().rows.isEmpty());
    }
}

} // namespace

// A TEST_P body runs only for an instantiated fixture, and the parent's instantiation does not
// cover a derived class.
TAVRIK_INSTANTIATE_DB_TEST(NamedCustomerPostings);
TAVRIK_INSTANTIATE_DB_TEST(StatementPostings);
