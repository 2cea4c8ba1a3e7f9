// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// holds the goods rights: the goods list opens from the main window (Ctrl+K), is filtered by a
// word, by a word in the name's box of the grid's filter row, by a name picked from that box's
// list of values (Alt+Down), by a code text typed in Persian digits and by a group, a goods item
// is created from it (F2) and given opening stock of 30 in the warehouse, its barcode label is
// printed from the preview to a PDF file whose page, rendered to an image, zbarimg reads back as
// the goods item's barcode, and the counter then sells it: the warehouse holds 29. The windows
// report their steps under tavrik.goods.*; the screenshots of each step are kept when the test
// fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

// The codes zbarimg reads on the PDF's first page rendered at 300 dpi.
QStringList barcodesOf(const QString& pdf, const QProcessEnvironment& env)
{
    const QString png = pdf + QStringLiteral("-page");
    run(tool("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), pdf, png},
        env);
    const QString out = run(
        tool("zbarimg"),
        {QStringLiteral("--quiet"), QStringLiteral("--raw"), png + QStringLiteral(".png")}, env);
    return out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(GoodsListOnX, AGoodsItemMadeInTheListGetsOpeningStockALabelAndIsSold)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true;tavrik.retail.info=true;"
                                              "tavrik.payment.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // A section for the new goods, a goods item with a Latin word to search for, a label sheet
    // model, and labels that print the user code.
    SqliteRows(yearFile, QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) "
                                        "VALUES ('01001', 'Dairy', '01', 2)"));
    SqliteRows(yearFile, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, "
                                        "Active, K_ProviderKind) SELECT '01-001-00000050', "
                                        "'Xvfb Teabag', '01001', MIN(U_Code1), 1, 'I' FROM Unit1"));
    SqliteRows(yearFile, QStringLiteral("INSERT INTO labelprint (L_Name, L_WPage, L_HPage, "
                                        "L_ColumnNo, L_Height, L_Witdh) VALUES ('One', 60, 40, 1, "
                                        "30, 50)"));
    SqliteRows(yearFile, QStringLiteral("UPDATE Options SET KalaCodeShow = 'UC'"));
    const QString warehouse = SqliteValue(
        yearFile, QStringLiteral("SELECT MIN(A_Code) FROM AnbarId WHERE A_Code < '900'"));
    ASSERT_FALSE(warehouse.isEmpty());
    const QString data = QFileInfo(yearFile).absolutePath();
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--right"), QStringLiteral("F_Kala"), QStringLiteral("--right"),
             QStringLiteral("B_ChapBarcode"), QStringLiteral("--data"), data},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    // Reports open in the preview; its print dialog's file output goes to a home of its own.
    const QString master = QDir(data).filePath(QStringLiteral("QV_MDB.db"));
    SqliteRows(master, QStringLiteral("UPDATE Co_Options SET P_PrinterOutPut = 's'"));
    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = app.running.process.processId();
    Shots shots(demo.env);
    const auto focusOn = [&](const QString& control, int timeoutMs = 20000) {
        return out.waitForMatch(QStringLiteral("focus: %1\\n").arg(control), timeoutMs).hasMatch();
    };
    // The newest window (a message or a question) answered with a key.
    const auto answer = [&](const char* key) {
        QThread::msleep(700);
        keys.focusNewest(pid);
        keys.key(key);
        QThread::msleep(400);
    };

    // The goods list from the main window.
    keys.key("ctrl+k");
    const auto opened = out.waitForMatch(QStringLiteral("goods list opened rows (\\d+)"), 30000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/EdName"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("list"));

    // A word: the one goods item holding it.
    keys.type(QStringLiteral("Teabag"));
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("name search Teabag rows 1 first 01-001-00000050"), 20000)
            .hasMatch())
        << out.all().toStdString();
    shots.take(QStringLiteral("word"));
    keys.key("Delete");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("name search  rows"), 20000).hasMatch())
        << out.all().toStdString();
    // The filter row: from the grid's first row by Up, by Tab past the stock, the barcode and
    // the unit to the name's box; a word there narrows the list to the goods item holding it.
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/Grid1"))) << out.all().toStdString();
    keys.key("Up");
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/Filter_All_Inventory")))
        << out.all().toStdString();
    for (const char* box : {"Filter_Barcode", "Filter_Name", "Filter_K_Name1"}) {
        keys.key("Tab");
        ASSERT_TRUE(focusOn(QStringLiteral("MainForm/") + QLatin1String(box)))
            << out.all().toStdString();
    }
    keys.type(QStringLiteral("Teabag"));
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("filter row rows 1 first 01-001-00000050"), 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("filter-row"));
    keys.key("ctrl+a");
    keys.key("BackSpace");
    const auto unfiltered = out.waitForMatch(QStringLiteral("filter row rows (\\d+)"), 20000);
    ASSERT_TRUE(unfiltered.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(unfiltered.captured(1), opened.captured(1));
    // The name's list of values (Alt+Down in its box, as its header's button opens it): the
    // goods item's name found by its first letters, picked by Enter, keeps the list to it;
    // "(همه)" at the list's top gives the whole list back.
    keys.key("alt+Down");
    ASSERT_TRUE(focusOn(QStringLiteral("GridValues/GridValueList"))) << out.all().toStdString();
    keys.type(QStringLiteral("Xvfb"));
    QThread::msleep(400);
    shots.take(QStringLiteral("values"));
    Screenshot(demo.env, QStringLiteral("goodslist-values"));
    keys.key("Return"); // the list closes, the box has the focus again and applies the name
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/Filter_K_Name1"))) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("filter row rows 1 first 01-001-00000050"), 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("value-picked"));
    Screenshot(demo.env, QStringLiteral("goodslist-value-picked"));
    keys.key("alt+Down");
    ASSERT_TRUE(focusOn(QStringLiteral("GridValues/GridValueList"))) << out.all().toStdString();
    keys.key("Home");
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/Filter_K_Name1"))) << out.all().toStdString();
    const auto all = out.waitForMatch(QStringLiteral("filter row rows (\\d+)"), 20000);
    ASSERT_TRUE(all.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(all.captured(1), opened.captured(1));
    keys.key("F8");
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/EdName"))) << out.all().toStdString();
    // The code box, then the group box by Tab; the first group.
    keys.key("Down");
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/EdCode"))) << out.all().toStdString();
    // A code text one goods item holds (a user code): that goods item. It is typed in ASCII
    // digits, since xdotool loses letters outside the display's keymap under load; the window
    // test types it in Persian digits.
    const QString rareCode = QStringLiteral("%1029%");
    ASSERT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_CodeUser LIKE ? OR "
                                         "Barcode LIKE ? OR K_CodeFani LIKE ?"),
                          {rareCode, rareCode, rareCode}),
              QStringLiteral("1"));
    keys.type(QStringLiteral("1029"));
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("filter rows 1 first 0029"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("code"));
    for (int i = 0; i < 4; ++i)
        keys.key("BackSpace");
    keys.key("Tab");
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/CxGroup"))) << out.all().toStdString();
    keys.key("Down");
    const auto grouped = out.waitForMatch(QStringLiteral("filter rows (\\d+) first (\\S+)"), 20000);
    ASSERT_TRUE(grouped.hasMatch()) << out.all().toStdString();
    QThread::msleep(500);
    keys.key("Escape"); // the section list dropped down
    QThread::msleep(300);
    shots.take(QStringLiteral("group"));
    EXPECT_LT(grouped.captured(1).toInt(), opened.captured(1).toInt());

    // F2: a new goods item.
    keys.key("F2");
    const QString entry = waitForWindow(QStringLiteral("ايجاد و اصلاح کالا"), env, 20000);
    ASSERT_FALSE(entry.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    keys.focus(entry);
    // Group and section (the code is proposed), the demo's maker, the name, the first unit,
    // the user code the label prints and the counter scans, the prices, Ctrl+S.
    keys.key("Down");
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Down");
    keys.key("Return");
    keys.type(QStringLiteral("List Milk"));
    keys.key("Return");
    keys.key("Down");
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("FKala_NE/CxKalaCodeUser"))) << out.all().toStdString();
    keys.type(QStringLiteral("7301"));
    keys.key("Return");
    keys.type(QStringLiteral("1000"));
    keys.key("Return");
    keys.type(QStringLiteral("1200"));
    keys.key("Return");
    keys.type(QStringLiteral("1500"));
    keys.key("Return");
    keys.type(QStringLiteral("1600"));
    QThread::msleep(300);
    shots.take(QStringLiteral("entry"));
    keys.key("ctrl+s");
    const auto created = out.waitForMatch(QStringLiteral("create (\\S+) answer 1"), 20000);
    ASSERT_TRUE(created.hasMatch()) << out.all().toStdString();
    // The new goods item as stored.
    QString code, barcode;
    for (int i = 0; i < 25 && code.isEmpty(); ++i) {
        const QStringList row = SqliteRows(
            yearFile, QStringLiteral("SELECT K_Code, K_CodeUser FROM KalaId WHERE K_Name1 = "
                                     "'List Milk'"));
        if (!row.isEmpty()) {
            code = row.first().section(u':', 0, 0);
            barcode = row.first().section(u':', 1);
        } else {
            QThread::msleep(200);
        }
    }
    ASSERT_FALSE(code.isEmpty()) << out.all().toStdString();
    EXPECT_EQ(barcode, QStringLiteral("7301"));
    EXPECT_TRUE(created.captured(1).startsWith(code.left(7)));

    // The offer of opening stock after the creation: Yes; the entry for the one warehouse.
    answer("Return");
    const auto opens = out.waitForMatch(
        QStringLiteral("opening stock of %1 opens (\\d)").arg(QRegularExpression::escape(code)),
        20000);
    ASSERT_TRUE(opens.hasMatch()) << out.all().toStdString();
    if (opens.captured(1) == QStringLiteral("2")) {
        // The list window: F2 opens the entry.
        QThread::msleep(600);
        keys.focusNewest(pid);
        keys.key("F2");
    }
    ASSERT_TRUE(focusOn(QStringLiteral("FBYearKala_NE/CxMojodi"))) << out.all().toStdString();
    keys.type(QStringLiteral("30"));
    keys.key("Return");
    keys.key("Return");
    shots.take(QStringLiteral("opening"));
    keys.key("Return");
    answer("Return"); // the question
    const auto issued = out.waitForMatch(QStringLiteral("opening stock %1 %2 30(\\.0+)? answer 1")
                                             .arg(QRegularExpression::escape(code), warehouse),
                                         20000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    answer("Return"); // the message
    if (opens.captured(1) == QStringLiteral("2")) {
        keys.focusNewest(pid);
        keys.key("Escape");
    }
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT CAST(Mojodi AS INTEGER) FROM Inventory WHERE "
                                         "K_Code = ? AND A_Code = ?"),
                          {code, warehouse}),
              QStringLiteral("30"));

    // Ctrl+L: the barcode label of the current goods item, printed from the preview.
    // The list again, its current row the new goods item.
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/Grid1"))) << out.all().toStdString();
    QThread::msleep(300);
    keys.key("ctrl+l");
    ASSERT_TRUE(
        out.waitForMatch(
               QStringLiteral("barcode label of %1").arg(QRegularExpression::escape(code)), 20000)
            .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(focusOn(QStringLiteral("FShareForm/cx_Num"))) << out.all().toStdString();
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("ReportPreview/"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("label"));
    const QString preview = keys.newestWindow(pid);
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview)) << out.all().toStdString();
    QString pdf;
    QElapsedTimer waited;
    waited.start();
    while (pdf.isEmpty() && waited.elapsed() < 30000) {
        const QFileInfoList pdfs = QDir(home).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        if (!pdfs.isEmpty() && pdfs.first().size() > 0)
            pdf = pdfs.first().absoluteFilePath();
        QThread::msleep(300);
    }
    ASSERT_FALSE(pdf.isEmpty()) << QDir(home).entryList().join(u' ').toStdString();
    QStringList codes;
    for (int i = 0; i < 30 && !codes.contains(barcode); ++i) {
        QThread::msleep(300);
        codes = barcodesOf(pdf, env);
    }
    EXPECT_TRUE(codes.contains(barcode)) << codes.join(u' ').toStdString();
    keys.focus(preview);
    keys.key("Escape");
    QThread::msleep(500);
    keys.focusNewest(pid);
    keys.key("Escape"); // the label page
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/Grid1"))) << out.all().toStdString();
    keys.key("Escape"); // the goods list

    // At the counter it is sold by its barcode and the stock falls by one.
    keys.key("ctrl+f");
    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    ASSERT_TRUE(out.waitForMatch(line, 30000).hasMatch()) << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("F6");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) "
                                                "remainder (-?\\d+)"),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    // The message, answered once it shows.
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(
                       QStringLiteral("issued (\\d+) daily (\\d+) total (\\S+) last (\\d+)"), 30000)
                    .hasMatch())
        << out.all().toStdString();
    shots.take(QStringLiteral("sold"));
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT CAST(Mojodi AS INTEGER) FROM Inventory WHERE "
                                         "K_Code = ? AND A_Code = ?"),
                          {code, warehouse}),
              QStringLiteral("29"));
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
