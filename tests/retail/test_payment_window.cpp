// The payment window offscreen, on both engines and in both stores, by keyboard: a sale to the
// default customer paid in two cash boxes with change given back (a refused change question
// first, so the money is confirmed twice and written once), the "+" key taking the remainder,
// Esc keeping the additions and writing no money line, and the term-cheque dialog's checks,
// its two cheques in a row and its delete.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "platform/station/ErrorLog.h"
#include "retail/Cards.h"
#include "retail/ui/UR_VajhFactor.h"
#include "retail/ui/UR_VajhModati.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/Amounts.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using tavrik::retail::ui::TFR_VajhFactor;
using tavrik::retail::ui::TFR_VajhModati;

namespace {

using tavrik::test::rials;

// The target is looked up again for every character, so when a key moves the focus the rest of the
// text follows it; the fallback is used only while no widget has the focus. toLatin1() gives 0 for
// letters outside Latin-1, so Persian text has to be put in with setText or setEditText instead.
void keys(QWidget* fallback, const QString& text)
{
    for (const QChar c : text) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        QTest::keyClick(to, c.toLatin1());
    }
}

// Passing a window here does not mean that the window gets the key first: a focused child takes
// it, and the window sees it only if the child lets it through.
void key(QWidget* fallback, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    QTest::keyClick(to, k, m);
}

class PaymentWindowDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO Accounting_Code (Acc_Code, Acc_Name) VALUES ('1101', 'صندوق "
                     "اصلی'), ('1102', 'صندوق دوم')");
        // The table is emptied first so that exactly one row names the store's accounts: cash box
        // 1101 and cheque account 1201. With the active cash box 1102 below, the cash grid has row
        // 0 for 1101 and row 1 for 1102, an order the tests rely on.
        exec(year(), "DELETE FROM Options_Store");
        exec(year(), "INSERT INTO Options_Store (D_Sandogh, D_cheqe) VALUES ('1101', '1201')");
        exec(year(), "INSERT INTO CashSandogh (Cs_AccCode, Cs_Alias, Cs_IsActive) VALUES "
                     "('1102', 'دوم', 1)");
        app::ActiveCashCode = QStringLiteral("1");
        app::ActiveCashierCode = QStringLiteral("7");
        app::CashDefaultGuyCode = QStringLiteral("1");
        app::CashierCapability.fill(true);
        // These settings are globals of the process, so each test puts them back to known values
        // rather than taking over what an earlier test left.
        app::Opt = app::TOptionValues();
        app::TaxSystemActive = false;
        // This day is 1403/01/01 in the solar calendar, which puts the due date 1403/01/20 of the
        // cheque cases 19 days later. The cheque description is compared with Clock::now()
        // instead, not with this date.
        app::ServerDate = QDate(2024, 3, 20);
    }
    void TearDown() override
    {
        // The log name points into m_dir, so it is cleared before the base fixture is torn down.
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // The pointers are borrowed from the fixture, which keeps ownership. The names go into
    // SCOPED_TRACE, so a failure tells which store it happened in.
    std::vector<std::pair<const char*, WorkingInvoiceStore*>> stores()
    {
        return {{"local", localStore.get()}, {"server", serverStore.get()}};
    }
    // The order matters: the working invoice is created first because its id goes into the payment
    // header, and the ids, the party and the amounts are set before show(), since the tests read
    // the figures straight after it. The caller owns the window, and the store must outlive it.
    std::unique_ptr<TFR_VajhFactor> window(WorkingInvoiceStore& store, std::int64_t goods)
    {
        const qint64 id = store.create(QStringLiteral("1"), QStringLiteral("7"));
        auto w = std::make_unique<TFR_VajhFactor>(nullptr, year(), store);
        w->FR_TmpHFID = id;
        w->FR_TmpVajhID =
            w->paymentStore().createHeader(id, QStringLiteral("1"), QStringLiteral("7"));
        w->FR_GuyCode = app::CashDefaultGuyCode;
        w->FR_BestanCodeTarafHesab = QStringLiteral("2101");
        w->presetInvoice(rials(goods), rials(goods));
        w->show();
        // QApplication::focusWidget() needs an active window; without this, keys() and key() would
        // fall back to the widget they were given.
        QApplication::setActiveWindow(w.get());
        return w;
    }
    // Reads back only this payment's lines of V_kind '0', so cheques are left out. Sorting by
    // account makes the result comparable as a plain list, for example "1101:550,000" and then
    // "1102:400,000".
    QStringList moneyLines(TFR_VajhFactor& w)
    {
        db::Query q(w.paymentStore().payments(),
                    QStringLiteral("SELECT Dt_Acc, V_Price FROM TmpDVajh WHERE V_Id = :V AND "
                                   "V_kind = '0' ORDER BY Dt_Acc"));
        q.bind(QStringLiteral("V"), qlonglong(w.FR_TmpVajhID)).exec();
        QStringList out;
        while (q.next())
            out << q.at(0).toString() + u':' + PaymentAmountText(q.at(1).toCurrency());
        return out;
    }
};

