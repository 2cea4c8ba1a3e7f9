// The solar calendar: both routine sets against ICU's Persian calendar, round trips over four
// centuries, the date text and its parsing, month arithmetic and formatting.
#include "common/SolarCalendar.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <unicode/ucal.h>

using namespace tavrik;
namespace second = tavrik::utSolarDate;

namespace {

constexpr auto S = CalendarKind::Solar;
constexpr auto G = CalendarKind::Gregorian;

// Plain ints let the tables hold dates without casts; convert narrows them to CalendarWord just
// before the call.
struct Ymd
{
    int y, m, d;
    // Also supplies the != used in the ICU comparison, which C++20 derives from ==.
    bool operator==(const Ymd&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints 1403/12/30 and
// not raw bytes.
std::ostream& operator<<(std::ostream& os, const Ymd& v)
{
    return os << v.y << '/' << v.m << '/' << v.d;
}

// The conversions overwrite their three arguments in place. Working on local copies and returning
// them whatever the answer lets a test see both the result of a success and what a refused call
// left behind.
template <class F> Ymd convert(F f, Ymd in, bool* ok = nullptr)
{
    CalendarWord y = CalendarWord(in.y), m = CalendarWord(in.m), d = CalendarWord(in.d);
    const bool r = f(y, m, d);
    if (ok)
        *ok = r;
    return {y, m, d};
}

// The unqualified conversions are the main set in tavrik; those under second:: are the utSolarDate
// set. Both take the same arguments, so convert serves either, and a test can put one date through
// both.
Ymd mainToSolar(Ymd g, bool* ok = nullptr)
{
    return convert(GregorianToSolar, g, ok);
}
Ymd mainToGregorian(Ymd s, bool* ok = nullptr)
{
    return convert(SolarToGregorian, s, ok);
}
Ymd secondToSolar(Ymd g, bool* ok = nullptr)
{
    return convert(second::GregorianToSolar, g, ok);
}
Ymd secondToGregorian(Ymd s, bool* ok = nullptr)
{
    return convert(second::SolarToGregorian, s, ok);
}

// ICU's Persian calendar, the independent oracle.
class IcuPersian
{
public:
    IcuPersian()
    {
        // ICU functions do nothing when the status passed in already holds an error, so it must
        // start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        const UChar utc[] = {u'U', u'T', u'C', 0};
        // The calendar=persian keyword chooses the calendar, and UCAL_DEFAULT lets it;
        // UCAL_GREGORIAN would override the keyword.
        m_cal = ucal_open(utc, 3, "en@calendar=persian", UCAL_DEFAULT, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        ucal_setGregorianChange(m_cal, -1e300, &status); // proleptic Gregorian throughout
    }
    // The object owns the handle. Do not copy it, since each copy would close the same handle.
    ~IcuPersian() { ucal_close(m_cal); }

    Ymd solarOf(const QDate& g)
    {
        UErrorCode status = U_ZERO_ERROR;
        // Noon in UTC, matching the zone the calendar was opened with, keeps the instant far from
        // both day boundaries.
        const UDate ms = double(QDateTime(g, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        ucal_setMillis(m_cal, ms, &status);
        // ICU counts months from 0, hence the + 1: Farvardin comes back as 0. The extended year is
        // one running number that needs no era beside it.
        Ymd r{ucal_get(m_cal, UCAL_EXTENDED_YEAR, &status),
              ucal_get(m_cal, UCAL_MONTH, &status) + 1, ucal_get(m_cal, UCAL_DATE, &status)};
        EXPECT_TRUE(U_SUCCESS(status));
        return r;
    }

private:
    UCalendar* m_cal = nullptr;
};

} // namespace

TEST(SolarCalendar, AgreesWithIcuOnEveryDayFrom1900To2100)
{
    IcuPersian icu;
    int mismatches = 0;
    for (QDate g(1900, 1, 1); g <= QDate(2100, 12, 31); g = g.addDays(1)) {
        const Ymd greg{g.year(), g.month(), g.day()};
        const Ymd expected = icu.solarOf(g);
        bool ok1 = false, ok2 = false, ok3 = false;
        const Ymd a = mainToSolar(greg, &ok1);
        const Ymd b = secondToSolar(greg, &ok2);
        // The way back starts from the main set's own result, so two errors that cancel out would
        // pass here; the comparison of a with ICU catches those.
        const Ymd back = mainToGregorian(a, &ok3);
        if (!ok1 || !ok2 || !ok3 || a != expected || b != expected || back != greg) {
            // Prints only the first four mismatches but counts the rest. A wrong leap rule would
            // otherwise report thousands of days.
            if (++mismatches < 5)
                ADD_FAILURE() << g.toString(Qt::ISODate).toStdString() << ": ICU " << expected
                              << ", main " << a << ", second " << b << ", back " << back;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SolarCalendar, EverySolarDayFrom1200To1600RoundTripsInBothSets)
{
    // Consecutive solar days are consecutive Gregorian days: no gaps, no doubles.
    QDate previous;
    // The variable previous lives outside all three loops, so the step of one day is also checked
    // across month and year ends, such as 1403/12/30 to 1404/01/01, which is 2025-03-20 to
    // 2025-03-21.
    for (int y = 1200; y <= 1600; ++y) {
        for (int m = 1; m <= 12; ++m) {
            ASSERT_EQ(DaysInCalendarMonth(S, CalendarWord(y), CalendarWord(m)),
                      second::DaysInCalendarMonth(S, CalendarWord(y), CalendarWord(m)));
            const int days = DaysInCalendarMonth(S, CalendarWord(y), CalendarWord(m));
            for (int d = 1; d <= days; ++d) {
                const Ymd solar{y, m, d};
                bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
                const Ymd g1 = mainToGregorian(solar, &ok1);
                const Ymd g2 = secondToGregorian(solar, &ok2);
                // ASSERT leaves the test at the first bad day. There are about 146,000 days here,
                // and the lines below rely on g1 and g2 being real results.
                ASSERT_TRUE(ok1 && ok2) << solar;
                ASSERT_EQ(g1, g2) << solar;
                // These two calls set ok3 and ok4, so the check of the flags has to come after
                // them.
                ASSERT_EQ(mainToSolar(g1, &ok3), solar);
                ASSERT_EQ(secondToSolar(g2, &ok4), solar);
                ASSERT_TRUE(ok3 && ok4);
                const QDate date(g1.y, g1.m, g1.d);
                // Invalid only on the very first day, 1200/01/01, which has no day before it.
                if (previous.isValid()) {
                    ASSERT_EQ(previous.daysTo(date), 1) << solar;
                }
                previous = date;
                ASSERT_EQ(SolarToDateTime(CalendarWord(y), CalendarWord(m), CalendarWord(d)), date);
            }
        }
    }
}

TEST(SolarCalendar, KnownDatesAndTheYearsAroundTheMendedLeapRule)
{
    struct Case
    {
        Ymd solar;
        Ymd gregorian;
    };
    // Leap years usually lie four years apart, but 1403 is followed by 1408. A plain four-year
    // rule would give 1407 a thirtieth of Esfand and move 1408/01/01 from 20 to 21 March 2029. The
    // rows for 2028-12-31 and 2029-01-01 cross the end of a Gregorian leap year. The last row is
    // the first day of the solar era.
    const Case cases[] = {
        {{1403, 1, 1}, {2024, 3, 20}},    {{1404, 1, 1}, {2025, 3, 21}},
        {{1403, 12, 30}, {2025, 3, 20}},  {{1403, 10, 12}, {2025, 1, 1}},
        {{1405, 1, 1}, {2026, 3, 21}},    {{1405, 10, 10}, {2026, 12, 31}},
        {{1407, 10, 11}, {2028, 12, 31}}, {{1407, 10, 12}, {2029, 1, 1}},
        {{1407, 12, 29}, {2029, 3, 19}},  {{1408, 1, 1}, {2029, 3, 20}},
        {{1399, 12, 30}, {2021, 3, 20}},  {{1, 1, 1}, {622, 3, 21}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainToGregorian(c.solar), c.gregorian) << c.solar;
        EXPECT_EQ(mainToSolar(c.gregorian), c.solar) << c.gregorian;
        EXPECT_EQ(secondToGregorian(c.solar), c.gregorian) << c.solar;
        EXPECT_EQ(secondToSolar(c.gregorian), c.solar) << c.gregorian;
    }
    EXPECT_EQ(DateTimeToSolarText(QDate(2024, 3, 20)), QStringLiteral("1403/01/01"));
    // One minute before midnight still belongs to the same day: the time neither rounds the date
    // up nor shows in the text.
    EXPECT_EQ(DateTimeToSolarText(QDateTime(QDate(2029, 3, 20), QTime(23, 59))),
              QStringLiteral("1408/01/01"));
}

TEST(SolarCalendar, MonthLengthsValidityAndLeapYears)
{
    struct Case
    {
        CalendarKind kind;
        int y, m;
        int days;       // main set
        int secondDays; // second set
    };
    // A month or year outside the calendar has 0 days. The sets differ on large years: the main
    // set still answers for 10000 and 65535, the second gives 0. Year 65535 is leap, as (8 * 65535
    // + 29) % 33 is 5, so its Esfand has 30 days. The Gregorian rows for 1900 and 2000 cover the
    // century rule.
    const Case cases[] = {
        {S, 1402, 12, 29, 29}, {S, 1399, 12, 30, 30}, {S, 1403, 12, 30, 30}, {S, 1404, 12, 29, 29},
        {S, 1402, 1, 31, 31},  {S, 1402, 7, 30, 30},  {S, 1402, 13, 0, 0},   {S, 0, 1, 0, 0},
        {S, 1402, 0, 0, 0},    {S, 10000, 1, 31, 0},  {S, 65535, 12, 30, 0}, {G, 2024, 2, 29, 29},
        {G, 2023, 2, 28, 28},  {G, 1900, 2, 28, 28},  {G, 2000, 2, 29, 29},  {G, 2023, 13, 0, 0},
        {G, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const auto y = CalendarWord(c.y), m = CalendarWord(c.m);
        EXPECT_EQ(DaysInCalendarMonth(c.kind, y, m), c.days) << c.y << '/' << c.m;
        EXPECT_EQ(second::DaysInCalendarMonth(c.kind, y, m), c.secondDays) << c.y << '/' << c.m;
    }
    // 30 Esfand 1403 exists in both sets now; 30 Esfand 1404 in neither.
    EXPECT_TRUE(IsValidCalendarDate(S, 1403, 12, 30));
    EXPECT_TRUE(second::IsValidCalendarDate(S, 1403, 12, 30));
    EXPECT_FALSE(IsValidCalendarDate(S, 1404, 12, 30));
    EXPECT_FALSE(second::IsValidCalendarDate(S, 1404, 12, 30));
    EXPECT_FALSE(IsValidCalendarDate(S, 1402, 1, 0));
    // The leap years of 1200..1599 under the 33-year rule, the same in both sets.
    int leaps = 0;
    for (int y = 1200; y < 1600; ++y) {
        EXPECT_EQ(IsCalendarLeapYear(S, CalendarWord(y)),
                  second::IsCalendarLeapYear(S, CalendarWord(y)));
        // A year is leap when the remainder is below 8: 1403 gives 0 and is leap, 1404 gives 8 and
        // is not. The remainder moves by 8 each year and takes all 33 values in turn, which makes
        // 8 leap years in every 33.
        EXPECT_EQ(IsCalendarLeapYear(S, CalendarWord(y)), (8 * y + 29) % 33 < 8);
        leaps += IsCalendarLeapYear(S, CalendarWord(y)) ? 1 : 0;
    }
    // 400 years are 12 full cycles of 33 with 8 leap years each, 96 in all, plus 1597 from the
    // four years left over.
    EXPECT_EQ(leaps, 97);
}

TEST(SolarCalendar, DayNumbersOfTheYear)
{
    // Six months of 31 days, five of 30 and a leap Esfand of 30 make 366. The first of Mehr
    // therefore follows 186 days and is day 187.
    EXPECT_EQ(DayOfCalendarYear(S, 1403, 12, 30), 366);
    EXPECT_EQ(DayOfCalendarYear(S, 1402, 7, 1), 187);
    EXPECT_EQ(DayOfCalendarYear(G, 2024, 3, 1), 61);
    EXPECT_EQ(DayOfCalendarYear(G, 2023, 3, 1), 60);
    // A date that does not exist has day number 0, which no real date can have.
    EXPECT_EQ(DayOfCalendarYear(S, 1402, 12, 30), 0);

    CalendarWord m = 9, d = 9;
    // January takes 31 of the 60 days, leaving 29 for February, which only a leap year can hold.
    EXPECT_TRUE(CalendarDateOfDay(G, 60, 2024, m, d));
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_TRUE(CalendarDateOfDay(S, 366, 1403, m, d));
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 30);
    // 1402 has 365 days. Unlike the date conversions, a refused day number sets month and day to 0
    // and does not leave the old values, here 12 and 30.
    EXPECT_FALSE(CalendarDateOfDay(S, 366, 1402, m, d));
    EXPECT_EQ(m, 0);
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(CalendarDateOfDay(S, 0, 1402, m, d));
}

TEST(SolarCalendar, InvalidInputAnswersFalseAndLeavesTheValues)
{
    // Thirtieth of Esfand in a common year, a month past 12, year 0 and month 0. Each must come
    // back exactly as it went in.
    const Ymd bad[] = {{1402, 12, 30}, {1402, 13, 1}, {0, 1, 1}, {1402, 0, 1}};
    for (const Ymd& b : bad) {
        bool ok = true;
        EXPECT_EQ(mainToGregorian(b, &ok), b);
        EXPECT_FALSE(ok);
        EXPECT_EQ(secondToGregorian(b, &ok), b);
        EXPECT_FALSE(ok);
    }
    bool ok = true;
    // Before the solar era and past the years the sets hold.
    EXPECT_EQ(mainToSolar({622, 3, 20}, &ok), (Ymd{622, 3, 20}));
    EXPECT_FALSE(ok);
    // The Gregorian year would be 65535 + 621 = 66156, more than the largest year these tests use,
    // 65535.
    EXPECT_EQ(mainToGregorian({65535, 1, 1}, &ok), (Ymd{65535, 1, 1}));
    EXPECT_FALSE(ok);
    // The second set takes the Gregorian year 9999, but solar 9999 begins in Gregorian 10620 and
    // is refused. The main set converts that same date, so a date near this limit can succeed in
    // one set and fail in the other.
    EXPECT_EQ(secondToSolar({9999, 12, 31}, &ok), (Ymd{9378, 10, 10}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(secondToGregorian({9999, 1, 1}, &ok), (Ymd{9999, 1, 1}));
    EXPECT_FALSE(ok);
    EXPECT_EQ(mainToGregorian({9999, 1, 1}, &ok), (Ymd{10620, 3, 20}));
    EXPECT_TRUE(ok);

    EXPECT_FALSE(SolarToDateTime(1402, 12, 30).isValid());
    // The value 7 is a marker: it must still be there after the invalid date is refused.
    CalendarWord y = 7, m = 7, d = 7;
    EXPECT_FALSE(DateTimeToSolar(QDate(), y, m, d));
    EXPECT_EQ(y, 7);
    EXPECT_TRUE(DateTimeToSolarText(QDate()).isEmpty());
}

TEST(SolarDateText, SplitAndValidate)
{
    struct Case
    {
        const char16_t* text;
        bool splits;
        Ymd parts;
        bool valid;
    };
    // Splitting checks only the form: three non-empty fields of Latin digits between slashes, each
    // small enough to store. So 1300/00/00 and 1404/12/30 split, yet are not valid dates. Leading
    // zeros and unpadded fields are accepted; blanks, Persian digits, dashes, a fourth field and
    // 65536 are not.
    const Case cases[] = {
        {u"1402/05/17", true, {1402, 5, 17}, true},
        {u"1402/5/7", true, {1402, 5, 7}, true},
        {u"1403/12/30", true, {1403, 12, 30}, true},
        {u"1404/12/30", true, {1404, 12, 30}, false},
        {u"1402/13/01", true, {1402, 13, 1}, false},
        {u"1300/00/00", true, {1300, 0, 0}, false},
        {u"1402-01-01", false, {}, false},
        {u"1402/01", false, {}, false},
        {u"1402/01/", false, {}, false},
        {u"/01/01", false, {}, false},
        {u"1402/01/01/01", false, {}, false},
        {u"1402/ 1/01", false, {}, false},
        {u"1402/01/0a", false, {}, false},
        {u"۱۴۰۲/۰۱/۰۱", false, {}, false},
        {u"65536/01/01", false, {}, false},
        {u"0001402/01/01", true, {1402, 1, 1}, true},
        {u"", false, {}, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        CalendarWord y = 1, m = 1, d = 1;
        EXPECT_EQ(SplitDateText(text, y, m, d), c.splits) << text.toStdString();
        // The parts are compared only after a successful split, so a refused text sets no rule for
        // what y, m and d hold.
        if (c.splits) {
            EXPECT_EQ((Ymd{y, m, d}), c.parts) << text.toStdString();
        }
        EXPECT_EQ(IsValidSolarDateText(text), c.valid) << text.toStdString();
    }
}

TEST(SolarDateText, TextToDateReadsFixedPositionsAndRaisesOnBadFields)
{
    EXPECT_EQ(SolarTextToDateTime(u"1403/01/01"), QDate(2024, 3, 20));
    EXPECT_EQ(SolarTextToDateTime(u"1402/05/17"), QDate(2023, 8, 8));
    EXPECT_EQ(SolarTextToDateTime(DateTimeToSolarText(QDate(2031, 7, 4))), QDate(2031, 7, 4));
    // 1402/5/7 raises here although IsValidSolarDateText accepts it: this reader needs two-digit
    // months and days. Passing that check is therefore not enough before calling
    // SolarTextToDateTime. Well-formed text for a day that does not exist, such as 1402/12/30,
    // raises as well.
    for (const char16_t* bad :
         {u"14a2/01/01", u"1402/5/7", u"1402/01", u"", u"1402/12/30", u"1402/00/01", u"abcd/ef/gh"})
        EXPECT_THROW(SolarTextToDateTime(QString::fromUtf16(bad)), ConversionError)
            << QString::fromUtf16(bad).toStdString();
}

TEST(SolarDateText, DateOrderOfFormat)
{
    struct Case
    {
        const char* format;
        int order;
    };
    // The first letter that names a date part decides: 2 for year first, 1 for day first, 0 for
    // month first. Case does not matter, e counts as a year, and other letters are passed over, so
    // "xxd" gives 1. A format without such a letter gives 0, the same as month first.
    const Case cases[] = {{"YYYY/MM/DD", 2}, {"dd/mm/yyyy", 1}, {"M/d/yyyy", 0}, {"ee/mm", 2},
                          {"", 0},           {"//", 0},         {"xxd", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(DateOrderOfFormat(QString::fromLatin1(c.format)), c.order) << c.format;
}

TEST(SolarSecondSet, IncCalendarMonth)
{
    struct Case
    {
        CalendarKind kind;
        int months;
        QDate from;
        QDate to;
    };
    // Dates are built with the main set, so the expected values do not depend on the set under
    // test.
    auto solar = [](int y, int m, int d) {
        return SolarToDateTime(CalendarWord(y), CalendarWord(m), CalendarWord(d));
    };
    // The day stays unless the target month is shorter, and then becomes that month's last day.
    // From 30 Bahman one month leads to 29 Esfand in 1402 but to 30 in leap 1403. Going back 13
    // months from 1402/01/31 passes 1401/12 and ends in 1400/12, cut to 29. Going on 25 from
    // 1402/12 passes 1404/12 and ends in 1405/01.
    const Case cases[] = {
        {S, 1, solar(1402, 6, 31), solar(1402, 7, 30)},
        {S, -1, solar(1402, 1, 15), solar(1401, 12, 15)},
        {S, 1, solar(1403, 11, 30), solar(1403, 12, 30)},
        {S, 1, solar(1402, 11, 30), solar(1402, 12, 29)},
        {S, 12, solar(1403, 12, 30), solar(1404, 12, 29)},
        {S, -13, solar(1402, 1, 31), solar(1400, 12, 29)},
        {S, 25, solar(1402, 12, 1), solar(1405, 1, 1)},
        {S, 0, solar(1402, 5, 5), solar(1402, 5, 5)},
        {G, 1, QDate(2024, 1, 31), QDate(2024, 2, 29)},
        {G, 1, QDate(2023, 1, 31), QDate(2023, 2, 28)},
        {G, -1, QDate(2024, 3, 31), QDate(2024, 2, 29)},
        {G, -12, QDate(2024, 2, 29), QDate(2023, 2, 28)},
        {G, 11, QDate(2024, 2, 10), QDate(2025, 1, 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(second::IncCalendarMonth(c.kind, c.months, c.from), c.to)
            << c.months << " from " << c.from.toString(Qt::ISODate).toStdString();
    }
    // The time of day stays.
    const QDateTime at(solar(1402, 6, 31), QTime(14, 35, 12, 250));
    EXPECT_EQ(second::IncCalendarMonth(S, 1, at),
              QDateTime(solar(1402, 7, 30), QTime(14, 35, 12, 250)));
    // The offset or the zone stays with the time of day, so the instant moves by whole
    // calendar months only.
    const QTimeZone tehran("Asia/Tehran");
    // The offsets are +3:30 and -5:00 in seconds. 23:30 and 0:15 lie near midnight, where a small
    // shift of the clock can change the date as well as the time.
    const QDateTime stamps[] = {
        QDateTime(solar(1402, 6, 31), QTime(23, 30), Qt::OffsetFromUTC, 12600),
        QDateTime(solar(1402, 6, 31), QTime(0, 15), Qt::OffsetFromUTC, -18000),
        QDateTime(solar(1402, 6, 31), QTime(23, 30), Qt::UTC),
        QDateTime(solar(1402, 6, 31), QTime(23, 30), tehran),
    };
    for (const QDateTime& from : stamps) {
        if (!from.isValid())
            continue; // no time-zone data on this machine
        const QDateTime to = second::IncCalendarMonth(S, 1, from);
        const std::string what = from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(to.date(), solar(1402, 7, 30)) << what;
        EXPECT_EQ(to.time(), from.time()) << what;
        EXPECT_EQ(to.timeSpec(), from.timeSpec()) << what;
        EXPECT_EQ(to.offsetFromUtc(), from.offsetFromUtc()) << what; // Tehran: no summer time
        EXPECT_EQ(to.timeZone(), from.timeZone()) << what;
    }
    // A result the set cannot encode raises.
    EXPECT_THROW(second::IncCalendarMonth(G, 12, QDate(9999, 6, 1)), ConversionError);
    // One month before January of year 1 would be year 0, just as twelve months after June 9999
    // would be year 10000.
    EXPECT_THROW(second::IncCalendarMonth(G, -1, QDate(1, 1, 15)), ConversionError);
    EXPECT_THROW(second::IncCalendarMonth(S, 1, QDate()), ConversionError);
}

TEST(SolarSecondSet, FormatDateTime)
{
    // An afternoon time tells 15 from 3 in the twelve-hour formats, and the one-digit minute,
    // second and two-digit milliseconds show the padding, as in 07, 09 and 045.
    const QDateTime d(QDate(2024, 3, 20), QTime(15, 7, 9, 45)); // 1403/01/01, a Wednesday
    const auto& solarNames = second::SolarFormatSettings();
    struct Case
    {
        CalendarKind kind;
        const char16_t* format;
        QString expected;
    };
    // mm means the month, but minutes after an hour: "h:mm" gives 15:07. An am/pm mark turns the
    // whole format to twelve hours, even the hour before it, and keeps the case it is written in;
    // ampm takes the text from the settings instead. Quoted parts are copied as they are. Name
    // lists count from 0, so March is index 2, and Wednesday is 3 in a week that starts on Sunday.
    const Case cases[] = {
        {S, u"mmmm", QStringLiteral("فـررودين")},
        {S, u"mmm", QStringLiteral("فـررودين")},
        {S, u"yyyy/mm/dd", QStringLiteral("1403/01/01")},
        {S, u"yy/m/d", QStringLiteral("03/1/1")},
        {G, u"yyyy/mm/dd", QStringLiteral("2024/03/20")},
        {G, u"d mmmm", QStringLiteral("20 ") + second::GregorianFormatSettings().longMonthNames[2]},
        {S, u"hh:nn:ss.zzz", QStringLiteral("15:07:09.045")},
        {S, u"h:mm", QStringLiteral("15:07")},
        {S, u"hh:mm am/pm", QStringLiteral("03:07 pm")},
        {S, u"h AM/PM", QStringLiteral("3 PM")},
        {S, u"h a/p", QStringLiteral("3 p")},
        {S, u"h ampm", QStringLiteral("3 ") + solarNames.timePMString},
        {S, u"'yyyy' \"mm\" yyyy", QStringLiteral("yyyy mm 1403")},
        {S, u"dddd", solarNames.longDayNames[3]},
        {S, u"ddd", solarNames.shortDayNames[3]},
        {S, u"ddddd", QStringLiteral("1403/01/01")},
        {S, u"c", QStringLiteral("1403/01/01 15:07:09")},
        {S, u"t", QStringLiteral("15:07")},
        {S, u"tt", QStringLiteral("15:07:09")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(second::CalendarFormatDateTime(c.kind, QString::fromUtf16(c.format), d),
                  c.expected)
            << QString::fromUtf16(c.format).toStdString();

    // Month names byte for byte, as the settings record holds them.
    const char16_t* names[12] = {u"فـررودين", u"اردييهشت", u"خـــرداد", u"تــــــير",
                                 u"مـــرداد", u"شهــريور", u"مـــــهر", u"آبــــان",
                                 u"آذر",      u"دي",       u"بــــهمن", u"اسفـــند"};
    // Several names are drawn out with tatweel characters, which count in the comparison, so a
    // name without them would fail.
    for (int m = 1; m <= 12; ++m) {
        const QDate first = SolarToDateTime(1403, CalendarWord(m), 1);
        EXPECT_EQ(second::CalendarFormatDateTime(S, u"mmmm", first.startOfDay()),
                  QString::fromUtf16(names[m - 1]));
    }
    EXPECT_EQ(second::CalendarDateToStr(G, d), QStringLiteral("2024/03/20"));
    EXPECT_EQ(second::CalendarDateToStr(S, d), QStringLiteral("1403/01/01"));
    // Midnight has no time part in "c"; long results stop at 255 characters.
    EXPECT_EQ(second::CalendarFormatDateTime(S, u"c", d.date().startOfDay()),
              QStringLiteral("1403/01/01"));
    // The full result would be 100 times "1403-", 500 characters, so the cut falls after 51
    // repeats.
    EXPECT_EQ(second::CalendarFormatDateTime(S, QStringLiteral("yyyy-").repeated(100), d).size(),
              255);
    // Formatting an invalid date raises, whereas DateTimeToSolarText answers with empty text.
    EXPECT_THROW(second::CalendarFormatDateTime(S, u"yyyy", QDateTime()), ConversionError);
}
