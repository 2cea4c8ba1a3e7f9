#pragma once

// The lines of the correction copy of an issued counter invoice: its working copy lives in the
// company-year database's temporary tables and is changed there directly. What the scan box
// names is added here (goods codes, weight barcodes with their prefix, baskets, the goods-line
// dialog), lines are edited, deleted and changed by the quantity shorthand, and after every
// change the whole-invoice rule discount and the percentage items are recomputed. The shared
// readers and rules of the sale counter do the work (retail/ScanBox.h, AddGoods.h, LineEdit.h,
// InvoiceTotals.h); what is kept here is what the correction does differently: no stock check
// but the zero-stock refusal, no purchase-price check, no price picker, goods of an active sale
// plan refused for new lines, single units for baskets, the edited line's own quantity offered
// as stock, and the process rounding (upward) for a counted line's new quantity, the rule
// discount and the percentage items (kept to the ten-thousandth).

#include "common/Money.h"
#include "retail/AddGoods.h"
#include "retail/LineEdit.h"
#include "retail/ScanBox.h"
#include "rules/InvoiceTotals.h"
#include "rules/WorkingInvoice.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrik::retail {

// The process rounding of the counter: upward (towards +infinity), for a fractional value
// made whole and a computed amount kept as money. The sale window's shorthand rounds half to
// even instead (retail/LineEdit.h).
inline constexpr Rounding ProcessRounding = Rounding::Upward;

// A line as the review grid shows it, of the issued invoice or of the working copy.
struct ReviewLine
{
    qint64 RowID = 0;
    QString A_Code, A_Name, K_Code, K_Name1, UnitName, K_Desc;
    Quantity K_Qty1, K_Qty2;
    Currency Price, Takhfif, Tax, Duty;
    Currency Sum_Price; // the line total: price x quantity - discount + tax + duty
};

// The lines of an issued invoice (D_Retail of the H_Retail row with this R_Id), in order.
QList<ReviewLine> IssuedLines(db::Connection& year, qint64 R_Id);
// The lines of a working copy (TmpDFactor of the header), in order.
QList<ReviewLine> WorkingCopyLines(db::Connection& year, qint64 tmpId);

// The whole-invoice discount of a rule of kind "A" for a correction: an amount (free kind 0)
// or a percentage of the goods sum with tax (free kind 1), rounded to whole rials by the
// process rounding; 0 without lines, for other free kinds and under other rules.
Currency CorrectionRuleDiscount(const DiscountRule& rule, bool hasLines, Currency sumPrice,
                                Currency sumTax);
// percent % of base, kept to the ten-thousandth by the process rounding (no rounding to
// whole rials).
Currency ExactPercentOf(Currency base, Currency percent);

// The rule's discount written into the working header's Un_Takhfif (kind "A" only).
void ApplyInvoiceRuleDiscount(WorkingInvoiceStore& store, qint64 id, const DiscountRule& rule);
// Every percentage item ("D") of the working copy from (Sum_Price + Sum_Tax - Un_Takhfif),
// unrounded; nothing when the payable is 0.
void RecalcCorrectionPercentages(WorkingInvoiceStore& store, qint64 id);

// Whether the goods is a line of an active sale plan that started before `day`.
bool IsSalePlanGoods(db::Connection& year, const QString& K_Code, const QDate& day);

// The basket of a key in the correction: goods and whole units; a count left empty is the
// basket's quantity.
struct BasketUnits
{
    QString K_Code;
    qint64 units = 0;
};
QList<BasketUnits> BasketOf(db::Connection& year, QChar key);

// What Enter in the scan box did.
struct EnterResult
{
    AddResult add;
    bool openSearch = false; // nothing was typed: the goods search opens
};

class CorrectionLines
{
public:
    // year: the company-year connection that holds the working copy.
    explicit CorrectionLines(db::Connection& year);
    ~CorrectionLines();

    db::Connection& year() { return m_year; }
    WorkingInvoiceStore& store() { return *m_store; }

    // The working copy, the rule and the sale-price column. ctx.store is this object's store.
    LineContext ctx;
    // The buyer (customerCode, customerGroup), the business kind, the weight-barcode layout
    // and cashier capability 3 (canChangePrice); the other fields are not used here.
    AddSettings settings;
    QString A_Code; // SelectedAnbarCode; empty: none chosen
    int SysActionOnRepeatKala = 0;
    bool RepeatKala = true;
    Currency ValueOfFormul, CalcMyKalaTakhfif;
    QDate serverDate;     // sale plans that started before it are active
    QString DateOfFactor; // the issued invoice's date, for the goods-line dialog

    // A tone (frequency, milliseconds); by default the platform beep.
    std::function<void(int hz, int ms)> tone;
    // The goods-line dialog; true on OK with the line as typed. `selectionsCorrect` false asks
    // the dialog to have the tracked rows chosen again.
    std::function<bool(const GoodsRow&, DialogLine&, bool selectionsCorrect)> goodsLineDialog;
    // Runs inside the write's transaction after each change: the lines shown positioned on the
    // row (-1: as they were).
    std::function<void(qint64 rowId)> refresh;
    // With no warehouse chosen, after the message: the window's box takes the focus and drops
    // down.
    std::function<void()> chooseWarehouse;
    // The warehouse box follows a line edited in another warehouse.
    std::function<void(const QString& A_Code)> warehouseChanged;

