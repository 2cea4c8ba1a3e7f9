// Demo data of line tracking: a goods item sold by batch (two batches with their production
// and expiry dates) and one sold by serial number (five serials in stock).
#include "common/Clock.h"
#include "common/Money.h"
#include "common/SolarCalendar.h"
#include "database/Demo.h"
#include "database/demo/GoodsDemo.h"
#include "database/demo/TrackingDemo.h"
#include "platform/db/Query.h"

namespace tavrik::database {

using db::Query;

namespace {

void trackedGoods(db::Connection& y, const QString& code, const QString& name, bool batches,
                  Currency sale, Quantity stock)
{
    Query(y, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, K_CodeFani, "
                            "Barcode, Active, VisibilityOnFactorSearch, K_PrKH, K_PrFo, K_PrRe, "
                            "HasTax, TaxRate, DutyRate, U_Code1, Point_Flag, K_GI, M_Code, "
                            "K_Class, K_Type, Karmozd_Per, K_CreateDate, Exp_Flag, Serial_Flag) "
                            "VALUES (:C, :N, :C, :F, :B, 1, 1, :Kh, :Fo, :Fo, 0, 0, 0, 1, 0, "
                            "'01', '01', 'P', 'GO', 0, :D, :E, :S)"))
        .bind(QStringLiteral("C"), code)
        .bind(QStringLiteral("N"), name)
        .bind(QStringLiteral("F"), QString(QStringLiteral("T-") + code))
        .bind(QStringLiteral("B"), Ean13(QStringLiteral("62600000") + code))
        .bind(QStringLiteral("Kh"), Currency::fromRials(sale.whole() * 8 / 10))
        .bind(QStringLiteral("Fo"), sale)
        .bind(QStringLiteral("D"), Clock::now())
        .bind(QStringLiteral("E"), batches ? 1 : 0)
        .bind(QStringLiteral("S"), batches ? 0 : 1)
        .exec();
    Query(y, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi, L_P_Kharid, "
                            "L_P_Forosh) VALUES ('001', :K, :Q, :Kh, :Fo)"))
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("Q"), stock)
        .bind(QStringLiteral("Kh"), Currency::fromRials(sale.whole() * 8 / 10))
        .bind(QStringLiteral("Fo"), sale)
        .exec();
    Query(y, QStringLiteral("INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In, "
                            "Kr_Price) VALUES (:K, '001', :D, 'AV', :Q, :P)"))
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("D"), Clock::now().addDays(-1))
        .bind(QStringLiteral("Q"), stock)
        .bind(QStringLiteral("P"), Currency::fromRials(sale.whole() * 8 / 10))
        .exec();
    Query(y, QStringLiteral("UPDATE KalaId SET All_Inventory = :Q WHERE K_Code = :K"))
        .bind(QStringLiteral("Q"), stock)
        .bind(QStringLiteral("K"), code)
        .exec();
}

} // namespace

void AddDemoTrackedGoods(db::Connection& y)
{
    if (Query::scalar(y, QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = :K"),
                      {{QStringLiteral("K"), QString::fromLatin1(kDemoBatchGoods)}})
            .toInt() > 0)
        return;
    trackedGoods(y, QString::fromLatin1(kDemoBatchGoods), QStringLiteral("قرص ویتامین ث ۵۰ عددی"),
                 true, Currency::fromRials(850000), Quantity::fromWhole(40));
    trackedGoods(y, QString::fromLatin1(kDemoSerialGoods), QStringLiteral("گوشی تلفن رومیزی"),
                 false, Currency::fromRials(12500000), Quantity::fromWhole(5));
    // Two batches of the vitamins, the nearer expiry first.
    const QDate today = Clock::today();
    const struct
    {
        const char* batch;
        int madeMonthsAgo, expiresInMonths;
        int stock;
    } batches[] = {{"VC-1403-01", 6, 10, 25}, {"VC-1403-02", 2, 20, 15}};
    for (const auto& b : batches) {
        const QDate made = today.addMonths(-b.madeMonthsAgo);
        const QDate expires = today.addMonths(b.expiresInMonths);
        Query(y, QStringLiteral("INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, Manu_Date, "
                                "Manu_Shdate, Exp_Date, Exp_ShDate, Mojodi) VALUES ('001', :K, "
                                ":B, :MD, :MS, :ED, :ES, :Q)"))
            .bind(QStringLiteral("K"), QString::fromLatin1(kDemoBatchGoods))
            .bind(QStringLiteral("B"), QString::fromLatin1(b.batch))
            .bind(QStringLiteral("MD"), made.startOfDay())
            .bind(QStringLiteral("MS"), DateTimeToSolarText(made))
            .bind(QStringLiteral("ED"), expires.startOfDay())
            .bind(QStringLiteral("ES"), DateTimeToSolarText(expires))
            .bind(QStringLiteral("Q"), Quantity::fromWhole(b.stock))
            .exec();
    }
    // Five telephones, each with a year's warranty from the day it came in.
    for (int i = 1; i <= 5; ++i)
        Query(y, QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, BWar, EWar, "
                                "Mojodi) VALUES ('001', :K, :S, :B, :E, 1)"))
            .bind(QStringLiteral("K"), QString::fromLatin1(kDemoSerialGoods))
            .bind(QStringLiteral("S"), QStringLiteral("TEL-%1").arg(i, 4, 10, QLatin1Char('0')))
            .bind(QStringLiteral("B"), DateTimeToSolarText(today))
            .bind(QStringLiteral("E"), DateTimeToSolarText(today.addDays(365)))
            .exec();
}

} // namespace tavrik::database

namespace {

REGISTER_DEMO_STEP(7200, "line tracking: a goods sold by batch and one by serial number",
                   [](tavrik::database::DemoContext& c) {
                       tavrik::database::AddDemoTrackedGoods(c.year);
                   });

} // namespace
