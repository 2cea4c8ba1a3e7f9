#pragma once

// The average due date ("ras") of amounts with dates: each amount weighed by its distance in
// days from a base date, and the one equivalent item, the total amount on the base date plus
// the weighted average of the days. The calculator window, the receipt print and the receipt
// editor's print all take it from here; they differ only in the rows they take and in what
// they show for no rows.

#include "common/Money.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrik::rules {

struct DueItem
{
    QString date; // solar "yyyy/mm/dd"
    Currency amount;
};

struct AverageDueDate
{
    int count = 0;
    Currency amount;
    int days = 0;
    QString date; // base date plus days, solar "yyyy/mm/dd"
};

// Whole days from the base date to the date, negative when the date falls before the base;
// nullopt when either text is not a valid solar date.
std::optional<int> DaysFromBase(const QString& base, const QString& date);

// The solar text of the base date moved by days; empty for an invalid base.
QString SolarPlusDays(const QString& base, int days);

// The weighted average, made whole upward (10.25 gives 11, -3.7 gives -3), computed exactly on
// the amounts' units. No rows give count 0, amount 0, days 0 and the date `emptyDate`. Rows
// whose amounts add up to 0 have no average: nullopt. A row or base date that is not a valid
// solar date: nullopt too.
std::optional<AverageDueDate>
ComputeAverageDueDate(const QString& base, const QList<DueItem>& items,
                      const QString& emptyDate = QStringLiteral("1400/00/00"));

// Exact ceiling of a / b for b != 0.
__int128 CeilDivide(__int128 a, __int128 b);

} // namespace tavrik::rules
