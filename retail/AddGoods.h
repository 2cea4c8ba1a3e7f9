#pragma once

// Adding goods to a working invoice once the scan box, a basket, a card or the goods search
// has named them: may they be sold, at what unit price and discount, with which tax, in what
// quantity, as a new line or a grown one. Messages go through common/Dialogs.h; the windows
// the adding may open (the goods-line dialog, the price picker) are function objects the
// window sets, so the rules run without a window.

#include "common/Money.h"
#include "platform/db/DbError.h"
#include "retail/LineEdit.h"
#include "retail/ScanBox.h"
#include "rules/WorkingInvoice.h"

#include <QChar>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::retail {

// A goods of one warehouse as the adding reads it: active, and visible on invoice search or
// in stock there.
struct GoodsRow
{
    QString A_Code, K_Code, K_Name1, K_CodeFani;
    Quantity Mojodi, K_NuInBox;
    Currency L_P_Kharid, listPrice;
    bool Point_Flag = false, Serial_Flag = false, Exp_Flag = false, Model_Flag = false;
    bool Ctrl = false; // stock is controlled (the warehouse's or the goods' flag)
    bool tracked() const { return Serial_Flag || Exp_Flag || Model_Flag; }
};

// A database error of the goods lookup of a typed code: it is not "goods not found" but an
// error of the database, shown and logged as one by the window.
class GoodsLookupError : public db::DbError
{
public:
    explicit GoodsLookupError(const db::DbError& e) : db::DbError(e) {}
};

// LookUpGoods: uspLockUpKala for the warehouse and the typed text; the goods code when it found
// one, nullopt when it did not. A database error is thrown as GoodsLookupError.
std::optional<QString> LookUpGoods(db::Connection& server, const QString& A_Code,
                                   const QString& text);

std::optional<GoodsRow> OpenGoodsRow(db::Connection& server, const QString& A_Code,
                                     const QString& K_Code, const QString& posPriceField);
// The active goods whose technical code is exactly the text.
std::optional<QString> GoodsByTechnicalCode(db::Connection& server, const QString& K_CodeFani);

// What the adding reads of the options, the cashier and the invoice's customer.
struct AddSettings
{
    bool AlertOnMojodi = false, AlertOnPrice = false;
    bool OnRepeatBarcodeR = false;
    bool SingleErrorOnNotFound = false;
    bool canChangePrice = false; // cashier capability 3
    int businessKind = 8;
    QString customerCode;
    qint64 customerGroup = 0;
    ScanLayouts layouts;
};

// The settings from the loaded options, capabilities and installation.
AddSettings AddSettingsFromOptions();

// The packing the goods-line dialog's quantity is in.
enum PackingKind
{
    SP_None,
    SP_Kala, // main units
    SP_Pack, // packs of K_NuInBox main units
};

// What the goods-line dialog holds: preset by the adding, read back after its OK.
struct DialogLine
{
    qint64 RecordId = 0; // the line being changed; 0 for a new line
    Quantity quantity;   // as typed, in the packing below
    PackingKind packing = SP_Kala;
    Currency price, discount;
    QString desc;
};

// Main-unit quantity and packages of a dialog line (packages of a new line to three
// decimals, else two); nullopt for SP_None.
std::optional<std::pair<Quantity, Quantity>> DialogQuantities(const DialogLine& d, Quantity nuInBox,
                                                              bool newLine);

// The checks of the goods-line dialog before its OK, in their order.
struct GoodsLineInput
{
    bool computable = true; // quantity x price could be computed
    Quantity q;             // the requested quantity in main units
    Currency price, discount;
    bool priceEnabled = true;
    bool sale = true; // a sale (not a return): stock, purchase price and production
    bool alertOnPrice = false;
    Currency lastPurchase;
    Quantity mojodi;
    bool stockControlled = false, hasFormula = false;
    bool modelOk = true, expOk = true, serialOk = true;
};
enum class LineField
{
    None,
    Quantity,
    Price,
    Model,
    Exp,
    Serial,
};
struct GoodsLineVerdict
{
    int step = 13; // 13: accepted
    QString message;
    LineField focus = LineField::None;
    bool askProduce = false; // the production question in place of a message
    bool accepted() const { return step == 13; }
};
// The line total: quantity x price truncated to whole rials, less the discount.
Currency GoodsLineTotal(Quantity q, Currency price, Currency discount);
GoodsLineVerdict CheckSelectedKala(const GoodsLineInput& in);

// A row of the price picker.
struct PriceChoice
{
    QString P_Desc;
    Currency K_FOPrice, K_MPrice;
};
// The picker's rows: the default price (the customer's own price under a business kind and a
// customer group, else the caller's price) when above 0, then each defined price in the order
// read.
QList<PriceChoice> PriceChoicesOf(db::Connection& server, const QString& K_Code,
                                  Currency callerPrice, int businessKind, qint64 groupId,
                                  const QString& customerCode);
