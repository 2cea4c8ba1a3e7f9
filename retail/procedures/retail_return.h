#pragma once

// The sales return of the counter: the answers of `createtmpFromFactor` (an issued invoice
// copied into a working invoice) and of `Sodore_Bfo_Store` (the working invoice stored as a
// return with its stock receipt, refund and voucher).

#include "platform/db/Connection.h"

#include <QtGlobal>

namespace tavrik::database {

// The working invoice `F`, when it is a copy of an issued sale, gets the sale's share of its
// line discounts, tax and duty for each line's quantity and of its invoice discount,
// deductions and additions for the value taken back (earlier returns of the sale counted
// first), so that it never pays back more than the sale was paid. Answers whether `F` is such
// a copy. Every change of a copy's lines and its issue call it.
bool ShareCopiedSale(db::Connection& db, qint64 F);

namespace CopyAnswer {
inline constexpr int Copied = 10;
inline constexpr int NoInvoice = -1; // no issued invoice of that number
inline constexpr int Failed = -5;    // a kind this procedure does not copy, or nothing to copy
} // namespace CopyAnswer

// The refusals of Sodore_Bfo_Store; success is the voucher number (0 without one).
namespace ReturnAnswer {
inline constexpr int DuplicateNumber = -1;
inline constexpr int NoHeader = -2;
inline constexpr int NoLines = -3;
inline constexpr int NoReturnHeading = -5;
inline constexpr int Failed = -10;
inline constexpr int ZeroLine = -12;
inline constexpr int NoDiscountHeading = -17;
// A return copied from an issued invoice would give back more of a goods item than the
// invoice sold, counting the returns already issued against it.
inline constexpr int MoreThanSold = -20;
// A line's serials: a serial this goods did not sell (or one still in stock), or serials not
// as many as the line's quantity.
inline constexpr int SerialNotSold = -21;
inline constexpr int SerialCountMismatch = -22;
} // namespace ReturnAnswer

} // namespace tavrik::database
