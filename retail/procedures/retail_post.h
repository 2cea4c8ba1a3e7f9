#pragma once

// The one path by which a working invoice of the server becomes a stored counter invoice: the
// issue writes a new invoice with new numbers, the correction writes the invoice again over
// the numbers of the one it replaces (after taking that one back). Both run inside the
// procedure's transaction; a refusal is answered before anything is written by this path.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace tavrik::database {

// What an issued invoice keeps when it is written again, read from its H_Retail row.
struct IssuedRetail
{
    int R_Nu = 0;
    qint64 R_Id = 0;
    db::Value shiftId = db::Value::null(db::Value::Type::Integer);
    QString cashierCode, cashCode, guyCode;
    db::Value B_Name = db::Value::null(db::Value::Type::Text);
    db::Value B_Addr = db::Value::null(db::Value::Type::Text);
    db::Value B_Tel = db::Value::null(db::Value::Type::Text);
    db::Value B_Mobile = db::Value::null(db::Value::Type::Text);
    db::Value B_NationalCode = db::Value::null(db::Value::Type::Text);
    int daily = 0, dayKey = 0;
    QDateTime rTime;
    qint64 linkId = 0;
    int sanadA = 0;  // 0: the invoice has no voucher
    int hvNu = 0;    // 0: the invoice moved no stock
    int ghabzNu = 0; // NuGhabz of its warehouse issue document, 0 none
    qint64 tmpHId = 0;
    bool paid = false; // IS_Paid: settled with the cashier
    Currency total;
};

// The numbering lock, taken first by every call that writes counter invoices: an
// invoice being taken back and written again never meets an issue or another correction
// halfway (a PostgreSQL row lock; on SQLite the write lock, taken before anything is read, so
// a busy engine meets the call before it has done any work). A call that waited reads the
// invoices as the one before it left them.
void LockRetailInvoices(db::Connection& c);

// Reads the issued invoice of sequence number `rNu`.
std::optional<IssuedRetail> ReadIssuedRetail(db::Connection& c, int rNu);

// The quantity (K_Qty1) of each goods item (K_Code, trimmed) that the sales returns copied
// from issued invoice `rNu` took back (H_BFO.Src_R_Nu).
QHash<QString, Quantity> ReturnedQuantities(db::Connection& c, int rNu);

// The quantity (K_Qty1) of each goods item (K_Code, trimmed) on the working invoice `id`.
QHash<QString, Quantity> WorkingQuantities(db::Connection& c, qint64 id);

enum class RetailRefusal
{
    None,
    NoHeader,
    NoLines,
    ZeroLine,
    ModelCountMismatch,
    ExpiryCountMismatch,
    NoDefaultCustomer,
    NoSaleHeading,
    NoDiscountHeading,
    WrongPaymentHeader,
    NoPayments,
    CashBuyerNotPaid,
    NoPartyAccount,
    NegativeTotal,
    NoCashierAccount,
    BadPaymentAccount,
    BadItemAccount,
    BadCommissionAccount,
    StockShort,
    // The tracking rows of the lines (serials, batches, models and colours).
    SerialCountMismatch,
    SerialShort,
    ExpiryShort,
    ModelShort,
    ColourShort,
};

struct RetailPostInput
{
    qint64 F = 0;  // the working header
    qint64 V = -1; // the temporary payment header, -1 none
    // A new invoice: the acting station, cashier, shift and buyer. A correction takes them
    // from `keep`.
    QString cashCode, cashierCode, guy;
    db::Value shiftId = db::Value::null(db::Value::Type::Integer);
    db::Value B_Name = db::Value::null(db::Value::Type::Text);
    db::Value B_Addr = db::Value::null(db::Value::Type::Text);
    db::Value B_Tel = db::Value::null(db::Value::Type::Text);
    db::Value B_Mobile = db::Value::null(db::Value::Type::Text);
    db::Value B_NationalCode = db::Value::null(db::Value::Type::Text);
    const IssuedRetail* keep = nullptr; // set for a correction
};

struct RetailPostResult
{
    RetailRefusal refusal = RetailRefusal::None;
    int R_Nu = 0;
    int sanadNum = 0; // the voucher number users see, 0 without a voucher
};

RetailPostResult PostRetailInvoice(db::Connection& c, const RetailPostInput& in);

} // namespace tavrik::database
