#include "common/Money.h"

#include <gtest/gtest.h>

using tavrik::Currency;
using tavrik::Quantity;
using tavrik::Rounding;

TEST(Money, PriceTimesQuantityIsExact)
{
    EXPECT_EQ(Currency::fromRials(1000).times(*Quantity::parse(u"1.1")), Currency::fromRials(1100));
    EXPECT_EQ(Currency::fromDouble(1.1).times(Quantity::fromWhole(1000)), Currency::fromRials(1100));
    EXPECT_EQ(Currency::fromDouble(0.1) + Currency::fromDouble(0.2), *Currency::parse(u"0.3"));
}

TEST(Money, NamedRoundings)
{
    struct Case {
        const char16_t* value;
        Rounding mode;
        std::int64_t rials;
    };
    const Case cases[] = {
        {u"2.5", Rounding::HalfAwayFromZero, 3},  {u"-2.5", Rounding::HalfAwayFromZero, -3},
        {u"2.5", Rounding::HalfToEven, 2},        {u"3.5", Rounding::HalfToEven, 4},
        {u"-2.5", Rounding::HalfToEven, -2},      {u"2.0001", Rounding::Upward, 3},
        {u"-2.9999", Rounding::Upward, -2},       {u"2.9999", Rounding::Truncate, 2},
        {u"-2.9999", Rounding::Truncate, -2},     {u"-2.0001", Rounding::Downward, -3},
        {u"7", Rounding::Upward, 7},
    };
    for (const auto& c : cases) {
        const Currency v = *Currency::parse(c.value);
        EXPECT_EQ(v.rounded(0, c.mode), Currency::fromRials(c.rials))
            << QString::fromUtf16(c.value).toStdString() << " mode " << int(c.mode);
    }
}

TEST(Money, ParseAndPrint)
{
    struct Case {
        const char16_t* in;
        const char* canonical; // nullptr: refused
    };
    const Case cases[] = {
        {u"1250000", "1250000"}, {u"1,250,000", "1250000"}, {u"-0.5", "-0.5"},
        {u"+12.3400", "12.34"},  {u"0.00005", "0.0001"},    {u"۱۲۳", "123"},
        {u"", nullptr},          {u"abc", nullptr},         {u"1.2.3", nullptr},
        {u"-", nullptr},         {u"99999999999999999999999", nullptr},
    };
    for (const auto& c : cases) {
        auto v = Currency::parse(c.in);
        if (!c.canonical)
            EXPECT_FALSE(v.has_value()) << QString::fromUtf16(c.in).toStdString();
        else
            EXPECT_EQ(v.value_or(Currency()).toString().toStdString(), c.canonical);
    }
    EXPECT_EQ(Currency::fromScaled(-12345).toFixed(2).toStdString(), "-1.23");
    EXPECT_EQ(Quantity::fromScaled(1500).toFixed(3).toStdString(), "1.500");
}

TEST(Money, VariantRoundTripKeepsEveryDecimal)
{
    const Currency values[] = {Currency::fromScaled(1), Currency::fromScaled(-1),
                               *Currency::parse(u"123456789012.3456"),
                               *Currency::parse(u"922337203685477.5807")};
    for (auto v : values) {
        EXPECT_EQ(Currency::fromVariant(QVariant(v.toString())), v);
        if (v.scaled() < 1'000'000'000'000'000LL) {
            EXPECT_EQ(Currency::fromVariant(QVariant(v.toDouble())), v) << v.toString().toStdString();
        }
    }
    EXPECT_EQ(Currency::fromVariant(QVariant(qlonglong(5))), Currency::fromRials(5));
    EXPECT_TRUE(Currency::fromVariant(QVariant()).isZero());
}
