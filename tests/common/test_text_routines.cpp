// Text tests and transformations: layout direction, numbers, IP addresses, EAN-13, the words
// filter's expression and the login's scrambler.
#include "common/TextRoutines.h"

#include <gtest/gtest.h>

using namespace tavrik;

TEST(TextRoutines, HasNonLatinText)
{
    struct Case
    {
        const char16_t* text;
        bool nonLatin;
    };
    // Only Latin letters, blanks, commas and full stops pass in these rows. A digit, a hyphen or a
    // line break already counts as non-Latin, so "Error 5" answers true.
    const Case cases[] = {
        {u"", false},       {u"Hello, world.", false}, {u"Server not found", false},
        {u"Error 5", true}, {u"سلام", true},           {u"Hello سلام", true},
        {u"a-b", true},     {u"Line\r\nbreak", true},  {u"  ,  .  ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasNonLatinText(QString::fromUtf16(c.text)), c.nonLatin)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(TextRoutines, IsNumericText)
{
    struct Case
    {
        const char* text;
        bool numeric;
    };
    // Looks at the characters, not at the number they form: digits and minus signs may stand
    // anywhere, with at most one point. "--1", "5-" and "." therefore pass, and a true answer does
    // not promise that the text converts to a number.
    const Case cases[] = {{"", false},   {"1.2.3", false}, {"12a", false}, {"-5", true},
                          {"0.5", true}, {"--1", true},    {"5-", true},   {".", true},
                          {" 1", false}, {"1,000", false}, {"007", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsNumericText(QString::fromLatin1(c.text)), c.numeric) << c.text;
    // A test built on QChar::isDigit would accept these Persian digits.
    EXPECT_FALSE(IsNumericText(QStringLiteral("۱۲")));
}

TEST(TextRoutines, NormalizeIPAddress)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* after;
    };
    // Leading zeros go from each group, so 001 becomes 1 and 010 becomes 10. A group above 255, a
    // sign or separators other than points are refused.
    const Case cases[] = {
        {"192.168.001.010", true, "192.168.1.10"},
        {"192.168.001.300", false, "192.168.001.300"},
        {"010.000.000.001", true, "10.0.0.1"},
        {"255.255.255.255", true, "255.255.255.255"},
        {"192.168.  1. 10", true, "192.168"},    // padded groups are skipped
        {"192.168.1.10", false, "192.168.1.10"}, // not the 15-character form
        {"192-168-001-010", false, "192-168-001-010"},
        {"", false, ""},
        {"-12.168.001.010", false, "-12.168.001.010"},
    };
    for (const Case& c : cases) {
        QString a = QString::fromLatin1(c.text);
        EXPECT_EQ(NormalizeIPAddress(a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a, QString::fromLatin1(c.after)) << c.text;
        }
    }
}

TEST(TextRoutines, CheckEan13Digit)
{
    struct Case
    {
        const char* code;
        bool setDigit;
        bool answer;
        const char* after;
    };
    // Digits weigh 1 and 3 in turn from the left: 400638133393 sums to 89, and 1 brings it to 90,
    // so the check digit is 1. With setDigit the thirteenth character is overwritten whatever it
    // was, and text after it stays; without it the digit is only compared.
    const Case cases[] = {
        {"400638133393?", true, true, "4006381333931"},
        {"590123412345X", true, true, "5901234123457"},
        {"0000000000000", true, true, "0000000000000"},
        {"4006381333931", false, true, "4006381333931"},
        {"4006381333932", false, false, "4006381333932"},
        {"4006381333930extra", true, true, "4006381333931extra"},
        {"400638133393", true, false, "400638133393"},   // 12 characters: left alone
        {"40063813339A?", true, false, "40063813339A?"}, // not 12 digits
        {"", true, false, ""},
    };
    for (const Case& c : cases) {
        QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(CheckEan13Digit(code, c.setDigit), c.answer) << c.code;
        EXPECT_EQ(code, QString::fromLatin1(c.after)) << c.code;
    }
}

TEST(TextRoutines, ScrambleWrapsInSixtyFourBits)
{
    // Multiplier 2^64 - 1 and a key that overflows on the first step.
    const QByteArray r = ScrambleText(QByteArray("\x01\x02", 2), 0xFF00u, ~std::uint64_t(0), 1);
    // Traced: 0x01 xor 0xFF, the key's second byte, is 0xFE. The next key is (0xFE + 0xFF00) *
    // (2^64 - 1) + 1, which wraps to 0xFFFFFFFFFFFF0003. Its second byte is 0, so 0x02 stays.
    EXPECT_EQ(r, QByteArray("\xFE\x02", 2));

    // Against a 128-bit reference for a longer text and large constants.
    const std::uint64_t key = 0x9E3779B97F4A7C15ull, mul = 0xD1B54A32D192ED03ull,
                        add = 0x8CB92BA72F3D8DD7ull;
    QByteArray text;
    // 37 is odd, so the 255 bytes all differ, with zero and values above 127 among them.
    for (int i = 0; i < 255; ++i)
        text += char(i * 37 + 11);
    const QByteArray got = ScrambleText(text, key, mul, add);
    unsigned __int128 k = key;
    for (int i = 0; i < text.size(); ++i) {
        const unsigned char c =
            static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(k >> 8);
        ASSERT_EQ(static_cast<unsigned char>(got[i]), c) << i;
        // The key is fed with the scrambled byte, not the plain one, so each byte affects those
        // after it. The mask keeps the low 64 bits, just what unsigned 64-bit arithmetic leaves.
        k = ((c + k) * mul + add) & ~std::uint64_t(0);
    }
    // The same constants give the same result: user names stay comparable.
    QByteArray again;
    ScrambleText(text, again, key, mul, add);
    EXPECT_EQ(again, got);
    EXPECT_TRUE(ScrambleText(QByteArray(), key, mul, add).isEmpty());
}

TEST(WordsFilter, Expression)
{
    // Blanks, plus and minus all separate words, and a run of them yields no empty word.
    EXPECT_EQ(FilterWords(u" milk+2 - low  fat "),
              (QStringList{QStringLiteral("milk"), QStringLiteral("2"), QStringLiteral("low"),
                           QStringLiteral("fat")}));
    // Every word must occur, in any order, because the parts are joined with AND.
    EXPECT_EQ(WordsFilterExpression(u"milk+2", QStringLiteral("K_Name")),
              QStringLiteral("K_Name LIKE '*milk*' AND K_Name LIKE '*2*'"));
    // The apostrophe is doubled so that it stays inside the quoted pattern and does not end it.
    EXPECT_EQ(WordsFilterExpression(u"O'Neil", QStringLiteral("P_Name")),
              QStringLiteral("P_Name LIKE '*O''Neil*'"));
    EXPECT_TRUE(WordsFilterExpression(u"   ", QStringLiteral("K_Name")).isEmpty());
}
