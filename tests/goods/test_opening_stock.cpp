// The opening stock on both engines: what the goods list's action opens, the entry's
// warehouses and its checks in their order, the boxes sent with the line, the issue with its
// stock, movement and opening voucher articles, a save tried again after a refusal storing the
// stock once, the refusal that ends the entry as cancelled, and the list with its totals and
// Del_BY_M; goods that track models (with colours), batches or serials: their rows entered
// with the stock become the opening receipt's rows and tracking stock, Del_BY_M takes them
// back, and incomplete or reused tracking, or tracking issued since, is refused.
#include "goods/list/OpeningStock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::goods::list;
namespace ST = StockTexts;

namespace {

// Drives the opening stock of goods from the decision to open the entry, through saving and
// issuing it, to listing and deleting it, and checks the tables after each step. Creating an entry
// makes a temporary header, whose id ties tracking rows to the entry; those rows must therefore be
// added between creating the entry and saving it. A save either issues the stock, stays open for
// another try or ends cancelled. Most tests write through these calls and then read the year's
// database directly, to see what was stored and that a refusal stored nothing. The form name here
// is passed along with saves and deletions.
const QString kStockForm = QStringLiteral("FBYearKala_NE");
// The set-up and several tests repeat this code as a literal inside their SQL. Change them
// together, or goods() finds no record to dereference.
const QString K = QStringLiteral("01-001-00000001");

// Prepares one goods item, its warehouses and the two voucher accounts for each test. The helpers
// add goods that track models, batches or serials, and the temporary rows such goods need before a
// save.
class OpeningStock : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        y().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی'), "
                                   "('002', 'شعبه'), ('950', 'سیستمی')"));
        // The box size of 12 is what the entry test divides by: a quantity of 30 makes 2.5 boxes.
        y().execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_PrKH, K_NuInBox, "
                                   "Active) VALUES ('01-001-00000001', 'شیر', 1000, 12, 1)"));
        // The goods item has a stock row in all three warehouses, with no opening value yet. That
        // makes 001 and 002 available for an entry, while 950 is there to be left out.
        y().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', "
                                   "'01-001-00000001'), ('002', '01-001-00000001'), ('950', "
                                   "'01-001-00000001')"));
        // The two sides of the opening voucher: the stock account 1105 is debited and the capital
        // account 5101 credited. An issue needs both named in the settings below.
        y().execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                   "Has_Child) VALUES ('1105', 'موجودی', 3, 0), ('5101', "
                                   "'سرمایه', 3, 0)"));
        // The database may already hold an AutoCode row. Updating it keeps its other columns and
        // avoids a second row.
        if (count(QStringLiteral("SELECT COUNT(*) FROM AutoCode")) == 0)
            y().execute(QStringLiteral("INSERT INTO AutoCode (Acc_Mojodi_begin_year) VALUES "
                                       "('1105')"));
        else
            y().execute(QStringLiteral("UPDATE AutoCode SET Acc_Mojodi_begin_year = '1105'"));
        // Cleared first so that exactly one row names the capital account; a test can then remove
        // that row to make an issue fail.
        y().execute(QStringLiteral("DELETE FROM AutoHesab"));
        y().execute(QStringLiteral("INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')"));
        // The year's options name no opening voucher yet: the first issue makes it.
        y().execute(QStringLiteral("DELETE FROM Options"));
        y().execute(QStringLiteral("INSERT INTO Options (rowID) VALUES (1)"));
    }
    db::Connection& y() { return year(); }
    // Turns whatever single value the query gives into an int, so it serves both COUNT queries and
    // the reading of a column such as Items.
    int count(const QString& sql) { return db::Query::scalar(y(), sql).toInt(); }
    QString text(const QString& sql) { return db::Query::scalar(y(), sql).toString(); }
    // Reads the record again on each call, so flags changed by an UPDATE are seen. The code must
    // exist, since the optional is dereferenced.
    OpeningGoods goods(const QString& code = K) { return *ReadOpeningGoods(y(), code); }
    double number(const QString& sql) { return text(sql).toDouble(); }

    // A goods item in warehouse 001 that tracks `flag` (Model_Flag, Exp_Flag or Serial_Flag).
    OpeningGoods trackedGoods(const QString& code, const char* flag)
    {
        // The flag is a column name, which can't be bound as a parameter, so it is put into the
        // text. The second placeholder appears twice and fills both the code and the name.
        y().execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_PrKH, Active, %1) "
                                   "VALUES ('%2', 'کالا %2', 500, 1, 1)")
                        .arg(QLatin1String(flag), code));
        // Only warehouse 001 gets a stock row. A test that saves these goods into another
        // warehouse has to add that row first.
        y().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', '%1')")
                        .arg(code));
        return goods(code);
    }
    // A tracking row of the line to come (row 0) through the dialogs' procedures; answers
    // Id_NIR where the procedure gives one.
    qint64 addRow(const char* proc, std::initializer_list<std::pair<const char*, db::Value>> params)
    {
        db::StoredProc sp(y(), QLatin1String(proc));
        for (const auto& [name, value] : params)
            sp.param(QLatin1String(name)) = value;
        // The output parameter has to be set before the call, or there would be nothing to read
        // the new row's id from afterwards.
        if (QLatin1String(proc) == QLatin1String("N_Tmp_FactorModel"))
            sp.param(QStringLiteral("Id_NIR")) = db::Value(qlonglong(0));
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), 1) << proc;
        return QLatin1String(proc) == QLatin1String("N_Tmp_FactorModel")
                   ? sp.param(QStringLiteral("Id_NIR")).value().variant().toLongLong()
                   : 0;
    }
    // A serial row has no quantity: it stands for one unit, so a line of 2 needs two calls.
    void addSerial(qint64 tmp, const QString& code, const QString& serial)
    {
        addRow("N_Tmp_FactorSerial", {{"TmpHeader_id", db::Value(qlonglong(tmp))},
                                      {"TmpDetail_RowId", db::Value(qlonglong(0))},
                                      {"A_Code", db::Value(QStringLiteral("001"))},
                                      {"K_Code", db::Value(code)},
                                      {"SerialNu", db::Value(serial)},
                                      {"BWar", db::Value(QStringLiteral("1403/01/01"))},
                                      {"EWar", db::Value(QStringLiteral("1404/01/01"))}});
    }
    // The two date forms name the same days: 2024-01-01 is 1402/10/11 and 2026-01-01 is 1404/10/11
    // in the Solar Hijri calendar. Change them in pairs.
    void addBatch(qint64 tmp, const QString& code, const QString& batch, int qty)
    {
        addRow("N_Tmp_FactorExp", {{"TmpHeader_id", db::Value(qlonglong(tmp))},
                                   {"TmpDetail_RowId", db::Value(qlonglong(0))},
                                   {"A_Code", db::Value(QStringLiteral("001"))},
                                   {"K_Code", db::Value(code)},
                                   {"BatchNo", db::Value(batch)},
                                   {"Manu_Date", db::Value(QDate(2024, 1, 1))},
                                   {"Manu_Shdate", db::Value(QStringLiteral("1402/10/11"))},
                                   {"Exp_Date", db::Value(QDate(2026, 1, 1))},
                                   {"Exp_ShDate", db::Value(QStringLiteral("1404/10/11"))},
                                   {"Qty", db::Value(Quantity::fromWhole(qty))}});
    }
    // A model row, and a colour of it when `colour` is given.
    void addModel(qint64 tmp, const QString& code, const QString& model, int qty,
                  const QString& colour = {})
    {
        // The model row goes in first because the colour row refers to it by the id returned here.
        // The colour takes the model's whole quantity.
        const qint64 row =
            addRow("N_Tmp_FactorModel", {{"TmpHeader_id", db::Value(qlonglong(tmp))},
                                         {"TmpDetail_RowId", db::Value(qlonglong(0))},
                                         {"A_Code", db::Value(QStringLiteral("001"))},
                                         {"K_Code", db::Value(code)},
                                         {"M_Code", db::Value(model)},
                                         {"Qty", db::Value(Quantity::fromWhole(qty))}});
        if (!colour.isEmpty())
            addRow("N_Tmp_FactorColor", {{"TmpHeader_id", db::Value(qlonglong(tmp))},
                                         {"Model_RowId", db::Value(qlonglong(row))},
                                         {"A_Code", db::Value(QStringLiteral("001"))},
                                         {"K_Code", db::Value(code)},
                                         {"M_Code", db::Value(model)},
                                         {"C_Code", db::Value(colour)},
                                         {"Qty", db::Value(Quantity::fromWhole(qty))}});
    }
    // Saves into warehouse 001 at 500 rials a unit. For tracked goods, `qty` has to equal the
    // total of the rows added before, or the save is refused.
    OpeningStockEntry::Result save(OpeningStockEntry& e, int qty)
    {
        return e.Save(QStringLiteral("001"), Quantity::fromWhole(qty), Currency::fromRials(500),
                      kStockForm);
    }
};

