// The goods search window offscreen over the small shop: the typed filters, what the list
// holds, the side filter, the columns a user may see, the keys and what OK answers.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "goods/ui/USearchKala.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/goods/GoodsFixture.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;

namespace {

// Types text key by key (any script).
void typeInto(QWidget* box, const QString& text)
{
    // The events carry key 0 and just the text, so a Persian letter needs no key code of its own.
    // sendEvent() returns after the box has handled the event, so the characters arrive strictly
    // in order.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &release);
    }
}

// The settings are process-wide globals that the tests change, so SetUp writes them again before
// each test. A test that needs other values sets them before it calls window().
class SearchWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::SeedGoodsShop(year());
        // Kind 8 shows no property boxes, so a test that sets no other kind works on the plain
        // window.
        app::Installation.BusinessKind = 8;
        app::FeatureLevel = 2;
        app::Opt.KindOfSearchKala = 1; // the name box
        app::PosPriceField = QStringLiteral("List_PrRe");
        // Rights start out granted or at their defaults, and a test takes away or adds the one it
        // is about.
        app::CashierCapability.fill(true);
        app::UserAccess = app::TAccess();
    }

    // Makes a window without showing it. Layouts go to the fixture's temporary folder, so a second
    // window of the same test can read what the first saved, while another test starts with an
    // empty folder.
    std::unique_ptr<TFSearchKala> window(F_kind kind = F_kind::FK_Retail,
                                         const QString& warehouse = QStringLiteral("001"))
    {
        auto w = std::make_unique<TFSearchKala>(nullptr, year());
        w->SetLayoutFolder(m_layouts.path());
        w->Factor_Kind = kind;
        w->SetLookup(KalaLookup::MsKalaExits, warehouse);
        return w;
    }

    // The goods codes the grid lists, in its order.
    static QStringList listed(const TFSearchKala& w)
    {
        QStringList out;
        const auto* m = w.model();
        // The column is found by name because the set of columns varies with rights and business
        // kind.
        const int c = m->source().columnIndex(QStringLiteral("K_Code"));
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->rawValue(r, c).toString();
        return out;
    }
    // Works on a copy and is for checks where only the set of goods matters; the sorting test
    // compares listed() directly.
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }

    // Belongs to the fixture, so it outlives the windows a test makes and is removed after them.
    QTemporaryDir m_layouts;
};

TEST_P(SearchWindow, TypedFiltersKeepTheRightGoods)
{
    struct Case
    {
        const char* what;
        const char* wordFilter;
        const char* codeFilter;
        QStringList expected;
    } cases[] = {
        {"no filter: inactive never, hidden only while in stock", "", "", {"A", "C", "E", "F"}},
        {"words in either order", "چرب شیر", "", {"A"}},
        {"'+' and '-' part words like a blank", "شیر+کم-چرب", "", {"A"}},
        {"blanks around are ignored", "  شیر  ", "", {"A"}},
        {"letter case is not regarded", "chips", "", {"F"}},
        {"a word no goods holds", "چرب ماست", "", {}},
        {"the shown code contains the text", "", "12", {"A", "E"}},
        {"the code filter replaces the word filter", "شیر", "99", {"F"}},
    };
    // Each case has a window of its own, so no filter is carried from one to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = window();
        if (*c.wordFilter)
            w->Ed_Filter->setText(QString::fromUtf8(c.wordFilter));
        // Set after the words, so in the last case the code box takes over: the words alone would
        // list A, the code 99 lists F.
        if (*c.codeFilter)
            w->ED_CodeFilter->setText(QString::fromUtf8(c.codeFilter));
        EXPECT_EQ(sorted(listed(*w)), c.expected);
    }
    // Emptying a box removes its filter.
    auto w = window();
    w->Ed_Filter->setText(QStringLiteral("شیر"));
    w->Ed_Filter->clear();
    EXPECT_EQ(sorted(listed(*w)), (QStringList{"A", "C", "E", "F"}));
}

