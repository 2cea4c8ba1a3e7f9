// Arbitrary strings and numbers never crash the date-text and words routines: they answer, or
// raise ConversionError, and what they accept is the date the text's fields name.
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "common/TextRoutines.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tavrik;

namespace {

// Mostly the characters dates and numbers are made of, with some of everything else.
QString randomText(QRandomGenerator& g)
{
    static const char16_t alphabet[] = u"0123456789//////--..  +a\u06F1\u0661\u0000\uFFFF";
    // Lengths run from 0 to 19, so the empty text is tried too.
    const int n = int(g.bounded(20));
    QString s;
    for (int i = 0; i < n; ++i) {
        // About one character in eight is any UTF-16 unit, lone surrogates included.
        if (g.bounded(8) == 0)
            s += QChar(char16_t(g.bounded(0x10000)));
        else
            s += QChar(alphabet[g.bounded(int(std::size(alphabet) - 1))]);
    }
    return s;
}

} // namespace

TEST(BadInput, DateTextRoutinesAnswerOrRaiseConversionError)
{
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    QRandomGenerator g(20240320);
    int valid = 0;
    for (int i = 0; i < 200000; ++i) {
        const QString s = randomText(g);
        CalendarWord y = 0, m = 0, d = 0;
        const bool split = SplitDateText(s, y, m, d);
        const bool isValid = IsValidSolarDateText(s);
        // A valid text must also split; a text that splits need not be valid.
        ASSERT_TRUE(!isValid || split) << s.toStdString();
        if (isValid) {
            ++valid;
            ASSERT_TRUE(IsValidCalendarDate(CalendarKind::Solar, y, m, d));
        }
        try {
            const QDate date = SolarTextToDateTime(s);
            // What it accepts is the valid date of the numbers at the fixed positions
            // yyyy?mm?dd, whatever stands between them and after them.
            ASSERT_TRUE(date.isValid());
            CalendarWord sy = 0, sm = 0, sd = 0;
            ASSERT_TRUE(DateTimeToSolar(date, sy, sm, sd));
            // For "1403/01/05" the pieces are "1403", "01" and "05", so the date must convert back
            // to 1403, 1, 5.
            ASSERT_EQ(sy, s.mid(0, 4).toUInt()) << s.toStdString();
            ASSERT_EQ(sm, s.mid(5, 2).toUInt()) << s.toStdString();
            ASSERT_EQ(sd, s.mid(8, 2).toUInt()) << s.toStdString();
        } catch (const ConversionError&) {
        }
        try {
            DateToWords(s);
        } catch (const ConversionError&) {
        }
        try {
            DigitsToWords(s);
        } catch (const ConversionError&) {
        }
        // These calls stand outside any try: even a ConversionError from them fails the test.
        GroupDigits(s);
        IsNumericText(s);
        HasNonLatinText(s);
        QString ip = s;
        NormalizeIPAddress(ip);
        QString ean = s;
        CheckEan13Digit(ean, g.bounded(2) == 0);
    }
    // Without one valid text the calendar check in the loop would never have run.
    EXPECT_GT(valid, 0);
}

TEST(BadInput, NumbersOfEveryRangeGiveWordsOrConversionError)
{
    QRandomGenerator g(1403);
    for (int i = 0; i < 100000; ++i) {
        // The random shift spreads the sizes: by 0 keeps all 64 bits, by 60 leaves 0 to 15.
        const qint64 rials = qint64(g.generate64() >> (g.bounded(64))) * (g.bounded(2) ? 1 : -1);
        const Currency amount = Currency::fromScaled(rials);
        try {
            const QString words = AmountToWords(amount);
            ASSERT_FALSE(words.isEmpty());
            ASSERT_TRUE(amount.isWhole() && amount >= Currency());
        } catch (const ConversionError&) {
            // With the check above, this means words come exactly for whole amounts of zero or
            // more.
            ASSERT_TRUE(!amount.isWhole() || amount < Currency());
        }
        GroupAmountDigits(amount);
        try {
            // From -500 to 1499, so numbers below zero and above three digits are tried.
            ThreeDigitsToWords(int(g.bounded(2000)) - 500);
        } catch (const ConversionError&) {
        }
        CalendarWord y = CalendarWord(g.bounded(65536)), m = CalendarWord(g.bounded(65536)),
                     d = CalendarWord(g.bounded(65536));
        // The conversions write into their arguments, so copies keep y for the round-trip
        // comparison.
        CalendarWord y2 = y, m2 = m, d2 = d;
        if (GregorianToSolar(y2, m2, d2)) {
            ASSERT_TRUE(SolarToGregorian(y2, m2, d2));
            ASSERT_EQ(y2, y);
        }
        // Months 0 to 13 and days 0 to 32 reach just past both ends of the real ranges.
        y2 = y, m2 = CalendarWord(m % 14), d2 = CalendarWord(d % 33);
        utSolarDate::SolarToGregorian(y2, m2, d2);
        DayOfCalendarYear(CalendarKind::Solar, y, m, d);
        CalendarDateOfDay(CalendarKind::Gregorian, int(g.bounded(400)) - 10, y, m2, d2);
        const QDate date = QDate::fromJulianDay(qint64(g.bounded(5000000)) - 100000);
        DateTimeToSolarText(date);
        try {
            // Up to 100000 months either way, some 8333 years.
            utSolarDate::IncCalendarMonth(CalendarKind::Solar, int(g.bounded(200000)) - 100000,
                                          date);
        } catch (const ConversionError&) {
        }
        try {
            utSolarDate::CalendarFormatDateTime(CalendarKind::Solar, randomText(g),
                                                date.startOfDay());
        } catch (const ConversionError&) {
        }
    }
}