// Goods for the model, batch and serial tests, in that order. They are not in the set-up;
// trackedGoods() inserts them, and some queries below repeat the codes as literals.
const QString KM = QStringLiteral("01-001-00000011");
const QString KE = QStringLiteral("01-001-00000012");
const QString KS = QStringLiteral("01-001-00000013");

} // namespace

// The direct entry needs one warehouse, the first year and no opening stock; missing one of these
// leads to the list window instead. A registered voucher, external goods or idle goods refuse
// outright, even where the direct entry would otherwise open. Tracking serials makes no difference
// to the decision.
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
        {"voucher registered", {}, 1, true, true, OpeningOpen::Refused, ST::VoucherFixed},
        {"external", [](OpeningGoods& x) { x.external = true; }, 1, true, false,
         OpeningOpen::Refused, ST::External},
        {"idle", [](OpeningGoods& x) { x.active = false; }, 1, true, false, OpeningOpen::Refused,
         ST::Idle},
        {"tracks serials",
         [](OpeningGoods& x) { x.serialFlag = true; },
         1,
         true,
         false,
         OpeningOpen::DirectEntry,
         {}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one case's change does not reach the next.
        OpeningGoods x = g;
        // Most cases leave `change` empty, and calling an empty std::function throws.
        if (c.change)
            c.change(x);
        const OpeningDecision d = DecideOpeningStock(x, c.warehouses, c.firstYear, c.voucherFixed);
        EXPECT_EQ(d.open, c.open) << c.what;
        EXPECT_EQ(d.message, c.message) << c.what;
    }
    // No record means the goods item is gone since the list was read, which has a message of its
    // own.
    EXPECT_EQ(DecideOpeningStock(std::nullopt, 1, true, false).message, ST::ChangedOnNetwork);
}

