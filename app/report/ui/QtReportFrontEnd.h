#pragma once

// The report support's windows: the variant chooser, the preview (modal over the window that
// asked for it), printing, the file dialogs, the fax window and the designer.

#include "app/report/ReportFrontEnd.h"
#include "platform/report/ui/RunProgress.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace tavrik::app {

class QtReportFrontEnd : public ReportFrontEnd
{
public:
    // `mainWindow` owns the chooser and the designer; a preview opens over the active window,
    // the main window when no other is. The folders are those of the fax images.
    QtReportFrontEnd(QWidget* mainWindow, QString tifFolder, QString tmpFolder);

    void setMainWindow(QWidget* w) { m_main = w; }
    void BeginRun(report::RunControl& rc) override;
    void EndRun() override;

    Choice SelectReport(db::Connection& master, int coId, const QString& reportName) override;
    QStringList InstalledPrinters() override;
    void Preview(report::PreparedReport r, const report::PrintRequest& print,
                 std::function<void(const report::PrintOutcome&)> onPrinted) override;
    report::PrintOutcome Print(const report::PreparedReport& r,
                               const report::PrintRequest& print) override;
    QString AskXmlExportFile(const QString& suggested) override;
    QString AskReportSaveFile(const QString& folder, const QString& suggestedName) override;
    void SendFax(const QString& repName) override;
    void Design(report::Report& r, db::Connection* connection,
                std::function<void(report::Report&, bool saveAs)> save) override;

private:
    QPointer<QWidget> m_main;
    QString m_tifFolder;
    QString m_tmpFolder;
    std::unique_ptr<report::RunProgress> m_progress;
};

// Refills an empty report folder from RepItem (ReportStore.h) with the wait cursor showing;
// names that cannot be files are written to the log.
int RefillReportFolderWaiting(
    db::Connection& master, int coId, const QString& reportFolder,
    const std::function<void(const QString&, const QString&)>& logMessage = {});

} // namespace tavrik::app
