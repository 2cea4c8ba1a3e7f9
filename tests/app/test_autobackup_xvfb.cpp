// The real program at 1024x768 with the weekly automatic backup due on a large company file: the
// backup's progress window comes up over the start and moves, the login window follows, and the
// backup file is whole afterwards with nothing half-written beside it.
#include "tests/app/DemoOnX.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(AutoBackupOnX, TheProgressWindowMovesAndTheLoginFollows)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display, QStringLiteral("tavrik.backup.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString data = demo.dir.filePath(QStringLiteral("data"));
    // About 200 MB of rows, so that the copy takes long enough to be seen.
    ASSERT_TRUE(SqliteScript(demo.yearFile,
                             {QStringLiteral("CREATE TABLE Filler AS WITH RECURSIVE n(i) AS "
                                             "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                             "25000) SELECT randomblob(8000) AS B FROM n")})
                    .isEmpty());
    SqliteRows(QDir(data).filePath(QStringLiteral("QV_MDB.db")),
               QStringLiteral("UPDATE Co_Options SET AutoBackUp = 1, AutoBackDay = 7, "
                              "LastAutoBackDate = '2020-01-01 00:00:00'"));

    RunningProgram running(demo.env);
    ProgramOutput out(running.process);
    const XKeys keys{demo.env};
    Shots shots(demo.env);
    const QRegularExpression step(QStringLiteral("backup progress: copy (\\d+) of (\\d+)"));
    const QRegularExpressionMatch first = out.waitForMatch(step.pattern(), 120000);
    ASSERT_TRUE(first.hasMatch()) << out.all().toStdString();
    const QString window = VisibleWindow(QStringLiteral("پشتيبان گيري خودکار"), demo.env, 10000);
    EXPECT_FALSE(window.isEmpty()) << "no progress window";
    shots.take(QStringLiteral("backup-progress"));
    // It moves: a later step has copied more of the same whole.
    const QRegularExpressionMatch later = out.waitForMatch(step.pattern(), 60000);
    ASSERT_TRUE(later.hasMatch()) << out.all().toStdString();
    EXPECT_GT(later.captured(1).toLongLong(), first.captured(1).toLongLong());
    EXPECT_EQ(later.captured(2), first.captured(2));
    shots.take(QStringLiteral("backup-later"));

    QString why;
    const QString login = WaitForLoginWindow(keys, out, &why);
    ASSERT_FALSE(login.isEmpty()) << why.toStdString();
    EXPECT_TRUE(VisibleWindow(QStringLiteral("پشتيبان گيري خودکار"), demo.env, 500).isEmpty())
        << "the progress window stayed";
    shots.take(QStringLiteral("login"));

    const QDir backups(QDir(data).filePath(QStringLiteral("AutoBack")));
    const QStringList files = backups.entryList({QStringLiteral("*.db")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << backups.entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_TRUE(
        backups.entryList({QStringLiteral("*.part*")}, QDir::Files | QDir::Hidden).isEmpty());
    const QString copy = backups.filePath(files[0]);
    EXPECT_EQ(SqliteValue(copy, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(SqliteValue(copy, QStringLiteral("SELECT COUNT(*) FROM Filler")),
              QStringLiteral("25000"));
}
