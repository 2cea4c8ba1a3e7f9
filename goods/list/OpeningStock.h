#pragma once

// The opening stock of one goods item: whether the goods list opens the entry or the list, the
// entry's warehouses and checks, the save through a temporary invoice and Sodore_BY_Mojodi, and
// the list of a goods item's opening stock with its totals and Del_BY_M.
//
// The entry writes its temporary line once and changes it on a repeated save, so a save that
// was refused and is tried again never issues the stock twice. Goods that track models,
// batches or serials take their rows for the line through the tracking dialogs (with the
// purchase's rules: new batches, new serials) and are saved only when every tracked kind makes
// up the quantity.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrik::goods::list {

namespace StockTexts {
inline const QString EntryCaption = QStringLiteral("ايجاد موجودي اوليه کالا در انبار");
inline const QString ListCaption = QStringLiteral("موجودي اوليه کالا در انبار ها ");
inline const QString ChangedOnNetwork =
    QStringLiteral("کالاي مورد نظر در شبکه دچار تغييراتي شده است.");
inline const QString External = QStringLiteral("کالای مورد نظر دارای تامین کننده خارجی است.");
inline const QString Idle =
    QStringLiteral("براي کالاي غير فعال نمي توان موجودي افتتاحيه ثبت نمود.");
inline const QString VoucherFixed =
    QStringLiteral("سند افتتاحيه شما صادر شده است . \rبراي ثبت سند موجودي افتتاحيه بايد سند "
                   "افتتاحيه به حالت غير قطعي قرار گيرد");
inline const QString NoWarehouse = QStringLiteral("انبار مورد نظر را انتخاب نماييد");
inline const QString NoQty =
    QStringLiteral("لطفا\" تعداد يا مقدار کالا در ابتداي دوره را وارد نماييد");
inline const QString NegativeQty =
    QStringLiteral("مقدار موجودي ابتداي دوره نمي توان کوچکتر از صفر باشد");
inline const QString NoValue =
    QStringLiteral("ميانگين ارزش کالا در ابتداي دوره را بطور صحيح وارد نماييد");
inline const QString QtyFirst =
    QStringLiteral("لطفا\" ابتدا تعداد موجودي ابتداي دوره را تعيين نماييد");
inline const QString Sure = QStringLiteral(
    "آيا از اينکه براي کالاي مورد نظر شما موجودي افتتاحيه ايجاد شود اطمينان داريد\rموجودي "
    "افتتاحيه در سند افتتاحيه ثبت شده و قابل اصلاح نمي باشد");
inline const QString ModelsWrong = QStringLiteral("طرح هاي انتخاب شده صحيح نيست");
inline const QString ExpiriesWrong = QStringLiteral("تاريخ انقضاهاي انتخاب شده صحيح نيست");
inline const QString SerialsWrong = QStringLiteral("سريال هاي انتخاب شده صحيح نيست");
inline const QString RowIdTooLarge =
    QStringLiteral("Record Id Is Greater From Two Milyard. Please Empty TmpDetail");
inline const QString LineError =
    QStringLiteral("Error In Insert Record To Temp Factor to save B Year Mojodi");
inline const QString Issued = QStringLiteral("موجودي ابتداي دوره کالاي مورد نظر به درستي ثبت شد");
inline const QString IssuedNoCapital = QStringLiteral(
    "موجودي ابتداي دوره کالاي مورد نظر به درستي ثبت شد\rاما به دليل وجود بيش از يک نفر به عنوان "
    "سرمايه گذار شرکت طرف بستانکار سرمايه \rدر سند افتتاحيه ثبت نگرديده و سند افتتاحيه تراز "
    "نميباشد. لطفا طرف بستانکار سرمايه\rرا خودتان در سند افتتاحيه درج نماييد");
inline const QString DbError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString SureDelete =
    QStringLiteral("آيا مطمئن به حذف موجود  افتتاحيه کالاي مورد نظر هستيد؟");
} // namespace StockTexts

// The goods item as the opening stock reads it.
struct OpeningGoods
{
    QString code, name;
    Currency purchase;
    Quantity perBox, openingQty;
    bool active = true, external = false;
    bool modelFlag = false, expFlag = false, serialFlag = false, pointFlag = false;
    bool tracked() const { return modelFlag || expFlag || serialFlag; }
};
std::optional<OpeningGoods> ReadOpeningGoods(db::Connection& c, const QString& code);

// What the goods list's opening-stock action does.
enum class OpeningOpen
{
    Refused,     // `message` says why
    DirectEntry, // the entry dialog for the goods item
    ListWindow   // the goods item's opening stock list
};
struct OpeningDecision
{
    OpeningOpen open = OpeningOpen::Refused;
    QString message;
};
// `goods` nullopt: the goods item is no longer there. The direct entry serves one warehouse, a
// goods item without opening stock and the first year; it is refused while the opening voucher
// is registered.
OpeningDecision DecideOpeningStock(const std::optional<OpeningGoods>& goods, int warehouseCount,
                                   bool thisYearIsFirst, bool openingVoucherFixed);

