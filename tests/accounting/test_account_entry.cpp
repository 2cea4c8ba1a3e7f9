// The chart-of-accounts code entry on both engines: each page's parents, last code and proposal
// from the configured level lengths, the code box's Enter tests, the confirmation's tests and
// the record it fills; and the callers' protocol with New_Acc_Code, the window coming back
// after a refusal or a duplicate and the parent's Has_Child after a success.
#include "accounting/ui/UAccCode_NE.h"
#include "app/Access.h"
#include "platform/db/Query.h"
#include "tests/accounting/SmallChart.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tavrik;
using namespace tavrik::accounting::ui;

namespace {

namespace T = AccCodeTexts;

// Runs one step on the code entry each time it shows (its exec loop running), Esc after the
// last.
class EachShowing : public QObject
{
public:
    // The filter sits on the application because CreateAccountCode builds the window itself and
    // the test has no pointer to it beforehand. An object of this class must therefore exist
    // before that call, which returns only when the entry is over.
    explicit EachShowing(QList<std::function<void(TFAccCode_NE&)>> steps)
        : m_steps(std::move(steps))
    {
        qApp->installEventFilter(this);
    }
    // Removed before the steps are destroyed, so no later window can reach them.
    ~EachShowing() override { qApp->removeEventFilter(this); }
    // Counts every showing, also the one closed with reject after the steps ran out; one step that
    // ends in a refusal gives 2.
    int shown() const { return m_next; }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Sees the events of all objects in the program and lets everything pass except the
        // showing of a code entry.
        auto* w = qobject_cast<TFAccCode_NE*>(o);
        if (!w || e->type() != QEvent::Show)
            return false;
        // The showing's number picks its step. Past the last one the window is rejected, since
        // otherwise its exec loop would wait for ever.
        const int n = m_next++;
        QPointer<TFAccCode_NE> p(w);
        const auto step = n < m_steps.size() ? m_steps[n] : [](TFAccCode_NE& d) { d.reject(); };
        // The show event arrives before the window's loop is running, so the step is put off with
        // a zero timer and runs from inside that loop. The window is the timer's context and the
        // QPointer is tested as well, so a window destroyed meanwhile is not touched.
        QTimer::singleShot(0, w, [p, step] {
            if (p)
                step(*p);
        });
        // False lets the show event go on to the window as usual.
        return false;
    }

private:
    QList<std::function<void(TFAccCode_NE&)>> m_steps;
    int m_next = 0;
};

// Types into a parent list and takes the value with Enter.
void pick(QComboBox* list, const QString& typed)
{
    // setText sends no key events, so the Return that follows is what makes the list take the
    // value. A code or a name can be typed.
    list->lineEdit()->setText(typed);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
}

// Fixture with the small chart and a user who may create accounts and nothing else.
class AccountEntry : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::InsertSmallChart(year());
        // UserAccess is global, so it is set back to its default before the one right is granted.
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Account = {app::TI_Create};
    }
    void TearDown() override
    {
        // Takes the right away again, so that it does not reach tests that run later in the same
        // process.
        app::UserAccess = app::TAccess();
        DbTest::TearDown();
    }
    QString hasChild(const char* code)
    {
        return db::Query::scalar(year(),
                                 QStringLiteral("SELECT Has_Child FROM Accounting_Code WHERE "
                                                "Acc_Code = :C"),
                                 {{QStringLiteral("C"), QString::fromLatin1(code)}})
            .toString();
    }
};

TAVRIK_INSTANTIATE_DB_TEST(AccountEntry);

