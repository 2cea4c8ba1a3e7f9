// The warehouse windows offscreen on both engines, as their user drives them: a new warehouse
// with its questions, stock control refused for a negative row, a deletion answered -2 and Yes,
// three selected warehouses linked with one message, a section with shelves refused for a goods
// item, and the limit modes with their report buttons.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "goods/ui/warehouses/UAnbarId.h"
#include "goods/ui/warehouses/UAnbarid_NE.h"
#include "goods/ui/warehouses/UKalaMinMax.h"
#include "goods/ui/warehouses/UKala_Anbar.h"
#include "goods/ui/warehouses/U_AnbarPart.h"
#include "goods/ui/warehouses/U_AnbarPart_NE.h"
#include "goods/warehouses/WarehouseParts.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateIO.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WhenShown.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;
using db::Query;

namespace {

using tavrik::test::WhenShown;

// Drives the window objects with key presses and clicks, then checks the result both on the window
// and by SQL against the same year() database. SetUp puts the shared app:: globals into a known
// state and seeds the few rows that the expected counts rest on. A box or dialog comes up inside
// the key press that causes it, so its answers and WhenShown callbacks are registered before that
// key. The deletion and linking tests run several cases on one seed, each between begin and
// rollback.
class WarehouseWindows : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the exec calls below work on its year() database.
        DbTest::SetUp();
        // These globals outlive a test, so each is assigned afresh. One test below narrows F_Anbar
        // to viewing and another changes BusinessKind, and neither may reach the next test.
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Anbar = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
        app::UserAccess.F_SectionAnbar = true;
        app::Opt = app::TOptionValues();
        app::ViAnbar.clear();
        app::ActiveUserCode.clear();
        app::Installation.BusinessKind = 8;
        // Stock control is off on all four. 004 is the highest code, so a warehouse made on this
        // seed is expected to get 005.
        exec("INSERT INTO AnbarId (A_Code, A_Name, CtrlMojodi) VALUES ('001', 'مرکزی', 0), "
             "('002', 'شعبه', 0), ('003', 'سرد', 0), ('004', 'انبار بیرون', 0)");
        exec("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser) VALUES ('A', 'شیر', 'UA'), ('B', "
             "'پنیر', 'UB'), ('C', 'ماست', 'UC')");
        // Item C is in no warehouse, and 003 and 004 hold nothing. Warehouse 002 has a row with an
        // amount of 0, which the deletion test still expects to count as goods.
        exec("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'A', 4), ('001', 'B', "
             "3), ('002', 'A', 0)");
    }
    // The statements carry Persian literals, so the bytes are read as UTF-8 before they reach the
    // database.
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    // Reads one value as text. The tests count on a NULL arriving as an empty string, as with
    // Vi_Anbar of user 2.
    QString value(const char* sql)
    {
        return Query::scalar(year(), QString::fromUtf8(sql)).toString();
    }

    // Makes the row with this warehouse code current, wherever the list has sorted it. The cell in
    // the A_Code column becomes the current one. A code that is not listed leaves the cursor where
    // it was, without a failure.
    static void onRow(tavrik::ui::GridView* g, const QString& code)
    {
        const int c = g->gridModel()->source().columnIndex(QStringLiteral("A_Code"));
        for (int r = 0; r < g->gridModel()->rowCount(); ++r)
            if (g->gridModel()->rawValue(r, c).toString() == code)
                g->setCurrentIndex(g->gridModel()->index(r, c));
    }
};

