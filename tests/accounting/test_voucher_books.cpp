// The books over what the counter really posts, on both engines: sales on credit and in cash,
// a return and the shift's settlement through their procedures, then hand-made vouchers with
// articles added, changed and deleted, a merge and a copy into the counter's open vouchers,
// every voucher issued, taken back from issue and issued again. After each stage every
// header's totals are the sums of its articles and every issued voucher balances.
#include "accounting/Voucher.h"
#include "common/Clock.h"
#include "platform/db/StoredProc.h"
#include "retail/SalesReturn.h"
#include "retail/procedures/retail_return.h"
#include "tests/accounting/VoucherCalls.h"
#include "tests/retail/test_issue_fixture.h"

using namespace tavrik;
using namespace tavrik::accounting;
using db::Query;
using db::StoredProc;

namespace {

// Runs the voucher procedures against a real database, once per engine the suite is instantiated
// for, and checks the sums after each stage. The helpers wrap one posting or one procedure call
// each, and all work on the same year(), so whatever a stage leaves behind is the input of the
// next. The order matters: the counter's sales, return and settlement come first because the later
// copies and the merge need an open voucher of theirs as target. Issue, un-issue and re-issue then
// run over everything the earlier stages produced.
class VoucherBooks : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, as the inserts below already use year().
        IssueDbTest::SetUp();
        // Customer 5 is tied to account 11030005, which both the credit sale and the return rely
        // on, and 6102 becomes the return account in AutoCode. The accounts go in before the rows
        // that name them.
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('6102', 'برگشت از فروش', 4, 0), ('11030005', 'خریدار نمونه', 4, 0)",
                 "UPDATE AutoCode SET Acc_BFO = '6102'",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('5', 'خریدار نمونه')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('5', '11030005')",
             })
            exec(year(), sql);
    }

    // Issues one single-line invoice and returns the number it received. R_Nu is read only after
    // issuing; returnOf needs it to find the invoice again.
    int sale(const char* price, bool credit)
    {
        const qint64 id = invoice(*serverStore, {{"0001", "1", price}});
        auto is = issuer(*serverStore, id);
        test::ScriptedAnswerer answers;
        if (credit) {
            // The customer code is set before the payment header is made and the invoice issued; 5
            // is the customer that SetUp links to an account.
            is->customer.guyCode = QStringLiteral("5");
            is->NewTempPaymentHeader();
            EXPECT_TRUE(is->IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
        } else {
            EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        }
        return is->R_Nu;
    }

    // Works in two steps: the issued invoice is copied into a temporary one, and the copy's tmpId
    // is what the return procedure posts. The caller takes a negative result as failure.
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
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
        // Only the direction is set here. The value that comes back is not read, since the test
        // finds vouchers by querying HeadS.
        sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
        sp.execProc();
        return sp.returnValue();
    }

    // Closes the shift and then settles it, with the same shift, cashier and cash desk in both
    // calls. Shift 1 is also the one the return is posted to, and the declared 150000 equals the
    // test's one cash sale.
    void settleShift()
    {
        StoredProc close(year(), QStringLiteral("Close_Cash;1"));
        close.param(QStringLiteral("PSh_ID")) = qlonglong(1);
        close.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        close.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        close.param(QStringLiteral("SayByCashier")) = QStringLiteral("150000");
        close.execProc();
        StoredProc settle(year(), QStringLiteral("GetPosVajh;1"));
        settle.param(QStringLiteral("PSh_ID")) = qlonglong(1);
        settle.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        settle.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        settle.param(QStringLiteral("Sg_Nu_Sanad")).setOutput();
        settle.execProc();
    }

    int newVoucher()
    {
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion cannot be used in a
        // function that returns a value.
        const int n = test::NewHeads(year(), 0);
        EXPECT_GT(n, 0);
        return n;
    }
    qint64 add(int mNum, const char* acc, bool credit, qint64 rials)
    {
        return test::AddArticle(year(), mNum, acc, credit, Currency::fromRials(rials), "دستی");
    }
    int issue(int mNum) { return test::IssueVoucher(year(), mNum); }
    int unissue(int mNum) { return test::UnissueVoucher(year(), mNum); }
    // An empty ids list is what the merge passes for a whole voucher; the copies pass the ids of
    // the ticked articles. The result is the procedure's own code, which the test expects to be 5.
    int moveOrCopy(const char* proc, int src, int dest, const QList<qint64>& ids = {})
    {
        return test::MoveOrCopy(year(), proc, src, dest, false, ids);
    }
    void expectBooksAddUp(const char* stage)
    {
        // The trace puts the stage name into any failure raised inside the shared check, which
        // otherwise would look the same for all stages.
        SCOPED_TRACE(stage);
        EXPECT_GT(test::ExpectBooksAddUp(year()), 0);
    }
    // The condition is pasted into the SQL after an AND, so one containing OR needs its own
    // parentheses. The ascending order lets first() mean the lowest number and lets two results be
    // compared as lists.
    QList<int> numbers(const char* where)
    {
        QList<int> out;
        Query q(year(),
                QStringLiteral("SELECT M_Num FROM HeadS WHERE M_Num > 0 AND %1 ORDER BY M_Num")
                    .arg(QLatin1String(where)));
        q.exec();
        while (q.next())
            out << q.at(0).toInt();
        return out;
    }
};

