#pragma once

// Issued goods invoices (sales, purchases and their returns): the kind table every operation of
// the invoice editor picks its tables and codes from, the rules of the editor and of its line
// dialog, and the reads and writes they make on the issued invoice (H_FO/D_FO, H_KH/D_KH,
// H_BFO/D_BFO, H_BKH/D_BKH) and on its working copy (TmpHFactor/TmpDFactor). The server
// procedures are in documents/procedures/invoice_edit.cpp.

#include "app/Access.h"
#include "app/SaleRules.h"
#include "common/Money.h"
#include "documents/DocumentStore.h"
#include "documents/Tracking.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::documents {

// The editor's kind (Ed_Bill_Kind).
enum class Type_EBill
{
    TEB_FO = 0,  // sale
    TEB_KH = 1,  // purchase
    TEB_BFO = 2, // sales return
    TEB_BKH = 3, // purchase return
};

// Every kind-dependent choice, in one table. The four codings of an invoice kind meet here:
// the editor's Type_EBill, CanED_Factor's F_Kind (sale 1, purchase 0, sales return 3, purchase
// return 2), the edited-bill state of the tracking dialogs (0 sale .. 3 purchase return, also
// the rate routines' kind) and the line dialog's SF_kind.
struct BillKindInfo
{
    Type_EBill kind;
    const char* name; // "TEB_FO" ...
    int canEdKind;
    int billState;
    SF_kind sfKind;
    const char* header;      // H_FO
    const char* number;      // NuFO
    const char* id;          // Id_FO
    const char* date;        // FO_Date
    const char* desc;        // FO_Desc
    const char* printCount;  // Fo_PrintNU
    const char* ghabzNumber; // Nu_Havaleh
    const char* party;       // Debit_AccCode
    const char* lines;       // D_FO
    const char* price;       // Price_FO (the sales return's lines keep the counter's Price)
    const char* lineSum;     // Sum_FO
    const char* copyProc;    // Create_View_FO;1
    const char* parentOption;
    const char* stockDocKind; // the Kardex series of the invoice
    bool goodsLeave;          // the goods leave the warehouse (sale, purchase return)
    QString word;             // "فاکتور فروشي" ...
    QString caption;
    QString partyCaption;
    QString reportBase;
    QString historyAll;   // the line dialog's first history section
    QString historyParty; // its second, followed by the party's name
};
const BillKindInfo& BillKind(Type_EBill k);
std::optional<Type_EBill> BillKindOfName(const QString& name);
std::optional<Type_EBill> BillKindOfCanEd(int fKind);
std::optional<Type_EBill> BillKindOfState(int billState);
std::optional<Type_EBill> BillKindOfSF(SF_kind k);
// The access entry of the kind (F_FO_Access ... F_BKH_Access).
const app::AccessToAmaliat& BillRights(const app::TAccess& a, Type_EBill k);
// The kind as the document mechanism runs it: the numbers and Create_View_* with its answers.
const DocumentKind& BillDocument(Type_EBill k);

namespace BillTexts {
using namespace DocumentTexts;
extern const QString NotPositive;
extern const QString NotFoundTail;
extern const QString CopyExists;
extern const QString EditorBusy;
extern const QString EditStarted;
extern const QString CopyFailed;
extern const QString CanEdBranch;
extern const QString CanEdVoucher;
extern const QString CanEdCommission;
extern const QString NoGoodsLines;
extern const QString NoParty;
extern const QString NoNumber;
extern const QString DiscountTooBig;
extern const QString CostAbovePayable;
extern const QString CostTooSmall;
extern const QString CreditError;
extern const QString CreditAsk;
extern const QString NoWarehouse;
extern const QString RepeatRefused;
extern const QString RepeatAsk;
extern const QString InsertFailed;
extern const QString RowIdTooLarge;
extern const QString PackingError;
extern const QString DeleteLineAsk;
extern const QString BasketMissing;
extern const QString ReturnAsk;
} // namespace BillTexts

// ---- rules -----------------------------------------------------------------------------------

// The number typed into the editor: above 0, or -1 for a purchase (viewed and printed only).
bool BillNumberAccepted(Type_EBill k, int number);

