// The warehouse-and-goods picker offscreen on both engines: a warehouse without goods keeps the
// user on the warehouse page, a default goods ends the picker at once with that goods, the
// expiry kind refuses a goods node and takes an expiry row, the words filter, and the serial
// page's serial box, name box and F6 and the model page's preset goods reaching beyond the page
// of 500 goods read.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "common/ui/NumberEdit.h"
#include "goods/sector/SectorGoods.h"
#include "goods/ui/sector/UConverOption.h"
#include "goods/ui/sector/UConvertUnit.h"
#include "goods/ui/sector/UKalaSector.h"
#include "goods/ui/sector/UKalaSector_NE.h"
#include "goods/ui/sector/UtreeListOfKala.h"
#include "platform/db/Query.h"
#include "tests/goods/SerialCatalogue.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WhenShown.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

using namespace tavrik;
using namespace tavrik::goods::ui;

namespace {

using tavrik::test::WhenShown;

// Compared code point by code point with the message shown: it is spelled with the Arabic yeh,
// while the names seeded in SetUp use the Persian one, so retyping it on a Persian keyboard breaks
// the equality.
const QString kNoGoods =
    QStringLiteral("هيچ کالايي براي اين انبار تعريف نشده است. لطفا انبار ديگري انتخاب نماييد");

// Starts its tests from the same small stock: warehouse 001 holds goods A and B, warehouse 002
// holds no goods row. Only A has Exp_Flag and an expiry batch, so the tests can tell a page that
// lists both goods from one that lists A alone. Tests add further goods to these rows, so a change
// here shifts the row numbers and counts they expect.
class Picker : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the inserts below run on the year() connection taken from
        // it.
        DbTest::SetUp();
        // The options, the visible warehouses and the active user are globals of the process;
        // without these resets the values left by one test would reach the next one's windows.
        app::Opt = app::TOptionValues();
        app::ViAnbar.clear();
        app::ActiveUserCode.clear();
        exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی'), ('002', 'خالی')");
        exec("INSERT INTO KalaId (K_Code, K_Name1, Active, Exp_Flag) VALUES ('A', 'شیر کم چرب', "
             "1, 1), ('B', 'پنیر', 1, 0)");
        exec("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'A', 5), ('001', 'B', "
             "2)");
        // The date is bound as a value, so no date literal has to suit both engines. 21 March 2025
        // is the first day of the Persian year 1404, which the expiry test reads back as
        // 1404/01/01.
        db::Query(year(), QStringLiteral("INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, "
                                         "Exp_Date, Mojodi) VALUES ('001', 'A', 'B-7', :D, 5)"))
            .bind(QStringLiteral("D"), QDateTime(QDate(2025, 3, 21), QTime(0, 0)))
            .exec();
    }
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    // The row is a position in the warehouse grid and not a code: with the seed above, 0 is
    // warehouse 001 and 1 is 002. ChooseWarehouse works on the grid's current row, so the index is
    // set first.
    static void onWarehouse(TFtreeListOfKala& p, int row)
    {
        p.GrdAnbar->setCurrentIndex(p.GrdAnbar->model()->index(row, 0));
        p.ChooseWarehouse();
    }
};

// The refusal must leave the picker usable: after the message for 002 the same window still takes
// 001 and moves on to its goods.
TEST_P(Picker, AWarehouseWithoutGoodsKeepsTheUserOnTheWarehousePage)
{
    test::ScriptedAnswerer answers;
    TFtreeListOfKala p(nullptr, year());
    p.show();
    ASSERT_EQ(p.ActivePageName(), QStringLiteral("ANBAR"));
    onWarehouse(p, 1); // 002
    // Comparing the whole list also proves that the message came once and that no other came with
    // it.
    EXPECT_EQ(answers.texts(), QStringList{kNoGoods});
    EXPECT_EQ(p.ActivePageName(), QStringLiteral("ANBAR"));
    EXPECT_TRUE(p.isVisible());
    onWarehouse(p, 0);
    // No CanSelectedType was set, so this is the page that the default kind leads to.
    EXPECT_EQ(p.ActivePageName(), QStringLiteral("KALA_ONLY"));
}

