#pragma once

// The tracking of a document line: how much of it is of which model (and colour of a model),
// which batches with their production and expiry dates, which serial numbers. The rows live in
// the working tables Tmp_Model, Tmp_Color, Tmp_Exp and Tmp_Serial under the document's
// temporary header and the line's row id (0 while the line is not stored); the dialogs of
// documents/ui edit them through TrackingStore, which holds every rule they follow so that the
// rules are tested without a window.
//
// The document kind and the state of an issued document being edited are not process-wide:
// each dialog is handed a TrackingContext made by its caller for the document it edits, so the
// guards of one edited invoice never reach a later document.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::documents {

// The kind of the document the line belongs to.
enum class SF_kind
{
    SF_FO,            // sale
    SF_KH,            // purchase
    SF_BFO,           // sales return
    SF_BKH,           // purchase return
    SF_PishFactor_Fo, // sales pre-invoice
    SF_PishFactor_KH  // purchase pre-invoice
};

// An issued invoice being edited: its kind (0 sale, 1 purchase, 2 sales return, 3 purchase
// return). A new document has IsEditing false.
struct EditedBillState
{
    bool IsEditing = false;
    int BillKind = 0;
    int GhabzNumber = 0;
    qint64 TmpHeaderId = 0;
};

struct TrackingContext
{
    SF_kind S_F_K = SF_kind::SF_FO;
    EditedBillState EditedBill;

    // Goods leave the warehouse: quantities are limited by the stock shown.
    bool leavesStock() const { return S_F_K == SF_kind::SF_FO || S_F_K == SF_kind::SF_BKH; }
};

// The line a dialog works on.
struct TrackingLine
{
    qint64 TmpFactorId = 0;
    qint64 TmpDetailRowID = 0;
    QString A_Code, K_Code, A_Name, K_Name;
    Quantity EdRequest;
    bool pointFlag = false; // the goods takes fractional quantities
};

// Which page the batches and serials dialogs open on.
enum class TrackingPage
{
    New,
    Pick
};
TrackingPage ExpPageFor(SF_kind k);
TrackingPage SerialPageFor(SF_kind k);

// A tracked total is complete when it equals the request to the thousandth: quantities are
// exact three-decimal numbers, so no binary fraction can make two equal totals differ.
inline bool TrackingComplete(Quantity total, Quantity request)
{
    return total == request;
}
// A quantity read from outside as a floating number, rounded half away from zero to three
// decimals (a spreadsheet cell, a peer): compared only after this rounding.
Quantity QuantityOfDouble(double v);

// A line dialog closed without accepting, for each tracking the goods requires (models,
// batches, serials in that order): a new line's unselected rows are removed; an existing line
// whose tracked total no longer equals its saved quantity refuses, with the message to show
// (the first when the dialog's quantity equals that total). Empty: the dialog may close.
QString CancelTrackedLine(db::Connection& c, const TrackingContext& ctx, const TrackingLine& line,
                          const bool required[3], Quantity dialogQty);

// The stock-control test of a warehouse and goods item.
bool IsStockControlled(db::Connection& c, const QString& A_Code, const QString& K_Code);

// The message of a refused change of a tracking row, empty when the change is allowed.
QString CanChangeModelRow(db::Connection& c, const TrackingContext& ctx, const QString& M_Code);
QString CanChangeColorRow(db::Connection& c, const QString& C_Code);
QString CanChangeExpRow(db::Connection& c, const TrackingContext& ctx, const QString& BatchNo);
QString CanChangeSerialRow(db::Connection& c, const TrackingContext& ctx, const QString& SerialNu,
                           const QString& A_Code);

// The three answers of the question on a batch already on the line.
enum class BatchMerge
{
    Add,     // Yes: the new quantity is added to the row's
    Replace, // No: the row takes the new quantity
    Cancel
};

