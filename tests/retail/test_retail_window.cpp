// The sale window offscreen on both engines and in both stores: a barcode and Enter adds a
// line, "+2" changes its quantity, the totals and footer follow, two windows keep separate
// invoices, the key table opens what each key names or nothing, and closing deletes the
// working invoice.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/ui/UMainForm.h"
#include "common/Clock.h"
#include "platform/station/ErrorLog.h"
#include "retail/Cards.h"
#include "retail/IssueInvoice.h"
#include "retail/ScanBox.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/URetail.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using tavrik::retail::ui::TFRetail;

namespace {

class RetailWindowDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        // The goods search is a modal window of its own: here the keys only have to ask for it.
        retail::ui::GoodsSearch() = [](const retail::ui::GoodsSearchRequest&) {
            return std::optional<QString>();
        };
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, Barcode, U_Code1, K_PrRe, K_NuInBox, "
                     "Serial_Flag) VALUES ('0001', 'شیر', '6260000000019', 1, 12000, 0, 0), "
                     "('0002', 'گوشی', '6260000000026', 1, 500000, 0, 1)");
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100), "
                     "('001', '0002', 5)");
        app::ActiveCashCode = QStringLiteral("1");
        app::ActiveCashierCode = QStringLiteral("7");
        app::CashDefaultAnbarCode = QStringLiteral("001");
        app::CashierAccessibility = {true, true};
        app::CashierCapability.fill(false);
        app::ChrG_Capability.clear();
        app::Opt = app::TOptionValues();
        app::PosPriceField = QStringLiteral("List_PrRe");
        // Goods that need the goods-line dialog take its preset line as if confirmed.
        m_dialog = ui::GoodsLineDialog();
        ui::GoodsLineDialog() = [](const ui::GoodsLineRequest&, const GoodsRow&, DialogLine&) {
            return true;
        };
    }
    void TearDown() override
    {
        ui::GoodsLineDialog() = m_dialog;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->property("windowClass").isValid())
                delete w;
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    std::unique_ptr<TFRetail> window(bool useLocal)
    {
        auto w = std::make_unique<TFRetail>(nullptr, year(), &local, useLocal);
        w->show();
        return w;
    }
    void type(TFRetail& w, const QString& text)
    {
        auto* box = w.findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala"));
        box->setFocus();
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(box, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key(c.unicode()), QString(c),
                                    Qt::NoModifier);
        }
        QTest::keyClick(box, Qt::Key_Return);
    }
    ui::GoodsLineDialogFunction m_dialog;
    QString text(TFRetail& w, const char* name)
    {
        if (auto* e = w.findChild<QLineEdit*>(QString::fromLatin1(name)))
            return e->text();
        return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
};

TEST_P(RetailWindowDb, TwoWindowsEachScanAChangeAndCloseInBothStores)
{
    for (bool useLocal : {true, false}) {
        SCOPED_TRACE(useLocal ? "local" : "server");
        auto a = window(useLocal);
        auto b = window(useLocal);
        ASSERT_GT(a->TmpFaktorID, 0);
        ASSERT_NE(a->TmpFaktorID, b->TmpFaktorID);
        type(*a, QStringLiteral("6260000000019"));
        type(*b, QStringLiteral("6260000000019"));
        type(*b, QStringLiteral("۶۲۶۰۰۰۰۰۰۰۰۱۹")); // Persian digits scan the same goods
        type(*a, QStringLiteral("+2"));
        EXPECT_EQ(text(*a, "lblItems"), QStringLiteral("1"));
        EXPECT_EQ(text(*a, "cxKalasPrice"), QStringLiteral("24,000ريال"));
        EXPECT_EQ(text(*a, "cxTotPrice"), QStringLiteral("24,000ريال"));
        EXPECT_EQ(text(*a, "lblFooterTotal"), QStringLiteral("24,000ريال"));
        // The same goods scanned again grows its line.
        EXPECT_EQ(text(*b, "lblItems"), QStringLiteral("1"));
        EXPECT_EQ(text(*b, "cxTotPrice"), QStringLiteral("24,000ريال"));
        EXPECT_EQ(a->findChild<QTableWidget*>(QStringLiteral("cxGrid1"))->item(0, 1)->text(),
                  QStringLiteral("2"));

        // A payable above 0: No keeps the window, Yes closes it and deletes its invoice.
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo).answerMessage(mrYes);
        EXPECT_FALSE(a->close());
        const qint64 id = a->TmpFaktorID;
        EXPECT_TRUE(a->close());
        EXPECT_FALSE(a->store().header(id));
        EXPECT_FALSE(serverStore->header(id));
        EXPECT_TRUE(b->store().header(b->TmpFaktorID));
        answers.answerMessage(mrYes);
        b->close();
    }
}

