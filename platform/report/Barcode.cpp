/*
 * Turns a barcode's text into a row of dark and light modules, with a parallel row that marks the
 * guard bars. encodeBarcode picks the encoder, which checks its input first and throws
 * ReportError, then works out digits or symbol codes and adds their modules through appendBits or
 * appendWidths. Both helpers extend modules and guard together, so the two vectors keep the same
 * length.
 */
#include "platform/report/Barcode.h"

#include "platform/report/ReportError.h"

namespace tavrik::report {

namespace {

const char* const kEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const kEanG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                               "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const kEanR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                               "1001110", "1010000", "1000100", "1001000", "1110100"};
const char* const kEanParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Bar and space widths of the 107 Code 128 symbols (106 is the stop, with its final bar).
const char* const k128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kCodeB = 100, kCodeC = 99, kStartB = 104, kStartC = 105, kStop = 106;

void appendBits(BarcodePattern& p, const char* bits, bool guard)
{
    for (const char* c = bits; *c; ++c) {
        p.modules.push_back(*c == '1');
        p.guard.push_back(guard);
    }
}

// Widths alternate dark and light, starting dark: "212222" gives 2 dark, 1 light, 2 dark and so
// on, 11 modules in all. A symbol of six widths ends light, so the next can start with a bar; the
// stop has a seventh width to end on a bar.
void appendWidths(BarcodePattern& p, const char* widths)
{
    bool dark = true;
    for (const char* c = widths; *c; ++c) {
        for (int i = 0; i < *c - '0'; ++i) {
            p.modules.push_back(dark);
            p.guard.push_back(false);
        }
        dark = !dark;
    }
}

// QChar::isDigit also accepts digits of other scripts, which the arithmetic on u'0' could not turn
// into pair codes, hence the limit below 128.
int digitRun(const QString& s, qsizetype from)
{
    int n = 0;
    while (from + n < s.size() && s[from + n].isDigit() && s[from + n].unicode() < 128)
        ++n;
    return n;
}

} // namespace

// Weights alternate 1 and 3 from the left. For 123456789012 the sum is 92, so the digit is 10 - 2
// = 8; the outer % 10 turns 10 into 0. The text must hold at least twelve ASCII digits.
int ean13CheckDigit(const QString& d)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (d[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

BarcodePattern encodeEan13(const QString& input)
{
    const QString d = input.trimmed();
    for (QChar c : d)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            throw ReportError(QStringLiteral("EAN-13 takes digits only: \"%1\"").arg(input));
    if (d.size() != 12 && d.size() != 13)
        throw ReportError(QStringLiteral("EAN-13 takes 12 or 13 digits: \"%1\"").arg(input));
    const int check = ean13CheckDigit(d);
    if (d.size() == 13 && d[12].unicode() - u'0' != check)
        throw ReportError(
            QStringLiteral("the check digit of the EAN-13 code \"%1\" is wrong").arg(input));
    const QString full = d.left(12) + QString::number(check);
    BarcodePattern p;
    p.text = full;
    p.quietModules = 11;
    appendBits(p, "101", true);
    // The first digit gets no bars of its own: it picks the L or G pattern of the next six. A
    // leading 4 gives LGLLGG, so the second, fifth and sixth of them use kEanG.
    const char* parity = kEanParity[full[0].unicode() - u'0'];
    for (int i = 1; i <= 6; ++i) {
        const int v = full[i].unicode() - u'0';
        appendBits(p, parity[i - 1] == 'L' ? kEanL[v] : kEanG[v], false);
    }
    appendBits(p, "01010", true);
    for (int i = 7; i <= 12; ++i)
        appendBits(p, kEanR[full[i].unicode() - u'0'], false);
    appendBits(p, "101", true);
    return p;
}

BarcodePattern encodeCode128(const QString& text)
{
    if (text.isEmpty())
        throw ReportError(QStringLiteral("a Code 128 barcode needs a text"));
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            throw ReportError(QStringLiteral("\"%1\" cannot be written in Code 128").arg(text));
    std::vector<int> codes;
    const qsizetype n = text.size();
    // Code set C (pairs of digits) for runs long enough to save symbols.
    auto worthC = [&](qsizetype at, bool atStart) {
        const int run = digitRun(text, at);
        const bool toEnd = at + run == n;
        return run >= (atStart || toEnd ? 4 : 6) || (atStart && toEnd && run == 2);
    };
    bool setC = worthC(0, true);
    codes.push_back(setC ? kStartC : kStartB);
    qsizetype i = 0;
    while (i < n) {
        if (setC) {
            // A last odd digit cannot form a pair and goes to set B: "12345" becomes start C, 12,
            // 34, switch to B, 5.
            if (digitRun(text, i) >= 2) {
                codes.push_back((text[i].unicode() - u'0') * 10 + (text[i + 1].unicode() - u'0'));
                i += 2;
                continue;
            }
            codes.push_back(kCodeB);
            setC = false;
            continue;
        }
        const int run = digitRun(text, i);
        // An odd run writes one digit in B first, which leaves an even run for the next turn: in
        // "A12345" the 1 stays in B, and 23 and 45 become pairs.
        if (worthC(i, false) && run % 2 == 0) {
            codes.push_back(kCodeC);
            setC = true;
            continue;
        }
        codes.push_back(text[i].unicode() - 32);
        ++i;
    }
    // The start code counts once, each later code times its position from 1. For "A" that is 104 +
    // 1 * 33 = 137, and 137 % 103 gives 34.
    int sum = codes[0];
    for (size_t k = 1; k < codes.size(); ++k)
        sum += int(k) * codes[k];
    codes.push_back(sum % 103);
    codes.push_back(kStop);
    BarcodePattern p;
    p.text = text;
    for (int c : codes)
        appendWidths(p, k128[c]);
    return p;
}

BarcodePattern encodeBarcode(BarcodeType type, const QString& text)
{
    return type == BarcodeType::EAN13 ? encodeEan13(text) : encodeCode128(text);
}

} // namespace tavrik::report