// Only the first failing field is reported: warehouse, then quantity, then value. The first case
// fails all three and names the warehouse; the second, with a warehouse given, names the quantity
// although the value is 0 too. Zero and negative quantities have different messages, zero and
// negative values share one.
TEST_P(OpeningStock, TheChecksRefuseInTheirOrder)
{
    struct Case
    {
        QString warehouse;
        int qty, value;
        OpeningField field;
        QString message;
    } cases[] = {
        {{}, 0, 0, OpeningField::Warehouse, ST::NoWarehouse},
        {QStringLiteral("001"), 0, 0, OpeningField::Quantity, ST::NoQty},
        {QStringLiteral("001"), -5, 0, OpeningField::Quantity, ST::NegativeQty},
        {QStringLiteral("001"), 5, 0, OpeningField::Value, ST::NoValue},
        {QStringLiteral("001"), 5, -1, OpeningField::Value, ST::NoValue},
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
    // Three stock rows exist, and 950 is left out, so two remain. The visibility list can narrow
    // these further, as the next checks show.
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0].code, QStringLiteral("001"));
    EXPECT_EQ(OpeningWarehouses(y(), K, QStringLiteral("002")).size(), 1);
    EXPECT_TRUE(OpeningWarehouses(y(), K, QString()).isEmpty());
    EXPECT_EQ(OpeningBoxes(Quantity::fromWhole(30), Quantity::fromWhole(12)),
              *Quantity::parse(u"2.5"));

    OpeningStockEntry e(y(), goods());
    // The header exists as soon as the entry is created, before anything is saved; the id is what
    // tracking rows attach to.
    ASSERT_GT(e.TmpBYearID(), 0);
    const auto r = e.Save(QStringLiteral("001"), Quantity::fromWhole(30), Currency::fromRials(1000),
                          kStockForm);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Issued);
    EXPECT_EQ(r.message, ST::Issued);
    EXPECT_EQ(text(QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001'")).toDouble(),
              30);
    // The value stored with the warehouse is per unit, 1000, while the voucher articles below
    // carry the total, 30 × 1000 = 30000.
    EXPECT_EQ(
        text(QStringLiteral("SELECT BYearArzesh FROM Inventory WHERE A_Code = '001'")).toDouble(),
        1000);
    // No WHERE is needed because this test has a single goods item. Both totals on the goods
    // record follow the warehouse's stock.
    EXPECT_EQ(text(QStringLiteral("SELECT Q_BYM FROM KalaId")).toDouble(), 30);
    EXPECT_EQ(text(QStringLiteral("SELECT All_Inventory FROM KalaId")).toDouble(), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'AV' AND Kr_In = "
                                   "30")),
              1);
    // Debit and credit must carry the same 30000, or the opening voucher would not balance.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = '1105' AND BEDEH "
                                   "= 30000")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = '5101' AND "
                                   "BESTAN = 30000")),
              1);
    // A successful issue removes the temporary header, so nothing is left to issue a second time.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")), 0);
    // Now offered only in the other warehouse.
    EXPECT_EQ(OpeningWarehouses(y(), K, QStringLiteral("ALL")).size(), 1);
}

