#include "app/AutoBackup.h"

#include "common/Clock.h"
#include "common/FileRoutines.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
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

// Tells the check's progress now and then while the engine works through it.
struct CheckTicker
{
    const BackupProgressFn* progress;
    QString what;
};

int checkTick(void* p)
{
    const auto* t = static_cast<const CheckTicker*>(p);
    (*t->progress)({TBackupProgress::Stage::Check, t->what, 0, 0});
    return 0;
}

// The first problem PRAGMA integrity_check reports, empty for a sound database.
QString integrityProblem(sqlite3* db, const BackupProgressFn& progress, const QString& what)
{
    CheckTicker ticker{&progress, what};
    if (progress) {
        progress({TBackupProgress::Stage::Check, what, 0, 0});
        sqlite3_progress_handler(db, 200000, checkTick, &ticker);
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString problem;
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
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return problem;
}

// Creates the file for the owner alone before anything writes into it.
void createPrivateFile(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

QString sqliteBackup(db::Connection& year, const QString& target, const BackupProgressFn& progress)
{
    const QString what = year.settings().database;
    sqlite3* src = year.sqliteHandle();
    if (!src)
        return QStringLiteral("the database is not open");
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dst,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
    // Steps of 4 MB of pages: few enough that the engine copies at its own speed, many enough
    // that the progress moves.
    const int pagesPerStep = 1024;
    do {
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
        if (progress && rc != SQLITE_DONE) {
            const int total = sqlite3_backup_pagecount(b);
            progress({TBackupProgress::Stage::Copy, what,
                      qint64(total - sqlite3_backup_remaining(b)), qint64(total)});
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    if (progress && rc == SQLITE_DONE) {
        const int total = sqlite3_backup_pagecount(b);
        progress({TBackupProgress::Stage::Copy, what, qint64(total), qint64(total)});
    }
    sqlite3_backup_finish(b);
    QString why;
    if (rc != SQLITE_DONE)
        why = QString::fromUtf8(sqlite3_errmsg(dst));
    // A damaged page is copied as it is: the copy counts only when the engine finds it sound.
    if (why.isEmpty())
        why = integrityProblem(dst, progress, what);
    if (sqlite3_close(dst) != SQLITE_OK && why.isEmpty())
        why = QStringLiteral("cannot close the backup file");
    return why;
}

// The tables pg_dump will copy the rows of: the ordinary tables of the schema.
qint64 pgTableCount(db::Connection& year, const QString& schema)
{
    try {
        return db::Query::scalar(year,
                                 QStringLiteral("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace "
                                                "n ON n.oid = c.relnamespace WHERE n.nspname = :S "
                                                "AND c.relkind = 'r'"),
                                 {{QStringLiteral("S"), schema}})
            .toInt64();
    } catch (const db::DbError&) {
        return 0; // how far it is stays unknown; the dump itself says whether it worked
    }
}

QString pgDump(db::Connection& year, const QString& target, const BackupProgressFn& progress)
{
    const db::ConnectionSettings& s = year.settings();
    const QString schema = db::ConnectionSettings::schemaName(s.database);
    const qint64 tables = progress ? pgTableCount(year, schema) : 0;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    // Its messages in English whatever the station's language, so that they can be read here.
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args = {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                        QStringLiteral("--schema=") + schema, QStringLiteral("--file=") + target};
    if (progress)
        args << QStringLiteral("--verbose");
    p.start(QStringLiteral("pg_dump"), args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("pg_dump cannot be started: %1").arg(p.errorString());
    // Its verbose output names each table as it starts copying its rows.
    static const QRegularExpression table(
        QStringLiteral("dumping contents of table \"?([^\"\\n]*)\"?"));
    QStringList errors;
    QString last; // said when no line reads as an error
    QByteArray pending;
    qint64 done = 0;
    auto readOutput = [&] {
        pending += p.readAllStandardError();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            const QRegularExpressionMatch m = table.match(line);
            if (m.hasMatch()) {
                ++done;
                if (progress)
                    progress({TBackupProgress::Stage::Copy, m.captured(1),
                              tables > 0 ? std::min(done, tables) : done, tables, true});
            } else if (!line.isEmpty() &&
                       (line.contains(QStringLiteral("error"), Qt::CaseInsensitive) ||
                        line.contains(QStringLiteral("fatal"), Qt::CaseInsensitive))) {
                errors << line;
            } else if (!line.isEmpty()) {
                last = line;
            }
        }
    };
    QElapsedTimer running;
    running.start();
    while (!p.waitForFinished(100)) {
        readOutput();
        if (p.state() == QProcess::NotRunning)
            break;
        if (running.elapsed() > 30 * 60 * 1000) {
            p.kill();
            p.waitForFinished(5000);
            return QStringLiteral("pg_dump did not finish");
        }
    }
    readOutput();
    if (!pending.isEmpty())
        errors << QString::fromLocal8Bit(pending).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("pg_dump failed: %1")
            .arg(errors.isEmpty() ? last : errors.join(u'\n'));
    if (progress && tables > 0)
        progress({TBackupProgress::Stage::Copy, schema, tables, tables, true});
    return {};
}

} // namespace

int RemoveBackupLeftovers(const QString& folder)
{
    // A backup is written as "<name>.db.part" (or ".dump.part") and renamed when whole, so a
    // ".part" file and the journal SQLite kept beside it are all a stopped backup leaves.
    int removed = 0;
    const QDir dir(folder);
    for (const QString& f : dir.entryList({QStringLiteral("*.part"), QStringLiteral("*.part-*")},
                                          QDir::Files | QDir::Hidden))
        if (QFile::remove(dir.filePath(f)))
            ++removed;
    return removed;
}

TBackupResult RunAutoBackup(db::Connection& year, const QString& folder, const QString& appName,
                            const QString& description, const QString& backupName,
                            const BackupProgressFn& progress)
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
    for (int n = 2;
         QFileInfo::exists(base + ext) || QFileInfo::exists(base + QStringLiteral(".txt")); ++n)
        base = stamp + u'_' + QString::number(n);
    const QString file = base + ext;
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    createPrivateFile(partial);
    const QString why =
        year.isSQLite() ? sqliteBackup(year, partial, progress) : pgDump(year, partial, progress);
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
