// The real program started on a station whose local database SQLite cannot read (cut short,
// zeroed, another file in its place): the cashier is told once that it was made again, the old
// file is kept as TmpDB.db.damaged, and the start goes on to the login window.
#include "tests/app/DemoOnX.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(TmpDbOnX, ADamagedLocalDatabaseIsMadeAgainAndTheStartReachesTheLogin)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString tmpdb =
        QDir(demo.dir.filePath(QStringLiteral("data"))).filePath(QStringLiteral("TmpDB.db"));
    const auto startToLogin = [&](const std::function<void(const XKeys&)>& before) {
        RunningProgram running(demo.env);
        ProgramOutput out(running.process);
        const XKeys keys{demo.env};
        if (before)
            before(keys);
        QString why;
        const QString login = LoginWindowOf(running, out, keys, &why);
        EXPECT_FALSE(login.isEmpty()) << why.toStdString();
        return !login.isEmpty();
    };
    // The first start makes the station's local database.
    ASSERT_TRUE(startToLogin({}));
    QFile f(tmpdb);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << tmpdb.toStdString();
    const QByteArray sound = f.readAll();
    f.close();
    ASSERT_GT(sound.size(), 4096);

    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut to 100 bytes", sound.left(100)},
        {"cut to a quarter", sound.left(sound.size() / 4)},
        {"cut to half", sound.left(sound.size() / 2)},
        {"cut to three quarters", sound.left(sound.size() * 3 / 4)},
        {"its last pages overwritten", sound.left(sound.size() - 8192) + QByteArray(8192, '\x5a')},
        {"zeroed", QByteArray(sound.size(), '\0')},
        {"another file", QByteArray("Description=not a database\r\n").repeated(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(tmpdb + QStringLiteral(".damaged"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        bool told = false;
        EXPECT_TRUE(startToLogin([&](const XKeys& keys) {
            // The start waits on the message until the cashier closes it.
            const QString box = VisibleWindow(QStringLiteral("اطلاع"), demo.env, 180000);
            told = !box.isEmpty();
            if (!told)
                return;
            QThread::msleep(300);
            Screenshot(demo.env, QStringLiteral("tmpdb-remade-%1").arg(&c - cases));
            keys.focus(box);
            keys.key("Return");
        }));
        EXPECT_TRUE(told) << "no message";
        EXPECT_TRUE(QFileInfo::exists(tmpdb + QStringLiteral(".damaged")));
        EXPECT_EQ(SqliteValue(tmpdb, QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
    }
    // Told once: the next start goes straight to the login (a message would stand before it).
    EXPECT_TRUE(startToLogin({}));
}
