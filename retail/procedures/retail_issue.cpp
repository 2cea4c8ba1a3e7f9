// The issue of a counter invoice: the working invoice of the server (header, lines, additions
// and deductions, its temporary payments) becomes a stored invoice in one transaction, with its
// numbers, its warehouse issue document and stock movements, its payments, the hook for
// loyalty points, and its accounting voucher; the working rows are consumed. The posting
// itself is PostRetailInvoice (retail_post.cpp), which the correction shares.
//
// The numbering row is taken by the posting after the checks that read no stock (see
// PostRetailInvoice): the stations read their working invoices side by side and take turns
// only for the stock and the writes.
#include "retail/procedures/retail_issue.h"

#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/procedures/retail_post.h"

using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;
namespace Answer = tavrik::database::IssueAnswer;

namespace tavrik::database {

namespace {
// The hook lives in a function-local static, which is built on the first call, so a setter that
// runs during another file's static initialisation still finds a constructed object. The returned
// reference lets SetRetailPointsHook and AwardRetailPoints work on the same instance.
RetailPointsHook& pointsHook()
{
    static RetailPointsHook hook;
    return hook;
}
} // namespace

// Replaces the hook for the whole process, and an empty one turns the award off. The assignment
// takes no lock, so install the hook before invoices are posted on other threads.
void SetRetailPointsHook(RetailPointsHook hook)
{
    pointsHook() = std::move(hook);
}

namespace {
// Kept apart from the award hook, so installing or clearing one leaves the other as it was.
RetailPointsHook& reversalHook()
{
    static RetailPointsHook hook;
    return hook;
}
} // namespace

void SetRetailPointsReversalHook(RetailPointsHook hook)
{
    reversalHook() = std::move(hook);
}

// Without an installed hook this does nothing. The hook receives the caller's connection, so what
// it writes through it belongs to the transaction open there.
void AwardRetailPoints(db::Connection& c, const IssuedInvoiceRef& invoice)
{
    if (const RetailPointsHook& hook = pointsHook())
        hook(c, invoice);
}

// Counterpart of AwardRetailPoints with the same rules, going through the reversal hook; an award
// hook alone does not make it act.
void ReverseRetailPoints(db::Connection& c, const IssuedInvoiceRef& invoice)
{
    if (const RetailPointsHook& hook = reversalHook())
        hook(c, invoice);
}

} // namespace tavrik::database

namespace {

// Trims before the null test, so a text of spaces only reaches textOrNull as an empty one.
Value trimmedOrNull(ProcContext& c, const char* name)
{
    return tavrik::db::textOrNull(c.in(name).toString().trimmed());
}

// Translates the posting's refusals into the codes of this procedure, since the correction shares
// the posting but answers with codes of its own. The switch has no default, so the compiler can
// warn when a new refusal is left out.
int issueAnswer(tavrik::database::RetailRefusal r)
{
    using R = tavrik::database::RetailRefusal;
    switch (r) {
    case R::None:
        return 0;
    case R::NoHeader:
        return Answer::NoHeader;
    case R::NoLines:
        return Answer::NoLines;
    case R::ZeroLine:
        return Answer::ZeroLine;
    case R::ModelCountMismatch:
        return Answer::ModelCountMismatch;
    case R::ExpiryCountMismatch:
        return Answer::ExpiryCountMismatch;
    case R::SerialCountMismatch:
        return Answer::SerialCountMismatch;
    case R::SerialShort:
        return Answer::SerialShort;
    case R::ExpiryShort:
        return Answer::ExpiryShort;
    case R::ModelShort:
        return Answer::ModelShort;
    case R::ColourShort:
        return Answer::ColourShort;
    case R::NoDefaultCustomer:
        return Answer::NoDefaultCustomer;
    case R::NoSaleHeading:
        return Answer::NoSaleHeading;
    case R::NoDiscountHeading:
        return Answer::NoDiscountHeading;
    case R::WrongPaymentHeader:
        return Answer::WrongPaymentHeader;
    case R::NoPayments:
        return Answer::NoPayments;
    case R::CashBuyerNotPaid:
        return Answer::CashBuyerNotPaid;
    case R::NoPartyAccount:
        return Answer::NoPartyAccount;
    case R::NoCashierAccount:
        return Answer::NoCashierAccounts;
    case R::StockShort:
        return Answer::StockShort;
    // These four share the general failure code, so the caller cannot tell them apart from the
    // answer.
    case R::NegativeTotal:
    case R::BadPaymentAccount:
    case R::BadItemAccount:
    case R::BadCommissionAccount:
        return Answer::Failed;
    }
    // Reached only by a value that no case above names.
    return Answer::Failed;
}

} // namespace

