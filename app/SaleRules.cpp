/*
 * Works out the money side of sale lines: tax and duty, profit, unit cost, discounts and unit
 * prices. The arithmetic functions at the top use integers on scaled values and touch no database.
 * The functions that take a connection read rates, purchase prices or stock values through queries
 * and stored procedures, then pass them to that arithmetic. Price lookup goes from the customer's
 * own price to the edition's rule and then to the options in Opt, which must have been read
 * beforehand. The last functions write: they change an item's prices with a history and activity
 * entry, queue a notice per branch, and recompute the lines of a temporary invoice.
 */
#include "app/SaleRules.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::app {

using db::Query;
using db::StoredProc;

namespace {

// Units: Currency counts 10^-4 rial, Quantity 10^-3; their product counts 10^-7 rial.
constexpr std::int64_t kProductScale = Currency::scale * Quantity::scale;

// price x qty to four places.
Currency lineAmount(Currency price, Quantity qty, Rounding mode)
{
    // The product is widened to 128 bits before multiplying, since two scaled 64-bit values can
    // overflow 64 bits. Dividing by Quantity::scale alone leaves the result at four places:
    // 10.0001 x 0.333 is 100001 x 333 = 33300333, which over 1000 rounds Upward to 33301, or
    // 3.3301.
    return Currency::fromScaled(
        divideRounded(__int128(price.scaled()) * qty.scaled(), Quantity::scale, mode));
}

// base x rate / 100, truncated to whole rials.
Currency truncatedPercent(Currency base, Currency rate)
{
    // Both factors carry the Currency scale, so it is divided out twice along with the 100. For a
    // base of 12345 and a rate of 9 the exact value is 1111.05 and the result 1111.
    return Currency::fromWhole(divideRounded(__int128(base.scaled()) * rate.scaled(),
                                             __int128(100) * Currency::scale * Currency::scale,
                                             Rounding::Truncate));
}

// Tax and duty are each truncated on their own from the same base, so their sum can be lower than
// one percentage taken at the combined rate.
TaxDuty taxDutyOn(bool hasTax, Currency taxRate, Currency dutyRate, Currency base)
{
    // A zero tax rate also suppresses the duty, even when dutyRate is not zero.
    if (!hasTax || taxRate.isZero())
        return {};
    return {truncatedPercent(base, taxRate), truncatedPercent(base, dutyRate)};
}

} // namespace

// Gives code outside this unit the same truncation that the tax and duty amounts use, so that
// percentages worked out elsewhere agree with them to the rial.
Currency TruncatedPercentOf(Currency base, Currency rate)
{
    return truncatedPercent(base, rate);
}

// The base keeps its four decimal places: the line amount is rounded upward there, the discount is
// taken off, and only the final percentage is cut to whole rials. With price 11.2, quantity 1, no
// discount and rate 9, the tax is 1.008, so 1.
TaxDuty GoodsLineTaxDuty(bool hasTax, Currency taxRate, Currency dutyRate, Quantity qty,
                         Currency price, Currency discount)
{
    return taxDutyOn(hasTax, taxRate, dutyRate,
                     lineAmount(price, qty, Rounding::Upward) - discount);
}

// Unlike goods, the base itself is cut to whole rials before the percentage is taken. Price 11.2,
// quantity 1 and rate 9 give a base of 11 and 0.99 of tax, so 0 where the goods rule gives 1.
// Merging the two functions would change stored amounts.
TaxDuty ServiceLineTaxDuty(bool hasTax, Currency taxRate, Currency dutyRate, Quantity qty,
                           Currency price, Currency discount)
{
    // The discount is multiplied by Quantity::scale to bring it to the 10^-7 unit of the product,
    // so the subtraction is exact and rounding happens only once, in the next step.
    const __int128 exact =
        __int128(price.scaled()) * qty.scaled() - __int128(discount.scaled()) * Quantity::scale;
    const Currency base =
        Currency::fromWhole(divideRounded(exact, kProductScale, Rounding::Truncate));
    return taxDutyOn(hasTax, taxRate, dutyRate, base);
}

