/*
 * Reads solar date texts as QDate values, so that day differences and sums are plain calendar
 * arithmetic, and writes the result back as solar text. ComputeAverageDueDate adds up amount times
 * days, divides by the total and moves the base date by the quotient.
 */
#include "rules/AverageDueDate.h"

#include "common/SolarCalendar.h"

namespace tavrik::rules {

namespace {

// An invalid QDate stands for unreadable text, so callers must test isValid before using it.
QDate dateOf(const QString& text)
{
    CalendarWord y = 0, m = 0, d = 0;
    if (!SplitDateText(text, y, m, d) || !IsValidCalendarDate(CalendarKind::Solar, y, m, d))
        return {};
    return SolarToDateTime(y, m, d);
}

} // namespace

std::optional<int> DaysFromBase(const QString& base, const QString& date)
{
    const QDate b = dateOf(base), d = dateOf(date);
    if (!b.isValid() || !d.isValid())
        return std::nullopt;
    return int(b.daysTo(d));
}

QString SolarPlusDays(const QString& base, int days)
{
    const QDate b = dateOf(base);
    if (!b.isValid())
        return {};
    return DateTimeToSolarText(b.addDays(days));
}

__int128 CeilDivide(__int128 a, __int128 b)
{
    // A positive divisor lets the sign of `a` alone decide the rounding.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b; // toward zero
    // 41 / 4 truncates to 10 and is raised to 11; -37 / 10 truncates to -3, already the ceiling.
    if (a % b != 0 && a > 0)
        ++q;
    return q;
}

std::optional<AverageDueDate>
ComputeAverageDueDate(const QString& base, const QList<DueItem>& items, const QString& emptyDate)
{
    AverageDueDate r;
    if (items.isEmpty()) {
        r.date = emptyDate;
        return r;
    }
    if (!dateOf(base).isValid())
        return std::nullopt;
    __int128 weighted = 0, total = 0;
    for (const DueItem& it : items) {
        const auto days = DaysFromBase(base, it.date);
        if (!days)
            return std::nullopt;
        weighted += __int128(it.amount.scaled()) * *days;
        total += it.amount.scaled();
    }
    if (total == 0)
        return std::nullopt;
    r.count = int(items.size());
    r.amount = Currency::fromScaled(total);
    r.days = int(CeilDivide(weighted, total));
    r.date = SolarPlusDays(base, r.days);
    return r;
}

} // namespace tavrik::rules