// One block per page, each with its own window opened by show() and not exec(), so that the test
// keeps control between the keys. Messages are gathered in `answers` in the order they appear;
// clear() starts the numbering again at 0.
TEST_P(AccountEntry, PagesProposeFromTheParentsAndCheckTheCode)
{
    test::ScriptedAnswerer answers;
    {
        // General account: one digit of its own after the group.
        TFAccCode_NE w(nullptr, year());
        w.setPage(AccPage::General);
        w.show();
        // Qt sends focus events only inside the active window, and the checks below follow the
        // focus.
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.TitleLabel->text(), QStringLiteral("ايجاد حساب کل"));
        EXPECT_EQ(w.focusWidget(), w.LG_koll);
        // Taking group 1 fills three things at once: its code label, the last general code 13 and
        // the proposal 14. The focus then skips the code box and goes to the name.
        pick(w.LG_koll, QStringLiteral("1"));
        EXPECT_EQ(w.codeLabel(w.LG_koll)->text(), QStringLiteral("1"));
        EXPECT_EQ(w.Label19->text(), QStringLiteral("13"));
        EXPECT_EQ(w.cxMaskEdit[1]->text(), QStringLiteral("14"));
        EXPECT_EQ(w.focusWidget(), w.cxTextEdit[1]);
        // The group's code stays; only the own digit is typed (Persian digits read as Western).
        w.cxMaskEdit[1]->setFocus();
        QTest::keyClick(w.cxMaskEdit[1], Qt::Key_Backspace);
        // The first Backspace removes the 4 of 14; this one meets the group's digit and must
        // change nothing.
        QTest::keyClick(w.cxMaskEdit[1], Qt::Key_Backspace);
        EXPECT_EQ(w.cxMaskEdit[1]->text(), QStringLiteral("1"));
        // Sent as text with an unknown key, because keyClicks works from Latin characters and
        // could not produce the Persian digit.
        QTest::sendKeyEvent(QTest::Click, w.cxMaskEdit[1], Qt::Key_unknown, QStringLiteral("۳"),
                            Qt::NoModifier);
        // The box already holds its two characters, so the 9 is dropped.
        QTest::keyClicks(w.cxMaskEdit[1], QStringLiteral("9"));
        EXPECT_EQ(w.cxMaskEdit[1]->text(), QStringLiteral("13"));
        // An existing code shows its name and keeps the keyboard.
        QTest::keyClick(w.cxMaskEdit[1], Qt::Key_Return);
        EXPECT_EQ(answers.texts().value(0),
                  QStringLiteral("اين حساب کل قبلاً براي سيستم تعريف شده است!"));
        EXPECT_EQ(w.cxTextEdit[1]->text(), QStringLiteral("Loans"));
        EXPECT_EQ(w.focusWidget(), w.cxMaskEdit[1]);
        // Leaves only the group's 1, one character where the level needs two, so Enter answers
        // with the message that names the length 2.
        QTest::keyClick(w.cxMaskEdit[1], Qt::Key_Backspace);
        QTest::keyClick(w.cxMaskEdit[1], Qt::Key_Return);
        EXPECT_EQ(answers.texts().value(1),
                  QStringLiteral("در تعريف سطوح حسابداري طول کد کل 2 تعريف شده است\rلطفا\" کد را "
                                 "به صورت صحيح وارد نماييد"));
        // End puts the cursor behind the fixed digit, so the 5 makes 15.
        QTest::keyClick(w.cxMaskEdit[1], Qt::Key_End);
        QTest::keyClicks(w.cxMaskEdit[1], QStringLiteral("5"));
        QTest::keyClick(w.cxMaskEdit[1], Qt::Key_Return);
        // 15 is free, so the name shown for the existing 13 is emptied and the keyboard moves on
        // to the name box.
        EXPECT_TRUE(w.cxTextEdit[1]->text().isEmpty());
        EXPECT_EQ(w.focusWidget(), w.cxTextEdit[1]);
        QTest::keyClicks(w.cxTextEdit[1], QStringLiteral("Deposits"));
        QTest::keyClick(w.cxTextEdit[1], Qt::Key_Return);
        EXPECT_EQ(w.focusWidget(), w.BtnOk);
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        TFormValue v;
        // Filled beforehand with values the page does not ask for: the general page must leave the
        // type and the status of the record as they were.
        v.SelectedAcc_Type = 9;
        v.SelectedStatus = QStringLiteral("x");
        w.FillFormValue(v);
        EXPECT_EQ(v.SelectedAccCode, QStringLiteral("15"));
        EXPECT_EQ(v.SelectedAccName, QStringLiteral("Deposits"));
        EXPECT_TRUE(v.SelectedCan_Child);
        EXPECT_FALSE(v.SeletedReadOnly);
        EXPECT_EQ(v.SelectedAcc_Type, 9);
        EXPECT_EQ(v.SelectedStatus, QStringLiteral("x"));
    }
    answers.clear();
    {
        // Subsidiary: the general list follows the group; no child yet gives 01 padded.
        TFAccCode_NE w(nullptr, year());
        w.setPage(AccPage::Subsidiary);
        w.show();
        // A lower parent list can be used only when the one above it has a value.
        EXPECT_FALSE(w.LK_Moein->isEnabled());
        pick(w.LG_moein, QStringLiteral("1"));
        EXPECT_TRUE(w.LK_Moein->isEnabled());
        EXPECT_EQ(w.LK_Moein->count(), 4); // the empty choice, 11, 12 and 13
        pick(w.LK_Moein, QStringLiteral("13"));
        EXPECT_TRUE(w.Label22->text().isEmpty());
        EXPECT_EQ(w.cxMaskEdit[2]->text(), QStringLiteral("1301"));
        // Backspace in the immediate parent's list drops the choice and the code.
        QTest::keyClick(w.LK_Moein->lineEdit(), Qt::Key_Backspace);
        EXPECT_TRUE(w.cxMaskEdit[2]->text().isEmpty());
        EXPECT_TRUE(w.codeLabel(w.LK_Moein)->text().isEmpty());
        // Found by its name this time: Cash is 11, whose last subsidiary is 1102, so the proposal
        // is 1103.
        pick(w.LK_Moein, QStringLiteral("Cash"));
        EXPECT_EQ(w.Label22->text(), QStringLiteral("1102"));
        EXPECT_EQ(w.cxMaskEdit[2]->text(), QStringLiteral("1103"));
        w.cxTextEdit[2]->setText(QStringLiteral("Bank"));
        TFormValue v;
        // The record can be filled without confirming the window. Until the first button of
        // RadioGroup1 is checked, a new subsidiary takes no details.
        w.FillFormValue(v);
        EXPECT_FALSE(v.SelectedCan_Child);
        w.RadioGroup1[0]->setChecked(true);
        w.FillFormValue(v);
        EXPECT_TRUE(v.SelectedCan_Child);
    }
    {
        // Detail: a subsidiary that takes no details is refused; four digits of its own.
        TFAccCode_NE w(nullptr, year());
        w.setPage(AccPage::Detail);
        w.show();
        pick(w.LG_Tafzil, QStringLiteral("1"));
        pick(w.LK_Tafzil, QStringLiteral("11"));
        // The empty choice, 1101 and 1102: a subsidiary without details is still offered and is
        // refused only when taken.
        EXPECT_EQ(w.LM_Tafzil->count(), 3);
        pick(w.LM_Tafzil, QStringLiteral("1102"));
        EXPECT_EQ(answers.texts().value(0), T::SubsidiaryNoDetail);
        EXPECT_TRUE(w.cxMaskEdit[3]->text().isEmpty());
        pick(w.LM_Tafzil, QStringLiteral("1101"));
        EXPECT_EQ(w.Label25->text(), QStringLiteral("11010002"));
        EXPECT_EQ(w.cxMaskEdit[3]->text(), QStringLiteral("11010003"));
        // Without parents the whole code is typed; its subsidiary must take details.
        pick(w.LG_Tafzil, QString());
        EXPECT_FALSE(w.LK_Tafzil->isEnabled());
        EXPECT_TRUE(w.cxMaskEdit[3]->text().isEmpty());
        w.cxMaskEdit[3]->setFocus();
        QTest::keyClicks(w.cxMaskEdit[3], QStringLiteral("11020001"));
        // With no parents chosen the subsidiary comes from the code itself: the first four
        // characters of 11020001 are 1102, which takes no details.
        QTest::keyClick(w.cxMaskEdit[3], Qt::Key_Return);
        EXPECT_EQ(answers.texts().value(1), T::CodeNoDetail);
        w.cxTextEdit[3]->setText(QStringLiteral("Petty box"));
        // Confirming repeats the test that Enter made, so it cannot be passed by by going straight
        // to the button. The window stays open with result 0 and the focus returns to the code.
        w.BtnOk->click();
        EXPECT_EQ(answers.texts().value(2), T::CodeNoDetail);
        EXPECT_EQ(w.result(), 0);
        EXPECT_EQ(w.focusWidget(), w.cxMaskEdit[3]);
    }
    answers.clear();
    {
        // Group: the type and the nature are asked for; the record carries them.
        TFAccCode_NE w(nullptr, year());
        w.setPage(AccPage::Group);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.focusWidget(), w.cxMaskEdit[0]);
        // Each confirmation stops at the first thing missing, so the three clicks below bring
        // three different messages: the code, then the balance kind, then the account type.
        w.BtnOk->click();
        EXPECT_EQ(answers.texts().value(0), QStringLiteral("لطفا\" کد حساب گروه را وارد نماييد"));
        // A group code has one character, so the 8 is not taken.
        QTest::keyClicks(w.cxMaskEdit[0], QStringLiteral("78"));
        EXPECT_EQ(w.cxMaskEdit[0]->text(), QStringLiteral("7"));
        w.cxTextEdit[0]->setText(QStringLiteral("Equity"));
        w.BtnOk->click();
        EXPECT_TRUE(answers.texts().value(1).startsWith(
            QStringLiteral("لطفا\" نوع مانده حساب را با دقت انتخاب نماييد")));
        w.MandehKind[1]->click();
        w.BtnOk->click();
        EXPECT_TRUE(answers.texts().value(2).startsWith(
            QStringLiteral("لطفا\" نوع  حساب را با دقت انتخاب نماييد")));
        w.TypeHesab[1]->click();
        w.BtnOk->click();
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        TFormValue v;
        w.FillFormValue(v);
        EXPECT_EQ(v.SelectedAccCode, QStringLiteral("7"));
        // The second TypeHesab button gives 2, while the second MandehKind button gives "1": the
        // type counts from one and the status from zero.
        EXPECT_EQ(v.SelectedAcc_Type, 2);
        EXPECT_EQ(v.SelectedStatus, QStringLiteral("1"));
        EXPECT_TRUE(v.SeletedReadOnly);
        EXPECT_TRUE(v.SelectedCan_Child);
    }
    answers.clear();
    {
        // Editing: a change of the type or the nature is asked first; only Yes changes it.
        TFAccCode_NE w(nullptr, year());
        w.setPage(AccPage::Group);
        w.FormKind = EditAccCode;
        // setChecked does not emit clicked, so setting the starting type brings no question; the
        // list of messages at the end of the block confirms it.
        w.TypeHesab[0]->setChecked(true);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.TitleLabel->text(), QStringLiteral("اصلاح مشخصات حساب گروه"));
        EXPECT_EQ(w.focusWidget(), w.cxTextEdit[0]);
        // The answer is queued before the click, because the question appears and must be answered
        // while click() is still running.
        answers.answerMessage(mrNo);
        w.TypeHesab[2]->click();
        // After No the old button has to be checked again, although the click had already moved
        // the choice.
        EXPECT_TRUE(w.TypeHesab[0]->isChecked());
        EXPECT_FALSE(w.TypeHesab[2]->isChecked());
        answers.answerMessage(mrYes);
        w.TypeHesab[2]->click();
        EXPECT_TRUE(w.TypeHesab[2]->isChecked());
        answers.answerMessage(mrYes);
        w.MandehKind[0]->click();
        EXPECT_TRUE(w.MandehKind[0]->isChecked());
        // Three questions for three clicks: the refused change was asked as well, and the type and
        // the nature have their own texts.
        EXPECT_EQ(answers.texts(), (QStringList{T::AskType, T::AskType, T::AskNature}));
    }
}

