// The goods list windows offscreen on both engines, as their user drives them: the locks of a
// created next year and of a year that takes no changes on the list's buttons and operations
// menu, the code box falling back on a sub-code with its message, mark mode and the marked
// goods' activation, the opening stock entry refusing its checks in order and issuing, the
// opening stock list of a later year with its header bar disabled, a change of a goods item
// that shows and keeps its property values and its supplier agreement, and the grid's filter
// row driven by keyboard beside the group picker.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "goods/list/GoodsOperations.h"
#include "goods/list/OpeningStock.h"
#include "goods/ui/entry/UKala_NE.h"
#include "goods/ui/list/UBYearKala.h"
#include "goods/ui/list/UBYearKala_NE.h"
#include "goods/ui/list/UKala.h"
#include "platform/db/Query.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridFilterRow.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;
namespace LWT = list::StockTexts;

namespace {

class GoodsListWindows : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        app::UserAccess = app::TAccess();
        for (auto r : {app::K_Create, app::K_Edit, app::K_Delete, app::K_Bym, app::K_DeActive})
            app::UserAccess.F_Kala.insert(r);
        app::ActiveYearEditable = true;
        app::ActiveYearFlags = {};
        app::Installation.IsBranch = false;
        app::Installation.BusinessKind = 8;
        app::ActiveUserCode.clear();
        exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')");
        exec("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد')");
        exec("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('01', 'لبنیات', "
             "NULL, 1), ('01001', 'شیر', '01', 2)");
        exec("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, K_PrKH, K_NuInBox, Active, "
             "K_CodeUser) VALUES ('01-001-00000001', 'شیر کم چرب', '01001', 1, 1000, 12, 1, "
             "'U1'), ('01-001-00000002', 'شیر پرچرب', '01001', 1, 900, 0, 1, 'U2')");
        exec("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', '01-001-00000001'), ('001', "
             "'01-001-00000002')");
        exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('1105', 'موجودی', 3, 0), ('5101', 'سرمایه', 3, 0)");
        exec("DELETE FROM AutoHesab");
        exec("INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')");
        if (value("SELECT COUNT(*) FROM AutoCode") == u"0")
            exec("INSERT INTO AutoCode (Acc_Mojodi_begin_year) VALUES ('1105')");
        else
            exec("UPDATE AutoCode SET Acc_Mojodi_begin_year = '1105'");
        exec("DELETE FROM Options");
        exec("INSERT INTO Options (rowID) VALUES (1)");
    }
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    QString value(const char* sql)
    {
        return db::Query::scalar(year(), QString::fromUtf8(sql)).toString();
    }
};

} // namespace

TEST_P(GoodsListWindows, ACreatedNextYearAndAClosedYearLockWhatTheyLock)
{
    app::ActiveYearFlags = app::Create_Next_Year;
    {
        TFKala w(nullptr, year());
        EXPECT_FALSE(w.BtnNew->isEnabled());
        EXPECT_FALSE(w.BtnEdit->isEnabled());
        EXPECT_FALSE(w.BtnDelete->isEnabled());
        EXPECT_FALSE(w.BtnOperations->isEnabled());
        EXPECT_TRUE(w.BtnPrint->isEnabled());
        EXPECT_TRUE(w.EdName->isEnabled());
    }
    app::ActiveYearFlags = {};
    app::ActiveYearEditable = false;
    TFKala w(nullptr, year());
    EXPECT_FALSE(w.BtnNew->isEnabled());
    EXPECT_TRUE(w.BtnOperations->isEnabled());
    EXPECT_FALSE(w.ActOpening->isEnabled());
    EXPECT_TRUE(w.ScalesMenu->menuAction()->isEnabled());
}