struct ExpRow
{
    qint64 AutoId = 0;
    QString BatchNo;
    QDate Manu_Date, Exp_Date;
    QString Manu_Shdate, Exp_ShDate;
    Quantity Qty, Mojodi; // Mojodi: the stock of a stock batch
    QString Exp_Note;
};

struct SerialRow
{
    qint64 AutoId = 0;
    QString SerialNu, BWar, EWar;
};

// What a step asks the dialog to do after its message.
enum class EntryFocus
{
    None,
    BatchNo,
    Quantity,
    ManuDate,
    ExpDate,
    Serial,
    BWar,
    EWar,
    Search
};

struct StepResult
{
    bool stored = false; // a row was added or changed
    bool reset = false;  // the entry fields go back to empty
    EntryFocus focus = EntryFocus::None;
};

// A batch typed on the new-batch page: the solar date texts are what the user typed.
struct BatchEntry
{
    QString BatchNo;
    QString Manu_Shdate, Exp_Shdate;
    Quantity Qty;
    QString Note;
};

class TrackingStore
{
public:
    TrackingStore(db::Connection& c, TrackingContext ctx, TrackingLine line);

    db::Connection& connection() { return m_c; }
    const TrackingContext& context() const { return m_ctx; }
    const TrackingLine& line() const { return m_line; }
    bool stockControlled();

    // Batches.
    QList<ExpRow> ExpRows();
    Quantity ExpTotal();
    QList<ExpRow> StockBatches(); // Exp_Inventory of the warehouse and goods with stock
    QString GreatestBatchNo();
    // The checks of a typed batch in order; the message is shown and the focus named.
    StepResult ValidateNewBatch(const BatchEntry& e);
    // False (with the message shown) when the goods holds this batch number with other dates.
    bool CheckBatchDatesConsistent(const BatchEntry& e);
    // "ايجاد" of the new-batch page: the checks, then a new row or the question on the batch.
    StepResult AddNewBatch(const BatchEntry& e, const std::function<BatchMerge()>& ask);
    // "اصلاح" of row `autoId`.
    StepResult UpdateNewBatchRow(qint64 autoId, const BatchEntry& e,
                                 const std::function<BatchMerge()>& ask);
    // A stock batch picked with quantity `q` and description `note`.
    StepResult AddStockBatch(const ExpRow& stock, Quantity q, const QString& note,
                             const std::function<BatchMerge()>& ask);
    StepResult EditStockBatchRow(const ExpRow& row, Quantity q, const QString& note);
    // Through N_Tmp_FactorExp: 1 added, -1 refused (its message shown), 0 a database error
    // (logged and shown).
    int InsertBatchRow(const ExpRow& r);
    bool DeleteExpRow(const ExpRow& r); // after the guard

    // Serials.
    QList<SerialRow> SerialRows();
    int SerialCount();
    // The serials to pick from, by the document kind, containing `filter` (any case), after
    // `afterSerial` in serial order, at most `limit`.
    QList<SerialRow> PickSerials(const QString& filter, int limit,
                                 const QString& afterSerial = QString());
    StepResult ValidateSerialEntry(const QString& serial, const QString& bWar, const QString& eWar);
    bool CheckSerialAgainstStock(const QString& serial);
    // "ايجاد" on the new-serial page with its checks.
    StepResult CreateSerial(const QString& serial, const QString& bWar, const QString& eWar);
    StepResult UpdateSerialRow(qint64 autoId, const QString& serial, const QString& bWar,
                               const QString& eWar);
    StepResult AddStockSerial(const SerialRow& s, const QString& searchText);
    // The typed serial picked straight from stock; std::nullopt when stock does not hold it.
    std::optional<SerialRow> DirectPickSerial(const QString& serial);
    int InsertSerialRow(const SerialRow& s);
    bool DeleteSerialRow(const SerialRow& s);

