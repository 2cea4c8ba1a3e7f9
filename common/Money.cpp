#include "common/Money.h"

#include "common/ConversionError.h"

#include <cmath>

namespace tavrik {

__int128 divideRounded(__int128 num, __int128 den, Rounding mode)
{
    if (den == 0)
        throw MoneyError(QStringLiteral("division by zero"));
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den; // truncated towards zero
    const __int128 r = num % den;
    if (r == 0)
        return q;
    const bool negative = num < 0;
    switch (mode) {
    case Rounding::Truncate:
        break;
    case Rounding::Upward:
        if (!negative)
            ++q;
        break;
    case Rounding::Downward:
        if (negative)
            --q;
        break;
    case Rounding::HalfAwayFromZero:
    case Rounding::HalfToEven: {
        // |r| < den <= 2^126 here, so twice |r| cannot overflow for the values we divide.
        const __int128 twice = (r < 0 ? -r : r) * 2;
        bool up = twice > den;
        if (twice == den)
            up = mode == Rounding::HalfAwayFromZero || (q % 2 != 0);
        if (up)
            q += negative ? -1 : 1;
        break;
    }
    }
    return q;
}

namespace {

enum class ParseResult
{
    Ok,
    NotANumber,
    OutOfRange
};

// The mode that rounds the magnitude of a negative number as `mode` rounds the number.
Rounding mirrored(Rounding mode)
{
    return mode == Rounding::Upward     ? Rounding::Downward
           : mode == Rounding::Downward ? Rounding::Upward
                                        : mode;
}

ParseResult parseUnits(QStringView text, std::int64_t scale, __int128 maxUnits, Rounding mode,
                       __int128& out)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return ParseResult::NotANumber;
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    __int128 intPart = 0;
    __int128 frac = 0;
    __int128 fracScale = 1;
    bool anyDigit = false;
    bool inFrac = false;
    bool tooLarge = false;
    constexpr __int128 limit = (__int128(1) << 100);
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u',' && !inFrac)
            continue;
        if (c == u'.' && !inFrac) {
            inFrac = true;
            continue;
        }
        const int d = c.digitValue(); // also Persian and Arabic-Indic digits
        if (d < 0)
            return ParseResult::NotANumber;
        anyDigit = true;
        if (inFrac) {
            // Digits past 10^-30 cannot change a rounding to four decimals except through
            // a remainder, which the last kept digit already carries when non-zero.
            if (fracScale < limit) {
                frac = frac * 10 + d;
                fracScale *= 10;
            } else if (d != 0 && frac % 10 == 0) {
                frac += 1;
            }
        } else if (!tooLarge) {
            intPart = intPart * 10 + d;
            tooLarge = intPart > limit;
        }
    }
    if (!anyDigit)
        return ParseResult::NotANumber;
    if (tooLarge || intPart > maxUnits / scale + 1)
        return ParseResult::OutOfRange;
    __int128 units =
        intPart * scale + divideRounded(frac * scale, fracScale, negative ? mirrored(mode) : mode);
    if (units > maxUnits)
        return ParseResult::OutOfRange;
    out = negative ? -units : units;
    return ParseResult::Ok;
}

// v x 2^0 as an exact ratio num / 2^shift with num a 64-bit mantissa.
struct Dyadic
{
    __int128 num;
    int shift; // den = 2^shift, shift >= 0
};

Dyadic exactDyadic(double v)
{
    int e = 0;
    const double m = std::frexp(v, &e); // v = m x 2^e, 0.5 <= |m| < 1
    const auto mant = static_cast<std::int64_t>(std::ldexp(m, 53));
    int exp2 = e - 53;
    __int128 num = mant;
    if (exp2 >= 0) {
        num <<= exp2; // callers keep |v| < 2^64, so this stays far inside 128 bits
        exp2 = 0;
    }
    return {num, -exp2};
}

} // namespace

template <class D, int N, int G> void FixedDecimal<D, N, G>::overflow()
{
    throw MoneyError(
        QStringLiteral("the amount is out of range (at most %1 digits with %2 decimals)")
            .arg(G)
            .arg(N));
}

template <class D, int N, int G>
std::optional<D> FixedDecimal<D, N, G>::parse(QStringView text, Rounding mode)
{
    Units parsed = 0;
    if (parseUnits(text, scale, maxUnits, mode, parsed) != ParseResult::Ok)
        return std::nullopt;
    return D(Raw{parsed});
}

