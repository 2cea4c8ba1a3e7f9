/*
 * Converts dates between the Gregorian and solar calendars, checks and splits date texts, adds
 * months, and formats date-times. Each conversion goes through one running day number: a date is
 * validated, turned into its day number, and that number is taken apart in the other calendar. The
 * shared helpers take the largest year as a parameter. The main functions pass 65535 and those in
 * utSolarDate pass 9999, so the two sets run the same arithmetic and differ in the years they
 * accept. Formatting reads the year, month and day of the chosen calendar and writes them through
 * a format string with cached name tables.
 */
#include "common/SolarCalendar.h"

#include <QLocale>

namespace tavrik {

namespace {

// Both calendars are mapped onto one running day number: 0001-01-01 Gregorian is day 1.
// Solar 1/1/1 is day kSolarEpoch + 1, chosen so that 1403/01/01 is 2024-03-20 (day 738965).
constexpr std::int64_t kSolarEpoch = 226894;
// Day number 0 as a Julian day, for QDate.
constexpr std::int64_t kJulianOffset = 1721425;

// Lengths in a common year. The leap day, in solar month 12 or Gregorian month 2, is added by the
// helpers, so these tables must not contain it.
constexpr int kSolarMonthDays[12] = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 29};
constexpr int kGregorianMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Entry m - 1 is the number of days before month m in a common year; the last entry is the year's
// length.
constexpr int kSolarDaysBefore[13] = {0, 31, 62, 93, 124, 155, 186, 216, 246, 276, 306, 336, 365};
constexpr int kGregorianDaysBefore[13] = {0,   31,  59,  90,  120, 151, 181,
                                          212, 243, 273, 304, 334, 365};

constexpr bool solarLeap(std::int64_t y)
{
    // Gives 8 leap years in each run of 33. For 1403, 8 * 1403 + 29 = 11253 is 341 * 33, remainder
    // 0, so it is leap; 1404 gives remainder 8 and is not. solarYearStart counts leap days by the
    // same rule, so the two must change together.
    return (8 * y + 29) % 33 < 8;
}
constexpr bool gregorianLeap(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
constexpr bool leap(CalendarKind k, std::int64_t y)
{
    return k == CalendarKind::Solar ? solarLeap(y) : gregorianLeap(y);
}
constexpr int leapMonth(CalendarKind k)
{
    // The solar leap day ends the year, so no later month shifts. The Gregorian one moves every
    // month from March on by a day.
    return k == CalendarKind::Solar ? 12 : 2;
}
constexpr const int* monthDays(CalendarKind k)
{
    return k == CalendarKind::Solar ? kSolarMonthDays : kGregorianMonthDays;
}
constexpr const int* daysBefore(CalendarKind k)
{
    return k == CalendarKind::Solar ? kSolarDaysBefore : kGregorianDaysBefore;
}

int daysInMonth(CalendarKind k, unsigned y, unsigned m, unsigned maxYear)
{
    // Zero days for a year or month out of range makes validDate refuse every day of it, with no
    // check of its own and no table read outside its bounds.
    if (y == 0 || y > maxYear || m < 1 || m > 12)
        return 0;
    int n = monthDays(k)[m - 1];
    if (int(m) == leapMonth(k) && leap(k, y))
        ++n;
    return n;
}

bool validDate(CalendarKind k, unsigned y, unsigned m, unsigned d, unsigned maxYear)
{
    return d >= 1 && int(d) <= daysInMonth(k, y, m, maxYear);
}

int dayOfYear(CalendarKind k, unsigned y, unsigned m, unsigned d, unsigned maxYear)
{
    // Zero stands for an invalid date, as real days of the year start at 1.
    if (!validDate(k, y, m, d, maxYear))
        return 0;
    int n = daysBefore(k)[m - 1] + int(d);
    // True only in the Gregorian calendar, since no month follows solar month 12: 2024-03-01 is 59
    // + 1 + 1 = 61.
    if (int(m) > leapMonth(k) && leap(k, y))
        ++n;
    return n;
}

bool dateOfDay(CalendarKind k, int dayNumber, unsigned y, CalendarWord& month, CalendarWord& day,
               unsigned maxYear)
{
    // The Gregorian rule would call year 0 leap. It is counted as common here, and validDate
    // refuses it at the end.
    const bool isLeap = y != 0 && leap(k, y);
    const int* before = daysBefore(k);
    const int* lengths = monthDays(k);
    for (int m = 1; m <= 12; ++m) {
        // The leap month's own end moves by a day, but its start does not, hence >= here and > for
        // the shift below. In a Gregorian leap year, day 60 falls in February as the 29th, while
        // day 61 gives 61 - 59 - 1 = March 1.
        const int extra = (isLeap && m >= leapMonth(k)) ? 1 : 0;
        if (dayNumber <= before[m - 1] + lengths[m - 1] + extra) {
            month = CalendarWord(m);
            const int shift = (isLeap && m > leapMonth(k)) ? 1 : 0;
            const int d = dayNumber - before[m - 1] - shift;
            // A day number of zero or less lands in month 1 and would give a day below 1. It is
            // stored as 0, which validDate refuses.
            day = d > 0 && d <= 0xFFFF ? CalendarWord(d) : CalendarWord(0);
            return validDate(k, y, month, day, maxYear);
        }
    }
    // The day number lies past the end of the year. Both outputs are cleared, unlike the
    // conversions below, which leave them alone on failure.
    month = 0;
    day = 0;
    return false;
}

// Running day numbers. Callers pass valid dates, so every quantity is positive.
std::int64_t gregorianToDay(std::int64_t y, int m, int d)
{
    // Counts the leap days of the completed years before y; the leap day of y itself is added
    // below once February has passed.
    const std::int64_t p = y - 1;
    std::int64_t n = 365 * p + p / 4 - p / 100 + p / 400 + kGregorianDaysBefore[m - 1] + d;
    if (m > 2 && gregorianLeap(y))
        ++n;
    return n;
}

void dayToGregorian(std::int64_t n, std::int64_t& y, int& m, int& d)
{
    // Years of the 400-, 100-, 4- and 1-year cycles before the day.
    const std::int64_t d0 = n - 1;
    // 400 years hold 146097 days, a century 36524, four years 1461 and a common year 365. Each
    // division takes off the larger cycle first.
    const std::int64_t n400 = d0 / 146097;
    std::int64_t r = d0 % 146097;
    std::int64_t n100 = r / 36524;
    // The last century of a 400-year cycle is a day longer, so on that cycle's final day, r =
    // 146096, the division gives 4. Without the clamp, December 31 would move into the next year.
    if (n100 == 4)
        n100 = 3;
    r -= n100 * 36524;
    const std::int64_t n4 = r / 1461;
    r %= 1461;
    std::int64_t n1 = r / 365;
    // The same clamp for the last day of a four-year cycle, where r is 1460 and the fourth year
    // has 366 days.
    if (n1 == 4)
        n1 = 3;
    r -= n1 * 365;
    y = 400 * n400 + 100 * n100 + 4 * n4 + n1 + 1;
    int doy = int(r) + 1;
    const bool isLeap = gregorianLeap(y);
    // Day 60 of a leap year is February 29. Later days drop by one so that the common-year table
    // fits: day 80 of 2024 becomes 79, and 79 - 59 is March 20.
    if (isLeap && doy > 59) {
        if (doy == 60) {
            m = 2;
            d = 29;
            return;
        }
        --doy;
    }
    m = 1;
    while (m < 12 && doy > kGregorianDaysBefore[m])
        ++m;
    d = doy - kGregorianDaysBefore[m - 1];
}

// Day number of solar y/1/1 minus one.
constexpr std::int64_t solarYearStart(std::int64_t y)
{
    // The division counts the leap years before y. For 1403 it is 11245 / 33 = 340, so the result
    // is 226894 + 511730 + 340 = 738964, and 1403/01/01 is the next day.
    return kSolarEpoch + 365 * (y - 1) + (8 * y + 21) / 33;
}

std::int64_t solarToDay(std::int64_t y, int m, int d)
{
    // No leap correction is needed, because the solar leap day comes after every other day of its
    // year.
    return solarYearStart(y) + kSolarDaysBefore[m - 1] + d;
}

void dayToSolar(std::int64_t n, std::int64_t& y, int& m, int& d)
{
    // A 33-year cycle holds 12053 days; the estimate is at most one year off.
    const std::int64_t e = n - kSolarEpoch - 1;
    // Integer arithmetic gives a first guess, and the two loops settle it so that
    // solarYearStart(y) < n <= solarYearStart(y + 1). Day 738965 has e = 512070 and gives 1402 + 1
    // = 1403 at once.
    y = (33 * e + 3) / 12053 + 1;
    while (solarYearStart(y + 1) < n)
        ++y;
    while (solarYearStart(y) >= n)
        --y;
    const int doy = int(n - solarYearStart(y));
    // The first six months have 31 days, 186 in all, and the later ones are counted by 30. Day 187
    // is 7/1, and day 366 of a leap year gives month 12 and day 366 - 336 = 30.
    m = doy <= 186 ? (doy - 1) / 31 + 1 : (doy - 187) / 30 + 7;
    d = doy - kSolarDaysBefore[m - 1];
}

bool gregorianToSolar(CalendarWord& year, CalendarWord& month, CalendarWord& day, unsigned maxYear)
{
    // The three arguments are both input and output, and they are written only after every check
    // has passed, so a failed call leaves the caller's date as it was.
    if (!validDate(CalendarKind::Gregorian, year, month, day, maxYear))
        return false;
    const std::int64_t n = gregorianToDay(year, month, day);
    // Day 226895, which is 622-03-21, is solar 1/1/1. Earlier days have no solar date here.
    if (n <= kSolarEpoch)
        return false;
    std::int64_t y;
    int m, d;
    dayToSolar(n, y, m, d);
    if (y < 1 || y > std::int64_t(maxYear))
        return false;
    year = CalendarWord(y);
    month = CalendarWord(m);
    day = CalendarWord(d);
    return true;
}

bool solarToGregorian(CalendarWord& year, CalendarWord& month, CalendarWord& day, unsigned maxYear)
{
    if (!validDate(CalendarKind::Solar, year, month, day, maxYear))
        return false;
    std::int64_t y;
    int m, d;
    dayToGregorian(solarToDay(year, month, day), y, m, d);
    // The Gregorian year runs 621 or 622 ahead, so a valid solar date can pass the limit.
    // 9379/01/01 is 10000-03-20, which the set with years up to 9999 refuses.
    if (y < 1 || y > std::int64_t(maxYear))
        return false;
    year = CalendarWord(y);
    month = CalendarWord(m);
    day = CalendarWord(d);
    return true;
}

constexpr unsigned kMainMaxYear = 65535;
constexpr unsigned kSecondMaxYear = 9999;

// A piece of a date text: one or more ASCII digits, at most 65535.
bool readWord(QStringView s, CalendarWord& out)
{
    if (s.isEmpty())
        return false;
    unsigned v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
        // Checked after each digit, so v stays small enough that the next multiplication by 10
        // cannot overflow, however long the text is.
        if (v > 0xFFFF)
            return false;
    }
    out = CalendarWord(v);
    return true;
}

bool decodeJulian(std::int64_t jd, CalendarWord& year, CalendarWord& month, CalendarWord& day)
{
    // Day numbers below 1 lie before 0001-01-01. dayToGregorian expects positive numbers, so they
    // are refused first.
    const std::int64_t n = jd - kJulianOffset;
    if (n < 1)
        return false;
    std::int64_t y;
    int m, d;
    dayToGregorian(n, y, m, d);
    // Refused before the cast, which could otherwise cut the year down to a wrong but
    // valid-looking one.
    if (y > 0xFFFF)
        return false;
    year = CalendarWord(y);
    month = CalendarWord(m);
    day = CalendarWord(d);
    return true;
}

} // namespace

