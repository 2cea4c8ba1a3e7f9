// The voucher window and the articles of one operation offscreen on both engines: the article
// panel's checks (a negative amount or both sides reset the boxes, a limit passed), an
// unbalanced voucher refused at issue, the issue going on to a new empty voucher, an issued
// voucher's keys refused, a merge into the voucher itself refused before any call, the
// relative and absolute searches, the read-only opening; the operation's articles by side and
// code with the voucher's date, the description corrected only with the right, and the whole
// voucher asked for.
#include "accounting/Voucher.h"
#include "accounting/ui/UFindSanad.h"
#include "accounting/ui/UReviewActionSanad.h"
#include "accounting/ui/USanad.h"
#include "accounting/ui/VoucherTexts.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/ui/ShareFormPages.h"
#include "app/ui/UShareForm.h"
#include "common/MoneyText.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/accounting/SmallChart.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::accounting;
using namespace tavrik::accounting::ui;
namespace VT = tavrik::accounting::ui::VoucherTexts;
using db::Query;

namespace {

// Drives the voucher window, the operation's article list and the voucher search without a user,
// checking both the messages shown and the rows left in the database. The fixture grants a known
// set of rights, and ScriptedAnswerer supplies replies to questions and records the texts. Replies
// must be queued before the call that asks, since the question is raised and answered inside that
// call. Each test creates its own vouchers through New_Heads and then works on them through keys,
// public methods or direct procedure calls.
class VoucherWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::InsertSmallChart(year());
        // Rights and options are globals shared by all tests in the process, so the old values are
        // kept here for TearDown to put back.
        m_saved = app::UserAccess;
        m_savedLen = app::Opt.Lvl_Len4;
        // Cleared before rights are granted, so a right not named below has its default value
        // whatever ran earlier.
        app::UserAccess = {};
        app::UserAccess.FSanad = app::FullAccess;
        app::UserAccess.DeSodereSanad = true;
        app::UserAccess.FR_Create_Sanad = true;
        // Eight is the length of the detailed codes used here, such as 11010001.
        app::Opt.Lvl_Len4 = 8;
        app::ActiveYearEditable = true;
    }
    void TearDown() override
    {
        app::UserAccess = m_saved;
        app::Opt.Lvl_Len4 = m_savedLen;
        // This flag is not saved like the others; it is simply put back to false.
        app::ActiveYearEditable = false;
        DbTest::TearDown();
    }

    // The window is shown before it gets its arguments, because isVisible() on a child such as
    // PNewRecord is true only when its parent is shown too.
    std::unique_ptr<TFSanad> open(int number, bool view = false)
    {
        auto w = std::make_unique<TFSanad>(nullptr, year());
        w->show();
        w->setArgs(app::VoucherArgs{number, view});
        return w;
    }
    // Types an article into the panel and saves it, confirming the question.
    void panel(TFSanad& w, test::ScriptedAnswerer& answers, const char* code, const char* debit,
               const char* credit, const char* note = "انتقال")
    {
        w.edtCodeHesab->setText(QString::fromLatin1(code));
        w.lblAccName->setText(AccountName(year(), QString::fromLatin1(code)));
        w.edtBedeh->setText(QString::fromLatin1(debit));
        w.edtBestan->setText(QString::fromLatin1(credit));
        w.edtNoteHesab->setText(QString::fromUtf8(note));
        answers.answerMessage(mrYes);
        w.SaveFromPanel();
    }
    // The number is not taken from the procedure but read back as the last voucher, so this holds
    // only while nothing else adds vouchers in between.
    int newVoucher()
    {
        db::StoredProc sp(year(), QStringLiteral("New_Heads;1"));
        sp.param(QStringLiteral("Sg_NuSanad")) = 0;
        sp.execProc();
        return LastVoucher(year())->mNum;
    }
    int count(const QString& sql) { return Query::scalar(year(), sql).toInt(); }

    app::TAccess m_saved;
    int m_savedLen = 0;
};

TAVRIK_INSTANTIATE_DB_TEST(VoucherWindow);

