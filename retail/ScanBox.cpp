/*
 * Turns what the scan box receives into a decision, returned as plain values. Text confirmed with
 * Enter goes through ParseScanText, which tests the special forms in a fixed order and takes the
 * rest as a goods code; single keys go through ClassifyScanKey. Both read a ScanSyntax, so a
 * window's keys and its text agree only when both get the same one. Barcodes are cut by the
 * positions of their layout. ParseScanText decodes a scale receipt at once, but of a weight
 * barcode it cuts only the goods part and leaves DecodeWeightBarcode to the caller.
 */
#include "retail/ScanBox.h"

#include "common/NumberText.h"

#include <limits>

namespace tavrik::retail {

namespace {

// A whole number as the scales write it: digits of any of the three kinds with an optional
// sign, in the range of a 32-bit integer.
std::optional<int> wholeNumber(const QString& part)
{
    const QString t = NormalizeNumberText(part);
    if (t.isEmpty() || t.contains(u','))
        return std::nullopt;
    const auto v = ParseIntegerText(t);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

// Kept in 64 bits so that amounts past the int range survive; the caller holds the result against
// Currency's range. An empty part or one with a comma is refused.
std::optional<qint64> wholeAmount(const QString& part)
{
    const QString t = NormalizeNumberText(part);
    if (t.isEmpty() || t.contains(u','))
        return std::nullopt;
    return ParseIntegerText(t);
}

// Always false, so that a bool check can set the error and leave in one return.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString CutPart(const QString& text, int start, int length)
{
    if (length <= 0)
        return {};
    // A start below 1 counts as 1. For "2012345", start 3 and length 4 begin at index 2 and give
    // "1234"; length 9 gives "12345".
    const qsizetype from = start < 1 ? 0 : qsizetype(start) - 1;
    if (from >= text.size())
        return {};
    return text.mid(from, length);
}

bool IsWeightBarcode(const QString& text, const WeightBarcodeLayout& layout, bool prefixRequired)
{
    if (!layout.active || layout.barLen <= 0 || text.size() != layout.barLen)
        return false;
    // With prefixRequired the "255" loses its wildcard meaning, and the text itself must begin
    // with 255.
    return (!prefixRequired && layout.prefix == u"255") || text.startsWith(layout.prefix);
}

QString CutWeightBarcode(const QString& text, const WeightBarcodeLayout& layout)
{
    return CutPart(text, layout.kCodeSP, layout.kCodeLen);
}

std::optional<WeightBarcode> DecodeWeightBarcode(const QString& text, const WeightBarcodeLayout& l,
                                                 QString* error)
{
    WeightBarcode w;
    w.goodsPart = CutWeightBarcode(text, l);
    QString weightText;
    if (l.intLen > 0)
        weightText = CutPart(text, l.intSP, l.intLen);
    // The point is not in the barcode but put in here: whole part "01" and decimal part "250" make
    // "01.250", a weight of 1.25. A layout with decimals only gives ".250", which gets its leading
    // zero below.
    if (l.decLen > 0)
        weightText += u'.' + CutPart(text, l.decSP, l.decLen);
    w.weight = Quantity::fromWhole(1);
    if (!weightText.isEmpty()) {
        QString number = NormalizeNumberText(weightText);
        if (number.startsWith(u'.'))
            number.prepend(u'0');
        const auto v = number.contains(u',') ? std::nullopt : ParseQuantityText(number);
        if (!v) {
            fail(error, ScanTexts::NotAFloat.arg(weightText));
            return std::nullopt;
        }
        w.weight = *v;
    }
    // A length of 0 counts as success and leaves the optional empty, so the caller can tell a
    // missing part from a zero amount.
    const auto amount = [&](int sp, int len, std::optional<Currency>& into, int factor) {
        if (len <= 0)
            return true;
        const QString part = CutPart(text, sp, len);
        const auto v = wholeAmount(part);
        if (!v)
            return fail(error, ScanTexts::NotAnInteger.arg(part));
        // The limits are divided by the factor before the multiplication, so the product below
        // cannot leave Currency's range.
        if (*v > Currency::max().whole() / factor || *v < Currency::min().whole() / factor)
            return fail(error, ScanTexts::NotAnInteger.arg(part));
        into = Currency::fromRials(*v * factor);
        return true;
    };
    // A price not in rials is multiplied by 10: 12500 becomes 125000 rials. The chain stops at the
    // first bad part, so the error names that one.
    if (!amount(l.priceSP, l.priceLen, w.price, l.priceIsRial ? 1 : 10) ||
        !amount(l.discountSP, l.discountLen, w.discount, 1) || !amount(l.taxSP, l.taxLen, w.tax, 1))
        return std::nullopt;
    return w;
}

std::optional<ScaleReceiptKey> DecodeScaleReceipt(const QString& text, const ScaleReceiptLayout& l,
                                                  QString* error)
{
    ScaleReceiptKey key;
    const std::pair<std::pair<int, int>, int*> parts[] = {
        {{l.receiptSP, l.receiptLen}, &key.serial},
        {{l.nuFactorSP, l.nuFactorLen}, &key.receipt},
        {{l.boothSP, l.boothLen}, &key.booth},
        {{l.deviceSP, l.deviceLen}, &key.device},
    };
    // All four parts are required: a length of 0 cuts an empty text, which is no whole number and
    // fails the receipt.
    for (const auto& [pos, into] : parts) {
        const QString part = CutPart(text, pos.first, pos.second);
        const auto v = wholeNumber(part);
        if (!v) {
            fail(error, ScanTexts::NotAnInteger.arg(part));
            return std::nullopt;
        }
        *into = *v;
    }
    return key;
}

ScanSyntax ReducedScanSyntax()
{
    ScanSyntax s;
    s.customerCard = s.seller = s.quantitySuffix = s.scaleReceipts = s.anyWeightPrefix = false;
    s.droppedSigns = QStringLiteral("#@");
    s.lettersAlwaysSearch = true;
    return s;
}

ScanSyntax ReturnScanSyntax()
{
    ScanSyntax s;
    s.customerCard = s.quantitySuffix = s.scaleReceipts = false;
    s.droppedSigns = QStringLiteral("#*");
    return s;
}

ScanAction ParseScanText(const QString& raw, bool hasCurrentLine, const ScanLayouts& layouts)
{
    return ParseScanText(raw, hasCurrentLine, layouts, ScanSyntax{});
}

ScanAction ParseScanText(const QString& raw, bool hasCurrentLine, const ScanLayouts& layouts,
                         const ScanSyntax& syntax)
{
    ScanAction a;
    a.text = raw.trimmed();
    const QString& t = a.text;
    if (t.isEmpty()) {
        a.command = ScanCommand::OpenSearch;
        return a;
    }
    if (syntax.customerCard && t == u".") {
        a.command = ScanCommand::ReadCustomerCard;
        return a;
    }
    if (syntax.seller && t[0] == u'@') {
        // Tested before the number, so without a current line even "@x" keeps its text instead of
        // being reported.
        if (!hasCurrentLine) {
            a.command = ScanCommand::KeepText;
            return a;
        }
        const auto n = ParseQuantityText(t.mid(1));
        if (!n) {
            a.command = ScanCommand::SellerNotANumber;
            return a;
        }
        a.command = ScanCommand::SetSeller;
        a.sellerCode = n->toString();
        return a;
    }
    if (t[0] == u'+' || t[0] == u'-' || t[0] == u'/') {
        const auto change = ParseQuantityChange(t);
        if (!change) {
            a.command = ScanCommand::QuantityTypo;
            return a;
        }
        // The limit itself passes: 90000 is accepted, 90001 refused. The number is read first, so
        // a typo is reported as one even with no current line.
        if (!hasCurrentLine || change->n > Quantity::fromWhole(kShorthandLimit)) {
            a.command = ScanCommand::QuantityRefused;
            return a;
        }
        a.command = ScanCommand::ChangeQuantity;
        a.change = *change;
        return a;
    }
    const ScaleReceiptLayout& r = layouts.receipt;
    // Only the length decides. A text of this length stays a ScaleReceipt when its decoding fails,
    // with the error set, and is not tried as goods.
    if (syntax.scaleReceipts && r.active && r.barLen > 0 && t.size() == r.barLen) {
        a.command = ScanCommand::ScaleReceipt;
        a.receipt = DecodeScaleReceipt(t, r, &a.error);
        return a;
    }
    a.command = ScanCommand::Goods;
    // The whole text still goes into the code, so the caller can look it up when the goods part
    // finds nothing.
    if (IsWeightBarcode(t, layouts.weight, !syntax.anyWeightPrefix))
        a.weightGoodsPart = CutWeightBarcode(t, layouts.weight);
    a.code = t;
    // Cut at the first "#": "123#2.5" gives code "123" and quantity 2.5, while "12#3#4" gives code
    // "12" and the quantity text "3#4".
    const qsizetype hash = syntax.quantitySuffix ? t.indexOf(u'#') : -1;
    if (hash >= 0) {
        a.code = t.left(hash);
        a.quantityMode = true;
        a.quantityText = t.mid(hash + 1);
        a.quantity = ParseQuantityText(a.quantityText);
    }
    return a;
}

ScanKeyAction ClassifyScanKey(QChar c, bool touchPanelOn, bool warehouseChosen)
{
    return ClassifyScanKey(c, touchPanelOn, warehouseChosen, ScanSyntax{});
}

ScanKeyAction ClassifyScanKey(QChar c, bool touchPanelOn, bool warehouseChosen,
                              const ScanSyntax& syntax)
{
    if (syntax.lettersAlwaysSearch)
        warehouseChosen = true; // the search itself asks for the warehouse
    // Comes before the letter and "*" tests, so a syntax that drops "*" never opens the search by
    // code.
    if (syntax.droppedSigns.contains(c))
        return ScanKeyAction::Drop;
    if (c.isLetter())
        return !touchPanelOn && warehouseChosen ? ScanKeyAction::SearchByName
                                                : ScanKeyAction::Insert;
    if (c == u'*')
        return warehouseChosen ? ScanKeyAction::SearchByCode : ScanKeyAction::Insert;
    // The range over the literal includes its closing null character; the test on dropped skips
    // it.
    for (char16_t dropped : u"!$%()\\^|~")
        if (dropped && c == QChar(dropped))
            return ScanKeyAction::Drop;
    return ScanKeyAction::Insert;
}

SearchBox SearchBoxFor(int kindOfSearchKala, bool byCode)
{
    if (kindOfSearchKala == 1)
        return byCode ? SearchBox::Code : SearchBox::Name;
    if (kindOfSearchKala == 3)
        return byCode ? SearchBox::CodeFilter : SearchBox::NameFilter;
    return SearchBox::None;
}

std::optional<QChar> BasketKeyOf(int qtKey, bool ctrl, bool shift, bool alt)
{
    if (!ctrl || !shift || alt)
        return std::nullopt;
    // Latin keys arrive as their capitals, the letters of other layouts as themselves.
    if (qtKey <= 0 || qtKey > 0xFFFF)
        return std::nullopt;
    const QChar c{char16_t(qtKey)};
    if (!c.isLetter())
        return std::nullopt;
    return c.toLower();
}

} // namespace tavrik::retail