// ---- Main set ----

bool IsCalendarLeapYear(CalendarKind kind, CalendarWord year)
{
    // The year is not checked against a range, unlike in the other functions of this set.
    return leap(kind, year);
}

int DaysInCalendarMonth(CalendarKind kind, CalendarWord year, CalendarWord month)
{
    return daysInMonth(kind, year, month, kMainMaxYear);
}

bool IsValidCalendarDate(CalendarKind kind, CalendarWord year, CalendarWord month, CalendarWord day)
{
    return validDate(kind, year, month, day, kMainMaxYear);
}

int DayOfCalendarYear(CalendarKind kind, CalendarWord year, CalendarWord month, CalendarWord day)
{
    return dayOfYear(kind, year, month, day, kMainMaxYear);
}

bool CalendarDateOfDay(CalendarKind kind, int dayNumber, CalendarWord year, CalendarWord& month,
                       CalendarWord& day)
{
    return dateOfDay(kind, dayNumber, year, month, day, kMainMaxYear);
}

bool GregorianToSolar(CalendarWord& year, CalendarWord& month, CalendarWord& day)
{
    return gregorianToSolar(year, month, day, kMainMaxYear);
}

bool SolarToGregorian(CalendarWord& year, CalendarWord& month, CalendarWord& day)
{
    return solarToGregorian(year, month, day, kMainMaxYear);
}

