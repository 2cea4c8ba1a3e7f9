// The sale window's touch panel, number pad and on-screen keyboard, offscreen on both engines:
// the cards of a warehouse and their group filter, what a card hands to the window, the pads
// typing into the scan box, and the goods list following the warehouse.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "common/MoneyText.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/KeyboardPanel.h"
#include "retail/ui/NumberPanel.h"
#include "retail/ui/TouchPanel.h"
#include "retail/ui/URetail.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace tavrik;
using namespace tavrik::retail;
using namespace tavrik::retail::ui;

namespace {

// Keeps the order of the list, so a comparison checks the order of the cards as well as their
// names.
QStringList faces(const QList<QPushButton*>& cards)
{
    QStringList out;
    for (QPushButton* b : cards)
        out << b->text();
    return out;
}

// Seeds a small catalogue in which the goods differ in sale flag, search visibility and stock, and
// sets the station globals that the window and panel tests run under. The expected lists in the
// tests follow from these rows, so changing one row can change several of them.
class TouchPanelDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        // The goods search is a modal window of its own: here the keys only have to ask for it.
        retail::ui::GoodsSearch() = [](const retail::ui::GoodsSearchRequest&) {
            return std::optional<QString>();
        };
        // The log goes to the fixture's own directory; TearDown clears the name again before the
        // base fixture is torn down.
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'Main'), ('002', "
                     "'Back')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'pc', 0)");
        // Tea and Milk in both warehouses; Salt no longer sold; Rice hidden from the search
        // but in stock in 001 only; Soap hidden and out of stock.
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, Barcode, U_Code1, K_PrRe, Active, "
                     "VisibilityOnFactorSearch) VALUES ('T', 'Tea', '111', 1, 1000, 1, 1), ('M', "
                     "'Milk', '222', 1, 500, 1, 1), ('S', 'Salt', '333', 1, 100, 0, 1), ('R', "
                     "'Rice', '444', 1, 2000, 1, 0), ('P', 'Soap', '555', 1, 300, 1, 0)");
        // Milk and Rice both have zero stock in 002, yet the tests expect a card there for Milk
        // and none for Rice. Zero stock alone does not drop a card; zero stock on goods hidden
        // from the search does.
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'T', 10), "
                     "('002', 'T', 10), ('001', 'M', 10), ('002', 'M', 0), ('001', 'S', 10), "
                     "('001', 'R', 5), ('002', 'R', 0), ('001', 'P', 0)");
        // The ids 1 and 2 run in the same order as the names, so a group's card sits at its id
        // minus one. The card test relies on this.
        exec(year(), "INSERT INTO TouchKeyGroup (tkg_GID, tkg_GName) VALUES (1, 'Drinks'), (2, "
                     "'Food')");
        exec(year(), "INSERT INTO TouchKeyKala (Group_ID, K_Code, K_Qty) VALUES (1, 'T', 3), (1, "
                     "'M', 1), (2, 'S', 1), (2, 'R', 2), (2, 'P', 1)");
        // K1 is the one row that passes both conditions: K2 has a name but is no basket, K3 is a
        // basket without a name.
        exec(year(), "INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, P_BasketName, Pos_KeyTitle, "
                     "Pos_Isbasket) VALUES ('K1', 'Breakfast', 'b', 1), ('K2', 'Not a basket', "
                     "'n', 0), ('K3', NULL, 'x', 1)");
        app::ActiveCashCode = QStringLiteral("1");
        app::ActiveCashierCode = QStringLiteral("7");
        // The sale window is expected to open on this warehouse, so the first cards and goods list
        // checked in a window are those of 001.
        app::CashDefaultAnbarCode = QStringLiteral("001");
        app::CashierAccessibility = {true, true};
        app::CashierCapability.fill(false);
        app::Opt = app::TOptionValues();
        // The same field name is used further down to find the price column of the goods list
        // model. The prices behind it are seeded as K_PrRe.
        app::PosPriceField = QStringLiteral("List_PrRe");
    }
    void TearDown() override
    {
        // The options are global and window() writes the touch flag into them, so they are reset
        // here to keep one test's choice out of the next.
        app::Opt = app::TOptionValues();
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // Opens a sale window in one of its two modes. The flag is written before the constructor
    // runs, so a test that wants the other mode builds a new window. Pending events are processed
    // once after show(), so work queued by showing is done before the test looks at the widgets.
    std::unique_ptr<TFRetail> window(bool touch)
    {
        app::Opt.IsVisibleTouchOnPOS = touch;
        auto w = std::make_unique<TFRetail>(nullptr, year(), &local, false);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // A member, so it outlives the windows that the tests hold in local variables and can still
    // answer while they close.
    test::ScriptedAnswerer answers;
};
TAVRIK_INSTANTIATE_DB_TEST(TouchPanelDb);

} // namespace

