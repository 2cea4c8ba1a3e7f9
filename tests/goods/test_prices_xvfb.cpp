// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// holds the goods rights: the group price change from the goods masters' panel raises one
// group's retail prices by 10 % rounded up to hundreds, the price list (F11) shows and prints
// them (the PDF read back), and the counter then sells a goods item of that group at its new
// price. The screenshots of each step are kept when the test fails (and with
// TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(PricesOnX, AGroupRaisedByTenPercentIsListedPrintedAndSoldAtItsNewPrice)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true;tavrik.retail.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString admin = ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH);
    const QString granted = run(
        admin,
        {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
         QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
         QStringLiteral("F_Kala"), QStringLiteral("--right"), QStringLiteral("FR_EditInPriceList")},
        demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    const QString master = QDir(demo.dir.filePath("data")).filePath(QStringLiteral("QV_MDB.db"));
    SqliteRows(master, QStringLiteral("UPDATE Co_Options SET P_PrinterOutPut = 's'"));

    // A plain goods item without a discount rule, its group and the group's place in the list.
    QString barcode, code, group;
    for (const QString& b : PlainDemoBarcodes(yearFile, 30, 1000, 0)) {
        const QString k = SqliteValue(
            yearFile, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = ?"), {b});
        if (SqliteValue(yearFile,
                        QStringLiteral("SELECT COUNT(*) FROM RetailDiscount_D WHERE K_Code = ?"),
                        {k}) == u"0") {
            barcode = b;
            code = k;
            break;
        }
    }
    ASSERT_FALSE(code.isEmpty()) << "no plain demo goods";
    DropOwnPrices(yearFile, barcode);
    // Without tax, so that the counter's line total is the price itself.
    SqliteRows(yearFile,
               QStringLiteral("UPDATE KalaId SET HasTax = 0, TaxRate = 0, DutyRate = 0 WHERE "
                              "K_Code = ?"),
               {code});
    group = SqliteValue(yearFile,
                        QStringLiteral("SELECT substr(K_GI, 1, 2) FROM KalaId WHERE "
                                       "K_Code = ?"),
                        {code});
    const int groupIndex =
        SqliteValue(
            yearFile,
            QStringLiteral("SELECT COUNT(*) FROM GI_Kala WHERE GI_Lvl = 1 AND GI_Code <= ?"),
            {group})
            .toInt();
    ASSERT_GT(groupIndex, 0);
    // What every goods of the group must cost afterwards: old x 1.1 up to whole hundreds.
    const QStringList before = SqliteRows(
        yearFile,
        QStringLiteral("SELECT K_Code, CAST(K_PrRe * 10000 AS INTEGER) FROM KalaId WHERE "
                       "substr(K_GI, 1, 2) = ? ORDER BY K_Code"),
        {group});
    ASSERT_FALSE(before.isEmpty());
    QStringList want;
    qint64 wantOfCode = 0;
    for (const QString& r : before) {
        const QStringList f = r.split(u':');
        const qint64 units = f[1].toLongLong(); // 10^-4 rial
        const qint64 hundreds = (units * 110 + 100LL * 1000000 - 1) / (100LL * 1000000);
        want << f[0] + u':' + QString::number(hundreds * 100);
        if (f[0] == code)
            wantOfCode = hundreds * 100;
    }

    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);
    // The goods masters' panel, its group price change tile.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Taarif"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_NewUnitKala"))) << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_GroupKalaPrice")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGroupPriceChange/RbAll"))) << out.all().toStdString();
    shots.take(QStringLiteral("group-panel"));
    // By group: the arrow picks the criterion and drops the group list down.
    keys.key("Down");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGroupPriceChange/CbGroup")))
        << out.all().toStdString();
    QThread::msleep(400);
    for (int i = 0; i < groupIndex; ++i)
        keys.key("Down");
    keys.key("Return");
    // The section list drops down; none is taken.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGroupPriceChange/CbSection")))
        << out.all().toStdString();
    QThread::msleep(400);
    keys.key("Escape");
    QThread::msleep(300);
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGroupPriceChange/RbPercent")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGroupPriceChange/SpPercent")))
        << out.all().toStdString();
    keys.key("ctrl+a");
    keys.type(QStringLiteral("10"));
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FGroupPriceChange/Round0")))
        << out.all().toStdString();
    keys.key("Down");
    keys.key("Down");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGroupPriceChange/Round2")))
        << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FGroupPriceChange/lstPriceKind")))
        << out.all().toStdString();
    keys.key("Home");
    for (int i = 0; i < 3; ++i)
        keys.key("Down");
    keys.key("space");
    shots.take(QStringLiteral("group-filled"));
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FGroupPriceChange/BtnOk")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Return")) << out.all().toStdString();
    ASSERT_TRUE(
        out.waitForMatch(
               QStringLiteral("filter KG %1 kind   Re answer %2").arg(group).arg(before.size()),
               20000)
            .hasMatch())
        << out.all().toStdString();
    shots.take(QStringLiteral("group-done"));
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT K_Code, CAST(K_PrRe AS INTEGER) FROM KalaId WHERE "
                                        "substr(K_GI, 1, 2) = ? ORDER BY K_Code"),
                         {group}),
              want);

    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_GroupKalaPrice")))
        << out.all().toStdString();

    // The marked-goods change opens on its name box and closes with Esc; the price pairs take
    // one pair for the first goods of their list by Enter.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_KalaPrices")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKalaPrices/Cx_FOPrice"))) << out.all().toStdString();
    keys.type(QStringLiteral("500000"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKalaPrices/Cx_MPrice"))) << out.all().toStdString();
    keys.type(QStringLiteral("600000"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKalaPrices/Cx_FOPrice"))) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("price-pairs"));
    EXPECT_EQ(
        SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM KalaPrices WHERE "
                                             "K_PriceFo = 500000 AND K_PriceMasraf = 600000")),
        QStringLiteral("1"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_KalaPrices"))) << out.all().toStdString();
    ASSERT_TRUE(PressUntil(keys, out, "shift+Tab", QStringLiteral("MainForm/B_ChangeKalaPrice")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FChangePrice/ED_Filter"))) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("marked-change"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_ChangeKalaPrice")))
        << out.all().toStdString();

    // The price list (F11): the list prices, one goods' prices in the dialog (F4, closed with
    // Esc), then printed through its template.
    keys.key("F11");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("mode 0 pictures false rows \\d+"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/EdName"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("price-list"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxGrid1"))) << out.all().toStdString();
    keys.key("F4");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FEditPrice/Sp_Fo"))) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("seven-prices"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxGrid1"))) << out.all().toStdString();
    keys.key("ctrl+p");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("print Rep_Pricelist"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("ReportPreview/"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("price-list-preview"));
    const qint64 pid = app.running.process.processId();
    const QString preview = keys.newestWindow(pid);
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview)) << out.all().toStdString();
    const QString pdf = QDir(home).filePath(QStringLiteral("Rep_Pricelist.pdf"));
    ASSERT_TRUE(WaitForFile(pdf)) << QDir(home).entryList().join(u' ').toStdString();
    const QString userCode = SqliteValue(
        yearFile, QStringLiteral("SELECT K_CodeUser FROM KalaId WHERE K_Code = ?"), {code});
    const QString text = PdfTextHolding(pdf, userCode, env);
    EXPECT_TRUE(text.contains(userCode)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(wantOfCode)) ||
                text.contains(QLocale::c().toString(wantOfCode)))
        << wantOfCode << "\n"
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("تمامي سازندگان"))) << text.toStdString();
    keys.focus(preview);
    keys.key("Escape");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("focus: MainForm/"), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("Escape");
    QThread::msleep(500);

    // At the counter the goods sells at its new price.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    const auto sold = out.waitForMatch(
        QStringLiteral("invoice (\\d+) items 1 qty \\S+ payable \\S+ footer (\\S+)"), 20000);
    ASSERT_TRUE(sold.hasMatch()) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("sold"));
    EXPECT_EQ(sold.captured(2).section(u'.', 0, 0), QString::number(wantOfCode))
        << out.all().toStdString();
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
