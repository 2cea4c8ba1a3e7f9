// Exact money: parsing and printing, the named roundings, the range of the columns and its
// checks, doubles read as the decimals they stand for.
#include "common/ConversionError.h"
#include "common/Money.h"

#include <QRandomGenerator>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using tavrik::Currency;
using tavrik::Quantity;
using tavrik::Rounding;

// Upward is passed in all three checks because it exposes any leftover: a stray fraction would
// push the result one ten-thousandth higher. Currency counts ten-thousandths and Quantity
// thousandths, so 1000 x 1.1 is 10,000,000 x 1,100 / 1,000 = 11,000,000 units, which is 1100 rials
// with no remainder.
TEST(Money, PriceTimesQuantityIsExact)
{
    EXPECT_EQ(Currency::fromRials(1000).times(*Quantity::parse(u"1.1"), Rounding::Upward),
              Currency::fromRials(1100));
    // The double nearest to 1.1 lies slightly above it. Rounding that binary value upward would
    // give 1.1001 and a product of 1100.1, so the check passes only if fromDouble takes the double
    // as the decimal 1.1.
    EXPECT_EQ(Currency::fromDouble(1.1, Rounding::Upward)
                  .times(Quantity::fromWhole(1000), Rounding::Upward),
              Currency::fromRials(1100));
    // Each operand is converted before the addition, so the sum is 1,000 + 2,000 = 3,000 units.
    // Adding the doubles first carries a binary remainder, which the rounding table further down
    // expects to become 0.3001 under Upward.
    EXPECT_EQ(Currency::fromDouble(0.1, Rounding::Upward) +
                  Currency::fromDouble(0.2, Rounding::Upward),
              *Currency::parse(u"0.3"));
}

TEST(Money, NamedRoundings)
{
    struct Case
    {
        const char16_t* value;
        Rounding mode;
        std::int64_t rials;
    };
    // The half modes part at an exact tie: 2.5 becomes 3 away from zero but 2 to even, while 3.5
    // goes to 4, its even neighbour. The last row shows that a whole amount stays put even under
    // Upward.
    const Case cases[] = {
        {u"2.5", Rounding::HalfAwayFromZero, 3},
        {u"-2.5", Rounding::HalfAwayFromZero, -3},
        {u"2.5", Rounding::HalfToEven, 2},
        {u"3.5", Rounding::HalfToEven, 4},
        {u"-2.5", Rounding::HalfToEven, -2},
        {u"2.0001", Rounding::Upward, 3},
        {u"-2.9999", Rounding::Upward, -2},
        {u"2.9999", Rounding::Truncate, 2},
        {u"-2.9999", Rounding::Truncate, -2},
        {u"-2.0001", Rounding::Downward, -3},
        {u"7", Rounding::Upward, 7},
    };
    for (const auto& c : cases) {
        // The optional is dereferenced unchecked, so each value in the table must parse. Keep to
        // four decimals as well: parse rounds a longer fraction itself, and rounded would then
        // start from an altered amount.
        const Currency v = *Currency::parse(c.value);
        EXPECT_EQ(v.rounded(0, c.mode), Currency::fromRials(c.rials))
            << QString::fromUtf16(c.value).toStdString() << " mode " << int(c.mode);
    }
}

TEST(Money, ParseAndPrint)
{
    struct Case
    {
        const char16_t* in;
        const char* canonical; // nullptr: refused
    };
    // Canonical text drops grouping commas, a plus sign and trailing zeros, and uses Latin digits
    // for Persian input. A fifth decimal is rounded, not refused: 0.00005 becomes 0.0001. Text too
    // large for the range yields an empty optional here, just like malformed text.
    const Case cases[] = {
        {u"1250000", "1250000"},
        {u"1,250,000", "1250000"},
        {u"-0.5", "-0.5"},
        {u"+12.3400", "12.34"},
        {u"0.00005", "0.0001"},
        {u"۱۲۳", "123"},
        {u"", nullptr},
        {u"abc", nullptr},
        {u"1.2.3", nullptr},
        {u"-", nullptr},
        {u"99999999999999999999999", nullptr},
    };
    for (const auto& c : cases) {
        auto v = Currency::parse(c.in);
        // For accepted rows, value_or turns a failed parse into a zero amount. No row expects
        // zero, so the comparison fails with a readable message instead of dereferencing an empty
        // optional.
        if (!c.canonical)
            EXPECT_FALSE(v.has_value()) << QString::fromUtf16(c.in).toStdString();
        else
            EXPECT_EQ(v.value_or(Currency()).toString().toStdString(), c.canonical);
    }
    // -12345 units are -1.2345, and the dropped 0.0045 is below half of the last printed digit,
    // giving -1.23.
    EXPECT_EQ(Currency::fromScaled(-12345).toFixed(2).toStdString(), "-1.23");
    // Unlike toString, toFixed keeps trailing zeros: 1500 thousandths print as 1.500.
    EXPECT_EQ(Quantity::fromScaled(1500).toFixed(3).toStdString(), "1.500");
}

