/*
 * Writes a backup of the company-year database and keeps incomplete copies apart from finished
 * ones. RunAutoBackup chooses a free name, prepares a private ".part" file and hands it to
 * sqliteBackup or pgDump, which answer an empty text on success and the reason otherwise. The side
 * file is committed next and the rename to the final name comes last, so a backup appears under
 * that name only when both are written. RemoveBackupLeftovers cannot tell a stopped backup from a
 * running one, so it must not run while a backup is being written into the same folder.
 */
#include "app/AutoBackup.h"

#include "common/Clock.h"
#include "common/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrik::app {

namespace {

TBackupResult fail(const QString& why)
{
    TBackupResult r;
    r.error = why;
    return r;
}

// The first problem PRAGMA integrity_check reports, empty for a sound database.
QString integrityProblem(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString problem;
    // A sound database gives the single row "ok"; otherwise the rows describe problems, and only
    // the first is read. The texts are copied into QString before the finalize, which ends the
    // life of the column's memory.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString first = QString::fromUtf8(text ? text : "");
        if (first != u"ok")
            problem = QStringLiteral("the copy is damaged: ") + first;
    } else {
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    return problem;
}

// Creates the file for the owner alone before anything writes into it.
void createPrivateFile(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode passed to open applies only to a new file and is narrowed by the umask; fchmod sets
    // 0600 on an existing file too. The backup engine then opens this file and keeps its mode.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

QString sqliteBackup(db::Connection& year, const QString& target)
{
    sqlite3* src = year.sqliteHandle();
    if (!src)
        return QStringLiteral("the database is not open");
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dst,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open can still hand out a handle, which holds the message and has to be closed.
    // Without one the text comes from the result code, and closing null does nothing.
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(dst ? sqlite3_errmsg(dst) : sqlite3_errstr(rc));
        sqlite3_close(dst);
        return why;
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(dst));
        sqlite3_close(dst);
        return why;
    }
    // Each step copies up to 256 pages. SQLITE_OK means that pages remain and SQLITE_DONE that the
    // copy is complete; a busy or locked database is tried again after 20 ms, and any other code
    // ends the loop.
    do {
        rc = sqlite3_backup_step(b, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Finishing releases the backup object and leaves its error in dst, so it has to come before
    // the message is read and before the integrity check uses that connection.
    sqlite3_backup_finish(b);
    QString why;
    if (rc != SQLITE_DONE)
        why = QString::fromUtf8(sqlite3_errmsg(dst));
    // A damaged page is copied as it is: the copy counts only when the engine finds it sound.
    if (why.isEmpty())
        why = integrityProblem(dst);
    if (sqlite3_close(dst) != SQLITE_OK && why.isEmpty())
        why = QStringLiteral("cannot close the backup file");
    return why;
}

QString pgDump(db::Connection& year, const QString& target)
{
    const db::ConnectionSettings& s = year.settings();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty host or user is not set, which leaves the inherited variable or the default of
    // pg_dump in force.
    if (!s.host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), s.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(s.port));
    if (!s.user.isEmpty())
        env.insert(QStringLiteral("PGUSER"), s.user);
    // The password travels in the environment of the child only, never on its command line.
    if (!s.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGDATABASE"), s.pgDatabase);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(s.connectTimeoutSeconds));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // With --no-password a missing password is a failure instead of a prompt nobody would answer.
    // The company-year is a schema inside the PostgreSQL database, so the dump is limited to that
    // schema.
    p.start(QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
             QStringLiteral("--schema=") + db::ConnectionSettings::schemaName(s.database),
             QStringLiteral("--file=") + target});
    if (!p.waitForStarted(10000))
        return QStringLiteral("pg_dump cannot be started: %1").arg(p.errorString());
    // The limit is 1,800,000 ms, half an hour. After the kill, the wait gives the process time to
    // end before the caller removes its file.
    if (!p.waitForFinished(30 * 60 * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("pg_dump did not finish");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("pg_dump failed: %1")
            .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return {};
}

} // namespace

int RemoveBackupLeftovers(const QString& folder)
{
    // A backup is written as "<name>.db.part" (or ".dump.part") and renamed when whole, so a
    // ".part" file and the journal SQLite kept beside it are all a stopped backup leaves.
    int removed = 0;
    // The second pattern matches names such as "x.db.part-journal". A missing folder lists nothing
    // and gives 0, and a file that cannot be removed is not counted.
    const QDir dir(folder);
    for (const QString& f : dir.entryList({QStringLiteral("*.part"), QStringLiteral("*.part-*")},
                                          QDir::Files | QDir::Hidden))
        if (QFile::remove(dir.filePath(f)))
            ++removed;
    return removed;
}

TBackupResult RunAutoBackup(db::Connection& year, const QString& folder, const QString& appName,
                            const QString& description, const QString& backupName)
{
    if (!MakePrivateFolder(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    const QString ext = year.isSQLite() ? QStringLiteral(".db") : QStringLiteral(".dump");
    const QString stamp =
        QDir(folder).filePath(QStringLiteral("%1_Backup_%2_%3")
                                  .arg(appName, year.settings().database,
                                       Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    // A name no earlier backup has: a failure below must never touch another backup's files.
    QString base = stamp;
    // The stamp is exact to the second, so a second backup within that second gets "_2", the next
    // "_3". The ".txt" is checked too because both files share the base name.
    for (int n = 2;
         QFileInfo::exists(base + ext) || QFileInfo::exists(base + QStringLiteral(".txt")); ++n)
        base = stamp + u'_' + QString::number(n);
    const QString file = base + ext;
    const QString partial = file + QStringLiteral(".part");
    // The loop above does not look at ".part" files, so a stopped backup may have left one under
    // this name.
    QFile::remove(partial);
    createPrivateFile(partial);
    const QString why = year.isSQLite() ? sqliteBackup(year, partial) : pgDump(year, partial);
    if (!why.isEmpty()) {
        QFile::remove(partial);
        return fail(why);
    }
    QSaveFile side(base + QStringLiteral(".txt"));
    bool sideOk = side.open(QIODevice::WriteOnly);
    if (sideOk) {
        // The side file names the database and its backup: the owner's alone, as the backup.
        side.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        side.write((QStringLiteral("Description=") + description + QStringLiteral("\r\nName=") +
                    backupName + QStringLiteral("\r\nDatabase=") + year.settings().database +
                    QStringLiteral("\r\nFile=") + QFileInfo(file).fileName() +
                    QStringLiteral("\r\n"))
                       .toUtf8());
        sideOk = side.commit();
    }
    // QFile::rename does not replace an existing file. If either step fails, the copy and the side
    // file both go, so no description stays behind without its backup.
    if (!sideOk || !QFile::rename(partial, file)) {
        QFile::remove(partial);
        QFile::remove(base + QStringLiteral(".txt"));
        return fail(QStringLiteral("cannot write the backup into %1").arg(folder));
    }
    TBackupResult r;
    r.ok = true;
    r.file = file;
    return r;
}

} // namespace tavrik::app
