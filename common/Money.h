#pragma once

#include "common/Rounding.h"
#include "platform/base/Error.h"

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace tavrik {

// An amount left the range of its column (an overflow), a division by zero, or a double that
// is not a number. Amounts never wrap around.
class MoneyError : public Error
{
public:
    using Error::Error;
};

// An exact fixed-point decimal: a count of 10^-Decimals units with at most Digits digits, the
// range of a NUMERIC(Digits, Decimals) column. Every operation is checked against that range
// and throws MoneyError past it. The count is kept as two 64-bit halves so that the value
// stays 8-byte aligned (a QVariant holds it inline).
template <class Derived, int Decimals, int Digits> class FixedDecimal
{
public:
    using Units = __int128;
    static constexpr int decimals = Decimals;
    static constexpr int digits = Digits;
    static constexpr std::int64_t scale = [] {
        std::int64_t s = 1;
        for (int i = 0; i < Decimals; ++i)
            s *= 10;
        return s;
    }();
    // The largest count of units: 10^Digits - 1.
    static constexpr Units maxUnits = [] {
        Units m = 1;
        for (int i = 0; i < Digits; ++i)
            m *= 10;
        return m - 1;
    }();

    constexpr FixedDecimal() = default;

    static constexpr Derived fromScaled(Units units)
    {
        if (units > maxUnits || units < -maxUnits)
            overflow();
        return Derived(Raw{units});
    }
    static constexpr Derived fromWhole(Units whole)
    {
        if (whole > maxUnits / scale || whole < -(maxUnits / scale))
            overflow();
        return Derived(Raw{whole * scale});
    }
    static constexpr Derived max() { return Derived(Raw{maxUnits}); }
    static constexpr Derived min() { return Derived(Raw{-maxUnits}); }

    // Exact parse of "1234.5678", "-0.5", "+12", "1,250,000" (thousands separators are
    // skipped; Persian and Arabic-Indic digits are read). More decimals than the type holds
    // are rounded with the given mode. Empty, malformed or out-of-range text gives nullopt.
    static std::optional<Derived> parse(QStringView text,
                                        Rounding mode = Rounding::HalfAwayFromZero);
    // The double read as the decimal it stands for: a double nearest to an amount of the
    // type's decimals is that amount whatever the mode; anything else is rounded by `mode`
    // (a half is a double nearest to the half-way decimal). No text on the way. Throws
    // MoneyError for NaN, infinity or a value out of range.
    static Derived fromDouble(double v, Rounding mode);

    constexpr Units scaled() const { return units(); }
    // The whole part, truncated towards zero.
    constexpr std::int64_t whole() const { return std::int64_t(units() / scale); }
    // The nearest double (below 2^53 units exactly that; past it the whole part is exact and
    // only the fraction rounds).
    double toDouble() const
    {
        const Units u = units();
        if (u < kDoubleExact && u > -kDoubleExact)
            return double(u) / double(scale);
        return double(u / scale) + double(u % scale) / double(scale);
    }
    // The double when it reads back as this very amount (fromDouble of any mode), which is
    // what an engine that keeps reals (SQLite) can store without loss; nullopt otherwise.
    std::optional<double> exactDouble() const;
    // Canonical text: minus sign, digits, and the decimals without trailing zeros.
    QString toString() const;
    // Text with exactly `places` decimals (rounded half away from zero when fewer).
    QString toFixed(int places) const;
    constexpr bool isZero() const { return units() == 0; }
    constexpr bool isWhole() const { return units() % scale == 0; }

    // Rounds to a multiple of 10^-places (places <= Decimals); places 0 gives whole units.
    Derived rounded(int places, Rounding mode) const
    {
        std::int64_t step = 1;
        for (int i = places; i < Decimals; ++i)
            step *= 10;
        return fromScaled(divideRounded(units(), step, mode) * step);
    }

    constexpr Derived operator-() const { return Derived(Raw{-units()}); }
    constexpr Derived operator+(Derived o) const { return fromScaled(units() + o.units()); }
    constexpr Derived operator-(Derived o) const { return fromScaled(units() - o.units()); }
    constexpr Derived& operator+=(Derived o) { return self() = *this + o; }
    constexpr Derived& operator-=(Derived o) { return self() = *this - o; }
    // A whole multiple is exact; only its range is checked.
    constexpr Derived operator*(std::int64_t n) const { return fromScaled(units() * n); }
    constexpr std::strong_ordering operator<=>(const FixedDecimal& o) const
    {
        const Units a = units(), b = o.units();
        return a < b ? std::strong_ordering::less
                     : (a > b ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    constexpr bool operator==(const FixedDecimal& o) const
    {
        return m_lo == o.m_lo && m_hi == o.m_hi;
    }

protected:
    static constexpr Units kDoubleExact = Units(1) << 53;
    struct Raw
    {
        Units v;
    };
    constexpr explicit FixedDecimal(Raw r) : m_lo(std::uint64_t(r.v)), m_hi(std::int64_t(r.v >> 64))
    {
    }
    constexpr Derived& self() { return static_cast<Derived&>(*this); }
    constexpr Units units() const
    {
        return Units((static_cast<unsigned __int128>(std::uint64_t(m_hi)) << 64) | m_lo);
    }
    [[noreturn]] static void overflow();

    std::uint64_t m_lo = 0;
    std::int64_t m_hi = 0;
};

class Quantity;

// Money in rials with four decimals: the range of NUMERIC(19,4), +-999999999999999.9999.
class Currency : public FixedDecimal<Currency, 4, 19>
{
public:
    constexpr Currency() = default;
    static constexpr Currency fromRials(Units rials) { return fromWhole(rials); }

    // price x quantity, rounded to the currency's four decimals by `mode`.
    Currency times(Quantity q, Rounding mode) const;
    // this x percent / 100 (percent with its own decimals), rounded to four decimals.
    Currency percent(Currency pct, Rounding mode) const;
    // The ratio this / divisor rounded to four decimals; a zero divisor throws MoneyError.
    Currency dividedBy(std::int64_t divisor, Rounding mode) const;

    // Database and variant reading. An integer; a double (what a NUMERIC(19,4) column holds,
    // read back exactly); a decimal text (exact over the whole range: PostgreSQL numerics
    // arrive as text). Null gives zero; a text that is not a number throws ConversionError,
    // a value out of range MoneyError.
    static Currency fromVariant(const QVariant& v);

private:
    friend class FixedDecimal<Currency, 4, 19>;
    using FixedDecimal::FixedDecimal;
};

// Quantities with three decimals: the range of NUMERIC(18,3).
class Quantity : public FixedDecimal<Quantity, 3, 18>
{
public:
    constexpr Quantity() = default;
    // As Currency::fromVariant.
    static Quantity fromVariant(const QVariant& v);

private:
    friend class FixedDecimal<Quantity, 3, 18>;
    using FixedDecimal::FixedDecimal;
};

} // namespace tavrik

Q_DECLARE_METATYPE(tavrik::Currency)
Q_DECLARE_METATYPE(tavrik::Quantity)
