// The demo shop and the goods generator on both engines: what a cashier can try at once.
#include "database/demo/GoodsDemo.h"
#include "database/demo/TrackingDemo.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using tavrik::db::Query;

namespace {

class GoodsDemo : public test::DbTest
{
protected:
    int count(const char* sql) { return Query::scalar(year(), QString::fromUtf8(sql)).toInt(); }
    QString lookUp(const QString& text)
    {
        db::StoredProc sp(year(), QStringLiteral("uspLockUpKala"));
        sp.param(QStringLiteral("A_Code")) = QStringLiteral("001");
        sp.param(QStringLiteral("EdSearch")) = text;
        sp.param(QStringLiteral("K_Code")).setOutput();
        sp.execProc();
        return sp.returnValue() == 1 ? sp.param(QStringLiteral("K_Code")).asString() : QString();
    }
    void expectValidBarcodes()
    {
        Query q(year(), QStringLiteral("SELECT Barcode FROM KalaId WHERE Barcode IS NOT NULL"));
        q.exec();
        int n = 0;
        while (q.next()) {
            const QString b = q.at(0).toString();
            ASSERT_EQ(b.size(), 13) << b.toStdString();
            EXPECT_EQ(b.right(1).toInt(), database::Ean13CheckDigit(b.left(12))) << b.toStdString();
            ++n;
        }
        EXPECT_GT(n, 0);
    }
    // Every goods' stock total is the sum of its warehouse rows, so that the totals and the
    // warehouse rows move together with each sale.
    void expectStockTotalsAgree()
    {
        EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId K WHERE K.All_Inventory <> (SELECT "
                        "COALESCE(SUM(I.Mojodi), 0) FROM Inventory I WHERE I.K_Code = K.K_Code)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId WHERE All_Inventory > 0"),
                  count("SELECT COUNT(*) FROM KalaId"));
    }
    // The stock is the opening stock: each warehouse row's a line of the year's one opening
    // receipt, with its opening quantity and value and its goods' Q_BYM.
    void expectOpeningReceipt()
    {
        EXPECT_EQ(count("SELECT COUNT(*) FROM H_Ghabz WHERE NuGhabz = -1"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Inventory I WHERE I.Mojodi <> 0 AND (I.BYearMojodi "
                        "<> I.Mojodi OR I.BYearArzesh <= 0 OR (SELECT COUNT(*) FROM D_Resid D "
                        "JOIN H_Ghabz G ON G.Id_Ghabz = D.Id_Resid WHERE G.NuGhabz = -1 AND "
                        "D.A_Code = I.A_Code AND D.K_Code = I.K_Code AND D.K_Qty1 = I.Mojodi) "
                        "<> 1)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId WHERE Q_BYM <> All_Inventory"), 0);
        EXPECT_EQ(count("SELECT MAX(Items) FROM H_Ghabz WHERE NuGhabz = -1"),
                  count("SELECT COUNT(*) FROM Inventory WHERE Mojodi <> 0"));
    }
};

} // namespace

TEST_P(GoodsDemo, TheDemoShopIsReadyForTheCounter)
{
    database::AddDemoShop(year());

    EXPECT_EQ(count("SELECT COUNT(*) FROM AnbarId"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GI_Kala"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId"), 30);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId WHERE Point_Flag = 1"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId WHERE HasTax = 0"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId WHERE K_PrKH > 0 AND K_PrFo > 0 AND K_PrRe > 0 "
                    "AND P_Fo2 > 0 AND P_Fo3 > 0 AND P_Fo4 > 0 AND P_Fo5 > 0"),
              30);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inventory WHERE A_Code = '001' AND Mojodi > 0"), 30);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'AV'"), 30);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RetailDiscount_H"), 1);
    EXPECT_EQ(
        Query::scalar(year(), QStringLiteral("SELECT G_Credit FROM Guys WHERE Guy_Code = '2'"))
            .toString(),
        QStringLiteral("500000000"));
    expectValidBarcodes();
    expectStockTotalsAgree();
    expectOpeningReceipt();
    // The opening stock list takes it back as any opening stock.
    db::StoredProc del(year(), QStringLiteral("Del_BY_M;1"));
    del.param(QStringLiteral("A_Code")) = QStringLiteral("001");
    del.param(QStringLiteral("K_Code")) = QStringLiteral("0002");
    del.execProc();
    EXPECT_EQ(del.returnValue(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'AV' AND K_Code = '0002'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM D_Resid WHERE K_Code = '0002'"), 0);
    // No goods needs a seller on its line, and a scale label can name every weighed goods.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId WHERE Karmozd_Per <> 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId WHERE Point_Flag = 1 AND K_CodeFani IN "
                    "('00006', '00007', '00008')"),
              3);

    // The cashier scans a packed goods item, types a weighed one's user code.
    EXPECT_EQ(lookUp(database::Ean13(QStringLiteral("626000000001"))), QStringLiteral("0001"));
    EXPECT_EQ(lookUp(QStringLiteral("1006")), QStringLiteral("0006"));
    // The dairy rule gives its 10 % today.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT CalcRetailTakhfif('0001', 450000, 2)"))
                  .toCurrency(),
              Currency::fromRials(90000));
}