// One window goes through the whole sequence, and each step builds on the panel state the step
// before it left.
TEST_P(SearchWindow, SideFilterAppliesAndClears)
{
    // Collects the message the bad number raises further down; it has to exist before that message
    // is shown.
    test::ScriptedAnswerer answers;
    auto w = window(F_kind::FK_FO);
    w->show();
    // Stock above 5 by the keys: Alt+, chooses greater-than and goes to the number box.
    QTest::keyClick(w->Edit1, Qt::Key_Comma, Qt::AltModifier);
    EXPECT_TRUE(w->RZ_B->isChecked());
    EXPECT_TRUE(w->RzSizePanel1->isVisible());
    // The digit is a Persian 5, so the number box has to read local digits too.
    w->ED_Mojodi->setText(QStringLiteral("۵"));
    QTest::keyClick(w->ED_Mojodi, Qt::Key_Return);
    EXPECT_EQ(sorted(listed(*w)), (QStringList{"A", "E"}));
    // A group and its section narrow further.
    w->CxGroup->setCurrentIndex(w->CxGroup->findData(QStringLiteral("01")));
    // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it by hand.
    w->CxGroup->activated(w->CxGroup->currentIndex());
    ASSERT_TRUE(w->CxItem->isEnabled());
    // findData() answers -1 for a value that is not in the list, and setting -1 leaves nothing
    // chosen. Section 0201 belongs to another group, so this is how its absence shows.
    w->CxItem->setCurrentIndex(w->CxItem->findData(QStringLiteral("0201")));
    EXPECT_EQ(w->CxItem->currentIndex(), -1); // sections of the chosen group only
    w->CxItem->setCurrentIndex(w->CxItem->findData(QStringLiteral("0101")));
    // Takes the stock condition away before F6 applies the panel. C, which was not above 5, comes
    // back, while E falls out by the group and section.
    w->RZ_B->setChecked(false);
    QTest::keyClick(w->G_Factor, Qt::Key_F6);
    EXPECT_EQ(sorted(listed(*w)), (QStringList{"A", "C"}));
    // A number that is not one changes nothing and says so.
    w->Rz_S->click();
    w->ED_Mojodi->setText(QStringLiteral("5x"));
    QTest::keyClick(w->G_Factor, Qt::Key_F6);
    EXPECT_EQ(answers.texts(), QStringList{SearchKalaTexts::BadNumber});
    EXPECT_EQ(sorted(listed(*w)), (QStringList{"A", "C"}));
    // F5 empties the panel and the list is whole again.
    QTest::keyClick(w->G_Factor, Qt::Key_F5);
    EXPECT_EQ(w->CxGroup->currentIndex(), 0);
    EXPECT_FALSE(w->Rz_S->isChecked());
    EXPECT_EQ(w->ED_Mojodi->text(), QStringLiteral("0"));
    EXPECT_EQ(sorted(listed(*w)), (QStringList{"A", "C", "E", "F"}));
    // The counter compares stock only.
    auto counter = window(F_kind::FK_Retail);
    counter->show();
    EXPECT_FALSE(counter->RzCompared[1]->isEnabled());
    EXPECT_FALSE(counter->RzCompared[2]->isEnabled());
}