TEST_P(GoodsListWindows, TheCodeBoxFallsBackOnASubCodeAndNamesItsGoods)
{
    list::AddSubCode(year(), QStringLiteral("01-001-00000002"), QStringLiteral("SC-5"),
                     QStringLiteral("t"));
    test::ScriptedAnswerer answers;
    TFKala w(nullptr, year());
    EXPECT_EQ(w.model()->rowCount(), 2);
    w.EdCode->setText(QStringLiteral("SC-5"));
    w.ApplyCode(w.EdCode->text());
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.CurrentCode(), QStringLiteral("01-001-00000002"));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("این کد بعنوان کد فرعی کالای شیر پرچرب "
                                                          "تعریف شده است.")});
    w.ApplyCode(QStringLiteral("U1"));
    EXPECT_EQ(w.CurrentCode(), QStringLiteral("01-001-00000001"));
    // Persian and Arabic-Indic digits are the same code text.
    for (const QString& typed : {QStringLiteral("U۱"), QStringLiteral("U١")}) {
        w.ApplyCode(QStringLiteral("SC-5"));
        w.ApplyCode(typed);
        EXPECT_EQ(w.CurrentCode(), QStringLiteral("01-001-00000001")) << typed.toStdString();
    }
}

// Persian letters typed as the keyboard gives them (QTest's key names are ASCII only).
void typeIntoFilterBox(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &k);
    }
}