TEST_P(VoucherWindow, PanelChecksResetTheBoxesAndTheIssueGoesOnToANewVoucher)
{
    test::ScriptedAnswerer answers;
    const int n = newVoucher();
    auto w = open(n);
    ASSERT_EQ(w->H_M_Num, n);
    EXPECT_TRUE(w->PNewRecord->isVisible());

    panel(*w, answers, "11010001", "-5", "0");
    EXPECT_EQ(answers.texts().last(), VT::Negative);
    EXPECT_EQ(w->edtBedeh->text(), QStringLiteral("0"));
    // Both sides filled, 5 and 7: the two boxes must go back to 0, not just the second one.
    panel(*w, answers, "11010001", "5", "7");
    EXPECT_EQ(answers.texts().last(), VT::BothSides);
    EXPECT_EQ(w->edtBedeh->text(), QStringLiteral("0"));
    EXPECT_EQ(w->edtBestan->text(), QStringLiteral("0"));
    panel(*w, answers, "11010001", "5", "0", "");
    EXPECT_EQ(answers.texts().last(), VT::NoteRequired);
    year().execute(QStringLiteral("UPDATE Accounting_Code SET L_Bedeh = 150 WHERE Acc_Code = "
                                  "'11010001'"));
    // One rial over the limit of 150 set just above; the next save uses exactly 150 and must pass.
    panel(*w, answers, "11010001", "151", "0");
    EXPECT_EQ(answers.texts().last(), VT::DebitLimit);
    // None of the four refused inputs may have left an article behind.
    EXPECT_EQ(w->lines()->rowCount(), 0);

    // Reaching the limit exactly is allowed; one side alone leaves the voucher unbalanced.
    panel(*w, answers, "11010001", "150", "0");
    EXPECT_EQ(answers.texts().last(), VT::ArticleSaved);
    EXPECT_EQ(w->lines()->rowCount(), 1);
    // CheckBox1 follows the balance: false with 150 on debit alone, true once 4101 takes 150 on
    // credit. CheckBox2 follows the issued state.
    EXPECT_FALSE(w->CheckBox1);
    answers.clear();
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    // The whole list is compared, so the refusal must come without a confirmation question before
    // it.
    EXPECT_EQ(answers.texts(), QStringList{VT::NotBalanced});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE Fiexd = 1")), 0);

    panel(*w, answers, "4101", "0", "150");
    EXPECT_TRUE(w->CheckBox1);
    EXPECT_EQ(w->EdBedeh->text(), MoneyText(Currency::fromRials(150)));
    answers.clear();
    // The reply to the issue question has to be waiting before the key is sent, as keyClick
    // returns only after the key has been handled.
    answers.answerMessage(mrYes);
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.texts().last(), IssuedText(n));
    EXPECT_TRUE(ReadVoucherHeader(year(), n)->fixed);
    // The newest voucher was issued: a new empty one is open for the next articles.
    EXPECT_EQ(w->H_M_Num, n + 1);
    EXPECT_EQ(w->lines()->rowCount(), 0);
    EXPECT_FALSE(w->CheckBox2);
}

