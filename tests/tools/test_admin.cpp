// tavrik-admin refuses bad input with one clear line and a non-zero exit, creating nothing.
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct AdminRun {
    int exit;
    QString out;
    QString err;
};

AdminRun admin(const QStringList& args, const QHash<QString, QString>& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(TAVRIK_ADMIN_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(Admin, BadInputIsRefusedClearlyAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{QStringLiteral("frobnicate"), QStringLiteral("--data"), data}, "unknown command"},
        {{QStringLiteral("init"), QStringLiteral("--engine"), QStringLiteral("mssql"), QStringLiteral("--data"), data},
         "unknown engine \"mssql\""},
        {{QStringLiteral("init"), QStringLiteral("--engine"), QStringLiteral("postgresql"), QStringLiteral("--host"),
          QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("1")},
         "cannot connect to PostgreSQL 127.0.0.1:1"},
        {{QStringLiteral("init"), QStringLiteral("--port"), QStringLiteral("14a3")}, "is not a number"},
        {{QStringLiteral("create-year"), QStringLiteral("--data"), data}, "needs the database name"},
    };
    for (const auto& c : cases) {
        const AdminRun r = admin(c.args, {{QStringLiteral("TAVRIK_DB_PASSWORD"), QStringLiteral("Top-Secret-9")}});
        EXPECT_NE(r.exit, 0) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().count(u'\n'), 0) << "one line: " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Top-Secret-9")));
        EXPECT_FALSE(QDir(data).exists()) << c.says;
    }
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
    EXPECT_FALSE(r.out.contains(QStringLiteral("step"))) << "nothing left to run: " << r.out.toStdString();
}