TEST_P(PaymentWindowDb, TwoCashBoxesWithChangeConfirmedTwiceWriteTheLinesOnce)
{
    for (auto [name, store] : stores()) {
        SCOPED_TRACE(name);
        test::ScriptedAnswerer answers;
        auto w = window(*store, 950000);
        // No additions defined: the cash row starts at the payable.
        EXPECT_FALSE(w->cxGrid2->isVisibleTo(w.get()));
        EXPECT_EQ(w->cxGrid1->item(0, 0)->text(), QStringLiteral("950,000"));
        EXPECT_EQ(w->Ed_Mandeh->text(), QStringLiteral("0"));
        // 600,000 in the cash box, Enter moves to the second box, which takes 400,000.
        w->cxGrid1->setFocus();
        // Typing replaces the preset 950,000 instead of adding digits to it, hence the remainder
        // of 350,000 after Enter.
        w->cxGrid1->setCurrentCell(0, 0);
        keys(w->cxGrid1, QStringLiteral("600000"));
        key(w->cxGrid1, Qt::Key_Return);
        EXPECT_EQ(w->cxGrid1->currentRow(), 1);
        EXPECT_EQ(w->Ed_Mandeh->text(), QStringLiteral("350,000"));
        keys(w->cxGrid1, QStringLiteral("100000"));
        // The row ends at 350,000 and not 450,000: the 100,000 just typed is not added on top of
        // what the first box left open.
        key(w->cxGrid1, Qt::Key_Plus, Qt::KeypadModifier); // takes the 350,000 left
        EXPECT_EQ(w->cxGrid1->item(1, 0)->text(), QStringLiteral("350,000"));
        EXPECT_EQ(w->Ed_Mandeh->text(), QStringLiteral("0"));
        w->cxGrid1->setCurrentCell(1, 0);
        keys(w->cxGrid1, QStringLiteral("400000"));
        key(w->cxGrid1, Qt::Key_Return); // last row: the confirm button
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->dxButton3));
        EXPECT_EQ(w->Ed_Mandeh->text(), QStringLiteral("-50,000"));

        // The change question refused, then given: the lines are written once.
        answers.answerMessage(mrNo);
        // The answer is queued before the key because the question comes up while keyClick is
        // still running. "No" leaves the window open, and the next F5 asks again, which makes two
        // texts in all.
        key(w.get(), Qt::Key_F5);
        EXPECT_TRUE(w->isVisible());
        answers.answerMessage(mrYes);
        key(w.get(), Qt::Key_F5);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), mrOk);
        EXPECT_EQ(answers.texts().size(), 2);
        EXPECT_TRUE(
            answers.texts().at(1).startsWith(PaymentTexts::ChangePrefix + QStringLiteral("50000")));
        // The change comes off the first cash box: 600,000 + 400,000 - 950,000 = 50,000, so 1101
        // gets 550,000 and 1102 keeps the 400,000 typed. The lines then add up to the payable.
        EXPECT_EQ(moneyLines(*w),
                  (QStringList{QStringLiteral("1101:550,000"), QStringLiteral("1102:400,000")}));
        // Saving again after the confirmation succeeds and still leaves two lines, so a repeated
        // save must not append.
        EXPECT_TRUE(w->SaveCashRows());
        EXPECT_EQ(moneyLines(*w).size(), 2);
    }
}

