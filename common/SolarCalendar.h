#pragma once

// The solar (Jalali) calendar: conversions both ways, validation, the date text "yyyy/mm/dd"
// and, in the second routine set, month arithmetic and calendar-aware formatting.
//
// Both sets count days from one day number under the 33-year leap rule
// ((8 x year + 29) mod 33) < 8, anchored so that 1403/01/01 is 2024-03-20; they differ in
// the years they accept (main set 1..65535, second set 1..9999) and in what they offer.

#include "common/ConversionError.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace tavrik {

// Calendar kind: 0 solar, 1 Gregorian.
enum class CalendarKind : int
{
    Solar = 0,
    Gregorian = 1
};
// Year, month and day are unsigned 16-bit values.
using CalendarWord = std::uint16_t;

// ---- Main set ----

bool IsCalendarLeapYear(CalendarKind kind, CalendarWord year);
// 0 when the year is 0 or the month lies outside 1..12.
int DaysInCalendarMonth(CalendarKind kind, CalendarWord year, CalendarWord month);
bool IsValidCalendarDate(CalendarKind kind, CalendarWord year, CalendarWord month,
                         CalendarWord day);
// The day number within the year (1-based); 0 for an invalid date.
int DayOfCalendarYear(CalendarKind kind, CalendarWord year, CalendarWord month, CalendarWord day);
// Month and day of a day number of the year; false (month and day 0 past the year's end)
// when the result is not a valid date.
bool CalendarDateOfDay(CalendarKind kind, int dayNumber, CalendarWord year, CalendarWord& month,
                       CalendarWord& day);

// Convert in place; an invalid input returns false and leaves the values unchanged, as does
// a result outside the calendar's year range.
bool GregorianToSolar(CalendarWord& year, CalendarWord& month, CalendarWord& day);
bool SolarToGregorian(CalendarWord& year, CalendarWord& month, CalendarWord& day);

// The date of a solar date; an invalid (null) QDate when the solar date is invalid.
QDate SolarToDateTime(CalendarWord year, CalendarWord month, CalendarWord day);
bool DateTimeToSolar(const QDate& date, CalendarWord& year, CalendarWord& month, CalendarWord& day);
bool DateTimeToSolar(const QDateTime& date, CalendarWord& year, CalendarWord& month,
                     CalendarWord& day);

// Splits "y/m/d" at its first two '/'; false when a '/' is missing or a piece is not a whole
// number of ASCII digits between 0 and 65535. Pieces may have any length ("1402/5/7").
bool SplitDateText(QStringView text, CalendarWord& year, CalendarWord& month, CalendarWord& day);
bool IsValidSolarDateText(QStringView text);
// "yyyy/mm/dd" of the date's solar day (the year cut to four characters); empty for an
// invalid date.
QString DateTimeToSolarText(const QDate& date);
QString DateTimeToSolarText(const QDateTime& date);
// The date of a solar date text read at the fixed positions yyyy/mm/dd. Throws
// ConversionError when a field is not a number or the date does not exist.
QDate SolarTextToDateTime(QStringView text);
// 0 month first, 1 day first, 2 year first: the first 'M', 'D', or 'E'/'Y' of the format,
// letters compared without case; 0 when none occurs.
int DateOrderOfFormat(QStringView format);

// ---- Second set ----
namespace utSolarDate {

bool IsCalendarLeapYear(CalendarKind kind, CalendarWord year);
// Also 0 for a year above 9999.
int DaysInCalendarMonth(CalendarKind kind, CalendarWord year, CalendarWord month);
bool IsValidCalendarDate(CalendarKind kind, CalendarWord year, CalendarWord month,
                         CalendarWord day);
int DayOfCalendarYear(CalendarKind kind, CalendarWord year, CalendarWord month, CalendarWord day);
bool CalendarDateOfDay(CalendarKind kind, int dayNumber, CalendarWord year, CalendarWord& month,
                       CalendarWord& day);
bool GregorianToSolar(CalendarWord& year, CalendarWord& month, CalendarWord& day);
bool SolarToGregorian(CalendarWord& year, CalendarWord& month, CalendarWord& day);

// Adds `months` in the given calendar; the day is cut to the target month's length and the
// time of day stays. Throws ConversionError when the date or the result cannot be encoded.
QDateTime IncCalendarMonth(CalendarKind kind, int months, const QDateTime& date);
QDate IncCalendarMonth(CalendarKind kind, int months, const QDate& date);

// The two settings records, made once: the Gregorian one from the Persian locale, the solar
// one a copy with the Persian solar month names.
struct CalendarFormatSettings
{
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString timeAMString;
    QString timePMString;
    QString shortMonthNames[12];
    QString longMonthNames[12];
    QString shortDayNames[7]; // Sunday first
    QString longDayNames[7];
};
const CalendarFormatSettings& SolarFormatSettings();
const CalendarFormatSettings& GregorianFormatSettings();

// The calendar's short date format applied to the date.
QString CalendarDateToStr(CalendarKind kind, const QDateTime& date);
// The platform's date-time format letters (d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt c am/pm a/p ampm "quoted" 'quoted' / :) with year, month and day
// taken in the given calendar and names from its settings record. At most 255 characters.
QString CalendarFormatDateTime(CalendarKind kind, QStringView format, const QDateTime& date);

} // namespace utSolarDate

} // namespace tavrik