QDate SolarToDateTime(CalendarWord year, CalendarWord month, CalendarWord day)
{
    if (!validDate(CalendarKind::Solar, year, month, day, kMainMaxYear))
        return {};
    // Goes from the day number straight to QDate, so a solar date whose Gregorian year passes
    // 65535 still converts, although SolarToGregorian refuses it.
    return QDate::fromJulianDay(solarToDay(year, month, day) + kJulianOffset);
}

bool DateTimeToSolar(const QDate& date, CalendarWord& year, CalendarWord& month, CalendarWord& day)
{
    if (!date.isValid())
        return false;
    // Local copies keep the caller's variables unchanged when the second step fails after the
    // first has filled them.
    CalendarWord y, m, d;
    if (!decodeJulian(date.toJulianDay(), y, m, d) || !GregorianToSolar(y, m, d))
        return false;
    year = y;
    month = m;
    day = d;
    return true;
}

bool DateTimeToSolar(const QDateTime& date, CalendarWord& year, CalendarWord& month,
                     CalendarWord& day)
{
    // Takes the calendar day in the date-time's own zone; the time of day plays no part.
    return DateTimeToSolar(date.date(), year, month, day);
}

bool SplitDateText(QStringView text, CalendarWord& year, CalendarWord& month, CalendarWord& day)
{
    const qsizetype a = text.indexOf(u'/');
    if (a < 0)
        return false;
    const qsizetype b = text.indexOf(u'/', a + 1);
    if (b < 0)
        return false;
    CalendarWord y, m, d;
    // A third slash stays in the last piece and fails as a non-digit. Pieces need no fixed width,
    // so "1403/1/5" splits. Ranges are not checked: "1403/13/45" splits too, and
    // IsValidSolarDateText is what refuses it.
    if (!readWord(text.first(a), y) || !readWord(text.sliced(a + 1, b - a - 1), m) ||
        !readWord(text.sliced(b + 1), d))
        return false;
    year = y;
    month = m;
    day = d;
    return true;
}