TEST_P(PaymentWindowDb, EscKeepsTheAdditionsAndWritesNoMoneyLine)
{
    // One active addition with automatic calculation, 0 percent and a fixed 7,000, so 100,000
    // becomes 107,000 and the additions grid shows. It is inserted once, before the loop, because
    // both stores work with the same year database.
    exec(year(), "INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_Def_Desc, OU_IsActive, "
                 "OU_AutoCalc, OU_DefPercent, OU_DefPrice) VALUES (1, 1, 1, 'حمل', 1, 1, 0, "
                 "7000)");
    for (auto [name, store] : stores()) {
        SCOPED_TRACE(name);
        test::ScriptedAnswerer answers;
        auto w = window(*store, 100000);
        ASSERT_TRUE(w->cxGrid2->isVisibleTo(w.get()));
        EXPECT_EQ(w->Cx_Koll->text(), QStringLiteral("107,000"));
        // Enter on the last item moves to the cash row and applies "+" there.
        key(w->cxGrid2, Qt::Key_Return);
        EXPECT_EQ(w->cxGrid1->item(0, 0)->text(), QStringLiteral("107,000"));
        key(w.get(), Qt::Key_Escape);
        EXPECT_EQ(w->result(), mrCancel);
        EXPECT_TRUE(moneyLines(*w).isEmpty());
        // The additions belong to the working invoice, so they are there after Esc although the
        // payment has no money line.
        EXPECT_EQ(store->header(w->FR_TmpHFID)->Sum_Afzayandeh, rials(7000));
        EXPECT_TRUE(answers.texts().isEmpty());
    }
}

