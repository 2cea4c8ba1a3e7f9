// The persons windows offscreen on both engines: the editor's continuous creation (the club
// code follows the person code only while the club box is ticked), the opening amount's '+',
// Esc with and without a typed name; the list finding a person by a word, the keys a year
// that accepts no changes or a branch installation leaves dead, the phone book from the grid's
// popup menu by keyboard; the region finder and the picker on empty lists; the picker's paged
// levels, located by the start of a name in any spelling, and what it answers.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "persons/GuyEditorRules.h"
#include "persons/ui/UFindRegion.h"
#include "persons/ui/UGuys.h"
#include "persons/ui/UNGuys.h"
#include "persons/ui/UPGS_Code.h"
#include "platform/db/Query.h"
#include "platform/station/CardReader.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include "common/ui/NumberEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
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

// Amounts are shown with their thousands separators: the credit, kept as typed text, when it
// reads as an amount (and as nothing when it does not), the opening balance, and both on the
// details page.
TEST_P(PersonsWindows, TheListShowsAmountsWithThousandsSeparators)
{
    year().execute(QStringLiteral(
        "INSERT INTO Guys (Guy_Code, G_Name, G_Credit, BYPrice, BYKind) VALUES ('1', 'الف', "
        "'500000000', 2500000, 0), ('2', 'ب', ' 1,250,000 ', 0, 0), ('3', 'ج', 'نامحدود', 0, 0)"));
    TFGuys list(nullptr, year());
    tavrik::ui::PagedTableModel* m = list.Grid2->gridModel();
    ASSERT_EQ(m->rowCount(), 3);
    int credit = -1, opening = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title == u"ميزان اعتبار")
            credit = c;
        if (title == u"مانده حساب اوليه")
            opening = c;
    }
    ASSERT_GE(credit, 0);
    ASSERT_GE(opening, 0);
    const auto shown = [m](int row, int col) { return m->index(row, col).data().toString(); };
    EXPECT_EQ(shown(0, credit), u"500,000,000");
    EXPECT_EQ(shown(1, credit), u"1,250,000");
    EXPECT_EQ(shown(2, credit), QString());
    EXPECT_EQ(shown(0, opening), u"2,500,000");
    ASSERT_TRUE(list.LocateCode(QStringLiteral("1")));
    list.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(list.Details->text().contains(u"مانده: 2,500,000"))
        << list.Details->text().toStdString();
    EXPECT_TRUE(list.Details->text().contains(u"اعتبار: 500,000,000"));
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