TEST_P(VoucherWindow, AnIssuedVoucherRefusesItsKeysAndAMergeIntoItselfIsRefusedFirst)
{
    test::ScriptedAnswerer answers;
    const int n = newVoucher();
    auto w = open(n);
    panel(*w, answers, "11010001", "300", "0");
    panel(*w, answers, "4101", "0", "300");
    ASSERT_TRUE(w->CheckBox1);

    // Merging into the voucher itself: refused before any procedure runs.
    const int heads = count(QStringLiteral("SELECT COUNT(*) FROM HeadS"));
    answers.clear();
    // MergeVoucher blocks in a modal form, so the form has to be filled from inside its event
    // loop. The zero timer is armed before the call and fires once that loop runs, when the form
    // is the active modal widget. A failed ASSERT in here leaves only the lambda, not the test.
    QTimer::singleShot(0, [n] {
        auto* f = qobject_cast<app::TFShareForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->Ghate->Rz_GheireGhate->setChecked(true);
        f->Ghate->CXNUGGhate->setText(QString::number(n));
        f->Ghate->confirm();
    });
    answers.answerMessage(mrYes);
    w->MergeVoucher();
    EXPECT_EQ(answers.texts().last(), VT::SameVoucher);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HeadS")), heads);
    // The voucher still has its debit and credit of 300; the refused merge neither doubled nor
    // removed them.
    EXPECT_EQ(w->lines()->rowCount(), 2);

    // Searches: relative finds a part of an amount, absolute only a whole value.
    w->EdSearch->setText(QStringLiteral("30"));
    answers.clear();
    // 30 is part of the amount 300, so the relative search finds it, while the absolute search for
    // the same text must report no match.
    EXPECT_TRUE(w->SearchInside(false));
    w->CbSearchFrom->setCurrentIndex(0);
    EXPECT_FALSE(w->SearchInside(true));
    EXPECT_EQ(answers.texts(), QStringList{VT::NoMatch});
    w->EdSearch->setText(QStringLiteral("4101"));
    w->CbSearchFrom->setCurrentIndex(0);
    EXPECT_TRUE(w->SearchInside(true));
    EXPECT_EQ(w->currentLine()->accCode, QStringLiteral("4101"));

    answers.answerMessage(mrYes);
    w->IssueVoucher();
    // Issuing the newest voucher moves the window on to a new one, so the issued voucher is loaded
    // again by typing its number.
    w->findChild<QLineEdit*>(QStringLiteral("SEdit1"))->setText(QString::number(n));
    w->loadTyped();
    ASSERT_TRUE(w->CheckBox2);
    answers.clear();
    w->View1->setFocus();
    QTest::keyClick(w.get(), Qt::Key_F2);
    QTest::keyClick(w.get(), Qt::Key_F4);
    QTest::keyClick(w.get(), Qt::Key_F3);
    // Three keys produce five messages, so some keys are refused with more than one text. The
    // order is part of the check.
    EXPECT_EQ(answers.texts(), (QStringList{VT::Issued, VT::Issued, VT::IssuedNoEdit, VT::Issued,
                                            VT::IssuedNoEdit}));
    // Articles point to the header's A_Num while the test holds M_Num, hence the join. Both
    // articles must have survived the refused keys.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad S JOIN HeadS H ON H.A_Num = "
                                   "S.Num WHERE H.M_Num = ") +
                    QString::number(n)),
              2);
}

TEST_P(VoucherWindow, ReadOnlyOpeningChangesNothing)
{
    test::ScriptedAnswerer answers;
    const int n = newVoucher();
    {
        // The scope destroys this window before the read-only one is opened on the same voucher.
        auto w = open(n);
        panel(*w, answers, "11010001", "40", "0");
        panel(*w, answers, "4101", "0", "40");
        answers.answerMessage(mrYes);
        w->IssueVoucher();
    }
    auto w = open(n, true);
    ASSERT_TRUE(w->viewOnly());
    EXPECT_EQ(w->H_M_Num, n);
    EXPECT_FALSE(w->PNewRecord->isVisible());
    EXPECT_FALSE(w->BtnIssue->isEnabled());
    answers.clear();
    QTest::keyClick(w->View1, Qt::Key_S, Qt::ShiftModifier);
    // SetUp grants DeSodereSanad, so this refusal comes from the read-only opening and not from
    // the user's rights.
    EXPECT_EQ(answers.texts(), QStringList{VT::NoUnissueRight});
    EXPECT_TRUE(ReadVoucherHeader(year(), n)->fixed);
    // Open again but not issued: changes are still refused.
    db::StoredProc sp(year(), QStringLiteral("De_Sodore_Sanad;1"));
    // Un-issued by calling the procedure directly, because this window refuses to do it.
    sp.param(QStringLiteral("M_Num")) = n;
    sp.param(QStringLiteral("Del_VB")) = true;
    sp.execProc();
    // Without the refresh the window would still hold the issued state. The texts below are the
    // ones about missing change rights, not those for an issued voucher, which shows that
    // read-only alone is enough to refuse.
    w->Refresh();
    answers.clear();
    QTest::keyClick(w.get(), Qt::Key_F2);
    QTest::keyClick(w.get(), Qt::Key_F3);
    EXPECT_EQ(answers.texts(),
              (QStringList{VT::NoChangeRight, VT::NoChangeRight, VT::NoEditForYou}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad S JOIN HeadS H ON H.A_Num = "
                                   "S.Num WHERE H.M_Num = ") +
                    QString::number(n)),
              2);
}

