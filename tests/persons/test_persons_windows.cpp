// The persons windows offscreen on both engines: the editor's continuous creation (the club
// code follows the person code only while the club box is ticked), the opening amount's '+',
// Esc with and without a typed name; the list finding a person by a word, the keys a year
// that accepts no changes or a branch installation leaves dead; the region finder and the
// picker on empty lists.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "persons/GuyEditorRules.h"
#include "persons/ui/UFindRegion.h"
#include "persons/ui/UGuys.h"
#include "persons/ui/UNGuys.h"
#include "persons/ui/UPGS_Code.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include "common/ui/NumberEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace tavrik;
using namespace tavrik::persons;
using namespace tavrik::persons::ui;
using tavrik::test::ScriptedAnswerer;

namespace {

class PersonsWindows : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES "
                                      "('1103', '3101')"));
        year().execute(
            QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, "
                           "Acc_Level) VALUES ('1103', 'بدهکاران', 3), ('3101', 'ب', 3)"));
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Guys = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
        app::ActiveYearEditable = true;
        app::ActiveYearFlags = {};
        app::Installation.IsBranch = false;
    }
    void TearDown() override
    {
        app::UserAccess = app::TAccess();
        app::ActiveYearEditable = false;
        app::Installation.IsBranch = false;
        DbTest::TearDown();
    }
    int count(const QString& sql) { return db::Query::scalar(year(), sql).toInt(); }
};

TEST_P(PersonsWindows, ContinuousCreationFillsTheClubCodeOnlyWhileTheBoxIsTicked)
{
    ScriptedAnswerer answers;
    TFGuys_NE ne(nullptr, year());
    ne.CreateGuysContinuous = true;
    ne.show();
    EXPECT_EQ(ne.EdGCode->text(), QStringLiteral("1"));
    ne.EdGName->setText(QStringLiteral("عضو باشگاه"));
    ne.RzTabbedListBox1->setCurrentRow(0);
    ne.Ch_Loyalty->setChecked(true);
    EXPECT_EQ(ne.CX_RFIDCode->text(), QStringLiteral("1"));
    EXPECT_EQ(ne.cx_LoyaltySitePass->text().size(), 9) << "a random password without a reader";
    EXPECT_EQ(ne.cx_LoyaltySitePass->echoMode(), QLineEdit::Password);
    ne.BitBtn2->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Guys WHERE G_RFIDCode = '1'")), 1);
    EXPECT_EQ(ne.EdGCode->text(), QStringLiteral("2"));
    EXPECT_EQ(ne.CX_RFIDCode->text(), QStringLiteral("2"));

    ne.Ch_Loyalty->setChecked(false);
    ne.EdGName->setText(QStringLiteral("مشتری ساده"));
    ne.BitBtn2->click();
    EXPECT_EQ(ne.CX_RFIDCode->text(), QString()) << "no club code for the next person";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Guys WHERE Guy_Code = '2' AND "
                                   "G_RFIDCode IS NULL")),
              1);
    EXPECT_TRUE(answers.texts().contains(GuyTexts::Created));

    // '+' in the opening amount multiplies it by 1,000; '-' is ignored.
    ne.cxCheckBox2->setChecked(true);
    ne.EdMandeh->setText(QStringLiteral("25"));
    QTest::keyClick(ne.EdMandeh, Qt::Key_Plus);
    QTest::keyClick(ne.EdMandeh, Qt::Key_Minus);
    EXPECT_EQ(ne.EdMandeh->text(), QStringLiteral("25000"));
}

