// The review of issued counter invoices on both engines: the number box's refusals, the own
// and all filters, the navigation, the shown header and buttons by capability, the reprint,
// and the correction and deletion steps with every answer of their procedures (driven through
// small stand-ins of the procedures where a test is about the window's answer handling), and
// what a save writes of the working copy's payment.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/login_setup.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/RetailReview.h"
#include "retail/procedures/retail_correction.h"
#include "retail/ui/UFRetail_NE.h"
#include "tests/retail/test_issue_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;
using db::Value;
using tavrik::retail::ui::TFRetail_NE;

namespace {

// ---- Rules without a database ------------------------------------------------------------

TEST(ReviewNumber, TheNumberBoxTakesPositive32BitNumbersInAnyDigits)
{
    // Each row is one input with the outcome it must give. A refusal, the empty flag and the
    // not-a-number flag exclude one another, and a row with none of the three is an accepted
    // number.
    struct Case
    {
        const char* text;
        int number;
        // Points at the expected text; null stands for no refusal and is compared as an empty
        // string below.
        const QString* refusal;
        bool empty, notANumber;
    } cases[] = {
        {"2147483647", 2147483647, nullptr, false, false},
        {"2147483648", 0, &ReviewTexts::NumberTooLarge, false, false},
        {"0", 0, &ReviewTexts::NumberNotPositive, false, false},
        {"-3", 0, &ReviewTexts::NumberNotPositive, false, false},
        {"۱۲", 12, nullptr, false, false},
        {"٣٤", 34, nullptr, false, false},
        {" 7 ", 7, nullptr, false, false},
        {"", 0, nullptr, true, false},
        {"12a", 0, nullptr, false, true},
        {"1.5", 0, nullptr, false, true},
        {"99999999999999999999", 0, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The texts hold Persian and Arabic digits as UTF-8 bytes, so they have to be decoded as
        // UTF-8 to reach the reader as digits.
        const LookupNumber n = ReadLookupNumber(QString::fromUtf8(c.text));
        EXPECT_EQ(n.empty, c.empty);
        EXPECT_EQ(n.notANumber, c.notANumber);
        // An empty or unreadable text must leave the refusal empty and show in its flag alone; the
        // caller words the message for unreadable text itself.
        EXPECT_EQ(n.refusal, c.refusal ? *c.refusal : QString());
        // A refused value does not leak out: for -3 and 2147483648 the number stays 0, so a caller
        // that overlooks the refusal cannot look up a wrong invoice.
        EXPECT_EQ(n.number, c.number);
    }
}

TEST(ReviewNavigation, TheBarStopsAtBothEndsAndStartsFromTheFirstNumber)
{
    // Gaps between the numbers matter here: Next from 5 must give 9, the next entry of the list,
    // and not 6.
    const QList<int> list{3, 5, 9};
    struct Case
    {
        // No value means that no invoice is shown yet. The position then counts as the first entry
        // and the move is applied from there, so Next gives 5, the second entry, and Prior stays
        // on 3.
        std::optional<int> current;
        NavMove move;
        int to;
    } cases[] = {
        {std::nullopt, NavMove::Next, 5}, {std::nullopt, NavMove::Prior, 3},
        {std::nullopt, NavMove::Last, 9}, {9, NavMove::Next, 9},
        {3, NavMove::Prior, 3},           {5, NavMove::Next, 9},
        {5, NavMove::Prior, 3},           {4, NavMove::Next, 5}, // not in the list: from the first
        {9, NavMove::First, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.value_or(0));
        EXPECT_EQ(NavigateNumber(list, c.current, c.move), c.to);
    }
    // With an empty list there is nothing to go to, so the answer is no number at all, even though
    // a current number is given.
    EXPECT_EQ(NavigateNumber({}, 3, NavMove::Next), std::nullopt);
}

// ---- The database half -------------------------------------------------------------------

class Review : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the statements below already use the year
        // database and the temporary directory.
        IssueDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        // Cashier 8 exists so that one invoice belongs to somebody else. The name shown for a
        // cashier comes from Chr_Famil, which is why tests expect these family names.
        exec(year(), "INSERT INTO Cashier (Chr_Code, Chr_Name, Chr_Famil, Chr_AccCode) VALUES "
                     "('8', 'دیگر', 'صندوقدار دوم', '1104')");
        exec(year(), "UPDATE Cashier SET Chr_Famil = 'رضایی' WHERE Chr_Code = '7'");
        // These globals outlive a single test, and some tests change them, so each set-up puts
        // them back to known values before any invoice is issued.
        app::ActiveCashCode = QStringLiteral("1");
        app::ActiveCashierCode = QStringLiteral("7");
        app::CashDefaultAnbarCode = QStringLiteral("001");
        // Tests start with all capabilities granted and take away the one they are about.
        app::CashierCapability.fill(true);
        app::Opt = app::TOptionValues();
        app::ActiveYearEditable = true;
        app::ServerSHDate = QStringLiteral("1403/01/15");
        // The date is derived from the solar text so that the two cannot disagree: 1403/01/15 is 3
        // April 2024.
        app::ServerDate = SolarTextToDateTime(app::ServerSHDate);
        // Three invoices: two of cashier 7, one of cashier 8, all at station 1.
        rNu1 = sale("7", {{"0001", "2", "720000"}});
        // The totals the tests rely on follow from these lines: 2 x 720,000 = 1,440,000 for the
        // first invoice, 500,000 for this one, and 720,000 + 500,000 = 1,220,000 for the third.
        rNu2 = sale("8", {{"0002", "1", "500000"}});
        rNu3 = sale("7", {{"0001", "1", "720000"}, {"0002", "1", "500000"}});
    }
    void TearDown() override
    {
        // The log lies in the fixture's temporary directory, so its name is cleared before the
        // base class tears down.
        app::setErrorLogFileName(QString());
        app::ActiveYearEditable = false;
        IssueDbTest::TearDown();
    }
    // An issued invoice of a named customer paid in cash.
    int sale(const char* cashier, std::initializer_list<Goods> goods)
    {
        // The goods go into a working invoice first; the issuer then turns that into an issued
        // one, and the id here is the working invoice's, not the final number.
        const qint64 id = invoice(*serverStore, goods);
        auto is = issuer(*serverStore, id);
        // Overrides the cashier after the issuer is made, which is how one fixture gets invoices
        // of two cashiers at the same station.
        is->station.cashierCode = QString::fromLatin1(cashier);
        is->customer.guyCode = QStringLiteral("2");
        is->customer.bestanAcc = QStringLiteral("11030001");
        test::ScriptedAnswerer answers;
        // The scripted answerer stands in for the message boxes; its collected texts are printed
        // when the issue fails, since they say why it was refused.
        EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        // Tests use the number the issue gave and never a literal one, so they do not depend on
        // where the numbering starts.
        return is->R_Nu;
    }
    // Builds a shown window whose outside effects are redirected into the fixture: the counter
    // condition is met, activity kinds go to activity and receipts go to prints. The correction's
    // procedures stay the real ones until a test calls standIns.
    std::unique_ptr<TFRetail_NE> window()
    {
        auto w = std::make_unique<TFRetail_NE>(nullptr, year());
        w->correction().counterCondition = [] { return true; };
        w->correction().logActivity = [this](int kind) { activity << kind; };
        w->printReceipt = [this](const QString& nu, bool repeated, const QString& date) {
            // One receipt becomes one text, for example "5|1|date" for a repeated print of invoice
            // 5, so a single comparison covers the number, the flag and the date.
            prints << nu + u'|' + QString::number(repeated) + u'|' + date;
        };
        // The window must really be shown, because several tests read isVisible to tell whether an
        // action closed it.
        w->show();
        return w;
    }
    void lookUp(TFRetail_NE& w, int rNu)
    {
        // Setting the text does not look anything up; the Return key does, so the helper takes the
        // same path as a cashier at the keyboard.
        w.Edit1->setText(QString::number(rNu));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
    }
    // A working copy of an issued invoice as the server's copy makes it: the header with the
    // issued lines, through the server store.
    qint64 copyOf(int rNu)
    {
        const qint64 id = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
        Query q(year(), QStringLiteral("SELECT A_Code, K_Code, K_Qty1, Price, Sum_Takhfif, Tax "
                                       "FROM D_Retail WHERE R_Nu = :R ORDER BY RowId"));
        q.bind(QStringLiteral("R"), rNu).exec();
        // The lines are collected first and inserted after the query is closed, so no write runs
        // on the connection while this result is still being read.
        QList<LineValues> lines;
        while (q.next()) {
            LineValues v;
            v.A_Code = q.at(0).toString();
            v.K_Code = q.at(1).toString();
            // The query reads no goods name, so the code fills that field; nothing in these tests
            // checks the name.
            v.K_Name1 = v.K_Code;
            v.K_Qty1 = q.at(2).toQuantity();
            v.Price = q.at(3).toCurrency();
            v.Takhfif = q.at(4).toCurrency();
            v.K_Tax = q.at(5).toCurrency();
            lines << v;
        }
        q.close();
        for (const LineValues& v : lines)
            serverStore->insertLine(id, v);
        // The copy was created with a date of its own; it takes the issued invoice's date here, as
        // a correction works on the original date.
        Query(year(), QStringLiteral("UPDATE TmpHFactor SET Tarikh_faktor = (SELECT R_Date FROM "
                                     "H_Retail WHERE R_Nu = :R) WHERE Id = :Id"))
            .bind(QStringLiteral("R"), rNu)
            .bind(QStringLiteral("Id"), qlonglong(id))
            .exec();
        return id;
    }
    // Stand-ins of the correction's procedures that record their calls.
    void standIns(RetailCorrection& c)
    {
        // 1 is the sole answer that permits the edit. The raw value is passed along too, since the
        // refusal text is chosen by it.
        c.callCanEdit = [this](int rNu) {
            calls << QStringLiteral("CanED_Factor %1").arg(rNu);
            return RetailCorrection::CanEdit{canEditRv == 1, canEditRv};
        };
        c.callCreateView = [this](int rNu) {
            calls << QStringLiteral("Create_View_Retail %1").arg(rNu);
            // 1 is a switch here and not an id: it makes a real working copy and returns that
            // copy's id. Other values are handed back as they are, to play a refusal.
            return createViewRv == 1 ? int(copyOf(rNu)) : createViewRv;
        };
        c.callCorrection = [this](int rNu, qint64 tmp, qint64 vajh) {
            calls << QStringLiteral("Correction_F_Store %1 %2 %3").arg(rNu).arg(tmp).arg(vajh);
            // The discount is read at the moment of the call, because a successful save closes the
            // window and deletes the working header, after which it could not be read.
            discountAtSave = Query::scalar(year(),
                                           QStringLiteral("SELECT Un_Takhfif FROM TmpHFactor "
                                                          "WHERE Id = :Id"),
                                           {{QStringLiteral("Id"), Value(qlonglong(tmp))}})
                                 .toCurrency();
            return correctionRv;
        };
        c.callDelete = [this](int rNu) {
            calls << QStringLiteral("Del_F_Store %1").arg(rNu);
            return deleteRv;
        };
    }
    int rNu1 = 0, rNu2 = 0, rNu3 = 0;
    // The defaults are the successful answers; 12 plays the voucher number a stored correction
    // returns. A test overrides the one it is about.
    int canEditRv = 1, createViewRv = 1, correctionRv = 12, deleteRv = 1;
    QStringList calls, prints;
    Currency discountAtSave;
    // The kinds logged by the window: 2 after a stored correction and 3 after a deletion.
    QList<int> activity;
};