// Three scripted answers go with four boxes: the keeper question, the goods question, the notice
// that the goods were created and the question about the users' lists. The notice takes no
// scripted answer, so pending() is 0 while texts() holds 4, and the notice is at index 2.
TEST_P(WarehouseWindows, ANewWarehouseIsMadeAskedForItsGoodsAndEntersTheListsAsked)
{
    // User 2 has no list at all, which shows below whether answering No leaves other users' rows
    // alone.
    exec("INSERT INTO Users (User_Code, Vi_Anbar) VALUES ('1', '001'), ('2', NULL)");
    app::Installation.BusinessKind = 2;
    app::Opt.VisUserIsActive = true;
    app::Opt.VAnbarDef = QStringLiteral("Q");
    app::ActiveUserCode = QStringLiteral("1");
    // The current user's list stands both in Users.Vi_Anbar and in this global. Both start at 001,
    // and both must read 001,005 after the save.
    app::ViAnbar = QStringLiteral("001");
    TFAnbarId w(nullptr, year());
    w.show();
    ASSERT_EQ(w.RowCount(), 1); // the user sees 001 alone

    test::ScriptedAnswerer answers;
    answers
        .answerMessage(mrNo)  // no keeper
        .answerMessage(mrYes) // every goods item in it
        .answerMessage(mrNo); // only the current user's list
    WhenShown<TFAnbarId_NE>([](TFAnbarId_NE* d) {
        // The blanks around the name must be trimmed on saving: the query below finds the row by
        // the bare name.
        d->Edit1->insert(QStringLiteral("  تازه  "));
        d->RbControl->setChecked(true);
        QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
    });
    QTest::keyClick(w.cxGrid1, Qt::Key_F2);
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.texts().size(), 4) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(answers.texts()[2], QStringLiteral("تمامي کالاهاي تعريف شده براي سيستم به درستي براي "
                                                 "انبار جديد ايجاد شد"));
    EXPECT_EQ(value("SELECT A_Code || '|' || A_Name || '|' || CtrlMojodi FROM AnbarId WHERE "
                    "A_Name = 'تازه'"),
              QStringLiteral("005|تازه|1"));
    // One row for each seeded goods item, A, B and C, because the second question was answered
    // Yes.
    EXPECT_EQ(value("SELECT COUNT(*) FROM Inventory WHERE A_Code = '005'").toInt(), 3);
    EXPECT_EQ(value("SELECT Vi_Anbar FROM Users WHERE User_Code = '1'"), QStringLiteral("001,005"));
    EXPECT_TRUE(value("SELECT Vi_Anbar FROM Users WHERE User_Code = '2'").isEmpty());
    // The list read back holds the new warehouse, the cursor on it.
    EXPECT_EQ(app::ViAnbar, QStringLiteral("001,005"));
    // Two of the five warehouses now in the table, 001 and 005, since the user's list still limits
    // the rows.
    ASSERT_EQ(w.RowCount(), 2);
    EXPECT_EQ(w.Current()->A_Code, QStringLiteral("005"));
}

// The refusal comes after the keeper question, so it is the second box. The name is changed along
// with the stock control, so that a half-done save would show in the row read back.
TEST_P(WarehouseWindows, StockControlOnWithANegativeRowIsRefusedAndNothingIsSaved)
{
    // Item A of this warehouse stays at 4. One negative row among its goods is enough for the
    // refusal.
    exec("UPDATE Inventory SET Mojodi = -1 WHERE A_Code = '001' AND K_Code = 'B'");
    TFAnbarId w(nullptr, year());
    w.show();
    onRow(w.cxGrid1, QStringLiteral("001"));
    test::ScriptedAnswerer answers;
    answers.answerMessage(mrNo); // no keeper
    WhenShown<TFAnbarId_NE>([](TFAnbarId_NE* d) {
        EXPECT_EQ(d->Edit1->text(), QStringLiteral("مرکزی"));
        EXPECT_TRUE(d->RbNoControl->isChecked());
        d->Edit1->setText(QStringLiteral("نام نو"));
        d->RbControl->setChecked(true);
        d->BtnOk->click();
    });
    QTest::keyClick(w.cxGrid1, Qt::Key_F4);
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts()[1],
              QStringLiteral("اين انبار حاوي کالايي با موجودي منفي مي باشد.  نمي توان در اين حالت "
                             "بر روي انبار کنترل موجودي قرار داد"));
    EXPECT_EQ(value("SELECT A_Name || '|' || CtrlMojodi FROM AnbarId WHERE A_Code = '001'"),
              QStringLiteral("مرکزی|0"));

    // Without the right nothing opens.
    app::UserAccess.F_Anbar = {app::TI_View};
    // Drops the two texts gathered above, so that the comparison below sees the refusal alone.
    answers.clear();
    w.EditClick();
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً "
                                         "براي بررسي اختيارات خود با مدير برنامه تماس بگيريد")});
}

