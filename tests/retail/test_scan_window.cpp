// The goods-line dialog and the price picker offscreen: packs switched with "/" count in main
// units for the total and the line, a goods without a price is refused when the cashier may
// not price it, and the picker answers the consumer price of the row taken with Enter.
#include "app/Access.h"
#include "app/Options.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/ShortGoodsProduction.h"
#include "retail/ui/UR_SelectKala.h"
#include "retail/ui/USearchFactor.h"
#include "retail/ui/USelectPriceKala.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using namespace tavrik::retail::ui;

namespace {

// Drives the goods-line dialog, the price picker and the invoice search window with simulated keys
// and compares their texts, results and messages with expected values. SetUp seeds one goods,
// 0001, with its stock and prices in the year database, and dialog() opens the goods-line dialog
// on it with a given price. Where a window asks or refuses with a message, a ScriptedAnswerer
// created before the call records the text and gives the answer. The options and the error log
// name are global, so TearDown sets both back before the base fixture ends.
class ScanWindowDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        exec(year(), "INSERT INTO Unit2 (U_Code2, Name, PointFlag) VALUES (2, 'کارتن', 0)");
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, U_Code1, U_Code2, K_PrRe, K_NuInBox) "
                     "VALUES ('0001', 'شیر', 1, 2, 1000, 12)");
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100)");
        // The three prices of 0001 differ (1000, 950 and 990), so a picked price tells which
        // column it came from.
        exec(year(), "INSERT INTO KalaPrices (K_Code, K_PriceFo, K_PriceMasraf) VALUES "
                     "('0001', 950, 990)");
        app::Opt = app::TOptionValues();
        app::Opt.P_WithR2 = true;
    }
    void TearDown() override
    {
        app::Opt = app::TOptionValues();
        // The log lies in the fixture's folder, so its name is cleared before the base fixture is
        // torn down.
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // The caller owns the dialog. It opens with a quantity of 1; the stock of 100 and the pack
    // size of 12 repeat the rows of SetUp as literals, so both places have to change together. The
    // price text is dereferenced straight after parsing and must therefore be a valid amount.
    std::unique_ptr<TFR_SelectKala> dialog(const char* price, bool priceEnabled)
    {
        auto d = std::make_unique<TFR_SelectKala>(nullptr, year());
        d->S_ACode = QStringLiteral("001");
        d->S_KCode = QStringLiteral("0001");
        d->S_KName = QStringLiteral("شیر");
        d->S_KMojodi = *Quantity::parse(u"100");
        d->SKala_InBox = *Quantity::parse(u"12");
        DialogLine line;
        line.quantity = Quantity::fromWhole(1);
        line.price = *Currency::parse(QString::fromLatin1(price));
        d->setLine(line);
        d->setPriceEnabled(priceEnabled);
        d->show();
        return d;
    }
};

// Two packs of 12 are 24 main units, and at 1000 each the total is 24,000; a total that still
// counted pieces would read 2,000.
TEST_P(ScanWindowDb, PacksCountInMainUnitsAndAnUnpricedGoodsIsRefused)
{
    auto d = dialog("1000", true);
    auto* qty = d->findChild<QLineEdit*>(QStringLiteral("CxQuantity"));
    qty->setFocus();
    // Typing replaces the selected text; without the selection the 2 would join the 1 that
    // dialog() put there.
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("2"));
    QTest::keyClick(qty, '/');
    EXPECT_EQ(qty->text(), QStringLiteral("2")); // the key switches, it is not typed
    EXPECT_EQ(d->SKala_Packing, SP_Pack);
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("cxSumPrice"))->text(),
              QStringLiteral("24,000"));
    EXPECT_EQ(d->requestedQuantity(), Quantity::fromWhole(24));
    EXPECT_TRUE(d->CheckSelectedKala());
    // The pair holds main units first and packs second, here 24 and 2. The ASSERT guards the
    // dereferences after it.
    const auto q = DialogQuantities(d->line(), d->SKala_InBox, true);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->first, Quantity::fromWhole(24));
    EXPECT_EQ(q->second, Quantity::fromWhole(2));

    test::ScriptedAnswerer answers;
    auto unpriced = dialog("0", false);
    EXPECT_FALSE(unpriced->CheckSelectedKala());
    // Comparing the whole list also proves that no second message was shown.
    EXPECT_EQ(answers.texts(), QStringList{AddTexts::CheckNotPriced});
}

