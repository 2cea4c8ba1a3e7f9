#pragma once

// The lines of a sales return at the counter: goods named by the scan box, the goods search,
// a weight barcode or an aggregate barcode become lines of the return's working invoice on the
// server. A return takes goods back, so nothing here refuses a line for the stock it lacks, and
// no line carries a discount. The pure reading of the box is retail/ScanBox.h (the reduced
// syntax); the goods row, the weight barcode and the tracking procedures are the sale
// counter's. Messages go through common/Dialogs.h; the goods-line dialog is a function object
// the window sets.

#include "common/Money.h"
#include "retail/AddGoods.h"
#include "retail/LineEdit.h"
#include "retail/ScanBox.h"
#include "rules/WorkingInvoice.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrik::retail {

// What the return's lines read of the options, the cashier and the party.
struct ReturnSettings
{
    WeightBarcodeLayout weight;
    bool CalcTaxIsEnable = false;
    QString PosPriceField = QStringLiteral("List_PrRe");
    int SysActionOnRepeatKala = 0; // 0 "A", 1 "N", 2 "Q", anything else: the dialog saves nothing
    bool canChangePrice = false;   // cashier capability 3
    int editionLevel = 2;
    bool useLocalTmpDB = false; // the personnel check runs only on the server's lines
    QString guyCode;            // GuyCodeTarafHesab
    qint64 groupId = 0;
};

// The settings from the loaded options, capabilities and installation (the party is set by
// the window).
ReturnSettings ReturnSettingsFromOptions();

// Main-unit quantity and boxes of the goods-line dialog's line on a return; nullopt when the
// packing is not set, or is boxes of a goods without a box size (no quantity could be meant).
std::optional<std::pair<Quantity, Quantity>> ReturnDialogQuantities(const DialogLine& d,
                                                                    Quantity nuInBox);
// Boxes of a main-unit quantity: two decimals, rounded upward.
Quantity ReturnBoxCount(Quantity q, Quantity nuInBox);

// The first line of commission goods (Karmozd_Per 1) without a personnel code.
struct LineWithoutPersonnel
{
    qint64 RowID = 0;
    QString K_Code, K_Name1;
};

// The answers of the aggregate-barcode procedure and their messages (empty: added).
QString AggregateBarcodeMessage(int answer);

class ReturnLines
{
public:
    ReturnLines(WorkingInvoiceStore& store, ReturnSettings settings);

    qint64 TmpFaktorID = 0;
    QString SelectedAnbarCode;
    ReturnSettings& settings() { return m_s; }

    // The goods-line dialog: preset `line` shown for the goods, true on OK with `line` as
    // typed. Without one the dialog path stores nothing.
    std::function<bool(const GoodsRow&, DialogLine& line)> goodsLineDialog;
    // The refusal tone (3300 Hz; the length in ms).
    std::function<void(int ms)> tone;
    // Called after each write, inside its transaction, with the line to make current.
    std::function<void(qint64 rowId)> refresh;

    bool RepeatKala = true;
    // The customer price of the last plain goods or dialog.
    Currency CustomerPrice;

    // Enter with a goods code (the Goods command of the reduced syntax): a weight barcode's
    // technical code in the warehouse first, then the server's lookup of the whole text.
    AddResult ScanGoods(const ScanAction& a);
    // A goods named by code, with the weight flag and the box text of a weight barcode.
    AddResult AddGoodsByCode(const QString& K_Code, bool weightMode, const QString& boxText);
    // One unit of a plain goods: an existing line of the goods grows by one whatever the
    // repeat option says.
    AddResult AddOneKala(const GoodsRow& g);
    AddResult AddWeighedKala(const GoodsRow& g, const QString& barcode);

    // The goods-line dialog for a goods with the repeat rules, then the line saved; true when
    // a line was written.
    bool RunGoodsLineDialog(const GoodsRow& g);
    // After the dialog's OK: a new line or the repeated one replaced; the line's RowID or 0.
    qint64 SaveSelectedKala(const GoodsRow& g, const DialogLine& d);

    // "+n", "-n", "/n" on a line.
    QuantityResult ChangeRowQty(qint64 rowId, const QuantityChange& change);
    // Edits a line through the goods-line dialog; false when nothing was written. `vanished`
    // is set when the goods is no longer in the line's warehouse.
    bool EditLine(qint64 rowId, bool* vanished = nullptr);

    // The personnel whose P_Code is the number becomes the line's K_Desc; false when no such
    // person exists.
    bool SetPersonnel(qint64 rowId, const QString& P_Code);
    std::optional<LineWithoutPersonnel> FirstLineWithoutPersonnel();

    // An aggregate barcode with its quantity: the procedure's answer (1 when added). The new
    // line's RowID in `rowId`.
    int AddAggregateBarcode(const QString& code, Quantity qty, qint64* rowId = nullptr);

    // The goods row of the warehouse; nullopt when it is no longer offered there.
    std::optional<GoodsRow> goodsRow(const QString& A_Code, const QString& K_Code);
    std::optional<InvoiceLine> lineOf(const QString& A_Code, const QString& K_Code);

private:
    qint64 write(const std::function<qint64()>& w);
    qint64 insert(const GoodsRow& g, LineValues v);
    bool update(const InvoiceLine& line, LineValues v);
    void taxOf(const QString& K_Code, Currency price, Quantity q, LineValues& v);
    Currency priceOf(const GoodsRow& g);
    void beep(int ms);
    AddResult dialog(const GoodsRow& g, BoxAfter onCancel);

    WorkingInvoiceStore& m_store;
    ReturnSettings m_s;
};

namespace ReturnTexts {
inline const QString ChooseWarehouse = QStringLiteral("لطفا\" انبار را انتخاب نماييد.");
inline const QString NotFound = QStringLiteral("كالاي مورد نظر يافت نشد");
inline const QString NoPrice = QStringLiteral(
    "براي اين كالا قيمت تعيين نشده است\r\nدر ابتدا کالا را از ليست خريد مشتري جدا نموده و براي "
    "اصلاح مشکل با سوپر وايزر تماس بگيريد");
inline const QString RepeatedNotice =
    QStringLiteral("اين کالا قبلاََ انتخاب شده بود. بهتره مقادير قبلي را تغيير بدين");
inline const QString PersonnelMissing =
    QStringLiteral("کالایی وجود دارد که پرسنل مربوطه برای آن مشخص نشده است.\rنام کالا :");
inline const QString EditVanished =
    QStringLiteral("کالایی را که می خواهید مقادیر آن رااصلاح کنید از سرور حذف شده است");
inline const QString NoAccess =
    QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
inline const QString AggregateCaption = QStringLiteral("  جستجوي کالا با استفاده از بارکد خوان ");
inline const QString AggregateDbError = QStringLiteral("BD_InsertTmp_Err\r");
} // namespace ReturnTexts

} // namespace tavrik::retail