// The picker's levels are pages of their lists: the persons by name (a person without a name
// first, as an empty one), located by the start of a name through its index in the spellings
// and letter cases it may be stored in, beyond the first page too; the user's visibility list
// limits them; Enter goes from the search to the list and Enter there answers the row.
TEST_P(PersonsWindows, ThePickerPagesItsListsAndLocatesANameInAnySpelling)
{
    ScriptedAnswerer answers;
    db::Query add(year(), QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES (:C, :N)"));
    for (int i = 1; i <= 250; ++i)
        add.bind(QStringLiteral("C"), QString::number(i))
            .bind(QStringLiteral("N"), QStringLiteral("شخص %1").arg(i, 3, 10, QLatin1Char('0')))
            .exec();
    // Arabic kaf and yeh as the older data holds them; a Latin name; a person without a name.
    year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('300', "
                                  "'كاظمي'), ('301', 'Kamran Golzar'), ('302', NULL)"));
    year().execute(QStringLiteral("INSERT INTO Personnel (P_Code, P_Name, P_FName) VALUES "
                                  "('000001', 'مریم', 'علی'), ('000002', 'Sara Tehrani', NULL)"));

    TFPGS_Code picker(nullptr, year(), TFPGS_Code::Personnel);
    picker.show();
    ASSERT_EQ(picker.cxGrid1->count(), 2);
    EXPECT_EQ(picker.ActiveList(), picker.G1L_Saham);
    EXPECT_EQ(picker.focusWidget(), picker.SearchBox);
    QTest::keyClick(picker.SearchBox, Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(picker.ActiveList(), picker.G1L_Guys);
    QTest::keyClick(picker.SearchBox, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(picker.ActiveList(), picker.G1L_Saham) << "two levels: round again";
    QTest::keyClick(picker.dxButton1, Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(picker.ActiveList(), picker.G1L_Guys);
    tavrik::ui::PagedTableModel* persons = picker.G1L_Guys->gridModel();
    EXPECT_LT(persons->rowCount(), 253) << "a page, not the whole table";
    EXPECT_EQ(picker.CurrentCode(), QStringLiteral("302"));

    const auto type = [&](const QString& t) {
        picker.SearchBox->setText(t);
        Q_EMIT picker.SearchBox->textEdited(t);
        return picker.CurrentCode();
    };
    const struct
    {
        const char* typed;
        const char* code;
    } cases[] = {{"کاظ", "300"},    {"كاظمي", "300"},   {"kam", "301"},  {"KAMRAN", "301"},
                 {"شخص 24", "240"}, {"شخص ۲۴۹", "249"}, {"شخص 001", "1"}};
    for (const auto& c : cases)
        EXPECT_EQ(type(QString::fromUtf8(c.typed)), QString::fromLatin1(c.code)) << c.typed;
    EXPECT_EQ(type(QStringLiteral("ناشناس")), QStringLiteral("1")) << "no such name: no move";

    // Every person is reached by paging on, the nameless one included, each once.
    persons->goFirst();
    QSet<qint64> seen;
    for (int guard = 0; guard < 10; ++guard) {
        for (int r = 0; r < persons->rowCount(); ++r)
            seen.insert(*persons->keyAt(r));
        if (persons->atEnd())
            break;
        persons->fetchForward();
    }
    EXPECT_EQ(seen.size(), 253);

    type(QStringLiteral("شخص 240"));
    QTest::keyClick(picker.SearchBox, Qt::Key_Return);
    EXPECT_EQ(picker.focusWidget(), picker.G1L_Guys);
    QTest::keyClick(picker.G1L_Guys, Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.PGSSelectedKind, QStringLiteral("GUYS"));
    EXPECT_EQ(picker.PGSSelectedCode, QStringLiteral("240"));

    // The person editor's picker: shareholders and personnel; the personnel by its name.
    TFPGS_Code forPerson(nullptr, year(), TFPGS_Code::Guys);
    forPerson.show();
    QTest::keyClick(forPerson.SearchBox, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(forPerson.ActiveList(), forPerson.G1L_Personnel);
    QTest::keyClicks(forPerson.SearchBox, QStringLiteral("sa"));
    EXPECT_EQ(forPerson.CurrentCode(), QStringLiteral("000002"));
    forPerson.dxButton2->click();
    EXPECT_EQ(forPerson.PGSSelectedKind, QStringLiteral("PERSONNEL"));
    EXPECT_EQ(forPerson.PGSSelectedCode, QStringLiteral("000002"));

    // A user who may see persons 1 and 300 only.
    TFPGS_Code limited(nullptr, year(), TFPGS_Code::Saham, QStringLiteral("1,300"));
    limited.show();
    ASSERT_EQ(limited.ActiveList(), limited.G1L_Guys);
    EXPECT_EQ(limited.G1L_Guys->gridModel()->rowCount(), 2);
    for (const auto& [typed, code] : {std::pair{"Kam", "1"}, std::pair{"كا", "300"}}) {
        limited.SearchBox->setText(QString::fromUtf8(typed));
        Q_EMIT limited.SearchBox->textEdited(limited.SearchBox->text());
        EXPECT_EQ(limited.CurrentCode(), QString::fromLatin1(code)) << typed;
    }
    EXPECT_TRUE(answers.messages().isEmpty());
}

// The grid's popup menu holds the phone-book item; Shift+F10 opens it on the current row.
TEST_P(PersonsWindows, ThePopupMenuSendsTheCurrentPersonToThePhoneBook)
{
    ScriptedAnswerer answers;
    year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, Tel, Office_Tel1) VALUES "
                                  "('1', 'الف', '021555', '021666'), ('2', 'ب', '021777', NULL)"));
    TFGuys list(nullptr, year());
    list.show();
    ASSERT_TRUE(list.LocateCode(QStringLiteral("2")));
    list.Grid2->setFocus();
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            items << a->text();
        // Down to the first item, Enter takes it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(list.Grid2, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_FALSE(items.isEmpty()) << "no popup menu";
    EXPECT_EQ(items.first(), QStringLiteral("ارسال اطلاعات شخص به دفترچه تلفن"));
    EXPECT_TRUE(items.contains(QStringLiteral("ذخيره تنظيمات نمايش اطلاعات")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Telephone WHERE Guys_Code = '2' AND "
                                   "Tel_1 = '021777'")),
              1);
    EXPECT_EQ(answers.texts().value(0),
              QStringLiteral("اطلاعات مورد نظر به درستي در دفترچه تلفن ثبت شد"));
}

// A reader that answers the card the test puts on it.
struct CardOnReader : app::TCard
{
    QString id;
    QString GetCardID() override { return id; }
};

TEST_P(PersonsWindows, TheCardLookupFindsTheCardsPersonOrSaysWhyNot)
{
    ScriptedAnswerer answers;
    year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_RFIDCode) VALUES ('1', "
                                  "'الف', 'C-100'), ('2', 'ب', 'C-200'), ('3', 'پ', 'C-300')"));
    year().execute(QStringLiteral("INSERT INTO Users (User_Code, Vi_Guys) VALUES ('7', '1,2')"));
    // Data modules that never connected: only the reader matters here.
    auto* modules = new app::TFDM1();
    app::FDM1 = modules;
    auto reader = std::make_unique<CardOnReader>();
    CardOnReader* card = reader.get();
    modules->MyCreditCard = std::move(reader);
    app::ActiveUserCode = QStringLiteral("7");
    TFGuys list(nullptr, year());
    app::ActiveUserCode.clear();
    list.show();
    const struct
    {
        const char* card;
        const char* message; // none: found
        const char* code;    // the current person afterwards
    } cases[] = {{"C-200", nullptr, "2"},
                 {"", "کارت پيدا نشد", "2"},
                 {"C-999", "کارت نامعتبر است", "2"},
                 {"C-300", "کارت نامعتبر است", "2"}, // person 3 is hidden from this user
                 {"C-100", nullptr, "1"}};
    for (const auto& c : cases) {
        const qsizetype before = answers.texts().size();
        card->id = QString::fromLatin1(c.card);
        QTest::keyClick(list.Grid2, Qt::Key_F6);
        const QStringList shown = answers.texts().mid(before);
        if (c.message)
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.message)}) << c.card;
        else
            EXPECT_TRUE(shown.isEmpty()) << c.card;
        EXPECT_EQ(list.CurrentCode(), QString::fromLatin1(c.code)) << c.card;
    }
    app::FDM1 = nullptr;
    delete modules;

    // Without a reader F6 does nothing.
    TFGuys plain(nullptr, year());
    QTest::keyClick(plain.Grid2, Qt::Key_F6);
    EXPECT_EQ(answers.texts().size(), 3);
}

TAVRIK_INSTANTIATE_DB_TEST(PersonsWindows);

} // namespace