// Looks for the columns in the model's source, so a column the user may not see has to be absent
// from the data and not merely hidden in the grid.
TEST_P(SearchWindow, ColumnsFollowRightsAndBusinessKind)
{
    struct Case
    {
        const char* what;
        F_kind kind;
        int businessKind;
        bool cashierStock;
        bool khRights;
        QStringList present, absent;
    } cases[] = {
        {"the counter with the stock capability",
         F_kind::FK_Retail,
         8,
         true,
         false,
         {"Mojodi", "L_P_Omdeh", "K_Name1"},
         {"KPr_Name1"}},
        {"the counter without it", F_kind::FK_Retail, 8, false, false, {"L_P_Omdeh"}, {"Mojodi"}},
        {"a purchase invoice without the rights",
         F_kind::FK_KH,
         8,
         true,
         false,
         {"K_Name1"},
         {"Mojodi", "L_P_Omdeh"}},
        {"a purchase invoice with them", F_kind::FK_KH, 8, true, true, {"Mojodi", "L_P_Omdeh"}, {}},
        {"two properties",
         F_kind::FK_FO,
         3,
         true,
         false,
         {"KPr_Name1", "KPr_Name2"},
         {"KPr_Name3"}},
        {"four of five", F_kind::FK_FO, 6, true, false, {"KPr_Name4"}, {"KPr_Name5"}},
        {"five in the texts, none shown", F_kind::FK_FO, 12, true, false, {}, {"KPr_Name1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The globals are written again for each case before its window is made, so no right is
        // left over from the case before.
        app::Installation.BusinessKind = c.businessKind;
        app::CashierCapability[4] = c.cashierStock;
        app::UserAccess.User_CanSeePriceFo_InKH = c.khRights;
        app::UserAccess.User_CanSeeKalaMojodi_InKH = c.khRights;
        auto w = window(c.kind);
        for (const QString& p : c.present)
            EXPECT_GE(w->model()->source().columnIndex(p), 0) << p.toStdString();
        for (const QString& a : c.absent)
            EXPECT_LT(w->model()->source().columnIndex(a), 0) << a.toStdString();
        // Two boxes for kind 3, four for kind 6, none for kinds 8 and 12. The check uses
        // isHidden() because the window is not shown here and isVisible() would be false for each
        // box.
        const int boxes = c.businessKind == 3 ? 2 : c.businessKind == 6 ? 4 : 0;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(!w->CoProp[i]->isHidden(), i < boxes) << i;
    }
}

TEST_P(SearchWindow, KeysMoveSortAndClose)
{
    auto w = window();
    w->show();
    QTest::keyClick(w->G_Factor, Qt::Key_F7);
    // focusWidget() asks the window for its own focus child, which does not depend on the
    // offscreen window being the active one.
    EXPECT_EQ(w->focusWidget(), w->Ed_Filter);
    QTest::keyClick(w->Ed_Filter, Qt::Key_Down);
    EXPECT_EQ(w->focusWidget(), w->ED_CodeFilter);
    QTest::keyClick(w->ED_CodeFilter, Qt::Key_F8);
    EXPECT_EQ(w->focusWidget(), w->Edit1);
    QTest::keyClick(w->Edit1, Qt::Key_Semicolon, Qt::AltModifier);
    EXPECT_EQ(w->focusWidget(), w->Edit2);
    QTest::keyClick(w->Edit2, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->G_Factor);
    // Ctrl+1 orders by goods code, Ctrl+2 by name.
    QTest::keyClick(w->G_Factor, Qt::Key_1, Qt::ControlModifier);
    // Compared without sorted(), since the order itself is what the key changes.
    EXPECT_EQ(listed(*w), (QStringList{"A", "C", "E", "F"}));
    QTest::keyClick(w->G_Factor, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(listed(*w), (QStringList{"F", "A", "E", "C"})); // by code points
    QTest::keyClick(w->G_Factor, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w->RzSizePanel1->isVisible());
    QTest::keyClick(w->G_Factor, Qt::Key_Escape);
    EXPECT_EQ(w->result(), mrCancel);

    // Without the side panel its keys do nothing; the others still work.
    app::FeatureLevel = 0;
    auto plain = window();
    plain->show();
    plain->ED_CodeFilter->setText(QStringLiteral("12"));
    QTest::keyClick(plain->G_Factor, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(plain->G_Factor, Qt::Key_Comma, Qt::AltModifier);
    QTest::keyClick(plain->G_Factor, Qt::Key_F5);
    EXPECT_FALSE(plain->RzSizePanel1->isVisible());
    EXPECT_FALSE(plain->RZ_B->isChecked());
    QTest::keyClick(plain->G_Factor, Qt::Key_F8);
    EXPECT_EQ(plain->focusWidget(), plain->Edit1);
}

TEST_P(SearchWindow, OkAnswersTheCurrentRow)
{
    // Typing in the name box positions on the first name that begins with the text.
    auto w = window();
    w->show();
    // Typed key by key, because setText() would send the box no key events.
    typeInto(w->Edit1, QStringLiteral("ماس"));
    EXPECT_EQ(w->currentValue(QStringLiteral("K_Code")).toString(), QStringLiteral("E"));
    // Two Returns for two widgets: the first is pressed in the name box, the second in the grid,
    // where it accepts the current row.
    QTest::keyClick(w->Edit1, Qt::Key_Return);
    QTest::keyClick(w->G_Factor, Qt::Key_Return);
    EXPECT_EQ(w->result(), mrOk);
    EXPECT_EQ(w->SelectedK_Code, QStringLiteral("E"));
    // The warehouse answered is the one window() passed to SetLookup.
    EXPECT_EQ(w->SelectedA_Code, QStringLiteral("001"));

    // The code box positions on the shown code; the select button takes it.
    auto byCode = window();
    byCode->show();
    // The text is the shown code, while the answer is K_Code: U9 is typed and F comes back.
    byCode->Prefill(SearchBox::Code, QStringLiteral("U9"));
    byCode->dxButton4->click();
    EXPECT_EQ(byCode->SelectedK_Code, QStringLiteral("F"));

    // An empty list has nothing to pick: the message, then Cancel.
    test::ScriptedAnswerer answers;
    // The list is empty because no goods of the shop are listed for warehouse 009.
    auto empty = window(F_kind::FK_Retail, QStringLiteral("009"));
    empty->show();
    empty->dxButton4->click();
    EXPECT_EQ(answers.texts(), QStringList{SearchKalaTexts::NothingToPick});
    EXPECT_EQ(empty->result(), mrCancel);
    EXPECT_TRUE(empty->SelectedK_Code.isEmpty());
}

TEST_P(SearchWindow, LayoutIsSavedAndRestored)
{
    {
        // The inner block destroys the first window before the second is made, so the hidden
        // column can come only from the saved layout.
        auto w = window();
        const int c = w->model()->source().columnIndex(QStringLiteral("Mojodi"));
        w->G_Factor->setColumnHidden(c, true);
        ASSERT_TRUE(w->G_Factor->saveLayout());
    }
    auto w = window();
    EXPECT_TRUE(
        w->G_Factor->isColumnHidden(w->model()->source().columnIndex(QStringLiteral("Mojodi"))));
}

TAVRIK_INSTANTIATE_DB_TEST(SearchWindow);

} // namespace