TEST_P(GoodsDemo, GeneratedGoodsContinueTheirNumbersAndAreFoundByEveryCode)
{
    auto r = database::AddGeneratedGoods(year(), 12, QStringLiteral("001"));
    EXPECT_EQ(r.added, 12);
    EXPECT_EQ(r.first, 1);
    r = database::AddGeneratedGoods(year(), 5, QStringLiteral("001"));
    EXPECT_EQ(r.first, 13);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KalaId"), 17);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inventory WHERE A_Code = '001'"), 17);
    expectValidBarcodes();
    expectStockTotalsAgree();
    expectOpeningReceipt();
    EXPECT_EQ(lookUp(QStringLiteral("U0000017")), QStringLiteral("G0000017"));
    EXPECT_EQ(lookUp(QStringLiteral("F0000003")), QStringLiteral("G0000003"));
    EXPECT_EQ(lookUp(database::Ean13(QStringLiteral("200000000009"))), QStringLiteral("G0000009"));
    EXPECT_TRUE(lookUp(QStringLiteral("U0000018")).isEmpty());
}

// The batch and the serial goods came in as opening stock too: their receipt lines carry the
// batches and serials the tracking stock holds, the kardex agrees with the stock, and the
// opening stock list takes a line back with its tracking.
TEST_P(GoodsDemo, TrackedGoodsComeInThroughTheOpeningReceipt)
{
    database::AddDemoShop(year());
    database::AddDemoTrackedGoods(year());
    database::AddDemoTrackedGoods(year()); // a second run adds nothing
    expectStockTotalsAgree();
    expectOpeningReceipt();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inventory I WHERE I.Mojodi <> (SELECT "
                    "COALESCE(SUM(Kr_In), 0) FROM Kardex R WHERE R.K_Code = I.K_Code AND "
                    "R.A_Code = I.A_Code)"),
              0);
    // Each batch's stock is what the receipt brought of it, and the batches make the line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Exp_Resid E JOIN D_Resid D ON D.RowID = E.Resid_RowID "
                    "AND D.Id_Resid = E.ID_Resid WHERE D.K_Code = '7201'"),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Exp_Inventory X WHERE X.K_Code = '7201' AND X.Mojodi "
                    "<> (SELECT SUM(E.Qty) FROM Exp_Resid E WHERE E.K_Code = X.K_Code AND "
                    "E.BatchNo = X.BatchNo)"),
              0);
    EXPECT_EQ(count("SELECT SUM(Mojodi) FROM Exp_Inventory WHERE K_Code = '7201'"), 40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Exp_Inventory WHERE K_Code = '7201' AND Exp_ShDate IS "
                    "NOT NULL AND Manu_Shdate IS NOT NULL"),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM S_Resid S JOIN D_Resid D ON D.RowID = S.Resid_RowID "
                    "AND D.Id_Resid = S.ID_Resid WHERE D.K_Code = '7202' AND D.K_Qty1 = 5"),
              5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM S_Inventory WHERE K_Code = '7202' AND Mojodi = 1 AND "
                    "EWar IS NOT NULL"),
              5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tmp_Exp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tmp_Serial"), 0);
    db::StoredProc del(year(), QStringLiteral("Del_BY_M;1"));
    del.param(QStringLiteral("A_Code")) = QStringLiteral("001");
    del.param(QStringLiteral("K_Code")) = QStringLiteral("7202");
    del.execProc();
    EXPECT_EQ(del.returnValue(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM S_Resid WHERE K_Code = '7202'"), 0);
    EXPECT_EQ(count("SELECT COALESCE(SUM(Mojodi), 0) FROM S_Inventory WHERE K_Code = '7202'"), 0);
}

TAVRIK_INSTANTIATE_DB_TEST(GoodsDemo);
