#pragma once

// The counter's reports printed: the templates of the received payments, a payment group's
// detail, the work reports and a warehouse's stock, filled with the statements of
// retail/CounterReports.h and output through the company-year module's report support. Each
// answers false after a message when there is nothing to print, or when the template did not
// load.

#include "retail/CounterReports.h"

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::retail {

struct ReceivedPrintTexts
{
    QString cashName;
    QString cashierName;
    ReceivedTotals totals;
    Currency invoicesTotal;
};
bool PrintReceivedPayments(db::Connection& c, app::TReportSupport& r, const ReceivedSelection& s,
                           const ReceivedPrintTexts& texts, bool withHeader);
bool PrintPaymentDetail(db::Connection& c, app::TReportSupport& r, const PaymentDetailSelection& s,
                        const QString& accountName, const QString& cashierName, bool withHeader);

// The template of a work report print. printKind is the date-range report's choice (0 plain,
// 1 with the goods list, 2 detailed); the others print with 0.
QString WorkTemplate(WorkKind kind, int printKind = 0);
struct WorkPrintTexts
{
    QString cashName;
    QString cashierName;
    QString fromText; // the date boxes' texts
    QString toText;
};
// Loads the template and fills its data sets "DailyWork" and "DailySum" (and "BFO" of the
// cashier report) with the selection; shows the report. False when nothing was printed.
bool PrintWork(app::TReportSupport& r, const WorkSelection& s, const WorkPrintTexts& texts,
               int printKind, bool withHeader, bool listIsEmpty);

// The stock print: "RepAllKala_Anbar_Moj" with onlyInStock, else "RepAllKala_Anbar_Kol"
// (through the variant choice); chart: "CH_Allkala_Anbar_Kol.fr3".
bool PrintWarehouseStock(app::TReportSupport& r, const QString& warehouse,
                         const QString& warehouseName, bool onlyInStock, bool chart,
                         bool withHeader);

} // namespace tavrik::retail