    // Models and colours.
    struct ModelRow
    {
        qint64 AutoId = 0;
        QString M_Code, M_Name, M_Desc;
        Quantity Qty, Mojodi;
        bool Has_Color = false;
    };
    struct ColorRow
    {
        qint64 RowId = 0;
        qint64 Model_RowId = 0;
        QString M_Code, C_Code, C_Name, C_Desc;
        Quantity Qty, Mojodi;
    };
    QList<ModelRow> ExistingModels(); // Model_Inventory of the pair, by name
    QList<ModelRow> ModelRows();      // the line's
    Quantity ModelTotal();
    std::optional<ModelRow> ModelRowOf(const QString& M_Code);
    // Stores the model's quantity: the line's row of the model is replaced, or a new row is
    // added and the colours entered under row 0 move to it. Answers the row id (0 refused).
    qint64 SaveModelQuantity(const QString& M_Code, Quantity q);
    bool DeleteModelRow(const ModelRow& r);
    QList<ColorRow> ExistingColors(const QString& M_Code);
    QList<ColorRow> ColorRows(const QString& M_Code, qint64 modelRowId);
    Quantity ColorTotal(const QString& M_Code, qint64 modelRowId);
    bool SaveColorQuantity(const QString& M_Code, qint64 modelRowId, const QString& C_Code,
                           Quantity q);
    bool DeleteColorRow(const ColorRow& r);
    void DeleteUnattachedColors(const QString& M_Code); // Del_Non_Selected_Color

private:
    std::optional<ExpRow> lineBatch(const QString& batchNo, qint64 exceptAutoId);

    db::Connection& m_c;
    TrackingContext m_ctx;
    TrackingLine m_line;
    std::optional<bool> m_stockControlled;
};

// Serial numbers made from the goods code and a date: the goods part (characters 1-2, 4-6 and
// 12-15 of the code read as a decimal number, in upper-case hexadecimal of at least 7 digits),
// a year letter, a month letter and a day pair. The year letter runs "A" for 2019 onwards
// through the alphabet and then the digits ("Z" is 2044, "0" 2045 ... "9" 2054), so the
// prefix keeps one length for every year up to 2054; std::nullopt outside 2019-2054.
std::optional<QString> GeneratedSerialPrefix(const QString& K_Code, const QDate& date);
// The running letter after the serials already stored with `prefix`: the character after the
// greatest one stored at that place, "A" when none is stored; std::nullopt when the greatest is
// already "Z".
std::optional<QChar> NextRunningLetter(db::Connection& c, const QString& prefix);
// The `count` serials of a run: the base followed by 0001, 0002, ...
QStringList GeneratedSerials(const QString& base, int count);

// Column 1 of the active sheet of a workbook (.xlsx, .xls or CSV: platform/workbook), read from
// the last used row upwards, at most `maxRows` cells (empty cells are read as empty texts). The
// file is read as data only and bounded; an unreadable file gives std::nullopt and `error`.
std::optional<QStringList> ReadXlsxFirstColumnBottomUp(const QString& path, int maxRows,
                                                       QString* error = nullptr);

