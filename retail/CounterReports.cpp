/*
 * Builds the read side of the counter's reports: received payments and refunds of a cashier's day,
 * payment details, work reports, returns and the stock of a warehouse. The list functions run
 * nothing; they return a GridSource holding SQL fragments, named parameters and columns, while the
 * sum and row functions take a connection and run their query at once. A selection passes through
 * a small parameter helper and, for work reports, a condition helper, so that a list and its sums
 * choose rows by the same placeholders. The placeholder names are therefore a contract between the
 * SQL text and the helper that binds them, and have to be changed on both sides together.
 */
#include "retail/CounterReports.h"

#include "common/MoneyText.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

namespace tavrik::retail {

using db::Query;
using db::SqlFragment;
using db::Value;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;

namespace {

// Shortens the column tables below. The flags are positional, in the order notNull, summed,
// visible, so a hidden column that is neither required nor summed ends in three times false.
// Searchability is derived and not passed: a text column can be searched while it is visible, and
// ReturnsList switches it off again for a computed one.
GridColumn col(const char* name, const QString& title, SqlFragment expr, ColumnKind kind,
               bool notNull = false, bool summed = false, bool visible = true, int width = 100)
{
    GridColumn c = GridColumn::of(name, title, expr, kind, notNull);
    c.summed = summed;
    c.visible = visible;
    c.width = width;
    c.searchable = kind == ColumnKind::Text && visible;
    return c;
}

using Params = std::vector<std::pair<QString, Value>>;

// The three names serve the cash list, the other-payments list, the refund list and both totals. A
// statement that takes this set has to contain :Chr, :Ch and :Day.
Params receivedParams(const ReceivedSelection& s)
{
    return {{QStringLiteral("Chr"), s.cashierCode},
            {QStringLiteral("Ch"), s.cashCode},
            {QStringLiteral("Day"), s.day}};
}

// Reads the first field of the first row, so the statement must select its sum first. A SUM
// without GROUP BY gives one row even when nothing matches, with NULL in it; the empty Currency is
// the answer only when there is no row at all.
Currency sumOf(db::Connection& c, const QString& sql, const Params& params)
{
    Query q(c, sql);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    return q.first() ? q.at(0).toCurrency() : Currency();
}

} // namespace

QString MoneyMemo(Currency amount)
{
    return MoneyTextRial(amount);
}

// ---- received payments ------------------------------------------------------------------------

GridSource ReceivedCashList(const ReceivedSelection& s)
{
    GridSource g;
    // One row per account of the cash payments (PV_kind 0). A group has no row id of its own, so
    // the smallest RowId in it serves as the key; a payment belongs to one account's group, so two
    // groups cannot share it. The LEFT JOIN keeps payments whose account has no name row. PV_Desc
    // is the number of payments here, not a description: three payments of 100 on one account show
    // as 3 and 300.
    g.from = "(SELECT MIN(V.RowId) AS GKey, V.PV_DtAcc, LTRIM(A.Acc_Name) AS Name, "
             "SUM(V.PV_Price) AS PV_Price, COUNT(*) AS PV_Desc FROM Pos_Vajh V JOIN H_Retail H "
             "ON H.R_Id = V.R_Id LEFT JOIN Accounting_Code A ON A.Acc_Code = V.PV_DtAcc WHERE "
             "V.PV_kind = 0 AND H.Cashier_Code = :Chr AND H.Cash_Code = :Ch AND H.R_FDate = :Day "
             "GROUP BY V.PV_DtAcc, A.Acc_Name) G";
    g.key = "G.GKey";
    g.params = receivedParams(s);
    g.columns = {
        col("PV_Desc", QStringLiteral("تعداد فقره"), "G.PV_Desc", ColumnKind::Integer, true),
        col("PV_Price", QStringLiteral("مبلغ نقدي"), "G.PV_Price", ColumnKind::Money, true, true),
        col("Name", QStringLiteral("نام صندوق"), "G.Name", ColumnKind::Text, false, false, true,
            200),
        col("PV_DtAcc", QStringLiteral("حساب"), "G.PV_DtAcc", ColumnKind::Text, false, false,
            false),
    };
    return g;
}

// The counterpart of the cash list: the kinds other than 0, one row per payment and not grouped,
// because cheque number, bank and date belong to the single payment. The payment's own RowId can
// be the key.
GridSource ReceivedOtherList(const ReceivedSelection& s)
{
    GridSource g;
    g.from = "Pos_Vajh V JOIN H_Retail H ON H.R_Id = V.R_Id";
    // Cashier, cash desk and day are those of the invoice, not of the payment, which is why
    // H_Retail is joined. A payment without a matching invoice does not appear.
    g.where = "V.PV_kind <> 0 AND H.Cashier_Code = :Chr AND H.Cash_Code = :Ch AND H.R_FDate = :Day";
    g.key = "V.RowId";
    g.params = receivedParams(s);
    g.columns = {
        col("PV_Desc", QStringLiteral("شرح"), "V.PV_Desc", ColumnKind::Text, false, false, true,
            180),
        col("PV_Price", QStringLiteral("مبلغ"), "V.PV_Price", ColumnKind::Money, true, true),
        col("PV_Jary", QStringLiteral("شماره حساب"), "V.PV_Jary", ColumnKind::Text),
        col("PV_Place", QStringLiteral("نام بانك"), "V.PV_Place", ColumnKind::Text),
        col("PV_Serial", QStringLiteral("شماره چك"), "V.PV_Serial", ColumnKind::Text),
        col("Sh_Date", QStringLiteral("تاريخ چك"), "V.PV_Date", ColumnKind::Date),
        col("PV_kind", QStringLiteral("نوع"), "V.PV_kind", ColumnKind::Integer, true, false, false),
        col("PV_DtAcc", QStringLiteral("حساب"), "V.PV_DtAcc", ColumnKind::Text, false, false,
            false),
    };
    return g;
}

GridSource RefundList(const ReceivedSelection& s)
{
    GridSource g;
    // Grouped and keyed like the cash list, but the refund row carries its own cashier, cash desk
    // and day, so no document is joined. There is no condition on a kind: the refunds of that
    // cashier, desk and day all count.
    g.from = "(SELECT MIN(P.RowId) AS GKey, P.PBV_DtAcc, LTRIM(A.Acc_Name) AS Name, "
             "SUM(P.PBV_Price) AS PBV_Price, COUNT(*) AS PBV_Desc FROM Pos_BVajh P LEFT JOIN "
             "Accounting_Code A ON A.Acc_Code = P.PBV_DtAcc WHERE P.PBV_Cashier_Code = :Chr AND "
             "P.PBV_Cash_Code = :Ch AND P.PBV_ShDate = :Day GROUP BY P.PBV_DtAcc, A.Acc_Name) G";
    g.key = "G.GKey";
    g.params = receivedParams(s);
    g.columns = {
        col("PBV_Desc", QStringLiteral("تعداد فقره"), "G.PBV_Desc", ColumnKind::Integer, true),
        col("PBV_Price", QStringLiteral("مبلغ نقدي"), "G.PBV_Price", ColumnKind::Money, true, true),
        col("Name", QStringLiteral("نام صندوق"), "G.Name", ColumnKind::Text, false, false, true,
            200),
        col("PBV_DtAcc", QStringLiteral("حساب"), "G.PBV_DtAcc", ColumnKind::Text, false, false,
            false),
    };
    return g;
}

ReceivedTotals ComputeReceivedTotals(db::Connection& c, const ReceivedSelection& s,
                                     Currency invoicesTotal)
{
    ReceivedTotals t;
    const Params p = receivedParams(s);
    // No PV_kind condition, so this covers what the cash list and the other-payments list show
    // separately.
    t.received = sumOf(c,
                       QStringLiteral("SELECT SUM(V.PV_Price) FROM Pos_Vajh V JOIN H_Retail H ON "
                                      "H.R_Id = V.R_Id WHERE H.Cashier_Code = :Chr AND "
                                      "H.Cash_Code = :Ch AND H.R_FDate = :Day"),
                       p);
    t.refunds = sumOf(c,
                      QStringLiteral("SELECT SUM(P.PBV_Price) FROM Pos_BVajh P WHERE "
                                     "P.PBV_Cashier_Code = :Chr AND P.PBV_Cash_Code = :Ch AND "
                                     "P.PBV_ShDate = :Day"),
                      p);
    // Worked through: invoices 1000, received 700, refunds 100 give getVajh 600 and mande 1000 -
    // 100 - 600 = 300. The refunds cancel out of mande, which equals invoices less received; a
    // change to getVajh alone would break that.
    t.getVajh = t.received - t.refunds;
    t.mande = invoicesTotal - t.refunds - t.getVajh;
    return t;
}

// Builds the condition and its parameters side by side. Shift and day are optional, and each is
// tested once for the parameter and once for the SQL text; the two tests must agree, or a
// placeholder is left without a value or a value without a placeholder.
PaymentDetailStatement PaymentDetailStatementOf(const PaymentDetailSelection& s)
{
    PaymentDetailStatement d;
    // A day text that is not a valid solar date, an empty one included, does not give an empty
    // list: it switches the condition from the day to the rows still marked open (iS_Paid = 0 for
    // payments, iS_Waste = 0 for refunds).
    const bool byDay = IsValidSolarDateText(s.day);
    d.params = {{QStringLiteral("Chr"), s.cashierCode},
                {QStringLiteral("Ch"), s.cashCode},
                {QStringLiteral("Acc"), s.account}};
    // Shift 0 means no restriction by shift.
    if (s.shiftId != 0)
        d.params.emplace_back(QStringLiteral("Sh"), s.shiftId);
    if (byDay)
        d.params.emplace_back(QStringLiteral("Day"), s.day);
    // 'N' selects cash payments received; any other kind falls to the refunds. For payments the
    // shift, day and paid mark come from the invoice, for refunds from the refund row itself.
    if (s.kind == 'N') {
        d.from = "Pos_Vajh V JOIN H_Retail H ON H.R_Id = V.R_Id";
        d.key = "V.RowId";
        d.where =
            SqlFragment("V.PV_kind = 0 AND V.PV_DtAcc = :Acc AND H.Cashier_Code = :Chr AND "
                        "H.Cash_Code = :Ch") +
            (s.shiftId != 0 ? SqlFragment(" AND H.PSh_ID = :Sh") : SqlFragment()) +
            (byDay ? SqlFragment(" AND H.R_FDate = :Day") : SqlFragment(" AND H.iS_Paid = 0"));
    } else {
        // The refund table takes the alias V as well, so the key reads the same in both branches.
        d.from = "Pos_BVajh V";
        d.key = "V.RowId";
        d.where =
            SqlFragment("V.PBV_DtAcc = :Acc AND V.PBV_Cashier_Code = :Chr AND "
                        "V.PBV_Cash_Code = :Ch") +
            (s.shiftId != 0 ? SqlFragment(" AND V.PSh_ID = :Sh") : SqlFragment()) +
            (byDay ? SqlFragment(" AND V.PBV_ShDate = :Day") : SqlFragment(" AND V.iS_Waste = 0"));
    }
    return d;
}

GridSource PaymentDetailList(const PaymentDetailSelection& s)
{
    const PaymentDetailStatement d = PaymentDetailStatementOf(s);
    GridSource g;
    g.from = d.from;
    g.where = d.where;
    g.key = d.key;
    g.params = d.params;
    // Both branches give their columns the same names, PDesc, ShDate and Price, over different
    // fields, so whoever reads the grid by column name need not know the kind. The test must match
    // the one in PaymentDetailStatementOf, since the expressions use that branch's table.
    if (s.kind == 'N')
        g.columns = {
            col("PDesc", QStringLiteral("شرح"), "V.PV_Desc", ColumnKind::Text, false, false, true,
                220),
            col("ShDate", QStringLiteral("تاربخ"), "V.PV_ShDate", ColumnKind::Text),
            col("Price", QStringLiteral("مبلغ"), "V.PV_Price", ColumnKind::Money, true, true),
        };
    else
        g.columns = {
            col("PDesc", QStringLiteral("شرح"), "V.PBV_Desc", ColumnKind::Text, false, false, true,
                220),
            col("ShDate", QStringLiteral("تاربخ"), "V.PBV_ShDate", ColumnKind::Text),
            col("Price", QStringLiteral("مبلغ"), "V.PBV_Price", ColumnKind::Money, true, true),
        };
    return g;
}

// ---- work reports -----------------------------------------------------------------------------

SqlFragment WorkCondition(WorkKind k)
{
    // The dates form a half-open interval, so a time of day within R_Date does no harm: for one
    // day, D1 is that day and D2 the next, and 23:59 still falls inside. The text refers only to
    // the alias Hr, which lets WorkList use it with joins and LoadWorkSums without.
    switch (k) {
    case WorkKind::Cashier:
        return "Hr.Cashier_Code = :Chr AND Hr.R_Date >= :D1 AND Hr.R_Date < :D2";
    case WorkKind::Station:
        return "Hr.Cash_Code = :Ch AND Hr.R_Date >= :D1 AND Hr.R_Date < :D2";
    case WorkKind::Daily:
    case WorkKind::Range:
        break;
    }
    // Daily and Range share this condition on both cash desk and cashier; they differ only in the
    // D2 that workParams gives.
    return "Hr.Cash_Code = :Ch AND Hr.Cashier_Code = :Chr AND Hr.R_Date >= :D1 AND "
           "Hr.R_Date < :D2";
}

namespace {

// Binds exactly the placeholders that WorkCondition names for the same kind; the two must change
// together.
Params workParams(const WorkSelection& s)
{
    // Only a range reads `to`; for the other kinds the report covers the single day `from`.
    const QDate last = s.kind == WorkKind::Range ? s.to : s.from;
    Params p;
    // The station condition has no :Chr and the cashier condition no :Ch, so each is left out
    // where its placeholder is missing.
    if (s.kind != WorkKind::Station)
        p.emplace_back(QStringLiteral("Chr"), s.cashierCode);
    if (s.kind != WorkKind::Cashier)
        p.emplace_back(QStringLiteral("Ch"), s.cashCode);
    // D2 is the day after the last one: 1 to 3 May gives D1 = 1 May and D2 = 4 May. An invalid
    // last day gives D2 = D1, an interval that holds nothing.
    p.emplace_back(QStringLiteral("D1"), s.from);
    // A range whose end lies before its start selects nothing.
    p.emplace_back(QStringLiteral("D2"), last.isValid() ? last.addDays(1) : s.from);
    return p;
}

} // namespace

db::SqlFragment PaidCondition(PaidState p)
{
    // For All the fragment is empty, and a caller that joins it with AND has to test for that
    // first, as LoadWorkSums does.
    switch (p) {
    case PaidState::Settled:
        return "Hr.IS_Paid = 1";
    case PaidState::Unsettled:
        return "Hr.IS_Paid = 0";
    case PaidState::All:
        break;
    }
    return {};
}

GridSource WorkList(const WorkSelection& s)
{
    GridSource g;
    switch (s.kind) {
    case WorkKind::Station:
        g.from = "H_Retail Hr LEFT JOIN Accounting_Code Ac ON Ac.Acc_Code = Hr.Debit_AccCode LEFT "
                 "JOIN Cashier Cr ON Cr.Chr_Code = Hr.Cashier_Code";
        break;
    case WorkKind::Cashier:
        g.from = "H_Retail Hr LEFT JOIN Accounting_Code Ac ON Ac.Acc_Code = Hr.Debit_AccCode LEFT "
                 "JOIN Cash Cs ON Cs.Ch_Code = Hr.Cash_Code";
        break;
    case WorkKind::Daily:
    case WorkKind::Range:
        g.from = "H_Retail Hr LEFT JOIN Accounting_Code Ac ON Ac.Acc_Code = Hr.Debit_AccCode";
        break;
    }
    g.where = WorkCondition(s.kind);
    g.key = "Hr.R_Nu";
    g.params = workParams(s);
    const bool range = s.kind == WorkKind::Range;
    // The total is goods, tax and additions less both discounts and the deductions: 1000 + 90 + 10
    // - (50 + 30 + 20) = 1000. Tot_Takhfif joins the same two discounts into one column, here 80.
    // The kind changes only titles in this table, not expressions.
    g.columns = {
        col("Tot_Price", QStringLiteral("جمع مبلغ"),
            "(Hr.SumPrice + Hr.Sum_Tax + Hr.Tot_Af) - (Hr.UnTakhfif + Hr.SumTakhfif + Hr.Tot_Ka)",
            ColumnKind::Money, true, true),
        col("Tot_Ka", range ? QStringLiteral("کاهنده") : QStringLiteral("کسورات"), "Hr.Tot_Ka",
            ColumnKind::Money, true, true),
        col("Tot_Af", range ? QStringLiteral("افزاينده") : QStringLiteral("اضافات"), "Hr.Tot_Af",
            ColumnKind::Money, true, true),
        col("Sum_Tax", QStringLiteral("ماليات"), "Hr.Sum_Tax", ColumnKind::Money, true, true),
        col("Tot_Takhfif", QStringLiteral("تخفيف"), "Hr.UnTakhfif + Hr.SumTakhfif",
            ColumnKind::Money, true, true),
        col("SumPrice",
            s.kind == WorkKind::Station ? QStringLiteral("مبلغ کالاها") : QStringLiteral("مبلغ"),
            "Hr.SumPrice", ColumnKind::Money, true, true),
        col("Acc_Name", QStringLiteral("نام خريدار"), "TRIM(Ac.Acc_Name)", ColumnKind::Text, false,
            false, true, 260),
        col("R_FDate", QStringLiteral("تاريخ"), "Hr.R_FDate", ColumnKind::Text),
        col("R_Nu", QStringLiteral("ش.توالي"), "Hr.R_Nu", ColumnKind::Integer, true),
        col("R_NuOnDAte", QStringLiteral("ش.فاکتور"), "Hr.R_NuOnDAte", ColumnKind::Integer),
    };
    // Cr is joined for this kind only; in another list this column would name an unknown alias.
    if (s.kind == WorkKind::Station)
        g.columns.push_back(
            col("Chr_Name", QStringLiteral("نام صندوقدار"), "Cr.Chr_Name", ColumnKind::Text));
    if (s.kind == WorkKind::Cashier)
        g.columns.push_back(
            col("Ch_Name", QStringLiteral("صندوق"), "Cs.Ch_Name", ColumnKind::Text));
    // From here on the columns are hidden: their values travel with the row without being shown.
    g.columns.push_back(
        col("R_ID", QStringLiteral("R_ID"), "Hr.R_Id", ColumnKind::Integer, false, false, false));
    g.columns.push_back(col("Debit_AccCode", QStringLiteral("Debit_AccCode"), "Hr.Debit_AccCode",
                            ColumnKind::Text, false, false, false));
    g.columns.push_back(col("TransAction_Code", QStringLiteral("TransAction_Code"),
                            "Hr.TransAction_Code", ColumnKind::Text, false, false, false));
    g.columns.push_back(col("Cashier_Code", QStringLiteral("Cashier_Code"), "Hr.Cashier_Code",
                            ColumnKind::Text, false, false, false));
    return g;
}

WorkSums LoadWorkSums(db::Connection& c, const WorkSelection& s)
{
    const SqlFragment paid = PaidCondition(s.paid);
    // The sums read H_Retail alone, without the list's name joins, as the condition needs no other
    // table. Both texts go into one arg call, which fills %1 and %2 in a single pass, so a percent
    // sign in the first text could not be taken for a placeholder. The values themselves are
    // bound, not pasted in.
    QString sql = QStringLiteral("SELECT COUNT(*) AS num, SUM(Hr.SumPrice) AS sump, "
                                 "SUM(Hr.UnTakhfif + Hr.SumTakhfif) AS sumt, SUM(%1) AS TotP, "
                                 "SUM(Hr.Sum_Tax) AS SumTax, SUM(Hr.Tot_Af) AS SumAf, "
                                 "SUM(Hr.Tot_Ka) AS SumKa FROM H_Retail Hr WHERE %2")
                      .arg(QLatin1StringView(kWorkTotalPrice), WorkCondition(s.kind).text());
    // Appending AND without this test would leave a dangling operator when every paid state is
    // wanted.
    if (!paid.text().isEmpty())
        sql += QStringLiteral(" AND ") + paid.text();
    Query q(c, sql);
    for (const auto& [n, v] : workParams(s))
        q.bind(n, v);
    WorkSums w;
    // The fields are read by their SQL alias, so renaming one in the statement means renaming it
    // here. With no matching invoice there is still one row: num is 0 and the sums are NULL.
    if (q.first()) {
        w.num = q[u"num"].toInt64();
        w.sump = q[u"sump"].toCurrency();
        w.sumt = q[u"sumt"].toCurrency();
        w.totP = q[u"TotP"].toCurrency();
        w.sumTax = q[u"SumTax"].toCurrency();
        w.sumAf = q[u"SumAf"].toCurrency();
        w.sumKa = q[u"SumKa"].toCurrency();
    }
    return w;
}

namespace {

// Shared by the returns list and its sums; again a half-open day, D2 being the day after.
Params returnParams(const QString& cashierCode, const QDate& day)
{
    return {{QStringLiteral("Chr"), cashierCode},
            {QStringLiteral("D1"), day},
            {QStringLiteral("D2"), day.isValid() ? day.addDays(1) : day}};
}

} // namespace

GridSource ReturnsList(const QString& cashierCode, const QDate& day)
{
    GridSource g;
    g.from = "H_BFO B LEFT JOIN Accounting_Code Ac ON Ac.Acc_Code = B.Credit_AccCode";
    // EXISTS and not a join: a return paid out in two refunds by this cashier stays one row, and
    // its amounts are not counted twice in the summed columns. A return without a refund by this
    // cashier is left out.
    g.where = "EXISTS (SELECT 1 FROM Pos_BVajh P WHERE P.HBFO_Id = B.Id_BFO AND "
              "P.PBV_Cashier_Code = :Chr) AND B.BFO_Date >= :D1 AND B.BFO_Date < :D2";
    g.key = "B.Id_BFO";
    g.params = returnParams(cashierCode, day);
    // Computed per row from this cashier's refunds of the return. If they came from several desks,
    // MIN picks the lowest code, so one value is shown. Sorting and searching are switched off for
    // the subquery expression.
    GridColumn cash = col("PBV_Cash_Code", QStringLiteral("صندوق"),
                          "(SELECT MIN(P.PBV_Cash_Code) FROM Pos_BVajh P WHERE P.HBFO_Id = "
                          "B.Id_BFO AND P.PBV_Cashier_Code = :Chr)",
                          ColumnKind::Text);
    cash.sortable = false;
    cash.searchable = false;
    // What this cashier paid out on the return, which can be less than the return's total: refunds
    // of 300 and 200 give 500, while another cashier's refund on the same return does not count.
    // It is hidden and not summed.
    GridColumn paid = col("PBV_Price", QStringLiteral("مبلغ پرداختي"),
                          "(SELECT SUM(P.PBV_Price) FROM Pos_BVajh P WHERE P.HBFO_Id = B.Id_BFO "
                          "AND P.PBV_Cashier_Code = :Chr)",
                          ColumnKind::Money, false, false, false);
    paid.sortable = false;
    g.columns = {
        col("Tot_price", QStringLiteral("جمع مبلغ"),
            "B.SumPrice - (B.UnTakhfif + B.SumTakhfif) + B.Sum_Tax + B.Tot_Af - B.Tot_Ka",
            ColumnKind::Money, true, true),
        col("Sum_Tax", QStringLiteral("ماليات"), "B.Sum_Tax", ColumnKind::Money, true, true),
        col("SumPrice", QStringLiteral("مبلغ"), "B.SumPrice", ColumnKind::Money, true, true),
        col("Acc_Name", QStringLiteral("نام خريدار"), "TRIM(Ac.Acc_Name)", ColumnKind::Text, false,
            false, true, 260),
        cash,
        col("BFO_ShDate", QStringLiteral("تاريخ"), "B.BFO_ShDate", ColumnKind::Text),
        col("NuBFO", QStringLiteral("ش.فاکتور"), "B.NuBFO", ColumnKind::Integer, true),
        paid,
        col("Tot_Ka", QStringLiteral("کسورات"), "B.Tot_Ka", ColumnKind::Money, true, false, false),
        col("Tot_Af", QStringLiteral("اضافات"), "B.Tot_Af", ColumnKind::Money, true, false, false),
        col("SumTakhfif", QStringLiteral("تخفيف"), "B.SumTakhfif", ColumnKind::Money, true, false,
            false),
    };
    return g;
}

ReturnSums LoadReturnSums(db::Connection& c, const QString& cashierCode, const QDate& day)
{
    // Repeats the condition and the total formula of ReturnsList as separate text; a change to one
    // has to be made in the other, or the sums no longer match the rows shown.
    Query q(c, QStringLiteral("SELECT COUNT(*) AS num, SUM(B.SumPrice) AS SumP, SUM(B.Sum_Tax) AS "
                              "SumTax, SUM(B.SumPrice - (B.UnTakhfif + B.SumTakhfif) + B.Sum_Tax "
                              "+ B.Tot_Af - B.Tot_Ka) AS Totprice FROM H_BFO B WHERE EXISTS "
                              "(SELECT 1 FROM Pos_BVajh P WHERE P.HBFO_Id = B.Id_BFO AND "
                              "P.PBV_Cashier_Code = :Chr) AND B.BFO_Date >= :D1 AND B.BFO_Date < "
                              ":D2"));
    for (const auto& [n, v] : returnParams(cashierCode, day))
        q.bind(n, v);
    ReturnSums r;
    if (q.first()) {
        r.num = q[u"num"].toInt64();
        r.sumP = q[u"SumP"].toCurrency();
        r.sumTax = q[u"SumTax"].toCurrency();
        r.totPrice = q[u"Totprice"].toCurrency();
    }
    return r;
}

QString WorkCaption(WorkKind kind)
{
    // Daily leaves the switch and takes the caption below, which also serves as the answer for a
    // value outside the enum.
    switch (kind) {
    case WorkKind::Cashier:
        return QStringLiteral("گزارش عملكرد هر صندوقدار");
    case WorkKind::Station:
        return QStringLiteral("گزارش عملكرد هر صندوق");
    case WorkKind::Range:
        return QStringLiteral("گزارش كاركرد در محدوده تاريخي ");
    case WorkKind::Daily:
        break;
    }
    return QStringLiteral("گزارش كاركرد روزانه");
}

// ---- stock of a warehouse ---------------------------------------------------------------------

GridSource WarehouseStockList(const QString& warehouse, bool onlyInStock)
{
    // The rows are numbered by goods code inside the subquery, before the stock filter outside it,
    // so a goods keeps its RowKey whether or not the filter is on. Goods whose Active is NULL
    // count as active. NuBox is the stock in boxes: 30 pieces at 12 a box give 2.5. The factor 1.0
    // prevents an integer division, and a box size of 0 or none leaves NuBox NULL instead of
    // dividing by it.
    GridSource g;
    // The code and name settings as subqueries: read once per statement, not per row.
    g.from =
        "(SELECT ROW_NUMBER() OVER (ORDER BY I.K_Code) AS RowKey, I.K_Code, CASE (SELECT "
        "WhichKalaCode()) WHEN 'AC' THEN K.K_Code WHEN 'FC' THEN K.K_CodeFani WHEN 'BC' THEN "
        "K.Barcode ELSE K.K_CodeUser END AS K_UserCode, CASE WHEN (SELECT WhichKalaName()) = "
        "'FN' THEN KalaFullName(K.K_Code) ELSE K.K_Name1 END AS K_Name1, I.Mojodi, I.kala_Min, "
        "I.Kala_Max, I.L_P_Kharid, I.L_P_Forosh, I.BYearMojodi, K.K_NuInBox, CASE WHEN "
        "K.K_NuInBox > 0 THEN ROUND(I.Mojodi * 1.0 / K.K_NuInBox, 2) END AS NuBox FROM "
        "Inventory I JOIN KalaId K ON K.K_Code = I.K_Code WHERE I.A_Code = :A AND (K.Active = "
        "1 OR K.Active IS NULL)) S";
    // Only a stock of exactly zero is dropped; a negative stock stays in the list.
    if (onlyInStock)
        g.where = "S.Mojodi <> 0";
    g.key = "S.RowKey";
    g.params = {{QStringLiteral("A"), warehouse}};
    g.columns = {
        col("L_P_Forosh", QStringLiteral("آخرين في فروش"), "S.L_P_Forosh", ColumnKind::Money, true),
        col("L_P_Kharid", QStringLiteral("آخرين في خريد"), "S.L_P_Kharid", ColumnKind::Money, true),
        col("Kala_Max", QStringLiteral("حداکثر"), "S.Kala_Max", ColumnKind::Quantity, true, false,
            false),
        col("kala_Min", QStringLiteral("حداقل"), "S.kala_Min", ColumnKind::Quantity, true, false,
            false),
        col("NuBox", QStringLiteral("تعداد در بسته"), "S.NuBox", ColumnKind::Quantity),
        col("Mojodi", QStringLiteral("موجودي کالا"), "S.Mojodi", ColumnKind::Quantity, true, true),
        col("K_Name1", QStringLiteral("نام کالا"), "S.K_Name1", ColumnKind::Text, false, false,
            true, 250),
        col("K_UserCode", QStringLiteral("کد کالا"), "S.K_UserCode", ColumnKind::Text, false, false,
            true, 130),
        col("K_Code", QStringLiteral("K_Code"), "S.K_Code", ColumnKind::Text, true, false, false),
        col("BYearMojodi", QStringLiteral("موجودي اول دوره"), "S.BYearMojodi", ColumnKind::Quantity,
            true, false, false),
        col("K_NuInBox", QStringLiteral("K_NuInBox"), "S.K_NuInBox", ColumnKind::Quantity, false,
            false, false),
    };
    return g;
}

namespace {

// Runs a tracking query whose columns are taken by position: the quantity first, then at least two
// texts. The statement must contain both :A and :K.
std::vector<TrackingRow> trackingRows(db::Connection& c, const QString& sql,
                                      const QString& warehouse, const QString& goods)
{
    Query q(c, sql);
    q.bind(QStringLiteral("A"), warehouse).bind(QStringLiteral("K"), goods);
    q.exec();
    std::vector<TrackingRow> rows;
    while (q.next()) {
        TrackingRow r;
        r.qty = q.at(0).toQuantity();
        r.a = q.at(1).toString();
        r.b = q.at(2).toString();
        // The third and fourth texts are optional, so the field count is tested before reading:
        // ModelRows selects two texts and leaves c empty, while the expiry and serial queries fill
        // c.
        r.c = q.fieldCount() > 3 ? q.at(3).toString() : QString();
        r.d = q.fieldCount() > 4 ? q.at(4).toString() : QString();
        rows.push_back(r);
    }
    return rows;
}

} // namespace

std::vector<TrackingRow> ModelRows(db::Connection& c, const QString& warehouse,
                                   const QString& goods)
{
    // A model with colours gives one row per colour with that colour's stock; one without gives a
    // single row with the model's own stock and no colour name. A model of 10 split into red 6 and
    // blue 4 yields 6 and 4, not the 10 as well, so the quantities still add up to the stock. The
    // colour comes first (a), the model second (b).
    return trackingRows(
        c,
        QStringLiteral("SELECT CASE WHEN CM.C_Code IS NULL THEN MI.Mojodi ELSE CM.Mojodi END AS "
                       "T_Qty, Co.C_Name, M.M_Name FROM Model_Inventory MI LEFT JOIN Model M ON "
                       "M.M_Code = MI.M_Code LEFT JOIN Color_Model_Inventory CM ON CM.A_Code = "
                       "MI.A_Code AND CM.K_Code = MI.K_Code AND CM.M_Code = MI.M_Code LEFT JOIN "
                       "Color Co ON Co.C_Code = CM.C_Code WHERE MI.A_Code = :A AND MI.K_Code = :K "
                       "ORDER BY MI.A_Code, MI.K_Code, MI.M_Code, CM.C_Code"),
        warehouse, goods);
}

std::vector<TrackingRow> ExpiryRows(db::Connection& c, const QString& warehouse,
                                    const QString& goods)
{
    // Ordered by expiry date, earliest first, with RowId deciding between equal dates so that the
    // order is stable. The batch number lands in a, and the two forms of the date in b and c.
    return trackingRows(c,
                        QStringLiteral("SELECT Mojodi, BatchNo, Exp_Date, Exp_ShDate FROM "
                                       "Exp_Inventory WHERE A_Code = :A AND K_Code = :K ORDER BY "
                                       "Exp_Date, RowId"),
                        warehouse, goods);
}

std::vector<TrackingRow> SerialRows(db::Connection& c, const QString& warehouse,
                                    const QString& goods)
{
    // The order of the selected columns decides the fields: EWar goes to a, BWar to b and the
    // serial number to c, although the rows are sorted by the serial number.
    return trackingRows(c,
                        QStringLiteral("SELECT Mojodi, EWar, BWar, SerialNu FROM S_Inventory "
                                       "WHERE A_Code = :A AND K_Code = :K ORDER BY SerialNu"),
                        warehouse, goods);
}

} // namespace tavrik::retail