// The filter row by keyboard, with the group picker's filter: Up on the first row reaches the
// stock's box, a stock typed in Persian digits and a name by Tab narrow the group's goods; the
// group cleared, the row's filters still hold; the boxes emptied, the whole list again.
TEST_P(GoodsListWindows, TheFilterRowNarrowsTheGroupsGoodsByKeyboard)
{
    exec("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('02', 'نوشیدنی', "
         "NULL, 1), ('02001', 'چای', '02', 2)");
    exec("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, Active, All_Inventory) VALUES "
         "('02-001-00000003', 'چای شیر', '02001', 1, 1, 5), ('02-001-00000004', 'چای سبز', "
         "'02001', 1, 1, 5)");
    exec("UPDATE KalaId SET All_Inventory = 5 WHERE K_Code = '01-001-00000002'");
    TFKala w(nullptr, year());
    w.resize(1000, 600);
    w.show();
    QApplication::processEvents();
    auto* row = w.Grid1->filterRow();
    ASSERT_NE(row, nullptr);
    const auto column = [&](const char* name) {
        return w.model()->source().columnIndex(QString::fromLatin1(name));
    };
    EXPECT_EQ(row->box(column("K_Active")), nullptr); // check columns take no filter
    EXPECT_EQ(row->box(0), nullptr);                  // nor the mark column
    w.CxGroup->setCurrentIndex(w.CxGroup->findData(QStringLiteral("01")));
    ASSERT_EQ(w.model()->rowCount(), 2);
    w.Grid1->setFocus();
    QTest::keyClick(w.Grid1, Qt::Key_Up);
    QLineEdit* stock = row->box(column("All_Inventory"));
    ASSERT_TRUE(stock->hasFocus());
    typeIntoFilterBox(stock, QStringLiteral("۵"));
    QTest::keyClick(stock, Qt::Key_Tab); // applies at once
    EXPECT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.CurrentCode(), QStringLiteral("01-001-00000002"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QLineEdit* name = row->box(column("K_Name1"));
    ASSERT_TRUE(name->hasFocus());
    typeIntoFilterBox(name, QStringLiteral("شير")); // Arabic yeh typed
    QTest::qWait(tavrik::ui::GridFilterRow::kDelayMs + 200);
    EXPECT_EQ(w.model()->rowCount(), 1);
    w.BtnClearGroup->click(); // the group goes, the row's stock and name stay
    EXPECT_EQ(w.model()->rowCount(), 2);
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_TRUE(w.Grid1->hasFocus());
    EXPECT_EQ(w.Grid1->currentIndex().column(), column("K_Name1"));
    row->clear();
    EXPECT_EQ(w.model()->rowCount(), 4);
    // A unit's, a section's and a group's name: through their codes; a name none holds, no row.
    exec("INSERT INTO Unit1 (U_Code1, Name) VALUES (2, 'کیلوگرم')");
    exec("UPDATE KalaId SET U_Code1 = 2 WHERE K_Code = '02-001-00000004'");
    const struct
    {
        const char* column;
        QString typed;
        int rows;
    } cases[] = {
        {"Name", QStringLiteral("كيلو"), 1}, {"Name", QStringLiteral("عد"), 3},
        {"Name", QStringLiteral("لیتر"), 0}, {"IName", QStringLiteral("چای"), 2},
        {"GName", QStringLiteral("لبن"), 2}, {"GName", QStringLiteral("%"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed.toStdString());
        row->box(column(c.column))->setText(c.typed);
        row->apply();
        EXPECT_EQ(w.model()->rowCount(), c.rows);
        // The list is kept to the codes found, not walked for the name.
        const QString sql = w.model()->query().page(std::nullopt, true, false, 10).sql;
        EXPECT_TRUE(c.rows == 0 ? sql.contains(u"1 = 0")
                                : sql.contains(u"K.U_Code1 =") || sql.contains(u"K.K_GI =") ||
                                      sql.contains(u"SUBSTR(K.K_GI, 1, 2) ="))
            << sql.toStdString();
        row->clear();
    }
    // The unit's list of values by keyboard: the names of the units the goods use; the one
    // picked keeps the list to its goods, "(همه)" gives them all back.
    QLineEdit* unit = row->box(column("Name"));
    unit->setFocus();
    QTest::keyClick(unit, Qt::Key_Down, Qt::AltModifier);
    QListWidget* values = row->valueList();
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->count(), 3);
    EXPECT_EQ(values->item(0)->text(), tavrik::ui::GridFilterRow::kAll);
    QTest::keyClick(values, Qt::Key_End);
    EXPECT_EQ(values->currentItem()->text(), QStringLiteral("کیلوگرم"));
    QTest::keyClick(values, Qt::Key_Return);
    EXPECT_EQ(unit->text(), QStringLiteral("=کیلوگرم"));
    EXPECT_EQ(w.model()->rowCount(), 1);
    EXPECT_TRUE(w.model()->query().page(std::nullopt, true, false, 10).sql.contains(u"K.U_Code1 ="))
        << "kept to the unit's code";
    EXPECT_EQ(w.CurrentCode(), QStringLiteral("02-001-00000004"));
    QTest::keyClick(unit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(row->valueList(), nullptr);
    QTest::keyClick(row->valueList(), Qt::Key_Home);
    QTest::keyClick(row->valueList(), Qt::Key_Return);
    EXPECT_EQ(w.model()->rowCount(), 4);
}

TEST_P(GoodsListWindows, AChangeShowsAndKeepsThePropertiesAndTheSupplierAgreement)
{
    app::Installation.BusinessKind = 3;
    exec("INSERT INTO Kala_Prop1 (KPr1_ID, KPr_Name) VALUES (1, 'نخی'), (2, 'پشمی')");
    exec("INSERT INTO BoExhibitors (ExhCode, ExhName) VALUES (7, 'پخش البرز')");
    const qint64 rid = value("SELECT ExhRID FROM BoExhibitors").toLongLong();
    const QDateTime now = QDateTime::currentDateTime();
    db::Query(year(), QStringLiteral("INSERT INTO BoAgree (BoAg_Num, ExhID, AgAzDate, AgTaDate, "
                                     "BoAgKind) VALUES (1, :E, :F, :T, 'P')"))
        .bind(QStringLiteral("E"), db::Value(qlonglong(rid)))
        .bind(QStringLiteral("F"), now.addDays(-1))
        .bind(QStringLiteral("T"), now.addDays(1))
        .exec();
    const qint64 agreement = value("SELECT BoAg_Id FROM BoAgree").toLongLong();
    db::Query(year(), QStringLiteral("INSERT INTO BoKala (ExhId, BoAg_Id, K_Code, K_ShareKind, "
                                     "K_Share) VALUES (:E, :B, '01-001-00000002', 'P', 12)"))
        .bind(QStringLiteral("E"), db::Value(qlonglong(rid)))
        .bind(QStringLiteral("B"), db::Value(qlonglong(agreement)))
        .exec();
    exec("UPDATE KalaId SET K_PropID1 = 2, K_ProviderKind = 'E', K_ProviderCode = 7 WHERE K_Code "
         "= '01-001-00000002'");
    test::ScriptedAnswerer answers;
    TFKala w(nullptr, year());
    ASSERT_TRUE(w.LocateCode(QStringLiteral("01-001-00000002")));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* ne = qobject_cast<TFKala_NE*>(QApplication::activeModalWidget());
        ASSERT_TRUE(ne);
        seen = true;
        EXPECT_EQ(ne->CoProp[0]->currentText(), QStringLiteral("پشمی"));
        EXPECT_TRUE(ne->RbExternal->isChecked());
        EXPECT_TRUE(ne->RzCheckBox1->isChecked());
        EXPECT_EQ(ne->extlBoothAgree->currentData().toLongLong(), agreement);
        EXPECT_EQ(ne->Cx_BoothKalaPrice->currency(), Currency::fromRials(12));
        // The supply source and the supplier stay; the share may change.
        EXPECT_FALSE(ne->RbInternal->isEnabled());
        EXPECT_FALSE(ne->LookUp_BExh->isEnabled());
        ne->Cx_BoothKalaPrice->setText(QStringLiteral("۱۵"));
        QTest::keyClick(ne, Qt::Key_S, Qt::ControlModifier);
        if (ne->isVisible()) {
            ADD_FAILURE() << "the change was refused: " << answers.texts().join(u'|').toStdString();
            ne->done(mrCancel);
        }
    });
    w.EditKala();
    EXPECT_TRUE(seen);
    EXPECT_EQ(value("SELECT K_PropID1 FROM KalaId WHERE K_Code = '01-001-00000002'"),
              QStringLiteral("2"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM BoKala"), QStringLiteral("1"));
    EXPECT_EQ(value("SELECT CAST(K_Share AS INTEGER) FROM BoKala"), QStringLiteral("15"));
}

TEST_P(GoodsListWindows, MarkedGoodsAreDeactivatedAndMarkModeEnds)
{
    test::ScriptedAnswerer answers;
    TFKala w(nullptr, year());
    EXPECT_FALSE(w.ActDeactivateMarked->isEnabled());
    w.ToggleMarkMode();
    EXPECT_TRUE(w.MarkMode());
    EXPECT_FALSE(w.BtnDelete->isEnabled());
    EXPECT_TRUE(w.ActDeactivateMarked->isEnabled());
    w.SetMarked(QStringLiteral("01-001-00000002"), true);
    EXPECT_EQ(w.MarkedCount(), 1);
    answers.answerMessage(mrYes);
    w.SetActive(false, false);
    EXPECT_FALSE(w.MarkMode());
    EXPECT_EQ(value("SELECT COUNT(*) FROM KalaId WHERE Active = 0"), QStringLiteral("1"));
    EXPECT_EQ(value("SELECT K_Code FROM KalaId WHERE Active = 0"),
              QStringLiteral("01-001-00000002"));
}

TEST_P(GoodsListWindows, TheEntryRefusesItsChecksInOrderAndIssuesOnce)
{
    const auto goods = list::ReadOpeningGoods(year(), QStringLiteral("01-001-00000001"));
    ASSERT_TRUE(goods);
    test::ScriptedAnswerer answers;
    TFBYearKala_NE ne(nullptr, year(), *goods, QStringLiteral("ALL"));
    ne.show();
    EXPECT_EQ(ne.CbAnbar->currentIndex(), 0) << "the one warehouse is chosen";
    EXPECT_EQ(ne.CxArzesh->text(), QStringLiteral("1000"));
    for (const char* qty : {"0", "-5"}) {
        ne.CxMojodi->setText(QString::fromLatin1(qty));
        ne.SaveClick();
    }
    ne.CxMojodi->setText(QStringLiteral("30"));
    ne.CxArzesh->setText(QStringLiteral("0"));
    ne.SaveClick();
    ne.CxArzesh->setText(QStringLiteral("25000"));
    EXPECT_EQ(ne.cxSumArzesh->text(), u"750,000"); // shown with its separators
    ne.CxArzesh->setText(QStringLiteral("0"));
    EXPECT_EQ(answers.texts(), (QStringList{LWT::NoQty, LWT::NegativeQty, LWT::NoValue}));
    ne.CxArzesh->setText(QStringLiteral("1000"));
    answers.answerMessage(mrYes);
    ne.SaveClick();
    EXPECT_EQ(ne.result(), mrOk);
    EXPECT_EQ(value("SELECT CAST(Mojodi AS INTEGER) FROM Inventory WHERE K_Code = "
                    "'01-001-00000001'"),
              QStringLiteral("30"));
}

// With several warehouses the arrows browse the closed box and stay on it; Enter goes on to the
// quantity, and Enter there to the unit value.
TEST_P(GoodsListWindows, TheWarehouseBoxIsBrowsedByArrowsAndLeftByEnter)
{
    exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('002', 'فرعی'), ('003', 'سوم')");
    exec("INSERT INTO Inventory (A_Code, K_Code) VALUES ('002', '01-001-00000001'), ('003', "
         "'01-001-00000001')");
    const auto goods = list::ReadOpeningGoods(year(), QStringLiteral("01-001-00000001"));
    ASSERT_TRUE(goods);
    TFBYearKala_NE ne(nullptr, year(), *goods, QStringLiteral("ALL"));
    ne.show();
    QApplication::setActiveWindow(&ne);
    ASSERT_EQ(ne.focusWidget(), ne.CbAnbar);
    ASSERT_EQ(ne.CbAnbar->currentIndex(), -1);
    const auto press = [](QWidget* w, Qt::Key key) {
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &k);
    };
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, 2}, {Qt::Key_Up, 1}, {Qt::Key_Home, 0}};
    for (const auto& [key, index] : steps) {
        press(ne.CbAnbar, key);
        EXPECT_EQ(ne.CbAnbar->currentIndex(), index) << key;
        EXPECT_EQ(ne.focusWidget(), ne.CbAnbar) << key;
    }
    press(ne.CbAnbar, Qt::Key_End);
    press(ne.CbAnbar, Qt::Key_Return);
    EXPECT_EQ(ne.focusWidget(), ne.CxMojodi);
    EXPECT_EQ(ne.LblACode->text(), QStringLiteral("003"));
    press(ne.CxMojodi, Qt::Key_Return);
    EXPECT_EQ(ne.focusWidget(), ne.CxArzesh);
}

