// The issue of a counter invoice on both engines and in both stores: what one sale writes, the
// refusals and what they leave, the copy of a local invoice, and stations issuing at once.
#include "database/procedures/stop_points.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/PagedTableModel.h"
#include "retail/CounterReports.h"
#include "retail/LocalCopy.h"
#include "retail/PaymentStore.h"
#include "retail/ShortGoodsProduction.h"
#include "retail/procedures/retail_issue.h"
#include "rules/PaymentCheques.h"
#include "tests/retail/test_issue_fixture.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// Database fixture for the TEST_P cases below, which run once for each database parameter the
// instantiation macro supplies. It adds the pair of working-invoice stores, a stock reading and a
// leftover count to what IssueDbTest prepares. The cases share the year database and the local
// scratch database within one run, so a loop over the stores sees in its second pass what the
// first one wrote.
class Issue : public test::IssueDbTest
{
protected:
    // The order is part of the contract: the local store comes first. Tests that loop without a
    // rollback expect one stored invoice after the local pass and two after the server pass, and
    // would fail if the two were swapped.
    std::vector<WorkingInvoiceStore*> stores() { return {localStore.get(), serverStore.get()}; }
    static const char* name(WorkingInvoiceStore* s) { return s->isLocal() ? "local" : "server"; }

    // Reads the on-hand amount from Inventory in warehouse 001 alone, through the year connection.
    // Movements in Kardex do not enter it, so a test that inserts purchases there leaves this
    // number as it was.
    Quantity stock(const char* code)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = "
                                            "'001' AND K_Code = :K"),
                             {{QStringLiteral("K"), Value(QString::fromLatin1(code))}})
            .toQuantity();
    }
    // Working rows of any kind left on the server or in the local scratch database.
    int workingRows()
    {
        // Adds up five working tables on the year connection and on the local database. Zero
        // therefore proves that both sides are empty, while a refusal test compares the sum before
        // and after, since its rows must survive.
        int n = 0;
        for (const char* t : {"TmpHFactor", "TmpDFactor", "TmpFOU", "TmpHVajh", "TmpDVajh"}) {
            n += Query::scalar(year(),
                               QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)))
                     .toInt();
            n += Query::scalar(local,
                               QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)))
                     .toInt();
        }
        return n;
    }
};

// Runs the complete automatic issue from each store and then follows one invoice number through
// header, lines, payments, stock movements, warehouse document and voucher. Nothing is rolled back
// between the passes, so the checks either filter by this invoice's number or allow for the
// earlier pass.
TEST_P(Issue, OneSaleWritesTheWholeInvoiceInBothStores)
{
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        // Read again in each pass, because the local pass has already lowered both stocks by the
        // time the server pass starts.
        const Quantity before1 = stock("0001"), before7 = stock("0007");
        // Each line gives code, quantity, price, discount and tax, the last ones being optional.
        // The discount is 100000 in total and the tax 72000 + 36000 = 108000, the amounts expected
        // on the voucher. Goods 0001 appear twice at one price so that the local copy has
        // something to merge.
        const qint64 id = invoice(*store, {{"0001", "2", "720000", "0", "72000"},
                                           {"0007", "1.5", "11500000", "100000"},
                                           {"0001", "1", "720000", "0", "36000"}});
        auto is = issuer(*store, id);
        // Kept before the issue runs, so that the stored total, the payments and the cash on the
        // voucher are compared with the amount that was due beforehand and not with anything
        // AutoIssue may leave in the object.
        const Currency payable = is->payable;
        test::ScriptedAnswerer answers;
        ASSERT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();

        // One header with its lines and the numbers the window shows.
        const int rNu = is->R_Nu;
        ASSERT_GT(rNu, 0);
        // Counts the whole table: the local pass leaves one invoice and the server pass adds the
        // second.
        EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), store->isLocal() ? 1 : 2);
        Query h(year(), QStringLiteral("SELECT Tot_Price, Tot_Paid, R_NuOnDAte, Sanad_Num, "
                                       "Guy_Code FROM H_Retail WHERE R_Nu = :R"));
        h.bind(QStringLiteral("R"), rNu);
        ASSERT_TRUE(h.first());
        EXPECT_EQ(h[u"Tot_Price"].toCurrency(), payable);
        EXPECT_EQ(h[u"Tot_Paid"].toCurrency(), payable);
        EXPECT_EQ(h[u"R_NuOnDAte"].toInt(), is->dailyNumber);
        EXPECT_EQ(is->invoiceNumberText, QString::number(is->dailyNumber));
        EXPECT_EQ(h[u"Guy_Code"].toString(), QStringLiteral("1"));
        const int sanad = h[u"Sanad_Num"].toInt();
        h.close();
        // The local store merges the two lines of 0001 at one price and discount.
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT COUNT(*) FROM D_Retail WHERE R_Nu "
                                               "= :R"),
                                {{QStringLiteral("R"), Value(rNu)}})
                      .toInt(),
                  store->isLocal() ? 2 : 3);
        // The payments equal the total, the cash into the station's box.
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT SUM(PV_Price) FROM Pos_Vajh WHERE "
                                               "R_Id = :R AND PV_DtAcc = '1101'"),
                                {{QStringLiteral("R"), Value(rNu)}})
                      .toCurrency(),
                  payable);
        // Stock lowered, with its movements and issue document.
        EXPECT_EQ(stock("0001"), before1 - qty("3"));
        EXPECT_EQ(stock("0007"), before7 - qty("1.5"));
        // 2 + 1.5 + 1 = 4.5 across both goods. The sum is the same whether the two lines of 0001
        // were merged or written apart, so it holds for both stores.
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT SUM(Kr_Out) FROM Kardex WHERE "
                                               "Kr_Kind = 'RE' AND Doc_Nu = :R"),
                                {{QStringLiteral("R"), Value(rNu)}})
                      .toQuantity(),
                  qty("4.5"));
        // One warehouse document covers the whole sale, however many lines it has.
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT COUNT(*) FROM H_Havaleh WHERE "
                                               "Doc_Nu = :R"),
                                {{QStringLiteral("R"), Value(rNu)}})
                      .toInt(),
                  1);
        // A balanced voucher: cash on the cashier, sales, discount and tax on their headings.
        Query v(year(), QStringLiteral("SELECT SUM(BEDEH) AS D, SUM(BESTAN) AS C, SUM(CASE WHEN "
                                       "Acc_Code = '1104' THEN BEDEH ELSE 0 END) AS Cash, SUM(CASE "
                                       "WHEN Acc_Code = '6103' THEN BEDEH ELSE 0 END) AS Disc, "
                                       "SUM(CASE WHEN Acc_Code = '6105' THEN BESTAN ELSE 0 END) "
                                       "AS Tax FROM Sanad WHERE Num = :N"));
        v.bind(QStringLiteral("N"), sanad);
        ASSERT_TRUE(v.first());
        // Debit and credit are summed over the whole voucher by its number, and the single
        // headings are picked out with CASE in the same query. Equal totals alone would not show
        // that an amount went to the right account, hence the checks that follow.
        EXPECT_EQ(v[u"D"].toCurrency(), v[u"C"].toCurrency());
        EXPECT_EQ(v[u"Cash"].toCurrency(), payable);
        EXPECT_EQ(v[u"Disc"].toCurrency(), money("100000"));
        EXPECT_EQ(v[u"Tax"].toCurrency(), money("108000"));
        v.close();
        // Comparing the balanced vouchers with all vouchers also covers those written in the
        // earlier pass, without fixing how many there are.
        EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS WHERE Balance = 1"), count("SELECT COUNT(*) "
                                                                               "FROM HeadS"));
        // Nothing of the working invoice is left.
        EXPECT_EQ(workingRows(), 0);
        // A successful issue shows exactly one message; a second one would mean a warning or a
        // refusal came up on the way.
        EXPECT_EQ(answers.texts().size(), 1);
    }
}

