// The scan box's grammar: every form a cashier or a scanner types, the malformed ones beside
// them, the keys the box drops or turns into a search, the scales' barcodes, and random input
// that must never crash the reader.
#include "retail/ScanBox.h"
#include "tests/retail/RetailValues.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::retail;

namespace {

// A label scale's barcode "21" + goods (5) + kilograms (2) + grams (3) + check digit, and a
// counter scale's 16-digit receipt code: serial (4), receipt (6), booth (3), device (3).
ScanLayouts layouts(const char* prefix = "21")
{
    ScanLayouts l;
    l.weight = test::LabelScale(prefix);
    ScaleReceiptLayout& r = l.receipt;
    r.active = true;
    r.barLen = 16;
    r.receiptSP = 1;
    r.receiptLen = 4;
    r.nuFactorSP = 5;
    r.nuFactorLen = 6;
    r.boothSP = 11;
    r.boothLen = 3;
    r.deviceSP = 14;
    r.deviceLen = 3;
    return l;
}

using test::q3;

TEST(ScanText, EveryFormOfTheEnterKey)
{
    using C = ScanCommand;
    struct Case
    {
        const char* text;
        bool hasLine;
        C command;
        const char* detail;             // seller, shorthand n, code or weight part
        const char* quantity = nullptr; // after '#'; "" when it is not a number
    } cases[] = {
        {"", true, C::OpenSearch, ""},
        {"   ", false, C::OpenSearch, ""},
        {".", false, C::ReadCustomerCard, ""},
        {" . ", true, C::ReadCustomerCard, ""},
        {"@15", true, C::SetSeller, "15"},
        {"@۱۵", true, C::SetSeller, "15"},
        {"@15", false, C::KeepText, ""},
        {"@x", false, C::KeepText, ""}, // no line: the text stays whatever it holds
        {"@x", true, C::SellerNotANumber, ""},
        {"@", true, C::SellerNotANumber, ""},
        {"+3", true, C::ChangeQuantity, "3"},
        {"/2.5", true, C::ChangeQuantity, "2.5"},
        {"-٣", true, C::ChangeQuantity, "3"},
        {"+90000", true, C::ChangeQuantity, "90000"},
        {"+90001", true, C::QuantityRefused, ""},
        {"+3", false, C::QuantityRefused, ""},
        {"+a", true, C::QuantityTypo, ""},
        {"+", true, C::QuantityTypo, ""},
        {"-", false, C::QuantityTypo, ""},
        {"+-1", true, C::QuantityTypo, ""},
        {"6260000000019", true, C::Goods, "6260000000019"},
        {"123#2.5", false, C::Goods, "123", "2.5"},
        {"123#۲٫۵", false, C::Goods, "123", "2.5"},
        {"123#", false, C::Goods, "123", ""},
        {"123#x", false, C::Goods, "123", ""},
        {"123#2#3", false, C::Goods, "123", ""},
        {"#4", false, C::Goods, "", "4"},
        {"12a", true, C::Goods, "12a"}, // pasted letters are a code like any other
    };
    const ScanLayouts l = layouts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScanAction a = ParseScanText(QString::fromUtf8(c.text), c.hasLine, l);
        ASSERT_EQ(a.command, c.command);
        const QString detail = QString::fromUtf8(c.detail);
        switch (c.command) {
        case C::SetSeller:
            EXPECT_EQ(a.sellerCode, detail);
            break;
        case C::ChangeQuantity:
            EXPECT_EQ(a.change.n, q3(c.detail));
            EXPECT_EQ(a.change.sign, a.text[0]);
            break;
        case C::Goods:
            EXPECT_EQ(a.code, detail);
            EXPECT_TRUE(a.weightGoodsPart.isEmpty());
            EXPECT_EQ(a.quantityMode, c.quantity != nullptr);
            if (c.quantity && *c.quantity)
                EXPECT_EQ(a.quantity, q3(c.quantity));
            else
                EXPECT_FALSE(a.quantity);
            break;
        default:
            break;
        }
    }
}

TEST(ScanText, ScaleBarcodesComeBeforeThePlainCode)
{
    const ScanLayouts l = layouts();
    // A receipt code of the receipt's length, whatever the weight settings say.
    ScanAction a = ParseScanText(QStringLiteral("0007000123001002"), false, l);
    ASSERT_EQ(a.command, ScanCommand::ScaleReceipt);
    ASSERT_TRUE(a.receipt);
    EXPECT_EQ(*a.receipt, (ScaleReceiptKey{7, 123, 1, 2}));
    a = ParseScanText(QStringLiteral("0007000x23001002"), false, l);
    ASSERT_EQ(a.command, ScanCommand::ScaleReceipt);
    EXPECT_FALSE(a.receipt);
    EXPECT_EQ(a.error, ScanTexts::NotAnInteger.arg(QStringLiteral("000x23")));

    struct Case
    {
        const char* prefix;
        const char* text;
        const char* weightPart; // "" when the text is no weight barcode
    } cases[] = {
        {"21", "2112345012505", "12345"},  {"21", "2212345012505", ""}, // another prefix
        {"21", "211234501250", ""},                                     // one digit short
        {"255", "9912345012505", "12345"},                              // 255 takes any prefix
        {"21", "21123450125#2", "12345"}, // its length decides, "#" or not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        a = ParseScanText(QString::fromLatin1(c.text), false, layouts(c.prefix));
        ASSERT_EQ(a.command, ScanCommand::Goods);
        EXPECT_EQ(a.weightGoodsPart, QString::fromLatin1(c.weightPart));
    }
    // Switched off, neither form is recognised.
    ScanLayouts off = l;
    off.weight.active = false;
    off.receipt.active = false;
    EXPECT_EQ(ParseScanText(QStringLiteral("0007000123001002"), false, off).command,
              ScanCommand::Goods);
    EXPECT_TRUE(
        ParseScanText(QStringLiteral("2112345012505"), false, off).weightGoodsPart.isEmpty());
}

