/*
 * Prints one issued return without a dialog: the template is loaded into the module's shared
 * report, filled with the cash, cashier and number, prepared, and sent to the printer chosen from
 * the login's receipt station.
 */
#include "retail/report/ReturnPrint.h"

#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RunControl.h"
#include "retail/SalesReturn.h"
#include "retail/report/ReceiptPrint.h"

namespace tavrik::retail {

// The result tells whether the template loaded, not whether paper came out: a job the printer
// refuses shows a message and still answers true.
bool PrintBfo(app::TReportSupport& r, const QString& cashCode, const QString& cashierCode,
              const QString& numberText)
{
    const QString file = r.CreateSelectReport(ReturnTexts::ReportName);
    if (!r.LoadReport(file))
        return false;
    report::Report& rep = r.frxReport1;
    rep.setVariable(QStringLiteral("Cash"), cashCode);
    rep.setVariable(QStringLiteral("Cashier"), cashierCode);
    rep.setVariable(QStringLiteral("NuFactor"), numberText);
    rep.setVariable(QStringLiteral("PrintNum"), 1);
    report::RunControl rc(r.settings.limits);
    const report::PreparedReport prepared =
        report::ReportEngine::prepare(rep, r.settings.year, &rc);
    report::PrintRequest req;
    // The station's receipt printer, as a sale's receipt: the system's default queue only
    // for a station without one.
    const ReceiptStation station = ReceiptStationFromLogin();
    // printerName stays unset when the station has neither printer. Just the name is taken from
    // the station; its template file and number of copies belong to the sale's receipt and do not
    // apply here.
    if (station.p1)
        req.printerName = station.p1->name;
    else if (station.p2)
        req.printerName = station.p2->name;
    req.copies = 1;
    req.showDialog = false;
    req.documentName = QStringLiteral("BFO_%1").arg(numberText);
    app::ReportFrontEnd* front = r.frontEnd();
    const report::PrintOutcome o = front ? front->Print(prepared, req) : report::PrintOutcome{};
    if (!o.printed)
        ShowInfoMessage(ReturnTexts::PrintFailed);
    return true;
}

} // namespace tavrik::retail