template <class D, int N, int G> D FixedDecimal<D, N, G>::fromDouble(double v, Rounding mode)
{
    if (!std::isfinite(v))
        throw MoneyError(QStringLiteral("the amount is not a number"));
    const double sc = double(scale);
    const double x = v * sc;
    // The common case: v is the double nearest to some n units. Below 2^53 units (inside
    // the range of both types) n is an exact double, each quotient is correctly rounded and
    // the product x is less than one unit away from n; below 2^52 the half-way 2n +- 1 is
    // exact too.
    constexpr double kExactLimit = 9007199254740992.0; // 2^53
    static_assert(double(maxUnits) > kExactLimit);
    const double ax = std::fabs(x);
    if (ax < kExactLimit) {
        const double n = double(std::int64_t(x + (x < 0 ? -0.5 : 0.5)));
        if (n / sc == v)
            return D(Raw{Units(n)});
        for (const double c : {n - 1.0, n + 1.0}) {
            if (c / sc == v)
                return D(Raw{Units(c)});
        }
        const bool half = mode == Rounding::HalfAwayFromZero || mode == Rounding::HalfToEven;
        if (half && ax < kExactLimit / 2) {
            // A double nearest to a half-way decimal is that half.
            for (const double mid2 : {2.0 * n - 1.0, 2.0 * n + 1.0}) {
                if (mid2 / (2.0 * sc) == v)
                    return fromScaled(divideRounded(Units(mid2), 2, mode));
            }
        }
    } else if (!(ax < double(maxUnits) + 1.0)) {
        overflow();
    }
    // Otherwise the exact binary value of v, rounded by `mode`.
    const Dyadic d = exactDyadic(v);
    if (d.shift > 120) {
        // |v x scale| < 2^-50: a non-zero value far below half a unit.
        return fromScaled(divideRounded(v < 0 ? -1 : 1, 4, mode));
    }
    return fromScaled(divideRounded(d.num * scale, Units(1) << d.shift, mode));
}

template <class D, int N, int G> std::optional<double> FixedDecimal<D, N, G>::exactDouble() const
{
    const double d = toDouble();
    try {
        if (fromDouble(d, Rounding::Truncate) == *this && fromDouble(d, Rounding::Upward) == *this)
            return d;
    } catch (const MoneyError&) {
        // the nearest double of the top end lies past the range
    }
    return std::nullopt;
}

template <class D, int N, int G> QString FixedDecimal<D, N, G>::toString() const
{
    QString s = toFixed(N);
    if (N > 0) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

template <class D, int N, int G> QString FixedDecimal<D, N, G>::toFixed(int places) const
{
    if (places > N)
        places = N;
    if (places < 0)
        places = 0;
    // Rounding the largest amount to fewer places may leave the range: print it unchecked.
    std::int64_t step = 1;
    for (int i = places; i < N; ++i)
        step *= 10;
    const Units u = divideRounded(units(), step, Rounding::HalfAwayFromZero) * step;
    const unsigned __int128 a = u < 0 ? (unsigned __int128)(-u) : (unsigned __int128)u;
    const std::uint64_t whole = std::uint64_t(a / scale);
    std::uint64_t frac = std::uint64_t(a % scale);
    QString s = (u < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (places > 0) {
        for (int i = places; i < N; ++i)
            frac /= 10;
        s += u'.' + QString::number(frac).rightJustified(places, u'0');
    }
    return s;
}

template class FixedDecimal<Currency, 4, 19>;
template class FixedDecimal<Quantity, 3, 18>;

Currency Currency::times(Quantity q, Rounding mode) const
{
    return fromScaled(divideRounded(units() * q.scaled(), Quantity::scale, mode));
}

Currency Currency::percent(Currency pct, Rounding mode) const
{
    return fromScaled(divideRounded(units() * pct.scaled(), __int128(scale) * 100, mode));
}

Currency Currency::dividedBy(std::int64_t divisor, Rounding mode) const
{
    if (divisor == 0)
        throw MoneyError(QStringLiteral("division of an amount by zero"));
    return fromScaled(divideRounded(units(), divisor, mode));
}

namespace {

template <class T> T fixedFromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return T();
    if (v.typeId() == qMetaTypeId<T>())
        return v.value<T>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return T::fromWhole(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return T::fromWhole(typename T::Units(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return T::fromDouble(v.toDouble(), Rounding::HalfAwayFromZero);
    default:
        break;
    }
    const QString text = v.toString();
    typename T::Units units = 0;
    switch (parseUnits(text, T::scale, T::maxUnits, Rounding::HalfAwayFromZero, units)) {
    case ParseResult::Ok:
        return T::fromScaled(units);
    case ParseResult::OutOfRange:
        throw MoneyError(QStringLiteral("\"%1\" is out of the range of an amount").arg(text));
    case ParseResult::NotANumber:
        break;
    }
    throw ConversionError(QStringLiteral("\"%1\" is not a valid number").arg(text));
}

} // namespace

Currency Currency::fromVariant(const QVariant& v)
{
    return fixedFromVariant<Currency>(v);
}
Quantity Quantity::fromVariant(const QVariant& v)
{
    return fixedFromVariant<Quantity>(v);
}

} // namespace tavrik
