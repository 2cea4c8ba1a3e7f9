/*
 * Prints a counter invoice as receipts on up to two printers. ReceiptStationFromLogin turns the
 * login globals into optional printers, and PrintInvoice takes them in order through printOn.
 * There a template is loaded into the shared frxReport1, its variables are set, and the report is
 * prepared and handed to the front end. Because both printers go through that one report object,
 * the second run starts with its own load.
 */
#include "retail/report/ReceiptPrint.h"

#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RunControl.h"
#include "platform/station/ErrorLog.h"

#include <QLocale>

namespace tavrik::retail {

namespace {

std::optional<ReceiptPrinter> printer(bool active, const QString& name, const QString& file,
                                      int copies)
{
    // A name or file of blanks counts as missing, so PrintInvoice skips that printer without a
    // message.
    if (!active || name.trimmed().isEmpty() || file.trimmed().isEmpty())
        return std::nullopt;
    // The copies are raised to at least one: a setting of 0 or -2 prints 1, a setting of 3 stays
    // 3.
    return ReceiptPrinter{name.trimmed(), file.trimmed(), std::max(1, copies)};
}

// One printer's print; false when the template did not load.
void printOn(app::TReportSupport& reports, const ReceiptPrinter& p, const ReceiptStation& s,
             const QString& nuRetail, bool repeated, const QString& dateText, int printNum)
{
    const QString file = reports.CreateSelectReport(BaseReportName(p.fileName));
    if (!reports.LoadReport(file))
        return;
    report::Report& r = reports.frxReport1;
    r.setVariable(QStringLiteral("Cash"), s.cashCode);
    r.setVariable(QStringLiteral("Cashier"), s.cashierCode);
    r.setVariable(QStringLiteral("NuRetail"), nuRetail);
    r.setVariable(QStringLiteral("PrintNum"), printNum);
    r.setVariable(QStringLiteral("TDate"), ReceiptDateVariable(dateText));
    // The reprint flag goes under a different variable name per printer: "Reapeted" for printer 1,
    // "order" for printer 2. Templates read these exact spellings, so a renamed variable must
    // change in both places.
    r.setVariable(printNum == 1 ? QStringLiteral("Reapeted") : QStringLiteral("order"),
                  repeated ? 1 : 0);
    report::RunControl rc(reports.settings.limits);
    const report::PreparedReport prepared =
        report::ReportEngine::prepare(r, reports.settings.year, &rc);
    report::PrintRequest req;
    req.printerName = p.name;
    req.copies = p.copies;
    req.showDialog = false;
    req.documentName = QStringLiteral("Retail_%1").arg(nuRetail);
    app::ReportFrontEnd* front = reports.frontEnd();
    const report::PrintOutcome o = front ? front->Print(prepared, req) : report::PrintOutcome{};
    if (!o.printed)
        ShowInfoMessage(ReceiptTexts::PrintFailed);
}

} // namespace

ReceiptStation ReceiptStationFromLogin()
{
    ReceiptStation s;
    s.p1 = printer(app::P1_IsActive, app::P1_Name, app::P1_FileName, app::P1_Qty);
    s.p2 = printer(app::P2_IsActive, app::P2_Name, app::P2_FileName, app::P2_Qty);
    s.cashCode = app::ActiveCashCode;
    s.cashierCode = app::ActiveCashierCode;
    return s;
}

QString BaseReportName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Covers a name without a dot (-1) and one that starts with its sole dot (0), such as ".fr3";
    // both come back unchanged rather than empty.
    if (dot <= 0)
        return fileName;
    QString name = fileName;
    const QString ext = fileName.mid(dot);
    // For "Factor_Retail.fr3" the last dot is at 13, the extension is ".fr3" and 4 characters go.
    // With "A.fr3.fr3" the first ".fr3" is cut, which leaves "A.fr3".
    return name.remove(name.indexOf(ext), ext.size());
}

QString ReceiptDateVariable(const QString& solarDateText)
{
    CalendarWord y = 0, m = 0, d = 0;
    QDate date;
    // The date stays null unless the text passes the check and splits; the null date then gives
    // the two bare quotes below.
    if (IsValidSolarDateText(solarDateText) && SplitDateText(solarDateText, y, m, d))
        date = SolarToDateTime(y, m, d);
    return u'\'' + (date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString()) +
           u'\'';
}

void PrintInvoice(app::TReportSupport& reports, const ReceiptStation& station,
                  const QString& nuRetail, bool repeated, const QString& dateText)
{
    if (station.p1) {
        try {
            // A template that did not load or a refused job returns normally from here, so printer
            // 2 still gets its turn; an exception ends the whole print.
            printOn(reports, *station.p1, station, nuRetail, repeated, dateText, 1);
        } catch (const std::exception&) {
            app::LogMessage(QStringLiteral("Fretail_NE"), QStringLiteral("Erro in Chap"));
            ShowInfoMessage(ReceiptTexts::PrintError);
            return;
        }
    }
    if (station.p2)
        printOn(reports, *station.p2, station, nuRetail, repeated, dateText, 2);
}

} // namespace tavrik::retail