// Sale amount less purchase cost less both deductions; the result is negative for a loss. Quantity
// 1.5 at 1001 is 1501.5, rounded to 1502; a purchase price of 800 costs 1200; with deductions of
// 100 the profit is 202.
Currency LineProfit(Quantity qty, Currency price, Currency lastPurchasePrice, Currency deduction1,
                    Currency deduction2)
{
    // Without a positive purchase price there is no cost to compare with, so the profit is
    // reported as zero rather than as the whole sale amount.
    if (lastPurchasePrice.scaled() <= 0)
        return {};
    const Currency amount = Currency::fromWhole(divideRounded(
        __int128(price.scaled()) * qty.scaled(), kProductScale, Rounding::HalfAwayFromZero));
    return amount - lineAmount(lastPurchasePrice, qty, Rounding::Upward) -
           (deduction1 + deduction2);
}

// Divides a stock value by its quantity into whole rials, with halves going to the even number:
// 1000 over 3 gives 333, and 5 over 2 gives 2.
Currency UnitCostOf(Currency stockValue, Quantity qty)
{
    // A zero or negative value is handed back undivided, whatever the quantity. A positive value
    // with quantity zero gives zero, which also keeps the division below from having a zero
    // divisor.
    if (stockValue.scaled() <= 0 || qty.scaled() == 0)
        return stockValue.scaled() > 0 ? Currency() : stockValue;
    // value (10^-4) / qty (10^-3) in whole rials.
    const __int128 num = __int128(stockValue.scaled()) * Quantity::scale;
    // The value's 10^-4 and the quantity's 10^-3 are cancelled by multiplying each side by the
    // other's scale. For 1000 over 3 this is 10^10 over 3 x 10^7, or 333.33.
    const __int128 den = __int128(qty.scaled()) * Currency::scale;
    // For a negative quantity the sign is moved outside, so divideRounded works on positive
    // numbers and the rounding mirrors the positive case: 5 over -2 gives -2.
    if (den < 0)
        return Currency::fromWhole(-divideRounded(num, -den, Rounding::HalfToEven));
    return Currency::fromWhole(divideRounded(num, den, Rounding::HalfToEven));
}

namespace {

// Shared by goods and services. The columns are read by position, so `sql` must select the tax
// flag, the tax rate and the duty rate in that order and name its parameter :K. With no matching
// row hasTax stays false and both outputs are set to zero, so a caller's earlier amounts do not
// survive.
void taxAmountsOf(db::Connection& c, const QString& sql, const QString& code, Quantity qty,
                  Currency price, Currency discount, bool service, Currency& tax, Currency& duty)
{
    Query q(c, sql);
    q.bind(QStringLiteral("K"), code);
    bool hasTax = false;
    Currency taxRate, dutyRate;
    if (q.first()) {
        hasTax = q.at(0).toInt() == 1;
        taxRate = q.at(1).toCurrency();
        dutyRate = q.at(2).toCurrency();
    }
    const TaxDuty td = service ? ServiceLineTaxDuty(hasTax, taxRate, dutyRate, qty, price, discount)
                               : GoodsLineTaxDuty(hasTax, taxRate, dutyRate, qty, price, discount);
    tax = td.tax;
    duty = td.duty;
}

} // namespace

void KalaTaxAmounts(db::Connection& c, const QString& K_Code, Quantity qty, Currency price,
                    Currency discount, Currency& tax, Currency& duty)
{
    taxAmountsOf(c,
                 QStringLiteral("SELECT HasTax, TaxRate, DutyRate FROM KalaId WHERE K_Code = :K"),
                 K_Code, qty, price, discount, false, tax, duty);
}

void ServiceTaxAmounts(db::Connection& c, const QString& KS_Code, Quantity qty, Currency price,
                       Currency discount, Currency& tax, Currency& duty)
{
    taxAmountsOf(c,
                 QStringLiteral("SELECT Ks_HasTax, Ks_TaxRate, Ks_DutyRate FROM KalaS WHERE "
                                "KS_Code = :K"),
                 KS_Code, qty, price, discount, true, tax, duty);
}

// The discount is worked out by the database function CalcRetailTakhfif; nothing is rounded or
// limited here, and a database error goes to the caller.
Currency RetailDiscountOf(db::Connection& c, const QString& K_Code, Currency price, Quantity qty)
{
    return Query::scalar(c, QStringLiteral("SELECT CalcRetailTakhfif(:K, :P, :Q)"),
                         {{QStringLiteral("K"), K_Code},
                          {QStringLiteral("P"), price},
                          {QStringLiteral("Q"), qty}})
        .toCurrency();
}