TEST_P(Review, TheOwnFilterFindsOnlyThisCashiersInvoicesAtThisStation)
{
    // The fields are whether to restrict to the own invoices, then the cashier and the station
    // that this restriction uses.
    const ReviewFilter own{true, QStringLiteral("7"), QStringLiteral("1")};
    const ReviewFilter all{false, QStringLiteral("7"), QStringLiteral("1")};
    EXPECT_EQ(SequenceNumbers(year(), own), (QList<int>{rNu1, rNu3}));
    // The filter still names cashier 7, yet the invoice of cashier 8 is included, so the code has
    // no effect once the restriction is off.
    EXPECT_EQ(SequenceNumbers(year(), all), (QList<int>{rNu1, rNu2, rNu3}));
    // The own filter guards the single look-up as well as the list: a number typed by hand does
    // not get around it.
    EXPECT_FALSE(LoadIssuedHeader(year(), rNu2, own));
    // The right cashier at another station is not enough; both have to match.
    EXPECT_FALSE(LoadIssuedHeader(year(), rNu1, {true, QStringLiteral("7"), QStringLiteral("2")}));
    const std::optional<IssuedHeader> h = LoadIssuedHeader(year(), rNu2, all);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->cashierName, QStringLiteral("صندوقدار دوم"));
    EXPECT_EQ(h->G_Code, QStringLiteral("2"));
    // Cashier 8 has one invoice, so this condition picks exactly the header loaded above.
    EXPECT_EQ(h->payable(), amount("SELECT Tot_Price FROM H_Retail WHERE Cashier_Code = '8'"));
    // The goods sum is taken with the tax added and the discount removed, so the three stored
    // columns have to stay consistent with it.
    EXPECT_EQ(h->goodsSum(), h->SumPrice + h->Sum_Tax - h->SumTakhfif);
    EXPECT_GT(h->Hv_Nu, 0);
    EXPECT_GT(IssueDocumentId(year(), *h), 0);
    // Paid in full at the issue, but not settled with the cashier yet.
    EXPECT_FALSE(h->IS_Paid);
}

TEST_P(Review, TheWindowLooksUpShowsAndRefuses)
{
    // The answerer is created before the window so that every message box of the test is recorded
    // instead of waiting for a user.
    test::ScriptedAnswerer answers;
    auto w = window();
    // Nothing looked up yet: no date; a failed look-up shows the empty date (below).
    EXPECT_TRUE(w->Ed_Date->text().isEmpty());
    lookUp(*w, rNu3);
    // Asserted rather than expected, because the lines below dereference the header.
    ASSERT_TRUE(w->shownHeader());
    EXPECT_EQ(w->shownHeader()->R_Nu, rNu3);
    EXPECT_TRUE(w->hasLines());
    EXPECT_EQ(w->Ed_Cashier->text(), QStringLiteral("رضایی"));
    EXPECT_EQ(w->buyer().accCode, QStringLiteral("11030001"));
    // 720,000 + 500,000, grouped by thousands and followed by the currency name.
    EXPECT_EQ(w->Ed_TotPrice->text(), QStringLiteral("1,220,000ريال"));
    EXPECT_FALSE(w->Ed_Date->text().isEmpty());
    EXPECT_TRUE(w->Btn_Edit->isEnabled());
    // Saving belongs to a correction, so it stays closed while an invoice is merely being viewed.
    EXPECT_FALSE(w->Btn_Save->isEnabled());
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();

    // Another cashier's invoice is not found among my invoices, and the window is reset.
    lookUp(*w, rNu2);
    // value(0) gives an empty text when no message was shown, so a missing message fails the
    // comparison instead of breaking the test.
    EXPECT_EQ(answers.texts().value(0), ReviewTexts::NotFound);
    // A failed look-up must not leave the former invoice on screen, or a later action could hit an
    // invoice other than the one typed.
    EXPECT_FALSE(w->shownHeader());
    EXPECT_FALSE(w->hasLines());
    EXPECT_EQ(w->Ed_TotPrice->text(), QStringLiteral("0ريال"));
    EXPECT_EQ(w->Ed_Date->text(), QStringLiteral("1300/00/00"));
    // Among all invoices it is: a work report of several cashiers asks for them.
    w->setAmongAll(true);
    EXPECT_TRUE(w->RB_All->isChecked());
    lookUp(*w, rNu2);
    ASSERT_TRUE(w->shownHeader());
    EXPECT_EQ(w->shownHeader()->R_Nu, rNu2);

    // The earlier not-found message is dropped, so the list below holds just the three refusals in
    // the order they are typed.
    answers.clear();
    // One text for each way of refusing: too large, not positive and unreadable. The last one's
    // message quotes the typed text.
    for (const char* text : {"2147483648", "0", "x1"}) {
        w->Edit1->setText(QString::fromLatin1(text));
        QTest::keyClick(w->Edit1, Qt::Key_Return);
    }
    EXPECT_EQ(answers.texts(),
              (QStringList{ReviewTexts::NumberTooLarge, ReviewTexts::NumberNotPositive,
                           QStringLiteral("'x1' is not a valid integer value")}));
}

