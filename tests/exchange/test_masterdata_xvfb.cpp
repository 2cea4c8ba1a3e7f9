// The real program at 1024 x 768 on an X display, by keyboard alone, on a branch installation
// whose centre is the fake centre: in the connect-to-centre window the goods and persons
// buttons take the centre's new goods item and customer into the demo database; then the sale
// counter's quick person is registered at the centre and stored under the centre's code.
// The screenshots are kept when the test fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/FakeCentre.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrik::test::x;
using tavrik::test::FakeCentre;

// Everything the program reads at its start, the centre's changes, the INI file and the branch's
// options, is prepared first. The program is then driven by keys, with its log telling when a step
// is done and the database files read for the result.
TEST(MasterDataOnX, GoodsAndPersonsFromTheCentreAndANewCustomerRegisteredThere)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.exchange.branch.info=true;"
                                              "tavrik.retail.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    // The INI file and the branch database are both looked up in the folder of the year's
    // database.
    const QString data = QFileInfo(demo.yearFile).absolutePath();
    // Declared before the program, so it is destroyed after it and the centre still answers while
    // the program shuts down.
    tavrik::test::FakeCentreThread fake;
    const int port = QUrl(fake.centre().base()).port();
    fake.inThread([&] {
        // Values go through UTF-8 because some are Persian; the field names are plain Latin.
        auto f = [](const char* n, const char* t) {
            return FakeCentre::Field{QString::fromLatin1(n), QString::fromUtf8(t)};
        };
        FakeCentre& c = fake.centre();
        c.changes << FakeCentre::Change{1,
                                        QStringLiteral("Kala"),
                                        QStringLiteral("70001"),
                                        QStringLiteral("New"),
                                        QStringLiteral("2026-12-18"),
                                        QStringLiteral("09:00:00"),
                                        {f("K_Code", "70001"), f("K_Name1", "چای سبز مرکز"),
                                         f("K_GI", "01"), f("U_Code1", "1"), f("K_NuInBox", "0"),
                                         f("Active", "true"), f("RowKind", "N")}};
        // A person's row gives its kind of change as RKind, where the goods row above uses
        // RowKind.
        c.changes << FakeCentre::Change{
            2,
            QStringLiteral("Guys"),
            QStringLiteral("801"),
            QStringLiteral("New"),
            QStringLiteral("2026-12-18"),
            QStringLiteral("09:00:00"),
            {f("Guy_Code", "801"), f("G_Name", "مشتری مرکز"), f("G_Kind", "0"), f("RKind", "N")}};
    });
    const QString ini = QDir(data).filePath(QStringLiteral("tavrik.INI"));
    {
        // The file is replaced as a whole. The block closes it at its end, so the text is on disk
        // before the program starts. Plain HTTP has to be allowed here because the fake centre is
        // reached over it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Server]\r\nEngine=sqlite\r\nDataFolder=.\r\nServerName=.\\TAVRIK\r\n"
                   "ServerKind=2000\r\nAuthentication=auWindows\r\n\r\n[Installation]\r\n"
                   "Role=SingleUser\r\nBusinessKind=8\r\nBranch=1\r\n\r\n[Centre]\r\n"
                   "Scheme=http\r\nAllowPlainHttp=1\r\n");
    }
    const QString branchFile = QDir(data).filePath(QStringLiteral("Branch.db"));
    // The old options are deleted so that this row is the only one. The question marks take the
    // user, the password and the port in that order, and the port is known only now that the
    // centre is running. BrLastState N is the state expected in the log after connecting.
    const QString written = SqliteScript(
        branchFile,
        {QStringLiteral("DELETE FROM Br_Option"),
         QStringLiteral("INSERT INTO Br_Option (BrCode, BrName, BrUser, BrPass, CrStaticIP, "
                        "CrPort, Br_AnbarID, BrLastState) VALUES (7, 'شعبه مرکزی شهر', ?, ?, "
                        "'127.000.000.001', ?, '001', 'N')")},
        {fake.centre().user, fake.centre().password, QString::number(port)});
    // The script reports a failure as a text beginning with "error". Without this row the program
    // would have no centre to call, so the test stops here.
    ASSERT_FALSE(written.startsWith(QStringLiteral("error"))) << written.toStdString();

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);
    const auto seen = [&](const QString& pattern, int timeoutMs = 20000) {
        return out.waitForMatch(pattern, timeoutMs).hasMatch();
    };

    // The window, a connect, the automatic box off, then the goods and the persons.
    if (!FocusOn(out, QStringLiteral("MainForm/btnSyncWithCenter"), 3000)) {
        // The button may have the focus already when the program opens. Tab is used only if that
        // was not seen within three seconds.
        ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/btnSyncWithCenter")));
    }
    keys.key("space");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGetDataFromCenter/BEtesal")))
        << out.all().toStdString();
    keys.key("space");
    // The message has to be answered before the keys can reach the window again. The bracket of
    // its title is escaped because the title is matched as a pattern.
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    ASSERT_TRUE(seen(QStringLiteral("connect passed state N"))) << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FGetDataFromCenter/Rz_Auto")))
        << out.all().toStdString();
    // Space toggles the box, so this counts on it being on when the window opens.
    keys.key("space");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FGetDataFromCenter/btnGetKalaList")))
        << out.all().toStdString();
    keys.key("space");
    // The database is read only after the log reports the operation as passed, which may take up
    // to 30 seconds.
    ASSERT_TRUE(seen(QStringLiteral("operation btnGetKalaList passed"), 30000))
        << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("goods-taken"));
    EXPECT_EQ(SqliteValue(demo.yearFile,
                          QStringLiteral("SELECT K_Name1 FROM KalaId WHERE K_Code = '70001'")),
              QStringLiteral("چای سبز مرکز"));
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FGetDataFromCenter/btnGetGuyList")))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(seen(QStringLiteral("operation btnGetGuyList passed"), 30000))
        << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("persons-taken"));
    EXPECT_EQ(SqliteValue(demo.yearFile,
                          QStringLiteral("SELECT G_Name FROM Guys WHERE Guy_Code = '801'")),
              QStringLiteral("مشتری مرکز"));
    keys.key("Escape");
    // The focus back on the button shows that the window has closed, so the next shortcut goes to
    // the main form.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/btnSyncWithCenter")))
        << out.all().toStdString();

    // The sale counter's quick person: registered at the centre, stored under its code.
    keys.key("ctrl+f");
    ASSERT_TRUE(seen(QStringLiteral("invoice \\d+ items 0"), 30000)) << out.all().toStdString();
    QThread::msleep(300);
    keys.key("ctrl+F1");
    ASSERT_TRUE(out.waitFor(QStringLiteral("open TFDraftGuys_NE"), 20000))
        << out.all().toStdString();
    // The log tells that the form was opened, but the keys need its window, which is found by its
    // title.
    const QString form = waitForWindow(QStringLiteral("ايجاد اشخاص"), demo.env, 20000);
    ASSERT_FALSE(form.isEmpty()) << out.all().toStdString();
    keys.focus(form);
    QThread::msleep(300);
    // The first text goes to the name. Three Returns then move on to the mobile number, as the
    // stored pair checked below confirms.
    keys.type(QStringLiteral("5550002"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    keys.type(QStringLiteral("09127654321"));
    QThread::msleep(300);
    shots.take(QStringLiteral("quick-person"));
    keys.key("ctrl+s");
    QString box;
    // Up to 75 tries 200 ms apart, about 15 seconds, for a window newer than the form. Window
    // numbers are compared as numbers: one not above the form's is the form itself or an older
    // window, so it is dropped and the search goes on. No window at all counts as 0 and is dropped
    // too.
    for (int i = 0; i < 75 && box.isEmpty(); ++i) {
        box = keys.newestWindow(app.running.process.processId());
        if (box.toULongLong() <= form.toULongLong())
            box.clear();
        QThread::msleep(200);
    }
    ASSERT_FALSE(box.isEmpty()) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("quick-person-created"));
    // The message is given the focus by its own number, so that Return answers it and not the form
    // behind it.
    keys.focus(box);
    keys.key("Return");
    // The code 90001 was not typed anywhere in this test. Finding the person stored under it shows
    // that the centre's answer was used.
    ASSERT_TRUE(seen(QStringLiteral("person created 90001"))) << out.all().toStdString();
    EXPECT_EQ(SqliteValue(demo.yearFile, QStringLiteral("SELECT G_Name || '|' || Mobile FROM Guys "
                                                        "WHERE Guy_Code = '90001'")),
              QStringLiteral("5550002|09127654321"));
    // The calls are read in the centre's thread and just the name is carried out, to be compared
    // here.
    QString centreName;
    fake.inThread([&] {
        for (const auto& c : fake.centre().calls())
            if (c.op == u"New_Guys")
                centreName = c.member(QStringLiteral("GName"))->text;
    });
    // The name the centre received must be the one typed at the counter, so both sides hold the
    // same person.
    EXPECT_EQ(centreName, QStringLiteral("5550002"));
}