// Each of the three buttons of a row's detail cell asks for its own kind, the first at the
// reading side (the right); in a later year they do nothing, as the keys.
TEST_P(GoodsListWindows, TheDetailButtonsOfARowAskForTheirKind)
{
    list::OpeningStockEntry e(year(),
                              *list::ReadOpeningGoods(year(), QStringLiteral("01-001-00000001")));
    ASSERT_EQ(e.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(1000),
                     QStringLiteral("FBYearKala_NE"))
                  .code,
              1);
    TFBYearKala w(nullptr, year(), QStringLiteral("01-001-00000001"), QStringLiteral("شیر"));
    w.resize(900, 400);
    w.show();
    ASSERT_EQ(w.Grid->rowCount(), 1);
    // The unit value and the row's value with their separators, as the total.
    EXPECT_EQ(w.Grid->item(0, 2)->text(), u"1,000");
    EXPECT_EQ(w.Grid->item(0, 3)->text(), u"5,000");
    EXPECT_EQ(w.LblSumValue->text(), u"5,000");
    EXPECT_EQ(w.Grid->horizontalHeaderItem(TFBYearKala::DetailColumn)->text(),
              QStringLiteral("جزئيات کالا"));
    const QRect cell = w.Grid->visualRect(w.Grid->model()->index(0, TFBYearKala::DetailColumn));
    ASSERT_TRUE(cell.isValid());
    // Right to left: "طرح" the right third, "انقضا" the middle, "سريال" the left.
    const QPoint thirds[] = {{cell.right() - cell.width() / 6, cell.center().y()},
                             cell.center(),
                             {cell.left() + cell.width() / 6, cell.center().y()}};
    test::ScriptedAnswerer answers;
    for (const QPoint& p : thirds)
        QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(answers.texts(), (QStringList{app::CheckTexts::NoModels, app::CheckTexts::NoExpiry,
                                            app::CheckTexts::NoSerial}));
    w.ThisYearIsFirst = false;
    w.ApplyYear();
    QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, thirds[0]);
    EXPECT_EQ(answers.texts().size(), 3);
}

TEST_P(GoodsListWindows, ALaterYearDisablesTheOpeningStockListsHeaderBar)
{
    TFBYearKala w(nullptr, year(), QStringLiteral("01-001-00000001"), QStringLiteral("شیر"));
    w.ThisYearIsFirst = false;
    w.ApplyYear();
    w.show();
    EXPECT_FALSE(w.HeaderBar->isEnabled());
    // F2 opens nothing; Esc closes.
    QTest::keyClick(w.Grid, Qt::Key_F2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(w.Grid, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TAVRIK_INSTANTIATE_DB_TEST(GoodsListWindows);