TEST_P(Picker, ADefaultGoodsEndsThePickerAtOnceWithThatGoods)
{
    TFtreeListOfKala p(nullptr, year());
    // Set before the warehouse is chosen, since that choice is what ends the picker here;
    // ChooseRow is not called in this test.
    p.DefKalaCode = QStringLiteral("B");
    p.DefKalaName = QStringLiteral("پنیر");
    p.show();
    onWarehouse(p, 0);
    EXPECT_EQ(p.result(), QDialog::Accepted);
    const SKalaOnlyValue v = p.Selected_KalaOnly();
    EXPECT_EQ(v.A_code, QStringLiteral("001"));
    EXPECT_EQ(v.A_Name, QStringLiteral("مرکزی"));
    EXPECT_EQ(v.K_code, QStringLiteral("B"));
    EXPECT_EQ(v.K_Name, QStringLiteral("پنیر"));
}

TEST_P(Picker, TheExpiryKindRefusesAGoodsNodeAndTakesAnExpiryRow)
{
    test::ScriptedAnswerer answers;
    TFtreeListOfKala p(nullptr, year());
    // The kind decides which page follows the warehouse: KALA_EXP here, KALA_ONLY in the tests
    // that leave it alone.
    p.ShowFormType.CanSelectedType = Kala_Exp;
    p.show();
    onWarehouse(p, 0);
    ASSERT_EQ(p.ActivePageName(), QStringLiteral("KALA_EXP"));
    const QAbstractItemModel* m = p.TreeKala->model();
    ASSERT_EQ(m->rowCount(), 1); // only the goods that tracks expiry
    p.TreeKala->setCurrentIndex(m->index(0, 0));
    p.ChooseRow();
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains(QStringLiteral("تاريخ انقضاي خاص")));
    // The refused goods node is opened, so the user sees the expiry rows to choose from.
    EXPECT_TRUE(p.TreeKala->isExpanded(m->index(0, 0)));
    EXPECT_TRUE(p.isVisible());
    // The expiry rows are children of their goods node: this is the first child of row 0, the
    // seeded batch B-7.
    p.TreeKala->setCurrentIndex(m->index(0, 0, m->index(0, 0)));
    p.ChooseRow();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    const SKalaExpValue v = p.Selected_KalaExp();
    EXPECT_EQ(v.K_code, QStringLiteral("A"));
    EXPECT_EQ(v.K_Name, QStringLiteral("شیر کم چرب"));
    EXPECT_EQ(v.BatchNO, QStringLiteral("B-7"));
    EXPECT_EQ(v.Exp_Date, QStringLiteral("1404/01/01"));
}

// Walks LinkClick twice for the master A: first with B, which shares its unit, then with P, which
// has another one. The first must stop at a message; the second must reach the rate dialog and
// store a link.
TEST_P(Picker, AGoodsOfTheMastersUnitIsRefusedBeforeTheLinkDialogOpens)
{
    exec("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'کارتن'), (2, 'عدد')");
    // Without a WHERE this gives unit 1 to both A and B. It must run before P is inserted, or P
    // would get the master's unit as well and be refused like B.
    exec("UPDATE KalaId SET U_Code1 = 1");
    exec("INSERT INTO KalaId (K_Code, K_Name1, Active, U_Code1) VALUES ('P', 'پنیر عددی', 1, 2)");
    exec("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', 'P')");
    // SetUp does not reset UserAccess, so the test starts from an empty one and grants just the
    // rights on sector goods.
    app::UserAccess = app::TAccess();
    app::UserAccess.F_SectorKala = {app::FA_New, app::FA_View, app::FA_Edit, app::FA_Del};
    TFKalaSector w(nullptr, year());
    w.MasterKalaCode = QStringLiteral("A");
    w.show();
    // The picker's goods by name, as the user picks them; the dialog must not open for B.
    const auto pick = [&](const QString& name) {
        // Registered before LinkClick, which opens the picker itself and returns only after it
        // closes. The name is captured by value because the callback runs after pick has returned
        // and its argument is gone.
        WhenShown<TFtreeListOfKala>([name](TFtreeListOfKala* p) {
            p->EdKalaName->setText(name);
            QTest::keyClick(p->TreeKala, Qt::Key_Return);
        });
    };
    bool dialogShown = false;
    test::ScriptedAnswerer answers;
    pick(QStringLiteral("پنیر"));
    // WhenShown suits a window that is sure to come; this one must not. The timer looks every 5 ms
    // at the active modal window, passes over the picker because the cast gives null for it, and
    // would reject the link dialog so that LinkClick returns and the test fails instead of
    // hanging.
    auto* watch = new QTimer(&w);
    QObject::connect(watch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TFKalaSector_NE*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            d->reject();
        }
    });
    watch->start(5);
    w.LinkClick();
    EXPECT_FALSE(dialogShown);
    // The picked goods stays in New_Code although the link was refused.
    EXPECT_EQ(w.New_Code, QStringLiteral("B"));
    EXPECT_EQ(answers.texts(), QStringList{goods::sector::SectorText::SameUnit});
    // Stopped before the second round, or it would reject the dialog that is expected there.
    watch->stop();
    // The piece of another unit opens the dialog with its rate box, and is linked at 12.
    pick(QStringLiteral("عددی"));
    WhenShown<TFKalaSector_NE>([](TFKalaSector_NE* d) {
        // The unit belongs to the existing goods being linked, so it cannot be changed here; only
        // the rate is entered.
        EXPECT_FALSE(d->LookupUnit1->isEnabled());
        // Typed in Persian digits; the link stored must still compare equal to 12 below.
        d->Cx_Nerkh->setText(QStringLiteral("۱۲"));
        QTest::keyClick(d->Cx_Nerkh, Qt::Key_Return);
    });
    w.LinkClick();
    // The answerer keeps the refusal of the first round too, so only the last text belongs to this
    // one.
    EXPECT_EQ(answers.texts().last(), goods::sector::SectorText::Linked);
    EXPECT_EQ(w.RowCount(), 1);
    // value(0) gives a default link when the list is empty, so a missing link fails the comparison
    // and does not crash.
    EXPECT_EQ(goods::sector::SectorLinksOf(year(), QStringLiteral("A")).value(0).SectorRate,
              *Quantity::parse(QStringLiteral("12")));
}