// One way to make the issue refuse: the expected negative answer code, and the change to the
// database that provokes it.
struct IssueRefusal
{
    const char* what;
    int rv;
    // Called after the working invoice and its payment are in place. The id is that of the working
    // invoice; cases that break a shop setting ignore it.
    std::function<void(db::Connection&, qint64 id)> setUp;
    // False leaves the payment header without any line, which is what the case of the buyer who
    // paid nothing needs.
    bool pay = true;
};

// Prepares a sale that is complete, breaks one thing, and checks that the message belongs to the
// expected code, that nothing was stored and that the working rows are still there for another
// try.
TEST_P(Issue, RefusalsAnswerTheirCodeAndLeaveTheInvoiceForAnotherAttempt)
{
    // Several cases need two conditions together. The missing discount heading is paired with a
    // discount of 1000 on the line, and the stock control switched on for 0001 is paired with a
    // stock of 1 against the 2 being sold. For the underpaid buyer a difference of 1 is already
    // enough.
    const IssueRefusal cases[] = {
        {"no lines", -3,
         [](db::Connection& y, qint64 id) {
             y.execute(QStringLiteral("DELETE FROM TmpDFactor WHERE Id = %1").arg(id));
         }},
        {"a line without an amount", -12,
         [](db::Connection& y, qint64 id) {
             y.execute(QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = 0 WHERE Id = %1").arg(id));
         }},
        {"no default customer", -30,
         [](db::Connection& y, qint64) {
             y.execute(QStringLiteral("UPDATE Cash SET Defult_G_Code = NULL"));
         }},
        {"no sale heading", -5,
         [](db::Connection& y, qint64) {
             y.execute(QStringLiteral("UPDATE AutoCode SET Acc_FO = NULL"));
         }},
        {"a discount without its heading", -17,
         [](db::Connection& y, qint64 id) {
             y.execute(QStringLiteral("UPDATE AutoCode SET Acc_FO_Takhfif = NULL"));
             y.execute(
                 QStringLiteral("UPDATE TmpDFactor SET Takhfif = 1000 WHERE Id = %1").arg(id));
         }},
        {"the cashier without an account", -31,
         [](db::Connection& y, qint64) {
             y.execute(QStringLiteral("UPDATE Cashier SET Chr_AccCode = NULL"));
         }},
        {"controlled stock short", -4,
         [](db::Connection& y, qint64) {
             y.execute(QStringLiteral("UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'"));
             y.execute(QStringLiteral("UPDATE Inventory SET Mojodi = 1 WHERE K_Code = '0001'"));
         }},
        {"an anonymous buyer who paid nothing", -23, [](db::Connection&, qint64) {}, false},
        {"an anonymous buyer who paid less", -32,
         [](db::Connection& y, qint64) {
             y.execute(QStringLiteral("UPDATE TmpDVajh SET V_Price = V_Price - 1"));
         }},
    };
    for (const IssueRefusal& r : cases) {
        SCOPED_TRACE(r.what);
        // Each case runs in a transaction rolled back at its end, so the next finds the shop
        // as it was; the issue's own transaction nests in it.
        year().begin(false);
        const qint64 id = invoice(*serverStore, {{"0001", "2", "720000"}});
        auto is = issuer(*serverStore, id);
        // The payment header has to exist before a payment line can be added to it, and its totals
        // are brought up to date only after the line is there.
        is->NewTempPaymentHeader();
        if (r.pay) {
            ASSERT_TRUE(is->AddAutoCashPayment());
        }
        is->UpdateTempPaymentHeader();
        // The damage is done last, so that it meets IssueInvoice itself and not the preparation of
        // the invoice or the payment.
        r.setUp(year(), id);
        // Counted after setUp, because the case without lines deletes a working row itself; the
        // comparison must cover only what the refused issue did.
        const int rowsBefore = workingRows();
        test::ScriptedAnswerer answers;
        // Short stock is put to the cashier as a question, so this case alone scripts an answer.
        // No makes the issue stop; the other refusals need no reply.
        if (r.rv == -4)
            answers.answerMessage(mrNo);
        EXPECT_FALSE(is->IssueInvoice(false));
        // Must stop the test when no message came, since at(0) on an empty list is out of range.
        ASSERT_FALSE(answers.texts().isEmpty());
        EXPECT_EQ(answers.texts().at(0), IssueRefusalText(r.rv));
        // Absolute zeros are right here because each case is rolled back and no case issues an
        // invoice.
        EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'RE'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), 0);
        EXPECT_EQ(workingRows(), rowsBefore);
        year().rollback();
    }
}

