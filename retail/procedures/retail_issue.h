#pragma once

// The issue of a counter invoice (`Sodore_F_Store`): what the procedure answers and the hooks
// the subsystems built above the database fill.

#include "platform/db/Connection.h"

#include <QString>
#include <functional>
#include <string_view>

namespace tavrik::database {

// The refusals of Sodore_F_Store (RETURN_VALUE); success is the voucher number (0 without one).
namespace IssueAnswer {
inline constexpr int DuplicateDailyNumber = -1;
inline constexpr int NoHeader = -2;
inline constexpr int NoLines = -3;
inline constexpr int StockShort = -4;
inline constexpr int NoSaleHeading = -5;
inline constexpr int ModelShort = -6;
inline constexpr int ModelCountMismatch = -7;
inline constexpr int ColourShort = -8;
inline constexpr int Failed = -10;
inline constexpr int ZeroLine = -12;
inline constexpr int ExpiryCountMismatch = -14;
inline constexpr int ExpiryShort = -15;
inline constexpr int SerialShort = -18;         // a serial not in stock in its warehouse
inline constexpr int SerialCountMismatch = -19; // a line's serials not as many as its quantity
inline constexpr int NoDiscountHeading = -17;
inline constexpr int WrongPaymentHeader = -22;
inline constexpr int NoPayments = -23;
inline constexpr int NoPartyAccount = -25;
inline constexpr int NoDefaultCustomer = -30;
inline constexpr int NoCashierAccounts = -31;
inline constexpr int CashBuyerNotPaid = -32;
inline constexpr int BuyerTextTooLong = -50; // a buyer text is longer than its column
} // namespace IssueAnswer

// The buyer's columns of an issued invoice (H_Retail) and their widths in characters: the sale
// window's customer boxes take no more, and the issue refuses a longer text on either engine
// (SQLite would store it whole, PostgreSQL would fail with a database error).
struct BuyerColumn
{
    const char* name;
    int width;
};
inline constexpr BuyerColumn BuyerColumns[] = {
    {"B_Name", 150}, {"B_Addr", 250}, {"B_Tel", 30}, {"B_Mobile", 20}, {"B_NationalCode", 20}};
// The width of a buyer column by its name; 0 for a name the table does not hold.
constexpr int BuyerColumnWidth(std::string_view name)
{
    for (const BuyerColumn& c : BuyerColumns)
        if (name == c.name)
            return c.width;
    return 0;
}

struct IssuedInvoiceRef
{
    int R_Nu = 0;
    qint64 R_Id = 0;
    QString Guy_Code;
    bool anonymous = true;
};

// Called inside the issue's transaction after the invoice is written, to award loyalty points
// when the card subsystem is present; the default does nothing. An exception rolls the whole
// issue back.
using RetailPointsHook = std::function<void(db::Connection&, const IssuedInvoiceRef&)>;
void SetRetailPointsHook(RetailPointsHook hook);
void AwardRetailPoints(db::Connection& c, const IssuedInvoiceRef& invoice);

// Called inside a correction's or deletion's transaction when an issued invoice is taken
// back, to take back the points its issue awarded; the default does nothing.
void SetRetailPointsReversalHook(RetailPointsHook hook);
void ReverseRetailPoints(db::Connection& c, const IssuedInvoiceRef& invoice);

} // namespace tavrik::database
