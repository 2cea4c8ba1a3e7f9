#pragma once

// The company-year module's report support as the core libraries see it. The support itself
// (frxReport1, the variant chooser, output, header, fax and the designer's saves: TReportSupport
// of app/report) draws, so it needs Qt Gui and the report engine, which stay out of the core:
// the module holds it through this interface and is handed the maker by the program layer
// (`installReportSupport()` of app/report, called by the composition root and by the tests
// that print). Only references to the report engine's types pass here, never their code.

#include <QString>
#include <functional>
#include <memory>

namespace tavrik::db {
class Connection;
}

namespace tavrik::report {
class Report;
struct PrintOutcome;
} // namespace tavrik::report

namespace tavrik::app {

class TReportSupport;

// The settings file's section of the report run bounds (MaxRows, MaxPages, MaxSeconds).
inline const QString kReportSettingsSection = QStringLiteral("Reports");

// What the module hands its report support: the connections, the active company, the report
// and fax folders, the print options, the settings file's [Reports] values and the error log.
struct ReportContext
{
    db::Connection* master = nullptr; // QV_MDB: RepItem, RepGroup, PHeader, Co_POptions
    db::Connection* year = nullptr;   // MSConnection1: the templates' data sets
    int coId = 0;
    QString reportFolder;
    QString tmpFolder;
    QString tifFolder;
    int P_PrinterOutPut = 0; // 0 print, 1 preview, 2 XML export
    bool P_ShowPrintOption = false;
    // A key's text in the settings file's [Reports] section (the run bounds).
    std::function<QString(const QString& key)> reportSetting;
    std::function<void(const QString& source, const QString& text)> logMessage;
    QString moduleName;
    // Told after RepItem changed.
    std::function<void()> repItemsChanged;
};

class ReportService
{
public:
    virtual ~ReportService() = default;

    // Takes the module's context; again whenever the options or the folders changed.
    virtual void Configure(const ReportContext& context) = 0;
    // The support itself, for the report kind's code and the windows that print.
    virtual TReportSupport& Support() = 0;
    virtual report::Report& CurrentReport() = 0;

    virtual QString CreateSelectReport(const QString& ReportName) = 0;
    virtual bool LoadReport(const QString& fileName) = 0;
    virtual void ShowMyReport(bool ShowHeader, bool SendFax) = 0;
    virtual report::Report& AddHeadrToReport(report::Report& MyRep) = 0;
    virtual void CreateTifFile(const QString& ReportName) = 0;
    virtual void ChangeResulation(const QString& ReportName) = 0;
    virtual void frxReport1AfterPrintReport(const report::PrintOutcome& outcome) = 0;
    virtual void frxDesigner1SaveReport(report::Report& Report, bool SaveAs) = 0;
};

// Makes the module's report support; installed by `installReportSupport()`. A module made
// while none is installed has no report support.
inline std::function<std::unique_ptr<ReportService>()> MakeReportService;

} // namespace tavrik::app