// Zero means that the customer has no price of their own: a database error, after its message, and
// a zero or negative answer all come back as zero. SetQueryLinePrices relies on this to go on to
// its other price sources.
Currency PriceForCustomer(db::Connection& c, const QString& personCode, const QString& K_Code)
{
    StoredProc sp(c, QStringLiteral("CalcPriceForGuy;1"));
    sp.param(QStringLiteral("GuyCode")) = personCode;
    sp.param(QStringLiteral("KalaCode")) = K_Code;
    sp.param(QStringLiteral("RetValue")).setOutput();
    try {
        sp.execProc();
    } catch (const db::DbError&) {
        ShowInfoMessage(RuleTexts::DatabaseError);
        return {};
    }
    const Currency v = sp.param(QStringLiteral("RetValue")).asCurrency();
    return v.scaled() > 0 ? v : Currency();
}

// Asks Usp_KalaRate for the price of an item for an account. Any standard exception is swallowed
// and gives zero, so callers cannot tell a failure from a missing rate; GetKalaRowInfo then falls
// back to the last prices.
Currency GetKalaRate(db::Connection& c, const QString& K_Code, const QString& accountCode,
                     int invoiceKind)
{
    // The position in this array is the invoiceKind, so 2 sends "bfo". Reordering the entries
    // would ask for the wrong rate. A kind outside 0 to 3 sends an empty text, and the SUNDAL
    // edition sends "foR" whatever the kind.
    static const char* const kinds[] = {"fo", "kh", "bfo", "bkh"};
    QString kind;
    if (IsEdition("SUNDAL"))
        kind = QStringLiteral("foR");
    else if (invoiceKind >= 0 && invoiceKind <= 3)
        kind = QString::fromLatin1(kinds[invoiceKind]);
    StoredProc sp(c, QStringLiteral("Usp_KalaRate;1"));
    sp.param(QStringLiteral("K_Code")) = K_Code;
    // An empty account goes to the procedure as a typed null, not as an empty text.
    sp.param(QStringLiteral("AccHesab")) =
        accountCode.isEmpty() ? db::Value::null(db::Value::Type::Text) : db::Value(accountCode);
    sp.param(QStringLiteral("SK_Price")).setOutput();
    sp.param(QStringLiteral("F_Kind")) = kind;
    try {
        sp.execProc();
    } catch (const std::exception&) {
        return {};
    }
    return sp.param(QStringLiteral("SK_Price")).asCurrency();
}

// The procedure delivers the purchase price as its integer return value, hence whole rials, and it
// can be read only after execProc. A return of zero or less makes LineProfit answer zero. Errors
// are not caught here.
Currency KalaRowProfit(db::Connection& c, const QString& K_Code, Quantity qty, Currency price,
                       const QDate& date, Currency deduction1, Currency deduction2)
{
    StoredProc sp(c, QStringLiteral("LastPr_KhAtDate;1"));
    sp.param(QStringLiteral("K_Code")) = K_Code;
    sp.param(QStringLiteral("T_Code")) = db::Value::null(db::Value::Type::Text);
    sp.param(QStringLiteral("AtDate")) = date;
    sp.execProc();
    return LineProfit(qty, price, Currency::fromWhole(sp.returnValue()), deduction1, deduction2);
}

// The procedure answers with a value for the whole quantity as of now, and UnitCostOf divides it
// by that same quantity. An empty code gives zero without touching the database.
Currency KalaUnitCost(db::Connection& c, const QString& K_Code, Quantity qty)
{
    if (K_Code.isEmpty())
        return {};
    StoredProc sp(c, QStringLiteral("usp_SK_Arzesh;1"));
    sp.param(QStringLiteral("K_Code")) = K_Code;
    sp.param(QStringLiteral("K_Qty")) = qty;
    sp.param(QStringLiteral("Fo_Date")) = Clock::now();
    sp.param(QStringLiteral("K_Arzesh")).setOutput();
    sp.execProc();
    return UnitCostOf(sp.param(QStringLiteral("K_Arzesh")).asCurrency(), qty);
}

