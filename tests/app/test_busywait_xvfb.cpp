// The real program on a real X display meets a database another process holds the write lock
// of, as the cashier logs in (the login counts the tries on the server, a write): a box says
// what is waited for and lets the cashier give up with Esc, which ends the login with the
// database's error and writes nothing; when the lock is let go while the box shows, the login
// goes through by itself and the box goes.
#include "tests/app/DemoOnX.h"

#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

// Another station's open write transaction on a SQLite file.
class WriteLockHolder
{
public:
    explicit WriteLockHolder(const QString& file)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        m_db.setDatabaseName(file);
    }
    ~WriteLockHolder()
    {
        release();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
    bool take()
    {
        if (!m_db.isOpen() && !m_db.open())
            return false;
        return QSqlQuery(m_db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    void release() { QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); }

private:
    QSqlDatabase m_db;
};

const QString kBoxTitle = QStringLiteral("انتظار");

} // namespace

TEST(BusyWaitOnX, TheBoxShowsTheWaitEscGivesUpAndALockLetGoLetsTheLoginThrough)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.focus.info=true;tavrik.busywait.info=true;"
                                              "tavrik.mainform.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    // The failed tries the login sets back to none when it goes through.
    SqliteRows(demo.yearFile, QStringLiteral("UPDATE Cashier SET Chr_ErrPass = 1"));
    const auto errPass = [&] {
        return SqliteValue(demo.yearFile,
                           QStringLiteral("SELECT MAX(Chr_ErrPass) FROM Cashier WHERE "
                                          "Chr_Kind = 'P'"));
    };
    ASSERT_EQ(errPass(), QStringLiteral("1"));

    RunningProgram running(demo.env);
    ASSERT_TRUE(running.process.waitForStarted(10000));
    ProgramOutput out(running.process);
    const XKeys keys{demo.env, 0};
    QString why;
    const QString login = LoginWindowOf(running, out, keys, &why);
    ASSERT_FALSE(login.isEmpty()) << why.toStdString();

    WriteLockHolder lock(demo.yearFile);
    ASSERT_TRUE(lock.take());
    keys.focus(login);
    for (int i = 0; i < 2; ++i) {
        keys.type(QStringLiteral("demo"));
        keys.key("Return");
    }
    ASSERT_TRUE(out.waitFor(QStringLiteral("busy wait box shown"), 20000))
        << out.all().toStdString();
    const QString box = waitForWindow(kBoxTitle, demo.env, 5000);
    ASSERT_FALSE(box.isEmpty()) << out.all().toStdString();
    QThread::msleep(1500); // the seconds waited count up
    Screenshot(demo.env, QStringLiteral("busywait-box"));
    EXPECT_TRUE(out.focus().startsWith(QStringLiteral("TBusyWaitBox/B_GiveUp")))
        << "the give-up button takes Enter: " << out.focus().toStdString();

    // Esc gives up: the login ends with the database's error, nothing of it written.
    keys.focus(box);
    keys.key("Escape");
    ASSERT_TRUE(out.waitFor(QStringLiteral("busy wait: given up"), 10000))
        << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("busy wait box closed"), 10000))
        << out.all().toStdString();
    bool errorShown = false;
    for (int i = 0; i < 50 && !errorShown; ++i) {
        QThread::msleep(200);
        errorShown = out.focus().startsWith(QStringLiteral("TMsgDlgForm/"));
    }
    ASSERT_TRUE(errorShown) << out.all().toStdString();
    Screenshot(demo.env, QStringLiteral("busywait-given-up"));
    // The program's handler logged the error it shows.
    QString logged;
    const QDir logs(demo.dir.filePath(QStringLiteral("state/tavrik")));
    for (const QString& f : logs.entryList({QStringLiteral("*.log")})) {
        QFile log(logs.filePath(f));
        if (log.open(QIODevice::ReadOnly))
            logged += QString::fromUtf8(log.readAll());
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("database is locked"))) << logged.toStdString();
    EXPECT_EQ(errPass(), QStringLiteral("1")) << "nothing of the login was written";
    EXPECT_TRUE(waitForWindow(kBoxTitle, demo.env, 500).isEmpty()) << "the box went";
    keys.focusNewest(running.process.processId());
    keys.key("Return");

    // Again; this time the lock is let go while the box shows.
    bool onPassword = false;
    for (int i = 0; i < 25 && !onPassword; ++i) {
        QThread::msleep(200);
        onPassword = out.focus().endsWith(QStringLiteral("/E_Pass_Karbar"));
    }
    ASSERT_TRUE(onPassword) << out.all().toStdString();
    keys.focus(login);
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("busy wait box shown"), 20000))
        << out.all().toStdString();
    QThread::msleep(1000);
    lock.release();
    ASSERT_TRUE(out.waitFor(QStringLiteral("busy wait box closed"), 10000))
        << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("status bar:"), 30000)) << out.all().toStdString();
    EXPECT_FALSE(waitForWindow(QStringLiteral("4.0.4.6"), demo.env, 10000).isEmpty());
    Screenshot(demo.env, QStringLiteral("busywait-through"));
    EXPECT_EQ(errPass(), QStringLiteral("0")) << "the login's write went through whole";
    EXPECT_TRUE(waitForWindow(kBoxTitle, demo.env, 500).isEmpty()) << "the box went";
    EXPECT_EQ(running.process.state(), QProcess::Running);
}