// What accepting a row answers: its consumer price in whole rials.
Currency ChosenPrice(const PriceChoice& row);

// What the window does with the scan box after an adding.
enum class BoxAfter
{
    Keep,
    Select, // select the text and focus the box
    Clear,  // empty and focus the box
};

enum class AddOutcome
{
    Nothing,       // no goods row, or nothing to do
    Added,         // a line was inserted or grown
    Refused,       // a check refused; its message was shown
    NotFound,      // the code names no goods; the tone and the message were given
    NotFoundListed // the code names no goods and goes to the list of codes not found
};

struct AddResult
{
    AddOutcome outcome = AddOutcome::Nothing;
    BoxAfter box = BoxAfter::Keep;
    qint64 rowId = 0;
};

// What the goods-line dialog's answer makes of an adding: an OK added and empties the box, a
// cancel refused and leaves the box as `onCancel` says.
AddResult DialogAnswer(bool accepted, BoxAfter onCancel);

// A weighed goods' barcode read by `layout`; when it does not read, its message is shown and
// `r` is refused with the box selected.
std::optional<WeightBarcode> DecodeWeighedBarcode(const QString& barcode,
                                                  const WeightBarcodeLayout& layout, AddResult& r);

class GoodsAdder
{
public:
    GoodsAdder(LineContext& line, AddSettings settings);

    QString A_Code; // the chosen warehouse; empty: none
    AddSettings& settings() { return m_s; }

    // The goods-line dialog for a goods: shows `line` for editing and answers true on OK.
    // Without one the dialog path stores nothing.
    std::function<bool(const GoodsRow&, DialogLine& line)> goodsLineDialog;
    int SysActionOnRepeatKala = 0; // 0 "A", 1 "N", 2 "Q"
    bool RepeatKala = true;
    // The price picker for a goods with defined prices: the chosen price, nullopt on cancel.
    std::function<std::optional<Currency>(const GoodsRow&, Currency listPrice)> pickPrice;
    // The tone of a refusal (the counter's 3300 Hz for 100 ms by default).
    std::function<void()> tone;
    // The name of the line list's current line, for the messages.
    std::function<QString()> currentLineName;
    // Runs a write: the default runs it in one transaction of the line connection; the window
    // adds its refresh of the lines and totals inside.
    std::function<void(const std::function<qint64()>& write)> runWrite;
    // Each basket line's code shown in the scan box as it is added.
    std::function<void(const QString&)> showCode;

    // The last goods' working values.
    Currency SecondPOSPrice, ValueOfFormul, CalcMyKalaTakhfif;
    bool IsMultiPrice = false;
    bool ISTakhfifable = true, IsFormaulAble = true;

    // A goods code entered in the scan box (the Goods command): the weight barcode's goods
    // part first, then the code through uspLockUpKala.
    AddResult ScanGoods(const ScanAction& a);
    // A goods code named by the scan box (weight mode: a weight barcode; quantity mode: a
    // quantity after "#" in `boxText`, else `q`).
    AddResult AddGoodsByCode(const QString& K_Code, bool weightMode, bool quantityMode,
                             const QString& boxText, Quantity q = Quantity::fromWhole(1));
    AddResult AddScannedGoods(const GoodsRow& g, Quantity q);
    bool CheckStockAndPrice(const GoodsRow& g, Currency price, Quantity q, AddResult& r);
    // The stock and price test of a quantity change of a line; true when the change may go on
    // (the change itself refuses tracked goods and quantities not above 0).
    bool CheckQuantityChange(qint64 rowId, const QuantityChange& change, AddResult& r);
    // The unit price of a goods added without the dialog.
    Currency UnitPriceOf(const GoodsRow& g);
    AddResult AddBasketGoods(const GoodsRow& g, Currency price, Quantity q);
    AddResult AddWeighedGoods(const GoodsRow& g, const QString& barcode);
    AddResult AddScaleReceiptLine(const QString& K_Code, Currency tax, Currency discount,
                                  Currency price, Quantity q);
    // A goods card of the touch panel with its quantity.
    AddResult AddCardGoods(const QString& K_Code, Quantity q);

    // The basket of a key; the lines added. Goods missing from the warehouse are skipped and
    // the message follows.
    int AddBasket(QChar key);
    // The lines of a scale receipt; the lines added.
    int ImportScaleReceipt(const ScaleReceiptKey& key);

    // The goods-line dialog for a goods (the search's choice, a goods that needs it): the
    // preset, the repeated-goods rule, the dialog and the line it stores. True when stored.
    bool RunGoodsLineDialog(const GoodsRow& g);
    // After the dialog's OK: a new line or the found one changed; the line's RowID or 0.
    qint64 StoreDialogLine(const GoodsRow& g, const DialogLine& d);