// A buyer's text longer than its column of the invoice is refused with a message on both
// engines (SQLite would store it whole, PostgreSQL would fail on it); one at the width is taken.
TEST_P(Issue, ABuyerTextLongerThanItsColumnIsRefused)
{
    // Ties each buyer field, through a pointer to member, to the invoice column that limits it.
    // The width is asked from the program by column name, so the test follows when a column is
    // widened.
    const struct
    {
        const char* what;
        QString IssueCustomer::*field;
        const char* column;
    } cases[] = {{"address", &IssueCustomer::addr, "B_Addr"},
                 {"name", &IssueCustomer::name, "B_Name"},
                 {"phone", &IssueCustomer::tel, "B_Tel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int width = database::BuyerColumnWidth(c.column);
        ASSERT_GT(width, 0);
        // Tries both sides of the limit: one character over must be refused and the exact width
        // must pass. Each attempt has its own transaction, so the accepted invoice does not
        // disturb the zero count of the next field.
        for (const int length : {width + 1, width}) {
            year().begin(false);
            const qint64 id = invoice(*serverStore, {{"0001", "2", "720000"}});
            auto is = issuer(*serverStore, id);
            is->NewTempPaymentHeader();
            ASSERT_TRUE(is->AddAutoCashPayment());
            is->UpdateTempPaymentHeader();
            // The letter takes two bytes in UTF-8, so the text of exact width only passes if the
            // limit counts characters. With a width of 50, for example, it would be 50 characters
            // but 100 bytes.
            is->customer.*(c.field) = QString(length, u'ب');
            test::ScriptedAnswerer answers;
            const bool issued = is->IssueInvoice(false);
            if (length > width) {
                EXPECT_FALSE(issued);
                // value(0) gives an empty text when there was no message, so the comparison fails
                // cleanly where at(0) would be out of range.
                EXPECT_EQ(answers.texts().value(0),
                          IssueRefusalText(database::IssueAnswer::BuyerTextTooLong));
                EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 0);
            } else {
                EXPECT_TRUE(issued) << qPrintable(answers.texts().join(u'|'));
            }
            year().rollback();
        }
    }
}

// The counterpart of the refusal for an anonymous buyer who paid nothing: with a customer code
// set, the same empty payment header is accepted. The line has no discount or tax, so the debt is
// the plain 500000 and no payment row is stored.
TEST_P(Issue, ANamedCustomerBuysOnCreditWithoutAnyPayment)
{
    const qint64 id = invoice(*serverStore, {{"0002", "1", "500000"}});
    auto is = issuer(*serverStore, id);
    is->customer.guyCode = QStringLiteral("2");
    is->NewTempPaymentHeader();
    test::ScriptedAnswerer answers;
    ASSERT_TRUE(is->IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
    // The whole amount is left on the customer's account.
    EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '11030001'"), money("500000"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_Vajh"), 0);
}

// A payment a card terminal approved keeps the terminal's trace and reference numbers from
// the payment window's line to the invoice's payment row, from either store; a line without
// them stays without.
TEST_P(Issue, ACardTerminalsNumbersStayWithItsPayment)
{
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 id = invoice(*store, {{"0002", "1", "500000"}});
        auto is = issuer(*store, id);
        is->NewTempPaymentHeader();
        retail::PaymentStore payments(year(), *store);
        // The one row offered for cash serves as the template. Its copy inherits every other
        // field, so the two rows differ only in what is set below. 300000 + 200000 covers the
        // invoice of 500000 exactly, which an anonymous buyer must do.
        QList<retail::MoneyRow> rows = payments.cashRows(false);
        ASSERT_EQ(rows.size(), 1);
        rows[0].ViewPrice = money("300000");
        rows.append(rows[0]);
        rows[1].ViewPrice = money("200000");
        rows[1].TableViewcheck = true;
        rows[1].traceNumber = QStringLiteral("456789");
        rows[1].referenceNumber = QStringLiteral("140312345678");
        ASSERT_TRUE(payments.saveCashRows(is->TmpFactorVajhID, rows, QDate(2024, 4, 3), QString()));
        is->UpdateTempPaymentHeader();
        test::ScriptedAnswerer answers;
        ASSERT_TRUE(is->IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
        // The cast makes both engines return the amount as the same plain text, and COALESCE turns
        // a missing number into a dash so that it can be told from an empty one. Sorting by amount
        // puts the terminal's 200000 first, and the filter by invoice keeps the other store's pass
        // out.
        Query q(year(), QStringLiteral("SELECT CAST(PV_Price AS INTEGER), COALESCE(PV_TraceNo, "
                                       "'-'), COALESCE(PV_RefNo, '-') FROM Pos_Vajh WHERE R_Id "
                                       "= :R ORDER BY PV_Price"));
        q.bind(QStringLiteral("R"), is->R_Nu).exec();
        QStringList got;
        while (q.next())
            got << q.at(0).toString() + u'|' + q.at(1).toString() + u'|' + q.at(2).toString();
        EXPECT_EQ(got, (QStringList{QStringLiteral("200000|456789|140312345678"),
                                    QStringLiteral("300000|-|-")}));
    }
}