    // CheckWarehouseChosen: false (after the message) when none is chosen.
    bool CheckWarehouseChosen();

    // Enter in the scan box on its text; `currentRowId` is the grid's current line (0: none).
    EnterResult Enter(const QString& text, qint64 currentRowId);
    // A goods code read from the box: weight barcode with its prefix first, then the code.
    AddResult ScanGoods(const ScanAction& a);
    // AddGoodsByCode: the zero-stock refusal, the no-price box, one unit, a weighed label or
    // the goods-line dialog.
    AddResult AddGoodsByCode(const QString& K_Code, bool weightMark, const QString& boxText);
    // AddOneUnit `units` times: the first unit makes a new line when the goods has none.
    AddResult AddUnits(const GoodsRow& g, qint64 units = 1);
    AddResult AddWeighedGoods(const GoodsRow& g, const QString& barcode);
    // AddBasket: the goods of the key's basket, one unit at a time; goods missing from the
    // warehouse, without stock or without a price are skipped and the message follows. The
    // number of goods added.
    int AddBasket(QChar key);
    // CheckSalePlanGoods: false (after the message) for goods of an active sale plan.
    bool CheckSalePlanGoods(const QString& K_Code);

    // The goods search's choice (or a goods that needs the dialog): SelectGoodsRow, the
    // dialog, the line stored by the repeated-goods rule. True when a line was written.
    bool RunGoodsLineDialog(const GoodsRow& g);
    // SelectGoodsRow: the dialog's preset for a goods; `selectionsCorrect` is cleared when
    // the preset comes from a line already there.
    DialogLine SelectGoodsRow(const GoodsRow& g, bool& selectionsCorrect);
    qint64 StoreDialogLine(const GoodsRow& g, const DialogLine& d);
    qint64 InsertTempLine(const GoodsRow& g, const DialogLine& d);
    qint64 UpdateTempLine(const GoodsRow& g, const DialogLine& d);

    // Edit line (F4): the line through the dialog with its own quantity added to the stock
    // offered. True when the line was written.
    bool EditLine(qint64 rowId);
    // Delete line (F3), after the question. True when deleted.
    bool DeleteLine(qint64 rowId);
    // The quantity shorthand on a line, with its messages.
    QuantityResult ChangeQuantity(qint64 rowId, const QuantityChange& change);

    // RefreshCorrectionTotals: the rule discount, the header, the percentage items.
    InvoiceHeader RefreshCorrectionTotals();

    // The first line of the warehouse and goods in the working copy.
    std::optional<InvoiceLine> FindWorkingLine(const QString& A_Code, const QString& K_Code);
    std::optional<GoodsRow> goodsRow(const QString& A_Code, const QString& K_Code);

private:
    void beep(int ms);
    Currency unitPrice(const GoodsRow& g);
    Currency changeDiscount(const QString& K_Code, Currency price, Quantity q, Currency typed);
    void taxOf(const QString& K_Code, Quantity q, Currency price, Currency discount, LineValues& v);
    // The quantities (a packing error keeps those in `v`), price, discount and tax the
    // goods-line dialog gives a line.
    void dialogValues(const GoodsRow& g, const DialogLine& d, LineValues& v);
    qint64 write(const std::function<qint64()>& w);
    qint64 insert(const GoodsRow& g, const LineValues& v);
    bool update(const InvoiceLine& line, LineValues v);
    void afterInsert(qint64 rowId);
    QuantityResult changeLineQuantity(qint64 rowId, const QuantityChange& change);

    db::Connection& m_year;
    std::unique_ptr<WorkingInvoiceStore> m_store;
};

namespace CorrectionTexts {
inline const QString ChooseWarehouse = QStringLiteral("لطفا\" انبار را انتخاب نماييد.");
inline const QString NotFound = QStringLiteral("كالاي مورد نظر يافت نشد");
inline const QString ZeroStock = QStringLiteral("موجودي كالاي انتخاب شده صفر مي باشد");
inline const QString NoPrice = QStringLiteral(
    "براي اين كالا قيمت تعيين نشده است\r\nدر ابتدا کالا را از ليست خريد مشتري جدا نموده و براي "
    "اصلاح مشکل با سوپر وايزر تماس بگيريد");
inline const QString SalePlan =
    QStringLiteral("شما در اصلاح فاکتور نمی توانید کالای دارای طرح فروش را انتخاب کنید");
inline const QString RepeatedNotice =
    QStringLiteral("اين کالا قبلاََ انتخاب شده بود. بهتره مقادير قبلي را تغيير بدين");
inline const QString GoodsRemoved =
    QStringLiteral("کالایی را که می خواهید مقادیر آن رااصلاح کنید از سرور حذف شده است");
inline const QString SoftwareError = QStringLiteral("وقوع خطا در نرم افزار");
} // namespace CorrectionTexts

} // namespace tavrik::retail
