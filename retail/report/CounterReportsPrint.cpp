/*
 * Prints the counter's reports from templates: received payments, the detail of one account, lists
 * of invoices and warehouse stock. A print loads its template into the shared r.frxReport1, then
 * fills data sets, memos and variables, and calls ShowMyReport last; filling has to follow loading
 * because it changes what the template brought. The first three build SQL here and hand it over
 * with setDataSet, so placeholder names in the text and in the parameter list must agree. The
 * stock print leaves the statements to the template. A result of false means that ShowMyReport was
 * not reached.
 */
#include "retail/report/CounterReportsPrint.h"

#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

namespace tavrik::retail {

using db::Query;
using db::SqlFragment;
using db::Value;

namespace {

using Params = std::vector<std::pair<QString, Value>>;

// A data set of the loaded template gets its statement and the values of its parameters; a
// template without the data set gets one.
void setDataSet(report::Report& r, const QString& name, const QString& sql, const Params& params)
{
    // The pointer is taken again after push_back because the new set has no address before that.
    // It is good for this call only, since a later push_back may move the elements.
    report::DataSetDef* ds = r.dataSet(name);
    if (!ds) {
        r.dataSets.push_back(report::DataSetDef{name, QString(), {}});
        ds = &r.dataSets.back();
    }
    ds->sql = sql;
    // The template's own parameters are dropped so that the list holds just the names given here.
    // The values go in separately, keyed by data set and parameter name.
    ds->params.clear();
    for (const auto& [n, v] : params) {
        ds->params.push_back(report::DataSetParam{n, QString()});
        r.setParamValue(name, n, v.variant());
    }
}

} // namespace

// Three data sets share one selection of cashier, cash and day: Cheqe lists single receipts of a
// kind other than 0, Naghd sums those of kind 0 by account, and BVajh sums the Pos_BVajh rows by
// account. The totals in texts are printed as given, so the caller must compute them for the same
// selection.
bool PrintReceivedPayments(db::Connection& c, app::TReportSupport& r, const ReceivedSelection& s,
                           const ReceivedPrintTexts& texts, bool withHeader)
{
    // This is the filter of Naghd, so passing it means that set has at least one row. A day with
    // receipts of other kinds only stops here with the message.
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
    // One row per account: receipts of 100, 200 and 300 on one account give PV_Price 600 and
    // PV_Desc 3, the number of receipts. The constant and NULL columns give these rows the same
    // column names as Cheqe.
    setDataSet(rep, QStringLiteral("Naghd"),
               QStringLiteral("SELECT 0 AS PV_kind, NULL AS PV_Serial, NULL AS PV_Jary, NULL AS "
                              "PV_Place, :Date AS Sh_Date, SUM(V.PV_Price) AS PV_Price, COUNT(*) "
                              "AS PV_Desc, V.PV_DtAcc, LTRIM(A.Acc_Name) AS Name FROM Pos_Vajh V "
                              "JOIN H_Retail H ON H.R_Id = V.R_Id LEFT JOIN Accounting_Code A ON "
                              "A.Acc_Code = V.PV_DtAcc WHERE V.PV_kind = 0 AND H.Cashier_Code = "
                              ":Chr_Code AND H.Cash_Code = :Ch_Code AND H.R_FDate = :Date GROUP "
                              "BY V.PV_DtAcc, A.Acc_Name ORDER BY V.PV_DtAcc"),
               p);
    // The join is LEFT so that an account code with no Accounting_Code row still shows its sum,
    // only without a name.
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

// Kind 'N' reads the PV_ columns, any other kind the PBV_ ones. Both fill the same template, so
// both statements must deliver ShDate, Price and PDesc under these names. The FROM text from
// PaymentDetailStatementOf has to name its table V.
bool PrintPaymentDetail(db::Connection& c, app::TReportSupport& r, const PaymentDetailSelection& s,
                        const QString& accountName, const QString& cashierName, bool withHeader)
{
    const PaymentDetailStatement d = PaymentDetailStatementOf(s);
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
        // The count uses the same FROM and WHERE with their original parameter names and the
        // values of d.params; the renaming further down is for the report alone.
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
    // The blank in ":Ch " is needed: a bare ":Ch" would also hit ":Chr_Code" and turn it into
    // ":Ch_Coder_Code". The replacement puts the blank back so that the next word stays apart.
    reportSql.replace(QStringLiteral(":Chr"), QStringLiteral(":Chr_Code"))
        .replace(QStringLiteral(":Ch "), QStringLiteral(":Ch_Code "))
        .replace(QStringLiteral(":Acc"), QStringLiteral(":DtAcc"))
        .replace(QStringLiteral(":Sh"), QStringLiteral(":SHID"))
        .replace(QStringLiteral(":Day"), QStringLiteral(":Date"));
    Params p = {{QStringLiteral("Chr_Code"), s.cashierCode},
                {QStringLiteral("Ch_Code"), s.cashCode},
                {QStringLiteral("DtAcc"), s.account}};
    // Shift and day are passed only when set. These tests must agree with the ones by which the
    // statement includes :Sh and :Day, or the report gets a placeholder without a value. Without a
    // valid day MDate keeps the template's text.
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

// printKind matters for Range only, where 1 and 2 have templates of their own. Any other value,
// and the Station and Daily kinds, fall through to the shared daily template.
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

// The caller says through listIsEmpty whether there is anything to print; no query here checks it.
// The selection becomes one WHERE text used for both DailyWork and DailySum, so that the list and
// its sums cover the same invoices.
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
    QString where = WorkCondition(s.kind).text();
    where.replace(QStringLiteral(":Chr"), QStringLiteral(":Cashier"))
        .replace(QStringLiteral(":Ch "), QStringLiteral(":Cash "))
        .replace(QStringLiteral(":D1"), u':' + fromName)
        .replace(QStringLiteral(":D2"),
                 range ? QStringLiteral(":TaDateNext") : QStringLiteral(":DateNext"));
    // This condition is added after the renaming and puts nothing into p, so it has to be complete
    // without parameters.
    const SqlFragment paid = PaidCondition(s.paid);
    if (!paid.text().isEmpty())
        where += QStringLiteral(" AND ") + paid.text();
    Params p;
    if (s.kind != WorkKind::Cashier)
        p.emplace_back(QStringLiteral("Cash"), s.cashCode);
    if (s.kind != WorkKind::Station)
        p.emplace_back(QStringLiteral("Cashier"), s.cashierCode);
    // The upper bound is the day after the last one: a range from day 1 to day 5 gives TaDate 5
    // and TaDateNext 6, and a single day 5 gives DateNext 6. If the last day is not valid, the
    // start is passed as it is.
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

    // A station's list can span cashiers and a cashier's list can span cashes, so the rows name
    // the one that varies. The LEFT joins keep an invoice whose code has no match.
    QString extraCols, extraJoin;
    if (s.kind == WorkKind::Station) {
        extraCols = QStringLiteral(", Cr.Chr_Name");
        extraJoin = QStringLiteral(" LEFT JOIN Cashier Cr ON Cr.Chr_Code = Hr.Cashier_Code");
    } else if (s.kind == WorkKind::Cashier) {
        extraCols = QStringLiteral(", Hr.Cash_Code, Cs.Ch_Name");
        extraJoin = QStringLiteral(" LEFT JOIN Cash Cs ON Cs.Ch_Code = Hr.Cash_Code");
    }
    // One arg call puts in all four texts in a single pass; chained calls would also replace a
    // percent number inside a text already inserted. The same where goes into DailySum, which
    // reads H_Retail Hr alone, so it may use columns of Hr but not of Ac, Cr or Cs.
    setDataSet(rep, QStringLiteral("DailyWork"),
               QStringLiteral("SELECT Hr.R_Nu, TRIM(Ac.Acc_Name) AS Acc_Name, Hr.R_NuOnDAte, "
                              "Hr.R_FDate, Hr.SumPrice, Hr.UnTakhfif + Hr.SumTakhfif AS Takhfif, "
                              "Hr.R_Id AS R_ID, Hr.Debit_AccCode, Hr.TransAction_Code, "
                              "Hr.Sum_Tax, Hr.Tot_Af, Hr.Tot_Ka, %1 AS Tot_Price%2 FROM H_Retail "
                              "Hr LEFT JOIN Accounting_Code Ac ON Ac.Acc_Code = "
                              "Hr.Debit_AccCode%3 WHERE %4 ORDER BY Hr.R_Nu")
                   .arg(QLatin1StringView(kWorkTotalPrice), extraCols, extraJoin, where),
               p);
    // The goods-list print brings its own sums.
    if (!(range && printKind == 1))
        setDataSet(rep, QStringLiteral("DailySum"),
                   QStringLiteral("SELECT SUM(Hr.SumPrice) AS sumprice, SUM(Hr.UnTakhfif + "
                                  "Hr.SumTakhfif) AS sumtakhfif, COUNT(*) AS num, SUM(%1) AS "
                                  "TotPrice, SUM(Hr.Sum_Tax) AS SumTax, SUM(Hr.Tot_Af) AS SumAf, "
                                  "SUM(Hr.Tot_Ka) AS SumKa FROM H_Retail Hr WHERE %2")
                       .arg(QLatin1StringView(kWorkTotalPrice), where),
                   p);
    if (s.kind == WorkKind::Cashier) {
        // The returns this cashier paid out that day, each once.
        report::DataSetDef* bfo = rep.dataSet(QStringLiteral("BFO"));
        // This set keeps the template's own statement and gets only values; setDataSet would
        // overwrite it. If the set is absent or its statement is blank, nothing is passed.
        if (bfo && !bfo->sql.trimmed().isEmpty()) {
            rep.setParamValue(QStringLiteral("BFO"), QStringLiteral("Date"), s.from);
            rep.setParamValue(QStringLiteral("BFO"), QStringLiteral("DateNext"), s.from.addDays(1));
            rep.setParamValue(QStringLiteral("BFO"), QStringLiteral("ChrCode"), s.cashierCode);
        }
        rep.setVariable(QStringLiteral("ShowBFO"), 1);
    }
    // A label of the title stands beside its value, and goes with it when the report has none.
    const auto hide = [&rep](const char* name) {
        // A name that the template lacks is passed over without an error.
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
    // The template gets the kind as a number, so reordering the values of WorkKind would change
    // what templates read here.
    rep.setVariable(QStringLiteral("Type"), int(s.kind));
    // The goods-list and detailed prints carry their templates' own titles.
    if (printKind == 0)
        r.PreviewTitle = WorkCaption(s.kind).trimmed();
    // The daily report always carries the company header (ShowMyReport adds it once).
    r.ShowMyReport(s.kind == WorkKind::Daily ? true : withHeader, false);
    return true;
}

// Only the template and the warehouse are chosen here. The chart has one fixed file, for which
// onlyInStock makes no difference; otherwise onlyInStock picks the name handed to
// CreateSelectReport, and an empty answer ends the print before anything is loaded.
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
    // The chart template calls this memo A_Name and the list templates Aname, so the name must
    // follow the file chosen above.
    rep.setMemoText(chart ? QStringLiteral("A_Name") : QStringLiteral("Aname"), warehouseName);
    r.ShowMyReport(withHeader, false);
    return true;
}

} // namespace tavrik::retail