TEST_P(ScanWindowDb, AmountsShowWholeWithSeparatorsAndPersianDigitsAreRead)
{
    // The quantity is 1, so the total has to show the same text as the price.
    auto d = dialog("1950000", true);
    auto* price = d->findChild<QLineEdit*>(QStringLiteral("CxUnitPrice"));
    auto* qty = d->findChild<QLineEdit*>(QStringLiteral("CxQuantity"));
    auto* total = d->findChild<QLineEdit*>(QStringLiteral("cxSumPrice"));
    EXPECT_EQ(price->text(), QStringLiteral("1,950,000"));
    EXPECT_EQ(total->text(), QStringLiteral("1,950,000"));
    // The box is wide enough for its largest amount, so nothing of it scrolls out of sight.
    EXPECT_GE(price->width(), price->fontMetrics().horizontalAdvance(u"999,999,999,999"_qs));
    // Persian digits as a Persian keyboard sends them.
    auto typePersian = [](QLineEdit* e, const QString& text) {
        for (QChar c : text) {
            // The event has no usable key code, only its text, so the box has to take the digit
            // from the text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
        }
    };
    // Qt gives a widget the keyboard focus only in the active window, and the focus changes below
    // depend on it.
    QApplication::setActiveWindow(d.get());
    qty->setFocus();
    qty->selectAll();
    typePersian(qty, u"۳"_qs);
    price->setFocus();
    price->selectAll();
    typePersian(price, u"۴۸۵۰۰۰"_qs);
    // 3 x 485,000 = 1,455,000. The total is read while the price box still has the focus, so it
    // has to follow the typing; the separators of the price itself are checked after Tab has left
    // the box.
    EXPECT_EQ(total->text(), QStringLiteral("1,455,000"));
    QTest::keyClick(price, Qt::Key_Tab);
    EXPECT_EQ(price->text(), QStringLiteral("485,000"));
    EXPECT_EQ(d->line().price, Currency::fromRials(485000));
    EXPECT_EQ(d->line().quantity, Quantity::fromWhole(3));
    // The amounts sit at the edges of the grouping: 999 gets no separator and 1000 the first one,
    // a fraction stays as it is, and the sign is not counted as a digit, which would give
    // "-,485,000".
    struct Case
    {
        const char *amount, *text;
    } cases[] = {{"0", "0"},
                 {"999", "999"},
                 {"1000", "1,000"},
                 {"1234.5", "1,234.5"},
                 {"-485000", "-485,000"},
                 {"999999999999", "999,999,999,999"}};
    for (const Case& c : cases)
        EXPECT_EQ(GoodsLineAmountText(*Currency::parse(QString::fromLatin1(c.amount))),
                  QString::fromLatin1(c.text));
}

// Five are wanted and three are in stock, so two are missing. At two pieces of material each, that
// takes 4 of the 50 in stock and leaves 46.
TEST_P(ScanWindowDb, AShortGoodsWithAFormulaIsProducedAfterTheQuestion)
{
    // Stock 3 of a controlled goods made of two pieces of a material each.
    exec(year(), "UPDATE KalaId SET K_ProviderKind = 'I', CtrMojodi = 1 WHERE K_Code = '0001'");
    exec(year(), "UPDATE Inventory SET Mojodi = 3 WHERE K_Code = '0001'");
    exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, U_Code1, K_PrRe) VALUES ('0009', 'پودر', "
                 "1, 100)");
    exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0009', 50)");
    exec(year(), "INSERT INTO KalaSector (MasterCode, MasterRate, SectorCode, SectorACode, "
                 "SectorRate, changekind) VALUES ('0001', 1, '0009', '001', 2, 'TO')");
    // The headings a production posts through: goods in conversion and the stock.
    for (const char* sql :
         {"INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) SELECT a, a, 3, "
          "0 FROM (SELECT '1105' AS a UNION ALL SELECT '1107') x WHERE NOT EXISTS (SELECT 1 FROM "
          "Accounting_Code c WHERE c.Acc_Code = x.a)",
          "INSERT INTO AutoCode (Acc_FO) SELECT NULL WHERE NOT EXISTS (SELECT 1 FROM AutoCode)",
          "UPDATE AutoCode SET Acc_Tabdil_Mojodi = '1107', Acc_Tabdil_Ersal = '1105', "
          "Acc_Tabdil_Daryaft = '1105'"})
        exec(year(), sql);
    auto d = dialog("1000", true);
    // dialog() has set the stock to 100, which would cover the 5 asked for; the dialog has to hold
    // the same 3 as the Inventory row.
    d->S_KMojodi = *Quantity::parse(u"3");
    auto* qty = d->findChild<QLineEdit*>(QStringLiteral("CxQuantity"));
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("5"));
    test::ScriptedAnswerer answers;
    // No: the dialog stays open and asks again at the next OK.
    answers.answerMessage(mrNo);
    EXPECT_FALSE(d->CheckSelectedKala());
    EXPECT_EQ(answers.texts(), QStringList{AddTexts::CheckProduce});
    EXPECT_EQ(d->S_KMojodi, *Quantity::parse(u"3"));
    // Yes: two are produced from four of the material, and the next OK takes the line.
    answers.clear();
    answers.answerMessage(mrYes);
    // A successful production still answers false: this call only raises the stock held by the
    // dialog from 3 to 5, and the call after it accepts the line.
    EXPECT_FALSE(d->CheckSelectedKala());
    ASSERT_EQ(answers.texts().size(), 2) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(answers.texts().at(0), AddTexts::CheckProduce);
    EXPECT_EQ(answers.texts().at(1), ProductionAnswerText(1001, 1001, 0));
    EXPECT_EQ(d->S_KMojodi, *Quantity::parse(u"5"));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Mojodi FROM Inventory WHERE "
                                                       "K_Code = '0009'"))
                  .toQuantity(),
              *Quantity::parse(u"46"));
    EXPECT_TRUE(d->CheckSelectedKala());
    // The same goods without a formula: too little stock.
    exec(year(), "DELETE FROM KalaSector");
    // The stock is now 5, so 9 is too much again, and with the formula rows gone there is nothing
    // to offer but the refusal.
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("9"));
    answers.clear();
    EXPECT_FALSE(d->CheckSelectedKala());
    EXPECT_EQ(answers.texts(), QStringList{AddTexts::OverStock});
}