// Fills `info` for one item in one store. It returns false, leaving `info` untouched, when the
// item has no Inventory row for A_Code or is not active in KalaId.
bool GetKalaRowInfo(db::Connection& c, const QString& A_Code, const QString& K_Code,
                    const QString& accountCode, int invoiceKind, TKalaRowInfo& info)
{
    Query q(c, QStringLiteral(
                   "SELECT CASE WhichKalaName() WHEN 'KN' THEN K.K_Name1 WHEN 'FN' THEN "
                   "KalaFullName(K.K_Code) END AS K_Name, I.Mojodi, COALESCE(K.K_NuInBox, 0) AS "
                   "K_NuInBox, K.K_Thickness, I.L_P_Kharid, I.L_P_Forosh, K.K_PrKH, K.K_PrFo, "
                   "K.Point_Flag, K.Serial_Flag, K.Exp_Flag, K.Model_Flag, K.K_HasDimension FROM "
                   "Inventory I JOIN KalaId K ON K.K_Code = I.K_Code WHERE I.A_Code = :A AND "
                   "I.K_Code = :K AND K.Active = 1"));
    q.bind(QStringLiteral("A"), A_Code).bind(QStringLiteral("K"), K_Code);
    if (!q.first())
        return false;
    info.Name = q[u"K_Name"].toString();
    info.Stock = q[u"Mojodi"].toQuantity();
    info.NuInBox = q[u"K_NuInBox"].toQuantity();
    info.Thickness = q[u"K_Thickness"].toQuantity();
    // Both last prices are kept in locals because they are needed twice: for the fields below
    // unless the "LI" option puts list prices there, and for the UnitPrice fallback after the
    // query is closed. That fallback uses the Inventory prices even under "LI".
    const Currency lastKharid = q[u"L_P_Kharid"].toCurrency();
    const Currency lastForosh = q[u"L_P_Forosh"].toCurrency();
    const bool listPrices = Opt.Fo_DefPriceList == u"LI";
    info.LastPurchasePrice = listPrices ? q[u"K_PrKH"].toCurrency() : lastKharid;
    info.LastSalePrice = listPrices ? q[u"K_PrFo"].toCurrency() : lastForosh;
    info.PointFlag = q[u"Point_Flag"].toInt() == 1;
    info.SerialFlag = q[u"Serial_Flag"].toInt() == 1;
    info.ExpFlag = q[u"Exp_Flag"].toInt() == 1;
    info.ModelFlag = q[u"Model_Flag"].toInt() == 1;
    info.HasDimension = q[u"K_HasDimension"].toInt() == 1;
    q.close();
    // The rate stays zero without an account, and GetKalaRate also gives zero on failure; either
    // way UnitPrice comes from the last sale price for sales and sale returns, and from the last
    // purchase price for other kinds.
    Currency rate;
    if (!accountCode.isEmpty())
        rate = GetKalaRate(c, K_Code, accountCode, invoiceKind);
    if (!rate.isZero())
        info.UnitPrice = rate;
    else
        info.UnitPrice =
            (invoiceKind == IK_Sale || invoiceKind == IK_SaleReturn) ? lastForosh : lastKharid;
    return true;
}

namespace {

// The KalaId column a price field name or list code stands for; empty for none.
QString columnOfPriceField(const QString& field)
{
    if (field == u"List_PrFo")
        return QStringLiteral("K_PrFo");
    if (field == u"List_PrRe")
        return QStringLiteral("K_PrRe");
    if (field == u"P_Fo2" || field == u"P_Fo3" || field == u"P_Fo4" || field == u"P_Fo5")
        return field;
    return {};
}

} // namespace

// Sets the price of each line from the first rule that applies: the customer's own price if
// customerGroup is not zero, then the edition's rule, then Fo_DefKindKalaPrice. `priceField`
// counts only in the TAVRIK edition, and `invoiceKind` only for the "LA" option.
void SetQueryLinePrices(db::Connection& c, QList<TLinePrice>& lines, const QString& customerCode,
                        const QString& priceField, int customerGroup, int invoiceKind)
{
    for (TLinePrice& line : lines) {
        if (customerGroup != 0) {
            const Currency own = PriceForCustomer(c, customerCode, line.K_Code);
            if (own.scaled() > 0) {
                line.Price = own;
                continue;
            }
        }
        Query q(c, QStringLiteral("SELECT K_PrFo, K_PrRe, P_Fo2, P_Fo3, P_Fo4, P_Fo5 FROM KalaId "
                                  "WHERE K_Code = :K"));
        q.bind(QStringLiteral("K"), line.K_Code);
        const bool found = q.first();
        // An item missing from KalaId yields zero here. The names asked for must be among the
        // columns selected above, including those columnOfPriceField returns.
        auto col = [&](const QString& name) { return found ? q[name].toCurrency() : Currency(); };
        Currency price;
        if (IsEdition("SUNDAL")) {
            price = col(QStringLiteral("K_PrRe"));
        } else if (IsEdition("TAVRIK")) {
            const QString column = columnOfPriceField(priceField);
            price = column.isEmpty() ? Currency() : col(column);
        } else if (Opt.Fo_DefKindKalaPrice == u"LA") {
            q.close();
            price = GetKalaRate(c, line.K_Code, customerCode, invoiceKind);
        } else if (Opt.Fo_DefKindKalaPrice == u"LI") {
            // The two-digit codes map to a column by their last digit: "03" reads P_Fo3. An
            // unlisted value leaves the price zero.
            const QString v = Opt.Fo_DefValueKalaPrice;
            if (v == u"RE")
                price = col(QStringLiteral("K_PrRe"));
            else if (v == u"FO")
                price = col(QStringLiteral("K_PrFo"));
            else if (v == u"02" || v == u"03" || v == u"04" || v == u"05")
                price = col(QStringLiteral("P_Fo") + v.right(1));
        }
        // Written even when no rule matched, so a price the line held before is replaced by zero.
        line.Price = price;
    }
}

