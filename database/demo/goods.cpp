// The demo shop: units, two goods groups, a maker, about thirty goods with barcodes, user
// codes, seven prices and tax rates, three weighed goods, one service, opening stock in the
// central warehouse (lines of the year's opening receipt), one retail discount rule and a customer
// with a credit limit. Also the generator of many goods for `tavrik-admin add-goods`.
#include "common/Clock.h"
#include "database/Demo.h"
#include "database/demo/GoodsDemo.h"
#include "database/procedures/opening_stock.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::db::Query;

namespace tavrik::database {

// Weights the digits 1, 3, 1, 3… from the left and answers what brings the sum up to the next
// multiple of ten. For 626000000001 the sum is 6 + 2*3 + 6 + 1*3 = 21, so the digit is 9.
int Ean13CheckDigit(const QString& twelveDigits)
{
    if (twelveDigits.size() != 12)
        return -1;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar ch = twelveDigits.at(i);
        // Only the ASCII digits pass. Persian digits such as ۱ are digits to Unicode too, but the
        // subtraction below would give them a wrong value, so they answer -1.
        if (ch < u'0' || ch > u'9')
            return -1;
        sum += (ch.unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

// Expects exactly twelve digits, as the check result is not looked at here. Both callers in this
// file pad to that length: the maker's eight digits with a four-digit sequence, or "20" with a
// ten-digit number.
QString Ean13(const QString& twelveDigits)
{
    return twelveDigits + QString::number(Ean13CheckDigit(twelveDigits));
}

namespace {

const QString kWarehouse = QStringLiteral("001");

// One row of the demo table below. The position of a row decides its goods code (the first is
// 0001), and the discount rule in AddDemoShop names goods by these codes, so new rows belong at
// the end.
struct DemoGoods
{
    const char* name;
    // A GI_Code that AddDemoShop inserts before the goods, 01 or 02.
    const char* group;
    // A U_Code1 from ensureBasics: 1 piece, 2 kilogram, 3 pack.
    int unit;
    std::int64_t purchase;
    std::int64_t sale;
    std::int64_t retail;
    int taxRate; // 0: no tax
    int dutyRate;
    // Sets Point_Flag, leaves the barcode empty and switches the technical code to five plain
    // digits.
    bool weighed;
    // Kept as text so that fractions such as 250.5 reach Quantity::parse without passing through
    // floating point.
    const char* stock;
};

// Prices in rials. Weighed goods are priced per kilogram.
const DemoGoods kGoods[] = {
    {"شیر کم چرب یک لیتری", "01", 1, 380000, 420000, 450000, 0, 0, false, "120"},
    {"ماست پرچرب ۹۰۰ گرمی", "01", 1, 520000, 575000, 610000, 0, 0, false, "80"},
    {"پنیر سفید ۴۰۰ گرمی", "01", 1, 610000, 680000, 720000, 9, 1, false, "60"},
    {"کره حیوانی ۱۰۰ گرمی", "01", 1, 690000, 760000, 800000, 9, 1, false, "45"},
    {"دوغ گازدار ۱.۵ لیتری", "01", 1, 310000, 345000, 370000, 9, 1, false, "90"},
    {"برنج ایرانی درجه یک", "01", 2, 1650000, 1800000, 1950000, 0, 0, true, "250.5"},
    {"پنیر لیقوان فله", "01", 2, 2400000, 2650000, 2800000, 9, 1, true, "35.25"},
    {"پسته اکبری", "01", 2, 9800000, 10800000, 11500000, 9, 1, true, "18.75"},
    {"روغن آفتابگردان ۱.۵ لیتری", "01", 1, 1250000, 1380000, 1450000, 9, 1, false, "70"},
    {"قند شکسته ۷۰۰ گرمی", "01", 3, 420000, 465000, 495000, 9, 1, false, "55"},
    {"چای ایرانی ۴۵۰ گرمی", "01", 3, 1400000, 1540000, 1650000, 9, 1, false, "40"},
    {"ماکارونی ۷۰۰ گرمی", "01", 3, 330000, 365000, 390000, 9, 1, false, "100"},
    {"رب گوجه فرنگی ۸۰۰ گرمی", "01", 1, 560000, 620000, 660000, 9, 1, false, "65"},
    {"تن ماهی ۱۸۰ گرمی", "01", 1, 640000, 705000, 750000, 9, 1, false, "85"},
    {"نان تست سبوس دار", "01", 3, 250000, 280000, 300000, 0, 0, false, "30"},
    {"عسل طبیعی ۵۰۰ گرمی", "01", 1, 2100000, 2320000, 2450000, 9, 1, false, "25"},
    {"آب معدنی ۱.۵ لیتری", "01", 1, 90000, 105000, 115000, 9, 1, false, "200"},
    {"بیسکویت ساقه طلایی", "01", 3, 120000, 135000, 145000, 9, 1, false, "150"},
    {"مایع ظرفشویی ۷۵۰ گرمی", "02", 1, 410000, 455000, 485000, 9, 1, false, "60"},
    {"پودر لباسشویی ۵۰۰ گرمی", "02", 3, 590000, 650000, 690000, 9, 1, false, "50"},
    {"شامپو بچه ۲۰۰ میلی لیتری", "02", 1, 730000, 805000, 860000, 9, 1, false, "35"},
    {"صابون گلیسیرینه", "02", 1, 150000, 168000, 180000, 9, 1, false, "120"},
    {"خمیر دندان ۱۰۰ گرمی", "02", 1, 480000, 530000, 565000, 9, 1, false, "70"},
    {"دستمال کاغذی ۱۰۰ برگ", "02", 3, 260000, 290000, 310000, 9, 1, false, "140"},
    {"مسواک متوسط", "02", 1, 210000, 235000, 250000, 9, 1, false, "90"},
    {"سفید کننده ۴ لیتری", "02", 1, 620000, 685000, 730000, 9, 1, false, "40"},
    {"دستکش یکبار مصرف", "02", 3, 340000, 375000, 400000, 9, 1, false, "60"},
    {"کیسه زباله رول", "02", 3, 190000, 210000, 225000, 9, 1, false, "110"},
    {"اسپری خوشبو کننده هوا", "02", 1, 870000, 960000, 1020000, 9, 1, false, "30"},
    {"باتری قلمی دوتایی", "02", 3, 280000, 310000, 335000, 9, 1, false, "75"},
};

// Further sale prices: retail less 2, 4, 5 and 7 percent, in whole thousands of rials.
Currency listPrice(std::int64_t retail, int percentOff)
{
    // Multiplies before dividing so that the percentage isn't lost to integer division. Both steps
    // cut off downwards: 450000 less 7 percent is 418500, which becomes 418000.
    const std::int64_t v = retail * (100 - percentOff) / 100;
    return Currency::fromRials(v / 1000 * 1000);
}

// Writes the KalaId row for both the demo shop and the generator. The purchase, sale and retail
// prices are neighbouring arguments of one type, so the compiler won't notice a swap; the array
// reference does make it insist on exactly four further prices.
void insertGoods(db::Connection& y, const QString& code, const QString& userCode,
                 const QString& fani, const QString& barcode, const QString& name,
                 const QString& group, int unit, Currency purchase, Currency sale, Currency retail,
                 const Currency (&further)[4], int taxRate, int dutyRate, bool weighed)
{
    Query(y, QStringLiteral(
                 "INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, K_CodeFani, Barcode, Active, "
                 "VisibilityOnFactorSearch, K_PrKH, K_PrFo, K_PrRe, P_Fo2, P_Fo3, P_Fo4, P_Fo5, "
                 "HasTax, TaxRate, DutyRate, K_TaxCode, U_Code1, Point_Flag, K_GI, M_Code, "
                 "K_Class, K_Type, Karmozd_Per, K_CreateDate) VALUES (:C, :N, :U, :F, :B, 1, 1, "
                 ":Kh, :Fo, :Re, :F2, :F3, :F4, :F5, :HT, :TR, :DR, :TC, :Un, :PF, :G, :M, 'P', "
                 "'GO', :KP, :D)"))
        .bind(QStringLiteral("C"), code)
        .bind(QStringLiteral("N"), name)
        .bind(QStringLiteral("U"), userCode)
        .bind(QStringLiteral("F"), fani)
        .bind(QStringLiteral("B"), barcode)
        .bind(QStringLiteral("Kh"), purchase)
        .bind(QStringLiteral("Fo"), sale)
        .bind(QStringLiteral("Re"), retail)
        .bind(QStringLiteral("F2"), further[0])
        .bind(QStringLiteral("F3"), further[1])
        .bind(QStringLiteral("F4"), further[2])
        .bind(QStringLiteral("F5"), further[3])
        .bind(QStringLiteral("HT"), taxRate > 0 ? 1 : 0)
        .bind(QStringLiteral("TR"), Currency::fromRials(taxRate))
        .bind(QStringLiteral("DR"), Currency::fromRials(dutyRate))
        .bind(QStringLiteral("TC"),
              taxRate > 0 ? QStringLiteral("2710000") + barcode.right(6) : QString())
        .bind(QStringLiteral("Un"), unit)
        .bind(QStringLiteral("PF"), weighed ? 1 : 0)
        .bind(QStringLiteral("G"), group)
        .bind(QStringLiteral("M"), DemoMakerCode)
        // Not sold on commission: a line of such goods would need its seller.
        .bind(QStringLiteral("KP"), Currency())
        .bind(QStringLiteral("D"), Clock::now())
        .exec();
}

// The warehouse row with its last prices, and a stock not zero as the opening stock: a line of
// the year's opening receipt with its movement, as the opening stock entry writes it (without
// the voucher's articles). Answers the opening receipt, 0 for no stock.
qint64 openingStock(db::Connection& y, const QString& A_Code, const QString& code, Quantity stock,
                    Currency purchase, Currency sale, const QDateTime& when)
{
    // Written before the stock is looked at, so goods without stock still get their warehouse row
    // and last prices.
    Query(y, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, L_P_Kharid, L_P_Forosh) "
                            "VALUES (:A, :K, :Kh, :Fo)"))
        .bind(QStringLiteral("A"), A_Code)
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("Kh"), purchase)
        .bind(QStringLiteral("Fo"), sale)
        .exec();
    // The callers read 0 as "no receipt touched" and then have no lines to count for it.
    if (stock.isZero())
        return 0;
    // Posts the line only. Bringing the receipt's line count up to date is left to the caller, who
    // does it once after a run of goods through CountOpeningReceiptLines.
    return PostOpeningStockLine(y, A_Code, code, stock, Quantity(), purchase, when).receipt;
}

// Adds the warehouse and the units the goods refer to, and can be called again without adding them
// twice. It opens no transaction of its own; AddGeneratedGoods wraps it in one.
void ensureBasics(db::Connection& y, const QString& A_Code)
{
    if (Query::scalar(y, QStringLiteral("SELECT COUNT(*) FROM AnbarId WHERE A_Code = :A"),
                      {{QStringLiteral("A"), A_Code}})
            .toInt() == 0)
        Query(y, QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES (:A, :N)"))
            .bind(QStringLiteral("A"), A_Code)
            .bind(QStringLiteral("N"), QString(QStringLiteral("انبار ") + A_Code))
            .exec();
    // Tests for an empty table, not for each code: a database that has any unit keeps its own
    // list, and the goods then use its codes 1 to 3.
    if (Query::scalar(y, QStringLiteral("SELECT COUNT(*) FROM Unit1")).toInt() == 0)
        y.execute(QStringLiteral(
            "INSERT INTO Unit1 (U_Code1, Name, PointFlag, Tax_UnitID) VALUES "
            "(1, 'عدد', 0, '1627'), (2, 'کیلوگرم', 1, '164'), (3, 'بسته', 0, '1641')"));
}

} // namespace

// Commits the basics first and then the goods batch by batch, so a count of 2500 runs as 1000,
// 1000 and 500. When a batch fails, the ones committed before it stay, and the next call numbers
// on from them. A count of zero or less adds no goods but still makes the basics and answers the
// next free number.
GeneratedGoods AddGeneratedGoods(db::Connection& year, int count, const QString& A_Code,
                                 const std::function<void(int)>& progress)
{
    GeneratedGoods r;
    {
        db::Transaction t(year);
        ensureBasics(year, A_Code);
        // The next number is derived from how many codes begin with G: with 3000 of them it is
        // 3001. This holds as long as such codes come from this generator and none is deleted from
        // the middle, or a number would be given out twice.
        r.first = Query::scalar(year, QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code "
                                                     "LIKE 'G%'"))
                      .toInt() +
                  1;
        t.commit();
    }
    // Taken once, so the opening stock of all batches carries the same time however long the run
    // lasts.
    const QDateTime when = Clock::now();
    for (int done = 0; done < count;) {
        const int batch = std::min(1000, count - done);
        qint64 receipt = 0;
        {
            db::Transaction t(year);
            for (int i = 0; i < batch; ++i) {
                // Runs on across batches: with first = 1, the second batch starts at 1 + 1000 + 0
                // = 1001.
                const int n = r.first + done + i;
                const QString digits = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
                // Two digits and ten padded ones make the twelve Ean13 needs. Number 1 gives
                // 200000000001, whose sum is 2 + 3 = 5, so the barcode is 2000000000015.
                const QString barcode = Ean13(
                    QStringLiteral("20") + QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')));
                // Spreads the prices from 10000 to 1006000 in steps of 1000, repeating after 997
                // goods. Number 1 gets 11000, and from it a purchase price of 8800 and a sale
                // price of 10450.
                const std::int64_t retail = 10000 + std::int64_t(n % 997) * 1000;
                const Currency further[4] = {listPrice(retail, 2), listPrice(retail, 4),
                                             listPrice(retail, 5), listPrice(retail, 7)};
                const Currency purchase = Currency::fromRials(retail * 80 / 100);
                const Currency sale = Currency::fromRials(retail * 95 / 100);
                const int tax = n % 2 == 0 ? 9 : 0;
                insertGoods(year, QStringLiteral("G") + digits, QStringLiteral("U") + digits,
                            QStringLiteral("F") + digits, barcode,
                            QStringLiteral("کالای آزمایشی ") + digits, QStringLiteral("01"), 1,
                            purchase, sale, Currency::fromRials(retail), further, tax,
                            tax > 0 ? 1 : 0, false);
                // The stock runs from 10 to 99 and is never zero, so each goods item gets an
                // opening line and receipt is set after the first.
                receipt = openingStock(year, A_Code, QStringLiteral("G") + digits,
                                       Quantity::fromWhole(10 + n % 90), purchase, sale, when);
            }
            // Counted once per batch instead of once per line, and before the commit, so the lines
            // and their count become visible together.
            if (receipt)
                CountOpeningReceiptLines(year, receipt);
            t.commit();
        }
        done += batch;
        r.added = done;
        // Called after the commit with the total so far, not the size of the batch, so a reported
        // number is already stored. The default argument is an empty function, which must not be
        // called.
        if (progress)
            progress(done);
    }
    return r;
}

// Inserts rows under fixed codes without looking for them first, apart from the basics, so it is
// meant for a year that doesn't hold the demo shop yet. Units, groups and the maker go in before
// the goods that refer to them. It opens no transaction itself; the caller decides on that.
void AddDemoShop(db::Connection& y)
{
    ensureBasics(y, kWarehouse);
    y.execute(
        QStringLiteral("INSERT INTO Unit2 (U_Code2, Name, PointFlag) VALUES (1, 'کارتن', 0)"));
    y.execute(QStringLiteral(
        "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('01', 'مواد غذایی', "
        "NULL, 1), ('02', 'شوینده و بهداشتی', NULL, 1)"));
    Query(y, QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name, SZ_B_Name) VALUES (:M, "
                            "'تولیدی نمونه', 'Sample Maker')"))
        .bind(QStringLiteral("M"), DemoMakerCode)
        .exec();

