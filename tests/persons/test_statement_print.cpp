// The statement's prints with the shipped templates on both engines: the rows the window built
// in the template's data sets, the search text printed as typed (a quote and brackets
// included, never read as template text), the detail print's right, the fax with and without
// the installation's command; the persons' balances list and its chart.
#include "accounting/VoucherPost.h"
#include "app/Access.h"
#include "app/Options.h"
#include "persons/GuyRecord.h"
#include "persons/ui/GuyPrint.h"
#include "persons/ui/StatementPrint.h"
#include "persons/ui/URepBillList.h"
#include "platform/db/Query.h"
#include "tests/app/report/ReportSupportFixture.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace tavrik;
using namespace tavrik::persons;
using namespace tavrik::persons::ui;
using test::ScriptedAnswerer;

namespace {

// Prints through a fake front end, which keeps the chosen template names and the output for the
// tests to read. The templates are copied into a temporary folder, and two vouchers give person 1
// a balance of 1300000.
class StatementPrintTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* name :
             {"Bill_Guy.fr3", "Bill_Guy_Detail.fr3", "RepList.fr3", "CH_List.fr3"})
            QFile::copy(qEnvironmentVariable("TAVRIK_SOURCE_DIR") + QStringLiteral("/reports/") +
                            QString::fromLatin1(name),
                        reports.filePath(QString::fromLatin1(name)));
        support.setFrontEnd(&front);
        support.settings.master = &master();
        support.settings.year = &year();
        support.settings.coId = 1;
        // QTemporaryDir returns its path without a trailing slash, so one is added for the report
        // folder.
        support.settings.reportFolder = reports.path() + u'/';
        support.settings.tmpFolder = tmp.path();
        SetGuyReports(&support);
        app::Opt.P_PrinterOutPut = 0;
        // The access record is global. Resetting it here means every test starts without the
        // detail right.
        app::UserAccess = app::TAccess();
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('11030001', 'خریدار یک', 4, 0), ('6101', 'فروش', 4, 0)",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'خریدار یک')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '11030001')",
             })
            year().execute(QString::fromUtf8(sql));
        // Posts 1234500 and 65500, each with a matching sales line. The date is 1403/01/13 in the
        // solar calendar, inside the range that input() asks for.
        for (qint64 amount : {1234500, 65500})
            database::PostAutomaticVoucher(
                year(), QDateTime(QDate(2024, 4, 1), QTime(9, 0)), QStringLiteral("فروش"),
                {{QStringLiteral("11030001"), false, Currency::fromRials(amount),
                  QStringLiteral("فروش کالا")},
                 {QStringLiteral("6101"), true, Currency::fromRials(amount),
                  QStringLiteral("فروش کالا")}},
                0);
    }
    // Withdraws the pointer to `support` before that member is destroyed, and resets the other
    // global state, so nothing leaks into the next test.
    void TearDown() override
    {
        SetGuyReports(nullptr);
        SetFaxCommandForTests({});
        app::UserAccess = app::TAccess();
        DbTest::TearDown();
    }
    // The result points at m_statement, so it is valid only while the fixture lives, and another
    // call replaces the rows behind an earlier result.
    StatementPrintInput input(const QString& search = {})
    {
        StatementPrintInput in;
        in.options.guyCode = QStringLiteral("1");
        in.options.azText = QStringLiteral("1403/01/01");
        in.options.taText = QStringLiteral("1403/12/30");
        in.guyName = QStringLiteral("خریدار یک");
        m_statement = BuildStatement(year(), in.options);
        // Set after the statement is built, so the text filters no rows and is only there to be
        // printed.
        in.options.searchText = search;
        in.statement = &m_statement;
        return in;
    }
    QString printed() const { return front.lastOutput.texts().join(u'\n'); }

    QTemporaryDir reports, tmp;
    // Declared before `support`, which points at it, and therefore destroyed after it.
    test::FakeFrontEnd front;
    app::TReportSupport support;
    Statement m_statement;
};