namespace {

// The old prices are matched to the parameters by position, in the column order of the SELECT in
// UpdateKalaPrices; the three lists must change together. A database error is logged and shown but
// not passed on, because the new prices are already in place by then.
void writePriceHistory(db::Connection& c, const QString& K_Code, const QString& user,
                       const Currency (&old)[7])
{
    static const char* const names[] = {"OldPrKh", "OldPrFo", "OldPrRe", "OldPrF2",
                                        "OldPrF3", "OldPrF4", "OldPrF5"};
    StoredProc sp(c, QStringLiteral("Pr_HistoryLog"));
    sp.param(QStringLiteral("K_Code")) = K_Code;
    sp.param(QStringLiteral("UCode")) = user;
    for (int i = 0; i < 7; ++i)
        sp.param(QString::fromLatin1(names[i])) = old[i];
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        LogFormError(QStringLiteral("FDM1"), e);
        ShowInfoMessage(RuleTexts::PriceHistoryFailed + e.message());
    }
}

// A database error is only logged, so a missing activity entry does not turn a completed price
// change into a failure. A user code that is not a number is sent as 0.
void writeActivity(db::Connection& c, const QString& user, const QString& K_Code,
                   const QString& desc)
{
    StoredProc sp(c, QStringLiteral("N_UserActivity;1"));
    sp.param(QStringLiteral("UserID")) = user.toInt();
    sp.param(QStringLiteral("Ac_Kind")) = 2;
    sp.param(QStringLiteral("Ac_Desc")) = desc;
    sp.param(QStringLiteral("Ref_Nu")) = K_Code;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        LogFormError(QStringLiteral("FDM1"), e);
    }
}

} // namespace

// Changes all seven prices through UpdateKPriceByOne, then records the old ones and the activity.
// False means that the procedure refused with a negative return value, which is shown to the user,
// or that an exception was caught and logged.
bool UpdateKalaPrices(db::Connection& c, const QString& K_Code, Currency newPrKh, Currency newPrFo,
                      Currency newPrRe, Currency newPrF2, Currency newPrF3, Currency newPrF4,
                      Currency newPrF5)
{
    try {
        // The old prices have to be read before the procedure overwrites them, and the inner block
        // ends the query before the procedure runs.
        Currency old[7];
        {
            Query q(c, QStringLiteral("SELECT K_PrKH, K_PrFo, K_PrRe, P_Fo2, P_Fo3, P_Fo4, P_Fo5 "
                                      "FROM KalaId WHERE K_Code = :K"));
            q.bind(QStringLiteral("K"), K_Code);
            if (q.first())
                for (int i = 0; i < 7; ++i)
                    old[i] = q.at(i).toCurrency();
        }
        const QString user = ActiveUserCode;
        StoredProc sp(c, QStringLiteral("UpdateKPriceByOne;1"));
        sp.param(QStringLiteral("UserCode")) = user;
        sp.param(QStringLiteral("K_Code")) = K_Code;
        sp.param(QStringLiteral("NewPrKh")) = newPrKh;
        sp.param(QStringLiteral("NewPrFo")) = newPrFo;
        sp.param(QStringLiteral("NewPrRe")) = newPrRe;
        sp.param(QStringLiteral("NewPrF2")) = newPrF2;
        sp.param(QStringLiteral("NewPrF3")) = newPrF3;
        sp.param(QStringLiteral("NewPrF4")) = newPrF4;
        sp.param(QStringLiteral("NewPrF5")) = newPrF5;
        sp.execProc();
        if (sp.returnValue() < 0) {
            ShowInfoMessage(RuleTexts::PriceChangeFailed);
            return false;
        }
        writePriceHistory(c, K_Code, user, old);
        if (!user.isEmpty())
            writeActivity(c, user, K_Code,
                          RuleTexts::PriceChangeActivity + newPrRe.toString() +
                              QStringLiteral(",NewPO=") + newPrFo.toString());
        return true;
    } catch (const std::exception& e) {
        try {
            LogFormError(RuleTexts::GeneralUnit, e);
        } catch (const std::exception&) {
            // The log could not be written; the answer stays false.
        }
        return false;
    }
}

