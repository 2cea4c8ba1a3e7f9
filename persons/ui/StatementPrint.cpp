/*
 * Fills a report template with a statement of account and sends it to the report output or, as an
 * image, to an external fax command. PrintStatement drives the work: it gets the report support,
 * turns back a fax that has no command, has PrepareStatementReport load and fill the template, and
 * then shows or faxes the result. Both functions share the support's one frxReport1, so no other
 * report may be loaded between preparation and output. Rows already built go only to data sets
 * without a query, while parameters are set in either case.
 */
#include "persons/ui/StatementPrint.h"

#include "app/Access.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "persons/GuyRecord.h"
#include "persons/ui/GuyPrint.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

namespace tavrik::persons::ui {

namespace {
Q_LOGGING_CATEGORY(lcStatementPrint, "tavrik.persons.statement.print", QtInfoMsg)

std::optional<QString> g_faxCommand;

// Rows of a data set that has no query of its own; a variant's own query gets parameters.
bool provides(report::Report& r, const QString& ds)
{
    // True for a data set the template does not define as well as for one whose query is blank;
    // only a query with text makes the answer false.
    const report::DataSetDef* d = r.dataSet(ds);
    return !d || d->sql.trimmed().isEmpty();
}

// The null result still carries the QDate type, so it is not the same as an untyped, invalid
// variant.
QVariant dateParam(const QString& solar)
{
    // A range label that is not a solar date is no limit ("Default"): a null date.
    return IsValidSolarDateText(solar.trimmed()) ? QVariant(SolarTextToDateTime(solar.trimmed()))
                                                 : QVariant(QMetaType::fromType<QDate>());
}

report::ProvidedRows openingRows(const Statement& s)
{
    // Values are matched to columns by position, so both lists must change together. The single
    // row holds both opening sides, which lets the same rows serve BedehAzGHabl and BestanAzGHabl.
    report::ProvidedRows rows;
    rows.columns = {QStringLiteral("Bedeh"), QStringLiteral("Bestan"), QStringLiteral("Mandeh"),
                    QStringLiteral("Tashkis")};
    rows.rows.append(QVariantList{QVariant::fromValue(s.openBedeh),
                                  QVariant::fromValue(s.openBestan),
                                  QVariant::fromValue(s.openMandeh()), s.openSide});
    return rows;
}

report::ProvidedRows movementRows(const Statement& s)
{
    report::ProvidedRows rows;
    // The order of these 14 names is the order of the values appended below; a column added to one
    // list needs its value at the same place in the other.
    rows.columns = {QStringLiteral("RID"),    QStringLiteral("ShDate"),   QStringLiteral("M_Num"),
                    QStringLiteral("Note"),   QStringLiteral("Bedeh"),    QStringLiteral("Bestan"),
                    QStringLiteral("Mandeh"), QStringLiteral("Tashkis"),  QStringLiteral("NuFO"),
                    QStringLiteral("NuBFO"),  QStringLiteral("NuRetail"), QStringLiteral("NuMoney"),
                    QStringLiteral("RefNu"),  QStringLiteral("RefNote")};
    rows.rows.reserve(s.rows.size());
    for (const StatementRow& r : s.rows)
        rows.rows.append(QVariantList{qlonglong(r.RID), r.ShDate, r.M_Num, r.Note,
                                      QVariant::fromValue(r.Bedeh), QVariant::fromValue(r.Bestan),
                                      QVariant::fromValue(r.Mandeh), r.Tashkis, r.NuFO, r.NuBFO,
                                      r.NuRetail, r.NuMoney, r.RefNu, r.RefNote});
    return rows;
}

} // namespace

QString FaxCommand()
{
    // An installed override wins even when it is empty, which is how a test can stand for an
    // installation without a fax command.
    if (g_faxCommand)
        return *g_faxCommand;
    // The settings file is asked on each call, and the answer is empty as long as FDM0 does not
    // exist.
    return app::FDM0 ? app::FDM0->settingsFile()
                           .value(QStringLiteral("Fax"), QStringLiteral("Command"))
                           .trimmed()
                     : QString();
}

void SetFaxCommandForTests(const QString& command)
{
    g_faxCommand = command;
}

bool PrepareStatementReport(app::TReportSupport& reports, const StatementPrintInput& in,
                            PrintKind kind)
{
    const StatementOptions& o = in.options;
    const bool detail = kind == PrintKind::Detail;
    // The right is tested before a template is chosen or loaded, so a refusal leaves the shared
    // report untouched. A fax is not a detail print and does not pass through this test.
    if (detail && !app::UserAccess.FR_BillGuyDetail) {
        ShowNoRightMessage();
        return false;
    }
    // Detail is decided first, so it uses the same base name in the Sundal edition; a fax takes
    // the same base as the plain print.
    const QString base = detail      ? QStringLiteral("Bill_Guy_Detail")
                         : in.sundal ? QStringLiteral("SundalBill_Guy")
                                     : QStringLiteral("Bill_Guy");
    // The user's variant is resolved to a file first; an empty name stops here, before LoadReport
    // would replace anything. What follows is set on the report just loaded.
    const QString file = reports.CreateSelectReport(base);
    if (file.isEmpty() || !reports.LoadReport(file))
        return false;
    report::Report& r = reports.frxReport1;
    r.setVariable(QStringLiteral("GCode"), o.guyCode.trimmed());
    r.setVariable(QStringLiteral("GName"), in.guyName);
    if (!detail) {
        // Values, never text of the template: the search text is printed as it was typed.
        r.setVariable(QStringLiteral("SText"), o.searchText);
        // A search amount that cannot be parsed, an empty one included, goes to the template as
        // zero.
        const auto amount = ParseCurrencyText(o.searchAmountText.trimmed());
        r.setVariable(QStringLiteral("SPrice"), QVariant::fromValue(amount ? *amount : Currency()));
        r.setVariable(QStringLiteral("SKind"), QString::number(o.sKind));
        r.setVariable(QStringLiteral("FieldKind"), o.fieldKind);
    }
    // Only 1 selects "ALL"; every other value falls to "ACC".
    const QString repKind = o.repKind == 1 ? QStringLiteral("ALL") : QStringLiteral("ACC");
    const QVariant az = dateParam(o.azText), ta = dateParam(o.taText);
    // The opening data sets take the start of the range under two names: AzDate in the detail
    // print, but TaDAte in the others, where it is the limit up to which the opening is counted.
    // The parameter names must match the templates letter for letter.
    for (const QString& ds : {QStringLiteral("BedehAzGHabl"), QStringLiteral("BestanAzGHabl")}) {
        if (detail) {
            r.setParamValue(ds, QStringLiteral("AzDate"), az);
        } else {
            r.setParamValue(ds, QStringLiteral("RepKind"), repKind);
            r.setParamValue(ds, QStringLiteral("TaDAte"), az);
            r.setParamValue(ds, QStringLiteral("BillWithAghsat"), o.withInstalments ? 1 : 0);
        }
    }
    const QString karkard = QStringLiteral("Karkard");
    // The movements get both ends of the range, and an end that is no solar date goes in as a null
    // date.
    r.setParamValue(karkard, QStringLiteral("AzDate"), az);
    r.setParamValue(karkard, QStringLiteral("taDate"), ta);
    if (!detail) {
        r.setParamValue(karkard, QStringLiteral("RepKind"), repKind);
        r.setParamValue(karkard, QStringLiteral("BillWithAghsat"), o.withInstalments ? 1 : 0);
        r.setParamValue(karkard, QStringLiteral("VerifyKind"), VerifyKindArgument(o.verify));
    }
    // A label that is not a date leaves the memo with the text the template gave it.
    if (IsValidSolarDateText(o.azText.trimmed()))
        r.setMemoText(QStringLiteral("Azdate"), o.azText.trimmed());
    if (IsValidSolarDateText(o.taText.trimmed()))
        r.setMemoText(QStringLiteral("TAdate"), o.taText.trimmed());
    // Each data set is asked on its own, so a variant may query the movements itself and still
    // take the opening rows from here. Without a statement no rows are given at all.
    if (in.statement) {
        for (const QString& ds : {QStringLiteral("BedehAzGHabl"), QStringLiteral("BestanAzGHabl")})
            if (provides(r, ds))
                r.setDataRows(ds, openingRows(*in.statement));
        if (provides(r, karkard))
            r.setDataRows(karkard, movementRows(*in.statement));
    }
    qCInfo(lcStatementPrint).noquote() << "statement of" << o.guyCode << file
                                       << (kind == PrintKind::Fax ? "fax"
                                           : detail               ? "detail"
                                                                  : "plain");
    return true;
}

bool PrintStatement(const StatementPrintInput& in, PrintKind kind)
{
    app::TReportSupport* reports = GuyReports();
    if (!reports)
        return false;
    // Tested before the template is loaded, so a fax that could not be handed over ends early with
    // its message.
    if (kind == PrintKind::Fax && FaxCommand().isEmpty()) {
        ShowInfoMessage(StatementTexts::NoFaxCommand);
        return false;
    }
    if (!PrepareStatementReport(*reports, in, kind))
        return false;
    if (kind != PrintKind::Fax) {
        reports->ShowMyReport(app::Opt.Co_HeaderV, false);
        return true;
    }
    // The fax image the report engine makes, handed to the installation's command as one
    // argument (no shell reads it).
    const QString name = app::TReportSupport::FaxReportName(reports->frxReport1.fileName);
    // A failure to make the image is turned into a message with the engine's text, and the caller
    // gets false instead of an exception.
    try {
        reports->CreateTifFile(name);
    } catch (const std::exception& e) {
        ShowInfoMessage(StatementTexts::FaxFailed + QStringLiteral("\r\n") +
                        QString::fromUtf8(e.what()));
        return false;
    }
    // The path is rebuilt from the name given to CreateTifFile, so the folder and extension here
    // must agree with where that call writes.
    const QString tif = QDir(reports->settings.tmpFolder).filePath(name + QStringLiteral(".tif"));
    const QString command = FaxCommand();
    qint64 pid = 0;
    // The file is looked for first, so the command is never started on a missing image.
    // startDetached does not wait for the command to finish: true means that it was started, not
    // that the fax was sent.
    if (!QFileInfo::exists(tif) || !QProcess::startDetached(command, {tif}, {}, &pid)) {
        qCWarning(lcStatementPrint).noquote() << "the fax command could not be started:" << command;
        ShowInfoMessage(StatementTexts::FaxFailed);
        return false;
    }
    qCInfo(lcStatementPrint).noquote()
        << "fax image" << tif << "handed to" << command << "pid" << pid;
    ShowInfoMessage(StatementTexts::FaxHandedOver);
    return true;
}

} // namespace tavrik::persons::ui
