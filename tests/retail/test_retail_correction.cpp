// The correction and deletion of issued counter invoices on both engines: what a correction
// keeps and what follows its lines, a term cheque's due date, what a deletion takes back, the
// refusals answered before any write, and an error midway that leaves the invoice whole.
#include "database/procedures/login_setup.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "retail/Points.h"
#include "retail/RetailReview.h"
#include "retail/procedures/retail_correction.h"
#include "retail/procedures/retail_issue.h"
#include "retail/procedures/retail_return.h"
#include "tests/retail/ChildProcess.h"
#include "tests/retail/test_issue_fixture.h"

#include "common/Clock.h"
#include "common/SolarCalendar.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace tavrik;
using db::Query;
using db::StoredProc;
using db::Value;
namespace Corr = tavrik::database::CorrectionAnswer;
namespace Del = tavrik::database::DeleteAnswer;

namespace {

// The child of the kill test: corrects invoice TAVRIK_CHILD_RNU from the copy and payment it
// is given, and stops where TAVRIK_ISSUE_STOP says until it is killed.
TEST(CorrectionCrashChild, CorrectOneInvoice)
{
    // Without the variable the parent sets, the test skips before it opens a connection, so a run
    // of the whole test binary passes over it.
    if (test::ChildValue("TAVRIK_CHILD_RNU").isEmpty())
        GTEST_SKIP() << "run by the kill test only";
    // The child opens its own connection from settings handed over in its environment, because it
    // has to work on the parent test's database and not on a fresh one.
    db::Connection server(test::ChildConnectionSettings());
    server.open();
    StoredProc sp(server, QStringLiteral("Correction_F_Store;1"));
    sp.param(QStringLiteral("R_Nu")) = test::ChildValue("TAVRIK_CHILD_RNU").toInt();
    // The copy and the payment are rows the parent has already stored; only their ids cross the
    // process border, as decimal text.
    sp.param(QStringLiteral("F_TmpID")) = test::ChildValue("TAVRIK_CHILD_COPY").toLongLong();
    sp.param(QStringLiteral("V_TmpID")) = test::ChildValue("TAVRIK_CHILD_PAYMENT").toLongLong();
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("ActiveShiftID")) = test::ChildValue("TAVRIK_CHILD_SHIFT").toLongLong();
    sp.execProc();
    // The parent searches the child's output for "corrected ", so the wording is shared between
    // the two tests.
    std::printf("corrected %d\n", sp.returnValue());
    // The flush is needed because _Exit does not write out stdio buffers; without it the line
    // could be lost when stdout is a pipe.
    std::fflush(stdout);
    // Leaves at once, without destructors or exit handlers. A negative answer is a refusal and
    // gives exit code 3, so the parent's check for 0 also proves that the correction was accepted.
    std::_Exit(sp.returnValue() >= 0 ? 0 : 3);
}

// One payment row for newPayment. For example {"1", "2000000", "1105", 45} is a cheque of 2000000
// on account 1105, due 45 days from now.
struct Pay
{
    // The tests use "0" for cash, "1" for a term cheque and "4" for a card deduction. The three
    // pointers are not copied, so the text behind them must outlive the call.
    const char* kind; // V_kind
    const char* price;
    const char* account; // Dt_Acc
    // Added to the clock's current time when the row is recorded; 0 leaves the payment dated now.
    int dueInDays = 0;
    // Carries the TA_NU that GCard_NewAction gave out, which ties the payment row to that card
    // action. When it is empty, the parameter is not bound at all.
    QString actionNu = {}; // Ch_UserCode of a card deduction
};

// The cashier, station and shift a correction or deletion is made by.
struct Acting
{
    // The defaults name the same cashier and station that store issues with, so a plain correct or
    // remove is made by the one who sold.
    QString cashier = QStringLiteral("7");
    QString cash = QStringLiteral("1");
    // When false, ActiveShiftID is left unbound, which is different from binding a shift id of 0.
    bool withShift = true;
};

