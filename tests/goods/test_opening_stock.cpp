// The opening stock on both engines: what the goods list's action opens, the entry's
// warehouses and its checks in their order, the boxes sent with the line, the issue with its
// stock, movement and opening voucher articles, a save tried again after a refusal storing the
// stock once, the refusal that ends the entry as cancelled, tracked goods refused, and the list
// with its totals and Del_BY_M.
#include "goods/list/OpeningStock.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::goods::list;
namespace T = StockTexts;

namespace {

const QString kForm = QStringLiteral("FBYearKala_NE");
const QString K = QStringLiteral("01-001-00000001");

class OpeningStock : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        y().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی'), "
                                   "('002', 'شعبه'), ('950', 'سیستمی')"));
        y().execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_PrKH, K_NuInBox, "
                                   "Active) VALUES ('01-001-00000001', 'شیر', 1000, 12, 1)"));
        y().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', "
                                   "'01-001-00000001'), ('002', '01-001-00000001'), ('950', "
                                   "'01-001-00000001')"));
        y().execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                   "Has_Child) VALUES ('1105', 'موجودی', 3, 0), ('5101', "
                                   "'سرمایه', 3, 0)"));
        if (count(QStringLiteral("SELECT COUNT(*) FROM AutoCode")) == 0)
            y().execute(QStringLiteral("INSERT INTO AutoCode (Acc_Mojodi_begin_year) VALUES "
                                       "('1105')"));
        else
            y().execute(QStringLiteral("UPDATE AutoCode SET Acc_Mojodi_begin_year = '1105'"));
        y().execute(QStringLiteral("DELETE FROM AutoHesab"));
        y().execute(QStringLiteral("INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')"));
        // The year's options name no opening voucher yet: the first issue makes it.
        y().execute(QStringLiteral("DELETE FROM Options"));
        y().execute(QStringLiteral("INSERT INTO Options (rowID) VALUES (1)"));
    }
    db::Connection& y() { return year(); }
    int count(const QString& sql) { return db::Query::scalar(y(), sql).toInt(); }
    QString text(const QString& sql) { return db::Query::scalar(y(), sql).toString(); }
    OpeningGoods goods() { return *ReadOpeningGoods(y(), K); }
};

} // namespace

TEST_P(OpeningStock, TheActionOpensTheEntryOnlyForOneWarehouseNoStockAndTheFirstYear)
{
    OpeningGoods g = goods();
    struct Case
    {
        const char* what;
        std::function<void(OpeningGoods&)> change;
        int warehouses;
        bool firstYear, voucherFixed;
        OpeningOpen open;
        QString message;
    } cases[] = {
        {"one warehouse", {}, 1, true, false, OpeningOpen::DirectEntry, {}},
        {"two warehouses", {}, 2, true, false, OpeningOpen::ListWindow, {}},
        {"not the first year", {}, 1, false, false, OpeningOpen::ListWindow, {}},
        {"stock already",
         [](OpeningGoods& x) { x.openingQty = Quantity::fromWhole(1); },
         1,
         true,
         false,
         OpeningOpen::ListWindow,
         {}},
        {"voucher registered", {}, 1, true, true, OpeningOpen::Refused, T::VoucherFixed},
        {"external", [](OpeningGoods& x) { x.external = true; }, 1, true, false,
         OpeningOpen::Refused, T::External},
        {"idle", [](OpeningGoods& x) { x.active = false; }, 1, true, false, OpeningOpen::Refused,
         T::Idle},
        {"tracks serials", [](OpeningGoods& x) { x.serialFlag = true; }, 1, true, false,
         OpeningOpen::Refused, T::Tracked},
    };
    for (const Case& c : cases) {
        OpeningGoods x = g;
        if (c.change)
            c.change(x);
        const OpeningDecision d = DecideOpeningStock(x, c.warehouses, c.firstYear, c.voucherFixed);
        EXPECT_EQ(d.open, c.open) << c.what;
        EXPECT_EQ(d.message, c.message) << c.what;
    }
    EXPECT_EQ(DecideOpeningStock(std::nullopt, 1, true, false).message, T::ChangedOnNetwork);
}