// The totals of an issued header: gross, discounts (invoice discount + line discounts rounded
// to whole rials), payable, and the invoice discount's percent of the net of line discounts
// (0 when that net is 0).
struct BillTotals
{
    Currency gross, discounts, payable, discountPercent;
};
BillTotals IssuedBillTotals(Currency sumPrice, Currency sumTakhfif, Currency unTakhfif,
                            Currency totKa, Currency totAf, Currency sumTax);
// The invoice discount's percent of gross less line discounts, 2 decimals; 0 when that is 0.
Currency InvoiceDiscountPercent(Currency unTakhfif, Currency sumPrice, Currency sumTakhfif);
// A line's discount as a percent of price x quantity, 2 decimals, halves to even; 0 when the
// price (or the quantity) is 0.
Currency LineDiscountPercent(Currency price, Quantity qty, Currency discount);
// quantity x price truncated toward zero to whole rials.
Currency TruncatedLineValue(Quantity qty, Currency price);

// The unit a line's quantity is counted in (SKala_Packing).
enum class Packing
{
    SP_None = 0,
    SP_Kala = 1, // the goods' main unit
    SP_Pack = 2, // the box of SKala_InBox pieces
};
// The quantities a line writes from what was entered: K_Qty1, K_Qty2 and the quantity its
// profit, tax and awards are computed on; none for a packing other than units and boxes.
struct PackedQuantity
{
    Quantity qty1, qty2, calc;
};
std::optional<PackedQuantity> PackedQuantities(Packing p, Quantity entered, Quantity inBox);
// a x b to the quantity's three decimals, halves to even.
Quantity QuantityTimes(Quantity a, Quantity b);

// What picking a goods already on the copy does (SysActionOnRepeatKala: 0 'A', 1 'N', 2 'Q').
enum class RepeatPolicy
{
    Allow = 0,
    NotAllowed = 1,
    Ask = 2,
};
RepeatPolicy RepeatPolicyOf(int option);
// The dialog opens on the existing row (`repeat` false: the row is changed) or for a new row.
// `askYes` is asked only for the policy Ask and only when such a row exists.
struct RepeatChoice
{
    bool repeat = true;        // RepeatKala: a new row
    bool loadExisting = false; // the dialog is filled from the existing row
    bool showRefusal = false;  // the "already chosen" message
};
RepeatChoice RepeatChoiceOf(RepeatPolicy p, bool rowExists, const std::function<bool()>& askYes);
// After the dialog: a new row, a change of the existing one.
enum class LineWrite
{
    Insert,
    Update,
    Nothing,
};
LineWrite LineWriteOf(int option, bool repeat);

// ---- the line dialog's figures --------------------------------------------------------------

// The line sum: units: qty x price - discount; boxes: qty x price x pieces - discount; none: 0;
// truncated toward zero.
Currency DialogLineSum(Packing p, Quantity qty, Currency price, Quantity inBox, Currency discount);
// The base quantity: the quantity in pieces of the main unit.
Quantity BaseQuantity(Packing p, Quantity qty, Quantity inBox);
// A percentage discount: percent x (price x qty) / 100 to whole rials, halves to even.
Currency PercentDiscount(Currency percent, Currency price, Quantity qty);
// Quantity from dimensions: length x width x count x thickness (1 when 0); unrounded for a
// quantity with three decimals, else to a whole number with halves to even.
Quantity DimensionQuantity(Quantity length, Quantity width, Quantity count, Quantity thickness,
                           bool threeDecimals);
// A line total entered for a quantity: the unit price rounded up to whole rials and the excess
// of price x quantity over the total.
struct LineTotalPrice
{
    Currency price, excess;
};
LineTotalPrice PriceFromLineTotal(Currency total, Quantity qty);

