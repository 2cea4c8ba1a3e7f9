/*
 * Takes a report from the choice of its template to its output, and saves designs back to the
 * report folder and RepItem. Configure supplies connections, folders and limits; after that a
 * caller chooses a template, loads it into frxReport1, sets variables and calls ShowMyReport,
 * which lays it out and previews, prints, exports or faxes it. The windows are reached through the
 * front end. BaseRepFileName, PrinterName, DesignerState and RepGroupId carry state between these
 * calls, so one object serves one report at a time.
 */
#include "app/report/ReportSupport.h"

#include "app/report/CompanyHeader.h"
#include "app/report/ReportStore.h"
#include "app/report/ReportTexts.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/report/Export.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/TemplateIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tavrik::report;

namespace tavrik::app {

namespace {

// Cuts one suffix in any letter case: "Sales.FR3" gives "Sales". The callers append ".fr3"
// themselves.
QString withoutTemplateSuffix(const QString& name)
{
    return name.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive) ? name.left(name.size() - 4)
                                                                      : name;
}

QString exceptionText(const std::exception& e)
{
    return errorMessage(e);
}

} // namespace

// Settings are text and may hold anything: a value that is no number, 0 or negative gives the
// default, and a large one is cut to its cap, so "5000000" for MaxPages becomes 1000000.
report::RunLimits ReportLimitsFromSettings(const std::function<QString(const QString& key)>& value)
{
    report::RunLimits l;
    const auto read = [&](const char* key, qint64 def, qint64 cap) {
        const std::optional<qint64> v = ParseIntegerText(value(QString::fromLatin1(key)));
        return !v || *v <= 0 ? def : std::min(*v, cap);
    };
    l.maxRows = read("MaxRows", l.maxRows, 100'000'000);
    // The value is capped while still 64 bits wide, so a huge setting cannot overflow the int.
    l.maxPages = int(read("MaxPages", l.maxPages, 1'000'000));
    l.maxSeconds = int(read("MaxSeconds", l.maxSeconds, 86'400));
    return l;
}

TReportSupport::TReportSupport(ReportFrontEnd* frontEnd) : m_frontEnd(frontEnd) {}

// Sets the factory through which the report service is made, so it has to run before a service is
// asked for. Each call makes a separate object, with its own settings and loaded report.
void installReportSupport()
{
    MakeReportService = [] { return std::make_unique<TReportSupport>(); };
}

void TReportSupport::Configure(const ReportContext& c)
{
    settings.master = c.master;
    settings.year = c.year;
    settings.coId = c.coId;
    settings.reportFolder = c.reportFolder;
    settings.tmpFolder = c.tmpFolder;
    settings.tifFolder = c.tifFolder;
    settings.P_PrinterOutPut = c.P_PrinterOutPut;
    settings.P_ShowPrintOption = c.P_ShowPrintOption;
    // The limits are worked out once, here; a setting changed later counts only after another
    // Configure. The lambda refers to the context, which is fine because it is used only during
    // this call.
    settings.limits = ReportLimitsFromSettings(
        [&c](const QString& key) { return c.reportSetting ? c.reportSetting(key) : QString(); });
    settings.logMessage = c.logMessage;
    settings.moduleName = c.moduleName;
    settings.repItemsChanged = c.repItemsChanged;
}

void TReportSupport::log(const QString& text) const
{
    if (settings.logMessage)
        settings.logMessage(settings.moduleName, text);
}

QString TReportSupport::templatePath(const QString& fileName) const
{
    return QDir(settings.reportFolder).filePath(fileName);
}

// Without a front end or a master connection, or when the chooser is not confirmed, the base
// report itself is the answer. The result is a file name with its suffix, ready for LoadReport.
QString TReportSupport::CreateSelectReport(const QString& ReportName)
{
    ReportFrontEnd::Choice c;
    if (m_frontEnd && settings.master)
        c = m_frontEnd->SelectReport(*settings.master, settings.coId, ReportName);
    // The base is remembered even when a variant is chosen, because a later Save As numbers the
    // new variant after it.
    BaseRepFileName = ReportName;
    if (c.ok && !c.repFileName.isEmpty()) {
        // A printer chosen here outranks the remembered one in printRequest until ShowMyReport
        // ends.
        if (!c.printer.isEmpty())
            PrinterName = c.printer;
        return c.repFileName + QStringLiteral(".fr3");
    }
    return ReportName + QStringLiteral(".fr3");
}

bool TReportSupport::LoadReport(const QString& fileName)
{
    // The old report and its laid-out pages go first, so a failed load leaves nothing that could
    // be printed by mistake. Variables have to be set after this call.
    frxReport1.clear();
    m_prepared.reset();
    const QString path = templatePath(fileName);
    // A stored name may not lead out of the report folder ("../x", "/etc/x").
    if (!IsPlainTemplateName(fileName) || !QFileInfo(path).isFile()) {
        ShowInfoMessage(ReportTexts::FileNotFound + settings.reportFolder + fileName);
        return false;
    }
    try {
        frxReport1 = readTemplate(path);
        return true;
    } catch (const ReportError& e) {
        frxReport1.clear();
        ShowInfoMessage(e.message());
        return false;
    }
}

// Lays out frxReport1 as it is now on the year connection, keeps the result in m_prepared for the
// TIFF export and hands the caller a copy.
PreparedReport TReportSupport::prepare()
{
    RunControl rc(settings.limits);
    // Ties EndRun to the end of the scope, so a progress display is closed also when the engine
    // throws at a limit or a cancel. The object is declared after rc and so is destroyed while rc
    // still exists.
    struct Run
    {
        ReportFrontEnd* f;
        RunControl& rc;
        Run(ReportFrontEnd* fe, RunControl& c) : f(fe), rc(c)
        {
            if (f)
                f->BeginRun(rc);
        }
        ~Run()
        {
            if (f)
                f->EndRun();
            // The front end may have set a callback in BeginRun; it is dropped once the run is
            // over.
            rc.onProgress = nullptr;
        }
    } run(m_frontEnd, rc);
    m_prepared = ReportEngine::prepare(frxReport1, settings.year, &rc);
    m_prepared->title = PreviewTitle;
    return *m_prepared;
}

PrintRequest TReportSupport::printRequest(const TPrintSettings& s) const
{
    PrintRequest r;
    // First the printer picked for this output, then the remembered one, which ReadPrinterSettings
    // has already checked against the installed printers.
    r.printerName = PrinterName.isEmpty() ? s.PrinterName : PrinterName;
    r.copies = s.PrintNumOfCopy;
    r.mode = s.PrinterMode;
    r.sheet = s.PrintOnSheet;
    r.showDialog = settings.P_ShowPrintOption;
    r.documentName = frxReport1.name.isEmpty() ? QFileInfo(frxReport1.fileName).completeBaseName()
                                               : frxReport1.name;
    return r;
}

// Outputs the loaded report once and turns failures into a log entry and a message, so callers get
// no exception to handle.
void TReportSupport::ShowMyReport(bool ShowHeader, bool SendFax)
{
    try {
        if (!m_frontEnd)
            throw ReportError(QStringLiteral("no report front end is installed"));
        // The header has to be in the report before prepare() lays it out. It is added to
        // frxReport1 itself and stays there until the next load.
        if (ShowHeader)
            AddHeadrToReport(frxReport1);
        if (!SendFax) {
            const TPrintSettings s = ReadPrinterSettings(m_frontEnd->InstalledPrinters());
            const PrintRequest req = printRequest(s);
            // 1 previews, 2 exports XML, and any other value prints.
            switch (settings.P_PrinterOutPut) {
            case 1:
                try {
                    // The callback holds this object and may run on each print from the preview
                    // window, so the object has to outlive that window.
                    m_frontEnd->Preview(prepare(), req, [this](const PrintOutcome& o) {
                        frxReport1AfterPrintReport(o);
                    });
                } catch (const ReportLimitError&) {
                    // Limits and cancels pass on to the outer handler, which names the limit or
                    // stays silent; the handler below would report them as a preview error.
                    throw;
                } catch (const std::exception& e) {
                    log(ReportTexts::PrintErrorLog + QStringLiteral("\r\n") + exceptionText(e));
                    ShowInfoMessage(ReportTexts::PreviewError);
                }
                break;
            case 2: {
                // The file is asked for before the layout, so a cancelled dialog costs no report
                // run.
                const QString file =
                    m_frontEnd->AskXmlExportFile(req.documentName + QStringLiteral(".xml"));
                if (!file.isEmpty())
                    exportXml(prepare(), file);
                break;
            }
            default: {
                const PreparedReport p = prepare();
                const PrintOutcome o = m_frontEnd->Print(p, req);
                // Only a real print is remembered. A cancel is silent, and a print that neither
                // happened nor was cancelled is reported.
                if (o.printed)
                    frxReport1AfterPrintReport(o);
                else if (!o.cancelled)
                    ShowInfoMessage(ReportTexts::PrintFailed);
                break;
            }
            }
        } else {
            // Laid out afresh because CreateTifFile reuses existing pages, which could date from
            // before the header was added. The image has to be on disk before the fax window opens
            // with its name.
            prepare();
            const QString name = FaxReportName(frxReport1.fileName);
            CreateTifFile(name);
            ChangeResulation(name);
            m_frontEnd->SendFax(name);
        }
    } catch (const ReportLimitError& e) {
        // A bound met says which; a cancel was the user's own wish.
        log(ReportTexts::PrintErrorLog + QStringLiteral("\r\n") + e.message());
        if (e.kind() != ReportLimitError::Kind::Cancelled)
            ShowInfoMessage(ReportTexts::limitText(e));
    } catch (const std::exception& e) {
        log(ReportTexts::PrintErrorLog + QStringLiteral("\r\n") + exceptionText(e));
        ShowInfoMessage(ReportTexts::PrintError);
    } catch (...) {
        log(ReportTexts::PrintErrorLog);
        ShowInfoMessage(ReportTexts::PrintError);
    }
    // The chooser's printer serves one output, however it ended.
    PrinterName.clear();
    // The title is cleared along with the printer, so a caller has to set it again before each
    // output.
    PreviewTitle.clear();
}

// The answer of AddCompanyHeader is not passed on: a company without a stored header layout gets
// its report without one.
Report& TReportSupport::AddHeadrToReport(Report& MyRep)
{
    if (settings.master)
        AddCompanyHeader(MyRep, *settings.master, settings.coId);
    return MyRep;
}

void TReportSupport::CreateTifFile(const QString& ReportName)
{
    if (!m_prepared)
        prepare();
    exportTiff(*m_prepared, QDir(settings.tmpFolder).filePath(ReportName + QStringLiteral(".tif")),
               200);
}

void TReportSupport::ChangeResulation(const QString&) {}

void TReportSupport::frxReport1AfterPrintReport(const PrintOutcome& outcome)
{
    StorePrintOutcome(outcome);
}

// Removes the first dot and the three characters after it: "Factor_S0004.fr3" gives
// "Factor_S0004". A name without a dot is kept whole.
QString TReportSupport::FaxReportName(const QString& templateFile)
{
    QString name = QFileInfo(templateFile).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.remove(dot, 4);
    return name;
}

// Stores a design under a new name, first as a file and then as a row. Needs the master
// connection, which frxDesigner1SaveReport has checked.
void TReportSupport::storeNewTemplate(Report& r, const QString& newName, const QString& userName,
                                      bool asVariant)
{
    const QString path = templatePath(newName + QStringLiteral(".fr3"));
    writeTemplate(r, path);
    // The bytes are read back from the file just written, so the row and the file hold the same
    // template.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("%1: %2").arg(path, f.errorString()));
    NewRepItem item;
    item.coId = settings.coId;
    item.groupId = RepGroupId;
    item.fileName = newName;
    item.userName = userName;
    item.data = f.readAll();
    f.close();
    if (asVariant)
        item.baseOnName = BaseRepFileName;
    QString desc;
    // Asked before the transaction starts, so none stays open while the user types. Cancelling
    // leaves the description empty but does not stop the save.
    if (InputTextBox(DialogFont(), ReportTexts::DescCaption, ReportTexts::DescPrompt, QString(),
                     desc))
        item.userDesc = desc;
    db::Connection& master = *settings.master;
    try {
        // A base stored on the way and its variant belong to one transaction and are committed
        // together.
        db::Transaction t(master);
        if (asVariant) {
            item.baseOnId = FindRepId(master, settings.coId, BaseRepFileName);
            // A base that is only a file in the report folder is stored first, so that the
            // variant points at it and the chooser offers both.
            if (!item.baseOnId)
                item.baseOnId = storeFileOnlyBase();
        }
        InsertRepItem(master, item);
        t.commit();
    } catch (...) {
        if (asVariant) // a variant's name is new: its file goes with its row
            QFile::remove(path);
        throw;
    }
    // Set only after the commit: from here on a plain save of this design goes to the new file,
    // while after a failure it still points at the old one.
    r.fileName = path;
    if (settings.repItemsChanged)
        settings.repItemsChanged();
}

// Runs inside the transaction of storeNewTemplate. Without a readable base file the answer is
// empty, and the variant is then stored with the base's name but a null id.
std::optional<qint64> TReportSupport::storeFileOnlyBase()
{
    const QString path = templatePath(BaseRepFileName + QStringLiteral(".fr3"));
    if (!IsPlainTemplateName(BaseRepFileName + QStringLiteral(".fr3")))
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    NewRepItem base;
    base.coId = settings.coId;
    base.groupId = RepGroupId;
    base.fileName = BaseRepFileName;
    base.userName = BaseRepFileName;
    base.data = f.readAll();
    const qint64 id = InsertRepItem(*settings.master, base);
    // InsertRepItem answers 0 for no row, which must not be stored as a base id.
    return id ? std::optional<qint64>(id) : std::nullopt;
}

// Saves a design over its own file and its row. The row is looked up by the file's name, so a
// loaded "Factor_S0004.fr3" updates that variant and not its base.
void TReportSupport::storeOwnFile(Report& r)
{
    BaseRepFileName = QFileInfo(r.fileName).completeBaseName();
    writeTemplate(r, r.fileName);
    QFile f(r.fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("%1: %2").arg(r.fileName, f.errorString()));
    // A template that exists only as a file has no row to update; the file is saved all the same,
    // and only the notification is left out.
    if (UpdateRepItemData(*settings.master, settings.coId, RepGroupId, BaseRepFileName,
                          f.readAll()) &&
        settings.repItemsChanged)
        settings.repItemsChanged();
}

// Called by the designer for Save and Save As. Save on a loaded template overwrites it, Save As
// makes a numbered variant, and a design without a file is stored as a new base report. Errors are
// thrown to the designer and not shown here.
void TReportSupport::frxDesigner1SaveReport(Report& Report, bool SaveAs)
{
    if (!settings.master)
        throw ReportError(QStringLiteral("no master database connection"));
    if (!m_frontEnd)
        throw ReportError(QStringLiteral("no report front end is installed"));
    // A design without a file has nothing to overwrite, so it is treated as new even if the state
    // says edit.
    if (DesignerState == DS_Edit && Report.fileName.isEmpty())
        DesignerState = DS_New;
    if (DesignerState == DS_Edit) {
        if (!SaveAs) {
            storeOwnFile(Report);
            return;
        }
        // With no base remembered, the template's own file becomes the base; the next step reduces
        // its path to the bare name.
        if (BaseRepFileName.isEmpty())
            BaseRepFileName = Report.fileName;
        BaseRepFileName = QFileInfo(BaseRepFileName).completeBaseName();
        const QString newName = NextVariantName(*settings.master, settings.coId, BaseRepFileName,
                                                settings.reportFolder);
        if (newName.isEmpty())
            throw ReportError(ReportTexts::TooManyVariants);
        // The dialog supplies only the user's name for the variant: if "Factor_S0004.fr3" is
        // offered and "Short form" is typed, the file and row stay Factor_S0004 and "Short form"
        // becomes the RepUserName.
        const QString chosen =
            m_frontEnd->AskReportSaveFile(settings.reportFolder, newName + QStringLiteral(".fr3"));
        // Save As leaves the template it came from untouched: the design continues as the
        // new variant.
        if (!chosen.isEmpty())
            storeNewTemplate(Report, newName, QFileInfo(chosen).completeBaseName(), true);
        return;
    }
    const QString chosen = m_frontEnd->AskReportSaveFile(settings.reportFolder, QString());
    if (chosen.isEmpty())
        return;
    // The name as typed, without its folder; a typed ".fr3" is not kept twice.
    const QString name = withoutTemplateSuffix(QFileInfo(chosen).fileName());
    if (!IsPlainTemplateName(name))
        throw ReportError(QStringLiteral("\"%1\" cannot be a report name").arg(name));
    storeNewTemplate(Report, name, name, false);
    // Later saves of this design update what was just stored instead of adding it again.
    DesignerState = DS_Edit;
    BaseRepFileName = name;
}

// Chooses between a base report and its variants, loads the choice and opens the designer on
// frxReport1 itself, so edits change the loaded report directly.
void TReportSupport::DesignReport(const QString& P1_FileName)
{
    if (P1_FileName.isEmpty()) {
        ShowInfoMessage(ReportTexts::DesignNoFile);
        return;
    }
    const QString variant = CreateSelectReport(QFileInfo(P1_FileName).completeBaseName());
    if (!LoadReport(variant))
        return;
    // The state and group are set after a successful load and before the designer opens, since its
    // save callback reads both. UpdateRepItemData matches on this group.
    DesignerState = DS_Edit;
    RepGroupId = 1;
    if (m_frontEnd)
        m_frontEnd->Design(frxReport1, settings.year,
                           [this](Report& r, bool as) { frxDesigner1SaveReport(r, as); });
}

// Prints the drawer template straight to the given printer, with no dialog, chooser or company
// header. LoadReport has already shown its own message when the template is missing.
void TReportSupport::OpenCash(const QString& P1_Name, int P1_Qty)
{
    if (!LoadReport(ReportTexts::CashDrawerFile))
        return;
    try {
        if (!m_frontEnd)
            throw ReportError(QStringLiteral("no report front end is installed"));
        PrintRequest r;
        r.printerName = P1_Name;
        // A quantity of 0 or less still prints one copy.
        r.copies = std::max(1, P1_Qty);
        r.showDialog = false;
        r.documentName = QStringLiteral("CashDrawer");
        const PrintOutcome o = m_frontEnd->Print(prepare(), r);
        // Unlike in ShowMyReport, a cancelled outcome is reported as a failure too.
        if (o.printed)
            frxReport1AfterPrintReport(o);
        else
            ShowInfoMessage(ReportTexts::PrintFailed);
    } catch (const std::exception& e) {
        log(ReportTexts::PrintErrorLog + QStringLiteral("\r\n") + exceptionText(e));
        ShowInfoMessage(ReportTexts::PrintFailed);
    }
}

} // namespace tavrik::app
