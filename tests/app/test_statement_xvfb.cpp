// The real program on a real X display, as a user whose cashier group holds the statement
// right: the demo customer bought twice on credit at the counter and returned the first
// purchase (the counter's own procedures, run on the demo database before the program starts);
// F9 opens the statement, the customer is found by code on the party panel, the options are
// accepted by Enter, the three rows carry the right running balance, the statement prints to a
// PDF read back with pdftotext, and the keypad's plus on a sale row opens the retail invoice
// viewer, which Esc closes;
// the customer's note shows in its balloon (Ctrl+N) and Esc closes it alone.
#include "app/TmpDb.h"
#include "common/SolarCalendar.h"
#include "database/Installer.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/IssueInvoice.h"
#include "retail/SalesReturn.h"
#include "retail/procedures/retail_return.h"
#include "rules/WorkingInvoice.h"
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;
using tavrik::Currency;

namespace {

// Two credit sales of the demo customer and the return of the first, through the counter's
// issue and return procedures; the two sales' numbers.
std::pair<int, int> SellTwiceAndReturnOnce(const QString& yearFile, const QString& scratch)
{
    using namespace tavrik;
    db::ConnectionSettings base;
    base.engine = db::Engine::SQLite;
    base.dataFolder = QFileInfo(yearFile).absolutePath();
    db::Connection year;
    year.setSettings(database::Installer(base).settingsFor(QFileInfo(yearFile).completeBaseName(),
                                                           database::Area::CompanyYear));
    year.open();
    // The customer's note, which the statement shows in its balloon.
    db::Query(year, QStringLiteral("UPDATE Guys SET Note = :N WHERE Guy_Code = '2'"))
        .bind(QStringLiteral("N"), QStringLiteral("پيش از فروش نسيه با مدير هماهنگ شود"))
        .exec();
    QDir().mkpath(scratch);
    app::CreateTmpDb(scratch);
    db::Connection local;
    local.setSettings(app::TmpDbSettings(scratch));
    local.open();
    app::UpgradeTmpDbVersion(local);
    app::UpgradeTmpDbDuty(local);
    retail::PrepareLocalStore(local);
    auto store = retail::MakeServerStore(year);
    const QString cash =
        db::Query::scalar(year, QStringLiteral("SELECT Ch_Code FROM Cash ORDER BY Ch_Code"))
            .toString();
    const QString warehouse =
        db::Query::scalar(year, QStringLiteral("SELECT Defult_A_Code FROM Cash ORDER BY Ch_Code"))
            .toString();
    const qint64 shift =
        db::Query::scalar(year, QStringLiteral("SELECT MAX(PSh_ID) FROM Pos_ShiftH")).toInt64();
    const QString box = db::Query::scalar(year, QStringLiteral("SELECT MAX(D_Sandogh) FROM "
                                                               "Options_Store"))
                            .toString();
    const QString goods =
        db::Query::scalar(year, QStringLiteral("SELECT MIN(K.K_Code) FROM KalaId K JOIN "
                                               "Inventory I ON I.K_Code = K.K_Code WHERE "
                                               "K.Active = 1 AND K.Point_Flag = 0 AND "
                                               "K.Serial_Flag = 0 AND K.Exp_Flag = 0 AND "
                                               "K.Model_Flag = 0 AND I.Mojodi > 5"))
            .toString();
    const auto sale = [&](const char* price) {
        const qint64 id = store->create(cash, QStringLiteral("01"));
        retail::LineValues v;
        v.A_Code = warehouse;
        v.K_Code = goods;
        v.K_Name1 = goods;
        v.K_Qty1 = *Quantity::parse(QStringLiteral("1"));
        v.Price = *Currency::parse(QString::fromLatin1(price));
        store->insertLine(id, v);
        retail::InvoiceIssue is(*store, &local);
        is.station.cashCode = cash;
        is.station.cashierCode = QStringLiteral("01");
        is.station.shiftId = shift;
        is.station.defaultGuy = QStringLiteral("1");
        is.station.D_Sandogh = box;
        is.station.serverShDate = DateTimeToSolarText(QDate::currentDate());
        is.customer.guyCode = QStringLiteral("2");
        is.TmpFaktorID = id;
        is.payable = store->header(id)->Tot_Price;
        is.NewTempPaymentHeader();
        tavrik::test::ScriptedAnswerer answers;
        EXPECT_TRUE(is.IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
        return is.R_Nu;
    };
    const int first = sale("450000");
    const int second = sale("120000");
    tavrik::test::ScriptedAnswerer answers;
    const retail::CopyResult copy = retail::CopyIssuedInvoice(
        year, first, cash, QStringLiteral("01"), QStringLiteral("FPosBfo"));
    EXPECT_EQ(copy.answer, database::CopyAnswer::Copied);
    db::StoredProc sp(year, QStringLiteral("Sodore_Bfo_Store;1"));
    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("2");
    sp.param(QStringLiteral("TmpId")) = qlonglong(copy.tmpId);
    sp.param(QStringLiteral("NuBFO")) = 1;
    sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030001");
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("01");
    sp.param(QStringLiteral("Cash_Code")) = cash;
    sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
    sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
    sp.execProc();
    EXPECT_GE(sp.returnValue(), 0);
    return {first, second};
}

} // namespace

TEST(StatementOnX, ACustomersStatementAfterTwoCreditSalesAndAReturn)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.persons.info=true;"
                                         "tavrik.persons.statement.info=true;"
                                         "tavrik.persons.statement.print.info=true;"
                                         "tavrik.retail.review.info=true"));
    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const auto [first, second] =
        SellTwiceAndReturnOnce(yearFile, demo.dir.filePath(QStringLiteral("scratch")));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
        {QStringLiteral("grant-rights"), QStringLiteral("--data"),
         demo.dir.filePath(QStringLiteral("data")), QStringLiteral("--group"), QStringLiteral("1"),
         QStringLiteral("--right"), QStringLiteral("FR_Bill_G")},
        env);

    DemoProgram app(env, 100);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = program.processId();

    // F9: the statement on its party panel; the code box (Down from the name box) finds the
    // customer, Enter takes it, Enter through the dates to "قبول" builds.
    keys.key("F9");
    QThread::msleep(1500);
    Screenshot(env, QStringLiteral("statement-party-panel"));
    keys.key("Down");
    keys.type(QStringLiteral("2"));
    QThread::msleep(500);
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("party 2"), 20000)) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("statement-options"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    // Sales of 450,000 and 120,000, then the return of 450,000: 450,000, 570,000, 120,000.
    const auto built = out.waitForMatch(
        QStringLiteral("built 2 (\\d+) rows, last balance ([0-9.]+) (\\S+) totals ([0-9.]+) "
                       "([0-9.]+)"),
        20000);
    ASSERT_TRUE(built.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(built.captured(1), QStringLiteral("3"));
    EXPECT_EQ(Currency::parse(built.captured(2)), Currency::parse(QStringLiteral("120000")));
    EXPECT_EQ(built.captured(3), QStringLiteral("بد"));
    EXPECT_EQ(*Currency::parse(built.captured(4)) - *Currency::parse(built.captured(5)),
              *Currency::parse(QStringLiteral("120000")));
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("statement-built"));

    // Ctrl+N: the customer's note in its balloon under the name; Esc closes the balloon alone
    // (the print below needs the statement still open).
    keys.key("ctrl+n");
    ASSERT_TRUE(out.waitFor(QStringLiteral("note shown"), 20000)) << out.all().toStdString();
    QThread::msleep(600);
    Screenshot(env, QStringLiteral("statement-note"));
    keys.key("Escape");
    QThread::msleep(500);

    // Ctrl+P: the preview, its Ctrl+P the print dialog, whose last printer is the PDF file.
    keys.key("ctrl+p");
    ASSERT_TRUE(out.waitFor(QStringLiteral("statement of 2"), 20000)) << out.all().toStdString();
    const QString preview = newerWindow(keys, pid, app.mainWindow);
    ASSERT_FALSE(preview.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("statement-preview"));
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview)) << out.all().toStdString();
    const QString pdf = QDir(home).filePath(QStringLiteral("Bill_Guy.pdf"));
    ASSERT_TRUE(WaitForFile(pdf)) << out.all().toStdString();
    const QString text = PdfTextHolding(pdf, QStringLiteral("570,000"), env);
    EXPECT_TRUE(text.contains(QStringLiteral("450,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("570,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("120,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("صورتحساب"))) << text.toStdString();
    keys.focus(preview);
    keys.key("Escape");
    QThread::msleep(800);

    // The cursor stands on the last row (the return); two rows up is the first sale, and the
    // keypad's plus opens its counter invoice.
    keys.focus(app.mainWindow);
    QThread::msleep(300);
    keys.key("Up");
    keys.key("Up");
    keys.key("KP_Add");
    // The retail invoice viewer, modal over the statement, with the invoice and its totals.
    ASSERT_TRUE(out.waitFor(QStringLiteral("opened TFReviewRetail %1").arg(first), 20000))
        << out.all().toStdString();
    const QString invoice = waitForWindow(QStringLiteral("نمايش فاكتور خرده فروشي"), env, 10000);
    ASSERT_FALSE(invoice.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("statement-invoice"));
    keys.focus(invoice);
    keys.key("Escape");
    QThread::msleep(500);
    EXPECT_TRUE(waitForWindow(QStringLiteral("نمايش فاكتور خرده فروشي"), env, 500).isEmpty());
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
