// The real program on a real X display, as a user whose cashier group holds the persons
// rights: the persons list from the main window (Ctrl+U), a new person (F2) filled from a
// personnel member picked in the person, shareholder or personnel picker (F6) and given a
// region from the region finder, its change (F4), the list found by a word of its name, the
// person's address label printed from the preview to a PDF file and read back, the person
// sent to the phone book from the grid's popup menu (Shift+F10), and then the counter's party
// picker (F1) taking that person as the invoice's customer. The windows report
// their steps under tavrik.persons.*; the database says what was written.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(PersonsOnX, APersonMadeWithARegionIsChangedFoundPrintedAndPickedAtTheCounter)
{
    // The preview prints through the print dialog, which needs a queue (scripts/test starts
    // one); the dialog's file printer then writes the PDF.
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(
        x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                  "tavrik.persons.info=true;tavrik.persons.list.info=true;"
                                  "tavrik.persons.editor.info=true;tavrik.persons.print.info=true;"
                                  "tavrik.persons.picker.info=true;tavrik.focus.info=true"));
    // A home of its own: the print dialog's file output goes there.
    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // Two regions, the second inside the first.
    // A group the person may get a further account in.
    SqliteRows(yearFile, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, "
                                        "Acc_Level, Can_Child) VALUES ('2105', 'Club deposits', "
                                        "3, 1)"));
    SqliteRows(yearFile, QStringLiteral("INSERT INTO Guy_Region (GR_Id, GR_Name, PGR_Id) VALUES "
                                        "(701, 'مرکز', NULL), (702, 'ونک', 701)"));
    // Personnel members the picker lists; the new person takes the second one's name.
    SqliteRows(yearFile, QStringLiteral("INSERT INTO Personnel (P_Code, P_Name, P_FName, "
                                        "P_NCode) VALUES ('990001', 'Arash Kamali', 'Reza', "
                                        "'0012345678'), ('990002', 'Kamran Golzar', 'Ali', "
                                        "NULL)"));
    run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
        {QStringLiteral("grant-rights"), QStringLiteral("--data"),
         demo.dir.filePath(QStringLiteral("data")), QStringLiteral("--group"), QStringLiteral("1"),
         QStringLiteral("--right"), QStringLiteral("F_Guys"), QStringLiteral("--right"),
         QStringLiteral("F_Kala=K_Print"), QStringLiteral("--right"),
         QStringLiteral("F_Account=TI_Create,TI_Delete")},
        env);

    DemoProgram app(env, 100);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = program.processId();

    // The persons list.
    keys.key("ctrl+u");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("persons list opened rows \\d+"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("persons-list"));

    // F2: a new person; Enter after the name picks the nature, Ctrl+2 the region page.
    keys.key("F2");
    const auto shown = out.waitForMatch(QStringLiteral("editor shown create (\\d+)"), 20000);
    ASSERT_TRUE(shown.hasMatch()) << out.all().toStdString();
    const QString code = shown.captured(1);
    const QString editor = waitForWindow(QStringLiteral("ايجاد اشخاص"), env, 10000);
    ASSERT_FALSE(editor.isEmpty()) << out.all().toStdString();
    keys.focus(editor);
    QThread::msleep(300);
    // F6: the picker shows the shareholders and the personnel; Ctrl+Page Down the personnel, the
    // start of a name finds the member, Enter goes to the list and Enter there takes it.
    keys.key("F6");
    ASSERT_TRUE(out.waitFor(QStringLiteral("picker opened levels 2"), 20000))
        << out.all().toStdString();
    const QString picker = newerWindow(keys, pid, editor);
    ASSERT_FALSE(picker.isEmpty()) << out.all().toStdString();
    keys.focus(picker);
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("persons-picker-opened"));
    keys.key("ctrl+Next");
    ASSERT_TRUE(out.waitFor(QStringLiteral("level G1L_Personnel current"), 20000))
        << out.all().toStdString();
    keys.type(QStringLiteral("Kamr"));
    ASSERT_TRUE(out.waitFor(QStringLiteral("located 990002"), 20000)) << out.all().toStdString();
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("persons-picker"));
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("picked PERSONNEL 990002"), 20000))
        << out.all().toStdString();
    keys.focus(editor);
    QThread::msleep(300);
    keys.key("Return");
    keys.key("ctrl+2");
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("persons-editor"));
    keys.key("space");
    ASSERT_TRUE(out.waitFor(QStringLiteral("region finder opened"), 20000))
        << out.all().toStdString();
    const QString finder = newerWindow(keys, pid, editor);
    ASSERT_FALSE(finder.isEmpty()) << out.all().toStdString();
    keys.focus(finder);
    QThread::msleep(300);
    keys.type(QStringLiteral("702"));
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("persons-region-finder"));
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("region chosen 702"), 20000)) << out.all().toStdString();
    keys.focus(editor);
    QThread::msleep(300);
    keys.key("ctrl+s");
    const bool made = out.waitFor(QStringLiteral("person created %1").arg(code), 20000);
    if (!made)
        Screenshot(env, QStringLiteral("persons-not-created"));
    ASSERT_TRUE(made) << out.all().toStdString();
    // The creation's message, then the phone book's question is not asked (no phones).
    const QString created = newerWindow(keys, pid, finder);
    ASSERT_FALSE(created.isEmpty()) << out.all().toStdString();
    keys.focus(created);
    keys.key("Return");
    QThread::msleep(500);
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT G_Name || '|' || G_Region FROM Guys WHERE "
                                         "Guy_Code = ?"),
                          {code}),
              QStringLiteral("Kamran Golzar|702"));

    // F4: the change; Ctrl+1 goes to the shop name, Enter on through mobile and phone to the
    // address.
    // The list is a child window of the main window.
    const QString& list = app.mainWindow;
    keys.focus(list);
    QThread::msleep(300);
    keys.key("F4");
    ASSERT_TRUE(out.waitFor(QStringLiteral("editor shown change %1").arg(code), 20000))
        << out.all().toStdString();
    const QString change = waitForWindow(QStringLiteral("اصلاح اشخاص"), env, 10000);
    ASSERT_FALSE(change.isEmpty()) << out.all().toStdString();
    keys.focus(change);
    QThread::msleep(300);
    keys.key("ctrl+1");
    keys.type(QStringLiteral("Golzar Books"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    keys.type(QStringLiteral("Vanak Square Unit 12"));
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("persons-change"));
    keys.key("ctrl+s");
    ASSERT_TRUE(out.waitFor(QStringLiteral("person changed %1").arg(code), 20000))
        << out.all().toStdString();
    const QString changed = newerWindow(keys, pid, change);
    ASSERT_FALSE(changed.isEmpty()) << out.all().toStdString();
    keys.focus(changed);
    keys.key("Return");
    QThread::msleep(500);
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT Office_Name || '|' || Addr FROM Guys WHERE "
                                         "Guy_Code = ?"),
                          {code}),
              QStringLiteral("Golzar Books|Vanak Square Unit 12"));

    // The other detail accounts (the bottom row's button): the group found by a word, Down to
    // the groups, Enter makes the person's account in it.
    run(tool("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("673"), QStringLiteral("720"),
         QStringLiteral("click"), QStringLiteral("1")},
        env);
    const QString tafzil =
        waitForWindow(QStringLiteral("ايجاد ساير حسابهاي تفضيلي براي شخص مورد نظر"), env, 10000);
    ASSERT_FALSE(tafzil.isEmpty()) << out.all().toStdString();
    keys.focus(tafzil);
    QThread::msleep(500);
    keys.type(QStringLiteral("Club"));
    keys.key("Down");
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("persons-detail-accounts"));
    keys.key("Return");
    const QString accountMade = newerWindow(keys, pid, tafzil);
    ASSERT_FALSE(accountMade.isEmpty()) << out.all().toStdString();
    keys.focus(accountMade);
    keys.key("Return");
    QThread::msleep(500);
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT Acc_Code || '|' || P_Code FROM Guys_Acc WHERE "
                                         "G_Code = ? AND P_Code = '2105'"),
                          {code}),
              QStringLiteral("21050001|2105"));
    keys.focus(tafzil);
    keys.key("Escape");
    QThread::msleep(500);

    // The list again: a word of the name finds the person.
    keys.focus(list);
    keys.key("Escape");
    ASSERT_TRUE(out.waitFor(QStringLiteral("persons list closed"), 20000))
        << out.all().toStdString();
    keys.focus(app.mainWindow);
    keys.key("ctrl+u");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("persons list opened rows \\d+"), 30000).hasMatch())
        << out.all().toStdString();
    const QString& again = app.mainWindow;
    keys.focus(again);
    QThread::msleep(500);
    keys.type(QStringLiteral("Golzar"));
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("search Golzar rows 1 first %1").arg(code), 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("persons-search"));

    // Tab past the code box, the export and the list print to the address print.
    for (int i = 0; i < 4; ++i)
        keys.key("Tab");
    keys.key("space");
    ASSERT_TRUE(out.waitFor(QStringLiteral("address label of %1").arg(code), 20000))
        << out.all().toStdString();
    // The demo company previews its reports: Ctrl+P there prints on the default queue.
    const QString preview = newerWindow(keys, pid, app.mainWindow);
    ASSERT_FALSE(preview.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("persons-label-preview"));
    // The print dialog's last printer is the PDF file, named after the report in the home.
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview, [&] {
        Screenshot(env, QStringLiteral("persons-print-dialog"));
    })) << out.all().toStdString();
    const QString pdf = QDir(home).filePath(QStringLiteral("GAddr.pdf"));
    if (!WaitForFile(pdf))
        Screenshot(env, QStringLiteral("persons-no-label"));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << out.all().toStdString();
    const QString text = PdfTextHolding(pdf, QStringLiteral("Vanak"), env);
    EXPECT_TRUE(text.contains(QStringLiteral("Kamran Golzar"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Vanak Square Unit 12"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ونک"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("آدرس"))) << text.toStdString();

    // The grid's popup menu by keyboard: Shift+Tab back to the name search, Enter to the list,
    // Shift+F10 and its first item send the person to the phone book.
    keys.focus(preview);
    keys.key("Escape");
    QThread::msleep(500);
    keys.focus(again);
    for (int i = 0; i < 4; ++i)
        keys.key("shift+Tab");
    keys.key("Return");
    keys.key("shift+F10");
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("persons-popup"));
    keys.key("Down");
    keys.key("Return");
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", again)) << out.all().toStdString();
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT COUNT(*) FROM Telephone WHERE Guys_Code = ?"),
                          {code}),
              QStringLiteral("1"));

    // The counter: F1's party picker takes the person by its code.
    keys.focus(again);
    keys.key("Escape");
    ASSERT_TRUE(out.waitFor(QStringLiteral("persons list closed"), 20000))
        << out.all().toStdString();
    keys.focus(app.mainWindow);
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    // F1: the account-party picker takes the person by its code.
    ASSERT_TRUE(ChooseCounterCustomer(keys, out, pid, app.mainWindow, code))
        << out.all().toStdString();
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("persons-counter"));
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The warehouse editor's "+" opens the personnel editor: the member is typed by keyboard, Enter
// moving from box to box (the work status from its list), and Ctrl+S stores it through
// New_Personnel with the next code. The focus trace (tavrik.focus) says where each key goes.
TEST(PersonsOnX, APersonnelMemberTypedInTheWarehouseEditorsPersonnelEditor)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                         "tavrik.goods.*.info=true;tavrik.persons.*.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
             QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
             QStringLiteral("F_Anbar"), QStringLiteral("--right"), QStringLiteral("F_Personnel")},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    const QString before =
        SqliteValue(demo.yearFile, QStringLiteral("SELECT COUNT(*) FROM Personnel"));

    DemoProgram app(demo.env, 120);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Options"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Anbar"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAnbarId/cxGrid1"))) << out.all().toStdString();
    keys.key("F2");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAnbarId_NE/Edit1"))) << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FAnbarId_NE/BtnNewPersonnel")))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FPersonnel_NE/txtname"))) << out.all().toStdString();
    const QString editor = waitForWindow(QStringLiteral("ايجاد پرسنل"), demo.env, 10000);
    ASSERT_FALSE(editor.isEmpty()) << out.all().toStdString();
    keys.focus(editor);
    QThread::msleep(300);
    keys.type(QStringLiteral("Sara Tehrani"));
    // National code, father's name, nationality and children stay empty.
    for (int i = 0; i < 5; ++i)
        keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FPersonnel_NE/txtBDate"))) << out.all().toStdString();
    keys.type(QStringLiteral("1370/02/03"));
    keys.key("Return");
    keys.type(QStringLiteral("09121112233"));
    keys.key("Return");
    keys.key("Return");
    keys.type(QStringLiteral("Vanak"));
    // Enter in the address opens the work statuses; Enter takes the first, highlighted one.
    keys.key("Return");
    QThread::msleep(400);
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FPersonnel_NE/txtinsuNO"))) << out.all().toStdString();
    // On through the boxes (the salary only where the business kind shows it) to the end of
    // work.
    ASSERT_TRUE(PressUntil(keys, out, "Return", QStringLiteral("FPersonnel_NE/txtFwDate")))
        << out.all().toStdString();
    keys.type(QStringLiteral("1410/01/01"));
    QThread::msleep(300);
    Screenshot(demo.env, QStringLiteral("personnel-editor"));
    keys.key("ctrl+s");
    // The warehouse editor's message after New_Personnel.
    const QString box = waitForWindow(QStringLiteral("اطلاع"), demo.env, 20000);
    ASSERT_FALSE(box.isEmpty()) << out.all().toStdString();
    // The first work status, the next code (six digits), active.
    EXPECT_EQ(SqliteValue(demo.yearFile,
                          QStringLiteral("SELECT LENGTH(P_Code) || '|' || P_Mobile || '|' || P_Add "
                                         "|| '|' || P_LastWorkStatus || '|' || P_IsActice FROM "
                                         "Personnel WHERE P_Name = 'Sara Tehrani'")),
              QStringLiteral("6|09121112233|Vanak|1|1"))
        << out.all().toStdString();
    EXPECT_EQ(SqliteValue(demo.yearFile, QStringLiteral("SELECT COUNT(*) FROM Personnel")).toInt(),
              before.toInt() + 1);
}