// Drives the panel on a bare host widget, without a sale window. The groups are opened first
// because the cases below click the group cards to filter the goods.
TEST_P(TouchPanelDb, TheCardsAreTheWarehousesSaleableGoodsFilteredByGroup)
{
    QWidget host;
    TouchPanel panel(&host, year());
    panel.openGroups();
    EXPECT_EQ(faces(panel.groupCards()), (QStringList{"Drinks", "Food"}));
    EXPECT_EQ(faces(panel.basketCards()), QStringList{"Breakfast"})
        << "only keys marked as baskets that have a name";

    struct Case
    {
        const char* warehouse;
        int group; // -1: every group
        QStringList cards;
    };
    // The order is part of the expectation. For 001 Rice comes last because its group is 2, after
    // both Drinks. With no warehouse given the group no longer leads: codes M, R, T of 001 come
    // first, then M, T of 002, which puts Rice between Milk and Tea.
    const Case cases[] = {
        {"001", -1, {"Milk", "Tea", "Rice"}}, // by group, then name; Salt inactive, Soap hidden
        {"001", 1, {"Milk", "Tea"}},
        {"001", 2, {"Rice"}},
        {"002", -1, {"Milk", "Tea"}},                     // Rice is hidden and out of stock there
        {"", -1, {"Milk", "Rice", "Tea", "Milk", "Tea"}}, // every warehouse, by warehouse, code
    };
    for (const Case& c : cases) {
        panel.openGoods(QString::fromLatin1(c.warehouse));
        // Group 2 clicks card 1, "Food". The filter is clicked after openGoods in each round, so
        // no case depends on the filter left by the one before.
        if (c.group < 0)
            panel.allGoodsButton()->click();
        else
            panel.groupCards()[c.group - 1]->click();
        EXPECT_EQ(faces(panel.visibleGoodsCards()), c.cards) << c.warehouse << " " << c.group;
    }

    // A card hands its goods, warehouse and quantity; a basket card its key's first letter.
    panel.openGoods(QStringLiteral("001"));
    // The loop ended on the case without a warehouse, so the panel is put back to 001 with all
    // groups before a card is picked by index.
    panel.allGoodsButton()->click();
    QStringList chosen;
    // Panel and test share a thread, so the slots run inside click() and the list is complete by
    // the time it is compared.
    QObject::connect(&panel, &TouchPanel::goodsChosen,
                     [&](const QString& a, const QString& k, Quantity q) {
                         chosen << a + u'/' + k + u'/' + q.toString();
                     });
    QObject::connect(&panel, &TouchPanel::basketChosen, [&](QChar key) { chosen << QString(key); });
    // Index 1 of Milk, Tea, Rice is Tea, whose touch key was seeded with quantity 3, hence
    // "001/T/3". The basket card gives "b", the Pos_KeyTitle of K1.
    panel.visibleGoodsCards()[1]->click();
    panel.basketCards()[0]->click();
    EXPECT_EQ(chosen, (QStringList{"001/T/3", "b"}));
}

TEST_P(TouchPanelDb, ThePadsTypeIntoTheScanBoxAndItsEnterRuns)
{
    QLineEdit box;
    int enters = 0;
    // Counts the Return presses that reach the box. It looks for Key_Return, so a pad sending the
    // keypad's Key_Enter would not be counted.
    struct EnterCounter : QObject
    {
        int* n;
        explicit EnterCounter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
                ++*n;
            // False passes the event on, so the box still handles the keys that the pads send.
            return false;
        }
    } counter(&enters);
    box.installEventFilter(&counter);

    NumberPanel pad(nullptr);
    pad.setTarget(&box);
    // The text grows to "+12.5", the arrow takes the 5 off again, and the 0 makes it "+12.0". The
    // faces are decoded as UTF-8 because the arrow is not a Latin-1 character.
    for (const char* face : {"+", "1", "2", ".", "5", "←", "0"})
        pad.button(QString::fromUtf8(face))->click();
    EXPECT_EQ(box.text(), u"+12.0");
    pad.button(QStringLiteral("Enter"))->click();
    EXPECT_EQ(enters, 1) << "the box's own Enter handling sees the pad's Enter";
    pad.button(QStringLiteral("C"))->click();
    EXPECT_TRUE(box.text().isEmpty());
    // A button that took the focus on a click would pull it away from the scan box, and keys typed
    // on a real keyboard would stop arriving there.
    EXPECT_EQ(pad.button(QStringLiteral("7"))->focusPolicy(), Qt::NoFocus);

    KeyboardPanel keys(nullptr);
    keys.setTarget(&box);
    // The box is empty after C. Four of these faces type themselves; the fourth, a word, types a
    // single space, which is the gap before the 2 in the expected text.
    for (const char* face : {"ش", "ی", "ر", "فاصله", "2"})
        keys.button(QString::fromUtf8(face))->click();
    EXPECT_EQ(box.text(), QString::fromUtf8("شیر 2"));
    keys.button(QStringLiteral("Switch"))->click();
    // The Latin faces below are looked up by their text, so the test stops here if the layout did
    // not change. Switching leaves the text in the box, and "tea" is added to its end.
    ASSERT_TRUE(keys.isLatin());
    for (const char* face : {"t", "e", "a"})
        keys.button(QString::fromLatin1(face))->click();
    EXPECT_EQ(box.text(), QString::fromUtf8("شیر 2tea"));
    keys.button(QStringLiteral("Enter"))->click();
    EXPECT_EQ(enters, 2);
}

