// The arithmetic of the sale rules without a database: tax and duty of goods and service
// lines, profit, unit cost, the stock average, visitor commissions, and the small text
// checks.
#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "app/VisitorCommission.h"
#include "database/demo/GoodsDemo.h"
#include "database/functions/GoodsFunctions.h"
#include "database/procedures/StockValue.h"
#include "tests/support/Amounts.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::app;

namespace {

using tavrik::test::money;
using tavrik::test::qty;

// Amounts are held as decimal text and go through money() and qty(), so no binary rounding enters
// the input. Goods and services have their own expected columns because the same line can differ
// by one rial between them. The results are whole rials.
struct TaxCase
{
    const char* what;
    bool hasTax;
    const char* taxRate;
    const char* dutyRate;
    const char* qty;
    const char* price;
    const char* discount;
    std::int64_t goodsTax, goodsDuty, serviceTax, serviceDuty;
};

} // namespace

TEST(SaleRules, TaxAndDutyOfGoodsAndServiceLines)
{
    // Worked through the first row: 0.5 x 2223 = 1111.5, and 9 % of that is 100.035, cut to 100
    // for goods. The service base is cut to 1111 first, so its tax is 99.99, cut to 99. The
    // discount comes off before the base is cut: 3 x 1000 - 0.5 = 2999.5 gives 269.955 and so 269.
    // A zero tax rate also switches the duty off, even with a duty rate of 3.
    const TaxCase cases[] = {
        // The goods base keeps its fraction, the service base is cut to whole rials first.
        {"half a unit", true, "9", "0", "0.5", "2223", "0", 100, 0, 99, 0},
        {"two units less a discount", true, "9", "1", "2", "100000", "5000", 17550, 1950, 17550,
         1950},
        {"tax rate zero stops the duty", true, "0", "3", "2", "100000", "0", 0, 0, 0, 0},
        {"without HasTax", false, "9", "1", "2", "100000", "0", 0, 0, 0, 0},
        {"weighed goods", true, "9", "1", "1.255", "2800000", "0", 316260, 35140, 316260, 35140},
        {"a fraction of a rial in the base", true, "10", "3", "0.333", "1001", "0", 33, 9, 33, 9},
        {"base 1111.95: service tax is on 1111", true, "9", "1", "0.7", "1588.5", "0", 100, 11, 99,
         11},
        {"discount with a fraction", true, "9", "1", "3", "1000", "0.5", 269, 29, 269, 29},
        {"tax truncates, never rounds", true, "9", "1", "1", "1111", "0", 99, 11, 99, 11},
    };
    for (const TaxCase& t : cases) {
        SCOPED_TRACE(t.what);
        const TaxDuty g = GoodsLineTaxDuty(t.hasTax, money(t.taxRate), money(t.dutyRate),
                                           qty(t.qty), money(t.price), money(t.discount));
        const TaxDuty s = ServiceLineTaxDuty(t.hasTax, money(t.taxRate), money(t.dutyRate),
                                             qty(t.qty), money(t.price), money(t.discount));
        EXPECT_EQ(g.tax, Currency::fromRials(t.goodsTax));
        EXPECT_EQ(g.duty, Currency::fromRials(t.goodsDuty));
        EXPECT_EQ(s.tax, Currency::fromRials(t.serviceTax));
        EXPECT_EQ(s.duty, Currency::fromRials(t.serviceDuty));
    }
}

