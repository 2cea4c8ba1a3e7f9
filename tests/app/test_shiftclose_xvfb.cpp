// The real program on a real X display closes a shift with the keyboard alone: the cashier
// logs in, tabs to "بستن شيفت", presses Enter, types the counted amount in Persian digits,
// moves on with Enter and confirms with Enter. The program reports each move of the focus
// (tavrik.focus), which is how the test knows where the keys go.
#include "tests/app/DemoOnX.h"
#include "tests/app/XDisplay.h"
#include "tests/support/BuildFolder.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(ShiftCloseOnX, TheKeyboardAloneClosesTheShiftWithPersianDigits)
{
    TAVRIK_START_X_DISPLAY(x);

    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QProcessEnvironment env = programEnvironment(
        dir.path(), x.display,
        QStringLiteral(
            "tavrik.mainform.info=true;tavrik.focus.info=true;tavrik.shiftcount.info=true"));

    // The demo, with one sale of its cashier in today's shift.
    const QString admin = ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH);
    run(admin, {QStringLiteral("demo"), QStringLiteral("--data"), data}, env, 120000);
    QString yearFile;
    for (const QString& f : QDir(data).entryList({QStringLiteral("Tavrik_*.db")}))
        yearFile = QDir(data).filePath(f);
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sale"));
        db.setDatabaseName(yearFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "INSERT INTO H_Retail (R_Nu, R_Id, PSh_ID, Cashier_Code, Cash_Code, SumPrice) "
            "SELECT 1, 1, PSh_ID, '01', '01', 1250000 FROM Pos_ShiftH WHERE CloseAtDate IS NULL")));
        ASSERT_EQ(q.numRowsAffected(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sale"));

    RunningProgram running(env);
    QProcess& program = running.process;
    ASSERT_TRUE(program.waitForStarted(10000));
    ProgramOutput out(program);
    const auto key = [&](const char* k) {
        run(tool("xdotool"), {QStringLiteral("key"), QString::fromLatin1(k)}, env);
    };

    QString why;
    const QString login = LoginWindowOf(running, out, XKeys{env, 0}, &why);
    ASSERT_FALSE(login.isEmpty()) << why.toStdString();
    EXPECT_EQ(run(tool("xdotool"), {QStringLiteral("getwindowname"), login}, env),
              QStringLiteral("ورود اطلاعات کاربر"))
        << "the title is the window's own";
    run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), login}, env);
    for (int i = 0; i < 2; ++i) {
        run(tool("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
             QStringLiteral("demo")},
            env);
        key("Return");
    }
    ASSERT_TRUE(out.waitFor(QStringLiteral("status bar:"), 30000)) << out.all().toStdString();
    const QString mainWindow = waitForWindow(QStringLiteral("4.0.4.6"), env, 10000);
    ASSERT_FALSE(mainWindow.isEmpty());
    run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow},
        env);

    // Tab to the close tile, then Enter.
    bool onTile = false;
    for (int i = 0; i < 60 && !onTile; ++i) {
        key("Tab");
        QThread::msleep(100);
        onTile = out.focus().endsWith(QStringLiteral("/B_CloseShift"));
    }
    ASSERT_TRUE(onTile) << out.all().toStdString();
    key("Return");

    const QString counting =
        waitForWindow(QStringLiteral("تائيديه دريافت وجه صندوقداران"), env, 20000);
    ASSERT_FALSE(counting.isEmpty()) << out.all().toStdString();
    EXPECT_EQ(run(tool("xdotool"), {QStringLiteral("getwindowname"), counting}, env),
              QStringLiteral("تائيديه دريافت وجه صندوقداران"));
    QThread::msleep(300);
    EXPECT_TRUE(out.focus().startsWith(QStringLiteral("FPos_ShiftVajh/AmountEditor")))
        << "the first amount is ready for typing: " << out.focus().toStdString();
    // xdotool types a letter missing from the keymap by binding it to a spare key for a moment;
    // on a loaded machine the program can read the keymap after the binding is undone and the
    // letter is lost. The window writes what is typed, so each digit is typed until it is seen.
    const QString amount = QStringLiteral("۱۲۵۰۰۰۰");
    bool typed = true;
    for (qsizetype d = 0; d < amount.size() && typed; ++d) {
        typed = false;
        // A longer delay keeps the borrowed key bound for longer; a slow (sanitised) program
        // on a loaded machine needs it.
        for (int delayMs : {100, 600, 1500, 3000}) {
            if (typed)
                break;
            run(tool("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs),
                 amount.mid(d, 1)},
                env);
            typed = out.waitFor(QStringLiteral("typed: ") + amount.left(d + 1) + u'\n', 8000);
        }
    }
    ASSERT_TRUE(typed) << "the amount was not typed whole:\n" << out.all().toStdString();
    key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("counted total: 1250000"), 10000))
        << out.all().toStdString();
    // Enter through the other boxes to "صدور Ctrl+S", and Enter on it.
    bool onIssue = false;
    for (int i = 0; i < 20 && !onIssue; ++i) {
        QThread::msleep(400); // each Enter handled before the next, also in the sanitised build
        onIssue = out.focus() == u"FPos_ShiftVajh/btnSodor";
        if (!onIssue)
            key("Return");
    }
    ASSERT_TRUE(onIssue) << out.all().toStdString();
    key("Return");

    // The question (Yes has the focus), then the messages of the close: Enter on each, until
    // the closing report's preview shows what was closed.
    bool closed = false;
    const auto closedRows = [&] {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(yearFile);
        int n = -1;
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM Pos_ShiftVajh WHERE SayByChrAmount = "
                                      "1250000")) &&
                q.next())
                n = q.value(0).toInt();
            db.close();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return n;
    };
    for (int i = 0; i < 200; ++i) { // up to a minute: the sanitised build is slow
        QThread::msleep(300);
        const QString f = out.focus();
        if (f.startsWith(QStringLiteral("TMsgDlgForm/"))) {
            // Without a window manager the newest box (the highest window id of the program)
            // is given the keyboard before Enter.
            const QStringList ids =
                run(tool("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(program.processId())},
                    env)
                    .split(u'\n', Qt::SkipEmptyParts);
            qulonglong newest = 0;
            for (const QString& id : ids)
                newest = std::max(newest, id.trimmed().toULongLong());
            if (newest)
                run(tool("xdotool"),
                    {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::number(newest)},
                    env);
            key("Return");
            continue;
        }
        // Closed: the main window, or the closing report's preview over it.
        if (f.startsWith(QStringLiteral("MainForm/")) ||
            f.startsWith(QStringLiteral("ReportPreview/"))) {
            if (closedRows() == 1) {
                closed = true;
                break;
            }
        }
    }
    EXPECT_TRUE(closed) << out.all().toStdString();
    EXPECT_EQ(closedRows(), 1);
    EXPECT_EQ(program.state(), QProcess::Running);
}