TEST_P(OpeningStock, ASaveTriedAgainAfterARefusalStoresTheStockOnce)
{
    // Without this row the voucher has no capital account to credit, which makes the issue fail
    // after the line has been stored.
    y().execute(QStringLiteral("DELETE FROM AutoHesab"));
    OpeningStockEntry e(y(), goods());
    auto r = e.Save(QStringLiteral("001"), Quantity::fromWhole(30), Currency::fromRials(1000),
                    kStockForm);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Stay);
    // The refused save leaves its line behind. This is what makes the second try delicate: it must
    // replace that line, not add to it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpDFactor")), 1);
    // The user mends the accounts and saves again, with a changed quantity.
    y().execute(QStringLiteral("INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')"));
    // Saves through the same entry and so under the same header. Adding instead of replacing would
    // give 30 + 24 = 54 in stock; the checks expect 24 and one movement row.
    r = e.Save(QStringLiteral("001"), Quantity::fromWhole(24), Currency::fromRials(1000),
               kStockForm);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Issued);
    EXPECT_EQ(text(QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001'")).toDouble(),
              24);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT Q_BYM FROM KalaId")).toDouble(), 24);
}

TEST_P(OpeningStock, AWarehouseWithOpeningStockEndsTheEntryCancelledAndDeletesItsHeader)
{
    OpeningStockEntry first(y(), goods());
    first.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(1000),
               kStockForm);
    OpeningStockEntry second(y(), goods());
    // Taken before the save, since the refusal deletes the header and the check needs its id to
    // look for it.
    const qint64 tmp = second.TmpBYearID();
    const auto r = second.Save(QStringLiteral("001"), Quantity::fromWhole(5),
                               Currency::fromRials(900), kStockForm);
    // Unlike the refusals that leave the entry open, -7 can't be mended by saving again into this
    // warehouse, so the entry ends as cancelled.
    EXPECT_EQ(r.code, -7);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Cancelled);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(tmp)), 0);
    // Still the first entry's 5, not 10: the refused save added nothing.
    EXPECT_EQ(text(QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001'")).toDouble(),
              5);
    // A cancel of an entry deletes its header too.
    OpeningStockEntry third(y(), goods());
    const qint64 t3 = third.TmpBYearID();
    third.Cancel();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(t3)), 0);
}

TEST_P(OpeningStock, TrackedGoodsWithoutTheirRowsAndARegisteredVoucherAreRefused)
{
    // Set before goods() reads the record, so the entry already knows the item tracks models. No
    // model row is added, which is what gives -10.
    y().execute(QStringLiteral("UPDATE KalaId SET Model_Flag = 1"));
    OpeningStockEntry e(y(), goods());
    auto r = e.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(1000),
                    kStockForm);
    EXPECT_EQ(r.code, -10);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Stay);
    // The refusal comes before a movement is written, and the entry stays open so that the missing
    // rows can be added.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex")), 0);
    e.Cancel();
    y().execute(QStringLiteral("UPDATE KalaId SET Model_Flag = 0"));
    // The opening voucher registered: -6.
    OpeningStockEntry made(y(), goods());
    // This issue creates the opening voucher, since the set-up left Options without one. Only then
    // is there a header for the next statement to mark as registered.
    made.Save(QStringLiteral("002"), Quantity::fromWhole(1), Currency::fromRials(1000), kStockForm);
    y().execute(QStringLiteral("UPDATE HeadS SET Fiexd = 1"));
    EXPECT_TRUE(OpeningVoucherFixed(y()));
    OpeningStockEntry late(y(), goods());
    // Warehouse 001 has no opening stock yet, so the registered voucher is the only reason left
    // for a refusal.
    r = late.Save(QStringLiteral("001"), Quantity::fromWhole(5), Currency::fromRials(1000),
                  kStockForm);
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Stay);
}