// The first answer confirms the deletion, the second answers the box saying that the warehouse
// holds goods. Yes leads to a third box reporting success, so 3 boxes; No ends at 2 with the
// warehouse and its Inventory row still there.
TEST_P(WarehouseWindows, ADeletionAnsweredMinusTwoAndYesCallsAgainWithTheGoods)
{
    struct Case
    {
        int secondAnswer;
        bool gone;
        int boxes;
    } cases[] = {{mrYes, true, 3}, {mrNo, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondAnswer);
        // Each case deletes the same warehouse, 002. The rollback at the end of the loop brings it
        // back for the next one, so all checks stand before it.
        year().begin();
        TFAnbarId w(nullptr, year());
        w.show();
        onRow(w.cxGrid1, QStringLiteral("002"));
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrYes).answerMessage(c.secondAnswer);
        QTest::keyClick(w.cxGrid1, Qt::Key_F3);
        ASSERT_EQ(answers.texts().size(), c.boxes);
        EXPECT_TRUE(answers.texts()[1].startsWith(QStringLiteral("انبار مورد نظر داراي کالا است")));
        if (c.gone) {
            EXPECT_EQ(answers.texts()[2], QStringLiteral("انبار مورد نظر به درستي حذف شد"));
        }
        EXPECT_EQ(value("SELECT COUNT(*) FROM AnbarId WHERE A_Code = '002'").toInt(),
                  c.gone ? 0 : 1);
        EXPECT_EQ(value("SELECT COUNT(*) FROM Inventory WHERE A_Code = '002'").toInt(),
                  c.gone ? 0 : 1);
        // Four seeded warehouses less the deleted one; after No the list still has all 4.
        EXPECT_EQ(w.RowCount(), c.gone ? 3 : 4);
        year().rollback();
    }
}