TEST_P(Picker, TheConversionsMasterIsTakenFromItsPanelBySearchAndFilter)
{
    // With these, A and B each become the master of one sector goods, P at rate 10 and Q at rate
    // 4, so the rate read at the end tells which master was taken.
    exec("INSERT INTO KalaId (K_Code, K_Name1, Active) VALUES ('P', 'شیر عددی', 1), ('Q', "
         "'پنیر عددی', 1)");
    exec("INSERT INTO KalaSector (MasterCode, SectorCode, SectorRate, changekind) VALUES ('A', "
         "'P', 10, 'SE'), ('B', 'Q', 4, 'SE')");
    test::ScriptedAnswerer answers;
    TFConvertUnit w(nullptr, year());
    w.show();
    // There are no units to offer until a master is known; the box is enabled once one is taken
    // from the panel.
    EXPECT_FALSE(w.Cx_Unit->isEnabled());
    QTest::keyClick(w.Cx_Master, Qt::Key_Plus);
    ASSERT_TRUE(w.PnlMaster->isVisible());
    w.EdMasterSearch->insert(QStringLiteral("شیر"));
    // P, a sector goods, begins with the same word, yet the current item must be the master A.
    EXPECT_EQ(w.LstMaster->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("A"));
    // F6 keeps the names holding the text; Delete shows them all again.
    w.EdMasterSearch->insert(QStringLiteral(" کم"));
    QTest::keyClick(w.EdMasterSearch, Qt::Key_F6);
    int shown = 0;
    // The filter hides items and does not remove them, so count() stays the same and the visible
    // ones have to be counted one by one.
    for (int r = 0; r < w.LstMaster->count(); ++r)
        shown += w.LstMaster->item(r)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);
    QTest::keyClick(w.EdMasterSearch, Qt::Key_Delete);
    EXPECT_TRUE(w.EdMasterSearch->text().isEmpty());
    QTest::keyClicks(w.EdMasterCode, QStringLiteral("B"));
    QTest::keyClick(w.EdMasterCode, Qt::Key_Return);
    // Enter in the code box has only moved the list to B; this second Enter takes it and closes
    // the panel.
    QTest::keyClick(w.LstMaster, Qt::Key_Return);
    EXPECT_FALSE(w.PnlMaster->isVisible());
    EXPECT_EQ(w.MasterCode, QStringLiteral("B"));
    // The rate of the link from B to Q, so the sector goods were read for the master just taken
    // and not for A, found earlier.
    EXPECT_EQ(w.NumOfSector, *Quantity::parse(QStringLiteral("4")));
    EXPECT_TRUE(w.Cx_Unit->isEnabled());
    EXPECT_EQ(w.Cx_Unit->count(), 2); // the master and its one sector goods
    // The whole path must run without a message; if one came, its text is printed with the
    // failure.
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
}

