// The goods kardex and the stock of one goods item on both engines: the balance brought
// forward and the totals of a range, the running balance over many tiny movements, the
// document behind each movement and which cell opens it, the stock rows without the
// warehouses from "900" and the boxes, and the shortages a delete or a correction of a
// warehouse document would cause.
#include "database/procedures/posting_stock.h"
#include "database/procedures/retail_stock.h"
#include "documents/GoodsStock.h"
#include "documents/Kardex.h"
#include "documents/ShortageList.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/Amounts.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::documents;
using db::Query;

namespace {

using tavrik::test::qty;

// The hour is fixed at ten in the morning, so a movement on the last day of a range lies after
// that day's midnight, and two movements of one day have equal times unless the caller adds
// seconds.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 0));
}

// Gives the parameterized tests a year database with a few warehouses and goods, and helpers that
// write through the real posting. PostStockMovements writes the Kardex row and moves the Inventory
// balance together; a raw insert into Kardex has to adjust Inventory itself.
class Kardex : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* a : {"001", "002", "899", "900", "950"})
            exec(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('%1', 'انبار %1')")
                     .arg(QLatin1String(a)));
        exec("INSERT INTO KalaId (K_Code, K_Name1, K_NuInBox) VALUES ('K1', 'کالا یک', 3)");
        exec("INSERT INTO KalaId (K_Code, K_Name1) VALUES ('K2', 'کالا دو')");
    }

    void exec(const QString& sql) { Query(year(), sql).exec(); }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }

    // Receipts and issues entered by hand are warehouse documents; the other kinds name their
    // own series.
    static QString docKindOf(const char* kind)
    {
        const QString k = QString::fromLatin1(kind);
        // RS and HV share the warehouse document series, so a receipt 5 and an issue 5 are told
        // apart by their movement kind; RE, BFO, KH and AV pass through unchanged.
        return k == u"RS" || k == u"HV" ? database::StockDocKind::WarehouseDocument : k;
    }

    // Quantities come as decimal text, so 0.333 reaches the posting without passing through binary
    // floating point. Nothing here keeps the stock above zero: an issue from an empty warehouse
    // gives a negative balance, which the stock list test relies on.
    void post(const QDateTime& when, const char* kind, int doc, const char* in, const char* out,
              const char* a = "001", const char* k = "K1")
    {
        database::StockMovement m;
        m.A_Code = QString::fromLatin1(a);
        m.K_Code = QString::fromLatin1(k);
        m.kind = QString::fromLatin1(kind);
        m.in = qty(in);
        m.out = qty(out);
        m.docKind = docKindOf(kind);
        m.docNu = doc;
        database::PostStockMovements(year(), when, {m});
    }

    // A warehouse document of number `nu` over the Kardex rows of (kind, doc) in warehouse
    // `a`: its header names those rows and its lines are theirs. Answers the document's id.
    qint64 header(const char* kind, int nu, int doc, const char* a = "001")
    {
        // Anything but RS is treated as an issue, a counter sale RE included. This one flag picks
        // the header type, the line table and the quantity column together.
        const bool receipt = QLatin1String(kind) == QLatin1String("RS");
        // The id is derived from the number alone, so header("RS", 5, 5) answers 1000000000005,
        // and a receipt and an issue in one test must not share a number. The base is beyond 32
        // bits, so the id has to travel as a 64-bit value.
        const qint64 id = 1000000000000LL + nu;
        Query(year(),
              QStringLiteral("INSERT INTO H_Ghabz (Id_Ghabz, Type_ghabz, NuGhabz, GH_Kind, "
                             "GH_Date, Note, Kr_Kind, Doc_Kind, Doc_Nu) VALUES (:Id, :T, :N, "
                             ":G, :D, 'قبض', :K, :DK, :Doc)"))
            .bind(QStringLiteral("Id"), id)
            .bind(QStringLiteral("T"), receipt ? 0 : 1)
            .bind(QStringLiteral("N"), nu)
            .bind(QStringLiteral("G"), receipt ? 8 : 7)
            .bind(QStringLiteral("D"), at(2024, 4, 1))
            .bind(QStringLiteral("K"), QString::fromLatin1(kind))
            .bind(QStringLiteral("DK"), docKindOf(kind))
            .bind(QStringLiteral("Doc"), doc)
            .exec();
        // The lines are copied from Kardex, so the movements must be posted before this runs; with
        // no matching row the insert still succeeds and leaves a header without lines.
        Query(year(), receipt ? QStringLiteral("INSERT INTO D_Resid (Id_Resid, A_Code, K_Code, "
                                               "K_Qty1) SELECT :Id, A_Code, K_Code, Kr_In FROM "
                                               "Kardex WHERE Kr_Kind = :K AND Doc_Nu = :Doc AND "
                                               "A_Code = :A")
                              : QStringLiteral("INSERT INTO D_Havaleh (Id_Havaleh, A_Code, K_Code, "
                                               "K_Qty1) SELECT :Id, A_Code, K_Code, Kr_Out FROM "
                                               "Kardex WHERE Kr_Kind = :K AND Doc_Nu = :Doc AND "
                                               "A_Code = :A"))
            .bind(QStringLiteral("Id"), id)
            .bind(QStringLiteral("K"), QString::fromLatin1(kind))
            .bind(QStringLiteral("Doc"), doc)
            .bind(QStringLiteral("A"), QString::fromLatin1(a))
            .exec();
        return id;
    }

    // Reads the stored balance and not a sum over Kardex, which makes it an independent figure to
    // hold against a computed one.
    Quantity stock(const char* a = "001", const char* k = "K1")
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = :A AND "
                                            "K_Code = :K"),
                             {{QStringLiteral("A"), QString::fromLatin1(a)},
                              {QStringLiteral("K"), QString::fromLatin1(k)}})
            .toQuantity();
    }
};

