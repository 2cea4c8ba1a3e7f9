#pragma once

// Amounts and dates in Persian words, digit grouping, and the report-script functions that
// templates call for the same conversions.

#include "common/ConversionError.h"
#include "common/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>
#include <array>

namespace tavrik {

// n in 1..999 (0 gives an empty text); other values throw ConversionError.
QString ThreeDigitsToWords(int n);
// A digit text of at most 15 digits in words; "0" is "صفر", a value whose last group is not 0
// ends with a blank. Throws ConversionError for a non-digit or more than 15 digits.
QString DigitsToWords(QStringView digits);
// DigitsToWords of the amount written plainly (no grouping, '.' as decimal separator).
QString AmountToWords(Currency amount);
// A solar date text "yyyy/mm/dd" in words: ordinal day, month name, year. Throws
// ConversionError for a piece that is not a number or a month outside 1..12.
QString DateToWords(QStringView solarDate);
// A ',' after every three characters counted from the right: 1234567 -> 1,234,567.
QString GroupDigits(QStringView digits);
QString GroupAmountDigits(Currency amount);

// The report-script functions (category "Quorvant"); the report engine registers them.
QString FarsiDate(const QDateTime& inDate);
QString SayNumberAtPersian(Currency numbar);
QString SayFarsiDateAtPersian(const QString& myFarsiDate);
QString SayEnglishDateAtPersian(const QDateTime& inDate);

struct ReportScriptFunction
{
    QString name;     // upper-cased dispatch name, "FARSIDATE"
    QString syntax;   // "function FarsiDate(InDate:TDateTime): String"
    QString category; // "Quorvant"
    QString description;
};
const std::array<ReportScriptFunction, 4>& QVFastFunctions();
// Dispatches by upper-cased name. Dates arrive as QDateTime/QDate (or a number of days since
// 1899-12-30, as scripts hold them), amounts as Currency or numbers. Throws ConversionError
// for bad arguments; an unknown name answers an invalid QVariant.
QVariant CallQVFastFunction(const QString& upperName, const QVariantList& args);

} // namespace tavrik