TEST_P(ScanWindowDb, ThePickerAnswersTheConsumerPriceOfTheRowTaken)
{
    TFSelectPriceKala picker(nullptr, year());
    picker.KCode = QStringLiteral("0001");
    picker.K_Name = QStringLiteral("شیر");
    // SelectedPrice carries the current price in and the chosen one out. It starts at 1000, so the
    // 990 at the end can only come from the row taken.
    picker.SelectedPrice = Currency::fromRials(1000);
    picker.Forminit();
    ASSERT_EQ(picker.rows().size(), 2);
    picker.show();
    auto* grid = picker.findChild<QTableWidget*>(QStringLiteral("cxGrid1"));
    grid->setCurrentCell(1, 0);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedPrice, Currency::fromRials(990));
}

TEST_P(ScanWindowDb, TheInvoicePickerAnswersTheTypedOrTheChosenNumber)
{
    for (int nu : {5, 9}) {
        // Both invoices carry the same amounts, so the check of the first row holds in either
        // order: 2000 - 100 + 50 - 30 = 1920.
        db::Query q(year(), QStringLiteral("INSERT INTO H_Retail (R_Nu, R_Date, SumPrice, "
                                           "SumTakhfif, Tot_Af, Tot_Ka) VALUES (:N, :D, 2000, "
                                           "100, 50, 30)"));
        q.bind(QStringLiteral("N"), nu).bind(QStringLiteral("D"), QDateTime::currentDateTime());
        q.exec();
    }
    struct Case
    {
        const char* name;
        bool ticked, compute;
        const char* answer;
    } cases[] = {
        {"the typed number when the search is off", false, false, "77"},
        {"the last row of the list", true, true, "9"},
        {"nothing from an empty list", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that no list or text is left over from the one before.
        TFSearchFactor w(nullptr, year());
        w.show();
        w.Edit1->setText(QStringLiteral("77"));
        w.CheckBox1->setChecked(c.ticked);
        // The tick decides which half can be used: the search panel when it is set, the number box
        // when it is not.
        EXPECT_EQ(w.PanelSearch->isEnabled(), c.ticked);
        EXPECT_EQ(w.Edit1->isEnabled(), !c.ticked);
        if (c.compute) {
            // Both dates empty: no date limit on either side.
            QTest::keyClick(w.Ta_Date, Qt::Key_Return);
            EXPECT_EQ(w.rows().size(), 2);
            EXPECT_EQ(w.rows()[0].Mande(), Currency::fromRials(1920));
        }
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        // Edit1 carries the answer out. In the last case the typed 77 has to be gone, since with
        // the search on an empty list gives no number.
        EXPECT_EQ(w.Edit1->text(), QString::fromLatin1(c.answer));
    }
}

TAVRIK_INSTANTIATE_DB_TEST(ScanWindowDb);

} // namespace
