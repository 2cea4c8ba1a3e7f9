#pragma once

// The counter's reports without their windows: what a cash station took in on a day (payments
// of the day's sales by cash box, the other kinds one by one, refunds of returns by cash box),
// the work of a cashier or a station (issued sales with their totals, the returns a cashier paid
// out), and the stock of every goods item in one warehouse. Each list is a GridSource for the
// grid of platform/ui; each total is one statement; every value a person chose (cashier,
// station, day, warehouse) is a bound parameter. The prints that fill the templates are in
// retail/report/CounterReportsPrint.h, which share the statements below.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tavrik::retail {

// ---------------------------------------------------------------------------------------------
// Received payments of one cashier at one cash station on one solar day ("1403/01/15").

struct ReceivedSelection
{
    QString cashierCode;
    QString cashCode;
    QString day; // solar date text, as H_Retail.R_FDate and Pos_BVajh.PBV_ShDate hold it
};

// The cash payments of the day's invoices by receiving account: Name, PV_DtAcc, PV_Price (the
// sum), PV_Desc (the number of payments).
tavrik::ui::GridSource ReceivedCashList(const ReceivedSelection& s);
// The payments of other kinds, one row each: PV_kind, PV_Serial, PV_Price, PV_Desc, PV_Jary,
// Sh_Date, PV_DtAcc, PV_Place.
tavrik::ui::GridSource ReceivedOtherList(const ReceivedSelection& s);
// The refunds of returns by paying account: Name, PBV_DtAcc, PBV_Price, PBV_Desc.
tavrik::ui::GridSource RefundList(const ReceivedSelection& s);

struct ReceivedTotals
{
    Currency received; // every payment of the day's invoices
    Currency refunds;  // every refund of the day
    Currency getVajh;  // received less refunds
    Currency mande;    // invoices' total less refunds less getVajh
};
// `invoicesTotal` is what the caller shows as the day's invoices total.
ReceivedTotals ComputeReceivedTotals(db::Connection& c, const ReceivedSelection& s,
                                     Currency invoicesTotal);

// The single payments behind a group row: 'N' cash received into `account`, 'B' refunds paid
// from it. `shiftId` 0 takes no shift; an empty or invalid day takes the unsettled rows
// (payments of unpaid invoices, refunds not written off) instead of a day.
struct PaymentDetailSelection
{
    char kind = 'N';
    QString cashierCode;
    QString cashCode;
    QString account;
    QString day;
    int shiftId = 0;
};
// Columns PDesc, ShDate, Price.
tavrik::ui::GridSource PaymentDetailList(const PaymentDetailSelection& s);

// The statement behind the detail list and its print: the tables, the condition (:Chr, :Ch,
// :Acc, and :Sh and :Day when the selection has them) and its bound values.
struct PaymentDetailStatement
{
    db::SqlFragment from, where, key;
    std::vector<std::pair<QString, db::Value>> params;
};
PaymentDetailStatement PaymentDetailStatementOf(const PaymentDetailSelection& s);

// ---------------------------------------------------------------------------------------------
// Work reports.

enum class WorkKind
{
    Cashier = 0, // one cashier at every station on one day
    Station = 1, // every cashier at one station on one day
    Daily = 2,   // one cashier at one station on one day
    Range = 3    // one cashier at one station over a range of days
};

enum class PaidState
{
    All,
    Settled,
    Unsettled
};

struct WorkSelection
{
    WorkKind kind = WorkKind::Daily;
    QString cashierCode;
    QString cashCode;
    QDate from; // the day (the first day of a range)
    QDate to;   // the last day of a range; ignored otherwise
    PaidState paid = PaidState::All;
};

// The issued sales of the selection: Tot_Price, Tot_Ka, Tot_Af, Sum_Tax, Tot_Takhfif, SumPrice,
// Acc_Name, R_FDate, R_Nu, R_NuOnDAte, and Chr_Name (station report) or Ch_Name (cashier
// report); hidden R_ID, Debit_AccCode, TransAction_Code, Cashier_Code. An invoice whose buyer
// account has no row is listed with an empty name, so the list holds what the sums count.
tavrik::ui::GridSource WorkList(const WorkSelection& s);
// The paid-state condition for PagedTableModel::setCondition (empty for All).
db::SqlFragment PaidCondition(PaidState p);
// The kind's condition over H_Retail Hr, with :Chr, :Ch and the day range :D1 <= R_Date < :D2.
db::SqlFragment WorkCondition(WorkKind k);
// An invoice's total over H_Retail Hr.
inline constexpr const char* kWorkTotalPrice =
    "(Hr.SumPrice + Hr.Sum_Tax + Hr.Tot_Af) - (Hr.UnTakhfif + Hr.SumTakhfif + Hr.Tot_Ka)";

struct WorkSums
{
    qint64 num = 0;
    Currency sump, sumt, totP, sumTax, sumAf, sumKa;
};
WorkSums LoadWorkSums(db::Connection& c, const WorkSelection& s);

// The returns a cashier paid out on a day, one row per return whatever the number of its
// payment rows: Tot_price, Sum_Tax, SumPrice, Acc_Name, PBV_Cash_Code, BFO_ShDate, NuBFO,
// PBV_Price (the return's refunds by this cashier), hidden Tot_Ka, Tot_Af, SumTakhfif.
tavrik::ui::GridSource ReturnsList(const QString& cashierCode, const QDate& day);
struct ReturnSums
{
    qint64 num = 0;
    Currency sumP, sumTax, totPrice;
};
ReturnSums LoadReturnSums(db::Connection& c, const QString& cashierCode, const QDate& day);

// The caption of a work report's window, which its preview also carries.
QString WorkCaption(WorkKind kind);

// ---------------------------------------------------------------------------------------------
// Stock of all goods in one warehouse.

// K_Code, K_UserCode, K_Name1, Mojodi, kala_Min, Kala_Max, L_P_Kharid, L_P_Forosh,
// BYearMojodi, K_NuInBox, NuBox (stock in boxes to two places; empty without a box size).
// onlyInStock leaves out the goods whose stock is 0. Active goods only (Active 1 or NULL).
tavrik::ui::GridSource WarehouseStockList(const QString& warehouse, bool onlyInStock);

struct TrackingRow
{
    QString a, b, c; // model/batch/serial texts by level
    QString d;
    Quantity qty;
};
// Detail levels of one goods in the warehouse: models and colours (qty, colour, model),
// expiry (qty, batch, Gregorian date, solar date), serials (end, start, qty, serial).
std::vector<TrackingRow> ModelRows(db::Connection& c, const QString& warehouse,
                                   const QString& goods);
std::vector<TrackingRow> ExpiryRows(db::Connection& c, const QString& warehouse,
                                    const QString& goods);
std::vector<TrackingRow> SerialRows(db::Connection& c, const QString& warehouse,
                                    const QString& goods);

// ---------------------------------------------------------------------------------------------

namespace CounterReportTexts {
inline const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
inline const QString DetailTitleCash = QStringLiteral("جزئيات وجوه دريافتي صندوقدار");
inline const QString DetailTitleRefund = QStringLiteral("جزئيات وجوه برگشتي صندوقدار");
// Exports need the export right of the user's extra rights, which no cashier login grants.
inline const QString NoAuthority =
    QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات "
                   "خود با مدير برنامه تماس بگيريد");
} // namespace CounterReportTexts

// An amount as the report memos show it: the program's one money text ("1,250,000ريال").
QString MoneyMemo(Currency amount);

} // namespace tavrik::retail