TEST_P(VoucherWindow, TheArticlesOfAnOperationBySideAndCodeWithTheDescriptionRight)
{
    test::ScriptedAnswerer answers;
    const int n = newVoucher();
    // Articles are stored under the header's A_Num, while the window shows M_Num; both are needed
    // below.
    const int aNum = ReadVoucherHeader(year(), n)->aNum;
    // A fixed header date makes the date label predictable. The articles get a time of 10:20:30 on
    // the same day, which the grid shows in its own column.
    year().execute(QStringLiteral("UPDATE HeadS SET User_Date = '2024-05-01 00:00:00' WHERE "
                                  "A_Num = ") +
                   QString::number(aNum));
    // Inserted in the reverse of the expected order, so the rows can come out right only through
    // sorting: debits 11010001 and 11010002 first, then credit 4101. The debits 400 and 300 equal
    // the credit of 700.
    for (const auto& [acc, bedeh, bestan, type] :
         {std::tuple{"4101", 0, 700, 1}, std::tuple{"11010002", 300, 0, 0},
          std::tuple{"11010001", 400, 0, 0}})
        Query(year(), QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, Type, "
                                     "Act_Code, NOTE, tarikh) VALUES (:A, :C, :D, :K, :T, 777, "
                                     "'old', '2024-05-01 10:20:30')"))
            .bind(QStringLiteral("A"), aNum)
            .bind(QStringLiteral("C"), QString::fromLatin1(acc))
            .bind(QStringLiteral("D"), bedeh)
            .bind(QStringLiteral("K"), bestan)
            .bind(QStringLiteral("T"), type)
            .exec();

    app::ui::TFReviewActionSanad w(nullptr, year());
    // 777 is the Act_Code shared by the three articles; 1 and 12 select the heading, which names a
    // sales invoice and its number 12. The result is the number of articles found.
    ASSERT_EQ(w.load(777, 1, 12), 3);
    EXPECT_EQ(w.LblTitle->text(), QStringLiteral("مشاهده سند مربوط به فاکتور فروش شماره 12"));
    EXPECT_EQ(w.Grid->item(0, 0)->text(), QStringLiteral("11010001"));
    EXPECT_EQ(w.Grid->item(1, 0)->text(), QStringLiteral("11010002"));
    EXPECT_EQ(w.Grid->item(2, 0)->text(), QStringLiteral("4101"));
    EXPECT_EQ(w.Grid->item(0, 6)->text(), QStringLiteral("10:20:30"));
    EXPECT_EQ(w.LblDate->text(), DateTimeToSolarText(QDate(2024, 5, 1)));
    EXPECT_EQ(w.LblVoucher->text(), QString::number(n));
    EXPECT_EQ(w.LblBedeh->text(), w.LblBestan->text());
    // A kind of 0 has no heading and gives an empty text.
    EXPECT_EQ(app::ui::ActionHeading(0, 5), QString());

    // Without the right F2 asks nothing.
    w.show();
    w.Grid->setFocus();
    // Row 1 is account 11010002 after sorting; the later checks on the note look for this same
    // article.
    w.Grid->setCurrentCell(1, 2);
    QTest::keyClick(w.Grid, Qt::Key_F2);
    // CanEditSanad has not been set on this window, so F2 must stop before any input box is
    // opened.
    EXPECT_TRUE(answers.shown().isEmpty());
    // With it: an empty text changes nothing, a text is stored and the list reloads.
    w.CanEditSanad = true;
    answers.acceptText(QString());
    QTest::keyClick(w.Grid, Qt::Key_F2);
    EXPECT_TRUE(answers.texts().isEmpty());
    answers.acceptText(QStringLiteral("new text"));
    QTest::keyClick(w.Grid, Qt::Key_F2);
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("اصلاح شرح با موفقيت انجام شد.")});
    EXPECT_EQ(answers.inputs().last().caption, QStringLiteral("ورود شرح"));
    EXPECT_EQ(w.articles()[1].note, QStringLiteral("new text"));
    // Read from the table as well, so the new text is known to be stored against the right account
    // and not only shown in the list.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE NOTE = 'new text' AND "
                                   "Acc_Code = '11010002'")),
              1);
    // Storing the text reloads the list, and the cursor must stay on the corrected row.
    EXPECT_EQ(w.Grid->currentRow(), 1);

    // The whole voucher: the window closes and names it.
    EXPECT_TRUE(w.AskVoucher());
    // The window hands back the visible voucher number M_Num, not the A_Num its articles are
    // stored under.
    EXPECT_EQ(w.voucherToShow(), n);
    EXPECT_FALSE(w.isVisible());
    // An operation with no articles: nothing to print and no voucher to ask for.
    ASSERT_EQ(w.load(778, 5, 1), 0);
    EXPECT_FALSE(w.PrintArticles());
    EXPECT_FALSE(w.AskVoucher());
    EXPECT_TRUE(w.LblDate->text().isEmpty());
}