TEST_P(RetailWindowDb, ScanBoxRefusalsAndTheOneLessButton)
{
    test::ScriptedAnswerer answers;
    auto w = window(false);
    answers.answerMessage(mrOk);
    type(*w, QStringLiteral("999"));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("كالاي مورد نظر يافت نشد")));
    type(*w, QStringLiteral("6260000000019"));
    type(*w, QStringLiteral("-1"));
    EXPECT_EQ(answers.texts().last(), LineTexts::NotPositive);
    // Letters typed open the goods search; pasted, they reach Enter.
    w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala"))->setText(QStringLiteral("+abc"));
    QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala")), Qt::Key_Return);
    EXPECT_EQ(answers.texts().last(), ui::RetailTexts::NotANumberTypo);
    type(*w, QStringLiteral("+90001"));
    EXPECT_EQ(answers.texts().last(), ui::RetailTexts::NotANumber);
    // A quantity after "#" that does not read goes to the application's error handler (logged
    // and shown); a database error of the lookup is shown as one, not as goods not found.
    w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala"))
        ->setText(QStringLiteral("6260000000019#x"));
    answers.answerMessage(mrOk);
    QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala")), Qt::Key_Return);
    EXPECT_EQ(answers.texts().last(), ScanTexts::NotAFloat.arg(QStringLiteral("x")));
    QFile log(m_dir.filePath(QStringLiteral("tavrik.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(ScanTexts::NotAFloat.arg(QStringLiteral("x"))))
        << logged.toStdString();
    exec(year(), "ALTER TABLE Inventory RENAME TO Inventory_Gone");
    type(*w, QStringLiteral("6260000000019"));
    exec(year(), "ALTER TABLE Inventory_Gone RENAME TO Inventory");
    EXPECT_TRUE(answers.texts().last().startsWith(IssueTexts::InsertDbError))
        << answers.texts().last().toStdString();
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("cxGrid1"));
    // The one more / one less buttons are drawn in their cells: a mouse click on the cell.
    auto clickButton = [grid](int column) {
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickButton(5);
    EXPECT_EQ(answers.texts().last(), LineTexts::OneLessRefused);
    clickButton(4); // one more: 2
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("2"));
    type(*w, QStringLiteral("6260000000026"));
    type(*w, QStringLiteral("+3"));
    EXPECT_EQ(answers.texts().last(), LineTexts::Tracked);
    // F3 with Yes deletes the current line.
    answers.answerMessage(mrYes);
    QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala")), Qt::Key_F3);
    EXPECT_EQ(text(*w, "lblItems"), QStringLiteral("1"));
    answers.answerMessage(mrYes);
}

TEST_P(RetailWindowDb, EachKeyOpensItsWindowOrNothingWhenItsConditionFails)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool withLine;     // the list has a current line
        bool capabilities; // capability 20 and the customer choice granted
        const char* opens; // nullptr: nothing
    } cases[] = {
        {Qt::Key_F1, Qt::ControlModifier, false, true, "TFDraftGuys_NE"},
        {Qt::Key_F1, Qt::ControlModifier, false, false, nullptr}, // falls to F1, also refused
        {Qt::Key_F1, Qt::NoModifier, false, true, "TFSelectTarafHesab"},
        {Qt::Key_F2, Qt::NoModifier, false, true, "TFSearchKala"},
        {Qt::Key_F4, Qt::NoModifier, true, true, "TFR_SelectKala"},
        {Qt::Key_F4, Qt::NoModifier, false, true, nullptr},
        {Qt::Key_N, Qt::ControlModifier, false, true, "TFNCAction"},
        {Qt::Key_N, Qt::ControlModifier, true, true, nullptr}, // only while it has no lines
        {Qt::Key_F8, Qt::ShiftModifier, true, true, nullptr},  // the goods keeps no serials
        {Qt::Key_F6, Qt::ShiftModifier, false, true, nullptr},
        // The checks before issue come first: without a party they ask for one.
        {Qt::Key_F6, Qt::NoModifier, true, true, "TFSelectTarafHesab"},
        {Qt::Key_F6, Qt::NoModifier, false, true, nullptr}, // nothing to issue: the checks stop it
        {Qt::Key_F5, Qt::NoModifier, true, true, "TFSelectTarafHesab"}, // EnableF5 off: as F6
    };
    // F4's goods-line dialog answers cancel here; its own tests show it.
    const ui::GoodsLineDialogFunction dialog = ui::GoodsLineDialog();
    ui::GoodsLineDialog() = [](const ui::GoodsLineRequest&, const GoodsRow&, DialogLine&) {
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(int(c.key) | int(c.mods)).toString().toStdString());
        app::CashierAccessibility = {c.capabilities, true};
        app::ChrG_Capability = c.capabilities ? QString(20, u'1') : QString(20, u'0');
        app::CashierCapability.fill(c.capabilities);
        auto w = window(false);
        if (c.withLine)
            type(*w, QStringLiteral("6260000000019"));
        test::ScriptedAnswerer answers;
        QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala")), c.key, c.mods);
        EXPECT_EQ(w->openedWindows(),
                  c.opens ? QStringList{QString::fromLatin1(c.opens)} : QStringList())
            << answers.texts().join(u'|').toStdString();
        answers.answerMessage(mrYes);
        w->close();
    }
    ui::GoodsLineDialog() = dialog;
    // Serial numbers open for a goods that keeps them.
    auto w = window(false);
    type(*w, QStringLiteral("6260000000026"));
    QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala")), Qt::Key_F8,
                    Qt::ShiftModifier);
    EXPECT_EQ(w->openedWindows(), QStringList{QStringLiteral("TFSeletedKala_Detail")});
    test::ScriptedAnswerer answers;
    answers.answerMessage(mrYes);
    w->close();
}