    // A day back, so the opening stock lies before anything recorded from now on.
    const QDateTime opening = Clock::now().addDays(-1);
    qint64 receipt = 0;
    int seq = 1;
    for (const DemoGoods& g : kGoods) {
        // Four digits, because together with the eight of DemoMakerCode they must make the twelve
        // that Ean13 takes: 62600000 and 0001 give 6260000000019.
        const QString code = QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
        const QString barcode = Ean13(DemoMakerCode + code);
        const Currency further[4] = {listPrice(g.retail, 2), listPrice(g.retail, 4),
                                     listPrice(g.retail, 5), listPrice(g.retail, 7)};
        // A weighed goods is found by the five digits a scale label carries for it.
        const QString technical = g.weighed ? QStringLiteral("%1").arg(seq, 5, 10, QLatin1Char('0'))
                                            : QStringLiteral("T-%1").arg(code);
        insertGoods(y, code, QString::number(1000 + seq), technical,
                    g.weighed ? QString() : barcode, QString::fromUtf8(g.name),
                    QString::fromLatin1(g.group), g.unit, Currency::fromRials(g.purchase),
                    Currency::fromRials(g.sale), Currency::fromRials(g.retail), further, g.taxRate,
                    g.dutyRate, g.weighed);
        // The result is dereferenced without a test, so each stock text in kGoods has to be a
        // number that parse accepts.
        const Quantity stock = *Quantity::parse(QString::fromLatin1(g.stock));
        // Only a receipt other than 0 is kept, so a row without stock would not wipe out the one
        // found before it.
        if (const qint64 r =
                openingStock(y, kWarehouse, code, stock, Currency::fromRials(g.purchase),
                             Currency::fromRials(g.sale), opening))
            receipt = r;
        // Repeats the sale and retail prices that insertGoods has put in KalaId; a change to one
        // place has to be made in the other.
        Query(y, QStringLiteral("INSERT INTO KalaPrices (K_Code, K_PriceFo, K_PriceMasraf) "
                                "VALUES (:K, :F, :M)"))
            .bind(QStringLiteral("K"), code)
            .bind(QStringLiteral("F"), Currency::fromRials(g.sale))
            .bind(QStringLiteral("M"), Currency::fromRials(g.retail))
            .exec();
        ++seq;
    }
    if (receipt)
        CountOpeningReceiptLines(y, receipt);
    // Cartons of the cleaning goods.
    y.execute(QStringLiteral("UPDATE KalaId SET U_Code2 = 1, K_NuInBox = 12, R_Unit1_2 = 0.083 "
                             "WHERE K_GI = '02' AND U_Code1 = 1"));

