// The account-code pickers driven by keys on both engines: the tree (only final accounts are
// taken, the typed name and code searches, find-next and its messages, the hierarchy labels),
// the list's word filters and the view switch, and the level search with its filters and its
// refusal of an empty level.
#include "accounting/ui/UFindCode.h"
#include "accounting/ui/UsearchCode.h"
#include "tests/accounting/SmallChart.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace tavrik;
using namespace tavrik::accounting;
using namespace tavrik::accounting::ui;

namespace {

// Types each character as a key press and release, Persian digits too.
void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

class AccountPickers : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::InsertSmallChart(year());
    }
};

TAVRIK_INSTANTIATE_DB_TEST(AccountPickers);

TEST_P(AccountPickers, TreeTakesOnlyFinalAccountsAndSearchesByKeys)
{
    test::ScriptedAnswerer answers;
    TFFindCode w(nullptr, year());
    w.setView(TFFindCode::View::Tree);
    w.setViewSwitchVisible(false);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.focusWidget(), w.RH_SEdit1);

    // A group and a subsidiary with details are not taken; the labels show the path.
    for (const char* code : {"1", "1101"}) {
        ASSERT_TRUE(w.selectTreeCode(QString::fromLatin1(code)));
        QTest::keyClick(w.cxDBTreeList1, Qt::Key_Return);
        EXPECT_EQ(w.result(), 0) << code;
        EXPECT_TRUE(w.isVisible()) << code;
    }
    EXPECT_EQ(w.hierarchyNames(), (QStringList{"Assets", "Cash", "Cash boxes", ""}));
    ASSERT_TRUE(w.selectTreeCode(QStringLiteral("11")));
    EXPECT_EQ(w.hierarchyNames(), (QStringList{"Assets", "Cash", "", ""}));

    // Typed searches put the first row that begins with the text under the cursor.
    w.RH_SEdit1->setFocus();
    QTest::keyClicks(w.RH_SEdit1, QStringLiteral("sal"));
    EXPECT_EQ(w.currentTreeCode(), QStringLiteral("41"));
    QTest::keyClick(w.RH_SEdit1, Qt::Key_Down);
    EXPECT_EQ(w.focusWidget(), w.SEdit1);
    typeText(w.SEdit1, QStringLiteral("۶۲"));
    EXPECT_EQ(w.currentTreeCode(), QStringLiteral("62"));

    // Find next: every name holding the text in turn, then "no more", then from the top.
    w.RH_SEdit1->setText(QStringLiteral("box"));
    QTest::keyClick(w.RH_SEdit1, Qt::Key_F6);
    EXPECT_EQ(w.currentTreeCode(), QStringLiteral("1101"));
    EXPECT_EQ(w.focusWidget(), w.cxDBTreeList1);
    QTest::keyClick(w.cxDBTreeList1, Qt::Key_F6);
    EXPECT_EQ(w.currentTreeCode(), QStringLiteral("11010001"));
    QTest::keyClick(w.cxDBTreeList1, Qt::Key_F6);
    EXPECT_EQ(w.currentTreeCode(), QStringLiteral("11010002"));
    QTest::keyClick(w.cxDBTreeList1, Qt::Key_F6);
    EXPECT_EQ(answers.texts(), QStringList{FindCodeTexts::NoMore});
    EXPECT_EQ(w.focusWidget(), w.RH_SEdit1);
    QTest::keyClick(w.RH_SEdit1, Qt::Key_F6);
    EXPECT_EQ(w.currentTreeCode(), QStringLiteral("1101"));
    w.RH_SEdit1->setText(QStringLiteral("nothing like it"));
    QTest::keyClick(w.RH_SEdit1, Qt::Key_F6);
    EXPECT_EQ(answers.texts().value(1), FindCodeTexts::NotFound);

    // A detail account is taken with its name and description.
    ASSERT_TRUE(w.selectTreeCode(QStringLiteral("11010002")));
    w.cxDBTreeList1->setFocus();
    QTest::keyClick(w.cxDBTreeList1, Qt::Key_Return);
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.AccCode, QStringLiteral("11010002"));
    EXPECT_EQ(w.AccName, QStringLiteral("Second box"));
}