TEST_P(TouchPanelDb, TheSaleWindowShowsThePanelOnlyOnATouchCounterAndAddsACardsGoods)
{
    {
        // This window lives in its own block, so it is gone before the touch window is built and
        // the shared option is changed.
        auto w = window(false);
        auto* panels = w->findChild<SalePanels*>();
        ASSERT_NE(panels, nullptr);
        EXPECT_EQ(panels->touch(), nullptr);
        // Without the touch panel the keyboard button shows the number pad, and Enter in the
        // scan box puts it away.
        panels->keyboardButton()->click();
        EXPECT_TRUE(panels->numberPad()->isVisible());
        EXPECT_FALSE(panels->keyboard()->isVisible());
        // The scan box is empty at this point. If Enter asks for the goods search, the hook from
        // SetUp answers at once with no goods.
        QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala")), Qt::Key_Return);
        EXPECT_FALSE(panels->numberPad()->isVisible());
    }
    auto w = window(true);
    auto* panels = w->findChild<SalePanels*>();
    ASSERT_NE(panels->touch(), nullptr);
    EXPECT_TRUE(panels->touch()->isVisible());
    EXPECT_EQ(panels->touch()->tabs()->tabText(0), u"سبد کالا");
    EXPECT_EQ(panels->touch()->tabs()->tabText(1), u"جستجوی کالا");
    panels->keyboardButton()->click();
    EXPECT_TRUE(panels->keyboard()->isVisible()) << "a touch counter gets the full keyboard";
    EXPECT_FALSE(panels->numberPad()->isVisible());

    // The station's warehouse: its cards and its goods list.
    EXPECT_EQ(faces(panels->touch()->visibleGoodsCards()), (QStringList{"Milk", "Tea", "Rice"}));
    ASSERT_TRUE(panels->goodsList().isOpen());
    EXPECT_EQ(panels->goodsList().warehouse(), u"001");
    QStringList names;
    // The list is ordered by name alone, so Rice comes before Tea, while the cards put it last by
    // group. Hidden Rice is listed because it has stock; Salt and Soap are left out as they are
    // from the cards.
    for (const GoodsListRow& r : panels->goodsList().rows())
        names << r.K_Name1 + u':' + r.Price.toString();
    EXPECT_EQ(names, (QStringList{"Milk:500", "Rice:2000", "Tea:1000"}));

    // Tea's card adds three.
    panels->touch()->visibleGoodsCards()[1]->click();
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("cxGrid1"));
    // Asserted because item() returns null for a row that does not exist, and the lines below
    // dereference it.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), u"Tea");
    EXPECT_EQ(grid->item(0, 1)->text(), u"3");

    // Another warehouse reopens the goods list and the cards; none closes the list.
    auto* box = w->findChild<QComboBox*>(QStringLiteral("Cb_Anbar"));
    box->setCurrentIndex(box->findData(QStringLiteral("002")));
    EXPECT_EQ(panels->goodsList().warehouse(), u"002");
    // Milk stays with zero stock because it is visible in the search; Rice is hidden and has none
    // here, so two rows remain.
    EXPECT_EQ(panels->goodsList().rows().size(), 2);
    EXPECT_EQ(faces(panels->touch()->visibleGoodsCards()), (QStringList{"Milk", "Tea"}));
    box->setCurrentIndex(box->findData(QString()));
    EXPECT_FALSE(panels->goodsList().isOpen());
    // Queued before close(), so a question asked while the window closes finds its Yes waiting.
    answers.answerMessage(mrYes);
    w->close();
}