// Item C starts in no warehouse, so all four are offered as unlinked. With 3 selected the counts
// become 3 linked and 1 unlinked, and one message covers them all; with 1 selected they become 1
// and 3, with the wording for a single warehouse.
TEST_P(WarehouseWindows, SelectedWarehousesAreLinkedWithOneMessage)
{
    struct Case
    {
        int selected;
        QString message;
        Qt::KeyboardModifiers plus; // the keypad's "+" or the main one
    } cases[] = {
        {3, QStringLiteral("کالاي مورد نظر در انبار هاي انتخاب شده ايجاد شد."), Qt::KeypadModifier},
        {1, QStringLiteral("ايجاد کالا در انبار انجام شد."), Qt::KeypadModifier},
        {1, QStringLiteral("ايجاد کالا در انبار انجام شد."), Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        year().begin();
        TFKala_Anbar w(nullptr, year());
        // The mode and the goods item are set before show(). With the item given, the panel
        // PnlKala stays hidden and the item's name is on the label at once.
        w.KA_FormOption = KA_ShowOneKala;
        w.Selected_KCode = QStringLiteral("C");
        w.show();
        EXPECT_FALSE(w.PnlKala->isVisible());
        EXPECT_EQ(w.LbKName->text(), QStringLiteral("ماست"));
        ASSERT_EQ(w.UnlinkedCount(), 4);
        EXPECT_EQ(w.LinkedCount(), 0);
        EXPECT_FALSE(w.BtnRemove->isEnabled());
        QItemSelectionModel* sel = w.GrdUnlinked->selectionModel();
        // The grid may already have a row selected when shown. Clearing it makes the number of
        // selected rows exactly the one of the case.
        sel->clearSelection();
        for (int r = 0; r < c.selected; ++r)
            sel->select(w.GrdUnlinked->gridModel()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        test::ScriptedAnswerer answers;
        // A single key press for the whole selection, so a message for each warehouse would fail
        // the comparison below.
        QTest::keyClick(w.GrdUnlinked, Qt::Key_Plus, c.plus);
        EXPECT_EQ(answers.texts(), QStringList{c.message});
        EXPECT_EQ(value("SELECT COUNT(*) FROM Inventory WHERE K_Code = 'C'").toInt(), c.selected);
        EXPECT_EQ(w.LinkedCount(), c.selected);
        EXPECT_EQ(w.UnlinkedCount(), 4 - c.selected);
        year().rollback();
    }
}

// Ctrl+F2 makes a shelf: with a section current the shelf's dialog starts at the shelf's own
// name (its section is given); with none chosen, at the section box.
TEST_P(WarehouseWindows, ANewShelfStartsAtItsOwnNameWhenItsSectionIsGiven)
{
    db::StoredProc sp(year(), QStringLiteral("New_AnbarPart;1"));
    sp.param(QStringLiteral("A_Code")) = QStringLiteral("001");
    sp.param(QStringLiteral("AP_Name")) = QStringLiteral("راهرو");
    // No parent makes this a section; a shelf carries the AP_ID of its section here.
    sp.param(QStringLiteral("AP_Parent")) = db::Value::null(db::Value::Type::Integer);
    sp.execProc();
    for (const bool sectionCurrent : {true, false}) {
        SCOPED_TRACE(sectionCurrent);
        TF_AnbarPart w(nullptr, year());
        w.AnbarId = QStringLiteral("001");
        w.AnbarName = QStringLiteral("مرکزی");
        w.ShowCreatePage();
        w.show();
        // In the other case the tree is left as shown, with the only section expected to be
        // current already.
        if (!sectionCurrent)
            w.cxTreeList1->setCurrentItem(nullptr);
        QString focused;
        WhenShown<TF_AnbarPart_NE>([&focused](TF_AnbarPart_NE* d) {
            // Read while the dialog is open, as its focus can't be asked for after the key press
            // returns. With no focus widget the name stays empty and matches neither expected box.
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            // Cancelling makes no shelf, so the second pass starts from the same tree.
            d->done(mrCancel);
        });
        QTest::keyClick(w.cxTreeList1, Qt::Key_F2, Qt::ControlModifier);
        EXPECT_EQ(focused, sectionCurrent ? u"EdPart" : u"CbSection");
    }
}

TEST_P(WarehouseWindows, ASectionWithShelvesCannotBePickedForAGoodsItem)
{
    // Makes a section when no parent is given and a shelf under the parent otherwise, then returns
    // the new AP_ID. The id is looked up by name alone, so the names used here must differ.
    auto part = [&](const char* name, std::optional<qint64> parent) {
        db::StoredProc sp(year(), QStringLiteral("New_AnbarPart;1"));
        sp.param(QStringLiteral("A_Code")) = QStringLiteral("001");
        sp.param(QStringLiteral("AP_Name")) = QString::fromUtf8(name);
        sp.param(QStringLiteral("AP_Parent")) =
            parent ? db::Value(*parent) : db::Value::null(db::Value::Type::Integer);
        sp.execProc();
        return Query::scalar(year(),
                             QStringLiteral("SELECT AP_ID FROM AnbarPart WHERE AP_Name = "
                                            ":N"),
                             {{QStringLiteral("N"), QString::fromUtf8(name)}})
            .toInt64();
    };
    const qint64 section = part("راهرو", std::nullopt);
    const qint64 shelf = part("قفسه ۱", section);
    const qint64 bare = part("کنار در", std::nullopt);

    // What counts is whether the node has shelves, not its level: the section with a shelf is
    // refused, while the shelf and the section without shelves can both be picked.
    struct Case
    {
        qint64 node;
        bool chosen;
    } cases[] = {{section, false}, {shelf, true}, {bare, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        TF_AnbarPart w(nullptr, year());
        w.AnbarId = QStringLiteral("001");
        w.AnbarName = QStringLiteral("مرکزی");
        w.KindForm = K_Assign;
        w.ShowSelectPage();
        w.show();
        // Reads the tree again and puts the cursor on the given node, so Return acts on that one.
        w.RefreshTree(c.node);
        ASSERT_EQ(w.CurrentNode()->AP_ID, c.node);
        test::ScriptedAnswerer answers;
        QTest::keyClick(w.cxTreeList1, Qt::Key_Return);
        // A refused pick leaves the result at 0. That is also the value of QDialog::Rejected, so
        // the message checked next is what tells a refusal from a plain cancel.
        EXPECT_EQ(w.result(), c.chosen ? int(QDialog::Accepted) : 0);
        EXPECT_EQ(answers.texts(),
                  c.chosen
                      ? QStringList()
                      : QStringList{QStringLiteral("بخش انتخابي شما داراي قفسه است . بايد يكي از "
                                                   "قفسه ها را انتخاب كنيد")});
    }

    // Through the links window's button columns: the shelf goes on the row's warehouse, Esc in
    // the sections window changes nothing, the other button takes it off after its question.
    TFKala_Anbar links(nullptr, year());
    links.KA_FormOption = KA_ShowOneKala;
    links.Selected_KCode = QStringLiteral("A");
    links.show();
    // The clicks below are aimed at cell positions, which are dependable only once the window is
    // laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&links));
    // Item A is in 001 and 002. The cursor is on 002 while the buttons of 001 are clicked, so a
    // shelf given to the current row instead of the clicked one would be noticed.
    onRow(links.GrdLinked, QStringLiteral("002"));
    const auto shelfOf = [&](const char* warehouse) {
        return Query::scalar(year(),
                             QStringLiteral("SELECT AP_ID FROM Inventory WHERE A_Code = :A AND "
                                            "K_Code = 'A'"),
                             {{QStringLiteral("A"), QString::fromLatin1(warehouse)}})
            .toString();
    };
    // A click on the button of warehouse 001's row, the other row being current.
    const auto buttonOf = [&](int column) {
        const int c = links.GrdLinked->gridModel()->source().columnIndex(QStringLiteral("A_Code"));
        for (int r = 0; r < links.GrdLinked->gridModel()->rowCount(); ++r)
            if (links.GrdLinked->gridModel()->rawValue(r, c).toString() == u"001")
                return links.GrdLinked->visualRect(links.GrdLinked->gridModel()->index(r, column))
                    .center();
        // A null point when 001 is not listed; QTest then clicks the middle of the widget.
        return QPoint();
    };
    WhenShown<TF_AnbarPart>([](TF_AnbarPart* p) { QTest::keyClick(p, Qt::Key_Escape); });
    QTest::mouseClick(links.GrdLinked->viewport(), Qt::LeftButton, {},
                      buttonOf(links.AssignShelfColumn()));
    EXPECT_TRUE(shelfOf("001").isEmpty());
    test::ScriptedAnswerer answers;
    QString warehouseShown;
    WhenShown<TF_AnbarPart>([shelf, &warehouseShown](TF_AnbarPart* p) {
        // Noted inside the callback, since the sections window is gone once the click returns.
        warehouseShown = p->AnbarId;
        p->RefreshTree(shelf);
        p->BtnSelect->click();
    });
    QTest::mouseClick(links.GrdLinked->viewport(), Qt::LeftButton, {},
                      buttonOf(links.AssignShelfColumn()));
    EXPECT_EQ(warehouseShown, QStringLiteral("001"));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("قفسه به كالا اختصاص داده شد.")});
    EXPECT_EQ(shelfOf("001").toLongLong(), shelf);
    EXPECT_TRUE(shelfOf("002").isEmpty());
    const int nameColumn =
        links.GrdLinked->gridModel()->source().columnIndex(QStringLiteral("AP_Name"));
    // The list may have been read again since the click, so the row is looked up anew before its
    // shelf name is read.
    onRow(links.GrdLinked, QStringLiteral("001"));
    EXPECT_EQ(links.GrdLinked->gridModel()
                  ->rawValue(links.GrdLinked->currentIndex().row(), nameColumn)
                  .toString(),
              QStringLiteral("قفسه ۱"));

    // By keyboard: End to the last button, Space; No keeps the shelf, Yes takes it off.
    links.GrdLinked->setFocus();
    QTest::keyClick(links.GrdLinked, Qt::Key_End);
    // Space presses the button of the current cell, so End must have landed on the column that
    // takes the shelf off.
    ASSERT_EQ(links.GrdLinked->currentIndex().column(), links.RemoveShelfColumn());
    answers.clear();
    answers.answerMessage(mrNo);
    QTest::keyClick(links.GrdLinked, Qt::Key_Space);
    EXPECT_EQ(shelfOf("001").toLongLong(), shelf);
    // The texts are not cleared between the two tries. The three expected below are the question
    // answered No, the question answered Yes and the notice of removal.
    answers.answerMessage(mrYes);
    QTest::keyClick(links.GrdLinked, Qt::Key_Space);
    EXPECT_EQ(answers.texts(), (QStringList{QStringLiteral("آيا مطمئن به حذف قفسه هستيد ?"),
                                            QStringLiteral("آيا مطمئن به حذف قفسه هستيد ?"),
                                            QStringLiteral("اختصاص قفسه براي كالا حذف شد.")}));
    EXPECT_TRUE(shelfOf("001").isEmpty());
    // F2 anywhere on the row opens the sections window for it.
    bool opened = false;
    // Esc changes nothing in the database, so the flag is the only trace that the window came up.
    WhenShown<TF_AnbarPart>([&opened](TF_AnbarPart* p) {
        opened = true;
        QTest::keyClick(p, Qt::Key_Escape);
    });
    // Moves off the button column first, so that F2 is tried from an ordinary cell.
    QTest::keyClick(links.GrdLinked, Qt::Key_Home);
    QTest::keyClick(links.GrdLinked, Qt::Key_F2);
    EXPECT_TRUE(opened);
}

// F5 lists every row, F7 those below their minimum and F6 those above their maximum. Of the three
// rows only 001/B, with 3 against 5, is below; 001/A, with 4 against 4, is not.
TEST_P(WarehouseWindows, TheLimitModesListTheirRowsAndSetAMinimum)
{
    exec("UPDATE Inventory SET kala_Min = 5 WHERE A_Code = '001' AND K_Code = 'B'"); // 3 < 5
    exec("UPDATE Inventory SET kala_Min = 4 WHERE A_Code = '001' AND K_Code = 'A'"); // at it
    // An amount of 99 would surely be listed under F6 if a maximum of 0 were taken as a real
    // limit.
    exec("UPDATE Inventory SET Kala_Max = 0, Mojodi = 99 WHERE A_Code = '002'");
    TFKalaMinMax w(nullptr, year());
    w.show();
    EXPECT_EQ(w.RowCount(), 3);
    EXPECT_FALSE(w.BtnPrintMin->isEnabled());
    // F8, as its label says, from the list to the search box.
    w.cxGrid1->setFocus();
    QTest::keyClick(w.cxGrid1, Qt::Key_F8);
    EXPECT_EQ(w.focusWidget(), w.EdSearch);
    // What it holds narrows the rows, also across a change of mode, until Delete empties it.
    w.EdSearch->setText(QStringLiteral("پنیر"));
    EXPECT_EQ(w.RowCount(), 1);
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.RowCount(), 1);
    // Delete empties the whole box here. In a plain line edit, with the cursor after the text, it
    // would remove nothing.
    QTest::keyClick(w.EdSearch, Qt::Key_Delete);
    EXPECT_EQ(w.RowCount(), 3);
    QTest::keyClick(&w, Qt::Key_F7);
    EXPECT_TRUE(w.RbMin->isChecked());
    // Each report button works only in its own mode; in the list of every row BtnPrintMin was
    // disabled.
    EXPECT_TRUE(w.BtnPrintMin->isEnabled());
    EXPECT_FALSE(w.BtnPrintMax->isEnabled());
    ASSERT_EQ(w.RowCount(), 1);
    const int k = w.cxGrid1->gridModel()->source().columnIndex(QStringLiteral("K_Code"));
    EXPECT_EQ(w.cxGrid1->gridModel()->rawValue(0, k).toString(), QStringLiteral("B"));
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(w.RowCount(), 0); // a maximum of 0 is none
    test::ScriptedAnswerer answers;
    // click() does nothing on a disabled button, so the message also shows that F6 enabled this
    // one. With no rows it stops at the message.
    w.BtnPrintMax->click();
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("مقداري براي چاپ وجود ندارد")});

    // F3 on the first row of every row: its minimum as typed.
    QTest::keyClick(&w, Qt::Key_F5);
    // The first row is expected to be 001/A: the caption below names that item, and its minimum is
    // the one read back.
    w.cxGrid1->setCurrentIndex(w.cxGrid1->gridModel()->index(0, 0));
    answers.clear();
    answers.acceptNumber(2.5);
    QTest::keyClick(&w, Qt::Key_F3);
    ASSERT_EQ(answers.inputs().size(), 1);
    EXPECT_EQ(answers.inputs()[0].caption, QStringLiteral("تعيين حداقل مقدار کالا شیر"));
    EXPECT_EQ(answers.inputs()[0].decimals, -1); // no decimal quantities for this goods item
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("مقدار مورد نظر به درستي ثبت شد")});
    // The 2.5 replaces the earlier 4 without rounding, although the input was asked for with
    // decimals of -1.
    EXPECT_EQ(
        value("SELECT kala_Min FROM Inventory WHERE A_Code = '001' AND K_Code = 'A'").toDouble(),
        2.5);
}

