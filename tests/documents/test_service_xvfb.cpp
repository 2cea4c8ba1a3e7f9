// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// holds the sale-service rights: a stored service invoice (made through the service layer, as
// the wholesale side makes them) is opened from the sales panel's tile by its number, Insert
// starts editing, F4 changes its line's quantity in the line dialog, Ctrl+P saves and prints it
// in the preview, which prints to a PDF file read back with pdftotext; the rewritten voucher
// balances. The editor reports its steps under tavrik.documents.service.
#include "documents/ServiceInvoice.h"
#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::test::x;

namespace {

// A sale of the demo service to the demo customer, issued on the demo's year file.
int IssueDemoServiceInvoice(const QString& yearFile, const QString& account)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.dataFolder = QFileInfo(yearFile).absolutePath();
    s.database = QFileInfo(yearFile).completeBaseName();
    db::Connection c(s);
    c.open();
    db::StoredProc t(c, QStringLiteral("New_TmpH_FS"));
    t.param(QStringLiteral("FS_Kind")) = QStringLiteral("1");
    t.param(QStringLiteral("Acc_Taraf_FS")) = account;
    t.execProc();
    const int id = t.returnValue();
    if (id <= 0)
        return 0;
    documents::LineValues v{QStringLiteral("S01"),       *Quantity::parse(QStringLiteral("1")),
                            Currency::fromRials(50000),  {},
                            QStringLiteral("بسته بندی"), {}};
    qint64 row = 0;
    if (documents::AddServiceLine(c, id, v, true, row) != 1)
        return 0;
    db::StoredProc i(c, QStringLiteral("Sodore_F_S"));
    i.param(QStringLiteral("FS_Id")) = qlonglong(id);
    i.param(QStringLiteral("Nu_FS")).setOutput();
    i.execProc();
    return i.returnValue() > 0 ? i.param(QStringLiteral("Nu_FS")).asInteger() : 0;
}

} // namespace

