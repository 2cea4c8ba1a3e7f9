// The real program on a real X display at 1024x768 beside a running tax middleware (the built
// program, simulated taxpayers' system): two sales of the demo company are reported, one whose
// goods carry tax identifiers and one with two goods that carry none. The tax status inquiry,
// opened from the reports' tile, lists both; F5 inquires them in one call, after which one is a
// success and the other failed with one error for each of its goods; Enter on the failed one
// shows its errors, Esc hides them and Esc closes the window. The window reports its steps under
// tavrik.exchange.tax.
#include "exchange/tax/TaxClient.h"
#include "tests/app/DemoOnX.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

const QString kSecret = QStringLiteral("x-test-secret");

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

TEST(TaxInquiryOnX, ReportsListedInquiredAndAFailuresErrorsShown)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info="
                                                    "true;tavrik.exchange.tax.info=true"));
    QProcessEnvironment env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString data = QFileInfo(yearFile).absolutePath();
    const QString masterFile = QDir(data).filePath(QStringLiteral("QV_MDB.db"));
    const QString yearDb = QFileInfo(yearFile).completeBaseName();

    // Two sales: one of a goods with a tax identifier, one of two goods without.
    const QStringList goods =
        SqliteRows(yearFile, QStringLiteral("SELECT K_Code FROM KalaId ORDER BY K_Code LIMIT 3"));
    ASSERT_EQ(goods.size(), 3);
    SqliteRows(yearFile, QStringLiteral("UPDATE KalaId SET K_TaxCode = NULL"));
    SqliteRows(yearFile,
               QStringLiteral("UPDATE KalaId SET K_TaxCode = '2710000138624' WHERE "
                              "K_Code = ?"),
               {goods[0]});
    const QList<std::pair<int, QStringList>> sales = {{9001, {goods[0]}},
                                                      {9002, {goods[1], goods[2]}}};
    for (const auto& [number, codes] : sales) {
        SqliteRows(yearFile, QStringLiteral("INSERT INTO LinkNumber (NuFO) VALUES (?)"), {number});
        SqliteRows(yearFile,
                   QStringLiteral("INSERT INTO H_FO (NuFO, FO_Date, IdLinkNumber) SELECT ?, "
                                  "CURRENT_TIMESTAMP, MAX(LinkId) FROM LinkNumber"),
                   {number});
        for (const QString& code : codes)
            SqliteRows(yearFile,
                       QStringLiteral("INSERT INTO D_FO (NuFO, K_Code, Sum_FO, Tax) VALUES (?, ?, "
                                      "500000, 50000)"),
                       {number, code});
    }

    // The middleware on a port of the system's choosing.
    const QString cfg = QDir(data).filePath(QStringLiteral("middleware.INI"));
    writeFile(cfg, QStringLiteral("[Server]\nEngine=sqlite\nDataFolder=%1\n[Tax]\nSecret=%2\n"
                                  "[TaxMiddleware]\nUpstream=simulated\n")
                       .arg(data, kSecret));
    QProcess middleware;
    middleware.setProcessEnvironment(env);
    middleware.start(
        ::tavrik::test::builtFile(TAVRIK_TAX_MIDDLEWARE),
        {QStringLiteral("--config"), cfg, QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(middleware.waitForReadyRead(20000))
        << middleware.readAllStandardError().constData();
    const QString listening = QString::fromUtf8(middleware.readLine()).trimmed();
    const QString port = listening.section(u':', -1);
    ASSERT_TRUE(listening.startsWith(QStringLiteral("listening on http://127.0.0.1:")))
        << listening.toStdString();
    SqliteRows(masterFile,
               QStringLiteral("UPDATE Options SET QuorTaxServiceURL = '127.0.0.1', "
                              "QuorTaxServicePort = ?"),
               {port});
    SqliteRows(masterFile, QStringLiteral("UPDATE Co_Options SET TaxSys_ActiveMemID = 'DEMO01'"));

    tavrik::exchange::tax::TaxClientSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.yearDbName = yearDb;
    s.secret = kSecret;
    tavrik::exchange::tax::TaxClient reporter(s);
    for (const auto& [number, codes] : sales) {
        QString desc;
        ASSERT_EQ(reporter.SendOneFoInvoiceToServer(QString::number(number), 1, desc), 1)
            << desc.toStdString();
    }

    // The program's settings, as scripts/run writes them, with the stations' secret.
    writeFile(
        QDir(data).filePath(QStringLiteral("tavrik.INI")),
        QStringLiteral(
            "[Server]\nEngine=sqlite\nDataFolder=.\nServerName=.\\TAVRIK\n"
            "ServerKind=2000\nAuthentication=auWindows\n\n[Installation]\n"
            "Role=SingleUser\nBusinessKind=8\n\n[Tax]\nSecret=%1\n\n[TaxMiddleware]\nRunBeside=0\n")
            .arg(kSecret));

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Report"))) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_RepInQuery")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("listed 2 reports"), 20000)) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxGrid2"))) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("taxinquiry-listed"));

    keys.key("F5");
    ASSERT_TRUE(out.waitFor(QStringLiteral("inquiry answered 1"), 30000))
        << out.all().toStdString();
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("taxinquiry-done-message"));
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("listed 2 reports"), 20000)) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT L.NuFO, T.IQ_Status FROM LinkNumberTax "
                                                  "T JOIN LinkNumber L ON L.LinkId = "
                                                  "T.IdLinkNumber ORDER BY T.RowId")),
              QStringList({QStringLiteral("9001:SUCCESS"), QStringLiteral("9002:FAILED")}));
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxGrid2"))) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("taxinquiry-inquired"));

    // The failed report is the second row: its errors, one for each goods without an identifier.
    keys.key("Down");
    QThread::msleep(200);
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("errors shown 2"), 20000)) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("taxinquiry-errors"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxGrid2"))) << out.all().toStdString();
    keys.key("Escape");
    QThread::msleep(800);
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
    middleware.terminate();
    middleware.waitForFinished(5000);
}

} // namespace