    // One service: gift wrapping, taxed.
    y.execute(QStringLiteral("INSERT INTO KalaS (KS_Code, KS_Name, Ks_HasTax, Ks_TaxRate, "
                             "Ks_DutyRate) VALUES ('S01', 'بسته بندی هدیه', 1, 9, 1)"));

    // This month's rule: 10 % off the first three dairy goods, 5 % from two of the tea.
    Query(y, QStringLiteral("INSERT INTO RetailDiscount_H (RD_ID, Dis_Note, Dis_FromDate, "
                            "Dis_FromTime, Dis_ToDate, Dis_ToTime, Dis_KindOfKala, Dis_FreeKind, "
                            "Dis_FreeQty, Dis_Priority) VALUES (1, 'جشنواره لبنیات', :F, "
                            "'00:01:00', :T, '23:59:00', 'L', 0, 0, 1)"))
        .bind(QStringLiteral("F"),
              QDate(Clock::today().year(), Clock::today().month(), 1).startOfDay())
        .bind(QStringLiteral("T"), Clock::today().addMonths(1).startOfDay())
        .exec();
    // The goods are named by their position in kGoods: 0001 to 0003 are its first three rows and
    // 0011 is the tea. Moving rows in that table would silently move the discount to other goods.
    y.execute(
        QStringLiteral("INSERT INTO RetailDiscount_D (RD_ID, K_Code, Dis_FromQty, Dis_Percent, "
                       "Dis_Price) VALUES "
                       "(1, '0001', 0, 10, 0), (1, '0002', 0, 10, 0), (1, '0003', 0, 10, 0), "
                       "(1, '0011', 2, 5, 0)"));

    // A customer with a credit limit who buys at the second price list.
    y.execute(QStringLiteral(
        "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
        "('11030001', 'فروشگاه زنجیره ای نمونه', 4, 0)"));
    y.execute(QStringLiteral(
        "INSERT INTO Guys (Guy_Code, G_Name, Mobile, Tax_GKind, G_Credit, G_PriceKind) VALUES "
        "('2', 'فروشگاه زنجیره ای نمونه', '09120000000', 1, '500000000', '02')"));
    // Joins the customer and the account written just above by their codes, so a change to either
    // code has to be repeated here.
    y.execute(QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('2', '11030001')"));
}

} // namespace tavrik::database

// The account made here has no P_Code. The chart step, 9100, fills it in where the parent account
// exists, so this step has to keep a lower number.
REGISTER_DEMO_STEP(5000, "goods: units, groups, goods, stock and a discount rule",
                   [](tavrik::database::DemoContext& c) { tavrik::database::AddDemoShop(c.year); });
