// The real program on a real X display: in a sale window the cashier opens the quick creation
// of a person with Ctrl+F1, types a name and a mobile, picks a city for the address from the
// lookup list with F2, confirms with Ctrl+S, and the new person is the invoice's customer. The
// windows report what they did (tavrik.retail, tavrik.retail.persons); the database says what
// was written.
#include "tests/app/XDisplay.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

QString sql(const QString& file, const QString& text)
{
    QString v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("x"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(text) && q.next())
                v = q.value(0).toString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("x"));
    return v;
}

} // namespace

TEST(CustomerOnX, AQuickPersonWithACityFromTheLookupListBecomesTheCustomer)
{
    if (tool("Xvfb").isEmpty() || tool("xdotool").isEmpty()) {
        if (qEnvironmentVariable("CI") == u"true")
            FAIL() << "Xvfb and xdotool are needed in CI";
        GTEST_SKIP() << "Xvfb or xdotool is not installed; the test on a real X display is skipped";
    }
    XDisplay x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QProcessEnvironment env =
        programEnvironment(dir.path(), x.display,
                           QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                          "tavrik.retail.persons.info=true"));
    run(QStringLiteral(TAVRIK_ADMIN_PATH), {QStringLiteral("demo"), QStringLiteral("--data"), data},
        env, 120000);
    QString yearFile;
    for (const QString& f : QDir(data).entryList({QStringLiteral("Tavrik_*.db")}))
        yearFile = QDir(data).filePath(f);
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // One city in the lookup list of cities.
    sql(yearFile, QStringLiteral("INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES (1, 0, "
                                 "1, 'Tabriz')"));
    ASSERT_EQ(sql(yearFile, QStringLiteral("SELECT Note FROM Defined_Value WHERE Kind = 1")),
              QStringLiteral("Tabriz"));

    RunningProgram running(env);
    QProcess& program = running.process;
    ASSERT_TRUE(program.waitForStarted(10000));
    ProgramOutput out(program);
    const auto key = [&](const char* k) {
        run(tool("xdotool"), {QStringLiteral("key"), QString::fromLatin1(k)}, env);
    };
    const auto typeText = [&](const QString& t) {
        run(tool("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), t}, env);
    };
    const auto focusWindow = [&](const QString& id) {
        run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, env);
    };
    // The newest visible window of the program (a dialog just opened).
    const auto newestWindow = [&] {
        const QStringList wins =
            run(tool("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(program.processId())},
                env)
                .split(u'\n', Qt::SkipEmptyParts);
        qulonglong newest = 0;
        for (const QString& id : wins)
            newest = std::max(newest, id.trimmed().toULongLong());
        return QString::number(newest);
    };
    const QString login = waitForWindow(QStringLiteral("ورود اطلاعات کاربر"), env, 180000);
    ASSERT_FALSE(login.isEmpty()) << out.all().toStdString();
    focusWindow(login);
    for (int i = 0; i < 2; ++i) {
        typeText(QStringLiteral("demo"));
        key("Return");
    }
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("status bar:"), 30000).hasMatch())
        << out.all().toStdString();
    const QString mainWindow = waitForWindow(QStringLiteral("4.0.4.6"), env, 10000);
    ASSERT_FALSE(mainWindow.isEmpty());
    focusWindow(mainWindow);

    key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice \\d+ items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    key("ctrl+F1");
    ASSERT_TRUE(out.waitFor(QStringLiteral("open TFDraftGuys_NE"), 20000))
        << out.all().toStdString();
    const QString form = waitForWindow(QStringLiteral("ايجاد اشخاص"), env, 20000);
    ASSERT_FALSE(form.isEmpty()) << out.all().toStdString();
    focusWindow(form);
    QThread::msleep(300);
    // Name, national code, phone, mobile, address: Enter moves from one to the next.
    typeText(QStringLiteral("5550001"));
    key("Return");
    key("Return");
    key("Return");
    typeText(QStringLiteral("09121234567"));
    key("Return");
    key("F2");
    ASSERT_TRUE(out.waitFor(QStringLiteral("city list opened"), 20000)) << out.all().toStdString();
    const QString list = waitForWindow(QStringLiteral("شهر"), env, 20000);
    ASSERT_FALSE(list.isEmpty()) << out.all().toStdString();
    focusWindow(list);
    QThread::msleep(300);
    key("ctrl+s");
    ASSERT_TRUE(out.waitFor(QStringLiteral("city list closed, address Tabriz"), 20000))
        << out.all().toStdString();
    focusWindow(form);
    QThread::msleep(300);
    key("ctrl+s");
    // The creation's message box, the newest window once it is shown; Enter closes it.
    QString box;
    for (int i = 0; i < 75; ++i) {
        box = newestWindow();
        if (box.toULongLong() > std::max(form.toULongLong(), list.toULongLong()))
            break;
        box.clear();
        QThread::msleep(200);
    }
    ASSERT_FALSE(box.isEmpty()) << out.all().toStdString();
    focusWindow(box);
    QThread::msleep(300);
    key("Return");
    const auto created = out.waitForMatch(QStringLiteral("person created (\\d+)"), 20000);
    ASSERT_TRUE(created.hasMatch()) << out.all().toStdString();
    const QString code = created.captured(1);
    ASSERT_TRUE(out.waitFor(QStringLiteral("customer %1 kind 0").arg(code), 20000))
        << out.all().toStdString();

    EXPECT_EQ(
        sql(yearFile, QStringLiteral("SELECT G_Name || '|' || Mobile || '|' || Addr FROM Guys "
                                     "WHERE Guy_Code = '%1'")
                          .arg(code)),
        QStringLiteral("5550001|09121234567|Tabriz"));
    EXPECT_EQ(sql(yearFile, QStringLiteral("SELECT Guys_Code FROM Telephone WHERE Mobile = "
                                           "'09121234567'")),
              code);
    EXPECT_FALSE(
        sql(yearFile, QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = '%1'").arg(code))
            .isEmpty());
}