TEST_P(RetailWindowDb, TheRuleOfTheInvoiceShowsItsDiscountBoxOrLineDiscounts)
{
    auto grid = [](TFRetail& w) { return w.findChild<QTableWidget*>(QStringLiteral("cxGrid1")); };
    auto box = [](TFRetail& w) { return w.findChild<QLineEdit*>(QStringLiteral("CxTakhfif")); };
    {
        // No rule and no right to line discounts: neither.
        auto w = window(false);
        EXPECT_FALSE(box(*w)->isVisibleTo(w.get()));
        EXPECT_TRUE(grid(*w)->isColumnHidden(8));
        w->close();
    }
    db::Query(year(), QStringLiteral("INSERT INTO RetailDiscount_H (RD_ID, Dis_FromDate, "
                                     "Dis_FromTime, Dis_ToDate, Dis_ToTime, Dis_KindOfKala, "
                                     "Dis_FreeKind, Dis_FreeQty) VALUES (1, :F, '00:00:00', :T, "
                                     "'23:59:59', 'A', 1, 10)"))
        .bind(QStringLiteral("F"), Clock::today().addDays(-1).startOfDay())
        .bind(QStringLiteral("T"), Clock::today().addDays(1).startOfDay())
        .exec();
    auto w = window(true);
    EXPECT_TRUE(box(*w)->isVisibleTo(w.get()));
    EXPECT_TRUE(grid(*w)->isColumnHidden(8));
    type(*w, QStringLiteral("6260000000019"));
    EXPECT_EQ(text(*w, "CxTakhfif"), QStringLiteral("1,200ريال")); // 10 % of 12,000
    EXPECT_EQ(text(*w, "cxTotPrice"), QStringLiteral("10,800ريال"));
    test::ScriptedAnswerer answers;
    answers.answerMessage(mrYes);
    w->close();
}

