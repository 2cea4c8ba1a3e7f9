#pragma once

#include "common/Rounding.h"

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace tavrik {

// An exact fixed-point decimal: a signed 64-bit count of 10^-Decimals units.
template <class Derived, int Decimals> class FixedDecimal
{
public:
    static constexpr int decimals = Decimals;
    static constexpr std::int64_t scale = [] {
        std::int64_t s = 1;
        for (int i = 0; i < Decimals; ++i)
            s *= 10;
        return s;
    }();

    constexpr FixedDecimal() = default;

    static constexpr Derived fromScaled(std::int64_t units) { return Derived(Raw{units}); }
    static constexpr Derived fromWhole(std::int64_t whole) { return Derived(Raw{whole * scale}); }
    // Exact parse of "1234.5678", "-0.5", "+12", "1,250,000" (thousands separators are
    // skipped). More decimals than the type holds are rounded with the given mode.
    static std::optional<Derived> parse(QStringView text, Rounding mode = Rounding::HalfAwayFromZero);
    static Derived fromDouble(double v, Rounding mode = Rounding::Upward);

    constexpr std::int64_t scaled() const { return m_units; }
    // The whole part, truncated towards zero.
    constexpr std::int64_t whole() const { return m_units / scale; }
    double toDouble() const { return double(m_units) / double(scale); }
    // Canonical text: minus sign, digits, and the decimals without trailing zeros.
    QString toString() const;
    // Text with exactly `places` decimals (rounded half away from zero when fewer).
    QString toFixed(int places) const;
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isWhole() const { return m_units % scale == 0; }

    // Rounds to a multiple of 10^-places (places <= Decimals); places 0 gives whole units.
    Derived rounded(int places, Rounding mode) const
    {
        std::int64_t step = 1;
        for (int i = places; i < Decimals; ++i)
            step *= 10;
        return fromScaled(divideRounded(m_units, step, mode) * step);
    }

    constexpr Derived operator-() const { return fromScaled(-m_units); }
    constexpr Derived operator+(Derived o) const { return fromScaled(m_units + o.m_units); }
    constexpr Derived operator-(Derived o) const { return fromScaled(m_units - o.m_units); }
    constexpr Derived& operator+=(Derived o) { m_units += o.m_units; return self(); }
    constexpr Derived& operator-=(Derived o) { m_units -= o.m_units; return self(); }
    constexpr Derived operator*(std::int64_t n) const { return fromScaled(m_units * n); }
    constexpr auto operator<=>(const FixedDecimal&) const = default;
    constexpr bool operator==(const FixedDecimal&) const = default;

protected:
    struct Raw { std::int64_t v; };
    constexpr explicit FixedDecimal(Raw r) : m_units(r.v) {}
    constexpr Derived& self() { return static_cast<Derived&>(*this); }
    std::int64_t m_units = 0;
};

class Quantity;

// Money in rials with four decimals.
class Currency : public FixedDecimal<Currency, 4>
{
public:
    constexpr Currency() = default;
    static constexpr Currency fromRials(std::int64_t rials) { return fromWhole(rials); }

    // price x quantity, rounded to the currency's four decimals by `mode`.
    Currency times(Quantity q, Rounding mode = Rounding::Upward) const;
    // this x percent / 100 (percent with its own decimals), rounded to four decimals.
    Currency percent(Currency pct, Rounding mode = Rounding::Upward) const;
    // Exact ratio a/b rounded to four decimals; b must be non-zero.
    Currency dividedBy(std::int64_t divisor, Rounding mode = Rounding::Upward) const;

    // Database and variant round trip. A variant of an integer, a double (rounded half away
    // to four decimals, which is exact for what a NUMERIC(19,4) column holds), or a decimal
    // string (exact). Null gives zero.
    static Currency fromVariant(const QVariant& v);

private:
    friend class FixedDecimal<Currency, 4>;
    using FixedDecimal::FixedDecimal;
};

// Quantities with three decimals.
class Quantity : public FixedDecimal<Quantity, 3>
{
public:
    constexpr Quantity() = default;
    static Quantity fromVariant(const QVariant& v);

private:
    friend class FixedDecimal<Quantity, 3>;
    using FixedDecimal::FixedDecimal;
};

inline Currency operator*(Quantity q, Currency c) { return c.times(q); }

} // namespace tavrik

Q_DECLARE_METATYPE(tavrik::Currency)
Q_DECLARE_METATYPE(tavrik::Quantity)