// A wrong destination line goes by keyboard: Tab reaches the ">" button after "<", Enter on it
// removes the current line, and so do Delete and "-" on the lines; amounts are shown with their
// thousands separators.
TEST_P(Picker, AConversionLineIsRemovedByKeyboardAndAmountsAreGrouped)
{
    test::ScriptedAnswerer answers;
    TFConvertUnit w(nullptr, year());
    w.show();
    // Focus moves only in an active window; without this wait focusWidget() could be null and the
    // Tab checks would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    sector::ConversionLine l;
    l.Sector_KCode = QStringLiteral("A");
    l.SectorName = QStringLiteral("شیر کم چرب");
    l.Sector_ACode = QStringLiteral("001");
    // Three lines of quantity 2 that differ only in price, so a price shows which lines are left
    // after each removal.
    for (const char* price : {"12500", "1000000", "300"}) {
        l.Sector_Qty = *Quantity::parse(QStringLiteral("2"));
        l.Sector_Price = *Currency::parse(QString::fromLatin1(price));
        w.Lines()->add(l, *Quantity::parse(QStringLiteral("1")));
    }
    const auto price = [&w](int row) {
        return w.Lines()
            ->index(row, sector::ConversionLines::ColPrice)
            .data(Qt::DisplayRole)
            .toString();
    };
    EXPECT_EQ(price(1), u"1,000,000");
    ASSERT_EQ(w.Lines()->rowCount(), 3);

    w.BtnAdd->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.BtnAdd, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.BtnRemove);
    // A removal works on the grid's current line, so it is set again before each of the three.
    w.GrdLines->setCurrentIndex(w.GrdLines->model()->index(0, 0));
    QTest::keyClick(w.BtnRemove, Qt::Key_Return);
    ASSERT_EQ(w.Lines()->rowCount(), 2);
    // The first line, at 12,500, is gone; the rest give 2 x 1,000,000 + 2 x 300 = 2,000,600.
    EXPECT_EQ(w.LbValue->text(), u"2,000,600");
    QTest::keyClick(w.BtnRemove, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.GrdLines);
    w.GrdLines->setCurrentIndex(w.GrdLines->model()->index(0, 0));
    QTest::keyClick(w.GrdLines, Qt::Key_Delete);
    ASSERT_EQ(w.Lines()->rowCount(), 1);
    // The first of the two remaining lines was removed, so the one at 300 has moved up to row 0.
    EXPECT_EQ(price(0), u"300");
    w.GrdLines->setCurrentIndex(w.GrdLines->model()->index(0, 0));
    QTest::keyClick(w.GrdLines, Qt::Key_Minus);
    EXPECT_EQ(w.Lines()->rowCount(), 0);
    EXPECT_EQ(w.LbValue->text(), u"0");
}

// The destination line's count starts at 0, which converts nothing: OK refuses it as an empty
// count, and takes a count typed over it.
TEST_P(Picker, ADestinationLineOfNoPiecesIsRefused)
{
    test::ScriptedAnswerer answers;
    TFConverOption d(nullptr, year());
    d.SetSector(QStringLiteral("A"), QStringLiteral("شیر کم چرب"), QStringLiteral("10"),
                QStringLiteral("1200"));
    d.show();
    // Closes the warehouse list in case showing the window dropped it down, so that the index is
    // set on a closed box.
    d.L_Anbar->hidePopup();
    // With a warehouse set, the count is the only thing left for OK to refuse: later just the
    // count changes and OK accepts.
    d.L_Anbar->setCurrentIndex(0);
    ASSERT_EQ(d.Cx_NumOfSector->text(), u"0");
    d.OkClick();
    EXPECT_EQ(answers.texts(), QStringList{sector::ConversionText::NoSectorQty});
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.Cx_NumOfSector->setText(QStringLiteral("۳"));
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_P(Picker, TheSerialPageSeeksTheNextNameWithF6)
{
    exec("INSERT INTO KalaId (K_Code, K_Name1, Active, Serial_Flag) VALUES ('S', 'گوشی', 1, 1)");
    exec("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'S', 2)");
    exec("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) VALUES ('001', 'S', "
         "'SN-100', 1), ('001', 'S', 'SN-200', 1)");
    test::ScriptedAnswerer answers;
    TFtreeListOfKala p(nullptr, year());
    p.ShowFormType.CanSelectedType = Kala_Serial;
    p.show();
    onWarehouse(p, 0);
    ASSERT_EQ(p.ActivePageName(), QStringLiteral("KALA_SERIAL"));
    // Lower case on purpose: the serials are stored as SN-100 and SN-200, and F6 must find them
    // whatever the case.
    p.EdKalaName->setText(QStringLiteral("sn"));
    QStringList found;
    // One press more than there are matches: the third finds nothing and brings the message, so
    // only the first two results are compared below.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(p.EdKalaName, Qt::Key_F6);
        found << p.TreeKala->currentIndex().siblingAtColumn(0).data().toString();
    }
    EXPECT_EQ(found.mid(0, 2), (QStringList{QStringLiteral("SN-100"), QStringLiteral("SN-200")}));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("آيتم مورد نظر ديگر يافت نشد")});
    // A serial row is taken; its goods is the parent node.
    p.TreeKala->setCurrentIndex(p.TreeKala->model()->index(1, 0, p.TreeKala->model()->index(0, 0)));
    p.ChooseRow();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    const SKalaSerialValue v = p.Selected_KalaSerial();
    EXPECT_EQ(v.K_code, QStringLiteral("S"));
    EXPECT_EQ(v.K_Name, QStringLiteral("گوشی"));
    EXPECT_EQ(v.SerialNO, QStringLiteral("SN-200"));
}