TEST(WeightBarcodeDecoder, PartsByTheirLayout)
{
    struct Case
    {
        const char* text;
        int priceLen; // price at 8 (5 digits) in place of the weight when not 0
        bool rial;
        const char* weight;
        const char* price; // nullptr: no price part
        const char* error; // the bad part, nullptr when it decodes
    } cases[] = {
        {"2112345012505", 0, false, "1.25", nullptr, nullptr},
        {"2112345000055", 0, false, "0.005", nullptr, nullptr},
        {"21123450x2505", 0, false, nullptr, nullptr, "0x.250"},
        {"2112345123455", 5, false, "1", "123450", nullptr}, // tomans to rials
        {"2112345123455", 5, true, "1", "12345", nullptr},
        {"21123451a3455", 5, true, nullptr, nullptr, "1a345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WeightBarcodeLayout w = layouts().weight;
        if (c.priceLen) {
            w.intLen = w.decLen = w.weightLen = 0;
            w.priceSP = 8;
            w.priceLen = c.priceLen;
            w.priceIsRial = c.rial;
        }
        QString error;
        const auto d = DecodeWeightBarcode(QString::fromLatin1(c.text), w, &error);
        if (c.error) {
            EXPECT_FALSE(d);
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(d) << error.toStdString();
        EXPECT_EQ(d->goodsPart, QStringLiteral("12345"));
        EXPECT_EQ(d->weight, q3(c.weight));
        if (c.price)
            EXPECT_EQ(d->price, Currency::parse(QString::fromLatin1(c.price)));
        else
            EXPECT_FALSE(d->price);
    }
    // Parts past the end of a short text are cut short, never read beyond it.
    EXPECT_EQ(CutPart(QStringLiteral("12345"), 4, 10), QStringLiteral("45"));
    EXPECT_EQ(CutPart(QStringLiteral("12345"), 9, 2), QString());
    EXPECT_EQ(CutPart(QStringLiteral("12345"), 0, 2), QStringLiteral("12"));
}

TEST(ScanKeys, LettersSearchSignsDropBasketsByCtrlShift)
{
    struct Case
    {
        char16_t c;
        bool touch, warehouse;
        ScanKeyAction action;
    } cases[] = {
        {u'a', false, true, ScanKeyAction::SearchByName},
        {u'ش', false, true, ScanKeyAction::SearchByName}, // any alphabet
        {u'a', true, true, ScanKeyAction::Insert},        // the touch panel filters its cards
        {u'a', false, false, ScanKeyAction::Insert},
        {u'*', false, true, ScanKeyAction::SearchByCode},
        {u'5', false, true, ScanKeyAction::Insert},
        {u'۵', false, true, ScanKeyAction::Insert},
        {u'#', false, true, ScanKeyAction::Insert},
        {u'@', false, true, ScanKeyAction::Insert},
        {u'!', false, true, ScanKeyAction::Drop},
        {u'~', false, true, ScanKeyAction::Drop},
        {u'\\', false, true, ScanKeyAction::Drop},
        {u'|', true, false, ScanKeyAction::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(QChar(c.c)).toStdString());
        EXPECT_EQ(ClassifyScanKey(QChar(c.c), c.touch, c.warehouse), c.action);
    }
    EXPECT_EQ(SearchBoxFor(1, false), SearchBox::Name);
    EXPECT_EQ(SearchBoxFor(1, true), SearchBox::Code);
    EXPECT_EQ(SearchBoxFor(3, true), SearchBox::CodeFilter);
    EXPECT_EQ(SearchBoxFor(0, false), SearchBox::None);
    EXPECT_EQ(BasketKeyOf('B', true, true, false), QChar(u'b'));
    EXPECT_EQ(BasketKeyOf(0x0634, true, true, false), QChar(u'ش'));
    EXPECT_FALSE(BasketKeyOf('7', true, true, false));
    EXPECT_FALSE(BasketKeyOf('B', true, false, false));
    EXPECT_FALSE(BasketKeyOf('B', true, true, true));
    EXPECT_FALSE(BasketKeyOf(0x01000030 /* F1 */, true, true, false));
}

// Any text the box can hold, from any bytes and any UTF-16 units, with every layout on: no
// crash, and a goods code is never longer than the text.
TEST(ScanText, RandomInputNeverCrashes)
{
    QRandomGenerator rng(20261216);
    const ScanLayouts l = layouts("255");
    const char16_t alphabet[] = u"0123456789#@+-/.*, ۰۱۲۳۴۵۶۷۸۹٠١٢٣٤٥٦٧٨٩٫٬ab\t";
    for (int i = 0; i < 100000; ++i) {
        const int len = int(rng.bounded(kScanBoxLength + 1));
        QString text;
        if (i % 3 == 0) {
            QByteArray bytes(len, '\0');
            for (char& b : bytes)
                b = char(rng.bounded(256));
            text = QString::fromUtf8(bytes).left(kScanBoxLength);
        } else if (i % 3 == 1) {
            for (int k = 0; k < len; ++k)
                text += QChar(char16_t(rng.bounded(0x10000)));
        } else {
            for (int k = 0; k < len; ++k)
                text += QChar(alphabet[rng.bounded(int(std::size(alphabet)) - 1)]);
        }
        const ScanAction a = ParseScanText(text, (i & 1) != 0, l);
        ASSERT_LE(a.code.size(), text.size());
        DecodeWeightBarcode(text, l.weight);
        DecodeScaleReceipt(text, l.receipt);
    }
}

} // namespace
