/*
 * Spells amounts and solar dates in Persian words, groups digits, and offers the same conversions
 * to report scripts by name. Numbers go through text: an amount is written plainly, cut into
 * groups of three digits, and each group is worded and given its scale. A date is split at its
 * slashes and put together from the same number words plus a month name. Script calls enter
 * through CallQVFastFunction, which turns the variant argument into a date, amount or text before
 * it calls the matching function.
 */
#include "common/PersianWords.h"

#include "common/FormatSettings.h"
#include "common/SolarCalendar.h"
#include "common/TextRoutines.h"

namespace tavrik {

namespace {

const QString kUnits[10] = {
    QStringLiteral("صفر"),  QStringLiteral("يک"),  QStringLiteral("دو"), QStringLiteral("سه"),
    QStringLiteral("چهار"), QStringLiteral("پنج"), QStringLiteral("شش"), QStringLiteral("هفت"),
    QStringLiteral("هشت"),  QStringLiteral("نه"),
};
// Entries 0 and 1 are placeholders: a zero tens digit is skipped, and 10 to 19 come from kTeens.
const QString kTens[10] = {
    QString(),
    QString(),
    QStringLiteral("بيست"),
    QStringLiteral("سي"),
    QStringLiteral("چهل"),
    QStringLiteral("پنجاه"),
    QStringLiteral("شصت"),
    QStringLiteral("هفتاد"),
    QStringLiteral("هشتاد"),
    QStringLiteral("نود"),
};
const QString kTeens[10] = {
    QStringLiteral("ده"),     QStringLiteral("يازده"),  QStringLiteral("دوازده"),
    QStringLiteral("سيزده"),  QStringLiteral("چهارده"), QStringLiteral("پانزده"),
    QStringLiteral("شانزده"), QStringLiteral("هفده"),   QStringLiteral("هجده"),
    QStringLiteral("نوزده"),
};
const QString kHundreds[10] = {
    QString(),
    QStringLiteral("يکصد"),
    QStringLiteral("دويست"),
    QStringLiteral("سيصد"),
    QStringLiteral("چهارصد"),
    QStringLiteral("پانصد"),
    QStringLiteral("ششصد"),
    QStringLiteral("هفتصد"),
    QStringLiteral("هشتصد"),
    QStringLiteral("نهصد"),
};
// Indexed by the group's place from the right. The empty name of the last group is why
// DigitsToWords can end with a blank.
const QString kScales[5] = {
    QString(),
    QStringLiteral("هزار"),
    QStringLiteral("ميليون"),
    QStringLiteral("ميليارد"),
    QStringLiteral("تریليون"),
};
const QString kMonths[12] = {
    QStringLiteral("فروردين"), QStringLiteral("ارديبهشت"), QStringLiteral("خرداد"),
    QStringLiteral("تير"),     QStringLiteral("مرداد"),    QStringLiteral("شهريور"),
    QStringLiteral("مهر"),     QStringLiteral("ابان"),     QStringLiteral("آذر"),
    QStringLiteral("دي"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند"),
};
const QString kAnd = QStringLiteral(" و ");

void chopConnective(QString& s)
{
    // Three is the length of kAnd. Callers append kAnd after each part, so the last one has to go;
    // an empty text stays empty.
    s.chop(std::min<qsizetype>(3, s.size()));
}

// A whole number of ASCII digits; ConversionError otherwise.
int toNumber(QStringView s)
{
    // Nine digits at most keep the value inside an int, so toInt cannot overflow.
    bool ok = !s.isEmpty() && s.size() <= 9;
    for (QChar c : s)
        ok = ok && c >= u'0' && c <= u'9';
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return s.toInt();
}

// The amount as the process writes it: no grouping, the process decimal separator.
QString plainAmount(Currency amount)
{
    QString t = amount.toString();
    // toString writes '.', so code that looks for the decimals in this text must search for the
    // process separator instead.
    const QChar sep = processFormatSettings().decimalSeparator;
    if (sep != u'.')
        t.replace(u'.', sep);
    return t;
}

} // namespace

QString ThreeDigitsToWords(int n)
{
    if (n < 0 || n > 999)
        throw ConversionError(QStringLiteral("%1 is not a three-digit number").arg(n));
    QString text;
    const int h = n / 100;
    if (h != 0)
        text = kHundreds[h] + kAnd;
    const int r = n % 100;
    // The teens are single words, so they return at once with no trailing connective to chop. For
    // 115, r is 15 and kTeens[5] follows the hundred.
    if (r >= 10 && r <= 19)
        return text + kTeens[r - 10];
    const int t = r / 10;
    const int u = r % 10;
    if (t != 0)
        text += kTens[t] + kAnd;
    if (u != 0)
        text += kUnits[u] + kAnd;
    chopConnective(text);
    return text;
}

QString DigitsToWords(QStringView digits)
{
    // Only the exact text "0" gets the zero word. A text such as "000" has all its groups skipped
    // below and gives an empty result.
    if (digits == u"0")
        return kUnits[0];
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    }
    QString padded = digits.toString();
    // Left padding makes each group exactly three digits: "1234567" becomes "001234567", with the
    // groups 1, 234 and 567.
    if (padded.size() % 3 != 0)
        padded.prepend(QString(3 - padded.size() % 3, u'0'));
    const qsizetype groups = padded.size() / 3;
    QString text;
    for (qsizetype i = 0; i < groups; ++i) {
        const int v = toNumber(QStringView(padded).sliced(i * 3, 3));
        // A zero group gets neither words nor a scale name: 1000005 reads as one million and five.
        // Skipping it before the scale check also lets leading zeros run past 15 digits.
        if (v == 0)
            continue;
        const qsizetype scale = groups - 1 - i;
        if (scale > 4)
            throw ConversionError(QStringLiteral("'%1' has more than 15 digits").arg(digits));
        text += ThreeDigitsToWords(v) + u' ' + kScales[scale] + kAnd;
    }
    chopConnective(text);
    return text;
}

QString AmountToWords(Currency amount)
{
    // A minus sign or a decimal separator in the text makes DigitsToWords throw, so this needs a
    // whole amount of zero or more.
    return DigitsToWords(plainAmount(amount));
}

QString DateToWords(QStringView solarDate)
{
    const QList<QStringView> pieces = solarDate.split(u'/');
    QString result;
    qsizetype offset = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringView piece = pieces[i];
        QString words;
        // Only pieces between the first and the last are read as months; the first and last are
        // worded as numbers.
        if (i > 0 && i < pieces.size() - 1) {
            const int month = toNumber(piece);
            if (month < 1 || month > 12)
                throw ConversionError(QStringLiteral("'%1' is not a month").arg(piece));
            words = kMonths[month - 1];
        } else {
            // The blank that DigitsToWords leaves is trimmed so that the ordinal ending joins the
            // number word directly.
            words = DigitsToWords(piece).trimmed();
            words +=
                solarDate.sliced(offset) == u"30" ? QStringLiteral(" ام") : QStringLiteral("م");
        }
        // Each piece goes in front of the earlier ones, which turns year/month/day into day,
        // month, year.
        result = words + u' ' + result;
        offset += piece.size() + 1;
    }
    result = result.trimmed();
    // The year now stands last and carries the ordinal ending it got in the loop; this removes
    // that one letter.
    result.chop(std::min<qsizetype>(1, result.size()));
    // The regular ending on the word for 3 gives a form that is replaced by the proper ordinal, as
    // for days 3 and 23. The year's ending must be chopped first, or a year ending in 3 could
    // match too. The search text relies on the spelling in kUnits[3].
    const qsizetype at = result.indexOf(QStringLiteral("سهم"));
    if (at >= 0)
        result.replace(at, 3, QStringLiteral("سوم"));
    return result;
}