// The catalogue has more goods than the 500 the tree reads at first. The test goes on in one
// window through the name box, an unknown serial and a known one, so each stage starts from what
// the one before left behind.
TEST_P(Picker, TheSerialPageFindsSerialsAndGoodsBeyondThePageRead)
{
    test::AddSerialCatalogue(year());
    test::ScriptedAnswerer answers;
    TFtreeListOfKala p(nullptr, year());
    p.ShowFormType.CanSelectedType = Kala_Serial;
    p.show();
    onWarehouse(p, 0);
    ASSERT_EQ(p.ActivePageName(), QStringLiteral("KALA_SERIAL"));
    ASSERT_TRUE(p.EdSerial->isVisible());
    EXPECT_TRUE(p.EdSerial->inputMethodHints() & Qt::ImhLatinOnly);
    const QAbstractItemModel* m = p.TreeKala->model();
    ASSERT_EQ(m->rowCount(), 500);
    // Writes the current row as "goods" or "goods/serial", for example "Zeta phone/Q-777", so one
    // string shows both the level and the row.
    const auto current = [&]() -> QString {
        const QModelIndex i = p.TreeKala->currentIndex().siblingAtColumn(0);
        return (i.parent().isValid() ? i.parent().data().toString() + u'/' : QString()) +
               i.data().toString();
    };

    // The name box: the first row beginning with the text, wherever it is; F6 the next rows
    // holding it, through the rest of the list.
    p.EdKalaName->setFocus();
    QTest::keyClicks(p.EdKalaName, QStringLiteral("zeta"));
    EXPECT_EQ(current(), QStringLiteral("Zeta phone"));
    p.EdKalaName->clear();
    QTest::keyClicks(p.EdKalaName, QStringLiteral("ab"));
    QStringList found;
    for (int i = 0; i < 5; ++i) {
        // The first F6 goes to the name box and the others to the tree, because the key must carry
        // on the same search from either.
        QTest::keyClick(i == 0 ? static_cast<QWidget*>(p.EdKalaName) : p.TreeKala, Qt::Key_F6);
        found << current();
    }
    // "Alpha tab" matches through the "ab" in "tab", and its serials follow it whatever their
    // case. The fifth press finds no more and leaves the current row where it was, so the last
    // entry repeats.
    EXPECT_EQ(found,
              (QStringList{QStringLiteral("Alpha tab"), QStringLiteral("Alpha tab/AB-200"),
                           QStringLiteral("Alpha tab/ab-300"), QStringLiteral("Zeta phone/AB-100%"),
                           QStringLiteral("Zeta phone/AB-100%")}));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("آيتم مورد نظر ديگر يافت نشد")});
    // The last F6 was sent to the tree, yet the focus is back in the name box, ready for another
    // text.
    EXPECT_EQ(p.focusWidget(), p.EdKalaName);

    // A serial no goods holds leaves nothing to take: back to the warehouses, the boxes
    // emptied, and the warehouse's whole list again.
    p.EdKalaName->clear();
    QTest::keyClicks(p.EdSerial, QStringLiteral("zz-9"));
    // The tree narrows while the serial is typed, with no Enter.
    EXPECT_EQ(m->rowCount(), 0);
    QTest::keyClick(p.TreeKala, Qt::Key_Return);
    EXPECT_EQ(answers.texts().last(), kNoGoods);
    EXPECT_EQ(p.ActivePageName(), QStringLiteral("ANBAR"));
    EXPECT_TRUE(p.EdSerial->text().isEmpty());
    onWarehouse(p, 0);
    // m was taken before the search: the tree keeps its one model and fills it again.
    EXPECT_EQ(m->rowCount(), 500);

    // The serial box, typed: the goods holding it opened on its serial; Enter takes it.
    p.EdSerial->setFocus();
    QTest::keyClicks(p.EdSerial, QStringLiteral("q-777"));
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(current(), QStringLiteral("Zeta phone/Q-777"));
    // The first Enter only moves the focus to the tree, where the row of the serial is already
    // current; the second one takes it.
    QTest::keyClick(p.EdSerial, Qt::Key_Return);
    EXPECT_EQ(p.focusWidget(), p.TreeKala);
    QTest::keyClick(p.TreeKala, Qt::Key_Return);
    EXPECT_EQ(p.result(), QDialog::Accepted);
    const SKalaSerialValue v = p.Selected_KalaSerial();
    EXPECT_EQ(QStringList({v.A_code, v.K_code, v.K_Name, v.SerialNO}).join(u' '),
              QStringLiteral("001 SZ Zeta phone Q-777"));
    // Just the end of the F6 search and the refusal of the empty list; taking the serial brought
    // no message.
    EXPECT_EQ(answers.texts().size(), 2);
}