TEST_P(StatementPrintTest, ThePlainPrintCarriesTheRowsAndTheSearchTextAsTyped)
{
    ScriptedAnswerer answers;
    // Has a quote, double quotes and a bracketed name. Were the brackets evaluated as a template
    // expression, the text would not come out unchanged.
    const QString search = QStringLiteral("O'Brien [GCode] \"x\"");
    ASSERT_TRUE(PrintStatement(input(search), PrintKind::Plain))
        << answers.texts().join(u'|').toStdString();
    ASSERT_EQ(front.prints.size(), 1u) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(front.selects, QStringList{QStringLiteral("Bill_Guy")});
    const QString text = printed();
    // 1,300,000 is the sum of the two posted amounts, 1,234,500 + 65,500.
    for (const char* t :
         {"1,234,500", "1,300,000", "65,500", "1403/01/01", "1403/12/30", "خریدار یک"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(search)) << text.toStdString();
}

// Tries the same print twice: refused with a message and no output, then allowed once the right is
// granted.
TEST_P(StatementPrintTest, TheDetailPrintNeedsItsRight)
{
    ScriptedAnswerer answers;
    EXPECT_FALSE(PrintStatement(input(), PrintKind::Detail));
    EXPECT_EQ(answers.texts().value(0), GuyTexts::NoRight);
    EXPECT_TRUE(front.prints.empty());
    app::UserAccess.FR_BillGuyDetail = true;
    EXPECT_TRUE(PrintStatement(input(), PrintKind::Detail));
    EXPECT_EQ(front.selects.value(0), QStringLiteral("Bill_Guy_Detail"));
    ASSERT_EQ(front.prints.size(), 1u);
}

TEST_P(StatementPrintTest, TheFaxImageGoesToTheInstallationsCommand)
{
    ScriptedAnswerer answers;
    // An empty command stands for an installation without one, and the print must then be refused.
    SetFaxCommandForTests({});
    EXPECT_FALSE(PrintStatement(input(), PrintKind::Fax));
    EXPECT_EQ(answers.texts().value(0), StatementTexts::NoFaxCommand);
    // A command that copies the image it is given.
    const QString script = tmp.filePath(QStringLiteral("fax.sh"));
    const QString copy = tmp.filePath(QStringLiteral("sent.tif"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ncp \"$1\" '%1'\n").arg(copy).toUtf8());
    // Closing flushes the script to disk before it is run.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetFaxCommandForTests(script);
    // Drops the refusal text, so that value(0) below is the answer to the second attempt.
    answers.clear();
    ASSERT_TRUE(PrintStatement(input(), PrintKind::Fax))
        << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(answers.texts().value(0), StatementTexts::FaxHandedOver);
    // The command may still be running when PrintStatement returns, so the copy is awaited for up
    // to 100 × 50 ms, or 5 seconds.
    for (int i = 0; i < 100 && !QFileInfo::exists(copy); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(copy));
    QFile tif(copy);
    ASSERT_TRUE(tif.open(QIODevice::ReadOnly));
    const QByteArray head = tif.read(4);
    // The two TIFF signatures, little-endian and big-endian. The length is given because each
    // contains a zero byte, at which a plain C string would end.
    EXPECT_TRUE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4));
}

TEST_P(StatementPrintTest, TheBalancesListPrintsAndCharts)
{
    ScriptedAnswerer answers;
    TFRepBillList list(nullptr, year());
    // The list lives on the stack, so Qt must not delete it when it closes.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(list.rows().size(), 1);
    list.Print();
    ASSERT_EQ(front.prints.size(), 1u) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(front.selects, QStringList{QStringLiteral("RepList")});
    EXPECT_TRUE(printed().contains(QStringLiteral("1,300,000"))) << printed().toStdString();
    list.Chart();
    ASSERT_EQ(front.prints.size(), 2u) << answers.texts().join(u'|').toStdString();
    // printed() reads the last output only, which is now the chart and not the list.
    EXPECT_TRUE(printed().contains(QStringLiteral("خریدار یک"))) << printed().toStdString();
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(StatementPrintTest);
