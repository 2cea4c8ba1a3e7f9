#include "retail/report/ReturnPrint.h"

#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RunControl.h"
#include "retail/SalesReturn.h"

namespace tavrik::retail {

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