TEST_P(OpeningStock, TheListTotalsEveryWarehouseRowAndDelByMKeepsStockFromGoingNegative)
{
    OpeningStockEntry a(y(), goods());
    a.Save(QStringLiteral("001"), Quantity::fromWhole(10), Currency::fromRials(1000), kStockForm);
    OpeningStockEntry b(y(), goods());
    b.Save(QStringLiteral("002"), Quantity::fromWhole(4), Currency::fromRials(1500), kStockForm);
    const QList<OpeningRow> rows = OpeningRows(y(), K);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].warehouseName, QStringLiteral("مرکزی"));
    // 4 units at 1500 make 6000. Together with 10 × 1000 the totals below come to 14 units and
    // 16000.
    EXPECT_EQ(rows[1].total, Currency::fromRials(6000));
    const OpeningTotals t = OpeningStockTotals(y(), K);
    EXPECT_EQ(t.qty, Quantity::fromWhole(14));
    EXPECT_EQ(t.value, Currency::fromRials(16000));
    // Sold down below the opening stock: the removal is refused.
    y().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 3 WHERE A_Code = '001'"));
    // The opening quantity was 10 but only 3 are left, so removing it would take the stock to -7.
    OpeningDeleteAnswer d = DeleteOpeningStock(y(), QStringLiteral("001"), K, kStockForm);
    EXPECT_EQ(d.code, -4);
    EXPECT_EQ(d.message, DelByMMessage(-4));
    d = DeleteOpeningStock(y(), QStringLiteral("002"), K, kStockForm);
    EXPECT_TRUE(d.deleted);
    EXPECT_EQ(d.message, QStringLiteral("موجودي ابتداي دوره کالاي مورد نظر به درستي حذف شد"));
    EXPECT_EQ(OpeningRows(y(), K).size(), 1);
    // Each issue wrote a debit and a credit article. Deleting the stock of 002 took its pair away,
    // and the pair of 001 remains.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad")), 2);
    // Down from 14 to 10, by the 4 units removed from 002.
    EXPECT_EQ(text(QStringLiteral("SELECT Q_BYM FROM KalaId")).toDouble(), 10);
    // A second deletion finds no opening stock there, so it is answered with -1 rather than
    // treated as done.
    EXPECT_EQ(DeleteOpeningStock(y(), QStringLiteral("002"), K, kStockForm).code, -1);
    y().execute(QStringLiteral("UPDATE HeadS SET Fiexd = 1"));
    // Warehouse 001 is still below its opening stock, which alone would give -4; the registered
    // voucher is checked first and gives -2.
    EXPECT_EQ(DeleteOpeningStock(y(), QStringLiteral("001"), K, kStockForm).code, -2);
}

// A year whose previous year carried its goods over to it holds that year's stock: Del_BY_M
// answers -3 after -1 and -2, before -4, and writes nothing.
TEST_P(OpeningStock, StockCarriedFromThePreviousYearIsNotRemoved)
{
    OpeningStockEntry a(y(), goods());
    a.Save(QStringLiteral("001"), Quantity::fromWhole(10), Currency::fromRials(1000), kStockForm);
    // Next_Year_Id links this row to the year under test, and Trans_Kala = 1 says its goods were
    // carried over. The deletion is refused only when both hold.
    y().execute(
        QStringLiteral("INSERT INTO qv_mdb.Years (Co_Id, Year_Id, Year_Name, Year_DbNAme, "
                       "Next_Year_Id, Trans_Kala) VALUES (1, 1402, '1402', 'Test_1402', 1403, 1)"));
    // The cases run in order on the same data and a setup stays in force for those after it. The
    // third therefore takes back the registration made by the second, and the fourth adds low
    // stock to the third's state to show that -3 comes before -4.
    struct Case
    {
        const char* what;
        const char* warehouse;
        const char* setup;
        int answer;
    } cases[] = {
        {"no opening stock there", "002", "", -1},
        {"the voucher registered", "001", "UPDATE HeadS SET Fiexd = 1", -2},
        {"carried over", "001", "UPDATE HeadS SET Fiexd = 0", -3},
        {"carried over and sold below it", "001", "UPDATE Inventory SET Mojodi = 3", -3},
    };
    for (const Case& c : cases) {
        // An empty setup means the data is used as it stands; there is no statement to run.
        if (*c.setup)
            y().execute(QString::fromLatin1(c.setup));
        const OpeningDeleteAnswer d =
            DeleteOpeningStock(y(), QString::fromLatin1(c.warehouse), K, kStockForm);
        EXPECT_EQ(d.code, c.answer) << c.what;
        EXPECT_EQ(d.message, DelByMMessage(c.answer)) << c.what;
        // This and the two counts after it confirm that a refusal leaves the list, the voucher
        // articles and the movement row as they were.
        EXPECT_EQ(OpeningRows(y(), K).size(), 1) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad")), 2) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'AV'")), 1)
            << c.what;
    }
    EXPECT_EQ(DelByMMessage(-3), QStringLiteral("موجودي ابتداي دوره کالاي مورد نظر از سال قبل "
                                                "انتقال يافته است\rشما نمي توانيد آن را حذف "
                                                "نماييد"));
    // A previous year that did not carry its goods over: the stock was entered here, and goes.
    y().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 10"));
    y().execute(QStringLiteral("UPDATE qv_mdb.Years SET Trans_Kala = 0 WHERE Year_Id = 1402"));
    EXPECT_EQ(DeleteOpeningStock(y(), QStringLiteral("001"), K, kStockForm).code, 1);
}

