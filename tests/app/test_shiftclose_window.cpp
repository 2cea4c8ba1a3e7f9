// The shift close from the main window: the counting window's rows and checks, Close_Cash
// and its answers, the settlement and what the login says afterwards.
#include "app/ShiftClose.h"
#include "app/report/ReportTexts.h"
#include "app/ui/UCloseCash.h"
#include "app/ui/ULogin.h"
#include "app/ui/UMainForm.h"
#include "common/PersianWords.h"
#include "platform/db/Query.h"
#include "tests/app/report/ReportSupportFixture.h"
#include "tests/app/test_login_counter.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::app;
using tavrik::test::CounterTest;

// The rule behind the cases is that the total is added unless the sum would fall below zero, and
// then the amount stays as it was. 100 with -30 gives 70 and 30 with -30 gives exactly 0, but 20
// with -30 would give -10 and so stays 20. A negative amount may still be lifted: -5 with 10 gives
// 5.
TEST(ShiftCloseRules, ThePlusKeyAddsTheTotalOnlyWhereItMakesSense)
{
    struct Case
    {
        qint64 amount, total, result;
    };
    const Case cases[] = {
        {100, 50, 150}, {0, 50, 50},   {100, 0, 100}, {100, -30, 70},
        {30, -30, 0},   {20, -30, 20}, {0, -30, 0},   {-5, 10, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddTotalToAmount(Currency::fromRials(c.amount), Currency::fromRials(c.total)),
                  Currency::fromRials(c.result))
            << c.amount << " + " << c.total;
}

// Each row becomes "account,0,amount" and "#" stands only between rows, so a single row has no
// separator at all. A box with nothing counted is still sent, with amount 0. The row's name and id
// do not go into the text.
TEST(ShiftCloseRules, CountedAmountsGoToTheServerAsOneText)
{
    const QList<TShiftVajhRow> rows = {
        {Currency::fromRials(1250000), QStringLiteral("a"), QStringLiteral("1101"), 1},
        {Currency(), QStringLiteral("b"), QStringLiteral("1102"), 2}};
    EXPECT_EQ(BuildCashSayByCashier(rows), u"1101,0,1250000#1102,0,0");
    EXPECT_EQ(BuildCashSayByCashier(rows.mid(0, 1)), u"1101,0,1250000");
}

namespace {

// Every test here starts with a main form whose cashier is already logged in, on the same counter
// that the counting window and the close work with.
class ShiftCloseWindow : public CounterTest
{
protected:
    void SetUp() override
    {
        CounterTest::SetUp();
        form = std::make_unique<TMainForm>(nullptr, &counter());
        form->LoginPending = false;
        TCashierLogin l(counter());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // logged-in cashier. TearDown still runs.
        ASSERT_EQ(l.B_VorodClick(w.userName, w.password).step, TCashierLogin::Step::Success);
    }
    void TearDown() override
    {
        // The form was given counter(), so it is destroyed before the base fixture takes its own
        // world down.
        form.reset();
        CounterTest::TearDown();
    }
    // Types the amounts into the counting window and presses "صدور".
    static void count(QWidget* modal, const QStringList& amounts)
    {
        // The cast gives null when some other window is the modal one. The check then leaves this
        // helper before the window is touched, which ASSERT can do only because the helper returns
        // void.
        auto* win = qobject_cast<TFPos_ShiftVajh*>(modal);
        ASSERT_NE(win, nullptr);
        // Rows beyond the given list keep what they had. A list with only "5" fills the first box
        // and leaves the second at zero.
        for (int i = 0; i < amounts.size(); ++i)
            win->setAmountText(i, amounts[i]);
        win->btnSodor->click();
    }
    int closingRows()
    {
        // Counts the whole table without filtering by shift, so the tests expect 0 before any
        // close and 1 after one.
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Pos_ShiftD")).toInt();
    }
    QString log() const
    {
        QFile f(ErrorLogFileName());
        // A log that cannot be opened reads as empty text, so a search in it fails as an ordinary
        // expectation.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_P(ShiftCloseWindow, TheCashBoxesAreCountedAndTheirTextHandedOver)
{
    TFPos_ShiftVajh win(nullptr, w.cashierCode, w.stationCode, w.shiftId, &counter());
    win.show();
    const QList<TShiftVajhRow> rows = win.rows();
    ASSERT_EQ(rows.size(), 2) << "the default box, then the other active boxes";
    EXPECT_EQ(rows[0].accCode, u"1101");
    EXPECT_EQ(rows[0].name, u"صندوق فروشگاه") << "the account's name, trimmed";
    EXPECT_EQ(rows[1].accCode, u"1102");
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_TRUE(win.LblShift->text().startsWith(
        QStringLiteral("اطلاعات فروش شیفت %1 به تاریخ ").arg(w.shiftId)));

    // The separators are accepted on input, and the total and its wording follow at once, without
    // any button being pressed.
    win.setAmountText(0, QStringLiteral("1,250,000"));
    EXPECT_EQ(win.Ed_Mandeh->text(), u"1,250,000");
    EXPECT_EQ(win.lblNum2Str->text(),
              AmountToWords(Currency::fromRials(1250000)) + QStringLiteral(" ریال"));
    // A text set as a whole is refused as a whole: "12a" does not become 12, the row goes to zero
    // and the message is shown. Typing into the editor behaves differently, because there a letter
    // is dropped.
    win.setAmountText(1, QStringLiteral("12a"));
    EXPECT_EQ(answers.texts().last(), ShiftCloseTexts::BadEntry);
    EXPECT_EQ(win.rows()[1].amount, Currency());

    // The answer must be in place before the click, because the question is asked and answered
    // inside the click itself.
    answers.answerMessage(mrYes);
    win.btnSodor->click();
    EXPECT_EQ(win.result(), QDialog::Accepted);
    // The first box carries its 1,250,000. The second, whose "12a" was refused, is still listed
    // with 0.
    EXPECT_EQ(win.CashSayByCashier, u"1101,0,1250000#1102,0,0");
    // the login's own shift: the warning about closing it for good
    EXPECT_EQ(answers.messages().last().msg, ShiftCloseTexts::ThisShiftWarning +
                                                 QStringLiteral("\r\n") +
                                                 ShiftCloseTexts::GoOnQuestion);
    EXPECT_EQ(answers.messages().last().type, mtWarning);
}

namespace {

// Qt's warnings while a block runs (the grid's "commitData called with an editor that does not
// belong to this view" among them).
class WarningCatcher
{
public:
    // The list is static because Qt takes a plain function as handler, so it is shared by all
    // catchers and must be emptied before a new one starts to listen. Only one catcher should live
    // at a time.
    WarningCatcher() { s_seen.clear(), m_old = qInstallMessageHandler(&WarningCatcher::handle); }
    // Puts back the handler that was active before, so messages of later tests go where they went
    // earlier.
    ~WarningCatcher() { qInstallMessageHandler(m_old); }
    QStringList seen() const { return s_seen; }

private:
    // Messages are collected and not passed on to the previous handler. Debug and info messages
    // are ignored, and everything more serious counts.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        // (the offscreen platform's own notice is no fault of the window)
        if (type != QtDebugMsg && type != QtInfoMsg &&
            !msg.contains(QStringLiteral("propagateSizeHints")))
            s_seen << msg;
    }
    static inline QStringList s_seen;
    QtMessageHandler m_old;
};

// Types text as a keyboard layout would (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    // The character's code doubles as the key code, while the text argument is what a line edit
    // inserts. That lets digits outside Latin-1 through, one click for each character.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
}

QWidget* focused()
{
    // Focus changes may still be waiting in the event queue, so the queue is emptied before
    // asking. The result is null when nothing has the focus, and callers must check it.
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

} // namespace

TEST_P(ShiftCloseWindow, TheKeyboardAloneCountsInPersianDigitsAndIssues)
{
    // Created before the window, so warnings raised while the window is being built are caught as
    // well.
    WarningCatcher warnings;
    TFPos_ShiftVajh win(nullptr, w.cashierCode, w.stationCode, w.shiftId, &counter());
    win.show();
    // Qt reports a focus widget only for the active window, and no user is here to activate it.
    // Without this line focused() could return null.
    QApplication::setActiveWindow(&win);
    EXPECT_EQ(win.lblNum2Str->text(), AmountToWords(Currency()) + QStringLiteral(" ریال"))
        << "one blank before the currency";

    // the first amount's editor has the focus as the window opens
    QWidget* editor = focused();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor))
        << (editor ? editor->metaObject()->className() : "none");
    EXPECT_TRUE(win.TableView->isAncestorOf(editor));
    typeText(editor, QStringLiteral("۱۲۵۰۰۰۰"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter moves to the second box's editor; Arabic-Indic digits there
    editor = focused();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    EXPECT_EQ(win.TableView->currentRow(), 1);
    // The letter typed between the digits is dropped by the editor, so these four keys leave 500.
    // With the first box the total is 1,250,000 + 500 = 1,250,500.
    typeText(editor, QStringLiteral("٥٠a٠"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(focused(), win.btnSodor) << "Enter on the last row goes to the issue button";
    EXPECT_EQ(win.Ed_Mandeh->text(), u"1,250,500");
    EXPECT_EQ(win.lblNum2Str->text(),
              AmountToWords(Currency::fromRials(1250500)).trimmed() + QStringLiteral(" ریال"));

    answers.answerMessage(mrYes);
    // Enter has to work on the button as a click does. The question is answered within this key
    // press, so the result can be read right after it.
    QTest::keyClick(win.btnSodor, Qt::Key_Return);
    EXPECT_EQ(win.result(), QDialog::Accepted);
    EXPECT_EQ(win.CashSayByCashier, u"1101,0,1250000#1102,0,500");
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(u'\n').toStdString();
}

TEST_P(ShiftCloseWindow, AnUnreadableAmountIsReportedAndTheGridGoesOnWorking)
{
    WarningCatcher warnings;
    TFPos_ShiftVajh win(nullptr, w.cashierCode, w.stationCode, w.shiftId, &counter());
    win.show();
    QApplication::setActiveWindow(&win);
    QWidget* editor = focused();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    // A lone separator gets past the editor but holds no digit, so it is only found unreadable
    // when Enter commits the cell.
    QTest::keyClicks(editor, QStringLiteral(","));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Comparing the whole list also proves that the message came once and not again when the focus
    // moved on.
    EXPECT_EQ(answers.texts(), QStringList{ShiftCloseTexts::BadEntry});
    // back to the first cell, a digit typed: the editor still belongs to the grid
    win.TableView->setCurrentCell(0, 0);
    editor = focused();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    typeText(editor, QStringLiteral("۷"));
    // Ctrl+S with the editor still open counts what it holds
    answers.answerMessage(mrYes);
    // The key goes to the open editor and no Enter came before it, so the 7 exists only in that
    // editor. It must be committed before the total is checked, or the close would see zero.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(win.result(), QDialog::Accepted);
    EXPECT_EQ(win.CashSayByCashier, u"1101,0,7#1102,0,0");
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(u'\n').toStdString();
}

TEST_P(ShiftCloseWindow, OnlyYesGoesOnWithTheClose)
{
    for (int answer : {int(mrNo), int(mrCancel), int(mrNone)}) {
        // Each answer needs a fresh window, because the click closes it. The counted 1000 makes
        // sure that the answer, and not a zero total, stops the close.
        TFPos_ShiftVajh win(nullptr, w.cashierCode, w.stationCode, w.shiftId, &counter());
        win.show();
        win.setAmountText(0, QStringLiteral("1000"));
        answers.answerMessage(answer);
        win.btnSodor->click();
        EXPECT_EQ(win.result(), QDialog::Rejected) << answer;
        EXPECT_TRUE(win.CashSayByCashier.isEmpty()) << answer;
    }
}

TEST_P(ShiftCloseWindow, NothingCountedKeepsTheWindowOpen)
{
    TFPos_ShiftVajh win(nullptr, w.cashierCode, w.stationCode, w.shiftId, &counter());
    win.show();
    answers.answerMessage(mrYes);
    // Yes leads on to the check of the total, which is zero, so the window stays open for another
    // try.
    win.btnSodor->click();
    EXPECT_EQ(answers.texts().last(), ShiftCloseTexts::ZeroTotal);
    EXPECT_TRUE(win.isVisible());
    EXPECT_TRUE(win.CashSayByCashier.isEmpty());
    // "No" to the question closes it
    answers.answerMessage(mrNo);
    // The total is still zero, yet No closes the window without complaint: the question comes
    // before the check of the total.
    win.btnSodor->click();
    EXPECT_FALSE(win.isVisible());
    EXPECT_EQ(win.result(), QDialog::Rejected);
}

TEST_P(ShiftCloseWindow, AShiftWithoutSalesIsNotClosed)
{
    // No counting is prepared here, since a shift without sales ends with its one message before
    // the counting window opens.
    form->CloseSelectedShift(w.shiftId);
    EXPECT_EQ(answers.texts(), QStringList{ShiftCloseTexts::NoSales});
    EXPECT_EQ(closingRows(), 0);
}

TEST_P(ShiftCloseWindow, TheActionClosesSettlesOnceAndTheLoginRefusesAfterwards)
{
    test::addSale(year(), w, 1, 1250000);
    // This must be set up before the trigger, which does not return until the modal window has
    // been dealt with.
    whenModal([](QWidget* m) { count(m, {QStringLiteral("1250000"), QStringLiteral("0")}); });
    // the question, closed, the report's template is not in this folder, settled
    answers.answerMessage(mrYes);
    form->actCloseShift->trigger();
    const QStringList texts = answers.texts();
    // The order of the four texts is part of the check: the question, the close, the missing
    // template, the settlement. A missing report template does not keep the settlement from
    // running.
    ASSERT_EQ(texts.size(), 4) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts[1], ShiftCloseTexts::Closed);
    EXPECT_TRUE(texts[2].startsWith(ReportTexts::FileNotFound));
    EXPECT_TRUE(texts[2].endsWith(QStringLiteral("CloseCashDetail.fr3")));
    EXPECT_EQ(texts[3], ShiftCloseTexts::Settled);
    EXPECT_EQ(closingRows(), 1);
    // Follows the counted amount to its end: typed into the window, packed into the text and
    // stored in the row of account 1101.
    EXPECT_EQ(
        db::Query::scalar(
            year(), QStringLiteral("SELECT SayByChrAmount FROM Pos_ShiftVajh WHERE Cs_AccCode = "
                                   "'1101'"))
            .toCurrency(),
        Currency::fromRials(1250000));
    EXPECT_EQ(
        db::Query::scalar(
            year(), QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE Balance = 1 AND T_BEDEH = "
                                   "1250000"))
            .toInt(),
        1);

    // a second close of the same shift
    answers.clear();
    // The counting window still opens for a closed shift and accepts an amount. The refusal comes
    // afterwards from the close itself, and the number of closing rows stays at 1.
    whenModal([](QWidget* m) { count(m, {QStringLiteral("5")}); });
    answers.answerMessage(mrYes);
    form->CloseSelectedShift(w.shiftId);
    EXPECT_EQ(answers.texts().last(), ShiftCloseTexts::ClosedBefore);
    EXPECT_EQ(closingRows(), 1);

    // the cashier cannot come back into the closed shift
    ResetAppGlobals();
    TFLogin login(nullptr, &counter());
    login.show();
    login.E_Name_Karbar->setText(w.userName);
    login.E_Pass_Karbar->setText(w.password);
    answers.clear();
    login.B_Vorod->click();
    EXPECT_EQ(answers.texts(),
              QStringList{
                  QStringLiteral("برای این صندوق و در این شیفت کاری سند اختتاميه صادر شده است.")});
    // The refused login does not wait for another try but asks the program to end.
    EXPECT_TRUE(TerminateRequested());
}

TEST_P(ShiftCloseWindow, WithoutAutomaticSettlementNothingIsPosted)
{
    db::Query(year(),
              QStringLiteral("UPDATE Options_Store SET AutoGetCashierMoneyAfterCloseCash = 0"))
        .exec();
    test::addSale(year(), w, 1, 1000);
    whenModal([](QWidget* m) { count(m, {QStringLiteral("1000")}); });
    answers.answerMessage(mrYes);
    form->actCloseShift->trigger();
    // One text fewer than with the option on: the question, the close and the missing template
    // remain, and the settlement's message is gone.
    EXPECT_EQ(answers.texts().size(), 3) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(closingRows(), 1);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM HeadS")).toInt(), 0);
}

TEST_P(ShiftCloseWindow, TheSettlementMessageNamesTheRealReturnValue)
{
    test::addSale(year(), w, 1, 1000);
    // Calls the close directly with a text in the form that BuildCashSayByCashier makes, so no
    // window or question is involved.
    ASSERT_TRUE(RunCloseCash(counter(), w.shiftId, w.cashierCode, w.stationCode,
                             QStringLiteral("1101,0,1000")));
    EXPECT_TRUE(SettleCashierCash(counter(), w.shiftId, w.cashierCode, w.stationCode));
    // The same shift cannot be settled twice. The second call returns false, and its code -13 must
    // reach both the message and the error log.
    EXPECT_FALSE(SettleCashierCash(counter(), w.shiftId, w.cashierCode, w.stationCode));
    EXPECT_EQ(answers.texts().last(),
              ShiftCloseTexts::SettleError + QStringLiteral("RETURN_VALUE = -13"));
    EXPECT_TRUE(log().contains(QStringLiteral("RETURN_VALUE is : -13")));
    EXPECT_TRUE(log().contains(ShiftCloseTexts::SettleLogSource));

    db::Query(year(), QStringLiteral("UPDATE Cashier SET Chr_KasrEzafeAcc = NULL")).exec();
    db::Query(year(), QStringLiteral("UPDATE Pos_ShiftD SET Fo_NuGetVajh = NULL")).exec();
    // With both columns emptied, the same call now stops at the missing account and no longer at
    // -13.
    EXPECT_FALSE(SettleCashierCash(counter(), w.shiftId, w.cashierCode, w.stationCode));
    EXPECT_EQ(answers.texts().last(), ShiftCloseTexts::NoDiffAccount);
}

TEST_P(ShiftCloseWindow, AnEarlierShiftIsCountedWithTheCarefulEntryWarning)
{
    const qint64 earlier = database::OpenShift(year(), w.shiftRowId, w.day.addDays(-1));
    // Only the shift number differs in this copy, so the sale lands in yesterday's shift while the
    // form stays logged in to today's.
    test::LoginWorld old = w;
    old.shiftId = earlier;
    test::addSale(year(), old, 7, 5000);
    whenModal([](QWidget* m) { count(m, {QStringLiteral("5000")}); });
    // No ends everything after the first question, which is why exactly one message and no closing
    // row are expected.
    answers.answerMessage(mrNo);
    form->CloseSelectedShift(int(earlier));
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_TRUE(answers.messages()[0].msg.startsWith(ShiftCloseTexts::EarlierShiftWarning));
    EXPECT_EQ(closingRows(), 0);
}

TEST_P(ShiftCloseWindow, TheClosingReportPrintsWhatTheCloseWrote)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TAVRIK_SOURCE_DIR") +
                                QStringLiteral("/reports/CloseCashDetail.fr3"),
                            folder.filePath(QStringLiteral("CloseCashDetail.fr3"))));
    ReportFolder = folder.path() + u'/';
    Opt.P_PrinterOutPut = 0;
    FDM1->SetReportSettings();
    test::FakeFrontEnd front;
    ReportFrontEnd* windows = FDM1->Reports().frontEnd();
    FDM1->Reports().setFrontEnd(&front);
    // Declared after the fake front end, so it runs first when the test ends, even through a
    // failed ASSERT. Otherwise the reports would keep a pointer to a destroyed object.
    auto restore = qScopeGuard([&] { FDM1->Reports().setFrontEnd(windows); });

    // The two sales make 1,250,000 while only 1,200,000 is counted below. The difference of 50,000
    // lets the checks tell the declared sum from the system's sum on the printed page.
    test::addSale(year(), w, 1, 1000000);
    test::addSale(year(), w, 2, 250000);
    whenModal([](QWidget* m) { count(m, {QStringLiteral("1200000"), QStringLiteral("0")}); });
    answers.answerMessage(mrYes);
    form->actCloseShift->trigger();
    EXPECT_FALSE(answers.texts().join(u'|').contains(ReportTexts::FileNotFound))
        << answers.texts().join(u'|').toStdString();
    // Must hold before the last output is read, since there is none to read when nothing was
    // printed.
    ASSERT_EQ(front.prints.size(), 1u);
    const QStringList t = front.lastOutput.texts();
    const QString all = t.join(u'\n');
    EXPECT_TRUE(t.contains(QStringLiteral("صندوق: %1 - %2").arg(w.stationCode, w.stationName)))
        << all.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("فروش شیفت: 1,250,000 ریال"))) << all.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("جمع اعلامی صندوقدار: 1,200,000 ریال")))
        << all.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("جمع سیستم: 1,250,000 ریال"))) << all.toStdString();
}

// The TEST_P cases above run only through this line, while the two plain TEST cases run once
// without it.
TAVRIK_INSTANTIATE_DB_TEST(ShiftCloseWindow);
