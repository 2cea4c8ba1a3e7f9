// Typed numbers in any of the three digit sets, and the number box that reads them.
#include "common/NumberText.h"
#include "common/ui/NumberEdit.h"

#include <gtest/gtest.h>

using namespace tavrik;

TEST(NumberText, ReadsTheThreeDigitSetsAndBothKindsOfSeparator)
{
    struct Case
    {
        const char16_t* text;
        std::optional<qint64> scaled; // ten-thousandths of a rial
    };
    // Amounts are scaled by 10000, so 12.5 becomes 125000. Grouping marks are dropped, and blanks
    // and direction marks around the number are ignored. A letter, a second decimal point, a minus
    // inside, a text without digits or a number too large gives no value.
    const Case cases[] = {
        {u"1250000", 12500000000},
        {u"۱۲۵۰۰۰۰", 12500000000},
        {u"١٢٥", 1250000},
        {u"۱٬۲۵۰٬۰۰۰", 12500000000},
        {u"1,250,000", 12500000000},
        {u"۱۲٫۵", 125000},
        {u"12.5", 125000},
        {u" \u200F۱۲۳\u200E ", 1230000},
        {u"-۵", -50000},
        {u"۱۲a", std::nullopt},
        {u"12a", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"", std::nullopt},
        {u",", std::nullopt},
        {u"-", std::nullopt},
        {u"1-2", std::nullopt},
        {u"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto v = ParseCurrencyText(text);
        // Stops on a mismatch, so that the expected value is not read below when there is none.
        ASSERT_EQ(v.has_value(), c.scaled.has_value()) << text.toStdString();
        if (v) {
            EXPECT_EQ(v->scaled(), *c.scaled) << text.toStdString();
        }
    }
    EXPECT_EQ(ParseIntegerText(u"۵۴۳۲"), 5432);
    EXPECT_EQ(ParseIntegerText(u"٥٬٤٣٢"), 5432);
    EXPECT_FALSE(ParseIntegerText(u"1.5").has_value());
    // Quantities have a smaller scale than amounts: 1.25 becomes 1250, in thousandths.
    EXPECT_EQ(ParseQuantityText(u"۱٫۲۵")->scaled(), 1250);
    EXPECT_EQ(NormalizeNumberText(u"۰۱۲۳۴۵۶۷۸۹ ٠١٢٣٤٥٦٧٨٩"), u"0123456789 0123456789");
}

TEST(NumberText, TheNumberBoxRefusesLettersAsTheyAreTyped)
{
    // The flag permits a minus sign: the amount box refuses "-5" at once, while the whole-number
    // box accepts it.
    ui::NumberValidator amount(ui::NumberValidator::Kind::Decimal, false);
    ui::NumberValidator whole(ui::NumberValidator::Kind::Integer, true);
    struct Case
    {
        const ui::NumberValidator* validator;
        const char16_t* text;
        QValidator::State state;
    };
    // Intermediate lets the user go on typing, as with an empty box or a lone minus. Invalid
    // rejects the keystroke. A grouping mark just typed after a digit is already acceptable.
    const Case cases[] = {
        {&amount, u"۱۲۵۰", QValidator::Acceptable}, {&amount, u"١٢٥٫٥", QValidator::Acceptable},
        {&amount, u"12a", QValidator::Invalid},     {&amount, u"-5", QValidator::Invalid},
        {&amount, u"1.2.", QValidator::Invalid},    {&amount, u"", QValidator::Intermediate},
        {&amount, u"۱٬", QValidator::Acceptable},   {&whole, u"-۵", QValidator::Acceptable},
        {&whole, u"-", QValidator::Intermediate},   {&whole, u"1.5", QValidator::Invalid},
    };
    for (const Case& c : cases) {
        // The validator takes the text and the cursor position by reference, so both must be
        // variables.
        QString t = QString::fromUtf16(c.text);
        int pos = int(t.size());
        EXPECT_EQ(c.validator->validate(t, pos), c.state) << t.toStdString();
    }
    ui::NumberEdit edit;
    // The box takes Persian digits as they are and reads them as 2000 rials.
    edit.setText(QStringLiteral("۲۰۰۰"));
    EXPECT_EQ(edit.currency(), Currency::fromRials(2000));
}