TEST_P(Kardex, TheRangeHasItsBroughtForwardTotalsAndMovementsAndTheProcedureAnswersTheSame)
{
    // For K1 in warehouse 001 the balance runs 10, 7.5, 8.5, 4.5, 3.5 over these five posts, and
    // the figures of the cases follow from that series.
    post(at(2024, 3, 25), "AV", 0, "10", "0");
    post(at(2024, 4, 1), "RE", 7, "0", "2.5");
    post(at(2024, 4, 10), "BFO", 3, "1", "0");
    post(at(2024, 4, 10), "RE", 8, "0", "4");
    post(at(2024, 5, 1), "RE", 9, "0", "1");
    post(at(2024, 4, 5), "RE", 1, "0", "9", "002"); // another warehouse
    // Same warehouse and a day inside the range, but other goods: its 9 would show in the totals
    // if the goods code were not part of the selection.
    post(at(2024, 4, 5), "AV", 0, "9", "0", "001", "K2");

    struct Case
    {
        const char* what;
        QDate az, ta;
        const char* before;
        const char* in;
        const char* out;
        int rows;
        const char* lastBalance; // empty: no rows
    };
    // In the first case 10 is brought forward, 1 comes in and 2.5 + 4 = 6.5 goes out, leaving 4.5.
    // In the second the issue of 1 April falls before the range, so 7.5 is brought forward, and
    // the issue of 1 May at ten o'clock still counts. An empty range keeps its brought forward
    // balance. Without a from-date nothing is brought forward and the first receipt counts as
    // input.
    const Case cases[] = {
        {"the middle of the movements", QDate(2024, 4, 1), QDate(2024, 4, 10), "10", "1", "6.5", 3,
         "4.5"},
        {"the last day is inclusive", QDate(2024, 4, 2), QDate(2024, 5, 1), "7.5", "1", "5", 3,
         "3.5"},
        {"a range without movements", QDate(2024, 4, 11), QDate(2024, 4, 30), "4.5", "0", "0", 0,
         ""},
        {"no from-date", QDate(), QDate(2024, 3, 31), "0", "10", "0", 1, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KardexReport r =
            BuildKardex(year(), QStringLiteral("001"), QStringLiteral("K1"), c.az, c.ta);
        EXPECT_EQ(r.MandehAzGhabl, qty(c.before));
        EXPECT_EQ(r.EdInput, qty(c.in));
        EXPECT_EQ(r.EdOutPut, qty(c.out));
        EXPECT_EQ(r.EdMandeh, qty(c.before) + qty(c.in) - qty(c.out));
        ASSERT_EQ(r.rows.size(), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(r.rows.last().Mandeh, qty(c.lastBalance));
        }

        db::StoredProc sp(year(), QStringLiteral("MandehKala"));
        sp.param(QStringLiteral("ACode")) = QStringLiteral("001");
        sp.param(QStringLiteral("KCode")) = QStringLiteral("K1");
        // With no from-date the parameter is left unset, not sent as an invalid date, and the
        // procedure must then answer 0 brought forward as BuildKardex does.
        if (c.az.isValid())
            sp.param(QStringLiteral("AzDAte")) = c.az;
        sp.param(QStringLiteral("TaDAte")) = c.ta;
        // The totals come back through in-out parameters, so they are set to zero before the call
        // and read from the same parameters after it.
        for (const char* p : {"MandehAzGhabl", "Sum_Enter", "Sum_Exit"})
            sp.param(QString::fromLatin1(p)).setInputOutput() = Quantity();
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), 0);
        EXPECT_EQ(sp.param(QStringLiteral("MandehAzGhabl")).field().toQuantity(), qty(c.before));
        EXPECT_EQ(sp.param(QStringLiteral("Sum_Enter")).field().toQuantity(), qty(c.in));
        EXPECT_EQ(sp.param(QStringLiteral("Sum_Exit")).field().toQuantity(), qty(c.out));
    }

    // The movements keep no model, colour or batch: narrowing by one is refused, not answered
    // for the whole goods.
    db::StoredProc sp(year(), QStringLiteral("MandehKala"));
    sp.param(QStringLiteral("ACode")) = QStringLiteral("001");
    sp.param(QStringLiteral("KCode")) = QStringLiteral("K1");
    sp.param(QStringLiteral("MCode")) = QStringLiteral("M1");
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), -1);
}