// The checks of the line dialog's OK, in order. Questions go to `ask` (true is Yes).
enum class LineFocus
{
    None,
    Quantity,
    Length,
    Width,
    Count,
    Price,
    Discount,
};
enum class LineOutcome
{
    Pass,
    Refuse,
    CloseCancelled, // the sales return of a goods never sold to the party, answered No
    Convert,        // a sector goods short of stock; Yes: the conversion opens
    Produce,        // a goods with a formula short of stock; Yes: the production runs
    Tracking,       // a tracking flag is false: its window opens (`tracking` 0..2)
};
struct LineCheckInput
{
    SF_kind kind = SF_kind::SF_FO;
    bool branchDocument = false;
    bool branchBYM = false;          // a branch document of kind BrCallerKind_BR_BYM
    bool branchReturn = false;       // a sales return with BranchKind "Br"
    Quantity branchStock;            // BrMojodi
    std::optional<bool> soldToParty; // sales returns: the party bought the goods
    Packing packing = Packing::SP_Kala;
    Quantity qty, inBox, length, width, count, thickness;
    bool threeDecimals = false;
    bool dimensionsApply = false; // business kind 4 or 5 and a goods with dimensions
    Currency price, discount, lastPurchasePrice, unitCost;
    Quantity stock;
    bool stockControlled = false;
    bool sectorGoods = false;
    bool productionRight = false, hasFormula = false, anyTracking = false;
    bool trackingOk[3] = {true, true, true}; // models, batches, serials
    Currency lastSaleDiscount;
    Quantity lastSaleQty;
};
struct LineVerdict
{
    LineOutcome outcome = LineOutcome::Pass;
    QString message;
    LineFocus focus = LineFocus::None;
    bool selectText = false;
    int tracking = -1;
    bool convertYes = false;       // Convert / Produce: the answer was Yes
    std::optional<Currency> price; // the last-sale question answered Yes: the new unit price
};
LineVerdict CheckKalaLine(const LineCheckInput& in, const std::function<bool(const QString&)>& ask);

namespace LineTexts {
extern const QString NotSoldToParty;
extern const QString NoQuantity;
extern const QString LengthNegative;
extern const QString WidthNegative;
extern const QString CountNegative;
extern const QString DimensionsDiffer;
extern const QString QuantityNegative;
extern const QString PriceNegative;
extern const QString BelowLastPurchase;
extern const QString BelowUnitCost;
extern const QString DiscountNegative;
extern const QString NoPrice;
extern const QString ConvertAsk;
extern const QString ProduceAsk;
extern const QString AboveStock;
extern const QString AboveBranchStock;
extern const QString DiscountAboveValue;
extern const QString LastSaleDiscountAsk;
extern const QString LineTotalNoQuantity;
extern const QString LineTotalCaption;
extern const QString LineTotalPrompt;
QString LineTotalExcess(Currency excess);
QString PurchasePriceDiffers(Currency oldPrice);
extern const QString NoPartyForHistory;
extern const QString NoAccess;
extern const QString PriceCorrected;
} // namespace LineTexts

// A basket row: the discount and tax on the written quantity (row quantity x count), the unit
// price less the discount per piece, none of them divided by a zero quantity.
struct BasketLineValues
{
    Currency price; // the written unit price (discount folded in)
    Quantity qty, qty2;
    Currency discount, tax, duty;
};
BasketLineValues BasketLine(Currency unitPrice, Quantity rowQty, Quantity count, Quantity inBox,
                            const std::function<Currency(Quantity)>& discountOf,
                            const std::function<app::TaxDuty(Currency, Quantity)>& taxOf);

// A dispatch note of a line.
struct DispatchNote
{
    qint64 autoId = 0;
    Quantity qty;
    QString date; // solar text
    QString driver, carName, carNu, note, baskool, driverTel, waybill, other;
};
enum class DispatchField
{
    None,
    Date,
    Waybill,
    Driver,
    CarNu,
    Quantity,
};
struct DispatchCheck
{
    QString message;
    DispatchField focus = DispatchField::None;
};
// The checks before a note is created, in order; the quantity may bring the notes up to the
// line's quantity but not beyond it.
DispatchCheck CheckDispatchNote(const DispatchNote& n, Quantity requested, Quantity selected);

// ---- reads and writes ------------------------------------------------------------------------