TEST(Money, VariantRoundTripKeepsEveryDecimal)
{
    // The values are one unit on each side of zero, a 16-digit amount, and the amount whose unit
    // count, 9223372036854775807, is the largest signed 64-bit integer.
    const Currency values[] = {Currency::fromScaled(1), Currency::fromScaled(-1),
                               *Currency::parse(u"123456789012.3456"),
                               *Currency::parse(u"922337203685477.5807")};
    for (auto v : values) {
        EXPECT_EQ(Currency::fromVariant(QVariant(v.toString())), v);
        // Only counts below 10^15 units, or 100,000,000,000 rials, also go through a double. One
        // unit on either side of zero passes this test; 123456789012.3456 is 1,234,567,890,123,456
        // units and is checked here as text alone.
        if (v.scaled() < 1'000'000'000'000'000LL) {
            EXPECT_EQ(Currency::fromVariant(QVariant(v.toDouble())), v)
                << v.toString().toStdString();
        }
    }
    // An integer variant counts whole rials, not ten-thousandths: 5 means 50,000 units.
    EXPECT_EQ(Currency::fromVariant(QVariant(qlonglong(5))), Currency::fromRials(5));
    EXPECT_TRUE(Currency::fromVariant(QVariant()).isZero());
}

namespace {

// Selects the assertion for a row: a comparison of the printed amount, a MoneyError for a number
// outside the range, or a ConversionError for text that cannot be read as a number.
enum class Outcome
{
    Value,
    Overflow,
    NotANumber
};

// The outcome decides whether value is looked at. It must be non-null for Outcome::Value, since it
// is compared with a std::string; the throwing rows leave it null.
struct VariantCase
{
    const char* name;
    QVariant in;
    Outcome outcome;
    const char* value; // canonical text when read
};

// The top is 9,999,999,999,999,999,999 units, more than a signed 64-bit integer can hold. The
// range is symmetric, so the tests obtain the bottom by negating this constant.
const Currency kMax = *Currency::parse(u"999999999999999.9999");

} // namespace

TEST(Money, FromVariantReadsTheWholeColumnRangeAndRefusesTheRest)
{
    // Some neighbouring rows differ on purpose. A null or invalid variant reads as zero, but a
    // variant holding an empty QString is refused. 999999999999999.99995 has acceptable whole
    // digits, yet rounding its fifth decimal carries it to 10^15, past the top. A NaN or infinite
    // double counts as out of range and gives MoneyError, not ConversionError.
    const VariantCase cases[] = {
        {"top end as text", QVariant(QStringLiteral("999999999999999.9999")), Outcome::Value,
         "999999999999999.9999"},
        {"bottom end as text", QVariant(QStringLiteral("-999999999999999.9999")), Outcome::Value,
         "-999999999999999.9999"},
        {"PostgreSQL scale", QVariant(QStringLiteral("15000.0000")), Outcome::Value, "15000"},
        {"past the top as text", QVariant(QStringLiteral("1000000000000000")), Outcome::Overflow,
         nullptr},
        {"rounds past the top", QVariant(QStringLiteral("999999999999999.99995")),
         Outcome::Overflow, nullptr},
        {"far past the bottom", QVariant(QStringLiteral("-99999999999999999999999999")),
         Outcome::Overflow, nullptr},
        {"letters after digits", QVariant(QStringLiteral("12a")), Outcome::NotANumber, nullptr},
        {"empty text", QVariant(QString()), Outcome::NotANumber, nullptr},
        {"blank text", QVariant(QStringLiteral("  ")), Outcome::NotANumber, nullptr},
        {"a sign alone", QVariant(QStringLiteral("-")), Outcome::NotANumber, nullptr},
        {"two points", QVariant(QStringLiteral("1.2.3")), Outcome::NotANumber, nullptr},
        {"null", QVariant(QMetaType(QMetaType::QString)), Outcome::Value, "0"},
        {"invalid", QVariant(), Outcome::Value, "0"},
        {"whole top end", QVariant(qlonglong(999999999999999)), Outcome::Value, "999999999999999"},
        {"whole past the top", QVariant(qlonglong(1000000000000000)), Outcome::Overflow, nullptr},
        {"int64 bottom", QVariant(std::numeric_limits<qlonglong>::min()), Outcome::Overflow,
         nullptr},
        {"uint64 top", QVariant(std::numeric_limits<qulonglong>::max()), Outcome::Overflow,
         nullptr},
        {"double", QVariant(123456789012.3456), Outcome::Value, "123456789012.3456"},
        {"negative double", QVariant(-0.0001), Outcome::Value, "-0.0001"},
        {"double past the top", QVariant(1e15), Outcome::Overflow, nullptr},
        {"not a number", QVariant(std::nan("")), Outcome::Overflow, nullptr},
        {"infinity", QVariant(-HUGE_VAL), Outcome::Overflow, nullptr},
        {"our own type", QVariant::fromValue(kMax), Outcome::Value, "999999999999999.9999"},
    };
    for (const VariantCase& c : cases) {
        switch (c.outcome) {
        case Outcome::Value:
            // Catching the library's error here reports an unexpected throw under the row's name
            // and lets the remaining rows run; uncaught, it would end the test.
            try {
                EXPECT_EQ(Currency::fromVariant(c.in).toString().toStdString(), c.value) << c.name;
            } catch (const tavrik::Error& e) {
                ADD_FAILURE() << c.name << ": " << e.what();
            }
            break;
        case Outcome::Overflow:
            EXPECT_THROW(Currency::fromVariant(c.in), tavrik::MoneyError) << c.name;
            break;
        case Outcome::NotANumber:
            EXPECT_THROW(Currency::fromVariant(c.in), tavrik::ConversionError) << c.name;
            break;
        }
    }
    // Quantity shares the whole-number limit of Currency but has three decimals, so its bottom is
    // -999999999999999.999 and 10^15 is already outside.
    EXPECT_THROW(Quantity::fromVariant(QVariant(QStringLiteral("1000000000000000"))),
                 tavrik::MoneyError);
    EXPECT_EQ(Quantity::fromVariant(QVariant(QStringLiteral("-999999999999999.999"))),
              Quantity::min());
}