TEST_P(Kardex, TheRunningBalanceOfTinyMovementsIsExactAndEndsAtTheStock)
{
    // A thousand movements of a thousandth in, then three of a third out: summed in binary
    // floating point the balance drifts off the thousandths; here every step is exact.
    year().begin(false);
    // One second apart, the receipts run from 10:00:00 to 10:16:39, so the time settles their
    // order and row i can be expected to hold i + 1 thousandths.
    for (int i = 0; i < 1000; ++i)
        post(at(2024, 4, 1).addSecs(i), "AV", 0, "0.001", "0");
    for (int i = 0; i < 3; ++i)
        post(at(2024, 4, 2).addSecs(i), "RE", 10 + i, "0", "0.333");
    // A value written with more places than the column keeps counts at its three places
    // (PostgreSQL rounds it when it is stored, SQLite keeps it and the read rounds it).
    exec("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In, Kr_Out) VALUES ('K1', "
         "'001', '2024-04-03 10:00:00', 'AV', 0.0006, 0)");
    // The raw insert above did not go through the posting, so the stock is raised by hand, by the
    // rounded 0.001 and not by 0.0006; otherwise the closing comparison with stock() would fail.
    exec("UPDATE Inventory SET Mojodi = Mojodi + 0.001 WHERE A_Code = '001' AND K_Code = 'K1'");
    year().commit();

    const KardexReport r = BuildKardex(year(), QStringLiteral("001"), QStringLiteral("K1"),
                                       QDate(2024, 4, 1), QDate(2024, 4, 3));
    ASSERT_EQ(r.rows.size(), 1004);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(r.rows[i].Mandeh, Quantity::fromScaled(i + 1)) << i;
    // The three issues take 1.000 down to 0.667, 0.334 and 0.001; the hand-written 0.0006 then
    // reads as 0.001 and lifts the balance to 0.002.
    EXPECT_EQ(r.rows[1000].Mandeh, qty("0.667"));
    EXPECT_EQ(r.rows[1002].Mandeh, qty("0.001"));
    EXPECT_EQ(r.rows[1003].Vorodi, qty("0.001"));
    EXPECT_EQ(r.rows[1003].Mandeh, qty("0.002"));
    EXPECT_EQ(r.rows.last().Mandeh, r.EdMandeh);
    EXPECT_EQ(r.EdMandeh, stock());
}