TEST_P(VoucherWindow, TheSearchMovesToATypedNumberAndDeletesOnlyEmptyVouchersWithTheRight)
{
    test::ScriptedAnswerer answers;
    // Vouchers 2 and 3 empty, 4 with an article (the last is never offered).
    const int two = newVoucher(), three = newVoucher(), four = newVoucher();
    // This call object is used twice: the second run changes only Num and relies on the other
    // parameters keeping their values.
    db::StoredProc sp(year(), QStringLiteral("N_Sanad_Record;1"));
    sp.param(QStringLiteral("Num")) = ReadVoucherHeader(year(), four)->aNum;
    sp.param(QStringLiteral("Acc_Code")) = QStringLiteral("11010001");
    sp.param(QStringLiteral("Type")) = 0;
    sp.param(QStringLiteral("price")) = Currency::fromRials(10);
    sp.param(QStringLiteral("NOTE")) = QStringLiteral("x");
    sp.param(QStringLiteral("message")) = 0;
    sp.execProc();
    // A further empty voucher takes the last place, so voucher 4 is left out of the empty list
    // because of its article and not because of its position.
    newVoucher();

    TFFindSanad f(nullptr, year());
    f.showPage(QStringLiteral("find_kol_sanad"));
    ASSERT_GE(f.rows()->rowCount(), 4);
    f.EdNumber->setText(QString::number(three));
    // Qt emits textEdited only for typing, not for setText, so the signal is sent by hand to
    // trigger the search.
    Q_EMIT f.EdNumber->textEdited(f.EdNumber->text());
    EXPECT_EQ(f.chosenNumber(), three);

    f.showPage(QStringLiteral("find_clear_sanad"));
    QList<int> listed;
    for (const VoucherListRow& r : f.rows()->lines())
        listed << r.mNum;
    // Voucher 4 has an article and the newest one, though empty, is the last; neither may be
    // listed.
    EXPECT_EQ(listed, (QList<int>{two, three}));
    f.setTicked(two, true);
    f.setTicked(three, true);
    // Voucher 3 takes an article after the list was read: it stays.
    sp.param(QStringLiteral("Num")) = ReadVoucherHeader(year(), three)->aNum;
    // The ticks and the list on screen are now out of date for voucher 3, so the deletion has to
    // judge by the database.
    sp.execProc();
    app::UserAccess.DelEmptySanad = false;
    f.deleteTicked();
    // Only the refusal appears; the delete question must not be asked without the right.
    EXPECT_EQ(answers.texts(), QStringList{FindSanadTexts::NoDeleteRight});
    app::UserAccess.DelEmptySanad = true;
    answers.clear();
    answers.answerMessage(mrYes);
    f.deleteTicked();
    // Fatal, because the next lines index both texts: the question, then the message for voucher
    // 3. Voucher 2 is deleted without a text of its own.
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts().at(0), FindSanadTexts::DeleteQuestion);
    // The message opens with the voucher's number and a colon, so the user can tell which ticked
    // voucher was kept.
    EXPECT_TRUE(answers.texts().at(1).startsWith(QString::number(three) + u':'));
    EXPECT_FALSE(ReadVoucherHeader(year(), two));
    EXPECT_TRUE(ReadVoucherHeader(year(), three));
}

} // namespace