// A term cheque keeps its number, bank, account number, due date and amount from the cheque
// dialog through either store to the stored payment, and the received-payments list shows them.
TEST_P(Issue, ATermChequeKeepsEveryFieldInTheStoredPaymentAndTheReceivedList)
{
    // Inserted once, ahead of the loop, because both passes use the same heading for cheques.
    year().execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                  "Has_Child) VALUES ('1106', 'اسناد دریافتنی', 4, 0)"));
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 id = invoice(*store, {{"0002", "1", "500000"}});
        auto is = issuer(*store, id);
        is->NewTempPaymentHeader();
        retail::PaymentStore payments(year(), *store);
        QList<retail::MoneyRow> rows = payments.cashRows(false);
        ASSERT_EQ(rows.size(), 1);
        // 200000 in cash and the cheque of 300000 below make up the 500000 of the invoice, so the
        // issue is not refused as underpaid.
        rows[0].ViewPrice = money("200000");
        ASSERT_TRUE(payments.saveCashRows(is->TmpFactorVajhID, rows, QDate(2024, 4, 3), QString()));
        ChequeEntry e;
        e.account = QStringLiteral("1106");
        e.chequeNo = QStringLiteral("778899");
        e.amount = QStringLiteral("300000");
        e.dueDate = QStringLiteral("1403/02/20");
        e.bank = QStringLiteral("ملت");
        e.jary = QStringLiteral("0101-55");
        e.desc = DefaultChequeDesc(e.chequeNo, e.dueDate);
        // The entry goes through the dialog's own check before it is saved, so the test cannot
        // store a cheque that the dialog would turn down.
        ASSERT_TRUE(CheckVajhModati(e).ok);
        ASSERT_EQ(SaveVajhModati(payments.payments(), is->TmpFactorVajhID, QString(), e), 1);
        is->UpdateTempPaymentHeader();
        test::ScriptedAnswerer answers;
        ASSERT_TRUE(is->IssueInvoice(false)) << answers.texts().join(u'|').toStdString();

        // PV_kind separates the two payments of the invoice: 1 is the cheque and 0 the cash row.
        // The cheque number is expected in both PV_No and PV_Serial, and the failing next() at the
        // end shows that there is just one such row.
        Query q(year(), QStringLiteral("SELECT PV_No, PV_Serial, PV_Jary, PV_Place, PV_DtAcc, "
                                       "PV_ShDate, PV_Price FROM Pos_Vajh WHERE R_Id = :R AND "
                                       "PV_kind = 1"));
        q.bind(QStringLiteral("R"), is->R_Nu);
        ASSERT_TRUE(q.first());
        EXPECT_EQ(q[u"PV_No"].toString(), e.chequeNo);
        EXPECT_EQ(q[u"PV_Serial"].toString(), e.chequeNo);
        EXPECT_EQ(q[u"PV_Jary"].toString(), e.jary);
        EXPECT_EQ(q[u"PV_Place"].toString(), e.bank);
        EXPECT_EQ(q[u"PV_DtAcc"].toString(), e.account);
        EXPECT_EQ(q[u"PV_ShDate"].toString(), e.dueDate);
        EXPECT_EQ(q[u"PV_Price"].toCurrency(), money("300000"));
        EXPECT_FALSE(q.next());
        q.close();
        // The cash row carries no cheque fields.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_Vajh WHERE PV_kind = 0 AND (PV_Serial IS NOT "
                        "NULL OR PV_Place IS NOT NULL)"),
                  0);

        // The date comes from the stored invoice and not from the clock, so the selection still
        // matches when the run crosses midnight.
        const ReceivedSelection sel{QStringLiteral("7"), QStringLiteral("1"),
                                    Query::scalar(year(),
                                                  QStringLiteral("SELECT R_FDate FROM H_Retail "
                                                                 "WHERE R_Nu = :R"),
                                                  {{QStringLiteral("R"), Value(is->R_Nu)}})
                                        .toString()};
        const ui::GridSource list = ReceivedOtherList(sel);
        ui::PagedTableModel m(year(), list);
        m.goFirst();
        // The list holds one cheque after the local pass and two after the server pass. Both
        // passes enter the same number, bank and account, so reading the last row does not depend
        // on how the list orders them.
        ASSERT_EQ(m.rowCount(), store->isLocal() ? 1 : 2);
        const int last = m.rowCount() - 1;
        // Columns are looked up by name, so reordering the list does not break the checks.
        EXPECT_EQ(m.displayText(last, list.columnIndex(QStringLiteral("PV_Serial"))), e.chequeNo);
        EXPECT_EQ(m.displayText(last, list.columnIndex(QStringLiteral("PV_Place"))), e.bank);
        EXPECT_EQ(m.displayText(last, list.columnIndex(QStringLiteral("PV_Jary"))), e.jary);
    }
}