TEST(Money, EveryOperationPastTheRangeThrowsInsteadOfWrapping)
{
    const Currency tiny = Currency::fromScaled(1);
    const Currency min = -kMax;
    struct Case
    {
        const char* name;
        // The operation is stored, not run, while the table is built. It has to execute inside the
        // loop's assertion, or the first throwing row would abort the test before any check.
        std::function<Currency()> op;
        const char* value; // nullptr: must throw MoneyError
    };
    // Rows come in pairs around the limit. 10^10 x 10^6 is 10^16 rials and must throw, while 10^9
    // x 999,999 is 999,999,000,000,000 and fits, although multiplying the scaled integers passes
    // through about 10^22, beyond 64 bits. Likewise the top rounded up to rials would be 10^15 and
    // throws, but truncated it stays inside. Division by zero is reported as MoneyError too.
    const Case cases[] = {
        {"top + smallest", [&] { return kMax + tiny; }, nullptr},
        {"bottom - smallest", [&] { return min - tiny; }, nullptr},
        {"top - bottom", [&] { return kMax - min; }, nullptr},
        {"900e12 + 100e12",
         [] {
             // Both operands are in range, but their sum of 10^15 rials is exactly one unit past
             // the top.
             return Currency::fromRials(900'000'000'000'000) +
                    Currency::fromRials(100'000'000'000'000);
         },
         nullptr},
        {"top - top", [&] { return kMax - kMax; }, "0"},
        {"bottom + top", [&] { return min + kMax; }, "0"},
        {"+= past the top",
         [&] {
             // Works on a copy because kMax is constant; the throw is expected from the compound
             // assignment, before the return.
             Currency s = kMax;
             s += tiny;
             return s;
         },
         nullptr},
        {"-= past the bottom",
         [&] {
             Currency s = min;
             s -= tiny;
             return s;
         },
         nullptr},
        {"1e10 x 1e6",
         [] {
             return Currency::fromRials(10'000'000'000)
                 .times(Quantity::fromWhole(1'000'000), Rounding::Upward);
         },
         nullptr},
        {"1e9 x 999999",
         [] {
             return Currency::fromRials(1'000'000'000)
                 .times(Quantity::fromWhole(999'999), Rounding::Upward);
         },
         "999999000000000"},
        {"top x -1 (whole)", [&] { return kMax * -1; }, "-999999999999999.9999"},
        {"top x 2 (whole)", [&] { return kMax * 2; }, nullptr},
        {"top x int64 max (whole)", [&] { return kMax * std::numeric_limits<std::int64_t>::max(); },
         nullptr},
        {"top x 100.0001%",
         [&] { return kMax.percent(*Currency::parse(u"100.0001"), Rounding::Truncate); }, nullptr},
        {"top x 100%", [&] { return kMax.percent(Currency::fromRials(100), Rounding::Upward); },
         "999999999999999.9999"},
        {"top / 0", [&] { return kMax.dividedBy(0, Rounding::Upward); }, nullptr},
        {"top rounded up to rials", [&] { return kMax.rounded(0, Rounding::Upward); }, nullptr},
        {"top truncated to rials", [&] { return kMax.rounded(0, Rounding::Truncate); },
         "999999999999999"},
        {"whole rials past the top", [] { return Currency::fromRials(1'000'000'000'000'000); },
         nullptr},
        {"units past the top", [] { return Currency::fromScaled(Currency::maxUnits + 1); },
         nullptr},
        {"negated bottom", [&] { return -min; }, "999999999999999.9999"},
        {"double past the top", [] { return Currency::fromDouble(1e15, Rounding::Truncate); },
         nullptr},
    };
    for (const Case& c : cases) {
        // Rows without a value must throw; continue then skips the comparison, which would
        // otherwise read a null pointer.
        if (!c.value) {
            EXPECT_THROW(c.op(), tavrik::MoneyError) << c.name;
            continue;
        }
        try {
            EXPECT_EQ(c.op().toString().toStdString(), c.value) << c.name;
        } catch (const tavrik::Error& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
    // A running sum stops at the first term that would leave the range.
    Currency sum;
    // Declared outside the loop so that the count survives the exception.
    int terms = 0;
    try {
        // Nine terms bring the sum to 900,000,000,000,000. The tenth would make 10^15 and throws
        // before the increment, leaving terms at 9.
        for (; terms < 100; ++terms)
            sum += Currency::fromRials(100'000'000'000'000);
    } catch (const tavrik::MoneyError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(terms, 9);
    // A failed += must leave its left operand untouched, so the sum still holds the nine accepted
    // terms.
    EXPECT_EQ(sum, Currency::fromRials(900'000'000'000'000));
}

TEST(Money, EveryRoundingAtTheHalfAndBelowZero)
{
    using R = Rounding;
    // Each results array is matched to this list by position, so reordering or adding a mode means
    // changing every row.
    const R modes[] = {R::Upward, R::HalfAwayFromZero, R::HalfToEven, R::Truncate, R::Downward};
    struct Case
    {
        const char* name;
        std::function<Currency(Rounding)> op;
        const char* results[5]; // in the order of `modes`
    };
    const Currency unit = Currency::fromScaled(1);
    const Quantity half = *Quantity::parse(u"0.5");
    // Worked in units, 0.0003 x 0.5 is 1.5: Upward and both half modes give 2, Truncate and
    // Downward give 1. For -0.5 units, Upward, HalfToEven and Truncate give zero, printed without
    // a sign, while the other two give -0.0001. Even 1e-300 counts as a remainder, so Upward lifts
    // it to 0.0001.
    const Case cases[] = {
        {"0.0001 x 0.5",
         [&](R m) { return unit.times(half, m); },
         {"0.0001", "0.0001", "0", "0", "0"}},
        {"-0.0001 x 0.5",
         [&](R m) { return (-unit).times(half, m); },
         {"0", "-0.0001", "0", "0", "-0.0001"}},
        {"0.0003 x 0.5",
         [&](R m) { return Currency::fromScaled(3).times(half, m); },
         {"0.0002", "0.0002", "0.0002", "0.0001", "0.0001"}},
        {"1000 x 1.1 has no remainder",
         [](R m) { return Currency::fromRials(1000).times(*Quantity::parse(u"1.1"), m); },
         {"1100", "1100", "1100", "1100", "1100"}},
        {"0.0001 x 0.501 is past the half",
         [&](R m) { return unit.times(*Quantity::parse(u"0.501"), m); },
         {"0.0001", "0.0001", "0.0001", "0", "0"}},
        {"10 / 3",
         [](R m) { return Currency::fromRials(10).dividedBy(3, m); },
         {"3.3334", "3.3333", "3.3333", "3.3333", "3.3333"}},
        {"-10 / 3",
         [](R m) { return Currency::fromRials(-10).dividedBy(3, m); },
         {"-3.3333", "-3.3333", "-3.3333", "-3.3333", "-3.3334"}},
        {"0.0001 / 2",
         [&](R m) { return unit.dividedBy(2, m); },
         {"0.0001", "0.0001", "0", "0", "0"}},
        {"1 / -2 rials",
         [](R m) { return Currency::fromRials(1).dividedBy(-2, m); },
         {"-0.5", "-0.5", "-0.5", "-0.5", "-0.5"}},
        {"1.0001 x 50%",
         [](R m) { return Currency::parse(u"1.0001")->percent(Currency::fromRials(50), m); },
         {"0.5001", "0.5001", "0.5", "0.5", "0.5"}},
        {"-2.5 rials to rials",
         [](R m) { return Currency::parse(u"-2.5")->rounded(0, m); },
         {"-2", "-3", "-2", "-2", "-3"}},
        {"3.5 rials to rials",
         [](R m) { return Currency::parse(u"3.5")->rounded(0, m); },
         {"4", "4", "4", "3", "3"}},
        // Doubles: one nearest to an amount is that amount; one nearest to a half-way decimal
        // is a half; anything else is rounded from its exact binary value.
        {"double 1.1",
         [](R m) { return Currency::fromDouble(1.1, m); },
         {"1.1", "1.1", "1.1", "1.1", "1.1"}},
        {"double -0.0001",
         [](R m) { return Currency::fromDouble(-0.0001, m); },
         {"-0.0001", "-0.0001", "-0.0001", "-0.0001", "-0.0001"}},
        {"double 0.00005",
         [](R m) { return Currency::fromDouble(0.00005, m); },
         {"0.0001", "0.0001", "0", "0", "0"}},
        {"double -0.00015",
         [](R m) { return Currency::fromDouble(-0.00015, m); },
         {"-0.0001", "-0.0002", "-0.0002", "-0.0001", "-0.0002"}},
        {"double 0.1 + 0.2 carries a real remainder",
         [](R m) { return Currency::fromDouble(0.1 + 0.2, m); },
         {"0.3001", "0.3", "0.3", "0.3", "0.3"}},
        {"double 1e-300",
         [](R m) { return Currency::fromDouble(1e-300, m); },
         {"0.0001", "0", "0", "0", "0"}},
        {"double -1e-300",
         [](R m) { return Currency::fromDouble(-1e-300, m); },
         {"0", "0", "0", "0", "-0.0001"}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < std::size(modes); ++i) {
            EXPECT_EQ(c.op(modes[i]).toString().toStdString(), c.results[i])
                << c.name << ", mode " << int(modes[i]);
        }
    }
}

TEST(Money, EveryDoubleOfAnAmountReadsBackAsThatAmount)
{
    // The amounts a double tells apart: every whole rial of the range, and four decimals up
    // to 2^39 rials. Each mode gives the amount itself: there is no remainder to round.
    QRandomGenerator rng(1404);
    // Upward and Downward together reveal an error on either side of the amount, which rounding to
    // nearest could hide.
    const Rounding modes[] = {Rounding::Upward, Rounding::Downward, Rounding::HalfToEven};
    for (int i = 0; i < 200000; ++i) {
        const bool whole = i % 4 == 0;
        // Just below 2^39 doubles are 2^-14, about 0.00006, apart, finer than one unit. From 2^39
        // the gap is 2^-13, about 0.00012, so two neighbouring amounts can share a double.
        const std::int64_t limit = whole ? 999'999'999'999'999 : (std::int64_t(1) << 39) * 10000;
        std::int64_t n = std::int64_t(rng.bounded(quint64(limit)));
        // Odd rounds are negated, which gives the fractional amounts both signs.
        n = i % 2 ? -n : n;
        const Currency c = whole ? Currency::fromRials(n) : Currency::fromScaled(n);
        // The cycle of three modes shares no factor with the cycle of four above, so each kind of
        // amount meets each mode.
        const Rounding mode = modes[i % 3];
        // ASSERT stops at the first mismatch instead of printing up to 200,000 of them.
        ASSERT_EQ(Currency::fromDouble(c.toDouble(), mode), c) << c.toString().toStdString();
        ASSERT_TRUE(c.exactDouble().has_value()) << c.toString().toStdString();
    }
    // Past what a double carries no double is exact, and exactDouble says so.
    EXPECT_FALSE(kMax.exactDouble().has_value());
    // 900000000000.0002 and .0003 have one nearest double; it reads as .0002.
    EXPECT_TRUE(Currency::parse(u"900000000000.0002")->exactDouble().has_value());
    EXPECT_FALSE(Currency::parse(u"900000000000.0003")->exactDouble().has_value());
    // Size alone does not rule out a double: near 10^15 doubles are 0.125 apart, so .5 is
    // representable, while the .9999 of kMax is not.
    EXPECT_TRUE(Currency::parse(u"999999999999999.5")->exactDouble().has_value());
}