QString GroupDigits(QStringView digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    int copied = 0;
    // Built backwards: "1234567" is collected as "765,432,1" and then reversed. The comma is added
    // before a digit rather than after a full group, so "123" gets none in front.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (copied > 0 && copied % 3 == 0)
            out += u',';
        out += digits[i];
        ++copied;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

QString GroupAmountDigits(Currency amount)
{
    // Grouping covers the digits of the whole part; a sign and decimals stay outside it.
    const QString t = plainAmount(amount);
    const bool negative = t.startsWith(u'-');
    const QStringView body = QStringView(t).sliced(negative ? 1 : 0);
    const qsizetype point = body.indexOf(processFormatSettings().decimalSeparator);
    const QStringView whole = point < 0 ? body : body.first(point);
    // The rest begins with the separator itself, so -1234.5 comes out as "-1,234.5" when the
    // separator is '.'.
    const QStringView rest = point < 0 ? QStringView() : body.sliced(point);
    return (negative ? QStringLiteral("-") : QString()) + GroupDigits(whole) + rest;
}

QString FarsiDate(const QDateTime& inDate)
{
    return DateTimeToSolarText(inDate);
}

QString SayNumberAtPersian(Currency numbar)
{
    const QString t = plainAmount(numbar);
    return IsNumericText(t) ? AmountToWords(numbar) : QString();
}

QString SayFarsiDateAtPersian(const QString& myFarsiDate)
{
    return DateToWords(myFarsiDate);
}

QString SayEnglishDateAtPersian(const QDateTime& inDate)
{
    const QString text = DateTimeToSolarText(inDate);
    // An invalid date, or one before solar year 1, has no solar text and gives an empty result.
    return text.isEmpty() ? QString() : DateToWords(text);
}

const std::array<ReportScriptFunction, 4>& QVFastFunctions()
{
    // The names must stay equal to those compared in CallQVFastFunction, which does not consult
    // this table.
    static const std::array<ReportScriptFunction, 4> functions = {{
        {QStringLiteral("FARSIDATE"),
         QStringLiteral("function FarsiDate(InDate:TDateTime): String"), QStringLiteral("Quorvant"),
         QStringLiteral("تبديل تاريخ ميلادي به شمسي")},
        {QStringLiteral("SAYNUMBERATPERSIAN"),
         QStringLiteral("function SayNumberAtPersian(Numbar:Currency): String"),
         QStringLiteral("Quorvant"), QStringLiteral("نمايش مبلغ با نوشتار فارسي")},
        {QStringLiteral("SAYFARSIDATEATPERSIAN"),
         QStringLiteral("function SayFarsiDateAtPersian(MyFarsiDate:String): String"),
         QStringLiteral("Quorvant"), QStringLiteral("نمايش تاريخ با نوشتار فارسي")},
        {QStringLiteral("SAYENGLISHDATEATPERSIAN"),
         QStringLiteral("function SayEnglishDateAtPersian(InDate:TDateTime): String"),
         QStringLiteral("Quorvant"), QStringLiteral("نمايش تاريخ انگليسي  با نوشتار فارسي")},
    }};
    return functions;
}

namespace {

QDateTime toDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // A script's date-time: days since 1899-12-30 with the time as the fraction.
        const double days = v.toDouble();
        // Written as a negated range so that NaN is refused too. The bounds keep the date within
        // years 1 to 9999 and the milliseconds well inside 64 bits.
        if (!(days > -693593.0 && days < 2958466.0))
            return {};
        // The cast truncates, so half a millisecond away from zero makes it round to the nearest.
        // For example, 2.25 days is 194400000 ms, which is 1900-01-01 06:00.
        const qint64 ms = qint64(days * 86400000.0 + (days >= 0 ? 0.5 : -0.5));
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
    }
    default:
        // Text that is not an ISO date gives an invalid QDateTime, which the date functions answer
        // with an empty text and no exception.
        return QDateTime::fromString(v.toString(), Qt::ISODate);
    }
}

QVariant argument(const QVariantList& args, const QString& name)
{
    if (args.isEmpty())
        throw ConversionError(QStringLiteral("%1: an argument is missing").arg(name));
    // Further arguments are ignored.
    return args.first();
}

} // namespace

QVariant CallQVFastFunction(const QString& upperName, const QVariantList& args)
{
    // The comparison is case-sensitive, and the argument is fetched only after a name matches, so
    // an unknown name with no arguments does not throw.
    if (upperName == u"FARSIDATE")
        return FarsiDate(toDateTime(argument(args, upperName)));
    if (upperName == u"SAYNUMBERATPERSIAN")
        return SayNumberAtPersian(Currency::fromVariant(argument(args, upperName)));
    if (upperName == u"SAYFARSIDATEATPERSIAN")
        return SayFarsiDateAtPersian(argument(args, upperName).toString());
    if (upperName == u"SAYENGLISHDATEATPERSIAN")
        return SayEnglishDateAtPersian(toDateTime(argument(args, upperName)));
    return {};
}

} // namespace tavrik