TEST_P(OpeningStock, TheChecksRefuseInTheirOrder)
{
    struct Case
    {
        QString warehouse;
        int qty, value;
        OpeningField field;
        QString message;
    } cases[] = {
        {{}, 0, 0, OpeningField::Warehouse, T::NoWarehouse},
        {QStringLiteral("001"), 0, 0, OpeningField::Quantity, T::NoQty},
        {QStringLiteral("001"), -5, 0, OpeningField::Quantity, T::NegativeQty},
        {QStringLiteral("001"), 5, 0, OpeningField::Value, T::NoValue},
        {QStringLiteral("001"), 5, -1, OpeningField::Value, T::NoValue},
        {QStringLiteral("001"), 5, 1, OpeningField::None, {}},
    };
    for (const Case& c : cases) {
        const OpeningCheck k = CheckOpeningStock(c.warehouse, Quantity::fromWhole(c.qty),
                                                 Currency::fromRials(c.value));
        EXPECT_EQ(k.field, c.field) << c.qty << " " << c.value;
        EXPECT_EQ(k.message, c.message) << c.qty << " " << c.value;
    }
}

TEST_P(OpeningStock, TheEntryIssuesStockMovementAndVoucherWithBoxesSentAsQuantityOverBoxSize)
{
    // Warehouse 950 is the system's; a warehouse with an opening value is not offered.
    QList<OpeningWarehouse> w = OpeningWarehouses(y(), K, QStringLiteral("ALL"));
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0].code, QStringLiteral("001"));
    EXPECT_EQ(OpeningWarehouses(y(), K, QStringLiteral("002")).size(), 1);
    EXPECT_TRUE(OpeningWarehouses(y(), K, QString()).isEmpty());
    EXPECT_EQ(OpeningBoxes(Quantity::fromWhole(30), Quantity::fromWhole(12)),
              *Quantity::parse(u"2.5"));

    OpeningStockEntry e(y(), goods());
    ASSERT_GT(e.TmpBYearID(), 0);
    const auto r =
        e.Save(QStringLiteral("001"), Quantity::fromWhole(30), Currency::fromRials(1000), kForm);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Issued);
    EXPECT_EQ(r.message, T::Issued);
    EXPECT_EQ(text(QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001'")).toDouble(),
              30);
    EXPECT_EQ(
        text(QStringLiteral("SELECT BYearArzesh FROM Inventory WHERE A_Code = '001'")).toDouble(),
        1000);
    EXPECT_EQ(text(QStringLiteral("SELECT Q_BYM FROM KalaId")).toDouble(), 30);
    EXPECT_EQ(text(QStringLiteral("SELECT All_Inventory FROM KalaId")).toDouble(), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'AV' AND Kr_In = "
                                   "30")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = '1105' AND BEDEH "
                                   "= 30000")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = '5101' AND "
                                   "BESTAN = 30000")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")), 0);
    // Now offered only in the other warehouse.
    EXPECT_EQ(OpeningWarehouses(y(), K, QStringLiteral("ALL")).size(), 1);
}

TEST_P(OpeningStock, ASaveTriedAgainAfterARefusalStoresTheStockOnce)
{
    y().execute(QStringLiteral("DELETE FROM AutoHesab"));
    OpeningStockEntry e(y(), goods());
    auto r =
        e.Save(QStringLiteral("001"), Quantity::fromWhole(30), Currency::fromRials(1000), kForm);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Stay);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpDFactor")), 1);
    // The user mends the accounts and saves again, with a changed quantity.
    y().execute(QStringLiteral("INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')"));
    r = e.Save(QStringLiteral("001"), Quantity::fromWhole(24), Currency::fromRials(1000), kForm);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Issued);
    EXPECT_EQ(text(QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001'")).toDouble(),
              24);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT Q_BYM FROM KalaId")).toDouble(), 24);
}