TEST_P(AccountEntry, CreationShowsTheWindowAgainAfterARefusalUntilItIsMade)
{
    test::ScriptedAnswerer answers;
    // A parent with postings: refused, shown again; Esc.
    {
        // The window accepts 1201, which may have children; it is New_Acc_Code that finds the
        // posting and refuses. The single step covers the first showing, and the second one is
        // closed by reject.
        EachShowing steps({[](TFAccCode_NE& w) {
            pick(w.LG_Tafzil, QStringLiteral("1"));
            pick(w.LK_Tafzil, QStringLiteral("12"));
            pick(w.LM_Tafzil, QStringLiteral("1201"));
            w.cxTextEdit[3]->setText(QStringLiteral("Goods in transit"));
            w.BtnOk->click();
        }});
        EXPECT_FALSE(CreateAccountCode(nullptr, year(), AccPage::Detail));
        EXPECT_EQ(steps.shown(), 2);
        EXPECT_EQ(answers.texts(), QStringList{T::ParentPosted});
    }
    answers.clear();
    // A duplicate, then the proposal under the preset parents: made, and the parent has a
    // child now.
    {
        EachShowing steps({[](TFAccCode_NE& w) {
                               EXPECT_EQ(w.cxMaskEdit[2]->text(), QStringLiteral("1301"));
                               w.cxMaskEdit[2]->clear();
                               // No Enter follows, so the existing code is not reported in the box
                               // and is met only on confirming.
                               w.cxMaskEdit[2]->setText(QStringLiteral("1201"));
                               w.cxTextEdit[2]->setText(QStringLiteral("Again"));
                               w.BtnOk->click();
                           },
                           [](TFAccCode_NE& w) {
                               // Shown again from the preset parents.
                               EXPECT_EQ(w.cxMaskEdit[2]->text(), QStringLiteral("1301"));
                               w.cxTextEdit[2]->setText(QStringLiteral("Staff loans"));
                               // Confirmed by the keyboard here and by the button in the first
                               // step, so both ways are covered.
                               QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
                           }});
        // Read before the call, so that the "1" below can only come from the account made here.
        EXPECT_EQ(hasChild("13"), QStringLiteral("0"));
        const std::optional<QString> made = CreateAccountCode(
            nullptr, year(), AccPage::Subsidiary, QStringLiteral("1"), QStringLiteral("13"));
        // Stops the test when nothing was made, because the next line dereferences the result.
        ASSERT_TRUE(made);
        EXPECT_EQ(*made, QStringLiteral("1301"));
        EXPECT_EQ(answers.texts(), (QStringList{T::Duplicate, T::Created}));
        EXPECT_EQ(hasChild("13"), QStringLiteral("1"));
        // Name and parent are joined into one text, so a single scalar shows both. The parent must
        // be 13, the preset one, and not the 12 of the duplicate tried before.
        EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Acc_Name || '|' || P_Code FROM "
                                                           "Accounting_Code WHERE Acc_Code = "
                                                           "'1301'"))
                      .toString(),
                  QStringLiteral("Staff loans|13"));
    }
    answers.clear();
    // Without the create right nothing opens.
    app::UserAccess.F_Account = {app::TI_Delete};
    {
        // With no steps, a window that opened by mistake would be rejected at once, so the test
        // would fail on the count instead of hanging.
        EachShowing steps({});
        EXPECT_FALSE(CreateAccountCode(nullptr, year(), AccPage::General));
        EXPECT_EQ(steps.shown(), 0);
        EXPECT_EQ(answers.texts(), QStringList{T::NoRight});
    }
}

} // namespace