// The helpers follow the path of a sale: invoice, newPayment and store issue it, copyOf turns the
// issued invoice back into a working copy, and correct or remove acts on it. Tests edit the
// working tables with plain SQL between these calls, and compare snapshot texts to prove that
// nothing or everything was undone.
class Correction : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since everything below runs on the connection returned by
        // year().
        IssueDbTest::SetUp();
        // Accounts 1105 and 2105 are for the cheque and card payments. Cashier 7 gets a group with
        // every capability position set, while cashier 8 gets one with only the first set and
        // serves as the refused cashier. Card C1 starts at 5000000, and all scores start at 0 so
        // that the point checks can use plain numbers.
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('1105', 'اسناد دریافتنی', 4, 0), ('2105', 'کارت اعتباری', 4, 0)",
                 "INSERT INTO CashierGroup (ChrG_Id, ChrG_Name, ChrG_Capability) VALUES (1, "
                 "'همه', '11111111111111111111'), (2, 'فروش', '10000000000000000000')",
                 "UPDATE Cashier SET Chr_GroupId = 1 WHERE Chr_Code = '7'",
                 "INSERT INTO Cashier (Chr_Code, Chr_Name, Chr_AccCode, Chr_GroupId) VALUES ('8', "
                 "'صندوقدار دوم', '1104', 2)",
                 "INSERT INTO GCard (CardSN, GuyCode, LastStatus, LastValue) VALUES ('C1', '1', "
                 "'A', 5000000)",
                 "UPDATE Guys SET LoyaltyScore = 0",
             })
            exec(year(), sql);
        // The schedule runs from yesterday to tomorrow and covers the whole day, so the shift
        // opened today lies inside it at whatever hour the tests run.
        const QDate today = Clock::now().date();
        const database::ScheduleRows rows = database::AddSchedule(
            year(), QStringLiteral("روز"), today.addDays(-1), today.addDays(1),
            {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
        shift = database::OpenShift(year(), rows.shiftRowIds.at(0), today);
        // Points: one per invoice to its buyer, taken back with it.
        auto points = [](int delta) {
            // The hook writes through the connection it is handed, so the point belongs to the
            // transaction of the procedure that calls it and disappears if that is rolled back. A
            // null score counts as 0.
            return [delta](db::Connection& c, const database::IssuedInvoiceRef& r) {
                Query(c, QStringLiteral("UPDATE Guys SET LoyaltyScore = COALESCE(LoyaltyScore, "
                                        "0) + :D WHERE Guy_Code = :G"))
                    .bind(QStringLiteral("D"), delta)
                    .bind(QStringLiteral("G"), r.Guy_Code)
                    .exec();
            };
        };
        // Issuing adds 1 and taking back subtracts 1. A correction does both, so the buyer still
        // ends with 1 point, which the first test checks.
        database::SetRetailPointsHook(points(1));
        database::SetRetailPointsReversalHook(points(-1));
    }
    void TearDown() override
    {
        // The hooks are set for the whole process and not per connection, so they are cleared
        // here. Otherwise the next test would run with these, or with the ones a test put in their
        // place.
        database::SetRetailPointsHook({});
        database::SetRetailPointsReversalHook({});
        IssueDbTest::TearDown();
    }

    // Builds a working payment in two steps: the first procedure creates the header for the
    // working invoice, and then each entry of pays becomes one row under it. The returned header
    // id is what store and correct pass on as V_TmpID.
    qint64 newPayment(qint64 invoiceId, std::initializer_list<Pay> pays)
    {
        StoredProc h(year(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        h.param(QStringLiteral("TmpHFoID")) = qlonglong(invoiceId);
        h.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        h.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        h.execProc();
        // The header's id comes back as the return value and must be read before the rows are
        // recorded, since each row needs it as V_Id.
        const qint64 v = h.returnValue();
        for (const Pay& p : pays) {
            StoredProc d(year(), QStringLiteral("N_TmpVajh_Record;1"));
            d.param(QStringLiteral("V_Id")) = qlonglong(v);
            d.param(QStringLiteral("V_kind")) = QString::fromLatin1(p.kind);
            d.param(QStringLiteral("V_Price")) = money(p.price);
            d.param(QStringLiteral("V_Date")) = Clock::now().addDays(p.dueInDays);
            d.param(QStringLiteral("V_No")) = QStringLiteral("556677");
            d.param(QStringLiteral("Dt_Acc")) = QString::fromLatin1(p.account);
            if (!p.actionNu.isEmpty())
                d.param(QStringLiteral("Ch_UserCode")) = p.actionNu;
            d.execProc();
            // EXPECT is used because the fatal ASSERT macros only compile in functions that return
            // void.
            EXPECT_EQ(d.returnValue(), 1);
        }
        return v;
    }
    // Reads the working header anew on each call, so the amount follows edits to lines and
    // deductions. The id must belong to an existing working invoice.
    Currency payable(qint64 invoiceId) { return serverStore->header(invoiceId)->Tot_Price; }

    // Issues a working invoice of the server paid by `pays` (all in cash when empty).
    int issue(std::initializer_list<Goods> goods, std::initializer_list<Pay> pays = {})
    {
        // The invoice is built first because the default payment is made from its total: two units
        // at 720000 give one cash row of 1440000.
        const qint64 id = invoice(*serverStore, goods);
        const QString whole = payable(id).toString();
        // Pay keeps only a pointer, so the text needs a named buffer that lives until newPayment
        // returns.
        const QByteArray wholeText = whole.toLatin1();
        const qint64 v = pays.size() ? newPayment(id, pays)
                                     : newPayment(id, {{"0", wholeText.constData(), "1101"}});
        const Issued r = store(id, v);
        // Any answer of 0 or more counts as issued; negative answers are refusals. The check does
        // not stop the helper, so callers that depend on the number assert it themselves.
        EXPECT_GE(r.voucher, 0);
        return r.rNu;
    }

    // The two results of an issue: the voucher number, or a negative refusal, and the number given
    // to the invoice. Corrections and deletions are addressed by rNu, while voucher is what a
    // correction is expected to return again.
    struct Issued
    {
        int voucher; // RETURN_VALUE
        int rNu;
    };
    // Sodore_F_Store of working invoice `id` paid by `v`, by the acting cashier.
    Issued store(qint64 id, qint64 v)
    {
        StoredProc sp(year(), QStringLiteral("Sodore_F_Store;1"));
        // Sells to buyer 1, who counts as anonymous in the points test. That test makes its own
        // call for customer 3.
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(id);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(v);
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.execProc();
        // R_Nu is not bound beforehand; the procedure fills it in, so it can be read only after
        // execProc.
        return {sp.returnValue(), sp.param(QStringLiteral("R_Nu")).asInteger()};
    }

    // Makes a working copy of an issued invoice. A positive result is the id of the copy, to be
    // edited and then handed to correct; otherwise it is one of the ViewAnswer refusals, so
    // callers assert that it is above 0 before using it.
    int copyOf(int rNu)
    {
        StoredProc sp(year(), QStringLiteral("Create_View_Retail;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("CallForBfo")) = 0;
        sp.execProc();
        return sp.returnValue();
    }

    // Shared by correct and remove, so both are tried under the same cashier, station and shift.
    void bindActing(StoredProc& sp, const Acting& a)
    {
        sp.param(QStringLiteral("Cashier_Code")) = a.cashier;
        sp.param(QStringLiteral("Cash_Code")) = a.cash;
        if (a.withShift)
            sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    }
    // The copy must come from copyOf for the same rNu and the payment from newPayment on that
    // copy. Success returns the number of the invoice's voucher, which stays the same, and a
    // refusal returns a CorrectionAnswer code.
    int correct(int rNu, qint64 copy, qint64 payment, const Acting& a = {})
    {
        StoredProc sp(year(), QStringLiteral("Correction_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(copy);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(payment);
        bindActing(sp, a);
        sp.execProc();
        return sp.returnValue();
    }
    // Needs no working copy or payment. Returns Del::Deleted or one of the other DeleteAnswer
    // codes.
    int remove(int rNu, const Acting& a = {})
    {
        StoredProc sp(year(), QStringLiteral("Del_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        bindActing(sp, a);
        sp.execProc();
        return sp.returnValue();
    }
    // The copy paid again in cash, whole.
    qint64 cashFor(qint64 copy)
    {
        // The total is taken at the time of the call, so call this after the last edit of the
        // copy; a payment made earlier would hold the old amount.
        const QByteArray whole = payable(copy).toString().toLatin1();
        return newPayment(copy, {{"0", whole.constData(), "1101"}});
    }

    // Looks at warehouse 001 alone, the one the tests sell from.
    Quantity stock(const char* code)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001' AND "
                                            "K_Code = :K"),
                             {{QStringLiteral("K"), Value(QString::fromLatin1(code))}})
            .toQuantity();
    }
    // The statement must contain :R. It usually takes an invoice number, but the parameter is just
    // an integer and one caller passes the id of a working copy.
    QVariant value(const char* sql, int rNu)
    {
        return Query::scalar(year(), QString::fromUtf8(sql), {{QStringLiteral("R"), Value(rNu)}})
            .variant();
    }
    // Everything an issued invoice writes, as one text to compare before and after.
    QString snapshot()
    {
        // Counts reveal added or removed rows, and sums reveal changed amounts where the number of
        // rows stays the same. The order is part of the contract: the deletion test drops the
        // entry at index 16, SUM(TA_IsCancel), so a new query belongs at the end of the list.
        QStringList parts;
        for (const char* sql : {"SELECT COUNT(*) FROM H_Retail",
                                "SELECT COUNT(*) FROM D_Retail",
                                "SELECT COUNT(*) FROM D_RetailOU",
                                "SELECT COUNT(*) FROM Pos_Vajh",
                                "SELECT COUNT(*) FROM Kardex",
                                "SELECT COUNT(*) FROM H_Havaleh",
                                "SELECT COUNT(*) FROM HeadS",
                                "SELECT COUNT(*) FROM Sanad",
                                "SELECT COUNT(*) FROM LinkNumber",
                                "SELECT SUM(Tot_Price) FROM H_Retail",
                                "SELECT SUM(K_Qty1) FROM D_Retail",
                                "SELECT SUM(PV_Price) FROM Pos_Vajh",
                                "SELECT SUM(Mojodi) FROM Inventory",
                                "SELECT SUM(All_Inventory) FROM KalaId",
                                "SELECT SUM(BEDEH) FROM Sanad",
                                "SELECT SUM(LastValue) FROM GCard",
                                "SELECT SUM(TA_IsCancel) FROM GCard_TAction",
                                "SELECT SUM(LoyaltyScore) FROM Guys",
                                "SELECT COUNT(*) FROM TmpHFactor",
                                "SELECT COUNT(*) FROM TmpDVajh"})
            parts << Query::scalar(year(), QString::fromLatin1(sql)).toString();
        // The separator lets a test split the text back into its single values. An empty value
        // keeps its place, so the positions stay fixed.
        return parts.join(u'|');
    }

    // Id of the shift opened in SetUp; store, bindActing and the directly written calls all pass
    // it as ActiveShiftID.
    qint64 shift = 0;
};

TEST_P(Correction, ACorrectionKeepsItsNumbersAndTheStockAndPaymentsFollowTheLines)
{
    // The deduction's account, 6103, is looked up in the voucher after the correction.
    exec(year(), "INSERT INTO OU (OU_Id, OU_Kind, OU_AccCode, OU_Def_Desc) VALUES (1, 0, '6103', "
                 "'تخفیف')");
    // Stock is read before the sale, so the later checks are differences from the starting amounts
    // and do not depend on the demo quantities.
    const Quantity s1 = stock("0001"), s2 = stock("0002"), s7 = stock("0007");
    const qint64 id = invoice(*serverStore, {{"0001", "3", "720000"}, {"0007", "1.5", "11500000"}});
    // MAX(Id) picks the invoice just made. The deduction has to be in place before the payable is
    // read below, or the cash row would be 20000 too high.
    exec(year(), "INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price) SELECT MAX(Id), 1, 20000 FROM "
                 "TmpHFactor");
    const QByteArray whole = payable(id).toString().toLatin1();
    const qint64 v = newPayment(id, {{"0", whole.constData(), "1101"}});
    const Issued issued = store(id, v);
    const int voucher = issued.voucher;
    ASSERT_GT(voucher, 0);
    const int rNu = issued.rNu;
    // The daily number and the voucher's number are noted now because the correction rewrites the
    // invoice and must hand both back unchanged.
    const int daily = value("SELECT R_NuOnDAte FROM H_Retail WHERE R_Nu = :R", rNu).toInt();
    const int sanadA = value("SELECT Sanad_Num FROM H_Retail WHERE R_Nu = :R", rNu).toInt();
    // The invoice's issue-document number is its warehouse document's; a document entered by
    // hand after it takes the next number.
    const char* ghabzOf = "SELECT NuGhabz FROM H_Ghabz WHERE Kr_Kind = 'RE' AND Doc_Nu = :R";
    const int ghabz = value(ghabzOf, rNu).toInt();
    ASSERT_GT(ghabz, 0);
    EXPECT_EQ(value("SELECT Hv_Nu FROM H_Retail WHERE R_Nu = :R", rNu).toInt(), ghabz);
    // With ghabz + 1 already taken, a correction that drew a fresh number for its warehouse
    // document could not land on the old one by chance, so the later comparison with ghabz means
    // something.
    Query(year(), QStringLiteral("INSERT INTO H_Ghabz (Id_Ghabz, Type_ghabz, NuGhabz, GH_Kind, "
                                 "GH_Date, Kr_Kind, Doc_Nu) VALUES (2000000000000, 0, :N, 8, :D, "
                                 "'RS', :N)"))
        .bind(QStringLiteral("N"), ghabz + 1)
        .bind(QStringLiteral("D"), Clock::now())
        .exec();

    // The working copy holds the invoice: its lines, its deduction and its payable.
    const int copy = copyOf(rNu);
    ASSERT_GT(copy, 0);
    // No filter is needed: issuing consumed its own working rows, so the copy is the only working
    // invoice in the tables. The unfiltered updates below rely on the same fact.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDFactor"), 2);
    EXPECT_EQ(amount("SELECT SUM(OU_Price) FROM TmpFOU"), money("20000"));
    EXPECT_EQ(payable(copy),
              Query::scalar(year(), QStringLiteral("SELECT Tot_Price FROM H_Retail")).toCurrency());
    // NuFactor links the copy to its issued invoice. Here :R is the id of the copy and not an
    // invoice number.
    EXPECT_EQ(value("SELECT NuFactor FROM TmpHFactor WHERE Id = :R", copy).toInt(), rNu);

    // A quantity lowered, a line removed, a line added.
    exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 1 WHERE K_Code = '0001'");
    exec(year(), "DELETE FROM TmpDFactor WHERE K_Code = '0007'");
    retail::LineValues added;
    added.A_Code = QStringLiteral("001");
    added.K_Code = QStringLiteral("0002");
    added.K_Name1 = added.K_Code;
    added.K_Qty1 = qty("2");
    added.Price = money("500000");
    // The new line goes in through the store, while the other two edits are plain SQL; payable has
    // to reflect all three.
    serverStore->insertLine(copy, added);
    const Currency total = payable(copy);
    // 1 x 720000 + 2 x 500000 - 20000 = 1700000. The deduction came along with the copy and still
    // counts.
    EXPECT_EQ(total, money("1700000"));

    // The correction answers with the number of the original voucher, so the invoice keeps the one
    // it had and no second one is opened.
    EXPECT_EQ(correct(rNu, copy, cashFor(copy)), voucher);

    // The same invoice, numbers and voucher.
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 1);
    EXPECT_EQ(value("SELECT R_NuOnDAte FROM H_Retail WHERE R_Nu = :R", rNu).toInt(), daily);
    EXPECT_EQ(value("SELECT Sanad_Num FROM H_Retail WHERE R_Nu = :R", rNu).toInt(), sanadA);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Tot_Price FROM H_Retail")).toCurrency(),
              total);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS WHERE Balance = 1"), 1);
    // Debits and credits are compared over the whole table, which works because this invoice's
    // voucher is the only one.
    EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad"), amount("SELECT SUM(BESTAN) FROM Sanad"));
    // Account 1104 carries the whole new payable, 1700000, and the 20000 deduction stands
    // separately on 6103.
    EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '1104'"), total);
    EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '6103'"), money("20000"));
    // Stock and payments follow the corrected lines.
    EXPECT_EQ(stock("0001"), s1 - qty("1"));
    EXPECT_EQ(stock("0002"), s2 - qty("2"));
    // The line of 0007 was removed, so its 1.5 is back in stock; for 0001 the 3 sold became 1.
    EXPECT_EQ(stock("0007"), s7);
    // One movement for each remaining line, 0001 and 0002. Leftovers of the first issue would make
    // it four.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'RE'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Havaleh"), 1);
    // The warehouse document is written again under its number.
    EXPECT_EQ(value(ghabzOf, rNu).toInt(), ghabz);
    EXPECT_EQ(value("SELECT Hv_Nu FROM H_Retail WHERE R_Nu = :R", rNu).toInt(), ghabz);
    EXPECT_EQ(amount("SELECT SUM(PV_Price) FROM Pos_Vajh"), total);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_Vajh"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM D_RetailOU"), 1);
    // One point for the invoice, not two; the working rows are consumed.
    EXPECT_EQ(count("SELECT LoyaltyScore FROM Guys WHERE Guy_Code = '1'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHVajh"), 0);
    // IS_Paid = 1 is the mark that makes a correction answer Settled, so the corrected invoice
    // must not carry it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail WHERE IS_Paid = 1"), 0);

    // A second correction of the same invoice starts from the corrected one.
    const int again = copyOf(rNu);
    EXPECT_EQ(payable(again), total);
    EXPECT_EQ(correct(rNu, again, cashFor(again)), voucher);
    // The copy was not edited, so giving back 1 and taking 1 leaves stock where the first
    // correction put it, and there is still one voucher.
    EXPECT_EQ(stock("0001"), s1 - qty("1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), 1);
}

TEST_P(Correction, ATermChequeKeepsItsDueDate)
{
    const int rNu = issue({{"0001", "2", "720000"}});
    const int copy = copyOf(rNu);
    ASSERT_GT(copy, 0);
    // Raises the total from 1440000 to 2160000. The payment that follows splits exactly that
    // amount, 160000 + 2000000.
    exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 3");
    // 2160000 in all: part in cash, the rest by a cheque due in 45 days.
    const qint64 v = newPayment(copy, {{"0", "160000", "1101"}, {"1", "2000000", "1105", 45}});
    ASSERT_GE(correct(rNu, copy, v), 0);
    // PV_kind = 1 selects the cheque and leaves out the cash row, which is dated today.
    Query q(year(), QStringLiteral("SELECT PV_Date, PV_ShDate, PV_Price FROM Pos_Vajh WHERE "
                                   "PV_kind = 1"));
    ASSERT_TRUE(q.first());
    const QDate due = Clock::now().date().addDays(45);
    EXPECT_EQ(q[u"PV_Date"].toDateTime().date(), due);
    // The solar text is stored beside the date and must be that of the due date and not of the day
    // of the correction.
    EXPECT_EQ(q[u"PV_ShDate"].toString(), DateTimeToSolarText(due));
    EXPECT_EQ(q[u"PV_Price"].toCurrency(), money("2000000"));
    q.close();
    EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '1105'"), money("2000000"));
}

TEST_P(Correction, ADeletionTakesBackStockPaymentsPointsCardsAndTheVoucher)
{
    const Quantity s1 = stock("0001");
    // Taken before the card action and the sale, so it is the state to which the deletion has to
    // return.
    const QString before = snapshot();
    // 1440000: 400000 taken off the customer's card, the rest in cash.
    StoredProc card(year(), QStringLiteral("GCard_NewAction;1"));
    card.param(QStringLiteral("CardSN")) = QStringLiteral("C1");
    card.param(QStringLiteral("TA_ActionKind")) = QStringLiteral("F");
    card.param(QStringLiteral("TA_Value")) = money("400000");
    card.execProc();
    ASSERT_EQ(card.returnValue(), 1);
    // The number of the card action travels in the payment row as Ch_UserCode. It ties the action
    // to the invoice, so the issue can commit it and the deletion can cancel it.
    const QString nu = card.param(QStringLiteral("TA_NU")).asString();
    const int rNu = issue({{"0001", "2", "720000"}},
                          {{"0", "1040000", "1101"}, {"4", "400000", "2105", 0, nu}});
    ASSERT_GT(rNu, 0);
    EXPECT_EQ(stock("0001"), s1 - qty("2"));
    // 5000000 - 400000 = 4600000: the card is charged once, although both the action and the
    // payment row name the amount.
    EXPECT_EQ(amount("SELECT LastValue FROM GCard"), money("4600000"));
    EXPECT_EQ(count("SELECT TA_IsCommit FROM GCard_TAction"), 1);
    EXPECT_EQ(count("SELECT LoyaltyScore FROM Guys WHERE Guy_Code = '1'"), 1);

    EXPECT_EQ(remove(rNu), Del::Deleted);
    EXPECT_EQ(stock("0001"), s1);
    EXPECT_EQ(amount("SELECT LastValue FROM GCard"), money("5000000"));
    // The card action is not removed with the invoice: its row stays and is marked cancelled, and
    // the amount goes back to the card.
    EXPECT_EQ(count("SELECT TA_IsCancel FROM GCard_TAction"), 1);
    // Everything as before the sale, the card's cancelled deduction aside.
    QStringList now = snapshot().split(u'|'), was = before.split(u'|');
    ASSERT_EQ(now.size(), was.size());
    // Index 16 is SUM(TA_IsCancel), the one value that is meant to differ. The card's value at
    // index 15 stays in the comparison.
    now.removeAt(16);
    was.removeAt(16);
    EXPECT_EQ(now, was);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'RE'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), 0);
    // A second deletion finds no invoice, so stock, card and points cannot be given back twice.
    EXPECT_EQ(remove(rNu), Del::NoInvoice);
}

// The points the program's hooks take: a sale paid partly with points takes them off the
// customer, points already spent refuse the sale whole, a correction gives back the old use
// and takes the new one, a deletion gives them back.
TEST_P(Correction, PointsUsedOnASaleAreTakenOnceAndGivenBackWithTheInvoice)
{
    // Replaces the fixture's hooks of one point per invoice, so from here on the score moves only
    // by points used. TearDown clears these as well.
    retail::InstallPointsHooks();
    // The working deductions below refer to this row by its id 4.
    exec(year(), "INSERT INTO OU (OU_Id, OU_Kind, OU_AccCode, OU_Def_Desc, OU_Use_Type) VALUES "
                 "(4, 0, '6103', 'امتیاز', 4)");
    exec(year(), "UPDATE Guys SET LoyaltyScore = 250 WHERE Guy_Code = '3'");
    auto score = [&] { return count("SELECT LoyaltyScore FROM Guys WHERE Guy_Code = '3'"); };
    // A working invoice of the known customer with a points deduction of `points`.
    auto sale = [&](int points) {
        // One unit of 720000 with a deduction of 500 for each point, so 200 points take off
        // 100000. The amount and the points go into separate columns and have to agree.
        const qint64 id = invoice(*serverStore, {{"0001", "1", "720000"}});
        Query(year(), QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, OU_SanadDesc, "
                                     "NPointID, SUsedPoint) VALUES (:H, 4, :P, :D, 1, :S)"))
            .bind(QStringLiteral("H"), qlonglong(id))
            .bind(QStringLiteral("P"), money("500") * points)
            .bind(QStringLiteral("D"), retail::PointTexts::RowDesc)
            .bind(QStringLiteral("S"), points)
            .exec();
        return id;
    };
    // Does the work of issue, but sells to customer 3, whose score the test watches; the fixture's
    // store is fixed to buyer 1.
    auto storeFor = [&](qint64 id) {
        const QByteArray whole = payable(id).toString().toLatin1();
        const qint64 v = newPayment(id, {{"0", whole.constData(), "1101"}});
        StoredProc sp(year(), QStringLiteral("Sodore_F_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("3");
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(id);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(v);
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.execProc();
        EXPECT_GE(sp.returnValue(), 0);
        return sp.param(QStringLiteral("R_Nu")).asInteger();
    };

    const int rNu = storeFor(sale(200));
    ASSERT_GT(rNu, 0);
    // 250 - 200 = 50.
    EXPECT_EQ(score(), 50);
    EXPECT_EQ(retail::UsedPointsOfInvoice(year(), rNu), 200);

    // The same points again: the customer has 50 left, so nothing of the second sale is kept.
    const qint64 second = sale(100);
    const QByteArray whole = payable(second).toString().toLatin1();
    const qint64 v = newPayment(second, {{"0", whole.constData(), "1101"}});
    // Taken after the second sale and its payment are in the working tables, so the comparison
    // shows that the refused issue neither writes an invoice nor consumes the working rows.
    const QString before = snapshot();
    StoredProc sp(year(), QStringLiteral("Sodore_F_Store;1"));
    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("3");
    sp.param(QStringLiteral("F_TmpID")) = qlonglong(second);
    sp.param(QStringLiteral("V_TmpID")) = qlonglong(v);
    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    // A try block is used in place of EXPECT_THROW because the text of the error is checked too.
    try {
        sp.execProc();
        ADD_FAILURE() << "issued with points already spent";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), retail::PointTexts::NotEnoughPoints);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(score(), 50);
    // The refused sale keeps its working rows. They have to go before the next copy is made, since
    // the statements after it read and update TmpFOU without a filter.
    exec(year(), "DELETE FROM TmpFOU");
    exec(year(), "DELETE FROM TmpHFactor");
    exec(year(), "DELETE FROM TmpHVajh");

    // A correction that uses 100 points in place of 200.
    const int copy = copyOf(rNu);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(count("SELECT SUsedPoint FROM TmpFOU"), 200);
    // 100 points at 500 each make 50000. Both columns are set together, as plain SQL does not
    // derive one from the other.
    exec(year(), "UPDATE TmpFOU SET SUsedPoint = 100, OU_Price = 50000");
    EXPECT_GE(correct(rNu, copy, cashFor(copy)), 0);
    // 50 + 200 given back - 100 newly used = 150. Charging the new use without returning the old
    // would have left the customer short.
    EXPECT_EQ(score(), 150);

    EXPECT_EQ(remove(rNu), Del::Deleted);
    // 150 + 100 = 250, the score before the first sale.
    EXPECT_EQ(score(), 250);

    // An anonymous buyer has no points to spend.
    const qint64 anonymous = sale(100);
    // store sells to buyer 1, and the points deduction makes the issue throw. The first invoice
    // was deleted above, so the count of 0 speaks for this sale.
    EXPECT_THROW(store(anonymous, cashFor(anonymous)), db::DbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 0);
}

// One reason to refuse, together with the answers that a correction and a deletion give to it.
// setUp brings the database into that state inside the transaction of the case.
struct CorrectionRefusal
{
    const char* what;
    int correction, deletion; // the answers of each
    std::function<void(db::Connection&, int rNu)> setUp;
    // These two change who acts and not the data: otherCashier switches to cashier 8, and noShift
    // leaves the shift unbound.
    bool otherCashier = false, noShift = false;
};

TEST_P(Correction, RefusalsAreAnsweredBeforeAnyWrite)
{
    const CorrectionRefusal cases[] = {
        {"a cashier without the capabilities", Corr::NoCapability, Del::NoCapability,
         [](db::Connection&, int) {}, true},
        {"a capability text too short", Corr::NoCapability, Del::NoCapability,
         [](db::Connection& y, int) {
             // Nine positions, all granted, yet the answer is NoCapability: a position beyond the
             // end of the text counts as not granted.
             y.execute(QStringLiteral("UPDATE CashierGroup SET ChrG_Capability = '111111111'"));
         }},
        {"no shift", Corr::ShiftNotOpen, Del::ShiftNotOpen, [](db::Connection&, int) {}, false,
         true},
        {"the shift closed for this cashier", Corr::ShiftNotOpen, Del::ShiftNotOpen,
         [](db::Connection& y, int) {
             // This row closes the shift for cashier 7 at station 1 alone, while the shift itself
             // stays open. The next case closes the shift as a whole.
             y.execute(QStringLiteral("INSERT INTO Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code) SELECT "
                                      "MAX(PSh_ID), '1', '7' FROM Pos_ShiftH"));
         }},
        {"the shift closed", Corr::ShiftNotOpen, Del::ShiftNotOpen,
         [](db::Connection& y, int) {
             y.execute(QStringLiteral("UPDATE Pos_ShiftH SET CloseAtDate = OpenAtDate"));
         }},
        {"the fiscal year closed", Corr::YearClosed, Del::YearClosed,
         [](db::Connection& y, int) {
             y.execute(QStringLiteral("UPDATE Year_State SET Closed = 1"));
         }},
        {"settled with the cashier", Corr::Settled, Del::Settled,
         [](db::Connection& y, int) {
             y.execute(QStringLiteral("UPDATE H_Retail SET IS_Paid = 1"));
         }},
        {"its voucher registered", Corr::VoucherFixed, Del::VoucherFixed,
         [](db::Connection& y, int) { y.execute(QStringLiteral("UPDATE HeadS SET Fiexd = 1")); }},
        {"no such invoice", Corr::NoInvoice, Del::NoInvoice,
         [](db::Connection& y, int) {
             // The invoice is renumbered and not deleted, header and lines alike, so its rows
             // still exist and the snapshot can show whether any of them was touched.
             y.execute(QStringLiteral("UPDATE H_Retail SET R_Nu = R_Nu + 100"));
             y.execute(QStringLiteral("UPDATE D_Retail SET R_Nu = R_Nu + 100"));
         }},
    };
    // A single issued invoice serves all the cases, because each one is rolled back at its end.
    const int rNu = issue({{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
    ASSERT_GT(rNu, 0);
    for (const CorrectionRefusal& r : cases) {
        SCOPED_TRACE(r.what);
        year().begin(false);
        // The copy has to be made before setUp runs: Create_View_Retail itself refuses a settled
        // or unknown invoice, and the case would not reach the correction.
        const int copy = copyOf(rNu);
        ASSERT_GT(copy, 0);
        // Makes the copy differ from the invoice, so a correction that went through by mistake
        // would change the summed quantities and amounts in the snapshot.
        exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 1");
        const qint64 v = cashFor(copy);
        r.setUp(year(), rNu);
        Acting a;
        if (r.otherCashier)
            a.cashier = QStringLiteral("8");
        a.withShift = !r.noShift;
        // Taken after setUp, so that the changes of the case itself are not mistaken for writes of
        // the procedure.
        const QString before = snapshot();
        EXPECT_EQ(correct(rNu, copy, v, a), r.correction);
        EXPECT_EQ(snapshot(), before);
        // The deletion is tried in the same state, which the refused correction has just been
        // shown to leave unchanged.
        EXPECT_EQ(remove(rNu, a), r.deletion);
        EXPECT_EQ(snapshot(), before);
        // Undoes the copy, the payment and the setUp changes together, so the next case starts
        // from the issued invoice.
        year().rollback();
    }
}

TEST_P(Correction, ARefusedOrFailedCorrectionLeavesTheInvoiceWhole)
{
    const int rNu = issue({{"0001", "2", "720000"}});
    struct Case
    {
        const char* what;
        int rv; // 0: an error is thrown
        std::function<void(db::Connection&)> setUp;
    } cases[] = {
        {"the lines short of controlled stock, counting what the invoice gives back",
         Corr::StockShort,
         [](db::Connection& y) {
             y.execute(QStringLiteral("UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'"));
             // The stock of -1 plus the 2 which the invoice gives back leaves 1 for the copy's
             // line of 2, so it is short even when the returned goods are counted.
             y.execute(QStringLiteral("UPDATE Inventory SET Mojodi = -1 WHERE K_Code = '0001'"));
         }},
        {"a payment that does not cover an anonymous buyer", Corr::NoParty,
         [](db::Connection& y) { y.execute(QStringLiteral("UPDATE TmpDVajh SET V_Price = 1")); }},
        {"more than a sale condition allows", Corr::SaleConditionExceeded,
         [](db::Connection& y) {
             y.execute(QStringLiteral("INSERT INTO SaleCondition_H (SCH_AzDate, SCh_Active) "
                                      "VALUES ('2000-01-01', 1)"));
             // The limit of 1.5 lies below the 2 on the copy's line. MAX(SCH_ID) ties it to the
             // condition inserted just before.
             y.execute(QStringLiteral("INSERT INTO SaleCondition_D (HID, K_Code, SCD_MaxQty) "
                                      "SELECT MAX(SCH_ID), '0001', 1.5 FROM SaleCondition_H"));
         }},
        {"the corrected copy without lines", Corr::NothingToIssue,
         [](db::Connection& y) { y.execute(QStringLiteral("DELETE FROM TmpDFactor")); }},
        {"an error as the invoice is written again", 0,
         [](db::Connection&) {
             // The throwing hook remains set after the case, as a database rollback does not reach
             // it. This case therefore stands last, and TearDown clears the hook.
             database::SetRetailPointsHook([](db::Connection&, const database::IssuedInvoiceRef&) {
                 throw db::DbError(db::DbError::Kind::Other, QStringLiteral("points refused"));
             });
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Here the copy and its payment are made before the transaction begins, so the rollback
        // does not remove them and the end of the loop deletes them.
        const int copy = copyOf(rNu);
        ASSERT_GT(copy, 0);
        const qint64 v = cashFor(copy);
        year().begin(false);
        k.setUp(year());
        const QString before = snapshot();
        // rv 0 stands for a thrown error. The other values are the answers of refusals that the
        // procedure returns without throwing.
        if (k.rv == 0)
            EXPECT_THROW(correct(rNu, copy, v), db::DbError);
        else
            EXPECT_EQ(correct(rNu, copy, v), k.rv);
        // Compared while the transaction of the test is still open, so the procedure must have
        // undone its own writes; the rollback below has not helped yet.
        EXPECT_EQ(snapshot(), before);
        // The movement of the original sale is there exactly once, neither lost when the invoice
        // was taken back nor doubled.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'RE'"), 1);
        year().rollback();
        exec(year(), "DELETE FROM TmpHFactor");
        exec(year(), "DELETE FROM TmpHVajh");
    }
}

// A sales return copied from an issued invoice took goods back: the invoice is not deleted,
// nor corrected below what came back of any goods item, and neither refusal writes anything;
// a correction that keeps at least what came back passes.
TEST_P(Correction, AnInvoiceKeepsWhatItsReturnsTookBack)
{
    // The return issued below needs an account to post to, so 6102 is created and entered as
    // Acc_BFO.
    for (const char* sql : {
             "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('6102', 'برگشت از فروش', 4, 0)",
             "UPDATE AutoCode SET Acc_BFO = '6102'",
         })
        exec(year(), sql);
    const int rNu = issue({{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
    ASSERT_GT(rNu, 0);
    // A second invoice that gets no return; it is deleted at the end to show that the refusal is
    // tied to the invoice with returns.
    const int other = issue({{"0001", "1", "720000"}});
    ASSERT_GT(other, 0);
    {
        // 1.5 of 0001 comes back from the first invoice.
        StoredProc cp(year(), QStringLiteral("createtmpFromFactor;1"));
        cp.param(QStringLiteral("NuFactor")) = rNu;
        cp.param(QStringLiteral("SourceKind")) = 4;
        cp.param(QStringLiteral("DestKind")) = 3;
        cp.param(QStringLiteral("TmpFactorID")).setOutput();
        cp.execProc();
        ASSERT_EQ(cp.returnValue(), database::CopyAnswer::Copied);
        // The id of the working return is an output parameter, while the return value only says
        // whether the copy was made.
        const qint64 tmp = cp.param(QStringLiteral("TmpFactorID")).asInt64();
        exec(year(), "DELETE FROM TmpDFactor WHERE K_Code = '0007'");
        // With 0007 removed, the return holds 1.5 of the 2 sold of 0001 and nothing else.
        exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 1.5");
        StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("TmpId")) = qlonglong(tmp);
        sp.param(QStringLiteral("NuBFO")) = 1;
        sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("1101");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
        sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
        sp.execProc();
        ASSERT_GE(sp.returnValue(), 0);
    }
    // The number of return lines is kept to be compared again after the other invoice is deleted.
    const QString returned =
        Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM D_BFO")).toString();
    ASSERT_EQ(returned, QStringLiteral("1"));

    {
        const QString before = snapshot();
        EXPECT_EQ(remove(rNu), Del::HasReturns);
        EXPECT_EQ(snapshot(), before);
    }

    struct Case
    {
        const char* what;
        // Compared with the 1.5 that came back: 1 is below it, a removed line counts as 0 and is
        // below it too, while 1.5 and 2 are enough.
        const char* qty0001; // nullptr: the line is left out
        int answer;          // 0: the correction passes
    } cases[] = {
        {"below what came back", "1", Corr::BelowReturned},
        {"the returned goods left out", nullptr, Corr::BelowReturned},
        {"exactly what came back", "1.5", 0},
        {"the goods that did not come back left out, 0001 kept", "2", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        year().begin(false);
        const int copy = copyOf(rNu);
        ASSERT_GT(copy, 0);
        if (k.qty0001)
            Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = :Q WHERE K_Code = "
                                         "'0001'"))
                .bind(QStringLiteral("Q"), qty(k.qty0001))
                .exec();
        else
            exec(year(), "DELETE FROM TmpDFactor WHERE K_Code = '0001'");
        // Nothing of 0007 came back, so it may be dropped. Without it, the sum over the invoice's
        // lines below is the quantity of 0001 alone.
        if (k.answer == 0)
            exec(year(), "DELETE FROM TmpDFactor WHERE K_Code = '0007'");
        const qint64 v = cashFor(copy);
        const QString before = snapshot();
        const int rv = correct(rNu, copy, v);
        if (k.answer != 0) {
            EXPECT_EQ(rv, k.answer);
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_GE(rv, 0);
            // A passing correction must really be written: the sold quantity now equals that of
            // the case, 1.5 or 2.
            EXPECT_EQ(Query::scalar(year(),
                                    QStringLiteral("SELECT SUM(K_Qty1) FROM D_Retail "
                                                   "WHERE R_Nu = :R"),
                                    {{QStringLiteral("R"), Value(rNu)}})
                          .toQuantity(),
                      qty(k.qty0001));
        }
        // Returns to the invoice of 2 and the return of 1.5, so that no case builds on the
        // correction before it.
        year().rollback();
    }

    // An invoice without returns is still deleted; the return keeps its lines.
    EXPECT_EQ(remove(other), Del::Deleted);
    // Deleting the other invoice does not touch the lines of the return.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM D_BFO")).toString(),
              returned);
    // The window shows either refusal as a failure, in the procedure's own words.
    for (const int rv : {Del::HasReturns, Corr::BelowReturned}) {
        EXPECT_TRUE(retail::CorrectionRefusalText(rv).isEmpty());
        EXPECT_TRUE(retail::DeleteRefusalText(rv).isEmpty());
    }
    // The flag goes with the kind of action: true with the deletion's answer, false with the
    // correction's.
    EXPECT_FALSE(database::ActingRefusalText(Del::HasReturns, true).isEmpty());
    EXPECT_FALSE(database::ActingRefusalText(Corr::BelowReturned, false).isEmpty());
}

TEST_P(Correction, TheCopyAndTheCheckAnswerForTheInvoiceAsItStands)
{
    const int rNu = issue({{"0001", "2", "720000"}});
    StoredProc can(year(), QStringLiteral("CanED_Factor;1"));
    auto canEdit = [&](int kind, int nu) {
        // The same procedure object serves several calls; the parameters are cleared so that no
        // value or output setting of the previous call remains.
        can.clearParams();
        can.param(QStringLiteral("F_Kind")) = kind;
        can.param(QStringLiteral("Nu_factor")) = nu;
        can.param(QStringLiteral("CanED")).setOutput();
        can.execProc();
        // Both results are needed: the flag says whether editing is allowed, and the return value
        // gives the reason, with 0 when there is none.
        return std::pair(can.param(QStringLiteral("CanED")).asBoolean(), can.returnValue());
    };
    using database::InvoiceKind::Retail;
    EXPECT_EQ(canEdit(Retail, rNu), std::pair(true, 0));
    EXPECT_EQ(canEdit(Retail, rNu + 1), std::pair(false, database::CanEditAnswer::NoInvoice));
    // The number exists, but as a counter invoice. Asked about as another kind, it must not be
    // found editable.
    EXPECT_EQ(canEdit(database::InvoiceKind::Sale, rNu).first, false);
    exec(year(), "UPDATE HeadS SET Fiexd = 1");
    EXPECT_EQ(canEdit(Retail, rNu), std::pair(false, database::CanEditAnswer::VoucherFixed));

    EXPECT_EQ(copyOf(rNu + 1), database::ViewAnswer::NoInvoice);
    exec(year(), "UPDATE H_Retail SET IS_Paid = 1");
    EXPECT_EQ(copyOf(rNu), database::ViewAnswer::Settled);
    // The settled mark is taken off again, otherwise it would hide the answer about the invoice
    // without lines.
    exec(year(), "UPDATE H_Retail SET IS_Paid = 0");
    exec(year(), "DELETE FROM D_Retail");
    EXPECT_EQ(copyOf(rNu), database::ViewAnswer::NoLines);
    // None of the three refused copies left a working header behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), 0);

    // A working copy of another invoice is not taken for this one.
    const int other = issue({{"0007", "1", "11500000"}});
    const int copy = copyOf(other);
    // Lifts the registered mark set above, so that the answer below cannot be the one for a fixed
    // voucher.
    exec(year(), "UPDATE HeadS SET Fiexd = 0");
    EXPECT_EQ(correct(rNu, copy, cashFor(copy)), Corr::NoInvoice);
}

TEST_P(Correction, StationsCorrectingDeletingAndIssuingAtOnceLeaveEveryInvoiceWhole)
{
    const Quantity s1 = stock("0001");
    std::vector<int> invoices;
    for (int n = 0; n < 3; ++n)
        invoices.push_back(issue({{"0001", "1", "720000"}}));
    // Two stations correct the first invoice, one the third; one deletes the second; two issue.
    struct Job
    {
        // proc decides the shape of the call. rNu is 0 for an issue, which has no invoice number
        // yet, and F and V are 0 for the deletion, which takes no working rows.
        const char* proc;
        int rNu = 0;
        qint64 F = 0, V = 0;
    };
    std::vector<Job> jobs;
    // The first invoice is corrected twice, to 2 and to 3, from two separate copies. Whichever
    // correction finishes later decides its quantity.
    for (const auto& [rNu, q] :
         {std::pair(invoices[0], 2), std::pair(invoices[0], 3), std::pair(invoices[2], 2)}) {
        const int copy = copyOf(rNu);
        ASSERT_GT(copy, 0);
        // Filtered by id, unlike in the other tests, because several working copies lie in the
        // table at the same time.
        Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = :Q WHERE Id = :F"))
            .bind(QStringLiteral("Q"), q)
            .bind(QStringLiteral("F"), qlonglong(copy))
            .exec();
        // Copies, invoices and payments are all prepared on this one thread, so only the three
        // procedures themselves run against each other.
        jobs.push_back({"Correction_F_Store;1", rNu, copy, cashFor(copy)});
    }
    jobs.push_back({"Del_F_Store;1", invoices[1]});
    for (int n = 0; n < 2; ++n) {
        const qint64 id = invoice(*serverStore, {{"0001", "1", "720000"}});
        jobs.push_back({"Sodore_F_Store;1", 0, id, cashFor(id)});
    }
    // Raised by several threads at once, hence atomic.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Each thread takes its own copy of the job. The rest is captured by reference, which holds
    // because the threads are joined before this function goes on.
    for (const Job& j : jobs)
        threads.emplace_back([&, j] {
            try {
                // Every thread opens its own connection, as separate stations would, so the
                // procedures meet only in the database.
                auto c = inst().newYearConnection();
                StoredProc sp(*c, QString::fromLatin1(j.proc));
                if (j.rNu)
                    sp.param(QStringLiteral("R_Nu")) = j.rNu;
                else
                    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
                if (j.F) {
                    sp.param(QStringLiteral("F_TmpID")) = qlonglong(j.F);
                    sp.param(QStringLiteral("V_TmpID")) = qlonglong(j.V);
                }
                sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
                sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
                sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
                sp.execProc();
                // No job is expected to be refused, not even the second correction of the same
                // invoice, so any negative answer counts as a failure.
                if (sp.returnValue() < 0)
                    ++failures;
            } catch (const std::exception& e) {
                // An exception that leaves a thread's function ends the whole process, so it is
                // caught here and turned into a test failure.
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);

    // 3 issued - 1 deleted + 2 newly issued = 4. The distinct count shows that the two parallel
    // issues did not get the same number.
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 4);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT R_Nu) FROM H_Retail"), 4);
    EXPECT_EQ(value("SELECT COUNT(*) FROM H_Retail WHERE R_Nu = :R", invoices[1]).toInt(), 0);
    auto soldOn = [&](int rNu) {
        return Query::scalar(year(),
                             QStringLiteral("SELECT SUM(K_Qty1) FROM D_Retail WHERE R_Nu = :R"),
                             {{QStringLiteral("R"), Value(rNu)}})
            .toQuantity();
    };
    // Either correction may be the last, so 2 and 3 are both right, but not a sum or a mixture of
    // the two.
    const Quantity first = soldOn(invoices[0]);
    EXPECT_TRUE(first == qty("2") || first == qty("3")) << first.toString().toStdString();
    EXPECT_EQ(soldOn(invoices[2]), qty("2"));
    // Stock, movements, payments and vouchers agree with the invoices left.
    const Quantity sold = Query::scalar(year(), QStringLiteral("SELECT SUM(K_Qty1) FROM "
                                                               "D_Retail"))
                              .toQuantity();
    // Sold is 6 or 7: 2 or 3 on the first invoice, 2 on the third and 1 on each of the new ones.
    // Stock and movements must match whichever came out.
    EXPECT_EQ(stock("0001"), s1 - sold);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT SUM(Kr_Out) FROM Kardex WHERE Kr_Kind "
                                                   "= 'RE'"))
                  .toQuantity(),
              sold);
    EXPECT_EQ(amount("SELECT SUM(PV_Price) FROM Pos_Vajh"),
              amount("SELECT SUM(Tot_Price) FROM H_Retail"));
    // One voucher for each invoice left; the deleted invoice's is gone and the corrections added
    // none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS WHERE Balance = 1"), 4);
    EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '1104'"),
              amount("SELECT SUM(Tot_Price) FROM H_Retail"));
}

TEST_P(Correction, AKilledCorrectionLeavesTheInvoiceAsItWas)
{
    const int rNu = issue({{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
    // Read after the issue, so the 2 sold are already out of this amount.
    const Quantity s1 = stock("0001");
    // Each name is a point inside the correction at which the child halts to be killed. The empty
    // name runs it to the end and stands last, because that run changes the invoice for good.
    for (const char* stop : {"correction-taken-back", "issue-voucher", "issue-written", ""}) {
        SCOPED_TRACE(stop);
        const int copy = copyOf(rNu);
        ASSERT_GT(copy, 0);
        exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 1 WHERE K_Code = '0001'");
        const qint64 v = cashFor(copy);
        // The copy and its payment are already stored and counted here, so the comparison also
        // shows that a killed correction did not consume them.
        const QString before = snapshot();

        // No transaction is open at this point: the child works on a connection of its own and has
        // to see the copy and payment made above.
        QProcessEnvironment e = test::ChildEnvironment(inst().yearSettings());
        e.insert(QStringLiteral("TAVRIK_CHILD_RNU"), QString::number(rNu));
        e.insert(QStringLiteral("TAVRIK_CHILD_COPY"), QString::number(copy));
        e.insert(QStringLiteral("TAVRIK_CHILD_PAYMENT"), QString::number(v));
        e.insert(QStringLiteral("TAVRIK_CHILD_SHIFT"), QString::number(shift));
        const QByteArray point(stop);
        QProcess p;
        // Runs this same test in a second process, picked by its full name, with the stop point
        // passed along.
        const QByteArray out =
            test::RunChild(p, e, QStringLiteral("CorrectionCrashChild.CorrectOneInvoice"), point);
        if (point.isEmpty()) {
            // Run to its end, the correction is stored.
            EXPECT_TRUE(out.contains("corrected ")) << out.constData();
            EXPECT_EQ(p.exitCode(), 0);
            // The line went from 2 to 1, so one unit returns to stock.
            EXPECT_EQ(stock("0001"), s1 + qty("1"));
            EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 1);
            EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad"), amount("SELECT SUM(BESTAN) FROM "
                                                                     "Sanad"));
        } else {
            // Killed midway: the invoice, its stock and its voucher as they were.
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(stock("0001"), s1);
            // The killed correction leaves its working rows behind. They are removed because the
            // next round updates TmpDFactor by goods code alone.
            exec(year(), "DELETE FROM TmpHFactor");
            exec(year(), "DELETE FROM TmpHVajh");
        }
    }
}

// The TEST_P bodies run only for the parameters given here. CorrectionCrashChild is a plain TEST
// and so is not repeated for them.
TAVRIK_INSTANTIATE_DB_TEST(Correction);

} // namespace