// Takes BuildKardex as the reference and reads the same range through KardexPages in several
// orders and page sizes. A page has to find the balance before its first row whichever pages were
// read earlier.
TEST_P(Kardex, PagesReadInAnyOrderGiveTheWholeKardexExactly)
{
    // Movements before the range (brought forward), then 23 within it of thousandths and
    // thirds over several days, one of them behind a warehouse document.
    year().begin(false);
    post(at(2024, 3, 25), "AV", 0, "5.5", "0");
    // i / 6 spreads the rows over 1 to 4 April. Rows with i divisible by 3 bring 0.001 in and the
    // others take 0.333 out: 8 receipts and 15 issues, so 5.5 + 0.008 - 4.995 closes at 0.513.
    for (int i = 0; i < 23; ++i)
        post(at(2024, 4, 1 + i / 6).addSecs(i), i % 3 ? "RE" : "AV", 100 + i, i % 3 ? "0" : "0.001",
             i % 3 ? "0.333" : "0");
    // Document 101 is the issue of i = 1, so NuGhabz and NOTE are also compared on a row that has
    // a warehouse document.
    header("RE", 41, 101);
    year().commit();
    const QDate az(2024, 4, 1), ta(2024, 4, 30);
    const KardexReport whole =
        BuildKardex(year(), QStringLiteral("001"), QStringLiteral("K1"), az, ta);
    ASSERT_EQ(whole.rows.size(), 23);

    const auto same = [&](const KardexLine& a, const KardexLine& b, const std::string& where) {
        EXPECT_EQ(a.RowID, b.RowID) << where;
        EXPECT_EQ(a.Mandeh, b.Mandeh) << where;
        EXPECT_EQ(a.Vorodi, b.Vorodi) << where;
        EXPECT_EQ(a.Khoroji, b.Khoroji) << where;
        EXPECT_EQ(a.NuGhabz, b.NuGhabz) << where;
        EXPECT_EQ(a.NOTE, b.NOTE) << where;
        EXPECT_EQ(a.ShDate, b.ShDate) << where;
    };
    // The orders a grid reads in: the last row first (the first screen), then back to the
    // start; pages out of the middle; straight from the start.
    std::vector<std::pair<const char*, std::vector<int>>> orders;
    std::vector<int> back, stride, forward;
    for (int i = 22; i >= 0; --i)
        back.push_back(i);
    // 7 and 23 have no common divisor, so i * 7 % 23 visits each row once while jumping about: 0,
    // 7, 14, 21, 5 and so on.
    for (int i = 0; i < 23; ++i)
        stride.push_back(i * 7 % 23), forward.push_back(i);
    orders = {{"back", back}, {"stride", stride}, {"forward", forward}};
    // Size 1 puts a page boundary at each row, 5 leaves a short last page of 3 rows, 23 fits
    // exactly and 100 is larger than the range.
    for (int pageSize : {1, 5, 23, 100}) {
        for (const auto& [name, order] : orders) {
            KardexPages pages(year(), QStringLiteral("001"), QStringLiteral("K1"), az, ta,
                              pageSize);
            ASSERT_EQ(pages.size(), 23);
            EXPECT_EQ(pages.totals().MandehAzGhabl, qty("5.5"));
            EXPECT_EQ(pages.totals().EdMandeh, whole.EdMandeh);
            for (int row : order)
                same(pages.at(row), whole.rows[row],
                     std::string(name) + " page " + std::to_string(pageSize) + " row " +
                         std::to_string(row));
        }
    }
    // The first screen reads one page.
    KardexPages first(year(), QStringLiteral("001"), QStringLiteral("K1"), az, ta, 5);
    EXPECT_EQ(first.at(22).Mandeh, whole.EdMandeh);
    // The last row's balance was right after a single page, so it did not take loading the earlier
    // ones.
    EXPECT_EQ(first.pagesRead(), 1);

    // A movement written after the count stays out of this computation's pages.
    post(at(2024, 4, 2), "AV", 0, "9", "0");
    // The late movement falls in the middle of the range and would add a 24th row and raise the
    // balances after it by 9. Pages not loaded before that write must still give the 23 counted
    // rows.
    const QVector<KardexLine> all = first.all();
    ASSERT_EQ(all.size(), 23);
    for (int i = 0; i < 23; ++i)
        same(all[i], whole.rows[i], "all row " + std::to_string(i));
    EXPECT_EQ(first.at(0).Mandeh, whole.rows[0].Mandeh);
}