// Adds one row per entry in branch.Branch with a single statement, so without branches nothing is
// written. Errors go to the caller.
void NotifyBranchesKalaEdited(db::Connection& c, const QString& K_Code)
{
    Query(c, QStringLiteral("INSERT INTO branch.CntEdObject (BrCode, EdtKind, ObjKind, ObjCode) "
                            "SELECT BrCode, 'Edt', 'Kala', :K FROM branch.Branch"))
        .bind(QStringLiteral("K"), K_Code)
        .exec();
}

namespace {

struct TmpLine
{
    std::int64_t rowId;
    QString code;
    Quantity qty;
    Currency price;
    Currency discount;
};

// Reads all goods lines into memory first, so the callers can update TmpDFactor without an open
// query on it. Discounts are rounded to whole rials on the way, 150.5 becoming 151, and both
// recalculations use that rounded figure.
QList<TmpLine> goodsLines(db::Connection& c, std::int64_t id)
{
    Query q(c, QStringLiteral("SELECT RowID, K_Code, K_Qty1, Price, Takhfif FROM TmpDFactor WHERE "
                              "Id = :Id AND K_Kind = 'F' ORDER BY RowID"));
    q.bind(QStringLiteral("Id"), id).exec();
    QList<TmpLine> lines;
    while (q.next())
        lines.append({q.at(0).toInt64(), q.at(1).toString(), q.at(2).toQuantity(),
                      q.at(3).toCurrency(),
                      q.at(4).toCurrency().rounded(0, Rounding::HalfAwayFromZero)});
    return lines;
}

} // namespace

// Rewrites K_Profit on the goods lines, with the line discount as the only deduction. No
// transaction is opened here, so an error part way stops the loop and it is up to the caller
// whether earlier updates stand.
void RecalcTmpFactorProfit(db::Connection& c, std::int64_t tmpFactorId)
{
    // Taken once, so that all lines use purchase prices of the same day even if midnight passes
    // during the loop.
    const QDate today = Clock::today();
    for (const TmpLine& l : goodsLines(c, tmpFactorId)) {
        const Currency profit =
            KalaRowProfit(c, l.code, l.qty, l.price, today, l.discount, Currency());
        Query(c,
              QStringLiteral("UPDATE TmpDFactor SET K_Profit = :P WHERE Id = :Id AND RowID = :R"))
            .bind(QStringLiteral("P"), profit)
            .bind(QStringLiteral("Id"), tmpFactorId)
            .bind(QStringLiteral("R"), l.rowId)
            .exec();
    }
}

// Applies the goods rule with the rates KalaId holds now, not those in force when the line was
// entered. Lines of untaxed items get zeros written, which clears earlier amounts.
void RecalcTmpFactorTaxDuty(db::Connection& c, std::int64_t tmpFactorId)
{
    for (const TmpLine& l : goodsLines(c, tmpFactorId)) {
        Currency tax, duty;
        KalaTaxAmounts(c, l.code, l.qty, l.price, l.discount, tax, duty);
        Query(c, QStringLiteral("UPDATE TmpDFactor SET K_Tax = :T, K_Duty = :D WHERE Id = :Id AND "
                                "RowID = :R"))
            .bind(QStringLiteral("T"), tax)
            .bind(QStringLiteral("D"), duty)
            .bind(QStringLiteral("Id"), tmpFactorId)
            .bind(QStringLiteral("R"), l.rowId)
            .exec();
    }
}

} // namespace tavrik::app