struct IssuedBill
{
    Type_EBill kind = Type_EBill::TEB_FO;
    qint64 id = 0;
    int number = 0;
    QDateTime date;
    QString party, desc, note, usance, ghabzNumber;
    Currency sumPrice, sumTakhfif, unTakhfif, totKa, totAf, sumTax, costs;
    QString costAccount;
    bool costsByPrice = false;
    int printCount = 0, voucher = 0, money = 0;
    qint64 linkId = 0;
    QString expenseCenter, nameOverride, telOverride, addrOverride;
    BillTotals totals() const
    {
        return IssuedBillTotals(sumPrice, sumTakhfif, unTakhfif, totKa, totAf, sumTax);
    }
};
std::optional<IssuedBill> LoadIssuedBill(db::Connection& c, Type_EBill k, int number);

struct BillLine
{
    qint64 rowId = 0;
    QString A_Code, K_Code, K_Name, unit, A_Name, desc;
    Quantity qty, qty2, height, width, num, thickness;
    Currency price, takhfif, tax, duty, profit, sumPrice, dTakhfif;
    bool ctrMojodi = false;
};
// The issued invoice's goods lines, or the copy's, in row order.
QList<BillLine> IssuedBillLines(db::Connection& c, Type_EBill k, int number);
QList<BillLine> CopyBillLines(db::Connection& c, qint64 tempId);
// One goods line of the copy by its row id.
std::optional<BillLine> CopyBillLine(db::Connection& c, qint64 tempId, qint64 rowId);

struct BillParty
{
    QString account, code, name, tel, addr, credit;
    int group = 0, region = 0;
    QString mobile, printTitle;
    bool person = false;
};
// The party behind the account: a person, personnel, a shareholder or a plain account. The
// sale's overrides of name, telephone and address win when not empty.
BillParty ReadBillParty(db::Connection& c, const IssuedBill& b);

struct CopyBill
{
    int items = 0;
    Currency sumPrice, sumTakhfif, unTakhfif, totTakhfif, totPrice, kahandeh, afzayandeh, sumTax,
        costs;
    QDateTime date;
    QString note, desc, usance, recive, trans;
    int ghabz = 0, voucher = 0;
};
std::optional<CopyBill> ReadCopyBill(db::Connection& c, qint64 tempId);

// CanED_Factor of the kind: CanED and, when false, the answer's code.
struct Editable
{
    bool can = false;
    int code = 0;
};
Editable CanEditBill(db::Connection& c, Type_EBill k, int number);
QString CanEditRefusal(int code);

// The save's first check of the copy, in order; an empty message passes.
struct BillSaveCheck
{
    QString message;
    enum Focus
    {
        None,
        Lines,
        Number,
        Discount,
        Costs
    } focus = None;
};
BillSaveCheck ValidateEditedBill(int goodsLines, const QString& party, const QString& numberText,
                                 Currency discounts, Currency gross, Currency costs,
                                 Currency payable);
// G_HaveCredit's answer as the save reads it: true goes on; `ask` is asked for 0 and `warn` is
// told for 2.
bool CreditAnswerAccepts(int haveCredit, const std::function<bool()>& ask,
                         const std::function<void()>& warn);
// Whether the credit is asked of the server at all.
bool CreditCheckApplies(const QString& creditText, const QString& partyCode);

// The goods of a warehouse as the editor's stock list has them.
struct BillGoods
{
    QString A_Code, K_Code, K_Name;
    Quantity stock, nuInBox, thickness;
    Currency lastKharid, lastForosh, listKh, listFo, listRe, fo2, fo3, fo4, fo5;
    bool point = false, serial = false, exp = false, model = false, dimension = false;
};
std::optional<BillGoods> FindBillGoods(db::Connection& c, const QString& A_Code,
                                       const QString& K_Code);
// The basket's goods code looked up as barcode, user code and own code.
std::optional<BillGoods> FindBasketGoods(db::Connection& c, const QString& A_Code,
                                         const QString& code);
// This invoice's issued quantity of the goods in the warehouse (a sale's F lines, a purchase
// return's lines), which the stock shown on a changed line counts back.
Quantity OwnIssuedQuantity(db::Connection& c, Type_EBill k, int number, const QString& A_Code,
                           const QString& K_Code);