// The limits list's columns: a layout saved from the list comes back when the window shows
// again, and a change of mode keeps the columns as they are.
TEST_P(WarehouseWindows, TheLimitsListKeepsItsSavedColumns)
{
    QTemporaryDir layouts;
    // Layouts are kept under this folder, so a temporary one starts the test without any saved
    // layout.
    app::RepositoryFolder = layouts.path();
    // Kept outside the blocks, because the later windows are asked about the same column.
    int k = 0;
    {
        TFKalaMinMax w(nullptr, year());
        w.show();
        while (k < w.cxGrid1->gridModel()->columnCount() && w.cxGrid1->isColumnHidden(k))
            ++k; // the first column shown
        ASSERT_LT(k, w.cxGrid1->gridModel()->columnCount());
        w.cxGrid1->setColumnHidden(k, true);
        QTest::keyClick(&w, Qt::Key_F7);
        EXPECT_TRUE(w.cxGrid1->isColumnHidden(k)) << "a new mode keeps the columns";
        // Saved only after the change of mode, so the stored layout has the column hidden.
        ASSERT_TRUE(w.cxGrid1->saveLayout());
    }
    {
        // A new window after the first one is destroyed, so the hidden column can come only from
        // the saved layout.
        TFKalaMinMax w(nullptr, year());
        w.show();
        EXPECT_TRUE(w.cxGrid1->isColumnHidden(k));
    }
    QTemporaryDir other;
    // Pointing to an empty folder shows that the column was hidden by the stored layout and not by
    // something kept in memory.
    app::RepositoryFolder = other.path();
    {
        TFKalaMinMax w(nullptr, year());
        w.show();
        EXPECT_FALSE(w.cxGrid1->isColumnHidden(k)) << "another folder holds no layout";
    }
    // SetUp doesn't reset this global, so it is cleared here, before the temporary folders are
    // deleted.
    app::RepositoryFolder.clear();
}

