#pragma once

// What the report support asks of the windows: the variant chooser, the printers, preview,
// printing, the file dialogs, the fax window and the designer. The application installs the
// Qt front end of app/report/ui; tests install their own.

#include "platform/report/PreparedReport.h"
#include "platform/report/PrintJob.h"
#include "platform/report/ReportModel.h"
#include "platform/report/RunControl.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tavrik::db {
class Connection;
}

namespace tavrik::app {

class ReportFrontEnd
{
public:
    virtual ~ReportFrontEnd() = default;

    struct Choice
    {
        bool ok = false;     // closed with "انتخاب گزارش"
        QString repFileName; // the chosen template's name
        QString printer;     // the printer list's text, empty when none
    };
    // The variant chooser TFSelectReport for a base report: shown only when the base has
    // variants.
    virtual Choice SelectReport(db::Connection& master, int coId, const QString& reportName) = 0;

    virtual QStringList InstalledPrinters() = 0;

    // A preview, modal over the window that asked for it; it answers at once and `onPrinted`
    // hears of each print from it.
    virtual void Preview(report::PreparedReport r, const report::PrintRequest& print,
                         std::function<void(const report::PrintOutcome&)> onPrinted) = 0;
    virtual report::PrintOutcome Print(const report::PreparedReport& r,
                                       const report::PrintRequest& print) = 0;
    // The XML exporter's own file dialog; empty when cancelled.
    virtual QString AskXmlExportFile(const QString& suggested) = 0;
    // The designer's SaveDialog1 (filter "فايل گزارش(Fr3)|*.Fr3" in the report folder);
    // empty when cancelled.
    virtual QString AskReportSaveFile(const QString& folder, const QString& suggestedName) = 0;
    // The fax window, modal.
    virtual void SendFax(const QString& repName) = 0;
    // A report run starts and ends: a window front end shows its progress with Cancel (it sets
    // the control's progress callback); the default shows nothing.
    virtual void BeginRun(report::RunControl&) {}
    virtual void EndRun() {}
    // The designer, modal; its Save and Save As call `save`.
    virtual void Design(report::Report& r, db::Connection* connection,
                        std::function<void(report::Report&, bool saveAs)> save) = 0;
};

} // namespace tavrik::app