TEST_P(OpeningStock, TrackedOpeningStockFillsTheTrackingStockAndDelByMTakesItBack)
{
    // The goods must exist before the entry is created, and the entry before its rows, which need
    // its header id.
    OpeningStockEntry m(y(), trackedGoods(KM, "Model_Flag"));
    // The model quantities, 3 + 2, add up to the 5 saved below. M2 has no colour, so a line may
    // mix models with and without one.
    addModel(m.TmpBYearID(), KM, QStringLiteral("M1"), 3, QStringLiteral("C1"));
    addModel(m.TmpBYearID(), KM, QStringLiteral("M2"), 2);
    OpeningStockEntry e(y(), trackedGoods(KE, "Exp_Flag"));
    // 4 + 6 gives the 10 saved below; the two serials added next match a quantity of 2 in the same
    // way.
    addBatch(e.TmpBYearID(), KE, QStringLiteral("B1"), 4);
    addBatch(e.TmpBYearID(), KE, QStringLiteral("B2"), 6);
    OpeningStockEntry s(y(), trackedGoods(KS, "Serial_Flag"));
    addSerial(s.TmpBYearID(), KS, QStringLiteral("SN-1"));
    addSerial(s.TmpBYearID(), KS, QStringLiteral("SN-2"));
    EXPECT_EQ(save(m, 5).outcome, OpeningStockEntry::Outcome::Issued);
    EXPECT_EQ(save(e, 10).outcome, OpeningStockEntry::Outcome::Issued);
    EXPECT_EQ(save(s, 2).outcome, OpeningStockEntry::Outcome::Issued);

    // One opening receipt, numbered -1 and above the counter's ids, a line per goods item.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Ghabz")), 1);
    // Reads the receipt's own line counter, not a number of rows: three entries have shared one
    // receipt and raised it to 3.
    EXPECT_EQ(count(QStringLiteral("SELECT Items FROM H_Ghabz WHERE NuGhabz = -1 AND Type_ghabz = "
                                   "0 AND Id_Ghabz > 1000000000000")),
              3);
    EXPECT_EQ(number(QStringLiteral("SELECT Mojodi FROM Model_Inventory WHERE M_Code = 'M1'")), 3);
    EXPECT_EQ(number(QStringLiteral("SELECT Mojodi FROM Model_Inventory WHERE M_Code = 'M2'")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT Mojodi FROM Color_Model_Inventory WHERE C_Code = "
                                    "'C1'")),
              3);
    EXPECT_EQ(number(QStringLiteral("SELECT SUM(Mojodi) FROM Exp_Inventory WHERE K_Code = "
                                    "'01-001-00000012'")),
              10);
    // A serial's stock is 1 while it is in the warehouse, so two rows stand for the two units.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_Inventory WHERE Mojodi = 1 AND A_Code = "
                                   "'001' AND K_Code = '01-001-00000013'")),
              2);
    // The rows hang on the line the opening list names, as the detail window reads them.
    for (const auto& [code, table] :
         {std::pair{KM, "M_Resid"}, std::pair{KE, "Exp_Resid"}, std::pair{KS, "S_Resid"}}) {
        // The list gives the line's row id, and the tracking rows must carry the same one, or the
        // detail window would find nothing for that line.
        const QList<OpeningRow> rows = OpeningRows(y(), code);
        ASSERT_EQ(rows.size(), 1) << table;
        // Two rows are expected for each goods item: two models, two batches or two serials. The
        // table name and the ids are put into the text, as a table name can't be bound.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 T JOIN H_Ghabz G ON G.Id_Ghabz = "
                                       "T.ID_Resid WHERE G.NuGhabz = -1 AND T.K_Code = '%2' AND "
                                       "T.Resid_RowID = %3")
                            .arg(QLatin1String(table), code)
                            .arg(rows[0].lineRowId)),
                  2)
            << table;
    }
    // Only M1 was given a colour.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM C_Resid")), 1);
    // The temporary rows must go with the issue, whichever kind of tracking they belong to.
    for (const char* t : {"Tmp_Model", "Tmp_Color", "Tmp_Exp", "Tmp_Serial", "TmpDFactor"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;

    for (const QString& code : {KM, KE, KS})
        EXPECT_EQ(DeleteOpeningStock(y(), QStringLiteral("001"), code, kStockForm).code, 1)
            << code.toStdString();
    for (const char* t : {"D_Resid", "M_Resid", "C_Resid", "Exp_Resid", "S_Resid", "S_Inventory"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
    // Here the stock is summed instead of counting rows, so rows kept at zero are accepted.
    // COALESCE turns the NULL that SUM gives for an empty table into 0. Serials are stricter:
    // their stock rows have to be gone, as the loop above checks.
    for (const char* t : {"Model_Inventory", "Color_Model_Inventory", "Exp_Inventory"})
        EXPECT_EQ(
            number(QStringLiteral("SELECT COALESCE(SUM(Mojodi), 0) FROM %1").arg(QLatin1String(t))),
            0)
            << t;
    EXPECT_EQ(count(QStringLiteral("SELECT Items FROM H_Ghabz WHERE NuGhabz = -1")), 0);
    // The serials are unknown again: the same ones are entered anew, and follow the warehouse
    // chosen after them.
    y().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('002', "
                               "'01-001-00000013')"));
    // addSerial() writes the rows for 001, yet the save names 002. The serials have to end up in
    // the warehouse of the save, which the last check confirms.
    OpeningStockEntry again(y(), goods(KS));
    addSerial(again.TmpBYearID(), KS, QStringLiteral("SN-1"));
    addSerial(again.TmpBYearID(), KS, QStringLiteral("SN-2"));
    EXPECT_EQ(again
                  .Save(QStringLiteral("002"), Quantity::fromWhole(2), Currency::fromRials(500),
                        kStockForm)
                  .code,
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_Inventory WHERE A_Code = '002' AND "
                                   "Mojodi = 1")),
              2);
}