TAVRIK_INSTANTIATE_DB_TEST(VoucherBooks);

TEST_P(VoucherBooks, TheCountersPostingsAndHandMadeVouchersAddUp)
{
    const int first = sale("500000", true);
    sale("320000", true);
    sale("150000", false);
    ASSERT_GE(returnOf(first, 1), 0);
    settleShift();
    const QList<int> automatic = numbers("1 = 1");
    ASSERT_FALSE(automatic.isEmpty());
    expectBooksAddUp("the counter's postings");

    // Hand-made vouchers: articles added, one changed to the other side, one deleted.
    const int a = newVoucher();
    const qint64 a1 = add(a, "1101", false, 700);
    add(a, "6101", true, 700);
    const qint64 a3 = add(a, "1104", false, 90);
    {
        StoredProc sp(year(), QStringLiteral("Edit_Sanad_Record;1"));
        sp.param(QStringLiteral("ID")) = qlonglong(a3);
        sp.param(QStringLiteral("Acc_Code")) = QStringLiteral("1104");
        // Type 1 moves the 90 on 1104 from debit to credit. Voucher a then has 700 against 790,
        // and the debit of 90 added after this block brings both sides to 790.
        sp.param(QStringLiteral("Type")) = 1;
        sp.param(QStringLiteral("price")) = Currency::fromRials(90);
        sp.param(QStringLiteral("NOTE")) = QStringLiteral("اصلاح");
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), 1);
    }
    add(a, "1101", false, 90);
    const int b = newVoucher();
    const qint64 b1 = add(b, "1101", false, 40);
    add(b, "6101", true, 40);
    // This extra credit makes voucher b 40 against 45; deleting it below restores 40 against 40.
    const qint64 b3 = add(b, "6101", true, 5);
    {
        StoredProc sp(year(), QStringLiteral("D_Sanad_Record;1"));
        sp.param(QStringLiteral("ID")) = qlonglong(b3);
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), 1);
    }
    expectBooksAddUp("hand-made articles");

    // A copy of ticked articles into an open counter voucher, and a merge into it.
    const QList<int> open = numbers("COALESCE(Fiexd, 1) = 0 AND T_BEDEH > 0");
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_FALSE(open.isEmpty());
    const int counter = open.first();
    // Both ticked articles, 700 and 40, are debits copied without a matching credit, so the totals
    // are checked here on one-sided additions too.
    EXPECT_EQ(moveOrCopy("CopySanad;1", a, counter, {a1}), 5);
    EXPECT_EQ(moveOrCopy("CopySanad;1", b, counter, {b1}), 5);
    expectBooksAddUp("the copies");
    EXPECT_EQ(moveOrCopy("TransferSanad;1", b, counter), 5);
    // After the merge the source voucher's header must be gone, not merely empty.
    EXPECT_FALSE(ReadVoucherHeader(year(), b));
    expectBooksAddUp("the merge");

    // Every voucher that balances issued; an unbalanced one refused and left open.
    for (int n : numbers("COALESCE(Fiexd, 1) = 0")) {
        // The header is read before issuing, because the expected answer depends on the state the
        // procedure was given.
        const auto h = ReadVoucherHeader(year(), n);
        const int mes = issue(n);
        if (!h->balanced) {
            EXPECT_NE(mes, 1) << n;
            EXPECT_FALSE(ReadVoucherHeader(year(), n)->fixed) << n;
        } else if (h->debit.isZero()) {
            // An empty voucher counts as balanced, zero against zero, yet must still be refused.
            EXPECT_NE(mes, 1) << n;
        } else {
            EXPECT_EQ(mes, 1) << n;
        }
    }
    const QList<int> issued = numbers("Fiexd = 1");
    EXPECT_GE(issued.size(), 2);
    expectBooksAddUp("issued");

    // Taken back from issue and issued again: still the same totals, still balanced.
    for (int n : issued)
        EXPECT_EQ(unissue(n), 1) << n;
    expectBooksAddUp("un-issued");
    for (int n : issued)
        EXPECT_EQ(issue(n), 1) << n;
    // Compares the numbers as well as the count: taking back and re-issuing must neither renumber
    // a voucher nor lose one.
    EXPECT_EQ(numbers("Fiexd = 1"), issued);
    expectBooksAddUp("issued again");
}

} // namespace