TEST_P(Picker, TheModelPagesPresetGoodsIsFoundBeyondThePageRead)
{
    test::AddSerialCatalogue(year());
    TFtreeListOfKala p(nullptr, year());
    p.ShowFormType.CanSelectedType = Kala_Model;
    p.ShowFormType.Kala_Model_FindType = KMFT_Model;
    // Starting on the model page skips the warehouse grid, so the warehouse and the goods have to
    // be given here before the window is shown.
    p.ShowFormType.A_code = QStringLiteral("001");
    p.ShowFormType.A_Name = QStringLiteral("مرکزی");
    p.ShowFormType.K_code = QStringLiteral("SZ");
    p.SetStartPage(QStringLiteral("KALA_MODEL"));
    p.show();
    ASSERT_EQ(p.ActivePageName(), QStringLiteral("KALA_MODEL"));
    const QModelIndex i = p.TreeKala->currentIndex().siblingAtColumn(0);
    EXPECT_EQ(i.data().toString(), QStringLiteral("Zeta phone"));
    EXPECT_TRUE(p.TreeKala->isExpanded(i));
    const QAbstractItemModel* m = p.TreeKala->model();
    // The tree shows the model's name, while the value taken carries its code, Z1.
    EXPECT_EQ(m->index(0, 0, i).data().toString(), QStringLiteral("Zeta one"));
    p.TreeKala->setCurrentIndex(m->index(0, 0, i));
    p.ChooseRow();
    const SKalaModelValue v = p.Selected_KalaModel();
    EXPECT_EQ(QStringList({v.K_code, v.K_Name, v.M_code}).join(u' '),
              QStringLiteral("SZ Zeta phone Z1"));
}

// Tests the word filter alone, with no window and no database, so it is a plain TEST outside the
// Picker fixture.
TEST(PickerWords, EveryWordMustBeHeldInAnyOrder)
{
    // Spaces, "+" and "-" all part the words: "شیر+ماست" asks for two words and fails because the
    // second is not in the name. Case is ignored, and a filter of blanks holds no word and so
    // keeps the row.
    struct Case
    {
        const char *text, *filter;
        bool keeps;
    } cases[] = {
        {"شیر کم چرب", "چرب شیر", true}, {"شیر کم چرب", "شیر+ماست", false},
        {"شیر کم چرب", "کم-چرب", true},  {"CHIPS Salt", "salt chips", true},
        {"CHIPS Salt", "  ", true},      {"CHIPS Salt", "pepper", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWords(QString::fromUtf8(c.text), QString::fromUtf8(c.filter)), c.keeps)
            << c.text << " / " << c.filter;
}

// Gives the Picker tests their engine parameter; PickerWords takes none.
TAVRIK_INSTANTIATE_DB_TEST(Picker);

} // namespace