// Checks that the result of the payment window wins over what the working invoice held: the
// discount of 20000 set beforehand must end as 0, and the marketer's commission must reach the
// header and the voucher.
TEST_P(Issue, TheMarketerCommissionAndAZeroDiscountAreWritten)
{
    const qint64 id = invoice(*serverStore, {{"0002", "1", "500000"}});
    auto is = issuer(*serverStore, id);
    serverStore->setInvoiceDiscount(id, money("20000"));
    // The payment window takes the discount back to 0 and names a marketer.
    const auto pay = [](InvoiceIssue& i) {
        // Any earlier payment lines are cleared before the cash line is added; otherwise they
        // would be counted together with the new amount. Payable is raised to the undiscounted
        // 500000 first, because the cash line is to cover it.
        i.ClearTempPaymentLines(i.TmpFactorVajhID);
        i.payable = money("500000");
        PaymentChoice c;
        c.ok = i.AddAutoCashPayment();
        c.marketCode = QStringLiteral("3");
        c.commission = money("15000");
        return c;
    };
    test::ScriptedAnswerer answers;
    // The header must come first: pay(*is) is evaluated before IssueAfterPayment is entered, and
    // it works on TmpFactorVajhID.
    is->NewTempPaymentHeader();
    ASSERT_TRUE(is->IssueAfterPayment(pay(*is), false)) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(amount("SELECT UnTakhfif FROM H_Retail"), Currency());
    EXPECT_EQ(amount("SELECT MarketManPrice FROM H_Retail"), money("15000"));
    // The commission is credited to the marketer's account and debited to 7201 with the same
    // 15000, so it keeps the voucher in balance and does not touch what the customer pays.
    EXPECT_EQ(amount("SELECT SUM(BESTAN) FROM Sanad WHERE Acc_Code = '11030002'"), money("15000"));
    EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '7201'"), money("15000"));
}

TEST_P(Issue, WithoutAPaymentWindowTheInvoiceDiscountStaysAndTheRestIsCash)
{
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 id = invoice(*store, {{"0002", "1", "500000"}});
        store->setInvoiceDiscount(id, money("20000"));
        auto is = issuer(*store, id);
        // 500000 less the invoice discount of 20000. Since no payment choice takes the discount
        // back here, it has to appear in the header, and total and paid must both be 480000.
        is->payable = money("480000");
        test::ScriptedAnswerer answers;
        ASSERT_TRUE(is->ManualIssue(false)) << answers.texts().join(u'|').toStdString();
        Query h(year(), QStringLiteral("SELECT UnTakhfif, Tot_Price, Tot_Paid FROM H_Retail WHERE "
                                       "R_Nu = :R"));
        h.bind(QStringLiteral("R"), is->R_Nu);
        ASSERT_TRUE(h.first());
        EXPECT_EQ(h[u"UnTakhfif"].toCurrency(), money("20000"));
        EXPECT_EQ(h[u"Tot_Price"].toCurrency(), money("480000"));
        EXPECT_EQ(h[u"Tot_Paid"].toCurrency(), money("480000"));
    }
}

TEST_P(Issue, ACardDeductionThatPaidTheInvoiceBecomesFinalWithIt)
{
    // Two pending deductions of the same card, numbered 1 and 2 in the order of insertion. Only
    // the first, of 100000, corresponds to a payment of this invoice; the 5000 is there to show
    // that the issue does not commit everything pending.
    year().execute(QStringLiteral(
        "INSERT INTO GCard_TAction (CardSN, TA_ActionKind, TA_Value, TA_IsCommit, TA_IsCancel) "
        "VALUES ('C1', 'F', 100000, 0, 0), ('C1', 'F', 5000, 0, 0)"));
    const qint64 id = invoice(*serverStore, {{"0002", "1", "500000"}});
    auto is = issuer(*serverStore, id);
    const auto pay = [](InvoiceIssue& i) {
        i.ClearTempPaymentLines(i.TmpFactorVajhID);
        // Records the card payment as a line of kind 4 under the current payment header. The cash
        // line then takes the remaining 400000, so that 100000 + 400000 equals the invoice.
        StoredProc card(i.workConnection(), QStringLiteral("N_TmpVajh_Record;1"));
        card.param(QStringLiteral("V_Id")) = qlonglong(i.TmpFactorVajhID);
        card.param(QStringLiteral("V_kind")) = QStringLiteral("4");
        card.param(QStringLiteral("V_Price")) = money("100000");
        card.param(QStringLiteral("Dt_Acc")) = QStringLiteral("1101");
        card.param(QStringLiteral("Ch_UserCode")) = QStringLiteral("1");
        card.execProc();
        i.payable = money("400000");
        PaymentChoice c;
        c.ok = i.AddAutoCashPayment();
        return c;
    };
    test::ScriptedAnswerer answers;
    is->NewTempPaymentHeader();
    ASSERT_TRUE(is->IssueAfterPayment(pay(*is), false)) << answers.texts().join(u'|').toStdString();
    // The deduction that paid is final; another pending one is left as it was.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GCard_TAction WHERE TA_NU = 1 AND TA_IsCommit = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GCard_TAction WHERE TA_NU = 2 AND TA_IsCommit = 0"), 1);
}

// A refused automatic issue leaves its working invoice in place, and the cashier may simply try
// again with the same object. The second attempt must replace the cash row of the first; two rows
// would make the invoice paid twice over.
TEST_P(Issue, AutomaticIssueTwiceLeavesOneCashRow)
{
    const qint64 id = invoice(*localStore, {{"0002", "1", "500000"}});
    auto is = issuer(*localStore, id);
    // Without the sale heading the first attempt is refused. It is put back below, so the second
    // attempt differs only in what the first one left behind.
    year().execute(QStringLiteral("UPDATE AutoCode SET Acc_FO = NULL"));
    {
        // The inner scope ends this answerer before the next one is created for the second
        // attempt.
        test::ScriptedAnswerer answers;
        EXPECT_FALSE(is->AutoIssue(false));
    }
    year().execute(QStringLiteral("UPDATE AutoCode SET Acc_FO = '6101'"));
    test::ScriptedAnswerer answers;
    ASSERT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_Vajh"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM D_Retail"), 1);
    EXPECT_EQ(workingRows(), 0);
}