// Reads the movements one level below the report to see which number field a kind fills: NuGhabz
// for the sale, NubFO for BFO and NuKH for KH.
TEST_P(Kardex, EachMovementNamesItsDocumentAndItsDay)
{
    // A counter sale through the shared posting: its warehouse issue document.
    database::StockMovement sale;
    sale.A_Code = QStringLiteral("001");
    sale.K_Code = QStringLiteral("K1");
    sale.kind = QStringLiteral("RE");
    sale.docKind = QStringLiteral("RE");
    sale.out = qty("2");
    sale.docNu = 41;
    // Unlike post(), this posting also writes the issue document in H_Ghabz, which the check below
    // looks up by its kind and Doc_Nu.
    database::PostRetailStock(year(), 17, 41, at(2024, 3, 20), {sale});
    post(at(2024, 3, 21), "BFO", 5, "1", "0");
    post(at(2024, 3, 22), "KH", 6, "4", "0");

    const QVector<database::KardexMovement> rows = database::Kardex_Kala(
        year(), QStringLiteral("001"), QStringLiteral("K1"), QDate(), QDate());
    ASSERT_EQ(rows.size(), 3);
    // The number is that of the issue document the sale wrote (the editor opens it by it).
    EXPECT_EQ(rows[0].NuGhabz, Query::scalar(year(), QStringLiteral("SELECT NuGhabz FROM H_Ghabz "
                                                                    "WHERE Kr_Kind = 'RE' AND "
                                                                    "Doc_Nu = 41"))
                                   .toInt());
    // The equality above would also hold if both sides were 0, so the number has to be a real one.
    EXPECT_GT(rows[0].NuGhabz, 0);
    EXPECT_EQ(rows[0].NOTE, QStringLiteral("حواله فروش خرده شماره 41"));
    EXPECT_EQ(rows[0].ShDate, QStringLiteral("1403/01/01"));
    // Type is false on a row that takes goods out and true on one that brings them in.
    EXPECT_FALSE(rows[0].Type);
    EXPECT_EQ(rows[1].NubFO, 5);
    EXPECT_TRUE(rows[1].Type);
    EXPECT_EQ(rows[2].NuKH, 6);
    EXPECT_EQ(rows[2].NuGhabz, 0);
}

