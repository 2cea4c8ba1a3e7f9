// The goods-line dialog and the price picker offscreen: packs switched with "/" count in main
// units for the total and the line, a goods without a price is refused when the cashier may
// not price it, and the picker answers the consumer price of the row taken with Enter.
#include "app/Access.h"
#include "app/ErrorLog.h"
#include "app/Options.h"
#include "retail/ui/UR_SelectKala.h"
#include "retail/ui/USelectPriceKala.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using namespace tavrik::retail::ui;

namespace {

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
        exec(year(), "INSERT INTO KalaPrices (K_Code, K_PriceFo, K_PriceMasraf) VALUES "
                     "('0001', 950, 990)");
        app::Opt = app::TOptionValues();
        app::Opt.P_WithR2 = true;
    }
    void TearDown() override
    {
        app::Opt = app::TOptionValues();
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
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

TEST_P(ScanWindowDb, PacksCountInMainUnitsAndAnUnpricedGoodsIsRefused)
{
    auto d = dialog("1000", true);
    auto* qty = d->findChild<QLineEdit*>(QStringLiteral("CxQuantity"));
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("2"));
    QTest::keyClick(qty, '/');
    EXPECT_EQ(qty->text(), QStringLiteral("2")); // the key switches, it is not typed
    EXPECT_EQ(d->SKala_Packing, SP_Pack);
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("cxSumPrice"))->text(),
              QStringLiteral("24000"));
    EXPECT_EQ(d->requestedQuantity(), Quantity::fromWhole(24));
    EXPECT_TRUE(d->CheckSelectedKala());
    const auto q = DialogQuantities(d->line(), d->SKala_InBox, true);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->first, Quantity::fromWhole(24));
    EXPECT_EQ(q->second, Quantity::fromWhole(2));

    test::ScriptedAnswerer answers;
    auto unpriced = dialog("0", false);
    EXPECT_FALSE(unpriced->CheckSelectedKala());
    EXPECT_EQ(answers.texts(), QStringList{AddTexts::CheckNotPriced});
}

TEST_P(ScanWindowDb, ThePickerAnswersTheConsumerPriceOfTheRowTaken)
{
    TFSelectPriceKala picker(nullptr, year());
    picker.KCode = QStringLiteral("0001");
    picker.K_Name = QStringLiteral("شیر");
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

TAVRIK_INSTANTIATE_DB_TEST(ScanWindowDb);

} // namespace