TEST_P(TouchPanelDb, TheGoodsListReadsTheWholeWarehouseByPagesWithTodaysPrices)
{
    // More goods than a page holds; "Goods 420" sorts well past the first page.
    InOneTransaction(year(), [&] {
        db::Query k(year(), QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Barcode, U_Code1, "
                                           "K_PrRe, Active, VisibilityOnFactorSearch) VALUES (:C, "
                                           ":N, :B, 1, :P, 1, 1)"));
        db::Query i(year(), QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES "
                                           "('001', :C, 50)"));
        // The numbers are padded to three digits so that text order equals number order. For n =
        // 420 the row is code G420, barcode 9000420 and price 100 + 420 = 520, the values checked
        // below.
        for (int n = 0; n < 450; ++n) {
            const QString code = QStringLiteral("G%1").arg(n, 3, 10, QLatin1Char('0'));
            k.bind(QStringLiteral("C"), code)
                .bind(QStringLiteral("N"),
                      QStringLiteral("Goods %1").arg(n, 3, 10, QLatin1Char('0')))
                .bind(QStringLiteral("B"), QStringLiteral("9000%1").arg(n, 3, 10, QLatin1Char('0')))
                .bind(QStringLiteral("P"), Currency::fromRials(100 + n))
                .exec();
            i.bind(QStringLiteral("C"), code).exec();
        }
    });
    auto w = window(false);
    auto* panels = w->findChild<SalePanels*>();
    WarehouseGoodsList& list = panels->goodsList();
    ASSERT_TRUE(list.isOpen());
    ASSERT_NE(list.model(), nullptr);
    // 453 is the 450 goods added here plus Tea, Milk and Rice from SetUp.
    EXPECT_LT(list.model()->rowCount(), 453) << "the model holds pages, not the warehouse";

    // Goes through rows() afresh on each call and returns the names in the order met, with the row
    // of G420 if it came up. Calling it again after a change therefore shows what the list reads
    // now.
    auto walk = [&] {
        QStringList names;
        std::optional<GoodsListRow> g420;
        for (const GoodsListRow& r : list.rows()) {
            names << r.K_Name1;
            if (r.K_Code == u"G420")
                g420 = r;
        }
        return std::make_pair(names, g420);
    };
    auto [names, g420] = walk();
    EXPECT_EQ(names.size(), 453);
    EXPECT_EQ(list.rows().size(), 453);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted) << "in name order";
    EXPECT_EQ(names.count(QStringLiteral("Goods 420")), 1);
    // Also guards the dereferences below, since walk() leaves the optional empty when G420 was not
    // met.
    ASSERT_TRUE(g420);
    EXPECT_EQ(g420->K_Name1, u"Goods 420");
    EXPECT_EQ(g420->Barcode, u"9000420");
    EXPECT_EQ(g420->Price, Currency::fromRials(520));
    EXPECT_EQ(g420->Mojodi, Quantity::fromWhole(50));

    // Found by its barcode in the scan box, though no page of the list held it.
    auto* box = w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala"));
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("cxGrid1"));
    box->setText(QStringLiteral("9000420"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), u"Goods 420");

    // A price changed after the window opened: the walk, the list after Ctrl+R and the next
    // scan read it as it is now.
    exec(year(), "UPDATE KalaId SET K_PrRe = 7000 WHERE K_Code IN ('G420', 'G000')");
    EXPECT_EQ(walk().second->Price, Currency::fromRials(7000));
    QTest::keyClick(box, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(list.isOpen());
    const int priceColumn = list.model()->source().columnIndex(QStringLiteral("List_PrRe"));
    ASSERT_GE(priceColumn, 0);
    // The first row's key is turned back into a row number, and the name check below confirms that
    // it is Goods 000, which sorts ahead of the other 452.
    const int g000 = list.model()->rowOfKey(*list.model()->keyAt(0));
    EXPECT_EQ(list.model()->displayText(g000, 4), u"Goods 000");
    // The raw value is parsed back to an amount, so the check does not depend on how the column
    // formats money.
    EXPECT_EQ(*Currency::parse(list.model()->rawValue(g000, priceColumn).toString()),
              Currency::fromRials(7000));
    box->setText(QStringLiteral("9000000"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text(), u"Goods 000");
    EXPECT_EQ(grid->item(1, 2)->text(), MoneyText(Currency::fromRials(7000)));
    answers.answerMessage(mrYes);
    w->close();
}