// The default unit price of a new line (sale by the price options, purchase by its own,
// returns by the party's rate).
Currency DefaultLinePrice(db::Connection& c, Type_EBill k, const BillGoods& g,
                          const QString& partyAcc, Currency formulaPrice);

struct ExistingLine
{
    qint64 rowId = 0;
    Quantity qty, height, width, num;
    Currency price, takhfif;
};
std::optional<ExistingLine> FindCopyLine(db::Connection& c, qint64 tempId, const QString& A_Code,
                                         const QString& K_Code);

struct BillLineValues
{
    QString A_Code, K_Code, desc;
    Quantity qty1, qty2, width, height, num;
    Currency price, takhfif, profit, tax, duty;
    // The dialog's rows follow the new line: its dispatch notes, and (when the goods is tracked)
    // its models, batches and serials.
    bool linkTracking = true;
    bool tracked = true;
};
// N_TmpBill_Record and the line's dimensions; the tracking rows of row 0 of the goods move to
// the new row. Answers RETURN_VALUE and the new row id.
int InsertBillLine(db::Connection& c, qint64 tempId, const BillLineValues& v, qint64& rowId);
// The largest row id the tracking link procedures take.
inline constexpr qint64 kMaxLinkedRowId = 2147483647;
void UpdateBillLine(db::Connection& c, qint64 tempId, qint64 rowId, const BillLineValues& v,
                    bool writeDimensions, bool clearEmptyDesc);
// Deletes a line of the copy with its tracking rows and dispatch notes.
void DeleteBillLine(db::Connection& c, qint64 tempId, qint64 rowId);
// Profit and tax of a written row.
Currency RowProfit(db::Connection& c, Type_EBill k, const QString& K_Code, Currency discount,
                   const QDate& date, Currency price, Quantity calcQty);

// Baskets.
struct BasketRow
{
    QString K_Code;
    Quantity qty;
    Currency price;
    bool takhfifable = true;
};
QList<BasketRow> BasketRows(db::Connection& c, std::optional<QChar> letter,
                            std::optional<qint64> basketId);
// The lower-case basket letter of a key's character: a Latin or Persian letter by its code
// point; none for anything else.
std::optional<QChar> BasketLetterOf(QChar ch);
struct RetailRule
{
    QString id, kindOfKala;
    int freeKind = 0;
    Quantity freeQty;
};
std::optional<RetailRule> FindRetailDiscount(db::Connection& c, const QDate& date);

// Dispatch notes (TmpGhabzErsal) of one line.
struct DispatchKey
{
    qint64 tempId = 0, rowId = 0;
    QString A_Code, K_Code;
};
QList<DispatchNote> DispatchNotes(db::Connection& c, const DispatchKey& k);
Quantity DispatchTotal(db::Connection& c, const DispatchKey& k);
void AddDispatchNote(db::Connection& c, const DispatchKey& k, const DispatchNote& n);
void DeleteDispatchNote(db::Connection& c, const DispatchKey& k, qint64 autoId);

// The last sales of a goods (to one party when `party` is given), newest first (dbo.Rep_Forosh).
struct SaleRow
{
    int number = 0;
    QDateTime date;
    QString party, K_Code, A_Code;
    Quantity qty;
    Currency price, takhfif;
};
QList<SaleRow> Rep_Forosh(db::Connection& c, const QString& party, const QString& K_Code,
                          int limit = 8);
// The debit-side and credit-side accounts of a party (one account serves both here).
QString FindBedehOnHesab(const QString& account);
QString FindBestanOnHesab(const QString& account);

// The stored shape of an issued invoice as the documents that issue one write it: the header,
// its goods lines, the warehouse document (an issue for sales and purchase returns, a receipt
// otherwise) and the stock movements, in the caller's transaction. Answers the header's id.
struct StoredBillLine
{
    QString A_Code, K_Code, desc;
    Quantity qty, qty2;
    Currency price, takhfif, tax, duty;
};
struct StoredBill
{
    int number = 0;
    QDateTime date;
    QString party, note, desc;
    Currency unTakhfif, totKa, totAf;
    QList<StoredBillLine> lines;
};
qint64 WriteStoredBill(db::Connection& c, Type_EBill k, const StoredBill& b);

} // namespace tavrik::documents