bool IsValidSolarDateText(QStringView text)
{
    CalendarWord y, m, d;
    return SplitDateText(text, y, m, d) && IsValidCalendarDate(CalendarKind::Solar, y, m, d);
}

QString DateTimeToSolarText(const QDate& date)
{
    CalendarWord y, m, d;
    if (!DateTimeToSolar(date, y, m, d))
        return {};
    char16_t buf[16];
    int n = 0;
    char16_t digits[5];
    int nd = 0;
    // The digits come out lowest first and are copied back in reverse. The year is not padded with
    // zeros, while month and day get two digits each.
    for (unsigned v = y; v > 0 && nd < 5; v /= 10)
        digits[nd++] = char16_t(u'0' + v % 10);
    for (int i = nd - 1, kept = 0; i >= 0 && kept < 4; --i, ++kept)
        buf[n++] = digits[i];
    buf[n++] = u'/';
    buf[n++] = char16_t(u'0' + m / 10);
    buf[n++] = char16_t(u'0' + m % 10);
    buf[n++] = u'/';
    buf[n++] = char16_t(u'0' + d / 10);
    buf[n++] = char16_t(u'0' + d % 10);
    return QString(reinterpret_cast<const QChar*>(buf), n);
}

QString DateTimeToSolarText(const QDateTime& date)
{
    return DateTimeToSolarText(date.date());
}

