// Demo data of line tracking: a goods item sold by batch (two batches with their production
// and expiry dates) and one sold by serial number (five serials in stock). Their stock is
// opening stock as any goods item's: a line of the year's opening receipt with its movement,
// and the receipt's batch and serial rows the tracking stock follows.
#include "common/Clock.h"
#include "common/Money.h"
#include "common/SolarCalendar.h"
#include "database/Demo.h"
#include "database/demo/GoodsDemo.h"
#include "database/demo/TrackingDemo.h"
#include "database/procedures/opening_stock.h"
#include "database/procedures/posting_tracking.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace tavrik::database {

using db::Query;

namespace {

// A working header of no invoice: the demo's batches and serials pass through the working
// tracking tables under it, as an opening stock entry's do, and are gone afterwards.
constexpr qint64 kDemoWorkingHeader = -7200;
constexpr qint64 kDemoWorkingRow = 1;

// The goods item with its warehouse row, and its stock as a line of the year's opening receipt
// carrying the batches or serials waiting under the demo's working header.
void trackedGoods(db::Connection& y, const QString& code, const QString& name, bool batches,
                  Currency sale, Quantity stock)
{
    const Currency purchase = Currency::fromRials(sale.whole() * 8 / 10);
    Query(y, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, K_CodeFani, "
                            "Barcode, Active, VisibilityOnFactorSearch, K_PrKH, K_PrFo, K_PrRe, "
                            "HasTax, TaxRate, DutyRate, U_Code1, Point_Flag, K_GI, M_Code, "
                            "K_Class, K_Type, Karmozd_Per, K_CreateDate, Exp_Flag, Serial_Flag) "
                            "VALUES (:C, :N, :C, :F, :B, 1, 1, :Kh, :Fo, :Fo, 0, 0, 0, 1, 0, "
                            "'01', :M, 'P', 'GO', 0, :D, :E, :S)"))
        .bind(QStringLiteral("M"), DemoMakerCode)
        .bind(QStringLiteral("C"), code)
        .bind(QStringLiteral("N"), name)
        .bind(QStringLiteral("F"), QString(QStringLiteral("T-") + code))
        .bind(QStringLiteral("B"), Ean13(DemoMakerCode + code))
        .bind(QStringLiteral("Kh"), purchase)
        .bind(QStringLiteral("Fo"), sale)
        .bind(QStringLiteral("D"), Clock::now())
        .bind(QStringLiteral("E"), batches ? 1 : 0)
        .bind(QStringLiteral("S"), batches ? 0 : 1)
        .exec();
    Query(y, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, L_P_Kharid, L_P_Forosh) "
                            "VALUES ('001', :K, :Kh, :Fo)"))
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("Kh"), purchase)
        .bind(QStringLiteral("Fo"), sale)
        .exec();
    const OpeningLine line = PostOpeningStockLine(y, QStringLiteral("001"), code, stock, Quantity(),
                                                  purchase, Clock::now().addDays(-1));
    CountOpeningReceiptLines(y, line.receipt);
    PostTracking(
        y, kDemoWorkingHeader,
        {TrackedLine{kDemoWorkingRow, line.receipt, line.row, QStringLiteral("001"), code, stock}},
        TrackingSide::Receipt);
}

void clearWorkingRows(db::Connection& y)
{
    for (const char* t : {"Tmp_Exp", "Tmp_Serial"})
        Query(y, QStringLiteral("DELETE FROM %1 WHERE TmpHeader_id = :H").arg(QLatin1String(t)))
            .bind(QStringLiteral("H"), qlonglong(kDemoWorkingHeader))
            .exec();
}

} // namespace

void AddDemoTrackedGoods(db::Connection& y)
{
    if (Query::scalar(y, QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = :K"),
                      {{QStringLiteral("K"), QString::fromLatin1(kDemoBatchGoods)}})
            .toInt() > 0)
        return;
    const QString batchGoods = QString::fromLatin1(kDemoBatchGoods);
    const QString serialGoods = QString::fromLatin1(kDemoSerialGoods);
    db::Transaction t(y);
    clearWorkingRows(y);
    // Two batches of the vitamins, the nearer expiry first.
    const QDate today = Clock::today();
    const struct
    {
        const char* batch;
        int madeMonthsAgo, expiresInMonths;
        int stock;
    } batches[] = {{"VC-1403-01", 6, 10, 25}, {"VC-1403-02", 2, 20, 15}};
    int batchStock = 0;
    for (const auto& b : batches) {
        const QDate made = today.addMonths(-b.madeMonthsAgo);
        const QDate expires = today.addMonths(b.expiresInMonths);
        Query(y, QStringLiteral("INSERT INTO Tmp_Exp (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                "K_Code, Val, BatchNo, Manu_Date, Manu_Shdate, Exp_Date, "
                                "Exp_ShDate, Qty) VALUES (:H, :R, '001', :K, :B, :B, :MD, :MS, "
                                ":ED, :ES, :Q)"))
            .bind(QStringLiteral("H"), qlonglong(kDemoWorkingHeader))
            .bind(QStringLiteral("R"), qlonglong(kDemoWorkingRow))
            .bind(QStringLiteral("K"), batchGoods)
            .bind(QStringLiteral("B"), QString::fromLatin1(b.batch))
            .bind(QStringLiteral("MD"), made.startOfDay())
            .bind(QStringLiteral("MS"), DateTimeToSolarText(made))
            .bind(QStringLiteral("ED"), expires.startOfDay())
            .bind(QStringLiteral("ES"), DateTimeToSolarText(expires))
            .bind(QStringLiteral("Q"), Quantity::fromWhole(b.stock))
            .exec();
        batchStock += b.stock;
    }
    trackedGoods(y, batchGoods, QStringLiteral("قرص ویتامین ث ۵۰ عددی"), true,
                 Currency::fromRials(850000), Quantity::fromWhole(batchStock));
    clearWorkingRows(y);
    // Five telephones, each with a year's warranty from the day it came in.
    constexpr int kTelephones = 5;
    for (int i = 1; i <= kTelephones; ++i) {
        const QString serial = QStringLiteral("TEL-%1").arg(i, 4, 10, QLatin1Char('0'));
        Query(y, QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                "K_Code, Val, SerialNu, BWar, EWar, Qty) VALUES (:H, :R, '001', "
                                ":K, :S, :S, :B, :E, 1)"))
            .bind(QStringLiteral("H"), qlonglong(kDemoWorkingHeader))
            .bind(QStringLiteral("R"), qlonglong(kDemoWorkingRow))
            .bind(QStringLiteral("K"), serialGoods)
            .bind(QStringLiteral("S"), serial)
            .bind(QStringLiteral("B"), DateTimeToSolarText(today))
            .bind(QStringLiteral("E"), DateTimeToSolarText(today.addDays(365)))
            .exec();
    }
    trackedGoods(y, serialGoods, QStringLiteral("گوشی تلفن رومیزی"), false,
                 Currency::fromRials(12500000), Quantity::fromWhole(kTelephones));
    clearWorkingRows(y);
    t.commit();
}

} // namespace tavrik::database

namespace {

REGISTER_DEMO_STEP(7200, "line tracking: a goods sold by batch and one by serial number",
                   [](tavrik::database::DemoContext& c) {
                       tavrik::database::AddDemoTrackedGoods(c.year);
                   });

} // namespace