// Whether the year's opening voucher (FirstSanadNum) is registered.
bool OpeningVoucherFixed(db::Connection& c);
// The warehouses (the user's list: "ALL" or codes) as TFDM1's table counts them.
int WarehouseCount(db::Connection& c, const QString& visibility);

struct OpeningWarehouse
{
    QString code, name;
};
// The warehouses the entry offers: the goods item's rows below "900" without an opening value,
// within the user's list ("ALL" or codes), by code.
QList<OpeningWarehouse> OpeningWarehouses(db::Connection& c, const QString& goods,
                                          const QString& visibility);

// The save's checks in their order; 0 when all pass.
enum class OpeningField
{
    None,
    Warehouse,
    Quantity,
    Value
};
struct OpeningCheck
{
    QString message;
    OpeningField field = OpeningField::None;
    bool ok() const { return field == OpeningField::None; }
};
OpeningCheck CheckOpeningStock(const QString& warehouse, const Quantity& qty,
                               const Currency& unitValue);

// Boxes of a quantity: quantity / pieces per box to three decimals; 0 without boxes.
Quantity OpeningBoxes(const Quantity& qty, const Quantity& perBox);

// The kinds of tracking an opening line may carry, in the order the save checks them.
enum class OpeningTracking
{
    Model,
    Exp,
    Serial
};
inline constexpr OpeningTracking kOpeningTrackings[] = {
    OpeningTracking::Model, OpeningTracking::Exp, OpeningTracking::Serial};
bool Tracks(const OpeningGoods& g, OpeningTracking kind);
// The tracking dialog of a kind (its class name and, for batches and serials, its new page).
QString TrackingDialogClass(OpeningTracking kind);
QString TrackingNewPage(OpeningTracking kind);

// Which tracked kinds of the line the user confirmed for its quantity. A kind the goods item
// does not track is always confirmed; a change of the quantity asks for them all again.
class OpeningTrackingState
{
public:
    explicit OpeningTrackingState(const OpeningGoods& g) : m_goods(g) { QuantityChanged(); }
    void QuantityChanged();
    bool confirmed(OpeningTracking kind) const { return m_ok[int(kind)]; }
    void setConfirmed(OpeningTracking kind, bool ok)
    {
        m_ok[int(kind)] = ok || !Tracks(m_goods, kind);
    }
    // The first kind not confirmed with its message; nullopt when all are.
    std::optional<std::pair<OpeningTracking, QString>> FirstUnconfirmed() const;

private:
    OpeningGoods m_goods;
    bool m_ok[3] = {true, true, true};
};

// The tracked total of a line of a kind: the models' and batches' quantities, the serials'
// count, over the rows of temporary invoice `tmp` and line row `row` (0 a line not written yet).
Quantity OpeningTrackedTotal(db::Connection& c, OpeningTracking kind, qint64 tmp, qint64 row,
                             const QString& warehouse, const QString& goods);

// One entry: its temporary invoice, taken when it is made, the line written once.
class OpeningStockEntry
{
public:
    OpeningStockEntry(db::Connection& c, const OpeningGoods& goods);
    qint64 TmpBYearID() const { return m_tmp; }
    // The line's row once it is written (the tracking dialogs then work on its rows), else 0.
    qint64 lineRowId() const { return m_rowId; }

    enum class Outcome
    {
        Issued,   // the dialog ends with OK
        Stay,     // the message is shown, the dialog stays open
        Cancelled // the dialog ends as cancelled (the temporary invoice is gone)
    };
    struct Result
    {
        Outcome outcome = Outcome::Stay;
        int code = 0; // Sodore_BY_Mojodi's RETURN_VALUE
        QString message;
    };
    // After the checks and the user's Yes: the line, the date, the issue.
    Result Save(const QString& warehouse, const Quantity& qty, const Currency& unitValue,
                const QString& formName);
    // Cancel: the temporary invoice goes, with its tracking rows.
    void Cancel();
    // Above it a line's row id cannot carry its tracking rows.
    static constexpr qint64 RowIdLimit = 922337203685477580LL;

private:
    db::Connection& m_conn;
    OpeningGoods m_goods;
    qint64 m_tmp = 0;
    qint64 m_rowId = 0;
};

// The answer of Sodore_BY_Mojodi.
QString SodoreByMojodiMessage(int rv);

// The opening stock list of a goods item.
struct OpeningRow
{
    qint64 rowId = 0;     // the opening movement's row
    qint64 lineRowId = 0; // its line of the opening receipt (0 for stock entered without one)
    QString warehouse, warehouseName;
    Quantity qty;
    Currency unitValue, total;
};
QList<OpeningRow> OpeningRows(db::Connection& c, const QString& goods);
struct OpeningTotals
{
    Quantity qty;
    Currency value;
};
// Over every warehouse row of the goods item.
OpeningTotals OpeningStockTotals(db::Connection& c, const QString& goods);

// Del_BY_M's answer as the list shows it.
QString DelByMMessage(int rv);
struct OpeningDeleteAnswer
{
    int code = 0;
    bool deleted = false;
    QString message;
};
OpeningDeleteAnswer DeleteOpeningStock(db::Connection& c, const QString& warehouse,
                                       const QString& goods, const QString& formName);

} // namespace tavrik::goods::list