QDate SolarTextToDateTime(QStringView text)
{
    // Reads fixed columns: year at 0, month at 5, day at 8. The characters at 4 and 7 are not
    // looked at, and text after column 10 is ignored, so a time may follow. "1403/1/5" fails,
    // because its month column holds "1/".
    auto field = [&](qsizetype from, qsizetype len, const char* what) {
        CalendarWord v = 0;
        if (text.size() < from + len || !readWord(text.sliced(from, len), v))
            throw ConversionError(QStringLiteral("'%1' is not a valid solar date (%2)")
                                      .arg(text.toString(), QLatin1String(what)));
        return v;
    };
    const CalendarWord y = field(0, 4, "year");
    const CalendarWord m = field(5, 2, "month");
    const CalendarWord d = field(8, 2, "day");
    const QDate date = SolarToDateTime(y, m, d);
    // The digits were readable but name no real solar date, such as month 13 or day 30 of month 12
    // in a common year.
    if (!date.isValid())
        throw ConversionError(
            QStringLiteral("'%1' is not a valid solar date").arg(text.toString()));
    return date;
}

int DateOrderOfFormat(QStringView format)
{
    // The first d, m, y or e in either case decides: 0 is month first, 1 day first, 2 year first.
    // "yyyy/mm/dd" gives 2, and a format with none of these letters gives 0.
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case u'D':
            return 1;
        case u'E':
        case u'Y':
            return 2;
        case u'M':
            return 0;
        default:
            break;
        }
    }
    return 0;
}