TEST_P(Issue, AFailedCopyLeavesNothingOnTheServer)
{
    const qint64 id = invoice(*localStore, {{"0002", "1", "500000"}});
    // An addition the server does not know.
    local.execute(
        QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price) VALUES (%1, 99, 5000)").arg(id));
    auto is = issuer(*localStore, id);
    // The failed copy is measured against this count, so lines that were on the server beforehand
    // do not matter.
    const int serverLines = count("SELECT COUNT(*) FROM TmpDFactor");
    test::ScriptedAnswerer answers;
    // An automatic issue of a local invoice copies it to the server before storing it. The
    // addition number 99 makes that copy fail part way, and the lines and payments already copied
    // must be gone again afterwards.
    EXPECT_FALSE(is->AutoIssue(false));
    EXPECT_TRUE(answers.texts().contains(InvoiceTexts::ItemFailed));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDFactor"), serverLines);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDVajh"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 0);
}

// Repeats by hand the steps of a local issue up to the stored invoice and leaves out the clearing
// of the local rows. A new issuer then has to recognise the sale, take over its number and finish
// the clearing without storing it again.
TEST_P(Issue, AnInvoiceIssuedBeforeAStopIsNotIssuedAgain)
{
    const qint64 id = invoice(*localStore, {{"0002", "1", "500000"}});
    auto is = issuer(*localStore, id);
    // The program stops after the server stored the invoice, before the local rows went.
    is->NewTempPaymentHeader();
    ASSERT_TRUE(is->AddAutoCashPayment());
    // The copy leaves the ids of the server's working invoice and payment in the issuer, and the
    // stored procedure below is called with these. It must therefore run first.
    ASSERT_TRUE(CopyLocalInvoiceToServer(*is, local));
    StoredProc sp(year(), QStringLiteral("Sodore_F_Store;1"));
    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("F_TmpID")) = qlonglong(is->LastSErverTmpFactorID);
    sp.param(QStringLiteral("V_TmpID")) = qlonglong(is->LastTmpFactorVajhID);
    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    sp.execProc();
    // Negative answers are refusals, so anything from 0 up means the invoice was stored.
    ASSERT_GE(sp.returnValue(), 0);

    // A fresh issuer stands for the restarted program: it knows the local invoice and, set by
    // hand, the payment header, but none of the server's ids.
    auto again = issuer(*localStore, id);
    again->TmpFactorVajhID = is->TmpFactorVajhID;
    test::ScriptedAnswerer answers;
    // The issue is done: only "already issued" shows, and the window moves on.
    EXPECT_TRUE(again->AutoIssue(false));
    EXPECT_TRUE(again->issuedBefore);
    // The query has no filter and relies on there being a single invoice; the count below confirms
    // it.
    EXPECT_EQ(again->R_Nu, count("SELECT R_Nu FROM H_Retail"));
    EXPECT_EQ(answers.texts(),
              QStringList{CopyTexts::AlreadyIssued + QString::number(again->R_Nu)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 1);
    // The second attempt also did the clearing that the stop had prevented, this time counted in
    // the local database.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor", &local), 0);
}

TEST_P(Issue, StationsIssuingAtOnceGetUniqueGapFreeNumbers)
{
    // Makes 24 sales in all, prepared one after another so that only the issuing itself runs in
    // parallel.
    constexpr int stations = 8, each = 3;
    std::vector<qint64> ids;
    for (int i = 0; i < stations * each; ++i) {
        const qint64 id = invoice(*serverStore, {{"0002", "1", "500000"}});
        auto is = issuer(*serverStore, id);
        is->NewTempPaymentHeader();
        ASSERT_TRUE(is->AddAutoCashPayment());
        // Ids are stored in pairs: the invoice at an even index and its payment header right after
        // it.
        ids.push_back(id);
        ids.push_back(is->TmpFactorVajhID);
    }
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int s = 0; s < stations; ++s)
        threads.emplace_back([&, s] {
            try {
                // Each thread has a connection of its own, so the issues meet in the database as
                // separate sessions, the way stations do.
                auto c = inst().newYearConnection();
                for (int k = 0; k < each; ++k) {
                    // Gives every station its own block of pairs. Station 2 in its round 1 gets (2
                    // * 3 + 1) * 2 = 14 and uses ids[14] and ids[15], so no two threads issue the
                    // same invoice.
                    const size_t n = size_t((s * each + k) * 2);
                    StoredProc sp(*c, QStringLiteral("Sodore_F_Store;1"));
                    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
                    sp.param(QStringLiteral("F_TmpID")) = qlonglong(ids[n]);
                    sp.param(QStringLiteral("V_TmpID")) = qlonglong(ids[n + 1]);
                    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
                    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
                    sp.execProc();
                    if (sp.returnValue() < 0)
                        ++failures;
                }
            } catch (const std::exception&) {
                // An exception that left the thread function would end the whole process, so it is
                // counted like a refusal and reported after the join.
                ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    const int n = stations * each;
    // With numbering from 1, 24 distinct numbers whose highest is 24 leave no room for a gap or a
    // repeat. The daily number is checked by the distance from lowest to highest, 23, which does
    // not assume where it starts.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT R_Nu) FROM H_Retail"), n);
    EXPECT_EQ(count("SELECT MAX(R_Nu) FROM H_Retail"), n);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT R_NuOnDAte) FROM H_Retail"), n);
    EXPECT_EQ(count("SELECT MAX(R_NuOnDAte) - MIN(R_NuOnDAte) FROM H_Retail"), n - 1);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT M_Num) FROM HeadS"), n);
    EXPECT_EQ(count("SELECT MAX(M_Num) FROM HeadS"), n);
    // The sales' warehouse documents too, and the counters end where the numbers do.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT NuGhabz) FROM H_Ghabz WHERE NuGhabz > 0"), n);
    EXPECT_EQ(count("SELECT MAX(NuGhabz) FROM H_Ghabz"), n);
    // The counter must stand at the last number given out; if it were behind, the next sale would
    // receive a number already in use.
    EXPECT_EQ(count("SELECT LastNum FROM Retail_NumLock WHERE Id = 1"), n);
    EXPECT_EQ(count("SELECT LastNum FROM Ghabz_NumLock"), n);
}

