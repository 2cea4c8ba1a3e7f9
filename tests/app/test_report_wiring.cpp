// The report support inside the module chain: a fresh demo installation gets its shipped
// templates written into the empty report folder at start, and the company-year module's
// report members reach them through the report support the program layer installed.
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/report/ReportStore.h"
#include "app/report/ReportSupport.h"
#include "database/Demo.h"
#include "platform/db/Query.h"
#include "platform/report/RunControl.h"
#include "tests/app/StartupFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <memory>

using namespace tavrik;
using namespace tavrik::app;

namespace {

class ReportWiring : public tavrik::test::StartupTest
{
protected:
    void TearDown() override
    {
        freeModules();
        if (m_admin)
            m_admin->execute(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
        m_admin.reset();
        StartupTest::TearDown();
    }
    // A fresh demo installation of its own, named by the settings file (with `extra` entries).
    void createDemo(QStringList extra = {})
    {
        db::ConnectionSettings s = inst().base();
        if (GetParam() == db::Engine::SQLite) {
            s.dataFolder = folder() + QStringLiteral("/demo");
            writeSettings(extra << QStringLiteral("Server/DataFolder=") + s.dataFolder);
        } else {
            m_pgDatabase =
                QStringLiteral("tavrik_repdemo_%1").arg(QCoreApplication::applicationPid());
            s.pgDatabase = m_pgDatabase;
            m_admin = std::make_unique<db::Connection>(
                tavrik::test::postgresSettings(QStringLiteral("public")));
            m_admin->open();
            m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase);
            m_admin->execute(QStringLiteral("CREATE DATABASE ") + m_pgDatabase);
            writeSettings(extra << QStringLiteral("Server/Database=") + m_pgDatabase);
        }
        database::Installer installer(s);
        ASSERT_TRUE(database::createDemo(installer, QStringLiteral("station")).created);
    }
    QStringList reportFiles() const
    {
        QStringList r = QDir(folder() + QStringLiteral("/Report")).entryList(QDir::Files);
        r.sort();
        return r;
    }

private:
    std::unique_ptr<db::Connection> m_admin;
    QString m_pgDatabase;
};

} // namespace

TEST_P(ReportWiring, AFreshDemoFillsItsEmptyReportFolderAtStart)
{
    createDemo();
    // The installation ships an empty report folder.
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("Report")));
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    EXPECT_EQ(ReportFolder, folder() + QStringLiteral("/Report/"));
    QStringList shipped;
    for (const QString& name : ShippedTemplateNames())
        shipped << name + QStringLiteral(".fr3");
    for (const char* name : {"CashDrawer.fr3", "CloseCashDetail.fr3", "LabelPrint.fr3"})
        EXPECT_TRUE(shipped.contains(QString::fromLatin1(name))) << name;
    ASSERT_EQ(reportFiles(), shipped);
    for (const QString& name : {QStringLiteral("CashDrawer"), QStringLiteral("CloseCashDetail"),
                                QStringLiteral("LabelPrint")}) {
        QFile f(ReportFolder + name + QStringLiteral(".fr3"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), ShippedTemplate(name)) << name.toStdString();
    }

    // The module's report members work on its one support, set from the options it read.
    const TReportSettings& s = FDM1->Reports().settings;
    EXPECT_EQ(s.master, &FDM0->MDB_Connection);
    EXPECT_EQ(s.year, &FDM1->MSConnection1);
    EXPECT_EQ(s.coId, FDM0->Active_Co_Id);
    EXPECT_EQ(s.reportFolder, ReportFolder);
    EXPECT_EQ(s.P_PrinterOutPut, Opt.P_PrinterOutPut);
    EXPECT_EQ(FDM1->CreateSelectReport(QStringLiteral("CloseCashDetail")),
              QStringLiteral("CloseCashDetail.fr3"));
    EXPECT_EQ(FDM1->Reports().BaseRepFileName, QStringLiteral("CloseCashDetail"));
    EXPECT_TRUE(FDM1->LoadReport(QStringLiteral("CloseCashDetail.fr3")));
    EXPECT_TRUE(answers.shown().isEmpty()) << qPrintable(answers.texts().join(u'|'));

    // A folder holding anything is left as it is at the next start.
    freeModules();
    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("/Report/CashDrawer.fr3")));
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    shipped.removeOne(QStringLiteral("CashDrawer.fr3"));
    EXPECT_EQ(reportFiles(), shipped);
}

TEST_P(ReportWiring, WithoutAReportFolderNothingIsWritten)
{
    createDemo();
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    EXPECT_TRUE(ReportFolder.isEmpty());
    EXPECT_FALSE(QDir(folder() + QStringLiteral("/Report")).exists());
    // The templates stay in RepItem for a folder made later.
    EXPECT_EQ(db::Query::scalar(FDM0->MDB_Connection,
                                QStringLiteral("SELECT COUNT(*) FROM RepItem WHERE Co_ID = 1"))
                  .toInt(),
              ShippedTemplateNames().size());
}

TEST_P(ReportWiring, EachModuleHoldsTheSupportThatTheProgramLayerInstalled)
{
    createDemo({QStringLiteral("Reports/MaxRows=500"), QStringLiteral("Reports/MaxSeconds=7")});
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("Report")));

    // A module made while nothing is installed starts all the same and has no reports; its
    // report members say so instead of printing nothing.
    const auto installed = MakeReportService;
    ASSERT_TRUE(installed) << "the test main installs the report support of the LINK list";
    MakeReportService = nullptr;
    const int started = startModules();
    MakeReportService = installed;
    ASSERT_EQ(started, 4) << qPrintable(answers.texts().join(u'|'));
    EXPECT_FALSE(FDM1->HasReports());
    FDM1->SetReportSettings();
    EXPECT_THROW(FDM1->Reports(), tavrik::Error);
    EXPECT_THROW(FDM1->LoadReport(QStringLiteral("CloseCashDetail.fr3")), tavrik::Error);
    freeModules();

    // Installed, every module gets a support of its own, filled from the module's context: the
    // settings file's run bounds and the error log included.
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    ASSERT_TRUE(FDM1->HasReports());
    TReportSupport& r = FDM1->Reports();
    EXPECT_EQ(r.settings.limits.maxRows, 500);
    EXPECT_EQ(r.settings.limits.maxSeconds, 7);
    EXPECT_EQ(r.settings.limits.maxPages, report::RunLimits().maxPages);
    EXPECT_EQ(&FDM1->frxReport1(), &r.frxReport1);
    EXPECT_TRUE(FDM1->LoadReport(QStringLiteral("CloseCashDetail.fr3")));
    EXPECT_FALSE(r.frxReport1.pages.empty());
    ASSERT_TRUE(r.settings.logMessage);
    r.settings.logMessage(r.settings.moduleName, QStringLiteral("report log line"));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("report log line"))) << qPrintable(errorLog());
}

TAVRIK_INSTANTIATE_DB_TEST(ReportWiring);