TEST(SaleRules, ProfitAgainstTheLastPurchasePrice)
{
    // Profit is the line amount in whole rials, less quantity times last purchase price, less the
    // deduction. For 0.5 x 1001 the amount 500.5 becomes 501, the cost is 200, and 301 remains;
    // rounding half to even would give 300. A last purchase price of zero means no history and
    // yields 0, not the full 3000.
    struct Case
    {
        const char* what;
        const char* qty;
        const char* price;
        const char* lastPurchase;
        const char* deduction;
        const char* profit;
    } cases[] = {
        {"no purchase history", "3", "1000", "0", "0", "0"},
        {"exact decimals: 1.1 x 1000 costs 1100, not 1100.0001", "1.1", "1500", "1000", "0", "550"},
        {"amount in whole rials, half away from zero", "0.5", "1001", "400", "0", "301"},
        {"less the line discount", "2", "100000", "80000", "5000", "35000"},
        {"cost keeps its fraction", "0.333", "3000", "1000", "0", "666"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is zero in every row, so these cases say nothing about its effect.
        EXPECT_EQ(LineProfit(qty(c.qty), money(c.price), money(c.lastPurchase), money(c.deduction),
                             Currency()),
                  money(c.profit));
    }
}

TEST(SaleRules, UnitCostRoundsHalfToEven)
{
    // Ties go to the even rial: 10005 / 2 = 5002.5 becomes 5002, while 10015 / 2 = 5007.5 becomes
    // 5008. A fractional value over one unit is rounded too, 12.5 to 12. A negative value is
    // expected back undivided, so -500 over 2 stays -500.
    struct Case
    {
        const char* value;
        const char* qty;
        const char* cost;
    } cases[] = {
        {"10005", "2", "5002"},  {"10015", "2", "5008"}, {"10", "4", "2"},      {"14", "4", "4"},
        {"1000", "0.3", "3333"}, {"0", "5", "0"},        {"-500", "2", "-500"}, {"12.5", "1", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.qty);
        EXPECT_EQ(UnitCostOf(money(c.value), qty(c.qty)), money(c.cost));
    }
}

TEST(StockValue, WeightedAverageOverReceiptsAndIssues)
{
    using database::StockMove;
    // The order of the moves matters, because each receipt is weighed against the stock left at
    // that point: 10, 15, 3, 5 and finally 10. The prices 9999 and 5000 are deliberately far off,
    // so an issue or a return that entered the average would show at once.
    const std::vector<StockMove> moves = {
        {"AV", qty("10"), {}, money("1000")},
        {"KH", qty("5"), {}, money("1300")},  // (10 x 1000 + 5 x 1300) / 15 = 1100
        {"FO", {}, qty("12"), money("9999")}, // issues leave the average
        {"BFO", qty("2"), {}, money("5000")}, // a return comes back at the average
        {"KH", qty("5"), {}, money("1201")},  // (5 x 1100 + 5 x 1201) / 10 = 1150.5
    };
    const database::StockAverage avg = database::averageCost(moves);
    EXPECT_EQ(avg.stock, qty("10"));
    EXPECT_EQ(avg.average, money("1150.5"));
    // The value is the quantity asked for times the final average: 2 x 1150.5 = 2301.
    EXPECT_EQ(database::stockValue(moves, qty("2")), money("2301"));

    // A receipt after the stock ran out starts the average again.
    const std::vector<StockMove> again = {{"KH", qty("1"), {}, money("700")},
                                          {"FO", {}, qty("3"), {}},
                                          {"KH", qty("4"), {}, money("900")}};
    // The issue of 3 from a stock of 1 leaves -2. Blending that in would give (-2 x 700 + 4 x 900)
    // / 2 = 1100, so the old average has to be dropped to reach 900.
    EXPECT_EQ(database::averageCost(again).average, money("900"));
    // A third of a rial rounds half to even at four places.
    const std::vector<StockMove> thirds = {{"KH", qty("2"), {}, money("1")},
                                           {"KH", qty("1"), {}, money("2")}};
    // (2 x 1 + 1 x 2) / 3 = 1.33333..., kept as 1.3333.
    EXPECT_EQ(database::averageCost(thirds).average, money("1.3333"));
}

TEST(RetailRule, LineDiscountTruncatesAndNeverExceedsTheAmount)
{
    // A percentage applies to the line amount and perUnit to the quantity, and both results are
    // cut to whole rials: 10 % of 1111.5 is 111.15, giving 111, and 1.5 x 333 = 499.5 gives 499. A
    // discount of 5000 on a line worth 1000 is capped at 1000.
    struct Case
    {
        const char* price;
        const char* qty;
        const char* percent;
        const char* perUnit;
        std::int64_t discount;
    } cases[] = {
        {"450000", "2", "10", "0", 90000}, {"2223", "0.5", "10", "0", 111},
        {"1000", "3", "0", "150", 450},    {"1000", "1.5", "0", "333", 499},
        {"1000", "1", "0", "5000", 1000},  {"0", "4", "10", "0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(database::retailLineDiscount(money(c.price), qty(c.qty), money(c.percent),
                                               money(c.perUnit)),
                  Currency::fromRials(c.discount))
            << c.price << " x " << c.qty;
}

TEST(VisitorCommission, EveryKindWithItsRounding)
{
    // Thresholds from the third on keep their default, so the third value, 3, belongs to a step
    // that is not in use. An amount of 9,000,000 lies above the last threshold set and therefore
    // stays at rate 2.
    WageSteps steps;
    steps.threshold[0] = Currency::fromRials(1'000'000);
    steps.threshold[1] = Currency::fromRials(5'000'000);
    steps.value[0] = money("1");
    steps.value[1] = money("2");
    steps.value[2] = money("3");
    EXPECT_EQ(SteppedRate(steps, Currency::fromRials(500'000)), money("1"));
    EXPECT_EQ(SteppedRate(steps, Currency::fromRials(3'000'000)), money("2"));
    EXPECT_EQ(SteppedRate(steps, Currency::fromRials(9'000'000)), money("2"));
    // With all ten steps filled, thresholds run from 100 to 1000 and values from 1 to 10. An
    // amount of 250 falls under the third threshold and gets 3; 5000 is beyond the last one and
    // keeps the tenth value.
    WageSteps full;
    for (int j = 0; j < 10; ++j) {
        full.threshold[j] = Currency::fromRials((j + 1) * 100);
        full.value[j] = Currency::fromRials(j + 1);
    }
    EXPECT_EQ(SteppedRate(full, Currency::fromRials(5000)), Currency::fromRials(10));
    EXPECT_EQ(SteppedRate(full, Currency::fromRials(250)), Currency::fromRials(3));

    // Shape 'D' takes the rate as a percentage of the amount, and shape 'P' takes the rate itself
    // as the commission, whatever the amount. Both round half to even: 1 % of 1234550 is 12345.5,
    // giving 12346, and 1 % of 1234450 is 12344.5, giving 12344. The stepped kind receives a rate
    // already chosen, and base 'K' or an unknown shape yields 0.
    struct Case
    {
        const char* what;
        char base, shape, kind;
        const char* amount;
        const char* rate;
        const char* commission;
    } cases[] = {
        {"percentage of one rate", 'F', 'D', 'Y', "990000", "2.5", "24750"},
        {"stepped percentage", 'F', 'D', 'P', "3000000", "2", "60000"},
        {"one rate as an amount", 'F', 'P', 'Y', "990000", "35000", "35000"},
        {"half up to even", 'F', 'P', 'Y', "1", "12345.5", "12346"},
        {"half down to even", 'F', 'P', 'P', "1", "12344.5", "12344"},
        {"percentage at a half", 'F', 'D', 'Y', "1234550", "1", "12346"},
        {"percentage at the other half", 'F', 'D', 'Y', "1234450", "1", "12344"},
        {"server kind is not computed here", 'K', 'D', 'Y', "990000", "2.5", "0"},
        {"unknown letters", 'F', 'X', 'Y', "990000", "2.5", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommissionOf(QChar::fromLatin1(c.base), QChar::fromLatin1(c.shape),
                               QChar::fromLatin1(c.kind), money(c.amount), money(c.rate)),
                  money(c.commission));
    }
}

TEST(SharedChecks, NationalCode)
{
    // Changing the last digit of a valid code from 9 to 8 breaks its check digit. 1111111111 and
    // 0000000000 satisfy the mod 11 sum, so repeated digits need a refusal of their own. The entry
    // ending in a blank is ten characters long and shows that the text is not trimmed.
    const std::pair<const char*, bool> cases[] = {
        {"0499370899", true}, {"0084575948", true},   {"1111111111", false}, {"0000000000", false},
        {"049937089", false}, {"04993708990", false}, {"0499370898", false}, {"04993a0899", false},
        {"", false},          {"049937089 ", false},
    };
    for (const auto& [code, valid] : cases)
        EXPECT_EQ(CheckNationalCode(QString::fromLatin1(code)), valid) << code;
    // Persian digits are not ten decimal digits of the check.
    EXPECT_FALSE(CheckNationalCode(QStringLiteral("۰۴۹۹۳۷۰۸۹۹")));
}

TEST(SharedChecks, LikePatternAndTerminalFields)
{
    // Without a plus or minus the whole text is wrapped in stars and inner blanks stay. With one,
    // the trimmed parts are joined by stars and only a closing star is added, so the first part is
    // anchored at the start. Empty parts vanish, as in a++b.
    const std::pair<const char*, const char*> patterns[] = {
        {"shir kakao", "*shir kakao*"},
        {"shir+kakao", "shir*kakao*"},
        {" shir - kakao ", "shir*kakao*"},
        {"a++b", "a*b*"},
        {"", "**"},
    };
    for (const auto& [text, pattern] : patterns) {
        QString p;
        BuildLikePattern(QString::fromLatin1(text), p);
        EXPECT_EQ(p, QString::fromLatin1(pattern)) << text;
    }

    // A field is its tag, a length of three digits and the value: A1, 005, 12345. It is appended
    // to what the request already holds, here X, and the extended request is also the return
    // value.
    QString request = QStringLiteral("X");
    EXPECT_EQ(AddTerminalField(QStringLiteral("A1"), QStringLiteral("12345"), request),
              QStringLiteral("XA100512345"));
    EXPECT_EQ(request, QStringLiteral("XA100512345"));
    EXPECT_EQ(PadLeftText(QStringLiteral("7"), u'0', 3), QStringLiteral("007"));
    // Padding only lengthens: a text longer than the width comes back whole, not cut.
    EXPECT_EQ(PadLeftText(QStringLiteral("12345"), u'0', 3), QStringLiteral("12345"));

    // Only the part up to the first semicolon is dropped; later semicolons stay, and a text
    // without one is returned unchanged.
    EXPECT_EQ(TaxRefOf(QStringLiteral("ab;cd;ef")), QStringLiteral("cd;ef"));
    EXPECT_EQ(TaxRefOf(QStringLiteral("abc")), QStringLiteral("abc"));

    QVariant r;
    VarDefault(QVariant(), 5, r);
    EXPECT_EQ(r.toInt(), 5);
    VarDefault(7, 5, r);
    EXPECT_EQ(r.toInt(), 7);
}

TEST(SharedChecks, GridFilterTextsReplaceTheLibraryTexts)
{
    // This has to be asked before LocalizeGridFilterTexts, because the same key answers in Persian
    // afterwards. Unknown keys come back as they are.
    EXPECT_EQ(GridText(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    LocalizeGridFilterTexts();
    EXPECT_EQ(GridText(QStringLiteral("Cancel")), QStringLiteral("انصراف"));
    EXPECT_EQ(GridText(QStringLiteral("<No data to display>")),
              QStringLiteral(".داده اي براي نمايش وجود ندارد"));
    EXPECT_EQ(GridText(QStringLiteral("unknown")), QStringLiteral("unknown"));
}

TEST(DemoGoods, Ean13CheckDigits)
{
    // The input is the first twelve digits. For 400638133393 the weights 1 and 3 give 20 + 3 x 23
    // = 89, and 1 completes the next ten. Eleven digits or a letter among them answer -1.
    const std::pair<const char*, int> cases[] = {
        {"400638133393", 1}, {"590123412345", 7},  {"626000000001", 9},
        {"12345678901", -1}, {"12345678901x", -1},
    };
    for (const auto& [digits, check] : cases)
        EXPECT_EQ(database::Ean13CheckDigit(QString::fromLatin1(digits)), check) << digits;
}