TEST_P(AccountPickers, ListFiltersByWordsAndTheViewSwitch)
{
    year().execute(QStringLiteral("UPDATE Accounting_Code SET Desc_In_Sanad = 'wages of the "
                                  "month' WHERE Acc_Code = '6201'"));
    TFFindCode w(nullptr, year());
    w.setAccountingKind(AccountingKind::Perpetual);
    w.setStartText(QStringLiteral("goods"));
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.view(), TFFindCode::View::List);
    EXPECT_EQ(w.focusWidget(), w.cxTextEdit2);
    EXPECT_EQ(w.shownListCodes(), (QStringList{"1201", "4101", "6101"}));
    // Two words in any order; typing in the code filter then decides.
    w.cxTextEdit2->setText(QStringLiteral("GOODS of"));
    EXPECT_EQ(w.shownListCodes(), (QStringList{"4101", "6101"}));
    QTest::keyClick(w.cxTextEdit2, Qt::Key_Down);
    EXPECT_EQ(w.focusWidget(), w.cxTextEdit3);
    QTest::keyClicks(w.cxTextEdit3, QStringLiteral("110"));
    EXPECT_EQ(w.shownListCodes(), (QStringList{"11010001", "11010002", "1102"}));
    QTest::keyClick(w.cxTextEdit3, Qt::Key_Delete);
    EXPECT_EQ(w.shownListCodes().size(), 8);
    typeText(w.cxTextEdit3, QStringLiteral("۶۲"));
    EXPECT_EQ(w.shownListCodes(), QStringList{"6201"});
    QTest::keyClick(w.cxTextEdit3, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.cxGrid1);

    // The switch to the tree and back.
    w.RzRadioGroup2[0]->click();
    EXPECT_EQ(w.view(), TFFindCode::View::Tree);
    EXPECT_EQ(w.focusWidget(), w.RH_SEdit1);
    w.RzRadioGroup2[1]->click();
    EXPECT_EQ(w.view(), TFFindCode::View::List);
    EXPECT_EQ(w.focusWidget(), w.cxTextEdit2);

    w.cxGrid1->setFocus();
    QTest::keyClick(w.cxGrid1, Qt::Key_Return);
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.AccCode, QStringLiteral("6201"));
    EXPECT_EQ(w.AccName, QStringLiteral("Staff wages"));
    EXPECT_EQ(w.AccDesc, QStringLiteral("wages of the month"));

    // A numeric starting text goes to the code filter; the tree keeps the caller's groups.
    TFFindCode v(nullptr, year());
    v.setStartText(QStringLiteral("41"));
    v.setParentGroups({QStringLiteral("6")});
    v.setView(TFFindCode::View::Tree);
    v.show();
    EXPECT_EQ(v.cxTextEdit3->text(), QStringLiteral("41"));
    EXPECT_TRUE(v.cxTextEdit2->text().isEmpty());
    EXPECT_FALSE(v.selectTreeCode(QStringLiteral("4101")));
    EXPECT_TRUE(v.selectTreeCode(QStringLiteral("6201")));
    QTest::keyClick(v.RH_SEdit1, Qt::Key_Escape);
    EXPECT_EQ(v.result(), int(QDialog::Rejected));
}

TEST_P(AccountPickers, LevelSearchFiltersTakesAndRefusesAnEmptyLevel)
{
    test::ScriptedAnswerer answers;
    {
        TFSearchCode w(nullptr, year(), SKoll, QStringLiteral("1"));
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.Edit1->text(), QStringLiteral("1"));
        EXPECT_EQ(w.focusWidget(), w.Edit2);
        EXPECT_EQ(w.shownCodes(), (QStringList{"11", "12", "13"}));
        QTest::keyClicks(w.Edit2, QStringLiteral("lo"));
        EXPECT_EQ(w.shownCodes(), QStringList{"13"});
        QTest::keyClick(w.Edit2, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        EXPECT_EQ(w.Chosen.code, QStringLiteral("13"));
        EXPECT_EQ(w.Chosen.level, 2);
        EXPECT_EQ(w.Chosen.parentName, QStringLiteral("Assets"));
    }
    {
        // Words in order when the text holds '+' or '-'.
        TFSearchCode w(nullptr, year(), AllCode, QString());
        w.show();
        EXPECT_EQ(w.shownCodes().size(), 18);
        w.Edit2->setText(QStringLiteral("sales+goods"));
        EXPECT_EQ(w.shownCodes(), QStringList{"4101"});
        w.Edit2->setText(QStringLiteral("goods+sales"));
        EXPECT_TRUE(w.shownCodes().isEmpty());
        QTest::keyClick(w.Edit2, Qt::Key_Delete);
        EXPECT_EQ(w.shownCodes().size(), 18);
    }
    {
        TFSearchCode w(nullptr, year(), STafzil, QStringLiteral("1201"));
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(w.shownCodes().isEmpty());
        QTest::keyClick(w.Edit2, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{SearchCodeTexts::EmptyLevel});
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(w.Edit2, Qt::Key_Escape);
        EXPECT_EQ(w.result(), int(QDialog::Rejected));
    }
}

} // namespace