TEST(KardexCell, TheFocusedColumnChoosesTheDocument)
{
    // This row carries both a purchase number and a receipt number, so the column alone decides
    // between them.
    KardexLine purchase;
    purchase.NuKH = 6;
    purchase.NuGhabz = 12;
    purchase.Vorodi = Quantity::fromWhole(4);
    KardexLine issue;
    issue.NuGhabz = 13;
    issue.Khoroji = Quantity::fromWhole(1);
    KardexLine still; // a warehouse document row that moves nothing
    still.NuGhabz = 14;
    struct Case
    {
        const char* what;
        const KardexLine& row;
        int column;
        KardexDocKind kind;
        int number;
    };
    // A number column opens that number's document, and a 0 there opens nothing although the row
    // has a receipt. The description, document and balance columns lead to the warehouse document:
    // a receipt when the row has Vorodi, an issue when it has Khoroji. With neither, the number 14
    // is not enough.
    const Case cases[] = {
        {"the purchase number", purchase, ColNuKH, KardexDocKind::Purchase, 6},
        {"a sale number of 0 opens nothing", purchase, ColNuFO, KardexDocKind::None, 0},
        {"the description opens the receipt", purchase, ColNote, KardexDocKind::Receipt, 12},
        {"the document column of an issue", issue, ColNuGhabz, KardexDocKind::Issue, 13},
        {"the balance column of an issue", issue, ColMandeh, KardexDocKind::Issue, 13},
        {"a row moving nothing", still, ColNuGhabz, KardexDocKind::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KardexDoc d = KardexCellDocument(c.row, c.column);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.number, c.number);
    }
}

