#pragma once

// The scan box of the counter's windows: what a text entered with Enter asks for, what a key
// typed into the box does, and the layouts of the scales' barcodes. Everything here is pure:
// it answers what to do and touches no database, so the sale window, the sales return, the
// correction copy and the invoice editor read the box the same way.

#include "common/Money.h"
#include "retail/LineEdit.h"

#include <QChar>
#include <QString>
#include <optional>

namespace tavrik::retail {

// The longest text the box takes.
inline constexpr int kScanBoxLength = 30;
// The largest n of the quantity shorthand "+n", "-n" and "/n".
inline constexpr int kShorthandLimit = 90000;

// The weight barcode of a label scale (Options_BAB). Positions are 1-based; a length of 0
// leaves the part out.
struct WeightBarcodeLayout
{
    bool active = false;
    QString prefix; // decimal text; "255" takes any prefix
    int barLen = 0;
    int kCodeSP = 0, kCodeLen = 0;
    int weightLen = 0;
    int intSP = 0, intLen = 0, decSP = 0, decLen = 0;
    int priceSP = 0, priceLen = 0;
    bool priceIsRial = false;
    int discountSP = 0, discountLen = 0;
    int taxSP = 0, taxLen = 0;
};

// The receipt code of a counter scale (Options_TScope).
struct ScaleReceiptLayout
{
    bool active = false;
    int barLen = 0;
    int receiptSP = 0, receiptLen = 0;
    int nuFactorSP = 0, nuFactorLen = 0;
    int boothSP = 0, boothLen = 0;
    int deviceSP = 0, deviceLen = 0;
};

struct ScanLayouts
{
    WeightBarcodeLayout weight;
    ScaleReceiptLayout receipt;
};

// The four numbers that name a scale receipt.
struct ScaleReceiptKey
{
    int serial = 0, receipt = 0, booth = 0, device = 0;
    bool operator==(const ScaleReceiptKey&) const = default;
};

// A decoded weight barcode.
struct WeightBarcode
{
    QString goodsPart;
    Quantity weight;               // 1 when the barcode carries no weight text
    std::optional<Currency> price; // the price part (rials), when the layout has one
    std::optional<Currency> discount, tax;
};

// The part of text at a 1-based position and length, cut as the scales count: what lies
// past the end is left out.
QString CutPart(const QString& text, int start, int length);

// Whether the text has the weight barcode's prefix and length. The prefix "255" takes any
// prefix unless `prefixRequired`.
bool IsWeightBarcode(const QString& text, const WeightBarcodeLayout& layout,
                     bool prefixRequired = false);
// The goods part of a weight barcode.
QString CutWeightBarcode(const QString& text, const WeightBarcodeLayout& layout);

// Decodes a weight barcode; nullopt with `error` set when a part that should hold a number
// does not.
std::optional<WeightBarcode> DecodeWeightBarcode(const QString& text,
                                                 const WeightBarcodeLayout& layout,
                                                 QString* error = nullptr);
// The four numbers of a scale receipt code; nullopt with `error` set when one is not a whole
// number.
std::optional<ScaleReceiptKey>
DecodeScaleReceipt(const QString& text, const ScaleReceiptLayout& layout, QString* error = nullptr);

enum class ScanCommand
{
    OpenSearch,       // nothing typed: the goods search
    ReadCustomerCard, // "."
    KeepText,         // "@n" with no current line: the text stays
    SetSeller,        // "@n": the seller of the current line
    SellerNotANumber, // "@" and no number
    QuantityTypo,     // "+", "-" or "/" and no number
    QuantityRefused,  // the shorthand with no current line, or n above the limit
    ChangeQuantity,   // the shorthand on the current line
    ScaleReceipt,     // a receipt code of a counter scale
    Goods,            // a goods code, possibly a weight barcode, possibly with "#" and a quantity
};

struct ScanAction
{
    ScanCommand command = ScanCommand::OpenSearch;
    QString text; // the trimmed text
    QString sellerCode;
    QuantityChange change;
    // ScaleReceipt: the key, or nullopt with `error`.
    std::optional<ScaleReceiptKey> receipt;
    QString error;
    // Goods: a weight barcode's goods part to try first (empty when the text is none), the
    // code to look up when it is not one, and the quantity after the first "#".
    QString weightGoodsPart;
    QString code;
    bool quantityMode = false;
    QString quantityText;
    std::optional<Quantity> quantity; // nullopt in quantity mode: not a number
};

// The forms a window's box knows beyond goods codes and the quantity shorthand. The sale
// window knows them all; a reduced box reads what it does not know as a goods code.
struct ScanSyntax
{
    bool customerCard = true;   // "."
    bool seller = true;         // "@n"
    bool quantitySuffix = true; // "code#n"
    bool scaleReceipts = true;
    bool anyWeightPrefix = true;      // a weight prefix of "255" takes any prefix
    QString droppedSigns;             // signs dropped when typed, beyond the sale's own
    bool lettersAlwaysSearch = false; // letters open the search even with no warehouse chosen
};
// The correction copy's box: goods codes, weight barcodes with their prefix and the quantity
// shorthand only; "#" and "@" are dropped.
ScanSyntax ReducedScanSyntax();
// The sales return's box: no customer card, no scale receipt and no quantity after "#"; "@n"
// names the line's personnel; "#" and "*" are dropped.
ScanSyntax ReturnScanSyntax();

// What the text entered with Enter asks for. `hasCurrentLine`: the line list has a current
// line.
ScanAction ParseScanText(const QString& text, bool hasCurrentLine, const ScanLayouts& layouts);
ScanAction ParseScanText(const QString& text, bool hasCurrentLine, const ScanLayouts& layouts,
                         const ScanSyntax& syntax);

// A key typed into the box.
enum class ScanKeyAction
{
    Insert,       // the character goes into the box
    Drop,         // the character is dropped
    SearchByName, // letters: the goods search with the letter
    SearchByCode, // "*": the goods search with the text typed so far as a code
};
ScanKeyAction ClassifyScanKey(QChar c, bool touchPanelOn, bool warehouseChosen);
ScanKeyAction ClassifyScanKey(QChar c, bool touchPanelOn, bool warehouseChosen,
                              const ScanSyntax& syntax);

// Where the goods search takes the text it opens with (KindOfSearchKala: 1 "N", 3 "F").
enum class SearchBox
{
    None,
    Name,       // Edit1: positions on the first name starting with the text
    Code,       // Edit2: positions on the first shown code starting with the text
    NameFilter, // Ed_Filter
    CodeFilter, // ED_CodeFilter
};
SearchBox SearchBoxFor(int kindOfSearchKala, bool byCode);

// The basket key of Ctrl+Shift and a letter of any layout (the Qt key code), lower case;
// nullopt for any other key.
std::optional<QChar> BasketKeyOf(int qtKey, bool ctrl, bool shift, bool alt);

namespace ScanTexts {
// The first spelling is the system's own for a shorthand sign without a number.
inline const QString NotANumberTypo = QStringLiteral("عدد وازد شده مقدار صحیح نمی باشد");
inline const QString NotANumber = QStringLiteral("عدد وارد شده مقدار صحیح نمی باشد");
inline const QString NotAnInteger = QStringLiteral("'%1' is not a valid integer value");
inline const QString NotAFloat = QStringLiteral("'%1' is not a valid floating point value");
} // namespace ScanTexts

} // namespace tavrik::retail