TEST_P(PersonsWindows, EscapeAsksOnlyWhenANameWasTyped)
{
    ScriptedAnswerer answers;
    {
        TFGuys_NE ne(nullptr, year());
        ne.show();
        ne.EdGName->clear();
        QTest::keyClick(&ne, Qt::Key_Escape);
        EXPECT_FALSE(ne.isVisible());
        EXPECT_TRUE(answers.messages().isEmpty());
    }
    TFGuys_NE ne(nullptr, year());
    ne.show();
    ne.EdGName->setText(QStringLiteral("نیمه کاره"));
    answers.answerMessage(mrNo);
    QTest::keyClick(&ne, Qt::Key_Escape);
    EXPECT_TRUE(ne.isVisible());
    answers.answerMessage(mrYes);
    QTest::keyClick(&ne, Qt::Key_Escape);
    EXPECT_FALSE(ne.isVisible());
    EXPECT_EQ(answers.texts().last(), EditorTexts::LeaveUnsaved);
}

TEST_P(PersonsWindows, TheListFindsAPersonByAWordAndHidesWhatTheUserMayNotSee)
{
    year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'علی "
                                  "رضایی'), ('2', 'مریم احمدی'), ('3', 'علی کریمی')"));
    TFGuys list(nullptr, year());
    EXPECT_EQ(list.Grid2->gridModel()->rowCount(), 3);
    list.Grid2->setSearch(QStringLiteral("کریمی"));
    EXPECT_EQ(list.Grid2->gridModel()->rowCount(), 1);
    EXPECT_EQ(list.CurrentCode(), QStringLiteral("3"));
    list.Grid2->setSearch(QString());

    year().execute(QStringLiteral("INSERT INTO Users (User_Code, Vi_Guys) VALUES ('7', '1,3')"));
    app::ActiveUserCode = QStringLiteral("7");
    TFGuys limited(nullptr, year());
    app::ActiveUserCode.clear();
    EXPECT_EQ(limited.Grid2->gridModel()->rowCount(), 2);
    EXPECT_FALSE(limited.LocateCode(QStringLiteral("2")));
}

TEST_P(PersonsWindows, AYearWithoutChangesOrABranchLeavesTheEditingKeysDead)
{
    ScriptedAnswerer answers;
    year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'الف')"));
    const struct
    {
        const char* what;
        bool editable;
        bool branch;
    } cases[] = {
        {"next year made", true, false}, {"closed year", false, false}, {"branch", true, true}};
    for (const auto& c : cases) {
        app::ActiveYearEditable = c.editable;
        app::ActiveYearFlags = c.editable && !c.branch
                                   ? app::TActiveYearFlags(app::Create_Next_Year)
                                   : app::TActiveYearFlags();
        app::Installation.IsBranch = c.branch;
        TFGuys list(nullptr, year());
        EXPECT_FALSE(list.ChangesAllowed()) << c.what;
        EXPECT_FALSE(list.BitBtn4->isEnabled()) << c.what;
        QTest::keyClick(list.Grid2, Qt::Key_F3);
        QTest::keyClick(list.Grid2, Qt::Key_Delete);
        QTest::keyClick(&list, Qt::Key_F2);
        EXPECT_TRUE(answers.messages().isEmpty()) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Guys")), 1) << c.what;
    }
}

TEST_P(PersonsWindows, EmptyFinderAndPickerCloseNothing)
{
    ScriptedAnswerer answers;
    TFFindRegion finder(nullptr, year());
    finder.show();
    QTest::keyClick(finder.cxDBTreeList1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(finder.isVisible());
    finder.FindNext();
    EXPECT_EQ(answers.texts().last(), QStringLiteral("هيچ موردي براي جستجو وجود ندارد"));

    TFPGS_Code picker(nullptr, year(), TFPGS_Code::Guys);
    picker.show();
    picker.dxButton2->click();
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(answers.texts().last(), QStringLiteral("سهامداري وجود ندارد"));
    picker.dxButton1->click();
    EXPECT_TRUE(picker.PGSSelectedKind.isEmpty());
    EXPECT_TRUE(picker.PGSSelectedCode.isEmpty());
}

TAVRIK_INSTANTIATE_DB_TEST(PersonsWindows);

} // namespace
