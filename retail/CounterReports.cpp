#include "retail/CounterReports.h"

#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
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

Params receivedParams(const ReceivedSelection& s)
{
    return {{QStringLiteral("Chr"), s.cashierCode},
            {QStringLiteral("Ch"), s.cashCode},
            {QStringLiteral("Day"), s.day}};
}

Currency sumOf(db::Connection& c, const QString& sql, const Params& params)
{
    Query q(c, sql);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    return q.first() ? q.at(0).toCurrency() : Currency();
}

// A data set of the loaded template gets its statement and the values of its parameters; a
// template without the data set gets one.
void setDataSet(report::Report& r, const QString& name, const QString& sql, const Params& params)
{
    report::DataSetDef* ds = r.dataSet(name);
    if (!ds) {
        r.dataSets.push_back(report::DataSetDef{name, QString(), {}});
        ds = &r.dataSets.back();
    }
    ds->sql = sql;
    ds->params.clear();
    for (const auto& [n, v] : params) {
        ds->params.push_back(report::DataSetParam{n, QString()});
        r.setParamValue(name, n, v.variant());
    }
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

GridSource ReceivedOtherList(const ReceivedSelection& s)
{
    GridSource g;
    g.from = "Pos_Vajh V JOIN H_Retail H ON H.R_Id = V.R_Id";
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
    t.getVajh = t.received - t.refunds;
    t.mande = invoicesTotal - t.refunds - t.getVajh;
    return t;
}

namespace {

struct DetailStatement
{
    SqlFragment from, where, key;
    Params params;
};

DetailStatement detailStatement(const PaymentDetailSelection& s)
{
    DetailStatement d;
    const bool byDay = IsValidSolarDateText(s.day);
    d.params = {{QStringLiteral("Chr"), s.cashierCode},
                {QStringLiteral("Ch"), s.cashCode},
                {QStringLiteral("Acc"), s.account}};
    if (s.shiftId != 0)
        d.params.emplace_back(QStringLiteral("Sh"), s.shiftId);
    if (byDay)
        d.params.emplace_back(QStringLiteral("Day"), s.day);
    if (s.kind == 'N') {
        d.from = "Pos_Vajh V JOIN H_Retail H ON H.R_Id = V.R_Id";
        d.key = "V.RowId";
        d.where =
            SqlFragment("V.PV_kind = 0 AND V.PV_DtAcc = :Acc AND H.Cashier_Code = :Chr AND "
                        "H.Cash_Code = :Ch") +
            (s.shiftId != 0 ? SqlFragment(" AND H.PSh_ID = :Sh") : SqlFragment()) +
            (byDay ? SqlFragment(" AND H.R_FDate = :Day") : SqlFragment(" AND H.iS_Paid = 0"));
    } else {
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

} // namespace

GridSource PaymentDetailList(const PaymentDetailSelection& s)
{
    const DetailStatement d = detailStatement(s);
    GridSource g;
    g.from = d.from;
    g.where = d.where;
    g.key = d.key;
    g.params = d.params;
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

bool PrintReceivedPayments(db::Connection& c, app::TReportSupport& r, const ReceivedSelection& s,
                           const ReceivedPrintTexts& texts, bool withHeader)
{
    const qint64 cashRows =
        Query::scalar(c,
                      QStringLiteral("SELECT COUNT(*) FROM Pos_Vajh V JOIN H_Retail H ON H.R_Id = "
                                     "V.R_Id WHERE V.PV_kind = 0 AND H.Cashier_Code = :Chr AND "
                                     "H.Cash_Code = :Ch AND H.R_FDate = :Day"),
                      {{QStringLiteral("Chr"), s.cashierCode},
                       {QStringLiteral("Ch"), s.cashCode},
                       {QStringLiteral("Day"), s.day}})
            .toInt64();
    if (cashRows == 0) {
        ShowInfoMessage(CounterReportTexts::NothingToPrint);
        return false;
    }
    if (!r.LoadReport(QStringLiteral("list_DVajh_pos.fr3")))
        return false;
    report::Report& rep = r.frxReport1;
    const Params p = {{QStringLiteral("Ch_Code"), s.cashCode},
                      {QStringLiteral("Chr_Code"), s.cashierCode},
                      {QStringLiteral("Date"), s.day}};
    setDataSet(rep, QStringLiteral("Cheqe"),
               QStringLiteral("SELECT V.PV_kind, V.PV_Serial, V.PV_Price, V.PV_Desc, V.PV_Jary, "
                              "V.PV_Date AS Sh_Date, V.PV_DtAcc, V.PV_Place FROM Pos_Vajh V JOIN "
                              "H_Retail H ON H.R_Id = V.R_Id WHERE V.PV_kind <> 0 AND "
                              "H.Cashier_Code = :Chr_Code AND H.Cash_Code = :Ch_Code AND "
                              "H.R_FDate = :Date ORDER BY V.RowId"),
               p);
    setDataSet(rep, QStringLiteral("Naghd"),
               QStringLiteral("SELECT 0 AS PV_kind, NULL AS PV_Serial, NULL AS PV_Jary, NULL AS "
                              "PV_Place, :Date AS Sh_Date, SUM(V.PV_Price) AS PV_Price, COUNT(*) "
                              "AS PV_Desc, V.PV_DtAcc, LTRIM(A.Acc_Name) AS Name FROM Pos_Vajh V "
                              "JOIN H_Retail H ON H.R_Id = V.R_Id LEFT JOIN Accounting_Code A ON "
                              "A.Acc_Code = V.PV_DtAcc WHERE V.PV_kind = 0 AND H.Cashier_Code = "
                              ":Chr_Code AND H.Cash_Code = :Ch_Code AND H.R_FDate = :Date GROUP "
                              "BY V.PV_DtAcc, A.Acc_Name ORDER BY V.PV_DtAcc"),
               p);
    setDataSet(rep, QStringLiteral("BVajh"),
               QStringLiteral("SELECT P.PBV_DtAcc, LTRIM(A.Acc_Name) AS Name, SUM(P.PBV_Price) AS "
                              "PBV_Price, COUNT(*) AS PBV_Desc FROM Pos_BVajh P LEFT JOIN "
                              "Accounting_Code A ON A.Acc_Code = P.PBV_DtAcc WHERE "
                              "P.PBV_Cashier_Code = :Chr_Code AND P.PBV_Cash_Code = :Ch_Code AND "
                              "P.PBV_ShDate = :Date GROUP BY P.PBV_DtAcc, A.Acc_Name ORDER BY "
                              "P.PBV_DtAcc"),
               p);
    rep.setMemoText(QStringLiteral("MCash"), texts.cashName);
    rep.setMemoText(QStringLiteral("MCashier"), texts.cashierName);
    rep.setMemoText(QStringLiteral("MDate"), s.day);
    rep.setMemoText(QStringLiteral("Pricekol"), MoneyMemo(texts.invoicesTotal));
    rep.setMemoText(QStringLiteral("Daryafti"), MoneyMemo(texts.totals.getVajh));
    rep.setMemoText(QStringLiteral("Bedehi"), MoneyMemo(texts.totals.mande));
    rep.setVariable(QStringLiteral("ShowDate"), 0);
    r.PreviewTitle = QStringLiteral("ليست وجوه دريافتي");
    r.ShowMyReport(withHeader, false);
    return true;
}

bool PrintPaymentDetail(db::Connection& c, app::TReportSupport& r, const PaymentDetailSelection& s,
                        const QString& accountName, const QString& cashierName, bool withHeader)
{
    const DetailStatement d = detailStatement(s);
    const bool cash = s.kind == 'N';
    const QString where = d.where.text();
    const QString sql =
        cash ? QStringLiteral("SELECT V.PV_Serial, V.PV_Desc AS PDesc, V.PV_Jary, V.PV_Place, "
                              "V.PV_Barcode, V.PV_ShDate AS ShDate, V.PV_Price AS Price FROM "
                              "%1 WHERE %2 ORDER BY V.RowId")
                   .arg(d.from.text(), where)
             : QStringLiteral("SELECT V.PBV_ShDate AS ShDate, V.PBV_Price AS Price, V.PBV_Desc AS "
                              "PDesc FROM %1 WHERE %2 ORDER BY V.RowId")
                   .arg(d.from.text(), where);
    {
        Query q(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d.from.text(), where));
        for (const auto& [n, v] : d.params)
            q.bind(n, v);
        if (!q.first() || q.at(0).toInt64() == 0) {
            ShowInfoMessage(CounterReportTexts::NothingToPrint);
            return false;
        }
    }
    if (!r.LoadReport(QStringLiteral("Detail_DVajh_pos.fr3")))
        return false;
    report::Report& rep = r.frxReport1;
    // The report's parameters carry the names its text uses.
    QString reportSql = sql;
    reportSql.replace(QStringLiteral(":Chr"), QStringLiteral(":Chr_Code"))
        .replace(QStringLiteral(":Ch "), QStringLiteral(":Ch_Code "))
        .replace(QStringLiteral(":Acc"), QStringLiteral(":DtAcc"))
        .replace(QStringLiteral(":Sh"), QStringLiteral(":SHID"))
        .replace(QStringLiteral(":Day"), QStringLiteral(":Date"));
    Params p = {{QStringLiteral("Chr_Code"), s.cashierCode},
                {QStringLiteral("Ch_Code"), s.cashCode},
                {QStringLiteral("DtAcc"), s.account}};
    if (s.shiftId != 0)
        p.emplace_back(QStringLiteral("SHID"), s.shiftId);
    if (IsValidSolarDateText(s.day)) {
        p.emplace_back(QStringLiteral("Date"), s.day);
        rep.setMemoText(QStringLiteral("MDate"), s.day);
    }
    setDataSet(rep, QStringLiteral("Detail"), reportSql, p);
    rep.setMemoText(QStringLiteral("MAcc"), accountName);
    rep.setMemoText(QStringLiteral("MCashier"), cashierName);
    rep.setMemoText(QStringLiteral("Memo1"), cash ? CounterReportTexts::DetailTitleCash
                                                  : CounterReportTexts::DetailTitleRefund);
    rep.setVariable(QStringLiteral("ShowDate"), 0);
    r.PreviewTitle =
        cash ? CounterReportTexts::DetailTitleCash : CounterReportTexts::DetailTitleRefund;
    r.ShowMyReport(withHeader, false);
    return true;
}

// ---- work reports -----------------------------------------------------------------------------

namespace {

SqlFragment workWhere(WorkKind k)
{
    switch (k) {
    case WorkKind::Cashier:
        return "Hr.Cashier_Code = :Chr AND Hr.R_Date >= :D1 AND Hr.R_Date < :D2";
    case WorkKind::Station:
        return "Hr.Cash_Code = :Ch AND Hr.R_Date >= :D1 AND Hr.R_Date < :D2";
    case WorkKind::Daily:
    case WorkKind::Range:
        break;
    }
    return "Hr.Cash_Code = :Ch AND Hr.Cashier_Code = :Chr AND Hr.R_Date >= :D1 AND "
           "Hr.R_Date < :D2";
}

Params workParams(const WorkSelection& s)
{
    const QDate last = s.kind == WorkKind::Range ? s.to : s.from;
    Params p;
    if (s.kind != WorkKind::Station)
        p.emplace_back(QStringLiteral("Chr"), s.cashierCode);
    if (s.kind != WorkKind::Cashier)
        p.emplace_back(QStringLiteral("Ch"), s.cashCode);
    p.emplace_back(QStringLiteral("D1"), s.from);
    // A range whose end lies before its start selects nothing.
    p.emplace_back(QStringLiteral("D2"), last.isValid() ? last.addDays(1) : s.from);
    return p;
}

const char* const kTotPrice =
    "(Hr.SumPrice + Hr.Sum_Tax + Hr.Tot_Af) - (Hr.UnTakhfif + Hr.SumTakhfif + Hr.Tot_Ka)";

} // namespace

db::SqlFragment PaidCondition(PaidState p)
{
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
    g.where = workWhere(s.kind);
    g.key = "Hr.R_Nu";
    g.params = workParams(s);
    const bool range = s.kind == WorkKind::Range;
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
            false, true, 180),
        col("R_FDate", QStringLiteral("تاريخ"), "Hr.R_FDate", ColumnKind::Text),
        col("R_Nu", QStringLiteral("ش.توالي"), "Hr.R_Nu", ColumnKind::Integer, true),
        col("R_NuOnDAte", QStringLiteral("ش.فاکتور"), "Hr.R_NuOnDAte", ColumnKind::Integer),
    };
    if (s.kind == WorkKind::Station)
        g.columns.push_back(
            col("Chr_Name", QStringLiteral("نام صندوقدار"), "Cr.Chr_Name", ColumnKind::Text));
    if (s.kind == WorkKind::Cashier)
        g.columns.push_back(
            col("Ch_Name", QStringLiteral("صندوق"), "Cs.Ch_Name", ColumnKind::Text));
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
    QString sql = QStringLiteral("SELECT COUNT(*) AS num, SUM(Hr.SumPrice) AS sump, "
                                 "SUM(Hr.UnTakhfif + Hr.SumTakhfif) AS sumt, SUM(%1) AS TotP, "
                                 "SUM(Hr.Sum_Tax) AS SumTax, SUM(Hr.Tot_Af) AS SumAf, "
                                 "SUM(Hr.Tot_Ka) AS SumKa FROM H_Retail Hr WHERE %2")
                      .arg(QLatin1StringView(kTotPrice), workWhere(s.kind).text());
    if (!paid.text().isEmpty())
        sql += QStringLiteral(" AND ") + paid.text();
    Query q(c, sql);
    for (const auto& [n, v] : workParams(s))
        q.bind(n, v);
    WorkSums w;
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
    g.where = "EXISTS (SELECT 1 FROM Pos_BVajh P WHERE P.HBFO_Id = B.Id_BFO AND "
              "P.PBV_Cashier_Code = :Chr) AND B.BFO_Date >= :D1 AND B.BFO_Date < :D2";
    g.key = "B.Id_BFO";
    g.params = returnParams(cashierCode, day);
    GridColumn cash = col("PBV_Cash_Code", QStringLiteral("صندوق"),
                          "(SELECT MIN(P.PBV_Cash_Code) FROM Pos_BVajh P WHERE P.HBFO_Id = "
                          "B.Id_BFO AND P.PBV_Cashier_Code = :Chr)",
                          ColumnKind::Text);
    cash.sortable = false;
    cash.searchable = false;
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
            false, true, 180),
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

QString WorkTemplate(WorkKind kind, int printKind)
{
    switch (kind) {
    case WorkKind::Cashier:
        return QStringLiteral("Rep_cashierWork.fr3");
    case WorkKind::Range:
        if (printKind == 1)
            return QStringLiteral("Rep_FoPos_Kala.fr3");
        if (printKind == 2)
            return QStringLiteral("Rep_PosDetailWork.fr3");
        break;
    case WorkKind::Station:
    case WorkKind::Daily:
        break;
    }
    return QStringLiteral("Rep_PosDailyWork.fr3");
}

bool PrintWork(app::TReportSupport& r, const WorkSelection& s, const WorkPrintTexts& texts,
               int printKind, bool withHeader, bool listIsEmpty)
{
    if (listIsEmpty) {
        ShowInfoMessage(CounterReportTexts::NothingToPrint);
        return false;
    }
    if (!r.LoadReport(WorkTemplate(s.kind, printKind)))
        return false;
    report::Report& rep = r.frxReport1;
    const bool range = s.kind == WorkKind::Range;
    const QString fromName = range ? QStringLiteral("AzDate") : QStringLiteral("Date");
    // The print reads the day range with its own parameter names.
    QString where = workWhere(s.kind).text();
    where.replace(QStringLiteral(":Chr"), QStringLiteral(":Cashier"))
        .replace(QStringLiteral(":Ch "), QStringLiteral(":Cash "))
        .replace(QStringLiteral(":D1"), u':' + fromName)
        .replace(QStringLiteral(":D2"),
                 range ? QStringLiteral(":TaDateNext") : QStringLiteral(":DateNext"));
    const SqlFragment paid = PaidCondition(s.paid);
    if (!paid.text().isEmpty())
        where += QStringLiteral(" AND ") + paid.text();
    Params p;
    if (s.kind != WorkKind::Cashier)
        p.emplace_back(QStringLiteral("Cash"), s.cashCode);
    if (s.kind != WorkKind::Station)
        p.emplace_back(QStringLiteral("Cashier"), s.cashierCode);
    const QDate last = range ? s.to : s.from;
    p.emplace_back(fromName, s.from);
    if (range)
        p.emplace_back(QStringLiteral("TaDate"), s.to);
    p.emplace_back(range ? QStringLiteral("TaDateNext") : QStringLiteral("DateNext"),
                   last.isValid() ? last.addDays(1) : s.from);

    // Data sets the template brings with its own statement read the selection from its
    // variables.
    for (const auto& [n, v] : p)
        rep.setVariable(n, v.variant());

    QString extraCols, extraJoin;
    if (s.kind == WorkKind::Station) {
        extraCols = QStringLiteral(", Cr.Chr_Name");
        extraJoin = QStringLiteral(" LEFT JOIN Cashier Cr ON Cr.Chr_Code = Hr.Cashier_Code");
    } else if (s.kind == WorkKind::Cashier) {
        extraCols = QStringLiteral(", Hr.Cash_Code, Cs.Ch_Name");
        extraJoin = QStringLiteral(" LEFT JOIN Cash Cs ON Cs.Ch_Code = Hr.Cash_Code");
    }
    setDataSet(rep, QStringLiteral("DailyWork"),
               QStringLiteral("SELECT Hr.R_Nu, TRIM(Ac.Acc_Name) AS Acc_Name, Hr.R_NuOnDAte, "
                              "Hr.R_FDate, Hr.SumPrice, Hr.UnTakhfif + Hr.SumTakhfif AS Takhfif, "
                              "Hr.R_Id AS R_ID, Hr.Debit_AccCode, Hr.TransAction_Code, "
                              "Hr.Sum_Tax, Hr.Tot_Af, Hr.Tot_Ka, %1 AS Tot_Price%2 FROM H_Retail "
                              "Hr LEFT JOIN Accounting_Code Ac ON Ac.Acc_Code = "
                              "Hr.Debit_AccCode%3 WHERE %4 ORDER BY Hr.R_Nu")
                   .arg(QLatin1StringView(kTotPrice), extraCols, extraJoin, where),
               p);
    // The goods-list print brings its own sums.
    if (!(range && printKind == 1))
        setDataSet(rep, QStringLiteral("DailySum"),
                   QStringLiteral("SELECT SUM(Hr.SumPrice) AS sumprice, SUM(Hr.UnTakhfif + "
                                  "Hr.SumTakhfif) AS sumtakhfif, COUNT(*) AS num, SUM(%1) AS "
                                  "TotPrice, SUM(Hr.Sum_Tax) AS SumTax, SUM(Hr.Tot_Af) AS SumAf, "
                                  "SUM(Hr.Tot_Ka) AS SumKa FROM H_Retail Hr WHERE %2")
                       .arg(QLatin1StringView(kTotPrice), where),
                   p);
    if (s.kind == WorkKind::Cashier) {
        // The returns this cashier paid out that day, each once.
        report::DataSetDef* bfo = rep.dataSet(QStringLiteral("BFO"));
        if (bfo && !bfo->sql.trimmed().isEmpty()) {
            rep.setParamValue(QStringLiteral("BFO"), QStringLiteral("Date"), s.from);
            rep.setParamValue(QStringLiteral("BFO"), QStringLiteral("DateNext"), s.from.addDays(1));
            rep.setParamValue(QStringLiteral("BFO"), QStringLiteral("ChrCode"), s.cashierCode);
        }
        rep.setVariable(QStringLiteral("ShowBFO"), 1);
    }
    // A label of the title stands beside its value, and goes with it when the report has none.
    const auto hide = [&rep](const char* name) {
        if (report::ReportObject* o = rep.findObject(QString::fromLatin1(name)))
            o->visible = false;
    };
    if (range) {
        rep.setMemoText(QStringLiteral("MDate"), texts.fromText);
        rep.setMemoText(QStringLiteral("MTaDate"), texts.toText);
        rep.setMemoText(QStringLiteral("LblDate"), QStringLiteral("از تاريخ :"));
    } else {
        if (s.kind == WorkKind::Daily)
            rep.setMemoText(QStringLiteral("MTaDate"), texts.fromText);
        // The shared template shows the one day beside "تاريخ :".
        rep.setMemoText(QStringLiteral("MDate"), texts.fromText);
        hide("LblTaDate");
        hide("MTaDate");
    }
    if (s.kind != WorkKind::Cashier)
        rep.setMemoText(QStringLiteral("MCash"), texts.cashName);
    if (s.kind != WorkKind::Station)
        rep.setMemoText(QStringLiteral("MCashier"), texts.cashierName);
    else
        hide("LblCashier");
    rep.setVariable(QStringLiteral("Type"), int(s.kind));
    // The goods-list and detailed prints carry their templates' own titles.
    if (printKind == 0)
        r.PreviewTitle = WorkCaption(s.kind).trimmed();
    // The daily report always carries the company header (ShowMyReport adds it once).
    r.ShowMyReport(s.kind == WorkKind::Daily ? true : withHeader, false);
    return true;
}

// ---- stock of a warehouse ---------------------------------------------------------------------

GridSource WarehouseStockList(const QString& warehouse, bool onlyInStock)
{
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
    return trackingRows(c,
                        QStringLiteral("SELECT Mojodi, BatchNo, Exp_Date, Exp_ShDate FROM "
                                       "Exp_Inventory WHERE A_Code = :A AND K_Code = :K ORDER BY "
                                       "Exp_Date, RowId"),
                        warehouse, goods);
}

std::vector<TrackingRow> SerialRows(db::Connection& c, const QString& warehouse,
                                    const QString& goods)
{
    return trackingRows(c,
                        QStringLiteral("SELECT Mojodi, EWar, BWar, SerialNu FROM S_Inventory "
                                       "WHERE A_Code = :A AND K_Code = :K ORDER BY SerialNu"),
                        warehouse, goods);
}

bool PrintWarehouseStock(app::TReportSupport& r, const QString& warehouse,
                         const QString& warehouseName, bool onlyInStock, bool chart,
                         bool withHeader)
{
    const QString file =
        chart ? QStringLiteral("CH_Allkala_Anbar_Kol.fr3")
              : r.CreateSelectReport(onlyInStock ? QStringLiteral("RepAllKala_Anbar_Moj")
                                                 : QStringLiteral("RepAllKala_Anbar_Kol"));
    if (file.isEmpty() || !r.LoadReport(file))
        return false;
    report::Report& rep = r.frxReport1;
    // The warehouse reaches the template's queries as a bound value, never as text.
    rep.setVariable(QStringLiteral("A_Code"), warehouse.trimmed());
    rep.setMemoText(chart ? QStringLiteral("A_Name") : QStringLiteral("Aname"), warehouseName);
    r.ShowMyReport(withHeader, false);
    return true;
}

} // namespace tavrik::retail