namespace TrackingTexts {
inline const QString SaveFailed =
    QStringLiteral("خطا در ذخيره اطلاعات در بانک\rلطفا با Quorvant تماس بگيريد");
inline const QString SaveFailedSerial =
    QStringLiteral("خطا در ذخيره اطلاعات در بانک\r\nلطفا با  Quorvant تماس بگيريد");
inline const QString InsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString ExpTooMuch = QStringLiteral("تعداد وارد شده بيشتر از تعداد درخواستي مي باشد");
inline const QString Created = QStringLiteral("ايجاد به درستي انجام شد");
inline const QString Updated = QStringLiteral("اصلاح به درستي انجام شد");
inline const QString BatchQuestion =
    QStringLiteral("اين شماره توليد قبلاً براي کالاي شما انتخاب شده است\r"
                   "اگر مايل به اضافه شدن مقدار جديــد به مقدار قبلي هستيد    کليد بله\r"
                   "اگر مايل به جـايــــــگزيني مقدار جديد با مقدار قبلي هستيد   کليد خير\r"
                   "و در صورتيکه خواهان اصلاح مجدد تاريخ انتخاب شده هستيد کليد انصراف\r"
                   "را فشار دهــــــــــــــــيد");
inline const QString SerialOnLine =
    QStringLiteral("اين شماره سريال قبلاً براي کالاي شما انتخاب شده است");
inline const QString OverRequestAdd = QStringLiteral(
    "با اضافه کردن ، تعداد مورد ثبت بيشتر از تعداد درخواست خواهد شد و اين کار امکان پذير نيست");
inline const QString OverRequestReplace = QStringLiteral(
    "با جايگزين شدن ،تعداد مورد ثبت بيشتر از تعداد درخواست خواهد شد و اين کار امکان پذير نيست");
inline const QString OverStockAdd = QStringLiteral(
    "با اضافه کردن ، مقدار مورد درخواست بيشتر از موجودي کالا خواهد شد و اين کار امکان پذير نيست");
inline const QString SerialUnknown =
    QStringLiteral("شماره سريال وارد شده در سيستم موجود نمي باشد.");
inline const QString NoSerialsInStock =
    QStringLiteral("از کالاي مورد نظر هيچ شماره سريالي موجود نمي باشد");
inline const QString NoBatchesInStock =
    QStringLiteral("کالاي مورد نظر در هيچ تاريخ خاصي داراي موجودي نمي باشد");
inline const QString ExpDeleteQuestion =
    QStringLiteral("آيا مطمئن به حذف اين تاريخ انقضاي کالا از فاکتور هستيد؟");
inline const QString SerialDeleteQuestion =
    QStringLiteral("آيا مطمئن به حذف اين سريال از فاکتور هستيد؟");
inline const QString ExpLeaveQuestion = QStringLiteral(
    "تعداد تاريخ انقضاهاي انتخاب شده با تعداد کالا برابر نيستند.آيا مايل به خروج هستيد؟");
inline const QString SerialLeaveQuestion =
    QStringLiteral("تعداد سريال هاي انتخاب شده با تعداد کالا برابر نيستند.آيا مايل به خروج هستيد؟");
inline const QString ModelLeaveQuestion =
    QStringLiteral("تعداد طرح هاي انتخاب شده با تعداد کالا برابر نيستند.آيا مايل به خروج هستيد؟");
inline const QString ColorLeaveQuestion =
    QStringLiteral("تعداد رنگهاي انتخاب شده با تعداد طرح کالا برابر نيست. آيا مايل به خروج هستيد؟");
inline const QString AlreadyOnLine =
    QStringLiteral("اين کالا قبلاََ فاکتور شده بود. بهتره مقادير قبلي را تغيير بدين");
inline const QString NoModels = QStringLiteral("هيچ طرحي براي کالا تعريف نشده است");
inline const QString ModelDeleteQuestion =
    QStringLiteral("آيا مطمئن به حذف اين طرح کالا از فاکتور هستيد؟");
inline const QString ColorDeleteQuestion =
    QStringLiteral("آيا مطمئن به حذف اين رنگ کالا از فاکتور هستيد؟");
inline const QString BadSolarDate = QStringLiteral("لطفاً يک تاريخ منطقي وارد نماييد");
inline const QString NoAccess =
    QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
inline const QString AssignNewModelQuestion =
    QStringLiteral("طرح کالاي جديد به درستي ايجاد شد\r\nآيا ميخواهيد طرح ايجاد شده به كالاي شما "
                   "تخصيص داده شود؟");
inline const QString AssignNewColourQuestion =
    QStringLiteral("رنگ جديد به درستي ايجاد شد\r\nآيا ميخواهيد رنگ ايجاد شده به طرح شما تخصيص "
                   "داده شود؟");
inline const QString NewColourAssigned =
    QStringLiteral("رنگ مورد نظر به درستي به طرح شما تخصيص داده شد");
} // namespace TrackingTexts

} // namespace tavrik::documents

Q_DECLARE_METATYPE(tavrik::documents::TrackingContext)
