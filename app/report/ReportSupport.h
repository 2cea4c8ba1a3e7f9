#pragma once

// The report support of the company-year module: the shared report frxReport1, the variant
// choice before printing, the output by the company's print options, the company header,
// the fax image, the designer's saves into the report folder and RepItem, and the report
// actions of the main window. TFDM1 holds one through its ReportService interface and forwards
// its report members to it; everything the support needs comes through `settings` (which
// Configure fills from the module's context).

#include "app/ReportService.h"
#include "app/report/PrintOptions.h"
#include "app/report/ReportFrontEnd.h"
#include "platform/report/ReportModel.h"
#include "platform/report/RunControl.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrik::db {
class Connection;
}

namespace tavrik::app {

// The run bounds of reports from the settings file's [Reports] section (`value` answers a
// key's text): MaxRows, MaxPages, MaxSeconds, whole numbers in any of the three kinds of
// digits. A missing, unreadable or non-positive value keeps the default of RunLimits; one past
// the cap (100,000,000 rows, 1,000,000 pages, 86,400 seconds) is cut to it.
report::RunLimits ReportLimitsFromSettings(const std::function<QString(const QString& key)>& value);

struct TReportSettings
{
    db::Connection* master = nullptr; // QV_MDB: RepItem, RepGroup, PHeader, Co_POptions
    db::Connection* year = nullptr;   // MSConnection1: the templates' data sets
    int coId = 0;                     // the active company
    QString reportFolder;             // ReportFolder
    QString tmpFolder;                // TmpFolder
    QString tifFolder;                // TifFolder
    int P_PrinterOutPut = 0;          // 0 print, 1 preview, 2 XML export
    bool P_ShowPrintOption = false;   // the print dialog before printing
    // The error log (LogMessage) and the source name its entries carry.
    std::function<void(const QString& source, const QString& text)> logMessage;
    QString moduleName = QStringLiteral("FDM1");
    // The bounds of one report run (rows, pages, seconds).
    report::RunLimits limits;
    // Told after RepItem changed (MsRepItems refreshes).
    std::function<void()> repItemsChanged;
};

class TReportSupport : public ReportService
{
public:
    enum TDesignerState
    {
        DS_New,
        DS_Edit
    };

    explicit TReportSupport(ReportFrontEnd* frontEnd = nullptr);
    void setFrontEnd(ReportFrontEnd* f) { m_frontEnd = f; }
    ReportFrontEnd* frontEnd() const { return m_frontEnd; }

    TReportSettings settings;
    report::Report frxReport1;
    QString BaseRepFileName;
    TDesignerState DesignerState = DS_New;
    int RepGroupId = 0;
    QString PrinterName; // chosen in the variant chooser, until the next ShowMyReport ends
    // The preview's window title for the next output (the caller's caption), until the next
    // ShowMyReport ends; empty: the template's own title.
    QString PreviewTitle;

    // The module's context becomes `settings` (the run bounds read from its [Reports] values).
    void Configure(const ReportContext& context) override;
    TReportSupport& Support() override { return *this; }
    report::Report& CurrentReport() override { return frxReport1; }

    // Lets the user pick a variant of a base report; answers the template's file name
    // ("Factor_S0002.fr3", or the base "Factor_S.fr3").
    QString CreateSelectReport(const QString& ReportName) override;
    // Clears frxReport1 and loads ReportFolder + fileName. A missing file shows
    // "فايل گزارش در مسير مورد نظر يافت نشد\r\n" + the path, a refused one why; false then.
    bool LoadReport(const QString& fileName) override;

    // Outputs frxReport1 as the print options say; nothing here reaches the caller.
    void ShowMyReport(bool ShowHeader, bool SendFax) override;
    report::Report& AddHeadrToReport(report::Report& MyRep) override;
    // The fax image: every page in one TIFF at 200 dpi, TmpFolder + ReportName + ".tif".
    void CreateTifFile(const QString& ReportName) override;
    void ChangeResulation(const QString& ReportName) override;
    void frxReport1AfterPrintReport(const report::PrintOutcome& outcome) override;
    // The designer's Save (SaveAs false) and Save As; database and file errors propagate.
    void frxDesigner1SaveReport(report::Report& Report, bool SaveAs) override;

    // The main window's report design: a variant of the sale invoice template P1_FileName.
    void DesignReport(const QString& P1_FileName);
    // The main window's cash drawer: CashDrawer.fr3 printed on P1_Name, P1_Qty copies.
    void OpenCash(const QString& P1_Name, int P1_Qty);

    // The name the fax image takes from a template file: the file name without folder and
    // without the four characters from its first dot ("Factor_S.fr3" -> "Factor_S").
    static QString FaxReportName(const QString& templateFile);
    // The report folder's path of a template name.
    QString templatePath(const QString& fileName) const;

private:
    report::PreparedReport prepare();
    report::PrintRequest printRequest(const TPrintSettings& s) const;
    void storeNewTemplate(report::Report& r, const QString& newName, const QString& userName,
                          bool asVariant);
    void storeOwnFile(report::Report& r);
    // Stores the base template's file as its RepItem row; its RepID, none without the file.
    std::optional<qint64> storeFileOnlyBase();
    void log(const QString& text) const;

    ReportFrontEnd* m_frontEnd = nullptr;
    std::optional<report::PreparedReport> m_prepared;
};

// Hands the company-year module this support: every TFDM1 made afterwards holds its own. The
// program's composition root calls it; so do the tests that print (their main, for each test
// that links this library).
void installReportSupport();

} // namespace tavrik::app
