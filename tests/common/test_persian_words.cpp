// Amounts and dates in Persian words, digit grouping and the report-script functions.
#include "common/PersianWords.h"

#include <gtest/gtest.h>

using namespace tavrik;

namespace {
// Reads up to the terminating zero, so the tables can hold plain pointers. QString then compares
// code units, so a look-alike letter, such as Persian ye for Arabic ye, counts as a difference.
QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}
} // namespace

TEST(PersianWords, ThreeDigits)
{
    struct Case
    {
        int n;
        const char16_t* words;
    };
    // Hundreds, tens and units are joined with و, while 10 to 19 have words of their own: 115 is
    // "hundred and fifteen", 21 is "twenty and one". Zero gives no words here; the word صفر comes
    // only from DigitsToWords.
    const Case cases[] = {
        {115, u"يکصد و پانزده"},
        {120, u"يکصد و بيست"},
        {200, u"دويست"},
        {1, u"يک"},
        {10, u"ده"},
        {19, u"نوزده"},
        {21, u"بيست و يک"},
        {999, u"نهصد و نود و نه"},
        {305, u"سيصد و پنج"},
        {0, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThreeDigitsToWords(c.n), u(c.words)) << c.n;
    // With 0 and 999 accepted in the table, these two values pin both ends of the range.
    EXPECT_THROW(ThreeDigitsToWords(1000), ConversionError);
    EXPECT_THROW(ThreeDigitsToWords(-1), ConversionError);
}

// Trailing blanks are part of the result: a number whose last group is not zero ends with one.
TEST(PersianWords, DigitsAndAmounts)
{
    struct Case
    {
        const char16_t* digits;
        const char16_t* words;
    };
    // Digits are read in groups of three from the right: 1250000 is 1, 250 and 000, and the empty
    // last group adds neither words nor a blank. Only a single "0" says صفر; "00" and the empty
    // text give nothing. Leading zeros do not count towards the size limit, so the long text
    // ending in 12 is accepted.
    const Case cases[] = {
        {u"0", u"صفر"},
        {u"00", u""},
        {u"", u""},
        {u"100", u"يکصد "},
        {u"1000", u"يک هزار"},
        {u"1001", u"يک هزار و يک "},
        {u"15000", u"پانزده هزار"},
        {u"1250000", u"يک ميليون و دويست و پنجاه هزار"},
        {u"2000000001", u"دو ميليارد و يک "},
        {u"000000000000000000012", u"دوازده "},
        {u"999999999999999", u"نهصد و نود و نه تریليون و نهصد و نود و نه ميليارد و نهصد و نود و نه "
                             u"ميليون و نهصد و نود و نه هزار و نهصد و نود و نه "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitsToWords(u(c.digits)), u(c.words))
            << QString::fromUtf16(c.digits).toStdString();
    // A sign, a point, a letter or a blank raises instead of being skipped. The last value is one
    // more than the largest number in the table, so it needs a sixteenth digit.
    for (const char16_t* bad : {u"12a", u"1.5", u"-5", u" 12", u"1000000000000000"})
        EXPECT_THROW(DigitsToWords(u(bad)), ConversionError)
            << QString::fromUtf16(bad).toStdString();

    EXPECT_EQ(AmountToWords(Currency::fromRials(1250000)), u(u"يک ميليون و دويست و پنجاه هزار"));
    EXPECT_EQ(AmountToWords(Currency::fromRials(0)), u(u"صفر"));
    // The blank after a non-zero last group is kept here too: 15000 ends without one, 1001 with
    // one.
    EXPECT_EQ(SayNumberAtPersian(Currency::fromRials(15000)), u(u"پانزده هزار"));
    EXPECT_EQ(SayNumberAtPersian(Currency::fromRials(1001)), u(u"يک هزار و يک "));
}

TEST(PersianWords, Dates)
{
    struct Case
    {
        const char16_t* date;
        const char16_t* words;
    };
    // The day is an ordinal, the year a plain number: 23 becomes بيست و سوم and 1402 becomes 1000
    // and 400 and 2. Unlike DigitsToWords, the result has no trailing blank.
    const Case cases[] = {
        {u"1402/01/01", u"يکم فروردين يک هزار و چهارصد و دو"},
        {u"1402/05/17", u"هفدهم مرداد يک هزار و چهارصد و دو"},
        {u"1402/03/03", u"سوم خرداد يک هزار و چهارصد و دو"},
        {u"1402/04/23", u"بيست و سوم تير يک هزار و چهارصد و دو"},
        {u"1402/07/30", u"سي ام مهر يک هزار و چهارصد و دو"},
        {u"1403/12/30", u"سي ام اسفند يک هزار و چهارصد و سه"},
        {u"1403/08/10", u"دهم ابان يک هزار و چهارصد و سه"},
        {u"1403/10/20", u"بيستم دي يک هزار و چهارصد و سه"},
        {u"1403/09/13", u"سيزدهم آذر يک هزار و چهارصد و سه"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateToWords(u(c.date)), u(c.words)) << QString::fromUtf16(c.date).toStdString();
    EXPECT_THROW(DateToWords(u"1402/13/01"), ConversionError);
    EXPECT_THROW(DateToWords(u"1402/x/01"), ConversionError);
    EXPECT_THROW(DateToWords(u"14a2/01/01"), ConversionError);
}

TEST(PersianWords, Grouping)
{
    struct Case
    {
        const char* digits;
        const char* grouped;
    };
    // Commas are counted from the right. "123456" divides evenly into threes and must not start
    // with a comma.
    const Case cases[] = {{"1234", "1,234"},     {"123", "123"}, {"1234567", "1,234,567"},
                          {"123456", "123,456"}, {"", ""},       {"1", "1"}};
    for (const Case& c : cases)
        EXPECT_EQ(GroupDigits(QString::fromLatin1(c.digits)), QString::fromLatin1(c.grouped));
    EXPECT_EQ(GroupAmountDigits(Currency::fromRials(1250000)), QStringLiteral("1,250,000"));
    EXPECT_EQ(GroupAmountDigits(Currency::fromRials(-1250000)), QStringLiteral("-1,250,000"));
    EXPECT_EQ(GroupAmountDigits(Currency::fromRials(0)), QStringLiteral("0"));
}

TEST(ReportScriptFunctions, RegistryAndDispatch)
{
    // Entries are checked by position, so reordering the list breaks these lines. The double blank
    // in the description belongs to the text.
    const auto& fns = QVFastFunctions();
    EXPECT_EQ(fns[0].syntax, QStringLiteral("function FarsiDate(InDate:TDateTime): String"));
    EXPECT_EQ(fns[3].description, u(u"نمايش تاريخ انگليسي  با نوشتار فارسي"));
    for (const auto& f : fns)
        EXPECT_EQ(f.category, QStringLiteral("Quorvant"));

    const QDateTime d(QDate(2023, 3, 21), QTime(10, 0));
    // Names are dispatched in capitals, though the syntax text has mixed case. The date may also
    // come as a number: 45006 is 2023-03-21 and the .5 is noon, which the date text drops.
    EXPECT_EQ(CallQVFastFunction(QStringLiteral("FARSIDATE"), {d}).toString(),
              QStringLiteral("1402/01/01"));
    // Scripts hold dates as days since 1899-12-30.
    EXPECT_EQ(CallQVFastFunction(QStringLiteral("FARSIDATE"), {45006.5}).toString(),
              QStringLiteral("1402/01/01"));
    EXPECT_EQ(CallQVFastFunction(QStringLiteral("SAYNUMBERATPERSIAN"), {15000}).toString(),
              u(u"پانزده هزار"));
    EXPECT_EQ(
        CallQVFastFunction(QStringLiteral("SAYFARSIDATEATPERSIAN"), {QStringLiteral("1402/01/01")})
            .toString(),
        u(u"يکم فروردين يک هزار و چهارصد و دو"));
    // The Gregorian date is turned into 1402/01/01 first, so the words equal those of the solar
    // text above.
    EXPECT_EQ(CallQVFastFunction(QStringLiteral("SAYENGLISHDATEATPERSIAN"), {d}).toString(),
              u(u"يکم فروردين يک هزار و چهارصد و دو"));
    EXPECT_EQ(
        CallQVFastFunction(QStringLiteral("SAYENGLISHDATEATPERSIAN"), {QDateTime()}).toString(),
        QString());
    EXPECT_EQ(CallQVFastFunction(QStringLiteral("FARSIDATE"), {QDateTime()}).toString(), QString());
    // An unknown name answers with an invalid variant, while a known name without its argument
    // raises, so a caller can tell the two apart.
    EXPECT_FALSE(CallQVFastFunction(QStringLiteral("NOSUCH"), {1}).isValid());
    EXPECT_THROW(CallQVFastFunction(QStringLiteral("FARSIDATE"), {}), ConversionError);
}