TEST_P(PaymentWindowDb, TermChequesAreCheckedSavedListedAndDeleted)
{
    test::ScriptedAnswerer answers;
    auto w = window(*serverStore, 950000);
    // The dialog writes to the window's own payment, through the same connection and payment id.
    // It is declared after w and so destroyed before it, which keeps the parent from deleting an
    // object on the stack.
    TFR_VajhModati d(w.get(), w->paymentStore().payments(), year());
    d.FR_TmpVajhID = w->FR_TmpVajhID;
    d.FR_BestanCodeTarafHesab = QStringLiteral("2101");
    d.setChequeAccount(QStringLiteral("1201"));
    d.show();
    QApplication::setActiveWindow(&d);
    d.DeleteSelectedCheque();
    EXPECT_EQ(answers.texts().last(), ChequeTexts::NothingToDelete);

    struct Case
    {
        // Each case spoils a single field, so the message and the focus can only come from that
        // field. A negative amount and an empty one have different messages, month 13 is a bad
        // date, and a bank of one blank counts as none.
        const char *no, *amount, *due, *bank, *jary;
        QString message;
        QWidget* focus;
    } cases[] = {
        {"", "1000", "1403/01/20", "ملت", "12", ChequeTexts::NoNumber, d.CxCheqeNo},
        {"11", "-1", "1403/01/20", "ملت", "12", ChequeTexts::Negative, d.CxPrice},
        {"11", "", "1403/01/20", "ملت", "12", ChequeTexts::NoAmount, d.CxPrice},
        {"11", "1000", "1403/13/20", "ملت", "12", ChequeTexts::BadDue, d.EdTarikh},
        {"11", "1000", "1403/01/20", " ", "12", ChequeTexts::NoBank, d.CxBankName},
        {"11", "1000", "1403/01/20", "ملت", "", ChequeTexts::NoJary, d.CxJary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        d.CxCheqeNo->setText(QString::fromUtf8(c.no));
        d.CxPrice->setText(QString::fromUtf8(c.amount));
        d.EdTarikh->setText(QString::fromUtf8(c.due));
        d.CxBankName->setEditText(QString::fromUtf8(c.bank));
        d.CxJary->setText(QString::fromUtf8(c.jary));
        d.cxCheqeDesk->setText(QStringLiteral("شرح"));
        EXPECT_FALSE(d.CheckVajhModati());
        EXPECT_EQ(answers.texts().last(), c.message);
        // The bank box is an editable combo box, where the focus may sit on the inner line edit,
        // so either widget is accepted.
        EXPECT_EQ(QApplication::focusWidget() == c.focus ||
                      (c.focus == d.CxBankName &&
                       QApplication::focusWidget() == d.CxBankName->lineEdit()),
                  true);
    }

    // Two cheques by keyboard: the bank and the current account stay for the second.
    key(&d, Qt::Key_F4); // the entry cleared
    EXPECT_EQ(d.CxCheqeNo->text(), QString());
    // Enter walks through number, amount, due date, bank, endorser, account and description. The
    // bank and the account are entered only for 1001; for 1002 they must still be there from the
    // first save.
    for (const char* cheque : {"1001", "1002"}) {
        d.CxCheqeNo->setFocus();
        keys(&d, QString::fromLatin1(cheque));
        key(&d, Qt::Key_Return);
        keys(&d, QStringLiteral("250000"));
        key(&d, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d.EdTarikh));
        key(&d, Qt::Key_Return);
        if (QString::fromLatin1(cheque) == QStringLiteral("1001"))
            d.CxBankName->setEditText(QStringLiteral("ملت"));
        key(&d, Qt::Key_Return);
        key(&d, Qt::Key_Return); // no endorser
        if (QString::fromLatin1(cheque) == QStringLiteral("1001"))
            keys(&d, QStringLiteral("778899"));
        key(&d, Qt::Key_Return);
        EXPECT_EQ(d.cxCheqeDesk->text(),
                  DefaultChequeDesc(QString::fromLatin1(cheque),
                                    DateTimeToSolarText(Clock::now().date())));
        key(&d, Qt::Key_Return); // the description is filled: saved
        EXPECT_EQ(d.CxCheqeNo->text(), QString());
        EXPECT_EQ(d.CxBankName->currentText(), QStringLiteral("ملت"));
        EXPECT_EQ(d.CxJary->text(), QStringLiteral("778899"));
    }
    EXPECT_EQ(d.chequeCount(), 2);
    EXPECT_EQ(d.cxGrid1->rowCount(), 2);
    EXPECT_EQ(d.L_SumPrice->text(), QStringLiteral("500,000ريال"));
    d.cxGrid1->setCurrentCell(0, 0);
    key(d.cxGrid1, Qt::Key_F3);
    // Deleting has to lower both the rows and the header's sum: 500,000 goes down to 250,000, read
    // here through the window's payment store as well as the dialog.
    EXPECT_EQ(d.chequeCount(), 1);
    EXPECT_EQ(w->paymentStore().chequeCount(w->FR_TmpVajhID), 1);
    EXPECT_EQ(w->paymentStore().header(w->FR_TmpVajhID)->Sum_Cheqe, rials(250000));
    key(&d, Qt::Key_Escape);
    // Esc accepts this dialog, since its cheques are already saved, whereas Esc in the payment
    // window gives mrCancel.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The card on the reader.
class FakeReader : public app::TCard
{
public:
    QString GetCardID() override { return QStringLiteral("A1"); }
    // Every read succeeds and the two unnamed parameters are ignored. Block 6 gives the kind of
    // card and any other block gives 4321, which the test types as the card's password.
    bool _ReadBlockData(int BlockNum, const QString&, const QString&, QString& BDataValue,
                        QString& BDataKind) override
    {
        BDataKind = QStringLiteral("-");
        BDataValue = BlockNum == 6 ? QStringLiteral("CK_Credit") : QStringLiteral("4321");
        return true;
    }
};

TEST_P(PaymentWindowDb, PointsAndACardDeductionOfANamedCustomer)
{
    exec(year(), "INSERT INTO Guys (Guy_Code, G_Name, LoyaltyScore) VALUES ('10', 'مشتری', 250)");
    exec(year(), "INSERT INTO Guys_Acc (G_Code, Acc_Code, P_Code) VALUES ('10', '31002', '3100')");
    exec(year(), "INSERT INTO AutoCode (Acc_GDebitCard) VALUES ('3100')");
    exec(year(), "INSERT INTO GCard (CardSN, CardType, GuyCode, LastStatus, LastValue, ExpShDate) "
                 "VALUES ('A1', 'C', '10', 'A', 500000, '1499/12/29')");
    exec(year(), "INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_Def_Desc, OU_IsActive) VALUES "
                 "(9, 4, 0, 'امتیاز', 1)");
    // Every 100 points are worth 50,000, and the wide date range keeps the rule valid whenever the
    // test runs.
    exec(year(), "INSERT INTO Lu_NPointH (NP_Kind, NP_IsActive, RequirePoint, GainedCredit, "
                 "NP_AzDate, NP_TaDate) VALUES ('DI', 1, 100, 50000, '2000-01-01 00:00:00', "
                 "'2099-12-31 00:00:00')");
    FakeReader reader;
    for (auto [name, store] : stores()) {
        SCOPED_TRACE(name);
        test::ScriptedAnswerer answers;
        const qint64 id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        TFR_VajhFactor w(nullptr, year(), *store, app::Fk_New, &reader);
        w.FR_TmpHFID = id;
        w.FR_TmpVajhID =
            w.paymentStore().createHeader(id, QStringLiteral("1"), QStringLiteral("7"));
        w.FR_GuyCode = QStringLiteral("10");
        w.FR_BestanCodeTarafHesab = QStringLiteral("31001");
        w.presetInvoice(rials(950000), rials(950000));
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(w.TabPoint->isVisibleTo(&w));
        EXPECT_EQ(w.TabPoint->L_GuyScore->text(), QStringLiteral("250"));
        // Up steps 100, 200 and stops below the customer's 250; "+" uses them.
        w.TabPoint->SE_Point->setFocus();
        // The third Up would need 300 points, more than the 250 held, so the value stays at 200,
        // worth 200 / 100 * 50,000 = 100,000.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.TabPoint->SE_Point, Qt::Key_Up);
        EXPECT_EQ(w.TabPoint->SE_Point->value(), 200);
        EXPECT_EQ(w.TabPoint->Cx_PointPrice->text(), QStringLiteral("100,000"));
        QTest::keyClick(w.TabPoint->SE_Point, Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_EQ(w.pointsDiscount(), rials(100000));
        EXPECT_EQ(w.Ed_Mandeh->text(), QStringLiteral("-100,000")); // the cash row holds 950,000

        // The card: identified, then 150,000 taken off it by Enter in the amount.
        w.TabCard->Btn_IdentifyCard->click();
        EXPECT_EQ(w.TabCard->Ed_CardNu->text(), QStringLiteral("A1"));
        EXPECT_EQ(w.TabCard->Cx_Mande->text(), QStringLiteral("500,000"));
        ASSERT_TRUE(w.TabCard->Pnl_Fraction->isEnabled());
        w.TabCard->Cx_FractionPrice->setText(QStringLiteral("150000"));
        w.TabCard->Ed_CardPass->setText(QStringLiteral("4321"));
        QTest::keyClick(w.TabCard->Cx_FractionPrice, Qt::Key_Return);
        EXPECT_EQ(w.TabCard->Cx_SumFraction->text(), QStringLiteral("150,000"));
        EXPECT_EQ(w.TabCard->Ed_CardPass->text(), QString());
        // The cash row is not lowered by itself: 950,000 - 100,000 points - 150,000 card - 950,000
        // cash = -250,000.
        EXPECT_EQ(w.Ed_Mandeh->text(), QStringLiteral("-250,000"));

        // Leaving keeps the points row; the card line stays with the payment.
        QTest::keyClick(w.TabPoint->SE_Point, Qt::Key_Escape);
        EXPECT_EQ(w.result(), mrCancel);
        db::Query q(store->lineConnection(), QStringLiteral("SELECT OU_ID, OU_Price, SUsedPoint "
                                                            "FROM TmpFOU WHERE H_Id = :H"));
        q.bind(QStringLiteral("H"), qlonglong(id));
        ASSERT_TRUE(q.first());
        EXPECT_EQ(q.at(0).toInt(), 9);
        EXPECT_EQ(q.at(1).toCurrency(), rials(100000));
        EXPECT_EQ(q.at(2).toInt(), 200);
        // A SELECT left open can hold a lock on SQLite, so it is closed before the cancellation
        // below writes.
        q.close();
        EXPECT_EQ(w.paymentStore().header(w.FR_TmpVajhID)->Sum_Credit, rials(150000));
        // The sale abandoned: the card gets its amount back for the next round.
        EXPECT_EQ(CancelPendingCardDeductions(year(), w.paymentStore().payments(), w.FR_TmpVajhID),
                  1);
    }
}

// TEST_P bodies run only once the suite is instantiated; without this line none of the tests above
// would run.
TAVRIK_INSTANTIATE_DB_TEST(PaymentWindowDb);

} // namespace