TEST_P(Issue, ShortGoodsAreProducedFromTheirFormulaNumberedFrom1001)
{
    // The formula makes 2 of product 0029 from 5 of 0001 and 0.5 of 0004. With 3 wanted and 2 in
    // stock, 1 is short, so the need is 5 * 1 / 2 = 2.5 and 0.5 * 1 / 2 = 0.25.
    year().execute(QStringLiteral("INSERT INTO KalaSector (MasterCode, MasterRate, SectorCode, "
                                  "SectorACode, SectorRate, changekind) VALUES ('0029', 2, "
                                  "'0001', '001', 5, 'TO'), ('0029', 2, '0004', '001', 0.5, "
                                  "'TO')"));
    year().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 2 WHERE K_Code = '0029'"));
    // Marks 0004 as weighed, so its quarter is kept as it is. Goods 0001 stay a counted material,
    // whose need is rounded to whole pieces.
    year().execute(QStringLiteral("UPDATE KalaId SET Point_Flag = 1 WHERE K_Code = '0004'"));
    const Quantity m1 = stock("0001"), m4 = stock("0004");
    const int headers = count("SELECT COUNT(*) FROM TmpHFactor");
    // Without the headings of goods in conversion the production is refused, nothing stored.
    {
        // The refused attempt must not use up a number: the message already names 1001, and the
        // first successful production below receives 1001 again.
        test::ScriptedAnswerer answers;
        ProduceShortKala(year(),
                         {QStringLiteral("0029"), QStringLiteral("001"), qty("3"), qty("2")});
        EXPECT_EQ(answers.texts(), QStringList{ProductionAnswerText(-22, 1001, 0)});
        EXPECT_EQ(count("SELECT COUNT(*) FROM ManFKala"), 0);
        EXPECT_EQ(stock("0001"), m1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), headers);
    }
    year().execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                  "Has_Child) VALUES ('1105', 'موجودی کالا', 4, 0), ('1107', "
                                  "'کالای در جریان تبدیل', 4, 0)"));
    year().execute(QStringLiteral("UPDATE AutoCode SET Acc_Tabdil_Mojodi = '1107', "
                                  "Acc_Tabdil_Ersal = '1105', Acc_Tabdil_Daryaft = '1105'"));
    // The materials were bought at 1,000 a unit, so they have a cost.
    db::Query(year(), QStringLiteral("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, "
                                     "Kr_In, Kr_Price) VALUES ('0001', '001', :D, 'KH', 1000, "
                                     "1000), ('0004', '001', :D, 'KH', 1000, 1000)"))
        .bind(QStringLiteral("D"), QDateTime(QDate(2020, 1, 1), QTime(0, 0)))
        .exec();
    for (int n : {1001, 1002}) {
        SCOPED_TRACE(n);
        // The stock is read afresh and is 2 in both rounds, so each round produces exactly one and
        // brings the product to the 3 that were wanted.
        ProductionRequest r{QStringLiteral("0029"), QStringLiteral("001"), qty("3"), stock("0029")};
        test::ScriptedAnswerer answers;
        const Quantity after = ProduceShortKala(year(), r);
        EXPECT_EQ(after, qty("3"));
        // The production's voucher: the materials' cost into the goods in conversion and on
        // into the product's receipt, balanced, its number in the message.
        const QByteArray voucher = QStringLiteral("SELECT H.M_Num FROM ManFKala M JOIN HeadS H ON "
                                                  "H.A_Num = M.Sanad_Num WHERE M.Nu_ManF = %1")
                                       .arg(n)
                                       .toUtf8();
        const int sanad = count(voucher.constData());
        EXPECT_GT(sanad, 0);
        EXPECT_EQ(answers.texts(), QStringList{ProductionAnswerText(n, n, sanad)});
        // The two defaults differ on purpose. If the voucher had no rows the result would be -1 -
        // 0 = -1, so a missing voucher fails the comparison with zero instead of looking balanced.
        const QByteArray sides = QStringLiteral("SELECT COALESCE(SUM(BEDEH), -1) - "
                                                "COALESCE(SUM(BESTAN), 0) FROM Sanad WHERE Num = "
                                                "(SELECT Sanad_Num FROM ManFKala WHERE Nu_ManF = "
                                                "%1)")
                                     .arg(n)
                                     .toUtf8();
        EXPECT_EQ(amount(sides.constData()), Currency());
        const QByteArray through = QStringLiteral("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = "
                                                  "'1107' AND Num = (SELECT Sanad_Num FROM "
                                                  "ManFKala WHERE Nu_ManF = %1)")
                                       .arg(n)
                                       .toUtf8();
        // A voucher could balance without passing through the conversion heading at all, so a
        // positive amount on 1107 is required as well.
        EXPECT_GT(amount(through.constData()), Currency());
        EXPECT_EQ(count("SELECT MAX(Nu_ManF) FROM ManFKala"), n);
        EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), headers);
        // Puts the product back to 2, so that the next round is short by one again; after the last
        // round it matches the stock given to the final request.
        year().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 2 WHERE K_Code = '0029'"));
    }
    // Half of 5 is 2 (to even) for the counted material, a quarter of the weighed one.
    EXPECT_EQ(stock("0001"), m1 - qty("4"));
    // Two productions took 0.25 each of the weighed material, and 2 each of the counted one.
    EXPECT_EQ(stock("0004"), m4 - qty("0.5"));
    // A material short of stock stops before anything is registered.
    year().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 1 WHERE K_Code = '0001'"));
    test::ScriptedAnswerer answers;
    ProduceShortKala(year(), {QStringLiteral("0029"), QStringLiteral("001"), qty("3"), qty("2")});
    // Only the two earlier productions remain: 1 piece of 0001 is less than the 2 needed, and the
    // single message is about the material.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ManFKala"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), headers);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().at(0).startsWith(QStringLiteral("كالاي مصرفي ")));
}