// ---- Second set ----
namespace utSolarDate {

bool IsCalendarLeapYear(CalendarKind kind, CalendarWord year)
{
    return leap(kind, year);
}

int DaysInCalendarMonth(CalendarKind kind, CalendarWord year, CalendarWord month)
{
    return daysInMonth(kind, year, month, kSecondMaxYear);
}

bool IsValidCalendarDate(CalendarKind kind, CalendarWord year, CalendarWord month, CalendarWord day)
{
    return validDate(kind, year, month, day, kSecondMaxYear);
}

int DayOfCalendarYear(CalendarKind kind, CalendarWord year, CalendarWord month, CalendarWord day)
{
    return dayOfYear(kind, year, month, day, kSecondMaxYear);
}

bool CalendarDateOfDay(CalendarKind kind, int dayNumber, CalendarWord year, CalendarWord& month,
                       CalendarWord& day)
{
    return dateOfDay(kind, dayNumber, year, month, day, kSecondMaxYear);
}

bool GregorianToSolar(CalendarWord& year, CalendarWord& month, CalendarWord& day)
{
    return gregorianToSolar(year, month, day, kSecondMaxYear);
}

bool SolarToGregorian(CalendarWord& year, CalendarWord& month, CalendarWord& day)
{
    return solarToGregorian(year, month, day, kSecondMaxYear);
}

namespace {

// The date in the calendar; throws when it lies outside the set's years.
void decode(CalendarKind kind, const QDate& date, CalendarWord& y, CalendarWord& m, CalendarWord& d)
{
    // The order matters: decodeJulian must fill y, m and d before the later tests read them, and
    // the solar step then converts them in place.
    if (!date.isValid() || !decodeJulian(date.toJulianDay(), y, m, d) || y > kSecondMaxYear ||
        (kind == CalendarKind::Solar && !utSolarDate::GregorianToSolar(y, m, d)))
        throw ConversionError(QStringLiteral("'%1' is not a valid date in this calendar")
                                  .arg(date.toString(Qt::ISODate)));
}

QDate encode(CalendarKind kind, int y, int m, int d)
{
    // The year is tested as an int before the casts, because a negative or large value would turn
    // into another year.
    if (y < 1 || y > int(kSecondMaxYear))
        throw ConversionError(QStringLiteral("Invalid date: year %1").arg(y));
    CalendarWord gy = CalendarWord(y), gm = CalendarWord(m), gd = CalendarWord(d);
    // Converts gy, gm and gd in place, so from here on they hold the Gregorian date for either
    // calendar. The messages use the arguments as they were passed.
    if (kind == CalendarKind::Solar && !utSolarDate::SolarToGregorian(gy, gm, gd))
        throw ConversionError(QStringLiteral("Invalid solar date %1/%2/%3").arg(y).arg(m).arg(d));
    if (!utSolarDate::IsValidCalendarDate(CalendarKind::Gregorian, gy, gm, gd))
        throw ConversionError(QStringLiteral("Invalid date %1-%2-%3").arg(y).arg(m).arg(d));
    return QDate::fromJulianDay(gregorianToDay(gy, gm, gd) + kJulianOffset);
}

} // namespace

QDate IncCalendarMonth(CalendarKind kind, int months, const QDate& date)
{
    CalendarWord cy, cm, cd;
    decode(kind, date, cy, cm, cd);
    // Division truncates towards zero and the remainder keeps the sign of months, so m lies
    // between -10 and 23 and one correction of 12 is enough. One month back from 1403/01/31 gives
    // m = 0, which becomes month 12 of 1402.
    int y = cy + months / 12;
    int m = cm + months % 12;
    if (m < 1 || m > 12) {
        if (months < 0) {
            y -= 1;
            m += 12;
        } else {
            y += 1;
            m -= 12;
        }
    }
    // An out-of-range year gets length 0 and is not looked up, as the cast could wrap. encode
    // refuses the year before it uses the day.
    const int length =
        (y >= 1 && y <= int(kSecondMaxYear))
            ? utSolarDate::DaysInCalendarMonth(kind, CalendarWord(y), CalendarWord(m))
            : 0;
    // The day is cut to the target month's length: 1403/06/31 plus one month is 1403/07/30. Going
    // back a month does not restore the 31st.
    return encode(kind, y, m, std::min<int>(cd, length));
}

QDateTime IncCalendarMonth(CalendarKind kind, int months, const QDateTime& date)
{
    if (!date.isValid())
        throw ConversionError(QStringLiteral("Invalid date"));
    // setDate keeps the time of day and the offset or zone; rebuilding from timeSpec() alone
    // would drop the offset and move the instant.
    QDateTime result = date;
    result.setDate(IncCalendarMonth(kind, months, date.date()));
    return result;
}

namespace {

// The spellings contain stretching characters for display, so they do not compare equal to plainly
// written month names.
const QString kSolarMonthNames[12] = {
    QStringLiteral("فـررودين"),  QStringLiteral("اردييهشت"), QStringLiteral("خـــرداد"),
    QStringLiteral("تــــــير"), QStringLiteral("مـــرداد"), QStringLiteral("شهــريور"),
    QStringLiteral("مـــــهر"),  QStringLiteral("آبــــان"), QStringLiteral("آذر"),
    QStringLiteral("دي"),        QStringLiteral("بــــهمن"), QStringLiteral("اسفـــند"),
};

CalendarFormatSettings makeGregorianSettings()
{
    const QLocale fa(QLocale::Persian, QLocale::Iran);
    CalendarFormatSettings s;
    s.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    s.longDateFormat = QStringLiteral("dddd d mmmm yyyy");
    s.shortTimeFormat = QStringLiteral("hh:nn");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    s.timeAMString = fa.amText();
    s.timePMString = fa.pmText();
    for (int i = 0; i < 12; ++i) {
        s.shortMonthNames[i] = fa.monthName(i + 1, QLocale::ShortFormat);
        s.longMonthNames[i] = fa.monthName(i + 1, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        // Qt numbers the days from Monday = 1 to Sunday = 7, while these arrays start with Sunday
        // at index 0. CalendarFormatDateTime uses the same mapping through dayOfWeek() % 7.
        const int qtDay = i == 0 ? 7 : i; // Sunday first
        s.shortDayNames[i] = fa.dayName(qtDay, QLocale::ShortFormat);
        s.longDayNames[i] = fa.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

CalendarFormatSettings makeSolarSettings()
{
    // Copies the Gregorian settings, so formats, day names and am/pm texts are shared. Only the
    // month names differ, and the short and long ones are the same.
    CalendarFormatSettings s = GregorianFormatSettings();
    for (int i = 0; i < 12; ++i) {
        s.shortMonthNames[i] = kSolarMonthNames[i];
        s.longMonthNames[i] = kSolarMonthNames[i];
    }
    return s;
}

// The platform's date-time formatting, with the calendar's year, month and day.
class Formatter
{
public:
    // Keeps a reference to the settings, which must outlive the formatter. dow is 0 for Sunday.
    Formatter(const CalendarFormatSettings& s, int y, int m, int d, int dow, const QTime& t)
        : m_s(s), m_y(y), m_m(m), m_d(d), m_dow(dow), m_t(t)
    {
    }

    QString run(QStringView format)
    {
        append(format, 0);
        // The loop in append stops once the limit is reached, but one quoted text or name can
        // overshoot it, so the result is cut here. Output collects in m_out, so an object serves a
        // single run.
        return m_out.left(kMaxLength);
    }

private:
    static constexpr int kMaxLength = 255;

    void number(int v, int width)
    {
        QString t = QString::number(v);
        // The width is a minimum: longer numbers are written in full.
        if (t.size() < width)
            t = QString(width - t.size(), u'0') + t;
        m_out += t;
    }

    static bool startsWithCI(QStringView s, qsizetype at, QLatin1StringView what)
    {
        // The length is compared first, because sliced must not reach past the end of the format.
        return s.size() - at >= what.size() &&
               s.sliced(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
    }

    // Whether an am/pm marker follows (before the next hour), so the hour is on 12 hours.
    static bool twelveHour(QStringView f, qsizetype from)
    {
        QChar quote;
        for (qsizetype i = from; i < f.size(); ++i) {
            const QChar c = f[i];
            // Quoted text is skipped, so a letter a or h inside a literal does not influence the
            // hour.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'a' || c == u'A') {
                // The first unquoted a settles the answer, whether or not it starts a marker. In
                // "h:nn am/pm" it does, and the hour is written on 12 hours.
                return startsWithCI(f, i, QLatin1StringView("am/pm")) ||
                       startsWithCI(f, i, QLatin1StringView("a/p")) ||
                       startsWithCI(f, i, QLatin1StringView("ampm"));
            } else if (c == u'h' || c == u'H') {
                return false;
            }
        }
        return false;
    }

    void append(QStringView f, int level)
    {
        qsizetype i = 0;
        // Remembers the last format letter across separators, so in "hh:mm" the mm means minutes.
        // It then becomes N, so another mm later in the same format is the month again.
        char16_t lastLetter = 0;
        while (i < f.size() && m_out.size() < kMaxLength) {
            const QChar c = f[i];
            char16_t u = c.toUpper().unicode();
            qsizetype count = 1;
            // A run of the same letter in either case counts as one field, and its length picks
            // the form.
            while (i + count < f.size() && f[i + count].toUpper() == c.toUpper())
                ++count;
            // m right after an hour (letters only count) is the minute.
            if (u >= u'A' && u <= u'Z') {
                if (u == u'M' && lastLetter == u'H')
                    u = u'N';
                lastLetter = u;
            }
            switch (u) {
            case u'\'':
            case u'"': {
                const qsizetype end = f.indexOf(c, i + 1);
                // A quote with no partner takes the rest of the format as literal text.
                const qsizetype stop = end < 0 ? f.size() : end;
                m_out += f.sliced(i + 1, stop - i - 1);
                i = end < 0 ? f.size() : end + 1;
                continue;
            }
            case u'/':
                m_out += m_s.dateSeparator;
                // Separators advance one character at a time and bypass the run length, so "//"
                // writes two of them.
                i += 1;
                continue;
            case u':':
                m_out += m_s.timeSeparator;
                i += 1;
                continue;
            case u'Y':
                if (count <= 2)
                    number(m_y % 100, 2);
                else
                    number(m_y, 4);
                break;
            case u'M':
                if (count <= 2) {
                    number(m_m, count);
                } else if (count == 3) {
                    m_out += m_s.shortMonthNames[m_m - 1];
                } else {
                    m_out += m_s.longMonthNames[m_m - 1];
                }
                break;
            case u'D':
                if (count <= 2) {
                    number(m_d, count);
                } else if (count == 3) {
                    m_out += m_s.shortDayNames[m_dow];
                } else if (count == 4) {
                    m_out += m_s.longDayNames[m_dow];
                } else if (level < 2) {
                    append(count == 5 ? m_s.shortDateFormat : m_s.longDateFormat, level + 1);
                }
                break;
            case u'H': {
                int h = m_t.hour();
                if (twelveHour(f, i + count)) {
                    // On 12 hours, 0 and 12 are both written as 12, and 13 becomes 1.
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                number(h, count >= 2 ? 2 : 1);
                break;
            }
            case u'N':
                number(m_t.minute(), count >= 2 ? 2 : 1);
                break;
            case u'S':
                number(m_t.second(), count >= 2 ? 2 : 1);
                break;
            case u'Z':
                // One z writes the milliseconds unpadded; two or more pad them to three digits, so
                // 5 becomes 005.
                number(m_t.msec(), count >= 2 ? 3 : 1);
                break;
            case u'T':
                if (level < 2)
                    append(count == 1 ? m_s.shortTimeFormat : m_s.longTimeFormat, level + 1);
                break;
            case u'C':
                if (level < 2) {
                    append(m_s.shortDateFormat, level + 1);
                    // At exactly midnight the time is left out and only the date appears.
                    if (m_t != QTime(0, 0)) {
                        m_out += u' ';
                        append(m_s.longTimeFormat, level + 1);
                    }
                }
                break;
            case u'A': {
                const bool pm = m_t.hour() >= 12;
                if (startsWithCI(f, i, QLatin1StringView("am/pm"))) {
                    // Copies the half from the format itself, which keeps its letter case: "AM/PM"
                    // writes PM. The run length counted only the first a, so count is set to the
                    // marker's length.
                    m_out += f.sliced(i + (pm ? 3 : 0), 2);
                    count = 5;
                } else if (startsWithCI(f, i, QLatin1StringView("a/p"))) {
                    m_out += f.sliced(i + (pm ? 2 : 0), 1);
                    count = 3;
                } else if (startsWithCI(f, i, QLatin1StringView("ampm"))) {
                    // This marker takes the locale's own texts instead of letters from the format.
                    m_out += pm ? m_s.timePMString : m_s.timeAMString;
                    count = 4;
                } else {
                    m_out += c;
                    count = 1;
                }
                break;
            }
            default:
                m_out += c;
                // A repeated literal advances by one, so that each copy of it is written.
                count = 1;
                break;
            }
            i += count;
        }
    }

    const CalendarFormatSettings& m_s;
    int m_y, m_m, m_d, m_dow;
    QTime m_t;
    QString m_out;
};

} // namespace

const CalendarFormatSettings& GregorianFormatSettings()
{
    // Built once, on first use, and kept for the rest of the program, so the returned reference
    // can be held.
    static const CalendarFormatSettings s = makeGregorianSettings();
    return s;
}

const CalendarFormatSettings& SolarFormatSettings()
{
    static const CalendarFormatSettings s = makeSolarSettings();
    return s;
}

QString CalendarDateToStr(CalendarKind kind, const QDateTime& date)
{
    const CalendarFormatSettings& s =
        kind == CalendarKind::Solar ? SolarFormatSettings() : GregorianFormatSettings();
    return CalendarFormatDateTime(kind, s.shortDateFormat, date);
}

QString CalendarFormatDateTime(CalendarKind kind, QStringView format, const QDateTime& date)
{
    // Checked before decode, which looks at the date part alone and would not notice an invalid
    // time.
    if (!date.isValid())
        throw ConversionError(QStringLiteral("Invalid date"));
    CalendarWord y, m, d;
    decode(kind, date.date(), y, m, d);
    const CalendarFormatSettings& s =
        kind == CalendarKind::Solar ? SolarFormatSettings() : GregorianFormatSettings();
    // The weekday comes from the Gregorian date, since a day has the same weekday in both
    // calendars. The settings are static and so outlive the formatter.
    Formatter f(s, y, m, d, date.date().dayOfWeek() % 7, date.time());
    return f.run(format);
}

} // namespace utSolarDate

} // namespace tavrik