TEST_P(OpeningStock, IncompleteOrKnownSerialsAreRefusedWithNothingWritten)
{
    // Called only to insert the goods item; each case reads the record itself.
    trackedGoods(KS, "Serial_Flag");
    // The known serial belongs to another goods item, lies in another warehouse and has no stock.
    // It is refused all the same, so a serial is unique across the system.
    y().execute(QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) VALUES "
                               "('002', '01-001-00000001', 'OLD-1', 0)"));
    const struct
    {
        const char* what;
        QStringList serials;
        int qty;
    } cases[] = {
        {"fewer serials than the quantity", {QStringLiteral("N-1")}, 2},
        {"a serial the system knows", {QStringLiteral("N-1"), QStringLiteral("OLD-1")}, 2},
    };
    for (const auto& c : cases) {
        OpeningStockEntry e(y(), goods(KS));
        for (const QString& serial : c.serials)
            addSerial(e.TmpBYearID(), KS, serial);
        // The first case has one serial for a quantity of 2. The second has the right number, so
        // its refusal can only come from OLD-1.
        const auto r = save(e, c.qty);
        EXPECT_EQ(r.code, -10) << c.what;
        EXPECT_EQ(r.outcome, OpeningStockEntry::Outcome::Stay) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Ghabz")), 0) << c.what;
        // The one row is OLD-1. N-1 was not stored, and this is why the next case can use it
        // again.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_Inventory")), 1) << c.what;
        EXPECT_EQ(number(QStringLiteral("SELECT Mojodi FROM Inventory WHERE K_Code = "
                                        "'01-001-00000013'")),
                  0)
            << c.what;
        // Ends the entry before the next case opens its own for the same goods.
        e.Cancel();
    }
}

