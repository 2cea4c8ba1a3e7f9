#pragma once

// The working invoice of one sale window and the two stores that can hold it: the local
// scratch database TmpDB (UseLocalTmpDB) and the company-year database's temporary tables.
// The window talks to one WorkingInvoiceStore and never asks which one it is, except where the
// two differ on purpose (who derives a line's Sum_Price, who rewrites the header sums).

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrik::retail {

struct InvoiceHeader
{
    qint64 Id = 0;
    int Items = 0;
    Currency Sum_Price, Sum_Takhfif, Un_Takhfif, Sum_Tax, Sum_Profit, Sum_Kahandeh, Sum_Afzayandeh,
        Tot_Price;
    bool operator==(const InvoiceHeader&) const = default;
};

struct InvoiceLine
{
    qint64 RowID = 0; // 64-bit line id; a line is found by it alone
    QString A_Code, K_Code, K_Name1, K_Desc, K_Kind;
    Quantity K_Qty1, K_Qty2;
    Currency Price, Takhfif, Sum_Price, K_Tax, K_Duty;
    bool K_PointFlag = false;
};

// The values of a line to insert or to write over a line.
struct LineValues
{
    QString A_Code, K_Code, K_Name1, K_Desc;
    bool weighed = false;
    Currency K_Duty, K_Tax, Takhfif, Price;
    Quantity K_Qty2, K_Qty1;
};

// A percentage addition or deduction of an invoice.
struct PercentItem
{
    int OU_ID = 0;
    Currency OU_DefValue;
};

// Past this line id the tracking procedures cannot take the line: the server store attaches
// nothing and the window says so.
inline constexpr qint64 kTrackingIdBound = 922337203685477580LL;

// Price x quantity in whole rials, halves away from zero: the line amount of both stores.
Currency LineSumPrice(Currency price, Quantity qty);

class WorkingInvoiceStore
{
public:
    virtual ~WorkingInvoiceStore() = default;
    virtual bool isLocal() const = 0;
    // The connection that holds the lines.
    virtual db::Connection& lineConnection() = 0;
    // The server connection (headers are numbered there in both modes).
    virtual db::Connection& serverConnection() = 0;

    // A new working invoice for the cash station and cashier; -1 when it cannot be made.
    virtual qint64 create(const QString& Ch_Code, const QString& Chr_Code) = 0;
    // Deletes the invoice with its lines, additions, deductions and temporary payments.
    virtual void remove(qint64 id, const QString& Ch_Code, const QString& Chr_Code) = 0;

    // The new line's RowID; throws DbError (local) or answers -1 on a refusal (server).
    virtual qint64 insertLine(qint64 id, const LineValues& v) = 0;
    // False when the line no longer exists.
    virtual bool updateLine(qint64 rowId, const LineValues& v) = 0;
    void deleteLine(qint64 id, qint64 rowId);

    std::optional<InvoiceHeader> header(qint64 id);
    virtual QList<InvoiceLine> lines(qint64 id) = 0;
    std::optional<InvoiceLine> line(qint64 id, qint64 rowId);

    // The whole-invoice discount into Un_Takhfif.
    void setInvoiceDiscount(qint64 id, Currency unTakhfif);
    // Local mode: the header's line sums written from the lines (the server's triggers keep
    // them by themselves).
    virtual void rewriteLineSums(qint64 id, Currency unTakhfif) = 0;

    // Additions and deductions.
    QList<PercentItem> percentItems(qint64 id);
    void setItemPrice(qint64 id, int ouId, Currency price);
    // Local mode: Sum_Kahandeh and Sum_Afzayandeh from the rows.
    virtual void sumItems(qint64 id) = 0;
    // Adds an item; throws DbError (a second row of an item names IX_TmpFOU_1); false when
    // refused.
    virtual bool addItem(qint64 id, int ouId, int ouKind, Currency price, const QString& desc,
                         const QString& defKind, Currency defValue) = 0;
};

// Runs `work` in one transaction of `c` (one commit for a line and its totals); rolled back
// and rethrown on an error.
void InOneTransaction(db::Connection& c, const std::function<void()>& work);

// The local store: lines in TmpDB, headers numbered by the server.
std::unique_ptr<WorkingInvoiceStore> MakeLocalStore(db::Connection& server, db::Connection& local);
std::unique_ptr<WorkingInvoiceStore> MakeServerStore(db::Connection& server);

// The local TmpDB's payment tables and the copy of the server's item definitions.
void PrepareLocalStore(db::Connection& local);
void CopyItemDefinitionsToLocal(db::Connection& server, db::Connection& local);

namespace InvoiceTexts {
inline const QString CreateFailed =
    QStringLiteral("خطا در ايجاد دادهاي موقت فاکتور\r\nبراي بررسي خطا با Quorvant تماس بگيريد");
inline const QString LocalInsertFailed = QStringLiteral("خطا در ورود داده به جدول");
inline const QString ServerInsertFailed = QStringLiteral("Error In Insert Record To Temp Factor");
inline const QString ServerInsertLog = QStringLiteral("خطا در ورود داده به سیستم");
inline const QString RowIdTooLarge =
    QStringLiteral("Record Id Is Greater From Two Milyard. Please Empty TmpDetail");
inline const QString UpdateLog = QStringLiteral("خطا در اصلاح داده ها");
inline const QString UpdateFailed = QStringLiteral("بروز خطا در اصلاح اطلاعات");
inline const QString LineVanished = QStringLiteral("رکورد مورد نظر حذف شده است");
inline const QString AskDelete = QStringLiteral("آيا مطمئن به حذف اين کالا از فاکتور هستيد؟");
inline const QString ItemFailed =
    QStringLiteral("خطا در اضافه کردن کسري يا اضافي خواسته شده به فاکتور");
inline const QString ItemDuplicate =
    QStringLiteral("مورد  انتخاب شده با همين شرح  قبلاً يکبار انتخاب شده است\n");
} // namespace InvoiceTexts

} // namespace tavrik::retail
