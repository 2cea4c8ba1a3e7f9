/*
 * Fills three variables of the closing report and sends it to output without the company header or
 * a fax; loading comes first because LoadReport clears the report and its variables.
 */
#include "app/report/CloseCashReport.h"

#include "app/report/ReportSupport.h"

namespace tavrik::app {

void PrintCloseCashReport(TReportSupport& r, int shiftId, const QString& cashCode,
                          const QString& cashierCode)
{
    if (!r.settings.master || !r.settings.year)
        return;
    if (!r.LoadReport(r.CreateSelectReport(CloseCashReportName)))
        return;
    r.frxReport1.setVariable(QStringLiteral("Cash"), cashCode);
    r.frxReport1.setVariable(QStringLiteral("Cashier"), cashierCode);
    r.frxReport1.setVariable(QStringLiteral("ShiftID"), shiftId);
    r.ShowMyReport(false, false);
}

} // namespace tavrik::app
