#pragma once

// The correction and deletion of issued counter invoices on the server: what the procedures
// answer, and the texts of the refusals that the procedures add of their own (the acting
// cashier's capability, the shift, the fiscal year, the settlement), so that a caller that
// skips the review window's checks is refused too.
//
//   CanED_Factor (F_Kind, Nu_factor; out CanED)   F_Kind = RetailInvoiceKind for the counter
//   Create_View_Retail (R_Nu, Ch_Code, Chr_Code, CallForBfo)   the working copy id or a refusal
//   Correction_F_Store (R_Nu, F_TmpID, V_TmpID, Cashier_Code, Cash_Code, ActiveShiftID)
//                                                  the voucher number (0 without one) or a refusal
//   Del_F_Store (R_Nu, Cashier_Code, Cash_Code, ActiveShiftID)   1 or a refusal
//
// Every refusal is answered before anything is written; an error midway rolls the whole call
// back, so the issued invoice stays as it was.

#include <QString>

namespace tavrik::database {

// F_Kind of CanED_Factor: the invoice kinds of the invoice editor and the counter's invoice.
namespace InvoiceKind {
inline constexpr int Purchase = 0;
inline constexpr int Sale = 1;
inline constexpr int PurchaseReturn = 2;
inline constexpr int SalesReturn = 3;
inline constexpr int Retail = 4; // Nu_factor is H_Retail.R_Nu
} // namespace InvoiceKind

// RETURN_VALUE of CanED_Factor when CanED is false.
namespace CanEditAnswer {
inline constexpr int BranchReference = -4; // the reference of a branch send or return
inline constexpr int VoucherFixed = -3;    // the voucher holding it is registered
inline constexpr int CommissionPosted = -2;
inline constexpr int NoInvoice = -1;
} // namespace CanEditAnswer

// RETURN_VALUE of Create_View_Retail; any other value is the working copy id.
namespace ViewAnswer {
inline constexpr int Failed = -5;
inline constexpr int Settled = -3;
inline constexpr int NoLines = -2;
inline constexpr int NoInvoice = -1;
} // namespace ViewAnswer

// Refusals of the acting cashier, shared by the correction and the deletion.
namespace ActingAnswer {
inline constexpr int NoCapability = -51;
inline constexpr int ShiftNotOpen = -52;
inline constexpr int YearClosed = -53;
} // namespace ActingAnswer

// Refusals that keep the sales returns copied from an invoice true: what they took back must
// stay sold, so an invoice with returns is not deleted, and a correction keeps at least the
// returned quantity of every goods item.
namespace ReturnedAnswer {
inline constexpr int HasReturns = -55;
inline constexpr int BelowReturned = -56;
} // namespace ReturnedAnswer

// RETURN_VALUE of Correction_F_Store; success is the voucher number (0 without a voucher).
namespace CorrectionAnswer {
inline constexpr int NoInvoice = -1;
inline constexpr int VoucherFixed = -2;
inline constexpr int NothingToIssue = -3;
inline constexpr int NoSaleHeading = -4;
inline constexpr int ModelCountMismatch = -7;
inline constexpr int Failed = -10;
inline constexpr int StockShort = -12;
inline constexpr int ZeroLine = -15;
inline constexpr int ExpiryCountMismatch = -18;
inline constexpr int NoDiscountHeading = -20;
inline constexpr int WrongPaymentHeader = -23;
inline constexpr int WrongAccounts = -24;
inline constexpr int NoParty = -25;
inline constexpr int SaleConditionExceeded = -26;
// The tracking of the lines: the shortages of models, colours, expiry dates and serials, and
// serials not as many as a line's quantity. Goods supplied from outside under contract are
// not kept yet: -40 is never answered now.
inline constexpr int ModelShort = -13;
inline constexpr int ColourShort = -14;
inline constexpr int ExpiryShort = -17;
inline constexpr int SerialShort = -21;
inline constexpr int SerialCountMismatch = -22;
inline constexpr int ExternalSupplyWithoutContract = -40;
inline constexpr int NoCapability = ActingAnswer::NoCapability;
inline constexpr int ShiftNotOpen = ActingAnswer::ShiftNotOpen;
inline constexpr int YearClosed = ActingAnswer::YearClosed;
inline constexpr int Settled = -54;
inline constexpr int BelowReturned = ReturnedAnswer::BelowReturned;
} // namespace CorrectionAnswer

// RETURN_VALUE of Del_F_Store.
namespace DeleteAnswer {
inline constexpr int Deleted = 1;
inline constexpr int NoInvoice = -1;
inline constexpr int VoucherFixed = -2;
inline constexpr int Settled = -3;
inline constexpr int NoCapability = ActingAnswer::NoCapability;
inline constexpr int ShiftNotOpen = ActingAnswer::ShiftNotOpen;
inline constexpr int YearClosed = ActingAnswer::YearClosed;
inline constexpr int HasReturns = ReturnedAnswer::HasReturns;
} // namespace DeleteAnswer

// The capability positions (of the cashier group's capability text, counted from 1).
inline constexpr int CapabilityDeleteInvoice = 10;
inline constexpr int CapabilityCorrectInvoice = 11;

// The message of a refusal the procedures add of their own (the ActingAnswer and
// ReturnedAnswer codes and CorrectionAnswer::Settled); empty for any other value. `deleting` picks
// the deletion's capability text.
QString ActingRefusalText(int rv, bool deleting);

} // namespace tavrik::database