// Applies to the TEST_P cases of the fixture only. The tests after it are plain functions on
// values and use no database.
TAVRIK_INSTANTIATE_DB_TEST(Issue);

// The need is rate * shortfall / yield. A counted material is rounded to whole pieces with halves
// going to the even number, but never down to nothing, while a weighed one keeps its fraction.
TEST(ShortGoods, MaterialNeedRoundsAsTheFormulaSays)
{
    struct Case
    {
        const char *rate, *shortfall, *yield;
        bool weighed;
        const char* need;
    } cases[] = {
        {"5", "1", "2", false, "2"},      // 2.5 to even
        {"3", "1", "2", false, "2"},      // 1.5 to even
        {"0.25", "3", "1", true, "0.75"}, // weighed: kept
        {"1", "1", "10", false, "1"},     // 0.1 rounds to 0, taken as 1
        {"7", "4", "2", false, "14"},
        {"100000000", "100000", "3", false, "3333333333333"}, // a large formula stays exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto q = [](const char* s) { return *Quantity::parse(QString::fromLatin1(s)); };
        EXPECT_EQ(MaterialNeed(q(c.rate), q(c.shortfall), q(c.yield), c.weighed), q(c.need));
    }
}

// The price is rounded up at the fourth decimal, so 1000 over 3 gives 333.3334 and the quantity
// made never carries less than the materials cost. A quantity of 0 answers 0 instead of dividing.
TEST(ShortGoods, TheProductPriceIsTheMaterialsOverTheQuantityMadeUpward)
{
    struct Case
    {
        const char *materials, *made, *price;
    } cases[] = {
        {"1000", "3", "333.3334"},
        {"1000", "4", "250"},
        {"0", "2", "0"},
        {"1000", "0", "0"},
        {"999999999999", "0.001", "999999999999000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.materials);
        EXPECT_EQ(ProductUnitPrice(*Currency::parse(QString::fromLatin1(c.materials)),
                                   *Quantity::parse(QString::fromLatin1(c.made))),
                  *Currency::parse(QString::fromLatin1(c.price)));
    }
}

TEST(LocalCopyLines, MergeOnlyWhenTheirSumsMergeExactly)
{
    // Builds a line whose warehouse is fixed and whose name equals its code, so that two lines
    // differ only in the arguments given and a case shows exactly which difference keeps them
    // apart.
    auto line = [](const char* code, const char* q, const char* price, const char* discount,
                   bool weighed = false) {
        CopyLine l;
        l.A_Code = QStringLiteral("001");
        l.K_Code = QString::fromLatin1(code);
        l.K_Name1 = l.K_Code;
        l.K_Qty1 = *Quantity::parse(QString::fromLatin1(q));
        l.Price = *Currency::parse(QString::fromLatin1(price));
        l.Takhfif = *Currency::parse(QString::fromLatin1(discount));
        l.weighed = weighed;
        return l;
    };
    // Merging must not change an amount. Two lines of 1234.5 are each rounded alone, giving 2470
    // upward or 2468 to even, while one merged line comes to exactly 2469; they therefore stay
    // apart. At 5000 nothing is rounded, and three discounts of 1000 simply add to 3000.
    struct Case
    {
        const char* what;
        QList<CopyLine> in;
        QStringList out; // quantity/discount of each line written
    } cases[] = {
        {"three alike become one",
         {line("A", "1", "5000", "1000"), line("A", "1", "5000", "1000"),
          line("A", "1", "5000", "1000")},
         {QStringLiteral("3/3000")}},
        {"other discounts stay apart",
         {line("A", "1", "5000", "1000"), line("A", "1", "5000", "500")},
         {QStringLiteral("1/1000"), QStringLiteral("1/500")}},
        {"weighed lines stay apart",
         {line("A", "0.5", "5000", "0", true), line("A", "0.5", "5000", "0", true)},
         {QStringLiteral("0.5/0"), QStringLiteral("0.5/0")}},
        {"halves that would round once stay apart",
         {line("A", "1", "1234.5", "0"), line("A", "1", "1234.5", "0")},
         {QStringLiteral("1/0"), QStringLiteral("1/0")}},
        {"other goods stay apart",
         {line("A", "1", "5000", "0"), line("B", "1", "5000", "0")},
         {QStringLiteral("1/0"), QStringLiteral("1/0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got;
        // The expected list also fixes the order of the lines, since the texts are compared
        // position by position.
        for (const CopyLine& l : ConsolidateLines(c.in))
            got << l.K_Qty1.toString() + u'/' + l.Takhfif.toString();
        EXPECT_EQ(got, c.out);
    }
}

// The program's stop points do nothing whatever the environment says: only the crash tests'
// own programs, which link a definition of their own, can be stopped at a step.
TEST(StopPoints, TheProgramNeverStopsAtANamedStep)
{
    qputenv("TAVRIK_ISSUE_STOP", "issue-written");
    // The flag is shared and captured by value because the thread is detached: should it hang at
    // the step, it outlives the test and must not refer to a local variable that is gone.
    auto passed = std::make_shared<std::atomic<bool>>(false);
    std::thread([passed] {
        database::IssueStopPoint("issue-written");
        *passed = true;
    }).detach();
    // Waits at most 500 * 10 ms, about five seconds, and leaves as soon as the flag is set.
    // Joining the thread instead would hang the whole run in the very case the test is to report.
    for (int i = 0; i < 500 && !*passed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Cleared before the check, so that tests running later in the same process do not inherit the
    // setting.
    qunsetenv("TAVRIK_ISSUE_STOP");
    EXPECT_TRUE(*passed) << "a library stops at a named step";
}

} // namespace