TEST(KardexFromDate, ThreeGregorianMonthsBackShownSolar)
{
    struct Case
    {
        QDate today;
        const char* from;
    };
    // The months are taken off the Gregorian date and the result is then written in solar form. 31
    // May 2024 is 1403/03/11, so going back in solar months would give 1402/12/11 instead of the
    // 10th.
    const Case cases[] = {
        {QDate(2024, 5, 31), "1402/12/10"}, // 29 February: the Gregorian month's last day
        {QDate(2025, 1, 15), "1403/07/24"},
        {QDate(2024, 6, 20), "1403/01/01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KardexFromDateOfStockRow(c.today), QString::fromLatin1(c.from))
            << qPrintable(c.today.toString(Qt::ISODate));
}

TEST_P(Kardex, TheStockLeavesOutWarehousesFrom900AndCountsBoxes)
{
    post(at(2024, 4, 1), "AV", 0, "10", "0", "001");
    post(at(2024, 4, 1), "RE", 1, "0", "2", "899");
    post(at(2024, 4, 1), "AV", 0, "5", "0", "900");
    post(at(2024, 4, 1), "AV", 0, "5", "0", "950");
    exec("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('002', 'K1', 0)");
    exec("INSERT INTO AnbarPart (A_Code, AP_Name) VALUES ('001', 'قفسه الف')");
    // AnbarPart has a single row here, so MAX(AP_ID) is the one just inserted, whatever id the
    // engine gave it.
    exec("UPDATE Inventory SET AP_ID = (SELECT MAX(AP_ID) FROM AnbarPart) WHERE A_Code = '001'");
    // M1 lies in 001 and in 900, and the batch below in 950 alone, so the one model row and the
    // empty expiry list show that the limit holds at the detail levels too.
    exec("INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) VALUES ('001', 'K1', "
         "'M1', 4), ('900', 'K1', 'M1', 5)");
    exec("INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, Exp_ShDate, Mojodi) VALUES "
         "('950', 'K1', 'B1', '1404/01/01', 5)");

    // Joins code and stock in the order given, so comparing the lists checks the sort by warehouse
    // code as well.
    const auto codes = [](const QVector<GoodsStockRow>& rows) {
        QStringList out;
        for (const GoodsStockRow& r : rows)
            out << r.A_Code + u' ' + r.Mojodi.toString();
        return out;
    };
    const QVector<GoodsStockRow> all = ReadGoodsStock(year(), QStringLiteral("K1"), false);
    EXPECT_EQ(codes(all), (QStringList{"001 10", "002 0", "899 -2"}));
    // With true the zero row and the negative row both go: the flag keeps stock above zero, not
    // stock other than zero.
    EXPECT_EQ(codes(ReadGoodsStock(year(), QStringLiteral("K1"), true)), QStringList{"001 10"});
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all[0].AP_Name, QStringLiteral("قفسه الف"));
    ASSERT_TRUE(all[0].NuBox.has_value());
    EXPECT_EQ(all[0].NuBox->toFixed(2), QStringLiteral("3.34"));
    EXPECT_EQ(ReadGoodsStockDetail(year(), QStringLiteral("K1"), StockLevel::ModelColour).size(),
              1);
    EXPECT_TRUE(ReadGoodsStockDetail(year(), QStringLiteral("K1"), StockLevel::Expiry).isEmpty());

    // A goods without a box size shows no box count.
    post(at(2024, 4, 1), "AV", 0, "7", "0", "001", "K2");
    const QVector<GoodsStockRow> k2 = ReadGoodsStock(year(), QStringLiteral("K2"), false);
    ASSERT_EQ(k2.size(), 1);
    EXPECT_FALSE(k2[0].NuBox.has_value());
}

TEST(StockInBoxes, TwoDecimalsRoundedUpward)
{
    struct Case
    {
        const char* mojodi;
        const char* box;
        const char* shown; // empty: no count
    };
    // Rounding goes toward the larger number and not away from zero: 3.333 becomes 3.34 but -3.333
    // becomes -3.33. 1 / 0.333 = 3.003 gives 3.01, while an exact 3 stays 3.00. A box size of zero
    // or below gives no count.
    const Case cases[] = {
        {"10", "3", "3.34"},   {"12", "4", "3.00"}, {"1", "0.333", "3.01"},
        {"-10", "3", "-3.33"}, {"5", "0", ""},      {"5", "-1", ""},
    };
    for (const Case& c : cases) {
        const std::optional<Currency> b = StockInBoxes(qty(c.mojodi), qty(c.box));
        // A missing count becomes a null QString, which Qt compares equal to the empty text of the
        // case.
        EXPECT_EQ(b ? b->toFixed(2) : QString(), QString::fromLatin1(c.shown))
            << c.mojodi << " / " << c.box;
    }
}

TEST_P(Kardex, TheShortageOfADocumentsDeleteOrCorrectionAgainstTheStock)
{
    exec("UPDATE KalaId SET CtrMojodi = 1");
    // Receipt 5 brought 10 in, of which 6 were sold since; issue 8 took 2 out.
    post(at(2024, 4, 1), "RS", 5, "10", "0");
    header("RS", 5, 5);
    post(at(2024, 4, 2), "RE", 30, "0", "6");
    post(at(2024, 4, 3), "HV", 8, "0", "2");
    const qint64 issueId = header("HV", 8, 8);
    ASSERT_EQ(stock(), qty("2"));
    // The working copy of a correction.
    exec("INSERT INTO TmpHFactor (Id) VALUES (900)");
    // Replaces the line of working copy 900, so the quantities of successive cases do not add up.
    const auto copy = [this](const char* q) {
        exec("DELETE FROM TmpDFactor WHERE Id = 900");
        exec(QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1) VALUES (900, "
                            "'001', 'K1', %1)")
                 .arg(QLatin1String(q)));
    };
    // Answers one text per row with the named columns in the order asked. Names and the goods code
    // are read as text and the rest as quantities, so another text column needs adding to the
    // condition.
    const auto listOf = [this](const char* function, int doc, const char* columns) {
        QStringList out;
        for (const db::Row& r :
             ReadDocumentShortage(year(), QString::fromLatin1(function), 900, doc)) {
            QStringList v;
            for (const QString& c : QString::fromLatin1(columns).split(u' '))
                v << (c.contains(u"Name") || c == u"K_Code" ? r[c].toString()
                                                            : r[c].toQuantity().toString());
            out << v.join(u' ');
        }
        return out;
    };
    // Deleting the receipt takes its 10 out of a stock of 2.
    EXPECT_EQ(listOf("LessK_OD_ResidAnbar", 5, "Less requestToDel Mojodi K_Code"),
              QStringList{"8 10 2 K1"});
    struct Case
    {
        const char* what;
        const char* function;
        int doc;
        const char* copyQty;
        QStringList expected; // Kasry New_Factor Koll_Mojodi Del_Factor Mojodi
    };
    // Koll_Mojodi is the stock with the old document undone: 2 - 10 = -8 for the receipt, 2 + 2 =
    // 4 for the issue. A receipt of 3 ends at -5, a shortage of 5, and one of 8 ends at 0. An
    // issue of 5 exceeds 4 by 1, and one of 4 uses it up. Ending at exactly 0 is no shortage.
    const Case cases[] = {
        {"a receipt corrected down below what was sold", "LessK_OC_R", 5, "3", {"5 3 -8 10 2"}},
        {"a receipt corrected to what keeps the stock", "LessK_OC_R", 5, "8", {}},
        {"an issue corrected up beyond the stock", "LessK_OC_H", 8, "5", {"1 5 4 2 2"}},
        {"an issue corrected within the stock", "LessK_OC_H", 8, "4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        copy(c.copyQty);
        EXPECT_EQ(listOf(c.function, c.doc, "Kasry New_Factor Koll_Mojodi Del_Factor Mojodi"),
                  c.expected);
    }
    // Without stock control nothing is short.
    exec("UPDATE KalaId SET CtrMojodi = 0");
    EXPECT_TRUE(
        ReadDocumentShortage(year(), QStringLiteral("LessK_OD_ResidAnbar"), 0, 5).isEmpty());
    exec("UPDATE KalaId SET CtrMojodi = 1");

    // The model level of an issue: its tracking rows and the copy's models.
    exec("INSERT INTO Model (M_Code, M_Name) VALUES ('M1', 'طرح یک')");
    // The stock of M1 is 1 and the issue had taken 2, so 3 are there without it; the copy's 4 is 1
    // too many.
    exec("INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) VALUES ('001', 'K1', "
         "'M1', 1)");
    exec(QStringLiteral("INSERT INTO M_Havaleh (ID_Havaleh, Havaleh_RowID, A_Code, K_Code, "
                        "M_Code, Qty) VALUES (%1, 1, '001', 'K1', 'M1', 2)")
             .arg(issueId));
    exec("INSERT INTO Tmp_Model (TmpHeader_id, A_Code, K_Code, Val, Qty) VALUES (900, '001', "
         "'K1', 'M1', 4)");
    EXPECT_EQ(listOf("LessM_OC_H", 8, "Kasry New_Factor Koll_Mojodi Del_Factor M_Name"),
              QStringList{QStringLiteral("1 4 3 2 طرح یک")});

    // The kinds the names stand for; a name of a document this system keeps no table of is
    // none.
    const auto kindOf = [](const char* f) {
        const auto k = DocumentShortageFunctionOf(QString::fromLatin1(f));
        return k ? int(k->kind) : -1;
    };
    EXPECT_EQ(kindOf("LessK_OD_ResidAnbar"), int(LK_OnDel));
    EXPECT_EQ(kindOf("LessS_OD_ResidAnbar"), int(LS_OnDel));
    EXPECT_EQ(kindOf("LessE_OC_R"), int(LE_OnCorrection));
    EXPECT_EQ(kindOf("LessC_OC_H"), int(LC_OnCorrection));
    EXPECT_EQ(kindOf("LessK_OC_KH"), -1);
    // The whole name has to match: text after a known name makes it unknown and is not cut off.
    EXPECT_EQ(kindOf("LessK_OC_H; DROP TABLE Kardex"), -1);
}

} // namespace

// Runs the TEST_P bodies of this fixture per engine; without it they would compile but not run.
// The plain TEST cases use no database and do not depend on it.
TAVRIK_INSTANTIATE_DB_TEST(Kardex);
