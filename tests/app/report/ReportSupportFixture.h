/*
 * Runs the report support against real test databases and temporary folders, with a fake front end
 * in place of its windows. The fixture's set-up connects the support to the fake, the two
 * connections, the folders and a log list. A test then supplies reports as template files or as
 * rows in the master database, sets the fake's answers, calls the support and checks what the fake
 * and the log recorded.
 */
#pragma once

// A report support on a fresh installation, with folders, a registry and a front end of the
// test's own.

#include "app/report/ReportStore.h"
#include "app/report/ReportSupport.h"
#include "platform/db/Query.h"
#include "platform/report/TemplateIO.h"
#include "platform/win/RegistryStore.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavrik::test {

// Records what the support asked of the windows and answers as told.
class FakeFrontEnd : public app::ReportFrontEnd
{
public:
    // From here to throwOnPreview are the answers, which a test sets before it calls the support;
    // the members after that are the record of the calls.
    Choice choice;
    QStringList printers{QStringLiteral("Laser1"), QStringLiteral("Receipt")};
    report::PrintOutcome outcome{true, false, QString(), QString(), false, 1, 0, 0};
    QString xmlFile;
    QString saveFile;
    bool throwOnPreview = false;

    QStringList selects;
    std::vector<report::PrintRequest> prints;
    std::vector<report::PrintRequest> previews;
    // Shared by Preview and Print, so it holds the report of whichever came last.
    report::PreparedReport lastOutput;
    QStringList faxes;
    QStringList saveAsked; // the suggested names
    int designs = 0;
    // The save callback from the latest Design call. Design does not run it, so a test calls it to
    // play the user saving.
    std::function<void(report::Report&, bool)> designSave;

    Choice SelectReport(db::Connection&, int, const QString& reportName) override
    {
        selects << reportName;
        return choice;
    }
    QStringList InstalledPrinters() override { return printers; }
    void Preview(report::PreparedReport r, const report::PrintRequest& p,
                 std::function<void(const report::PrintOutcome&)>) override
    {
        // Thrown before anything is recorded, so previews and lastOutput keep their earlier state.
        if (throwOnPreview)
            throw std::runtime_error("preview failed");
        previews.push_back(p);
        lastOutput = std::move(r);
    }
    report::PrintOutcome Print(const report::PreparedReport& r,
                               const report::PrintRequest& p) override
    {
        prints.push_back(p);
        lastOutput = r;
        // Filled in on a copy, so outcome stays as the test set it for the next print. With a
        // printed outcome that has no printer name, a request for "Receipt" answers "Receipt"; an
        // outcome that is not printed keeps its empty name.
        report::PrintOutcome o = outcome;
        if (o.printed && o.printerName.isEmpty())
            o.printerName = p.printerName;
        o.dialogShown = o.dialogShown || p.showDialog;
        return o;
    }
    QString AskXmlExportFile(const QString&) override { return xmlFile; }
    QString AskReportSaveFile(const QString&, const QString& suggested) override
    {
        saveAsked << suggested;
        return saveFile;
    }
    void SendFax(const QString& repName) override { faxes << repName; }
    void Design(report::Report&, db::Connection*,
                std::function<void(report::Report&, bool)> save) override
    {
        ++designs;
        designSave = std::move(save);
    }
};

class ReportSupportTest : public DbTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because master() and year() are used below.
        DbTest::SetUp();
        win::RegistryKey::setRoot(registry.path());
        QDir(tmp.path()).mkpath(QStringLiteral("Tif"));
        support.setFrontEnd(&front);
        support.settings.master = &master();
        support.settings.year = &year();
        support.settings.coId = 1;
        support.settings.reportFolder = reports.path() + u'/';
        support.settings.tmpFolder = tmp.path() + u'/';
        support.settings.tifFolder = tmp.path() + QStringLiteral("/Tif/");
        support.settings.logMessage = [this](const QString& s, const QString& t) {
            logs << s + u'|' + t;
        };
    }

    void TearDown() override
    {
        // The root is cleared while the registry folder still exists; the temporary folders go
        // later, with the fixture object.
        win::RegistryKey::setRoot(QString());
        DbTest::TearDown();
    }

    // A template file in the report folder.
    QString writeTemplate(const QString& name, const QString& body = {})
    {
        // Name and body go into the XML unescaped, so the name must hold no quotes or markup and
        // the body must be valid elements. The name "Sale" gives the file Sale.fr3 and the memo
        // text "report Sale", which shows in the output which template was used.
        const QString xml =
            QStringLiteral(
                "<TavrikReport version=\"1\" name=\"%1\">%2"
                "<Page name=\"Page1\"><Band type=\"ReportTitle\" name=\"T\" height=\"30\">"
                "<Memo name=\"M\" width=\"300\" text=\"report %1\"/></Band></Page></TavrikReport>")
                .arg(name, body);
        const QString path = QDir(reports.path()).filePath(name + QStringLiteral(".fr3"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(xml.toUtf8());
        return path;
    }

    // Stores the row under company 1, the same as support.settings.coId, with one name as both
    // file and user name. Its template is a single page without bands, unlike the one
    // writeTemplate makes.
    qint64 storeRow(const QString& name, const QString& base = {},
                    std::optional<qint64> baseId = {}, int group = 1)
    {
        app::NewRepItem it;
        it.coId = 1;
        it.groupId = group;
        it.fileName = name;
        it.userName = name;
        it.baseOnName = base;
        it.baseOnId = baseId;
        it.data = QByteArray("<TavrikReport version=\"1\"><Page name=\"P\"/></TavrikReport>");
        return app::InsertRepItem(master(), it);
    }

    // Members are destroyed in reverse order, so support goes before the front end and the folders
    // it was pointed at.
    QTemporaryDir reports, tmp, registry;
    FakeFrontEnd front;
    app::TReportSupport support;
    ScriptedAnswerer answers;
    QStringList logs;
};

} // namespace tavrik::test
