// The automatic backup tells its progress as it copies, and its file is whole afterwards, on
// both engines.
#include "app/AutoBackup.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace tavrik;
using app::TBackupProgress;

namespace {

// Runs one automatic backup of the test database per engine and judges it from two sides: the
// progress reports gathered through the callback, and the file left on disk. The reports are split
// by stage, so the copy's figures can be checked apart from the check that follows on SQLite. The
// finished file is then opened by the engine's own means, SQLite itself or pg_restore.
class AutoBackupProgress : public test::DbTest
{
};

// The SQLite file opens and its engine finds it sound.
bool sqliteWhole(const QString& file)
{
    sqlite3* h = nullptr;
    // Read-only without the create flag, so a missing file fails here instead of being made empty.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // A failed open can still leave a handle, and closing a null one does nothing.
        sqlite3_close(h);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    // A sound database gives the single row "ok", otherwise the rows describe the damage, so the
    // first row decides. The text is copied before finalize frees it.
    bool ok = sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW &&
              QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    // An empty database also passes the integrity check; reading Guys shows that the tables came
    // across.
    ok = ok && sqlite3_exec(h, "SELECT COUNT(*) FROM Guys", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

} // namespace

TEST_P(AutoBackupProgress, ProgressMovesForwardToTheWholeCopy)
{
    // Enough pages on SQLite for the copy to take several steps.
    if (GetParam() == db::Engine::SQLite)
        year().execute(QStringLiteral(
            "CREATE TABLE Filler AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
            "n WHERE i < 2000) SELECT randomblob(8000) AS B FROM n"));
    QTemporaryDir dir;
    QList<TBackupProgress> told;
    const app::TBackupResult r =
        app::RunAutoBackup(year(), dir.filePath(QStringLiteral("AutoBack")),
                           QStringLiteral("tavrik"), QStringLiteral("Auto Back up @1403/01/01"),
                           QStringLiteral("1b"), [&](const TBackupProgress& p) { told << p; });
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("AutoBack")))
                    .entryList({QStringLiteral("*.part*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());

    // The copy's steps never go back and end at their whole; only then comes the check.
    QList<TBackupProgress> copy;
    for (const TBackupProgress& p : told)
        if (p.stage == TBackupProgress::Stage::Copy)
            copy << p;
    // Stops here on an empty list too, which copy.last() below relies on. The filler is 2000 rows
    // of 8000 bytes, about 16 MB.
    ASSERT_GE(copy.size(), GetParam() == db::Engine::SQLite ? 4 : 2);
    for (qsizetype i = 1; i < copy.size(); ++i) {
        EXPECT_GE(copy[i].done, copy[i - 1].done);
        EXPECT_LE(copy[i].done, copy[i].total);
    }
    // Without this, 0 of 0 would pass as a finished copy.
    EXPECT_GT(copy.last().total, 0);
    EXPECT_EQ(copy.last().done, copy.last().total);
    // Equals told.size() when no check was reported.
    const qsizetype firstCheck = std::find_if(told.begin(), told.end(),
                                              [](const TBackupProgress& p) {
                                                  return p.stage == TBackupProgress::Stage::Check;
                                              }) -
                                 told.begin();
    if (GetParam() == db::Engine::SQLite) {
        ASSERT_LT(firstCheck, told.size()); // the copy's check is shown too
        // Copy, Copy, Check, Copy would fail at index 3.
        for (qsizetype i = firstCheck; i < told.size(); ++i)
            EXPECT_EQ(told[i].stage, TBackupProgress::Stage::Check);
        EXPECT_TRUE(sqliteWhole(r.file));
    } else {
        EXPECT_EQ(firstCheck, told.size());
        // The tables are named as pg_dump reaches them.
        EXPECT_TRUE(std::any_of(copy.begin(), copy.end(), [](const TBackupProgress& p) {
            return p.what.contains(QStringLiteral("guys"), Qt::CaseInsensitive);
        }));
        QProcess list;
        // Listing reads the archive's table of contents and needs no server.
        list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), r.file});
        // Also false when pg_restore can't be started.
        ASSERT_TRUE(list.waitForFinished(60000));
        EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput())
                        .contains(QStringLiteral("TABLE DATA"), Qt::CaseInsensitive));
    }
}

TAVRIK_INSTANTIATE_DB_TEST(AutoBackupProgress);