REGISTER_PROCEDURE(Sodore_F_Store,
                   {{"SC_Code", In, Text},
                    {"F_TmpID", In, Int64},
                    {"V_TmpID", In, Int64},
                    {"Cashier_Code", In, Text},
                    {"Cash_Code", In, Text},
                    {"ActiveShiftID", In, Int64},
                    {"B_Name", In, Text},
                    {"B_Addr", In, Text},
                    {"B_Tel", In, Text},
                    {"B_Mobile", In, Text},
                    {"B_NationalCode", In, Text},
                    {"Sg_NuSanad", InOut, Int},
                    {"R_Nu", InOut, Int}},
                   [](ProcContext& c) {
                       using namespace tavrik::database;
                       auto& db = c.connection();
                       // Both numbers are set to 0 before the first check, so every refusal path
                       // below has already given them a value.
                       c.out(QStringLiteral("Sg_NuSanad"), Value(0));
                       c.out(QStringLiteral("R_Nu"), Value(0));
                       RetailPostInput input;
                       input.F = c.in("F_TmpID").toInt64();
                       // A null id is passed on as -1, while the shift below stays null.
                       input.V = c.in("V_TmpID").isNull() ? -1 : c.in("V_TmpID").toInt64();
                       input.cashCode = c.in("Cash_Code").toString().trimmed();
                       input.cashierCode = c.in("Cashier_Code").toString().trimmed();
                       input.guy = c.in("SC_Code").toString().trimmed();
                       // The null is typed as an integer, which keeps an absent shift distinct
                       // from a shift numbered 0.
                       input.shiftId = c.in("ActiveShiftID").isNull()
                                           ? Value::null(Value::Type::Integer)
                                           : Value(qlonglong(c.in("ActiveShiftID").toInt64()));
                       input.B_Name = trimmedOrNull(c, "B_Name");
                       input.B_Addr = trimmedOrNull(c, "B_Addr");
                       input.B_Tel = trimmedOrNull(c, "B_Tel");
                       input.B_Mobile = trimmedOrNull(c, "B_Mobile");
                       input.B_NationalCode = trimmedOrNull(c, "B_NationalCode");
                       // Lengths are checked before the posting, so a text that is too long is
                       // refused with nothing written. The trimmed text is measured, as that is
                       // what the input carries: with a width of 10, ten letters and two trailing
                       // spaces pass, eleven letters do not. Each col.name must match a parameter
                       // declared above.
                       for (const BuyerColumn& col : BuyerColumns) {
                           if (c.in(col.name).toString().trimmed().size() > col.width) {
                               c.refuse(Answer::BuyerTextTooLong);
                               return;
                           }
                       }
                       const RetailPostResult r = PostRetailInvoice(db, input);
                       if (r.refusal != RetailRefusal::None) {
                           // The return must follow the refusal, or the lines below would go on to
                           // set the outputs and the return value from a refused result.
                           c.refuse(issueAnswer(r.refusal));
                           return;
                       }
                       c.out(QStringLiteral("Sg_NuSanad"), Value(r.sanadNum));
                       c.out(QStringLiteral("R_Nu"), Value(r.R_Nu));
                       // The return value repeats the voucher number; the invoice number is handed
                       // back only through R_Nu.
                       c.setReturn(r.sanadNum);
                   });