TEST_P(RetailWindowDb, TheDailyNumberFollowsTodaysInvoicesOrTheReference)
{
    exec(year(), "UPDATE Options_Store SET NuRetailDailyRefrence = 1000");
    if (db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Options_Store")).toInt() ==
        0)
        exec(year(), "INSERT INTO Options_Store (NuRetailDailyRefrence) VALUES (1000)");
    EXPECT_EQ(TFRetail::NextDailyNumber(year()), 1001);
    db::Query(year(), QStringLiteral("INSERT INTO H_Retail (R_Nu, R_NuOnDAte, R_Date) VALUES "
                                     "(1, 57, :D), (2, 90, :Y)"))
        .bind(QStringLiteral("D"), Clock::now())
        .bind(QStringLiteral("Y"), Clock::now().addDays(-1))
        .exec();
    EXPECT_EQ(TFRetail::NextDailyNumber(year()), 58);
}

TEST_P(RetailWindowDb, ARecalledInvoiceComesWithItsLinesItsPaymentAndItsCardDeduction)
{
    exec(year(), "INSERT INTO GCard (CardSN, CardType, LastStatus, LastValue) VALUES ('C1', "
                 "'CR', 'A', 0)");
    const auto pending = [&] {
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM GCard_TAction "
                                                        "WHERE TA_IsCancel = 0"))
            .toInt();
    };
    for (const bool useLocal : {false, true}) {
        SCOPED_TRACE(useLocal ? "local" : "server");
        // What a killed sale left: a line, a payment header with a card line, and the card's
        // deduction pending.
        qint64 id = 0, vajh = 0, nu = 0;
        {
            auto dead = window(useLocal);
            type(*dead, QStringLiteral("6260000000019"));
            id = dead->TmpFaktorID;
            db::Connection& c = useLocal ? local : year();
            vajh = 7000 + id;
            db::Query ins(year(),
                          QStringLiteral("INSERT INTO GCard_TAction (CardSN, TA_ActionKind, "
                                         "TA_Value, TA_IsCommit, TA_IsCancel) VALUES ('C1', "
                                         "'F', 100, 0, 0) RETURNING TA_NU"));
            ins.first();
            nu = ins.at(0).toInt64();
            ins.close();
            db::Query(year(), QStringLiteral("INSERT INTO GCard_TActionStation (TA_NU, Ch_Code) "
                                             "VALUES (:N, '1')"))
                .bind(QStringLiteral("N"), qlonglong(nu))
                .exec();
            db::Query(c, QStringLiteral("INSERT INTO TmpHVajh (Id_Vajh, TmpHFoID) VALUES (:V, :F)"))
                .bind(QStringLiteral("V"), qlonglong(vajh))
                .bind(QStringLiteral("F"), qlonglong(id))
                .exec();
            db::Query(c, QStringLiteral("INSERT INTO TmpDVajh (V_Id, V_kind, V_Price, Ch_UserCode) "
                                        "VALUES (:V, '4', 100, :N)"))
                .bind(QStringLiteral("V"), qlonglong(vajh))
                .bind(QStringLiteral("N"), QString::number(nu))
                .exec();
            // The window dies without deleting anything.
            dead->TmpFaktorID = -1;
        }
        auto w = window(useLocal);
        const qint64 empty = w->TmpFaktorID;
        test::ScriptedAnswerer answers;
        w->AdoptWorkingInvoice(id);
        EXPECT_EQ(answers.texts(), QStringList{IssueTexts::Recalled});
        EXPECT_EQ(w->TmpFaktorID, id);
        EXPECT_EQ(w->TmpFactorVajhID, vajh);
        EXPECT_EQ(w->Totals.Items, 1);
        EXPECT_EQ(w->store().lines(id).size(), 1);
        EXPECT_FALSE(w->store().header(empty)) << "the empty invoice gave way";
        // A start now keeps the recalled sale's deduction.
        EXPECT_EQ(
            ReturnAbandonedCardDeductions(year(), useLocal ? &local : nullptr, QStringLiteral("1")),
            0);
        EXPECT_EQ(pending(), 1);
        // Closing the window abandons the sale: the deduction goes back now.
        answers.answerMessage(mrYes);
        w->close();
        EXPECT_EQ(pending(), 0);
    }
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(RetailWindowDb);

