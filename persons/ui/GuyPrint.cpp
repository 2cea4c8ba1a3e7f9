/*
 * Prints the persons list, a person's address label and the club card through a shared report
 * support object. Each print function gets that object from GuyReports, loads its report, fills in
 * values where the report needs them and ends in show. A false result means that nothing was
 * shown, for example because the right is missing, there is nothing to print or no report could be
 * loaded.
 */
#include "persons/ui/GuyPrint.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
#include "persons/GuyRecord.h"

#include <QLoggingCategory>

namespace tavrik::persons::ui {

namespace {
// The QtWarningMsg threshold keeps the qCInfo lines below silent until a logging rule enables this
// category's info level.
Q_LOGGING_CATEGORY(lcPrint, "tavrik.persons.print", QtWarningMsg)

app::TReportSupport* g_reports = nullptr;

bool show(app::TReportSupport& r)
{
    r.ShowMyReport(app::Opt.Co_HeaderV, false);
    return true;
}
} // namespace

app::TReportSupport* GuyReports()
{
    if (g_reports)
        return g_reports;
    return app::FDM1 && app::FDM1->HasReports() ? &app::FDM1->Reports() : nullptr;
}

// Takes precedence over FDM1's reports until called again with null. The pointer is not owned, so
// it must stay valid while it is set.
void SetGuyReports(app::TReportSupport* reports)
{
    g_reports = reports;
}

bool PrintGuyList(qint64 rowCount)
{
    if (!app::UserAccess.F_Kala.contains(app::K_Print)) {
        ShowNoRightMessage();
        return false;
    }
    if (rowCount <= 0) {
        ShowInfoMessage(PrintTexts::NothingToPrint);
        return false;
    }
    app::TReportSupport* r = GuyReports();
    if (!r)
        return false;
    const QString file = r->CreateSelectReport(PrintTexts::ListReport);
    // The empty name is tested first, so LoadReport is not called without a file.
    if (file.isEmpty() || !r->LoadReport(file))
        return false;
    qCInfo(lcPrint).noquote() << "persons list" << file;
    return show(*r);
}

bool PrintGuyAddress(const QString& guyCode)
{
    if (guyCode.isEmpty()) {
        ShowInfoMessage(PrintTexts::NothingToPrint);
        return false;
    }
    app::TReportSupport* r = GuyReports();
    if (!r || !r->LoadReport(PrintTexts::AddressFile))
        return false;
    // The parameter is set on the loaded report, so this has to stay between LoadReport and show.
    r->frxReport1.setParamValue(QStringLiteral("Guys"), QStringLiteral("GCode"), guyCode);
    qCInfo(lcPrint).noquote() << "address label of" << guyCode;
    return show(*r);
}

bool PrintClubCard(const QString& sitePassword, const QString& membershipCode)
{
    app::TReportSupport* r = GuyReports();
    if (!r)
        return false;
    const QString file = r->CreateSelectReport(PrintTexts::CardReport);
    if (file.isEmpty() || !r->LoadReport(file))
        return false;
    // The card carries the site password in MCode and the membership code in MPass; the
    // password itself is never logged.
    r->frxReport1.setMemoText(QStringLiteral("MCode"), sitePassword);
    r->frxReport1.setMemoText(QStringLiteral("MPass"), membershipCode);
    qCInfo(lcPrint) << "club card printed";
    return show(*r);
}

} // namespace tavrik::persons::ui