TEST_P(OpeningStock, DelByMRefusesWhenATrackedPartWasIssuedSince)
{
    OpeningStockEntry m(y(), trackedGoods(KM, "Model_Flag"));
    addModel(m.TmpBYearID(), KM, QStringLiteral("M1"), 2, QStringLiteral("C1"));
    OpeningStockEntry e(y(), trackedGoods(KE, "Exp_Flag"));
    addBatch(e.TmpBYearID(), KE, QStringLiteral("B1"), 2);
    OpeningStockEntry s(y(), trackedGoods(KS, "Serial_Flag"));
    addSerial(s.TmpBYearID(), KS, QStringLiteral("SN-1"));
    addSerial(s.TmpBYearID(), KS, QStringLiteral("SN-2"));
    // Two units of each goods item are issued, so the tracking stock starts at 2 and one unit less
    // is enough to block the deletion.
    for (OpeningStockEntry* x : {&m, &e, &s})
        ASSERT_EQ(save(*x, 2).code, 1);
    // One unit of each issued, and one plain unit received since, so that the goods' stock
    // alone would allow the removal.
    y().execute(QStringLiteral("UPDATE Inventory SET Mojodi = Mojodi + 1 WHERE A_Code = '001'"));
    // Each kind of tracking has its own answer. The updates of models and batches need no WHERE,
    // as this test has one row in each table, and lowering it from 2 to 1 leaves less than the
    // opening quantity.
    const struct
    {
        QString code;
        const char* issue;
        int answer;
    } cases[] = {
        {KM, "UPDATE Model_Inventory SET Mojodi = 1", -7},
        {KS, "UPDATE S_Inventory SET Mojodi = 0 WHERE SerialNu = 'SN-2'", -10},
        {KE, "UPDATE Exp_Inventory SET Mojodi = 1", -9},
    };
    for (const auto& c : cases) {
        y().execute(QString::fromLatin1(c.issue));
        const OpeningDeleteAnswer a =
            DeleteOpeningStock(y(), QStringLiteral("001"), c.code, kStockForm);
        EXPECT_EQ(a.code, c.answer) << c.issue;
        EXPECT_EQ(a.message, DelByMMessage(c.answer)) << c.issue;
        // The line is still listed, so the refusal did not remove part of the opening stock.
        EXPECT_EQ(OpeningRows(y(), c.code).size(), 1) << c.issue;
    }
    // A colour issued (its model row keeps its stock): -8.
    y().execute(QStringLiteral("UPDATE Model_Inventory SET Mojodi = 2"));
    y().execute(QStringLiteral("UPDATE Color_Model_Inventory SET Mojodi = 1"));
    EXPECT_EQ(DeleteOpeningStock(y(), QStringLiteral("001"), KM, kStockForm).code, -8);
    // Nothing moved by the refusals.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM D_Resid")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_Resid")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT Mojodi FROM S_Inventory WHERE SerialNu = 'SN-1'")), 1);
}

// Works on the state object alone, without a database. Tracked kinds start unconfirmed and are
// reported one at a time, models before serials, until nothing is left.
TEST(OpeningTrackingState, TrackedKindsAreConfirmedAgainWhenTheQuantityChanges)
{
    OpeningGoods g;
    g.modelFlag = g.serialFlag = true;
    OpeningTrackingState st(g);
    // Asserted, not merely expected, because the next line dereferences the answer.
    ASSERT_TRUE(st.FirstUnconfirmed());
    EXPECT_EQ(st.FirstUnconfirmed()->second, ST::ModelsWrong);
    st.setConfirmed(OpeningTracking::Model, true);
    EXPECT_EQ(st.FirstUnconfirmed()->second, ST::SerialsWrong);
    st.setConfirmed(OpeningTracking::Serial, true);
    EXPECT_FALSE(st.FirstUnconfirmed());
    // A kind the goods item does not track stays confirmed.
    st.setConfirmed(OpeningTracking::Exp, false);
    EXPECT_FALSE(st.FirstUnconfirmed());
    // The rows were confirmed against the old quantity, so a new one makes them open to doubt
    // again. The model, confirmed earlier, is reported first once more.
    st.QuantityChanged();
    EXPECT_EQ(st.FirstUnconfirmed()->first, OpeningTracking::Model);
}

TAVRIK_INSTANTIATE_DB_TEST(OpeningStock);