TEST_P(OpeningStock, AWarehouseWithOpeningStockEndsTheEntryCancelledAndDeletesItsHeader)
{
    OpeningStockEntry first(y(), goods());
    first.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(1000), kForm);
    OpeningStockEntry second(y(), goods());
    const qint64 tmp = second.TmpBYearID();
    const auto r =
        second.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(900), kForm);
    EXPECT_EQ(r.code, -7);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Cancelled);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(tmp)), 0);
    EXPECT_EQ(text(QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001'")).toDouble(),
              5);
    // A cancel of an entry deletes its header too.
    OpeningStockEntry third(y(), goods());
    const qint64 t3 = third.TmpBYearID();
    third.Cancel();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(t3)), 0);
}

TEST_P(OpeningStock, TrackedGoodsAndARegisteredVoucherAreRefused)
{
    y().execute(QStringLiteral("UPDATE KalaId SET Model_Flag = 1"));
    OpeningStockEntry e(y(), goods());
    auto r =
        e.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(1000), kForm);
    EXPECT_EQ(r.message, T::Tracked);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex")), 0);
    y().execute(QStringLiteral("UPDATE KalaId SET Model_Flag = 0"));
    // The opening voucher registered: -6.
    OpeningStockEntry made(y(), goods());
    made.Save(QStringLiteral("002"), Quantity::fromWhole(1), Currency::fromRials(1000), kForm);
    y().execute(QStringLiteral("UPDATE HeadS SET Fiexd = 1"));
    EXPECT_TRUE(OpeningVoucherFixed(y()));
    OpeningStockEntry late(y(), goods());
    r = late.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(1000), kForm);
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Stay);
}

TEST_P(OpeningStock, TheListTotalsEveryWarehouseRowAndDelByMKeepsStockFromGoingNegative)
{
    OpeningStockEntry a(y(), goods());
    a.Save(QStringLiteral("001"), Quantity::fromWhole(10), Currency::fromRials(1000), kForm);
    OpeningStockEntry b(y(), goods());
    b.Save(QStringLiteral("002"), Quantity::fromWhole(4), Currency::fromRials(1500), kForm);
    const QList<OpeningRow> rows = OpeningRows(y(), K);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].warehouseName, QStringLiteral("مرکزی"));
    EXPECT_EQ(rows[1].total, Currency::fromRials(6000));
    const OpeningTotals t = OpeningStockTotals(y(), K);
    EXPECT_EQ(t.qty, Quantity::fromWhole(14));
    EXPECT_EQ(t.value, Currency::fromRials(16000));
    // Sold down below the opening stock: the removal is refused.
    y().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 3 WHERE A_Code = '001'"));
    OpeningDeleteAnswer d = DeleteOpeningStock(y(), QStringLiteral("001"), K, kForm);
    EXPECT_EQ(d.code, -4);
    EXPECT_EQ(d.message, DelByMMessage(-4));
    d = DeleteOpeningStock(y(), QStringLiteral("002"), K, kForm);
    EXPECT_TRUE(d.deleted);
    EXPECT_EQ(d.message, QStringLiteral("موجودي ابتداي دوره کالاي مورد نظر به درستي حذف شد"));
    EXPECT_EQ(OpeningRows(y(), K).size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad")), 2);
    EXPECT_EQ(text(QStringLiteral("SELECT Q_BYM FROM KalaId")).toDouble(), 10);
    EXPECT_EQ(DeleteOpeningStock(y(), QStringLiteral("002"), K, kForm).code, -1);
    y().execute(QStringLiteral("UPDATE HeadS SET Fiexd = 1"));
    EXPECT_EQ(DeleteOpeningStock(y(), QStringLiteral("001"), K, kForm).code, -2);
}

TAVRIK_INSTANTIATE_DB_TEST(OpeningStock);