TEST(ServiceInvoiceOnX, AStoredServiceInvoiceCorrectedByKeyboardSavedAndPrinted)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display,
                    QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                   "tavrik.documents.*.info=true;tavrik.app.partypicker.info=true;"
                                   "tavrik.app.actionsanad.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString admin = ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH);
    const QString granted =
        run(admin,
            {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
             QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
             QStringLiteral("F_FO_Services"), QStringLiteral("--right"),
             QStringLiteral("User_CanSeeTax_InFoS")},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    const QString master = QDir(demo.dir.filePath("data")).filePath(QStringLiteral("QV_MDB.db"));
    SqliteRows(master, QStringLiteral("UPDATE Co_Options SET P_PrinterOutPut = 's'"));
    const QString account = SqliteValue(
        demo.yearFile, QStringLiteral("SELECT Acc_Code FROM Guys_Acc ORDER BY RowId LIMIT 1"), {});
    ASSERT_FALSE(account.isEmpty());
    const int number = IssueDemoServiceInvoice(demo.yearFile, account);
    ASSERT_EQ(number, 1);

    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);

    // The sales panel, then the service invoice tile; the number and Enter load it.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Forosh"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_EditFactorS")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Edit1"))) << out.all().toStdString();
    keys.type(QStringLiteral("1"));
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("loaded 1 kind 1 lines 1 payable 55000"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(out.focus().endsWith(QStringLiteral("MainForm/Tv_S"))) << out.all().toStdString();
    shots.take(QStringLiteral("loaded"));

    // Insert: the working copy, with its message.
    keys.key("Insert");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("editing 1 temp \\d+"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", app.mainWindow)) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Tv_S"))) << out.all().toStdString();

    // F6: another party, asked, then picked among the buyers: Down into the list, the second.
    keys.key("F6");
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Return")) << out.all().toStdString();
    const QString picker = VisibleWindow(QStringLiteral("انتخاب طرف حساب"), keys.env);
    ASSERT_FALSE(picker.isEmpty()) << out.all().toStdString();
    keys.focus(picker);
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSelectTarafHesab/cxTextEdit1")))
        << out.all().toStdString();
    // Another buyer with an account under the debtors' heading, found by its code (Down goes
    // to the code box, Enter into the list, Enter takes).
    const QString other = SqliteValue(
        demo.yearFile,
        QStringLiteral("SELECT a.G_Code FROM Guys_Acc a JOIN Guys g ON g.Guy_Code = a.G_Code "
                       "WHERE a.Acc_Code <> ? AND g.G_Kind IN (0, 2) AND a.Acc_Code LIKE "
                       "(SELECT Acc_Bedeh FROM AutoCode) || '%' ORDER BY a.G_Code LIMIT 1"),
        {account});
    ASSERT_FALSE(other.isEmpty());
    keys.key("Down");
    keys.type(other);
    QThread::msleep(500);
    shots.take(QStringLiteral("party-picker"));
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    const auto picked =
        out.waitForMatch(QStringLiteral("chosen kind 1 code \\S+ account (\\S+)"), 20000);
    ASSERT_TRUE(picked.hasMatch()) << out.all().toStdString();
    ASSERT_NE(picked.captured(1), account);
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("party ") + picked.captured(1), 20000).hasMatch())
        << out.all().toStdString();
    keys.focus(app.mainWindow);
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Tv_S"))) << out.all().toStdString();
    shots.take(QStringLiteral("party-changed"));

    // F4: the line dialog on its quantity; 3, Enter through price and discount.
    keys.key("F4");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSelectKalaS/Ks_Qty"))) << out.all().toStdString();
    keys.key("ctrl+a");
    keys.type(QStringLiteral("3"));
    shots.take(QStringLiteral("line-dialog"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSelectKalaS/Ks_Price"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSelectKalaS/Ks_Takhfif"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("line changed \\d+ qty 3"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", app.mainWindow)) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Tv_S"))) << out.all().toStdString();
    shots.take(QStringLiteral("changed"));

    // Ctrl+P: save and print. The saved message, then the preview.
    keys.key("ctrl+p");
    const auto saved = out.waitForMatch(QStringLiteral("saved 1 answer (\\d+)"), 20000);
    ASSERT_TRUE(saved.hasMatch()) << out.all().toStdString();
    EXPECT_GT(saved.captured(1).toInt(), 0);
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", app.mainWindow)) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("print Factor_S 1 kind 1"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("ReportPreview/"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("preview"));
    const qint64 pid = app.running.process.processId();
    const QString preview = keys.newestWindow(pid);
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview)) << out.all().toStdString();
    const QString pdf = QDir(home).filePath(QStringLiteral("Factor_S.pdf"));
    ASSERT_TRUE(WaitForFile(pdf)) << QDir(home).entryList().join(u' ').toStdString();
    const QString text = PdfTextHolding(pdf, QStringLiteral("165,000"), env);
    // 3 x 50,000 with 9 % tax and 1 % duty.
    EXPECT_TRUE(text.contains(QStringLiteral("150,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("165,000"))) << text.toStdString();
    keys.focus(preview);
    keys.key("Escape");

    // The saved invoice opened again; F7: the articles it posted, balanced at its total.
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_EditFactorS")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Edit1"))) << out.all().toStdString();
    keys.type(QStringLiteral("1"));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("loaded 1 kind 1 lines 1 payable 165000"), 20000)
                    .hasMatch())
        << out.all().toStdString();
    keys.key("F7");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("shown link \\d+ kind 9 number 1 articles \\d+ "
                                                "debit 165000 credit 165000"),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    const QString articles =
        VisibleWindow(QStringLiteral("مشاهده سند حسابداري مر بوط به عمليات"), keys.env);
    ASSERT_FALSE(articles.isEmpty()) << out.all().toStdString();
    keys.focus(articles);
    QThread::msleep(300);
    shots.take(QStringLiteral("voucher-articles"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Tv_S"))) << out.all().toStdString();
    keys.key("Escape");

    // The invoice and its voucher as saved.
    EXPECT_EQ(SqliteValue(demo.yearFile,
                          QStringLiteral("SELECT De_FS_KQty FROM D_FS D JOIN H_FS H ON H.H_FS_Id "
                                         "= D.De_FS_Id WHERE H.H_FS_Nu = 1 AND H.H_FS_Kind = '1'"),
                          {})
                  .toDouble(),
              3.0);
    const QStringList sums = SqliteRows(
        demo.yearFile,
        QStringLiteral("SELECT ROUND(SUM(S.BEDEH), 0) || ':' || ROUND(SUM(S.BESTAN), 0) FROM Sanad "
                       "S JOIN H_FS H ON H.H_FS_S_A_Num = S.Num WHERE H.H_FS_Nu = 1"));
    ASSERT_EQ(sums.size(), 1);
    EXPECT_EQ(sums[0], QStringLiteral("165000.0:165000.0"));
    EXPECT_EQ(
        SqliteValue(demo.yearFile,
                    QStringLiteral("SELECT H_FS_AccTarafHesab FROM H_FS WHERE H_FS_Nu = 1 AND "
                                   "H_FS_Kind = '1'"),
                    {}),
        picked.captured(1));
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