    // The line of the warehouse and goods on the invoice, if any.
    std::optional<InvoiceLine> WorkingLineOf(const QString& K_Code);

private:
    qint64 write(const std::function<qint64()>& w);
    qint64 insert(const GoodsRow& g, LineValues v);
    bool update(const InvoiceLine& line, LineValues v, bool recalc);
    Currency formulaPrice(const QString& K_Code, bool allowed);
    void beep();
    QString lastName();
    AddResult dialog(const GoodsRow& g, BoxAfter onCancel);

    LineContext& m_ctx;
    AddSettings m_s;
};

// The seller of a line ("@n"): the personnel whose P_Code is n becomes the line's K_Desc.
// False when no such person exists.
bool SetLineSeller(WorkingInvoiceStore& store, qint64 rowId, const QString& P_Code);

namespace AddTexts {
inline const QString ZeroStock = QStringLiteral(
    "موجودي كالاي انتخاب شده صفر مي باشد\r\nدر ابتدا کالا را از ليست خريد مشتري جدا نموده و براي "
    "اصلاح مشکل با سوپر وايزر تماس بگيريد\rآخرین کالای درج شده در فاکتور =");
inline const QString NoPrice = QStringLiteral(
    "براي اين كالا قيمت تعيين نشده است\r\nدر ابتدا کالا را از ليست خريد مشتري جدا نموده و براي "
    "اصلاح مشکل با سوپر وايزر تماس بگيريد\rآخرین کالای درج شده در فاکتور =");
inline const QString OverStock = QStringLiteral("مقدار درخواستي کالا بيشتر از موجودي آن است");
inline const QString BelowPurchase = QStringLiteral(
    "در انتخاب قيمت کالا دقت نماييد. \r\nقيمت فروش نمي تواند کمتر از قيمت خريد باشد!");
inline const QString WeighedNoPrice = QStringLiteral("براي کالاي وزني مور نظر قيمت تعيين نشده است");
inline const QString BasketSkipped =
    QStringLiteral("برخي از کالاهاي سبد بدليل نداشتن موجودي و يا نداشتن قيمت درج نشدند.");
inline const QString NotFound = QStringLiteral(
    "كالاي مورد نظر يافت نشد\r\nلطفاً کالا را از ليست خريد مشتري جدا نماييد و بقيه کالاها را براي "
    "فروش اسکن نماييد\rآخرین کالای درج شده در فاکتور =");
inline const QString CheckNumbers = QStringLiteral("در وارد کردن اعداد دقت نمائید.");
inline const QString CheckNoQuantity = QStringLiteral("لطفا\" تعداد يا مقدار کالا را وارد نماييد");
inline const QString CheckNegativeQuantity =
    QStringLiteral("لطفاً مقدار کالاي انتخابي جهت فاکتور را تصحيح نماييد\r\nاين مقدار بايد بزرگتر "
                   "از صفر باشد");
inline const QString CheckNegativePrice = QStringLiteral("قيمت کالا نمي توان کوچکتر از صفر باشد");
inline const QString CheckNoPrice = QStringLiteral("لطفا\" قيمت واحد کالا را تعيين نماييد");
inline const QString CheckNotPriced = QStringLiteral(
    "کالاي مورد نظر هنوز قيمت گذاري نشده است\r\nشما نمي توانيد اين کالا را فاکتور نماييد.");
inline const QString CheckProduce =
    QStringLiteral("كالاي شما به اندازه كافي موجودي  ندارد. آيا ميخواهيد كالا را توليد نماييد؟");
inline const QString CheckModels =
    QStringLiteral("طرح هاي انتخاب شده صحيح نيست\rلطفا آنها راتصحيح نماييد");
inline const QString CheckExpiries =
    QStringLiteral("تاريخ انقضاهاي انتخاب شده صحيح نيست\rلطفا آنها راتصحيح نماييد");
inline const QString CheckSerials =
    QStringLiteral("سريال هاي انتخاب شده صحيح نيست\rلطفا آنها راتصحيح نماييد");
inline const QString TrackingNoQuantity =
    QStringLiteral("لطفا\" ابتدا تعداد کالاي درخواستي را تعيين نماييد");
inline const QString DialogPackingError = QStringLiteral("Error");
inline const QString RepeatedNotice =
    QStringLiteral("اين کالا قبلا انتخاب شده بود. بهتره مقادير  را تغيير بدين");
inline const QString RepeatedQuestion =
    QStringLiteral("اين کالا قبلا در فاکتور درج شده است . آيا مايليد دوباره درج کنيد ؟");
inline const QString BadQuantity = QStringLiteral("عدد وارد شده مقدار صحیح نمی باشد");
} // namespace AddTexts

} // namespace tavrik::retail
