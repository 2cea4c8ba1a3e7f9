// tavrik-admin refuses bad input with one clear line and a non-zero exit, creating nothing.
#include "tests/support/BuildFolder.h"
#include "tests/support/TestDatabase.h"
#include "tests/tools/AdminRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavrik::test::admin;
using tavrik::test::AdminRun;

// Starts the built tavrik-admin as a child process and judges it from outside: by exit code, by
// output text and by the files it leaves. A table of bad command lines and a byte that is not
// UTF-8 must be refused; two further tests create the demo company and look at file permissions
// and at a second run. The tests share no state, as each has a QTemporaryDir of its own. `data` is
// just a path until the program creates it, so its absence shows that nothing was made.
TEST(Admin, BadInputIsRefusedClearlyAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    struct Case
    {
        QStringList args;
        const char* says;
    };
    // The PostgreSQL row aims at port 1 of the local machine, where the connection has to fail.
    // The name of 64 letters y has nothing but its length against it. Some rows pass no --data,
    // which is why the working folder is looked at as well.
    const Case cases[] = {
        {{}, "no command given"},
        {{QStringLiteral("frobnicate"), QStringLiteral("--data"), data}, "unknown command"},
        {{QStringLiteral("init"), QStringLiteral("--engine"), QStringLiteral("mssql"),
          QStringLiteral("--data"), data},
         "unknown engine \"mssql\""},
        {{QStringLiteral("init"), QStringLiteral("--engine"), QStringLiteral("postgresql"),
          QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
          QStringLiteral("1")},
         "cannot connect to PostgreSQL 127.0.0.1:1"},
        {{QStringLiteral("init"), QStringLiteral("--port"), QStringLiteral("14a3")},
         "is not a number"},
        {{QStringLiteral("create-year"), QStringLiteral("--data"), data},
         "needs the database name"},
        {{QStringLiteral("create-year"), QStringLiteral("../escaped"), QStringLiteral("--data"),
          data},
         "is not a database name"},
        {{QStringLiteral("create-year"), QStringLiteral("a;DROP"), QStringLiteral("--data"), data},
         "is not a database name"},
        {{QStringLiteral("create-year"), QString(64, u'y'), QStringLiteral("--data"), data},
         "is not a database name"},
        {{QStringLiteral("init"), QStringLiteral("--data"), QString()}, "--data needs a folder"},
        {{QStringLiteral("demo"), QStringLiteral("--data"), QStringLiteral("  ")},
         "--data needs a folder"},
    };
    for (const auto& c : cases) {
        // The password is in the environment of every case, so a message that echoed it would be
        // caught below.
        const AdminRun r =
            admin(c.args, {{QStringLiteral("TAVRIK_DB_PASSWORD"), QStringLiteral("Top-Secret-9")}});
        EXPECT_NE(r.exit, 0) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // trimmed() drops the closing newline, so "a\n" counts 0 and passes while "a\nb\n" counts
        // 1 and fails.
        EXPECT_EQ(r.err.trimmed().count(u'\n'), 0) << "one line: " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Top-Secret-9")));
        EXPECT_FALSE(QDir(data).exists()) << c.says;
    }
    // Seen from `data`, the name "../escaped" would land here, one folder up.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escaped.db"))));
    EXPECT_TRUE(QDir(QDir::currentPath()).entryList({QStringLiteral("*.db")}).isEmpty())
        << "nothing in the working folder";
}

TEST(Admin, AnArgumentThatIsNotUtf8IsRefused)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    // A shell passes the broken byte as it is.
    QProcess p;
    // After `-c` and the script, sh takes the next two arguments as $0 and $1. exec replaces the
    // shell, so the exit code and error text are the program's own. printf turns \377 into the
    // byte 0xFF, which no UTF-8 text contains; it is argument 3, after `demo` and
    // `--station-host`.
    p.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("exec \"$0\" demo --station-host \"$(printf 'till\\377')\" --data \"$1\""),
         ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), data});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .contains(QStringLiteral("argument 3 is not valid UTF-8")));
    EXPECT_FALSE(QDir(data).exists());
}

TEST(Admin, NewDatabasesAreTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const AdminRun r = admin({QStringLiteral("demo"), QStringLiteral("--data"), data});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // Qt's flags: 0x0070 the group's, 0x0007 the others'
    EXPECT_EQ(int(QFileInfo(data).permissions() & 0x0077), 0) << "the folder";
    const QStringList files = QDir(data).entryList({QStringLiteral("*.db")}, QDir::Files);
    // Without this count an empty listing would let the loop below pass with nothing checked.
    EXPECT_GE(files.size(), 3);
    for (const QString& f : files)
        EXPECT_EQ(int(QFileInfo(QDir(data).filePath(f)).permissions() & 0x0077), 0)
            << f.toStdString();
}

TEST(Admin, DemoOnSQLiteIsCreatedOnceAndUpgradeIsQuiet)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    AdminRun r = admin({QStringLiteral("demo"), QStringLiteral("--data"), data});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("demo company created")));
    r = admin({QStringLiteral("demo"), QStringLiteral("--data"), data});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("already present")));
    r = admin({QStringLiteral("upgrade"), QStringLiteral("--data"), data});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("step")))
        << "nothing left to run: " << r.out.toStdString();
}
