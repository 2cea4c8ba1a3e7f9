#include "common/Money.h"

#include <cmath>
#include <limits>

namespace tavrik {

std::int64_t divideRounded(__int128 num, __int128 den, Rounding mode)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den; // truncated towards zero
    __int128 r = num % den;
    if (r == 0)
        return static_cast<std::int64_t>(q);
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
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool up = twice > den;
        if (twice == den)
            up = mode == Rounding::HalfAwayFromZero || (q % 2 != 0);
        if (up)
            q += negative ? -1 : 1;
        break;
    }
    }
    return static_cast<std::int64_t>(q);
}

template <class D, int N>
std::optional<D> FixedDecimal<D, N>::parse(QStringView text, Rounding mode)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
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
    constexpr __int128 limit = (__int128(1) << 100);
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u',' && !inFrac)
            continue;
        if (c == u'.' && !inFrac) {
            inFrac = true;
            continue;
        }
        const int d = c.digitValue(); // also accepts Persian and Arabic-Indic digits
        if (d < 0)
            return std::nullopt;
        anyDigit = true;
        if (inFrac) {
            if (fracScale < limit) {
                frac = frac * 10 + d;
                fracScale *= 10;
            }
        } else {
            intPart = intPart * 10 + d;
            if (intPart > limit)
                return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    __int128 units = intPart * scale + divideRounded(frac * scale, fracScale,
                                                     negative ? (mode == Rounding::Upward ? Rounding::Downward
                                                                 : mode == Rounding::Downward ? Rounding::Upward
                                                                                              : mode)
                                                              : mode);
    if (negative)
        units = -units;
    if (units > std::numeric_limits<std::int64_t>::max() ||
        units < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return fromScaled(static_cast<std::int64_t>(units));
}

template <class D, int N> D FixedDecimal<D, N>::fromDouble(double v, Rounding mode)
{
    if (!std::isfinite(v))
        return D();
    // Go through the shortest decimal text of the double, so that 1.1 is 1.1 and not
    // 1.100000000000000088817841970012523.
    const QString s = QString::number(v, 'g', 17);
    const QString shortest = QString::number(v, 'g', 15);
    const bool same = shortest.toDouble() == v;
    auto r = parse(same ? shortest : s, mode);
    return r ? *r : D();
}

template <class D, int N> QString FixedDecimal<D, N>::toString() const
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

template <class D, int N> QString FixedDecimal<D, N>::toFixed(int places) const
{
    if (places > N)
        places = N;
    if (places < 0)
        places = 0;
    const D r = rounded(places, Rounding::HalfAwayFromZero);
    const __int128 u = r.scaled();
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

template class FixedDecimal<Currency, 4>;
template class FixedDecimal<Quantity, 3>;

Currency Currency::times(Quantity q, Rounding mode) const
{
    return fromScaled(divideRounded(__int128(m_units) * q.scaled(), Quantity::scale, mode));
}

Currency Currency::percent(Currency pct, Rounding mode) const
{
    return fromScaled(divideRounded(__int128(m_units) * pct.scaled(), __int128(scale) * 100, mode));
}

Currency Currency::dividedBy(std::int64_t divisor, Rounding mode) const
{
    return fromScaled(divideRounded(m_units, divisor, mode));
}

namespace {
template <class T> T fixedFromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return T();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return T::fromWhole(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return T::fromDouble(v.toDouble(), Rounding::HalfAwayFromZero);
    default:
        if (v.canConvert<T>() && v.typeId() == qMetaTypeId<T>())
            return v.value<T>();
        if (auto r = T::parse(v.toString()))
            return *r;
        return T();
    }
}
} // namespace

Currency Currency::fromVariant(const QVariant& v) { return fixedFromVariant<Currency>(v); }
Quantity Quantity::fromVariant(const QVariant& v) { return fixedFromVariant<Quantity>(v); }

} // namespace tavrik