// Prints without a window: the shipped template is read, filled with the request and prepared
// against the database. It must pick the same rows as the list: item B at 3 against 5 is printed,
// item A at 4 against 4 is not.
TEST_P(WarehouseWindows, TheShippedStatementPrintsTheRowsOfTheList)
{
    exec("UPDATE Inventory SET kala_Min = 5 WHERE A_Code = '001' AND K_Code = 'B'"); // 3 < 5
    exec("UPDATE Inventory SET kala_Min = 4 WHERE A_Code = '001' AND K_Code = 'A'"); // at it
    LimitsRequest r;
    r.mode = LimitsMode::BelowMin;
    r.warehouse = QStringLiteral("001");
    r.warehouses.all = true;
    report::Report rep =
        report::readTemplate(QStringLiteral(":/tavrik/reports/RepKala_Min_Max.fr3"));
    // The request and the warehouse name go into the report before prepare, which works from the
    // filled report. The name is passed in as text and is looked for in the output below.
    FillLimitsReport(rep, r, QStringLiteral("مرکزی"));
    const QString texts = report::ReportEngine::prepare(rep, &year()).texts().join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("پنیر"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("شیر"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("مرکزی"))) << texts.toStdString();
}

// TEST_P bodies run only through an instantiation, so without this line none of the tests above
// would be run on an engine.
TAVRIK_INSTANTIATE_DB_TEST(WarehouseWindows);

} // namespace