// In the room the main window gives a sale window at 1024x768, the list of codes not found,
// opened above the lines, takes the lines' room: the keys at the bottom stay in sight.
TEST_P(RetailWindowDb, AnOpenedPanelKeepsTheBottomRowInSight)
{
    auto w = window(false);
    w->resize(910, 650);
    auto* panel = w->findChild<QWidget*>(QStringLiteral("PanelNotFound"));
    ASSERT_TRUE(panel);
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "panel open" : "panel closed");
        panel->setVisible(open);
        QApplication::processEvents();
        ASSERT_LE(w->minimumSizeHint().height(), 650);
        for (const char* name : {"SodoreAuto", "BtnKeyRecall", "cxTotPrice"}) {
            auto* b = w->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(b) << name;
            const QRect r(b->mapTo(w.get(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(w->rect().contains(r)) << name;
        }
    }
}

// Tab goes through the window's boxes as they show and out of the lines again; the anonymous
// buyer's name and mobile are on the way. The warehouse box never goes back to no warehouse.
TEST_P(RetailWindowDb, TabReachesEveryBoxInTheOrderTheyShow)
{
    exec(year(), "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'مشتری عمومی')");
    app::CashDefaultGuyCode = QStringLiteral("1");
    auto w = window(false);
    QApplication::setActiveWindow(w.get());
    type(*w, QStringLiteral("6260000000019"));
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("cxGrid1"));
    ASSERT_EQ(grid->rowCount(), 1);
    auto* scan = w->findChild<QLineEdit*>(QStringLiteral("Ed_SearchKala"));
    scan->setFocus();
    auto name = [] {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    };
    // Round once from the scan box back to it; buttons beside the scan box may come between.
    QStringList order;
    for (int i = 0; i < 20 && (order.isEmpty() || order.last() != scan->objectName()); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << name();
    }
    app::CashDefaultGuyCode.clear();
    QStringList boxes{QStringLiteral("cxGrid1"),      QStringLiteral("Cb_Anbar"),
                      QStringLiteral("BtnAddGuy"),    QStringLiteral("Lb_GOrgName"),
                      QStringLiteral("Lb_GMobile"),   QStringLiteral("Lb_NationalCode"),
                      QStringLiteral("Lb_GAdd"),      QStringLiteral("Lb_GTel"),
                      QStringLiteral("Ed_SearchKala")};
    // The person button only for a cashier who may define persons.
    if (!w->findChild<QPushButton*>(QStringLiteral("BtnAddGuy"))->isEnabled())
        boxes.removeAll(QStringLiteral("BtnAddGuy"));
    EXPECT_EQ(order.first(), QStringLiteral("cxGrid1"));
    QStringList seen = order;
    seen.removeIf([&](const QString& n) { return !boxes.contains(n); });
    EXPECT_EQ(seen, boxes) << order.join(u' ').toStdString();
    // The grid marks where the focus is with its current line.
    EXPECT_TRUE(grid->selectionModel()->hasSelection());

    auto* anbar = w->findChild<QComboBox*>(QStringLiteral("Cb_Anbar"));
    anbar->setFocus();
    QTest::keyClick(anbar, Qt::Key_Up);
    EXPECT_EQ(anbar->currentData().toString(), QStringLiteral("001"));
}