TEST_P(Review, ButtonsFollowTheCashiersCapabilitiesAndTypingDisablesThem)
{
    struct Case
    {
        // 9 governs printing, 10 deleting and 11 correcting. Each row removes one and expects the
        // other two buttons to stay enabled.
        int off; // the capability taken away
        bool print, del, edit;
    } cases[] = {{9, false, true, true}, {10, true, false, true}, {11, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        app::CashierCapability.fill(true);
        // CapabilityFlag turns the capability's number into its place in the array; the number
        // itself must not be used as the index.
        app::CashierCapability[std::size_t(app::CapabilityFlag(c.off))] = false;
        test::ScriptedAnswerer answers;
        auto w = window();
        lookUp(*w, rNu1);
        EXPECT_EQ(w->Btn_Print->isEnabled(), c.print);
        EXPECT_EQ(w->Btn_Delete->isEnabled(), c.del);
        EXPECT_EQ(w->Btn_Edit->isEnabled(), c.edit);
        w->Edit1->setFocus();
        // Typing changes the number without looking it up, so the box no longer matches the shown
        // invoice. Print and Edit close at once.
        QTest::keyClick(w->Edit1, Qt::Key_1);
        EXPECT_FALSE(w->Btn_Print->isEnabled());
        EXPECT_FALSE(w->Btn_Edit->isEnabled());
        // Delete does not react to typing: it keeps the state the capability gave it.
        EXPECT_EQ(w->Btn_Delete->isEnabled(), c.del);
    }
}

TEST_P(Review, NavigationKeysWalkMyInvoices)
{
    // No message may appear during the walk: reaching either end is not an error.
    test::ScriptedAnswerer answers;
    auto w = window();
    // Page Up moves to the next number and Page Down to the prior one. My invoices are the first
    // and the third, so from an empty box Page Up lands on the third, the second entry of the
    // list.
    struct Step
    {
        Qt::Key key;
        int to;
    } steps[] = {{Qt::Key_PageUp, rNu3}, // from an empty box: the second number
                 {Qt::Key_PageUp, rNu3},
                 {Qt::Key_Home, rNu1},
                 {Qt::Key_PageDown, rNu1},
                 {Qt::Key_End, rNu3}};
    for (const Step& s : steps) {
        QTest::keyClick(w->Edit1, s.key);
        // The steps depend on each other, since each starts at the invoice the previous one
        // showed; the walk stops here if nothing is shown.
        ASSERT_TRUE(w->shownHeader());
        EXPECT_EQ(w->shownHeader()->R_Nu, s.to);
    }
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_P(Review, TheReprintAsksAndPrintsWithTheInvoicesDateAndTheRepeatedFlag)
{
    auto w = window();
    lookUp(*w, rNu1);
    // Taken from the shown header, so the test proves that the receipt carries the invoice's own
    // date and not today's.
    const QString date = w->shownHeader()->R_FDate;
    test::ScriptedAnswerer answers;
    // The answers are used up in order: No for F5 and Yes for Ctrl+P. This shows that both keys
    // ask and that a No prints nothing.
    answers.answerMessage(mrNo).answerMessage(mrYes);
    QTest::keyClick(w->Edit1, Qt::Key_F5);
    EXPECT_TRUE(prints.isEmpty());
    QTest::keyClick(w->Edit1, Qt::Key_P, Qt::ControlModifier);
    // The 1 in the middle is the repeated flag, which marks the receipt as a reprint.
    EXPECT_EQ(prints, QStringList{QString::number(rNu1) + QStringLiteral("|1|") + date});
    EXPECT_EQ(answers.texts(), (QStringList{ReviewTexts::AskReprint, ReviewTexts::AskReprint}));
}

TEST_P(Review, ACorrectionIsRefusedInOrderBeforeAnyProcedureWrites)
{
    struct Case
    {
        const char* what;
        // Runs after the look-up, so it changes the situation under a window that already shows
        // the invoice.
        std::function<void()> setUp;
        QString message;
        // The procedure calls expected, with a place for the invoice number. The lambda's fixture
        // numbers exist, but this table keeps the text generic and fills it in the loop.
        QStringList calls;
    };
    const QString canEd = QStringLiteral("CanED_Factor %1");
    // The rows follow the order of the checks. Capability, closed year and settlement are refused
    // with no procedure call; the other rows get as far as CanED_Factor and stop at its answer.
    const Case cases[] = {
        {"no capability 11",
         [] { app::CashierCapability[std::size_t(app::CapabilityFlag(11))] = false; },
         ReviewTexts::NoCorrectRight,
         {}},
        {"a closed year", [] { app::ActiveYearEditable = false; }, ReviewTexts::YearClosed, {}},
        {"settled after the look-up",
         [this] { exec(year(), "UPDATE H_Retail SET IS_Paid = 1"); },
         ReviewTexts::Settled,
         {}},
        {"a branch reference", [this] { canEditRv = -4; }, CanEditRefusalText(-4), {canEd}},
        {"a registered voucher", [this] { canEditRv = -3; }, CanEditRefusalText(-3), {canEd}},
        {"posted commissions", [this] { canEditRv = -2; }, CanEditRefusalText(-2), {canEd}},
        {"an answer no table lists",
         [this] { canEditRv = -9; },
         ReviewTexts::UnknownAnswerText(-9),
         {canEd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::CashierCapability.fill(true);
        app::ActiveYearEditable = true;
        canEditRv = 1;
        calls.clear();
        // Each case runs in its own transaction. Without the rollback, the row that marks invoices
        // as settled would make the cases after it fail with that message too.
        year().begin(false);
        test::ScriptedAnswerer answers;
        auto w = window();
        standIns(w->correction());
        lookUp(*w, rNu1);
        c.setUp();
        // Insert starts the correction, and it must reach the check even when the situation has
        // changed since the buttons were set.
        QTest::keyClick(w->Edit1, Qt::Key_Insert);
        EXPECT_EQ(answers.texts(), QStringList{c.message});
        QStringList expected;
        for (const QString& call : c.calls)
            expected << call.arg(rNu1);
        EXPECT_EQ(calls, expected);
        EXPECT_FALSE(w->isCorrecting());
        // A refusal comes before the copy is made, so no working header may be left behind.
        EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), 0);
        // The window goes before the rollback, so that anything its end writes still falls inside
        // the transaction.
        w.reset();
        year().rollback();
    }
}

TEST_P(Review, AFailedCopyResetsTheWindowAndOnlyAPositiveIdIsACopy)
{
    struct Case
    {
        int rv;
        // An answer's meaning belongs to its own procedure: -4 is a listed refusal of CanED_Factor
        // but unknown here. 0 is no copy either, as an id has to be positive.
        QString message;
    } cases[] = {{-5, CreateViewRefusalText(-5)},          {-3, CreateViewRefusalText(-3)},
                 {-2, CreateViewRefusalText(-2)},          {-1, CreateViewRefusalText(-1)},
                 {-4, ReviewTexts::UnknownAnswerText(-4)}, {0, ReviewTexts::UnknownAnswerText(0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rv);
        createViewRv = c.rv;
        test::ScriptedAnswerer answers;
        auto w = window();
        standIns(w->correction());
        lookUp(*w, rNu1);
        QTest::keyClick(w->Edit1, Qt::Key_Insert);
        EXPECT_EQ(answers.texts(), QStringList{c.message});
        EXPECT_FALSE(w->isCorrecting());
        // Unlike a refused check, a failed copy empties the window, and the date falls back to the
        // empty date.
        EXPECT_FALSE(w->hasLines());
        EXPECT_EQ(w->Ed_Date->text(), QStringLiteral("1300/00/00"));
        // The payment header belongs to a copy, so without a copy none may be created.
        EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHVajh"), 0);
    }
}

TEST_P(Review, StartingACorrectionMakesTheCopyAndItsPaymentAndClosingDeletesTheCopy)
{
    test::ScriptedAnswerer answers;
    auto w = window();
    standIns(w->correction());
    lookUp(*w, rNu3);
    QTest::keyClick(w->Edit1, Qt::Key_Insert);
    EXPECT_EQ(answers.texts(), QStringList{ReviewTexts::CorrectionMode});
    ASSERT_TRUE(w->isCorrecting());
    const qint64 tmp = w->correction().TmpNumber;
    EXPECT_EQ(w->L_TmpId->text(), QString::number(tmp));
    EXPECT_GT(w->correction().TmpFactorVajhID, 0);
    // Starting creates the payment header together with the copy; both ids have to be set before a
    // save can use them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHVajh"), 1);
    // The number is locked while correcting, since the working copy belongs to this one invoice
    // and another look-up would separate the two.
    EXPECT_TRUE(w->Edit1->isReadOnly());
    EXPECT_FALSE(w->cxHeader2->isEnabled());
    EXPECT_FALSE(w->Btn_Edit->isEnabled());
    // In a correction the print button takes a second role: it saves first and prints afterwards.
    EXPECT_EQ(w->Btn_Print->text(), ReviewTexts::SaveAndPrint);
    EXPECT_EQ(w->L_Items->text(), QStringLiteral("2"));
    // Nothing changed yet: saving stays closed; navigation keys do nothing.
    EXPECT_FALSE(w->Btn_Save->isEnabled());
    // Home would show the first invoice if navigation were still active; the header must stay on
    // the third.
    QTest::keyClick(w->Edit1, Qt::Key_Home);
    EXPECT_EQ(w->shownHeader()->R_Nu, rNu3);

    // A change of the lines opens saving.
    exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 3 WHERE K_Code = '0002'");
    // The line was changed directly in the database, so the window has to be told to read the
    // totals again; that is also when it decides whether saving opens.
    w->RefreshCorrectionTotals();
    EXPECT_TRUE(w->Btn_Save->isEnabled());
    EXPECT_TRUE(w->Btn_Print->isEnabled());
    // 720,000 + 3 x 500,000 = 2,220,000.
    EXPECT_EQ(w->Ed_TotPrice->text(), QStringLiteral("2,220,000ريال"));

    // Closing without a save deletes the working copy with its lines.
    w->close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDFactor"), 0);
}

TEST_P(Review, ValidationRefusesInOrder)
{
    // The rules are tested on the correction object alone: messages go to the answerer and the
    // focus to a callback, so no window is needed.
    RetailCorrection c(year());
    // The bounds of the solar year 1403. The first two rows lie one day outside either end.
    c.yearBegin = QDate(2024, 3, 20);
    c.yearEnd = QDate(2025, 3, 20);
    struct Case
    {
        // The values in order are the invoice date, whether there are lines, the buyer's account
        // and the typed number. Each refused row spoils one of them and keeps the rest valid.
        CorrectionInput in;
        QString message;
        ReviewFocus focus;
    } cases[] = {
        {{QDate(2024, 3, 19), true, QStringLiteral("x"), QStringLiteral("1")},
         ReviewTexts::DateBeforeYear,
         ReviewFocus::ScanBox},
        {{QDate(2025, 3, 21), true, QStringLiteral("x"), QStringLiteral("1")},
         ReviewTexts::DateAfterYear,
         ReviewFocus::ScanBox},
        {{QDate(2024, 5, 1), false, QStringLiteral("x"), QStringLiteral("1")},
         ReviewTexts::NothingToIssue,
         ReviewFocus::ScanBox},
        {{QDate(2024, 5, 1), true, QStringLiteral(" "), QStringLiteral("1")},
         ReviewTexts::ChooseParty,
         ReviewFocus::Buyer},
        {{QDate(2024, 5, 1), true, QStringLiteral("x"), QString()},
         ReviewTexts::TypeNumber,
         ReviewFocus::NumberBox},
        {{QDate(2024, 5, 1), true, QStringLiteral("x"), QStringLiteral("-1")},
         ReviewTexts::NegativeNumber,
         ReviewFocus::NumberBox},
        {{QDate(2024, 5, 1), true, QStringLiteral("x"), QStringLiteral("1")},
         QString(),
         ReviewFocus::None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message.toStdString());
        // A fresh answerer for each row, so that the texts hold the messages of this row alone.
        test::ScriptedAnswerer answers;
        QList<ReviewFocus> focused;
        c.focus = [&](ReviewFocus f) { focused << f; };
        // The focus is both returned and passed to the callback, and the two must agree.
        EXPECT_EQ(c.ValidateCorrection(k.in), k.focus);
        EXPECT_EQ(answers.texts(), k.message.isEmpty() ? QStringList() : QStringList{k.message});
        // A valid input must not move the focus at all, so the callback is not called with None
        // either.
        EXPECT_EQ(focused, k.focus == ReviewFocus::None ? QList<ReviewFocus>() : QList{k.focus});
    }
}

TEST_P(Review, EveryAnswerOfTheCorrectionIsShownWithItsFocusAndUnlistedOnesFail)
{
    struct Case
    {
        // The answer of the correction's procedure. Negative values are refusals; 0 and above are
        // success.
        int rv;
        ReviewFocus focus;
        // Five of the refusals concern a shortage and offer a list of the goods; null means that
        // the refusal offers none and asks nothing.
        const char* list; // the shortage list offered, answered Yes
    };
    std::vector<Case> cases = {
        {-40, ReviewFocus::Lines, nullptr},       {-26, ReviewFocus::ScanBox, nullptr},
        {-25, ReviewFocus::ScanBox, nullptr},     {-24, ReviewFocus::ScanBox, nullptr},
        {-23, ReviewFocus::ScanBox, nullptr},     {-22, ReviewFocus::Lines, nullptr},
        {-21, ReviewFocus::Lines, "LS_OnForosh"}, {-20, ReviewFocus::Lines, nullptr},
        {-18, ReviewFocus::Lines, nullptr},       {-17, ReviewFocus::Lines, "LE_OnForosh"},
        {-15, ReviewFocus::Lines, nullptr},       {-14, ReviewFocus::Lines, "LC_OnForosh"},
        {-13, ReviewFocus::Lines, "LM_OnForosh"}, {-12, ReviewFocus::Lines, "LK_OnForosh"},
        {-10, ReviewFocus::ScanBox, nullptr},     {-7, ReviewFocus::Lines, nullptr},
        {-4, ReviewFocus::Lines, nullptr},        {-3, ReviewFocus::ScanBox, nullptr},
        {-2, ReviewFocus::NumberBox, nullptr},    {-1, ReviewFocus::NumberBox, nullptr}};
    RetailCorrection c(year());
    standIns(c);
    c.R_Nu = rNu1;
    c.numberText = QString::number(rNu1);
    // Set here because no window exists to record the activity.
    c.logActivity = [this](int kind) { activity << kind; };
    QStringList lists;
    c.showShortageList = [&](const QString& kind, qint64) { lists << kind; };
    QList<ReviewFocus> focused;
    c.focus = [&](ReviewFocus f) { focused << f; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rv);
        correctionRv = k.rv;
        focused.clear();
        lists.clear();
        test::ScriptedAnswerer answers;
        // An answer is queued for rows with a question; the other rows show a plain message.
        if (k.list)
            answers.answerMessage(mrYes);
        // A value the procedure never returns here, so the check below proves that a refusal
        // leaves the caller's variable untouched.
        int voucher = -99;
        EXPECT_FALSE(c.SaveRetailCorrection(voucher));
        EXPECT_EQ(voucher, -99);
        ASSERT_FALSE(answers.texts().isEmpty());
        EXPECT_EQ(answers.texts().at(0), CorrectionRefusalText(k.rv));
        // Without this check, a refusal missing from the text table could pass as two equal empty
        // texts.
        EXPECT_FALSE(answers.texts().at(0).isEmpty());
        EXPECT_EQ(focused, QList{k.focus});
        EXPECT_EQ(lists, k.list ? QStringList{QString::fromLatin1(k.list)} : QStringList());
    }
    // Values no table lists are failures, never a voucher number.
    for (int rv : {-5, -6, -8, -9, -11, -16, -19, -60}) {
        SCOPED_TRACE(rv);
        correctionRv = rv;
        test::ScriptedAnswerer answers;
        int voucher = 0;
        EXPECT_FALSE(c.SaveRetailCorrection(voucher));
        EXPECT_EQ(answers.texts(), QStringList{ReviewTexts::UnknownAnswerText(rv)});
    }
    // Neither the listed refusals nor the unknown answers may be logged as a correction.
    EXPECT_TRUE(activity.isEmpty());
    // A voucher number, and 0 for a store that issues without vouchers, are success.
    for (int rv : {0, 57}) {
        correctionRv = rv;
        test::ScriptedAnswerer answers;
        // Starts at -1 so that a returned 0 is seen to be written and not just left over.
        int voucher = -1;
        EXPECT_TRUE(c.SaveRetailCorrection(voucher));
        EXPECT_EQ(voucher, rv);
        // One message carries both numbers, split by a carriage return. The voucher number is
        // shown even when it is 0.
        EXPECT_EQ(answers.texts(), QStringList{ReviewTexts::Stored + QString::number(rNu1) + u'\r' +
                                               ReviewTexts::StoredVoucher + QString::number(rv)});
    }
    // One entry for each of the two successes above.
    EXPECT_EQ(activity, (QList<int>{2, 2}));
}

TEST_P(Review, SavingDatesThePaymentsButKeepsTheTermChequesDueDates)
{
    RetailCorrection c(year());
    c.TmpNumber = copyOf(rNu1);
    {
        // The payment header is made by the real procedure, which gives the new header's id as its
        // return value and not in a result set.
        db::StoredProc sp(year(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        sp.param(QStringLiteral("TmpHFoID")) = qlonglong(c.TmpNumber);
        sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        sp.execProc();
        c.TmpFactorVajhID = sp.returnValue();
    }
    // The invoice date and the due date differ on purpose, so each row shows below which of the
    // two it ended up with.
    const QDateTime invoiceDate(QDate(2024, 4, 2), QTime(10, 30));
    const QDateTime due(QDate(2024, 6, 1), QTime(0, 0));
    c.invoiceDate = invoiceDate;
    c.numberText = QString::number(rNu1);
    c.buyerAcc = QStringLiteral("11030001");
    // One row of each kind with the same date; kind 1 is the term cheque.
    Query ins(year(), QStringLiteral("INSERT INTO TmpDVajh (V_Id, V_kind, V_Price, V_Date) "
                                     "VALUES (:V, :K, 1000, :D)"));
    for (const char* kind : {"0", "1", "4"})
        ins.bind(QStringLiteral("V"), qlonglong(c.TmpFactorVajhID))
            .bind(QStringLiteral("K"), QString::fromLatin1(kind))
            .bind(QStringLiteral("D"), due)
            .exec();
    c.UpdateTempPaymentHeader();
    Query q(year(), QStringLiteral("SELECT V_kind, V_Date FROM TmpDVajh WHERE V_Id = :V ORDER "
                                   "BY V_kind"));
    q.bind(QStringLiteral("V"), qlonglong(c.TmpFactorVajhID)).exec();
    QStringList dates;
    while (q.next())
        dates << q.at(0).toString() + u':' + q.at(1).toDateTime().date().toString(Qt::ISODate);
    // Kinds 0 and 4 take the invoice date, while kind 1 keeps 2024-06-01. Overwriting that one
    // would lose the day on which the cheque falls due.
    EXPECT_EQ(dates, (QStringList{QStringLiteral("0:2024-04-02"), QStringLiteral("1:2024-06-01"),
                                  QStringLiteral("4:2024-04-02")}));
    Query h(year(), QStringLiteral("SELECT Acc_TarafHesab, Note_Vajh FROM TmpHVajh WHERE "
                                   "Id_Vajh = :V"));
    h.bind(QStringLiteral("V"), qlonglong(c.TmpFactorVajhID));
    // The header of the payment takes the buyer's account and a note that ends with the invoice
    // number.
    ASSERT_TRUE(h.first());
    EXPECT_EQ(h.at(0).toString(), QStringLiteral("11030001"));
    EXPECT_EQ(h.at(1).toString(), ReviewTexts::PaymentNote + QString::number(rNu1));
}

TEST_P(Review, TheWorkingHeaderTakesTheDiscountOnlyWithoutARuleAndAMarketerWithACommission)
{
    struct Case
    {
        const char* what;
        bool rule, onlyDate;
        // The values are whether it was confirmed, the discount, the marketer and the marketer's
        // commission.
        CorrectionPayment payment;
        // What the working header must hold afterwards, not what was passed in.
        const char* discount;
        const char* market;
        const char* commission;
    } cases[] = {
        {"no rule", false, false, {true, money("5000"), QString(), Currency()}, "5000", "", "0"},
        {"no rule, a discount taken back", false, false, {true, Currency(), {}, {}}, "0", "", "0"},
        {"a rule", true, false, {true, money("5000"), {}, {}}, "300", "", "0"},
        {"date only",
         false,
         true,
         {true, money("5000"), QStringLiteral("3"), money("100")},
         "300",
         "",
         "0"},
        {"a marketer",
         false,
         false,
         {true, money("0"), QStringLiteral("3"), money("1500")},
         "0",
         "3",
         "1500"},
        {"a marketer without a commission",
         false,
         false,
         {true, money("0"), QStringLiteral("3"), Currency()},
         "0",
         "",
         "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets its own copy of the invoice, which the rollback removes again.
        year().begin(false);
        RetailCorrection c(year());
        c.TmpNumber = copyOf(rNu1);
        // A starting value different from the amounts passed in; without it, an untouched discount
        // could not be told from one written as 0.
        serverStore->setInvoiceDiscount(c.TmpNumber, money("300"));
        // A rule counts as present once its id is set; it then decides the discount and the
        // payment's own is ignored.
        if (k.rule)
            c.rule.DisCount_ID = QStringLiteral("1");
        c.invoiceDate = QDateTime(QDate(2024, 4, 2), QTime(9, 0));
        c.UpdateTempHeader(k.onlyDate, k.payment);
        Query q(year(), QStringLiteral("SELECT Un_Takhfif, PCode_MarketMan, MarketManPrice, "
                                       "Tarikh_faktor FROM TmpHFactor WHERE Id = :Id"));
        q.bind(QStringLiteral("Id"), qlonglong(c.TmpNumber));
        ASSERT_TRUE(q.first());
        EXPECT_EQ(q.at(0).toCurrency(), money(k.discount));
        // A marketer without a commission is not stored, so the code and the amount are either
        // both set or both left out.
        EXPECT_EQ(q.at(1).toString(), QString::fromLatin1(k.market));
        EXPECT_EQ(q.at(2).toCurrency(), money(k.commission));
        // The date is written in each case, including the date-only one.
        EXPECT_EQ(q.at(3).toDateTime(), c.invoiceDate);
        // Closed before the rollback, so no open result stands in its way.
        q.close();
        year().rollback();
    }
}

TEST_P(Review, TheAutomaticSaveReplacesEarlierPaymentsWithOneCashRowOrChangesNothing)
{
    // Brings a correction to the state it has after starting, without a window: a working copy,
    // its payment header and two earlier payments. The cash box is left out, as the blocks below
    // differ in it.
    auto prepare = [this](RetailCorrection& c) {
        standIns(c);
        c.R_Nu = rNu1;
        c.numberText = QString::number(rNu1);
        c.TmpNumber = copyOf(rNu1);
        db::StoredProc sp(year(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        sp.param(QStringLiteral("TmpHFoID")) = qlonglong(c.TmpNumber);
        sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        sp.execProc();
        c.TmpFactorVajhID = sp.returnValue();
        c.serverShDate = QStringLiteral("1403/01/15");
        // The same day as the solar text above.
        c.serverDate = QDate(2024, 4, 3);
        c.buyerAcc = QStringLiteral("11030001");
        c.logActivity = [](int) {};
        // A cash row and a term cheque that together pay the invoice: 700,000 + 740,000 =
        // 1,440,000.
        Query(year(), QStringLiteral("INSERT INTO TmpDVajh (V_Id, V_kind, V_Price, Dt_Acc) "
                                     "VALUES (:V, '0', 700000, '1102'), (:V, '1', 740000, "
                                     "'1201')"))
            .bind(QStringLiteral("V"), qlonglong(c.TmpFactorVajhID))
            .exec();
    };
    // Gives the payments of one header as "kind:price:account", sorted so that the result can be
    // compared as a list.
    auto rows = [this](qint64 v) {
        Query q(year(), QStringLiteral("SELECT V_kind, V_Price, Dt_Acc, V_Desc FROM TmpDVajh "
                                       "WHERE V_Id = :V ORDER BY V_kind, V_Price"));
        q.bind(QStringLiteral("V"), qlonglong(v)).exec();
        QStringList out;
        while (q.next())
            out << q.at(0).toString() + u':' + q.at(1).toCurrency().toString() + u':' +
                       q.at(2).toString();
        return out;
    };
    {
        SCOPED_TRACE("no cash box");
        // D_Sandogh stays empty here, so the save has no account to book the cash to and has to
        // stop before it touches the two rows.
        RetailCorrection c(year());
        prepare(c);
        test::ScriptedAnswerer answers;
        int voucher = 0;
        EXPECT_FALSE(c.SaveWithAutoCash(money("1440000"), voucher));
        EXPECT_EQ(answers.texts(), QStringList{IssueTexts::NoCashBox});
        EXPECT_EQ(rows(c.TmpFactorVajhID).size(), 2);
        EXPECT_TRUE(calls.isEmpty());
    }
    {
        SCOPED_TRACE("a refused cash row");
        RetailCorrection c(year());
        prepare(c);
        c.D_Sandogh = QStringLiteral("1101");
        // The real id is kept aside, because the next line replaces it and the earlier payments
        // are still read by it.
        const qint64 v = c.TmpFactorVajhID;
        // The cash row now points to a header that does not exist. The save must report one
        // failure and must not go on to Correction_F_Store.
        c.TmpFactorVajhID = v + 1000; // no such payment header
        test::ScriptedAnswerer answers;
        int voucher = 0;
        EXPECT_FALSE(c.SaveWithAutoCash(money("1440000"), voucher));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_EQ(rows(v).size(), 2);
        EXPECT_TRUE(calls.isEmpty());
    }
    {
        SCOPED_TRACE("saved");
        RetailCorrection c(year());
        prepare(c);
        c.D_Sandogh = QStringLiteral("1101");
        test::ScriptedAnswerer answers;
        int voucher = 0;
        EXPECT_TRUE(c.SaveWithAutoCash(money("1440000"), voucher))
            << answers.texts().join(u'|').toStdString();
        // Both earlier rows are gone and one cash row over the whole total stands in their place.
        // Keeping them would count the payment twice.
        EXPECT_EQ(rows(c.TmpFactorVajhID), QStringList{QStringLiteral("0:1440000:1101")});
        EXPECT_EQ(calls, QStringList{QStringLiteral("Correction_F_Store %1 %2 %3")
                                         .arg(rNu1)
                                         .arg(c.TmpNumber)
                                         .arg(c.TmpFactorVajhID)});
        // The procedure's answer is passed on as the voucher number, here the default 12.
        EXPECT_EQ(voucher, correctionRv);
    }
}

// The issued invoice was paid partly with two term cheques: a save that takes the money again
// without a cheque asks first, and only Yes saves. Cheques taken again in the payment window
// ask nothing.
TEST_P(Review, ASaveThatDropsTheInvoicesTermChequesAsksFirst)
{
    // Removes the payments the issue wrote, so the invoice's payments are exactly the three rows
    // added next.
    exec(year(), "DELETE FROM Pos_Vajh");
    // 440,000 cash and two term cheques of 600,000 and 400,000 make up the total of 1,440,000. The
    // invoice number is bound as R_Id, so the test relies on the two being equal for this invoice.
    Query(year(), QStringLiteral("INSERT INTO Pos_Vajh (R_Id, PV_kind, PV_Price, PV_DtAcc) VALUES "
                                 "(:R, 0, 440000, '1101'), (:R, 1, 600000, '1106'), (:R, 1, "
                                 "400000, '1106')"))
        .bind(QStringLiteral("R"), rNu1)
        .exec();
    // Each case needs a new correction, because a save changes the working payments. The new
    // payment header starts without rows, which means that no cheque has been taken again yet.
    auto prepared = [this] {
        auto c = std::make_unique<RetailCorrection>(year());
        standIns(*c);
        c->R_Nu = rNu1;
        c->numberText = QString::number(rNu1);
        c->TmpNumber = copyOf(rNu1);
        db::StoredProc sp(year(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        sp.param(QStringLiteral("TmpHFoID")) = qlonglong(c->TmpNumber);
        sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        sp.execProc();
        c->TmpFactorVajhID = sp.returnValue();
        c->D_Sandogh = QStringLiteral("1101");
        c->buyerAcc = QStringLiteral("11030001");
        c->logActivity = [](int) {};
        return c;
    };
    // Two cheques, 600,000 + 400,000 = 1,000,000. This part of the question is common to both ways
    // of saving.
    const QString told = ReviewTexts::ChequesDropped.arg(2).arg(QStringLiteral("1,000,000"));
    struct Case
    {
        bool automatic;
        bool chequeAgain;
        // Both No and Cancel appear among the answers, as anything but Yes has to stop the save.
        int answer; // 0: no question expected
        bool saved;
    } cases[] = {
        {true, false, mrNo, false},  {true, false, mrYes, true}, {false, false, mrCancel, false},
        {false, false, mrYes, true}, {false, true, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.automatic << k.chequeAgain << k.answer);
        calls.clear();
        auto c = prepared();
        // A cheque row in the working payments counts as taken again; one cheque over the sum is
        // enough in place of the former two.
        if (k.chequeAgain)
            Query(year(), QStringLiteral("INSERT INTO TmpDVajh (V_Id, V_kind, V_Price, Dt_Acc) "
                                         "VALUES (:V, '1', 1000000, '1106')"))
                .bind(QStringLiteral("V"), qlonglong(c->TmpFactorVajhID))
                .exec();
        test::ScriptedAnswerer answers;
        // Nothing is queued for the last case, in which no question may come up.
        if (k.answer)
            answers.answerMessage(k.answer);
        int voucher = 0;
        const bool saved = k.automatic ? c->SaveWithAutoCash(money("1440000"), voucher)
                                       : c->SaveWithPayment({true, {}, {}, {}}, voucher);
        EXPECT_EQ(saved, k.saved) << answers.texts().join(u'|').toStdString();
        // The procedure is called once for a saved case and not at all for a declined one.
        EXPECT_EQ(calls.size(), k.saved ? 1 : 0);
        if (k.answer) {
            ASSERT_FALSE(answers.texts().isEmpty());
            // The ending of the question differs, depending on whether the save takes cash by
            // itself or follows the payment window.
            EXPECT_EQ(answers.texts().at(0),
                      told + (k.automatic ? ReviewTexts::ChequesDroppedAuto
                                          : ReviewTexts::ChequesDroppedPaid));
        } else {
            // A success message is still shown here, so the test checks its beginning instead of
            // expecting no text.
            EXPECT_FALSE(answers.texts().value(0).startsWith(told));
        }
        // A declined automatic save must not have written its cash row yet: the question comes
        // before the first write.
        if (k.automatic && !k.saved) {
            EXPECT_EQ(Query::scalar(year(),
                                    QStringLiteral("SELECT COUNT(*) FROM TmpDVajh WHERE V_Id = :V"),
                                    {{QStringLiteral("V"), Value(qlonglong(c->TmpFactorVajhID))}})
                          .toInt(),
                      0)
                << "nothing was written";
        }
    }
}

TEST_P(Review, TheWindowsSaveWithThePaymentWindowOrItsCancelAndClosesWhenStored)
{
    // No discount rule today: the payment window's discount is the invoice's.
    exec(year(), "DELETE FROM RetailDiscount_D");
    exec(year(), "DELETE FROM RetailDiscount_H");
    // The cancelled pass runs first. The confirmed pass expects no working header at the end, so
    // the first pass's copy has to be gone with its window by then.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        calls.clear();
        test::ScriptedAnswerer answers;
        auto w = window();
        standIns(w->correction());
        lookUp(*w, rNu1);
        QTest::keyClick(w->Edit1, Qt::Key_Insert);
        ASSERT_TRUE(w->isCorrecting());
        // Without a change saving stays closed. The statement needs no condition, as the copy just
        // made is the only one with lines.
        exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 3");
        w->RefreshCorrectionTotals();
        int opened = 0;
        // Stands in for the payment window and answers at once, so the whole save has finished
        // when the key press returns.
        w->paymentWindow = [&](TFRetail_NE&, std::function<void(const CorrectionPayment&)> done) {
            ++opened;
            // The discount of 1,000 is passed in both passes, which lets the cancelled one prove
            // that it is ignored.
            done({confirm, money("1000"), QString(), Currency()});
        };
        QTest::keyClick(w->Edit1, Qt::Key_F6);
        EXPECT_EQ(opened, 1);
        if (!confirm) {
            EXPECT_TRUE(calls.filter(QStringLiteral("Correction_F_Store")).isEmpty());
            EXPECT_TRUE(w->isVisible());
            // A cancel writes nothing to the working header, so the discount is still zero.
            EXPECT_EQ(amount("SELECT Un_Takhfif FROM TmpHFactor"), Currency());
        } else {
            EXPECT_EQ(calls.filter(QStringLiteral("Correction_F_Store")).size(), 1);
            EXPECT_EQ(discountAtSave, money("1000"));
            // Stored: the window closes and its working copy goes with it.
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), 0);
            EXPECT_EQ(activity.last(), 2);
        }
    }
}

TEST_P(Review, DeletionChecksAsksAndAnswersEveryValue)
{
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        // Empty where the action is refused before it asks.
        QList<int> answers; // of the question
        QStringList texts;
        // called tells whether the procedure was reached, closed whether the window went away.
        // Only a deletion that succeeded closes it.
        bool called, closed;
    };
    // The capability is checked first, then the question is asked, and the procedure runs after a
    // Yes. A refusal by the procedure therefore shows two texts, the question and the reason.
    const Case cases[] = {
        {"no capability 10",
         [] { app::CashierCapability[std::size_t(app::CapabilityFlag(10))] = false; },
         {},
         {ReviewTexts::NoDeleteRight},
         false,
         false},
        {"answered No", [] {}, {mrNo}, {ReviewTexts::AskDelete}, false, false},
        {"no invoice",
         [this] { deleteRv = -1; },
         {mrYes},
         {ReviewTexts::AskDelete, DeleteRefusalText(-1)},
         true,
         false},
        {"a registered voucher",
         [this] { deleteRv = -2; },
         {mrYes},
         {ReviewTexts::AskDelete, DeleteRefusalText(-2)},
         true,
         false},
        {"settled",
         [this] { deleteRv = -3; },
         {mrYes},
         {ReviewTexts::AskDelete, DeleteRefusalText(-3)},
         true,
         false},
        {"an answer no table lists",
         [this] { deleteRv = -7; },
         {mrYes},
         {ReviewTexts::AskDelete, ReviewTexts::UnknownAnswerText(-7)},
         true,
         false},
        {"deleted",
         [this] { deleteRv = 1; },
         {mrYes},
         {ReviewTexts::AskDelete, ReviewTexts::Deleted},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::CashierCapability.fill(true);
        calls.clear();
        activity.clear();
        auto w = window();
        standIns(w->correction());
        {
            // The look-up has an answerer of its own, so its messages cannot mix with those of the
            // deletion.
            test::ScriptedAnswerer none;
            lookUp(*w, rNu1);
        }
        c.setUp();
        // The button follows the capability; the action checks it again.
        test::ScriptedAnswerer answers;
        for (int a : c.answers)
            answers.answerMessage(a);
        // Forces the button open even in the case without the capability, so that the key reaches
        // the action and its own check is what refuses.
        w->Btn_Delete->setEnabled(true);
        QTest::keyClick(w->Edit1, Qt::Key_Delete);
        EXPECT_EQ(answers.texts(), c.texts);
        EXPECT_EQ(!calls.isEmpty(), c.called);
        EXPECT_EQ(!w->isVisible(), c.closed);
        // The activity is logged after a successful deletion and not for an attempt.
        EXPECT_EQ(activity, c.closed ? QList<int>{3} : QList<int>());
    }
}

TEST_P(Review, WithNoLinesShownCorrectingDoesNothingAndDeletingSaysSo)
{
    test::ScriptedAnswerer answers;
    auto w = window();
    standIns(w->correction());
    // The number is set without a look-up, so there are no lines. A number alone must not be
    // enough to delete or correct.
    w->correction().R_Nu = rNu1;
    EXPECT_FALSE(w->correction().DeleteInvoice(false));
    bool reset = false;
    EXPECT_FALSE(w->correction().StartCorrection(false, false, reset));
    // Deleting explains itself while correcting returns silently, so there is one text for the two
    // calls.
    EXPECT_EQ(answers.texts(), QStringList{ReviewTexts::NothingToDelete});
    EXPECT_TRUE(calls.isEmpty());
}

TAVRIK_INSTANTIATE_DB_TEST(Review);

// The window on the server's own procedures: the cashier's group grants every capability and
// the shift the window acts in is open.
class ReviewOnServer : public Review
{
protected:
    void SetUp() override
    {
        // The invoices are issued by the base set-up, before the group and the shift below exist.
        Review::SetUp();
        // One character per capability, 1 for granted. The server's procedures read this column,
        // while the window goes by the array in the globals, so both have to be set.
        exec(year(), "INSERT INTO CashierGroup (ChrG_Id, ChrG_Name, ChrG_Capability) VALUES (1, "
                     "'همه', '11111111111111111111')");
        exec(year(), "UPDATE Cashier SET Chr_GroupId = 1 WHERE Chr_Code = '7'");
        const QDate today = Clock::now().date();
        // A schedule from yesterday to tomorrow with one shift over the whole day, so the time at
        // which the test runs does not matter.
        const database::ScheduleRows rows = database::AddSchedule(
            year(), QStringLiteral("روز"), today.addDays(-1), today.addDays(1),
            {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
        app::ActiveShiftId = int(database::OpenShift(year(), rows.shiftRowIds.at(0), today));
    }
    void TearDown() override
    {
        // Cleared so that tests without a shift do not inherit an id from a database that is gone.
        app::ActiveShiftId = 0;
        Review::TearDown();
    }
    // The stock of one goods item in store 001, the store the fixture's cashier sells from.
    Quantity stock(const char* code)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001' "
                                            "AND K_Code = :K"),
                             {{QStringLiteral("K"), Value(QString::fromLatin1(code))}})
            .toQuantity();
    }
    // The statement has to contain :R. The result comes back as text, so numbers and counts are
    // compared as strings.
    QString invoiceText(int rNu, const char* sql)
    {
        return Query::scalar(year(), QString::fromUtf8(sql), {{QStringLiteral("R"), Value(rNu)}})
            .toString();
    }
};

TEST_P(ReviewOnServer, ACorrectionKeepsTheNumbersAndTheStoredInvoiceFollowsTheNewLines)
{
    // Read before the correction: the daily number, the voucher number and the stock are compared
    // again at the end.
    const QString daily = invoiceText(rNu3, "SELECT R_NuOnDAte FROM H_Retail WHERE R_Nu = :R");
    const QString sanad = invoiceText(rNu3, "SELECT Sanad_Num FROM H_Retail WHERE R_Nu = :R");
    const Quantity before = stock("0002");
    auto w = window();
    {
        // This answerer ends with its block, so the later ones record their own messages alone.
        test::ScriptedAnswerer answers;
        lookUp(*w, rNu3);
        QTest::keyClick(w->Edit1, Qt::Key_Insert);
        EXPECT_EQ(answers.texts(), QStringList{ReviewTexts::CorrectionMode});
    }
    ASSERT_TRUE(w->isCorrecting());
    // Limited to the window's own working copy and to one goods item: its quantity goes from 1 to
    // 3.
    Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = 3 WHERE Id = :Id AND K_Code = "
                                 "'0002'"))
        .bind(QStringLiteral("Id"), qlonglong(w->correction().TmpNumber))
        .exec();
    w->RefreshCorrectionTotals();
    ASSERT_TRUE(w->Btn_Print->isEnabled());

    // The server refuses a cashier whose group lost the right since the login: the window
    // says so and stays in the correction, the invoice as it was.
    exec(year(), "UPDATE CashierGroup SET ChrG_Capability = '10000000000000000000'");
    {
        test::ScriptedAnswerer answers;
        // In a correction F5 saves and prints, while for an invoice that is merely shown it asks
        // for a reprint.
        QTest::keyClick(w->Edit1, Qt::Key_F5);
        EXPECT_EQ(answers.texts(), QStringList{database::ActingRefusalText(
                                       database::ActingAnswer::NoCapability, false)});
    }
    EXPECT_TRUE(w->isVisible());
    // Reads the quantity from the issued invoice, not from the working copy, each time it is
    // called.
    const auto line = [&] {
        return Query::scalar(year(),
                             QStringLiteral("SELECT K_Qty1 FROM D_Retail WHERE R_Nu = :R AND "
                                            "K_Code = '0002'"),
                             {{QStringLiteral("R"), Value(rNu3)}})
            .toQuantity();
    };
    // The refused save left the issued line and the stock as they were.
    EXPECT_EQ(line(), qty("1"));
    EXPECT_EQ(stock("0002"), before);

    exec(year(), "UPDATE CashierGroup SET ChrG_Capability = '11111111111111111111'");
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo); // no reprint
        QTest::keyClick(w->Edit1, Qt::Key_F5);
        // Two texts: the stored message and the question about printing. No question about cheques
        // comes up.
        ASSERT_EQ(answers.texts().size(), 2) << answers.texts().join(u'|').toStdString();
        EXPECT_TRUE(answers.texts().at(0).startsWith(ReviewTexts::Stored + QString::number(rNu3)));
        EXPECT_EQ(answers.texts().at(1), ReviewTexts::AskReprint);
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(prints.isEmpty());
    // A single entry, so the refused first attempt was not logged.
    EXPECT_EQ(activity, QList<int>{2});
    // The same invoice, numbers and voucher; its lines, stock and payments follow the change.
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 3);
    EXPECT_EQ(invoiceText(rNu3, "SELECT R_NuOnDAte FROM H_Retail WHERE R_Nu = :R"), daily);
    EXPECT_EQ(invoiceText(rNu3, "SELECT Sanad_Num FROM H_Retail WHERE R_Nu = :R"), sanad);
    EXPECT_EQ(line(), qty("3"));
    // The issue had already taken 1 from the stock, so going to 3 takes 2 more and not 3.
    EXPECT_EQ(stock("0002"), before - qty("2"));
    const Currency total =
        Query::scalar(year(), QStringLiteral("SELECT Tot_Price FROM H_Retail WHERE R_Nu = :R"),
                      {{QStringLiteral("R"), Value(rNu3)}})
            .toCurrency();
    // 720,000 + 3 x 500,000, the total that the payments below have to reach as well.
    EXPECT_EQ(total, money("2220000"));
    // The payments are found through R_Id, which is looked up from the invoice number. Their sum
    // must follow the new total and not the former 1,220,000.
    EXPECT_EQ(Query::scalar(year(),
                            QStringLiteral("SELECT SUM(PV_Price) FROM Pos_Vajh WHERE R_Id = "
                                           "(SELECT R_Id FROM H_Retail WHERE R_Nu = :R)"),
                            {{QStringLiteral("R"), Value(rNu3)}})
                  .toCurrency(),
              total);
    Query v(year(), QStringLiteral("SELECT SUM(BEDEH), SUM(BESTAN) FROM Sanad WHERE Num = :N"));
    v.bind(QStringLiteral("N"), sanad.toInt());
    ASSERT_TRUE(v.first());
    // The voucher kept its number, but its entries must still balance after the change. The next
    // check rules out that both sides are merely empty.
    EXPECT_EQ(v.at(0).toCurrency(), v.at(1).toCurrency());
    EXPECT_GT(v.at(0).toCurrency(), Currency());
    v.close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor"), 0);
}

TEST_P(ReviewOnServer, ADeletionTakesTheInvoiceItsPaymentsAndItsStockBack)
{
    // Taken after the issue, so the 2 pieces of this invoice are already missing from it.
    const Quantity before = stock("0001");
    auto w = window();
    test::ScriptedAnswerer answers;
    lookUp(*w, rNu1);
    // Queued after the look-up, for the question that the Delete key raises.
    answers.answerMessage(mrYes);
    QTest::keyClick(w->Edit1, Qt::Key_Delete);
    EXPECT_EQ(answers.texts(), (QStringList{ReviewTexts::AskDelete, ReviewTexts::Deleted}));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(activity, QList<int>{3});
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 2);
    // The lines and the payments have to go with the header, or they would be left without an
    // invoice.
    EXPECT_EQ(invoiceText(rNu1, "SELECT COUNT(*) FROM D_Retail WHERE R_Nu = :R"),
              QStringLiteral("0"));
    EXPECT_EQ(invoiceText(rNu1, "SELECT COUNT(*) FROM Pos_Vajh WHERE R_Id = :R"),
              QStringLiteral("0"));
    // The 2 pieces sold come back. The other invoice with the same goods keeps its piece.
    EXPECT_EQ(stock("0001"), before + qty("2"));
}

TAVRIK_INSTANTIATE_DB_TEST(ReviewOnServer);

} // namespace
