/*
 * Puts real windows behind the report support's front-end calls, with the main window as parent
 * for most of them. Dialogs live on the stack and run modally, so a call returns with the user's
 * answer already copied out. The exception is the progress object, which BeginRun creates and
 * EndRun destroys, so the two calls belong in pairs. RefillReportFolderWaiting stands apart from
 * the class and wraps a folder refill in a wait cursor.
 */
#include "app/report/ui/QtReportFrontEnd.h"
#include "platform/win/ui/FileDialogs.h"

#include "app/report/ReportStore.h"
#include "app/report/ui/USelectReport.h"
#include "app/report/ui/USendFax.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace tavrik::app {

// The main window is held through a QPointer, which turns null if the window is destroyed, so
// later dialogs get a null parent instead of a dangling one.
QtReportFrontEnd::QtReportFrontEnd(QWidget* mainWindow, QString tifFolder, QString tmpFolder)
    : m_main(mainWindow), m_tifFolder(std::move(tifFolder)), m_tmpFolder(std::move(tmpFolder))
{
}

ReportFrontEnd::Choice QtReportFrontEnd::SelectReport(db::Connection& master, int coId,
                                                      const QString& reportName)
{
    TFSelectReport dlg(m_main);
    dlg.Init(master, coId, reportName);
    Choice c;
    // Init can return without opening the dialog, so acceptance counts only when it was shown;
    // otherwise ok is false.
    c.ok = dlg.wasShown() && dlg.result() == QDialog::Accepted;
    c.repFileName = dlg.ReportName;
    c.printer = dlg.PrinterName;
    return c;
}

QStringList QtReportFrontEnd::InstalledPrinters()
{
    return report::installedPrinters();
}

void QtReportFrontEnd::BeginRun(report::RunControl& rc)
{
    // Assigning over an existing progress object destroys the old one only after the new one has
    // been built.
    m_progress = std::make_unique<report::RunProgress>(rc, m_main);
}

void QtReportFrontEnd::EndRun()
{
    // Calling this with no run in progress is harmless, as resetting an empty pointer does
    // nothing.
    m_progress.reset();
}

void QtReportFrontEnd::Preview(report::PreparedReport r, const report::PrintRequest& print,
                               std::function<void(const report::PrintOutcome&)> onPrinted)
{
    // The prepared report and the callback are moved on, so neither may be used here afterwards.
    report::ReportPreview::showReport(std::move(r), m_main, print, std::move(onPrinted));
}

report::PrintOutcome QtReportFrontEnd::Print(const report::PreparedReport& r,
                                             const report::PrintRequest& print)
{
    // The request is const, so a copy takes the parent window and the caller's own request stays
    // unchanged.
    report::PrintRequest req = print;
    req.parent = m_main;
    return report::printReport(r, req);
}

QString QtReportFrontEnd::AskXmlExportFile(const QString& suggested)
{
    return win::ui::GetSaveFileName(m_main, QStringLiteral("XML"), suggested,
                                    QStringLiteral("XML (*.xml)"));
}

QString QtReportFrontEnd::AskReportSaveFile(const QString& folder, const QString& suggestedName)
{
    // An absolute suggestedName passes through QDir unchanged, while a bare name is placed in the
    // folder. The filter lists both spellings of the extension for file systems that tell upper
    // from lower case.
    return win::ui::GetSaveFileName(m_main, QString(), QDir(folder).absoluteFilePath(suggestedName),
                                    QStringLiteral("فايل گزارش(Fr3) (*.Fr3 *.fr3)"));
}

void QtReportFrontEnd::SendFax(const QString& repName)
{
    TFSendFax dlg(m_tifFolder, m_tmpFolder, m_main);
    // The name must be set before exec, which blocks until the window closes.
    dlg.RepName = repName;
    dlg.exec();
}

void QtReportFrontEnd::Design(report::Report& r, db::Connection* connection,
                              std::function<void(report::Report&, bool)> save)
{
    // The designer is given the caller's report by reference, and the save handler has to be in
    // place before exec starts the session.
    report::ReportDesigner d(r, connection, m_main);
    d.setSaveHandler(std::move(save));
    d.exec();
}

int RefillReportFolderWaiting(db::Connection& master, int coId, const QString& reportFolder,
                              const std::function<void(const QString&, const QString&)>& logMessage)
{
    // Qt keeps override cursors on a stack, so this one needs exactly one restore on each way out.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int n = -1;
    try {
        n = RefillReportFolder(master, coId, reportFolder, [&](const QString& name) {
            if (logMessage)
                logMessage(QStringLiteral("FDM2"),
                           QStringLiteral("report template \"%1\" not written to the report folder")
                               .arg(name));
        });
    } catch (...) {
        // The cursor is restored before the bare throw passes the original exception on; without
        // this the wait cursor would stay after a failed refill.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return n;
}

} // namespace tavrik::app
