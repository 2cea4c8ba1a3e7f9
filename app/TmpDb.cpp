#include "app/TmpDb.h"

#include "app/DbHelpers.h"
#include "database/procedures/stop_points.h"
#include "database/schema/RetailTables.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteFiles.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace tavrik::app {

using db::Connection;
using db::DbError;
using db::Query;

namespace {

const QString kUpgradeSource = QStringLiteral("Update TmpDB DataBase");

// What the program has always shipped: the three working-invoice tables, the header cascade
// and the line triggers that count tax without duty.
const char* const kBaseSchema = R"SQL(
CREATE TABLE TmpHFactor (
    Id INTEGER NOT NULL PRIMARY KEY,
    Items INTEGER NOT NULL DEFAULT 0,
    Sum_Price NUMERIC(19,4) NOT NULL DEFAULT 0,
    Sum_Takhfif NUMERIC(19,4) NOT NULL DEFAULT 0,
    Un_Takhfif NUMERIC(19,4) NOT NULL DEFAULT 0,
    Sum_Tax NUMERIC(19,4) NOT NULL DEFAULT 0,
    Sum_Profit NUMERIC(19,4) NOT NULL DEFAULT 0,
    Sum_Karmozd NUMERIC(19,4) NOT NULL DEFAULT 0,
    Sum_Kahandeh NUMERIC(19,4) NOT NULL DEFAULT 0,
    Sum_Afzayandeh NUMERIC(19,4) NOT NULL DEFAULT 0,
    Tot_Price NUMERIC(19,4) GENERATED ALWAYS AS (ROUND((Sum_Price + Sum_Tax + Sum_Afzayandeh)
        - (Un_Takhfif + Sum_Takhfif + Sum_Kahandeh), 4)) VIRTUAL,
    Tot_Takhfif NUMERIC(19,4) NOT NULL DEFAULT 0,
    Tarikh_faktor TIMESTAMP,
    Note VARCHAR(500),
    TDesc VARCHAR(500),
    MarketManDesc VARCHAR(250),
    MarketManPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
    PCode_MarketMan VARCHAR(20),
    PCode_Messenger VARCHAR(20)
);
CREATE TABLE TmpDFactor (
    Id INTEGER NOT NULL,
    RowID INTEGER PRIMARY KEY AUTOINCREMENT,
    A_Code VARCHAR(5),
    K_Code VARCHAR(15),
    K_Qty1 NUMERIC(18,3) NOT NULL DEFAULT 0,
    K_Qty2 NUMERIC(18,3) NOT NULL DEFAULT 0,
    Price NUMERIC(19,4) NOT NULL DEFAULT 0,
    Takhfif NUMERIC(19,4) NOT NULL DEFAULT 0,
    Sum_Price NUMERIC(19,4) NOT NULL DEFAULT 0,
    K_Tax NUMERIC(19,4) NOT NULL DEFAULT 0,
    K_Profit NUMERIC(19,4) NOT NULL DEFAULT 0,
    Hazineh NUMERIC(19,4) NOT NULL DEFAULT 0,
    K_Kind VARCHAR(1) DEFAULT 'F',
    KAward_PID INTEGER,
    K_Desc VARCHAR(250),
    CtrMojodi SMALLINT NOT NULL DEFAULT 0,
    K_Name1 VARCHAR(250),
    K_PointFlag SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_TmpDFactor_Id ON TmpDFactor (Id);
CREATE TABLE TmpFOU (
    H_Id INTEGER NOT NULL,
    OU_ID INTEGER NOT NULL,
    OU_Price NUMERIC(19,4) NOT NULL DEFAULT 0,
    OU_SanadDesc VARCHAR(250),
    OU_DefKind VARCHAR(1),
    OU_DefValue NUMERIC(19,4),
    OU_Kind SMALLINT
);
CREATE UNIQUE INDEX IX_TmpFOU_1 ON TmpFOU (H_Id, OU_ID);
CREATE TRIGGER T_DelTmpHFactor AFTER DELETE ON TmpHFactor
BEGIN
    DELETE FROM TmpDFactor WHERE Id = OLD.Id;
    DELETE FROM TmpFOU WHERE H_Id = OLD.Id;
END;
)SQL";

// The line triggers; `tax` is the line's part of Sum_Tax.
QString lineTriggers(const QString& taxOf, const QString& prefix)
{
    auto sums = [&](const QString& row, const QChar sign) {
        const QString s(sign);
        return QStringLiteral("Items = Items %1 1, Sum_Price = ROUND(Sum_Price %1 "
                              "COALESCE(%2.Sum_Price, 0), 4), "
                              "Sum_Takhfif = ROUND(Sum_Takhfif %1 COALESCE(%2.Takhfif, 0), 4), "
                              "Sum_Profit = ROUND(Sum_Profit %1 COALESCE(%2.K_Profit, 0), 4), "
                              "Sum_Tax = ROUND(Sum_Tax %1 (%3), 4)")
            .arg(s, row, QString(taxOf).replace(QStringLiteral("ROW."), row + u'.'));
    };
    const QString counts = QStringLiteral("COALESCE(%1.K_Kind, 'F') IN ('F', 'G')");
    QString sql;
    if (prefix.contains(u'I'))
        sql += QStringLiteral(
                   "CREATE TRIGGER T_I_NewTempRecod AFTER INSERT ON TmpDFactor WHEN %1\nBEGIN\n"
                   "    UPDATE TmpHFactor SET %2 WHERE Id = NEW.Id;\nEND;\n")
                   .arg(counts.arg(QStringLiteral("NEW")), sums(QStringLiteral("NEW"), u'+'));
    if (prefix.contains(u'D'))
        sql += QStringLiteral(
                   "CREATE TRIGGER T_D_NewTmpRecord AFTER DELETE ON TmpDFactor WHEN %1\nBEGIN\n"
                   "    UPDATE TmpHFactor SET %2 WHERE Id = OLD.Id;\nEND;\n")
                   .arg(counts.arg(QStringLiteral("OLD")), sums(QStringLiteral("OLD"), u'-'));
    if (prefix.contains(u'U'))
        sql += QStringLiteral("CREATE TRIGGER T_U_TmpRecord AFTER UPDATE ON TmpDFactor\nBEGIN\n"
                              "    UPDATE TmpHFactor SET %1 WHERE Id = OLD.Id AND %2;\n"
                              "    UPDATE TmpHFactor SET %3 WHERE Id = NEW.Id AND %4;\nEND;\n")
                   .arg(sums(QStringLiteral("OLD"), u'-'), counts.arg(QStringLiteral("OLD")),
                        sums(QStringLiteral("NEW"), u'+'), counts.arg(QStringLiteral("NEW")));
    return sql;
}

const QString kTaxOnly = QStringLiteral("COALESCE(ROW.K_Tax, 0)");
const QString kTaxAndDuty = QStringLiteral("COALESCE(ROW.K_Tax, 0) + COALESCE(ROW.K_Duty, 0)");

// Additions and deductions of a TmpFOU row by the kind of its item in OU.
QString ouPart(const QString& row, int kind)
{
    return QStringLiteral("CASE WHEN (SELECT OU_Kind FROM OU WHERE OU_Id = %1.OU_ID) = %2 "
                          "THEN COALESCE(%1.OU_Price, 0) ELSE 0 END")
        .arg(row)
        .arg(kind);
}

QString ouTrigger(const QString& name, const QString& event, const QString& body)
{
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON TmpFOU\nBEGIN\n%3END;")
        .arg(name, event, body);
}

QString ouUpdate(const QString& row, const QChar sign)
{
    return QStringLiteral("    UPDATE TmpHFactor SET Sum_Kahandeh = ROUND(Sum_Kahandeh %1 %2, 4), "
                          "Sum_Afzayandeh = ROUND(Sum_Afzayandeh %1 %3, 4) WHERE Id = %4.H_Id;\n")
        .arg(QString(sign), ouPart(row, 0), ouPart(row, 1), row);
}

// One upgrade statement: run by itself (in a transaction when asked); a failure is logged
// and the next statement runs.
bool runStatement(Connection& c, const QStringList& sql, bool transaction)
{
    try {
        std::optional<db::Transaction> t;
        if (transaction)
            t.emplace(c);
        for (const QString& s : sql)
            c.execute(s);
        if (t)
            t->commit();
        return true;
    } catch (const DbError& e) {
        // A full disk may have ended the whole transaction already; its commit then fails.
        LogMessage(kUpgradeSource, e.message());
        return false;
    }
}

} // namespace

db::ConnectionSettings TmpDbSettings(const QString& folder)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.dataFolder = folder;
    s.database = kTmpDbName;
    return s;
}

namespace {

// The shipped objects into `target`, built under a name of its own and renamed when complete:
// a start stopped half-way (or a full disk) never leaves a file without its tables.
void createBaseFile(const QString& target)
{
    const QString file = target + QStringLiteral(".building");
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    if (const int fd =
            ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        fd >= 0)
        ::close(fd);
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &h,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* err = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "BEGIN", nullptr, nullptr, &err);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, kBaseSchema, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) {
        const QByteArray triggers = lineTriggers(kTaxOnly, QStringLiteral("IDU")).toUtf8();
        rc = sqlite3_exec(h, triggers.constData(), nullptr, nullptr, &err);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "COMMIT", nullptr, nullptr, &err);
    QString why;
    if (rc != SQLITE_OK)
        why = QString::fromUtf8(err ? err : (h ? sqlite3_errmsg(h) : sqlite3_errstr(rc)));
    sqlite3_free(err);
    sqlite3_close(h);
    if (rc != SQLITE_OK) {
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-journal"));
        throw DbError(DbError::Kind::OpenFailed,
                      QStringLiteral("cannot create %1: %2").arg(file, why));
    }
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(file);
        throw DbError(DbError::Kind::OpenFailed,
                      QStringLiteral("cannot create %1: %2")
                          .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

} // namespace

void CreateTmpDb(const QString& folder)
{
    createBaseFile(TmpDbSettings(folder).sqliteFile(kTmpDbName));
}

bool TmpDbNeedsVersionUpgrade(Connection& c)
{
    return !db::tableExists(c, QStringLiteral("TmpDBVer"));
}

bool TmpDbNeedsDutyUpgrade(Connection& c)
{
    return !db::columnExists(c, QStringLiteral("TmpDFactor"), QStringLiteral("K_Duty"));
}

int UpgradeTmpDbVersion(Connection& c)
{
    int failed = 0;
    auto run = [&](const QStringList& sql, bool transaction) {
        if (!runStatement(c, sql, transaction))
            ++failed;
    };
    // One row at most: rID is always 1 and the key.
    run({QStringLiteral(
            "CREATE TABLE TmpDBVer (rID INTEGER NOT NULL DEFAULT 1 CHECK (rID = 1) PRIMARY KEY, "
            "LastVer VARCHAR(20) NULL)")},
        true);
    run({QStringLiteral("INSERT INTO TmpDBVer (LastVer) VALUES ('%1')").arg(kTmpDbVersion)}, false);
    run({QStringLiteral("ALTER TABLE TmpFOU ADD COLUMN NPointID INTEGER NULL"),
         QStringLiteral("ALTER TABLE TmpFOU ADD COLUMN SUsedPoint INTEGER NULL")},
        true);
    run({QStringLiteral(
            "CREATE TABLE OU (OU_Id INTEGER NOT NULL PRIMARY KEY, OU_Use_Type SMALLINT NOT NULL, "
            "OU_Kind SMALLINT NOT NULL, OU_AccCode VARCHAR(20) COLLATE NOCASE NOT NULL, "
            "OU_Def_Desc VARCHAR(250) COLLATE NOCASE NULL, OU_Amalkard VARCHAR(1), "
            "OU_TIS SMALLINT NOT NULL)")},
        false);
    run({ouTrigger(QStringLiteral("T_NewTmpOU"), QStringLiteral("INSERT"),
                   ouUpdate(QStringLiteral("NEW"), u'+'))},
        false);
    run({ouTrigger(QStringLiteral("T_DelTmpOU"), QStringLiteral("DELETE"),
                   ouUpdate(QStringLiteral("OLD"), u'-'))},
        false);
    run({ouTrigger(QStringLiteral("T_UPdateTmpOU"), QStringLiteral("UPDATE"),
                   ouUpdate(QStringLiteral("OLD"), u'-') + ouUpdate(QStringLiteral("NEW"), u'+'))},
        false);
    c.refreshSchemaInfo();
    return failed;
}

int UpgradeTmpDbDuty(Connection& c)
{
    int failed = 0;
    auto run = [&](const QStringList& sql) {
        if (!runStatement(c, sql, true))
            ++failed;
    };
    run({QStringLiteral("ALTER TABLE TmpDFactor ADD COLUMN K_Duty NUMERIC(19,4) DEFAULT 0")});
    // Each trigger is replaced by itself: the old one stays when the new one cannot be made.
    run({QStringLiteral("DROP TRIGGER IF EXISTS T_I_NewTempRecod"),
         lineTriggers(kTaxAndDuty, QStringLiteral("I"))});
    run({QStringLiteral("DROP TRIGGER IF EXISTS T_D_NewTmpRecord"),
         lineTriggers(kTaxAndDuty, QStringLiteral("D"))});
    run({QStringLiteral("DROP TRIGGER IF EXISTS T_U_TmpRecord"),
         lineTriggers(kTaxAndDuty, QStringLiteral("U"))});
    // N_TmpBill_Record is program code here and writes K_Duty already.
    c.refreshSchemaInfo();
    return failed;
}

int UpgradeTmpDb(Connection& c)
{
    int failed = 0;
    try {
        db::Transaction t(c);
        if (TmpDbNeedsVersionUpgrade(c))
            failed += UpgradeTmpDbVersion(c);
        if (TmpDbNeedsDutyUpgrade(c))
            failed += UpgradeTmpDbDuty(c);
        if (!db::tableExists(c, QStringLiteral("TmpHVajh"))) {
            try {
                db::Transaction payments(c);
                database::createTmpPaymentTables(c);
                payments.commit();
            } catch (const DbError& e) {
                LogMessage(kUpgradeSource, e.message());
                ++failed;
            }
        }
        database::IssueStopPoint("tmpdb-upgrading");
        t.commit();
    } catch (...) {
        c.refreshSchemaInfo();
        throw;
    }
    c.refreshSchemaInfo();
    return failed;
}

namespace {

// Tables with their columns (generated ones too), and the triggers and indexes, of a file.
struct TmpDbShape
{
    QMap<QString, QStringList> columns;
    QStringList objects;
};

QStringList tableColumns(Connection& c, const QString& table, const QString& schema,
                         bool withGenerated)
{
    Query q(c, withGenerated ? QStringLiteral("SELECT name FROM pragma_table_xinfo(:T, :S)")
                             : QStringLiteral("SELECT name FROM pragma_table_info(:T, :S)"));
    q.bind(QStringLiteral("T"), table).bind(QStringLiteral("S"), schema).exec();
    QStringList out;
    while (q.next())
        out << q.at(0).toString().toLower();
    return out;
}

TmpDbShape readShape(Connection& c)
{
    TmpDbShape shape;
    Query q(c, QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', "
                              "'trigger', 'index') AND substr(name, 1, 7) <> 'sqlite_'"));
    const QList<db::Row> rows = (q.exec(), q.fetchAll());
    for (const db::Row& r : rows) {
        const QString name = r.at(1).toString();
        if (r.at(0).toString() == u"table")
            shape.columns.insert(name.toLower(),
                                 tableColumns(c, name, QStringLiteral("main"), true));
        else
            shape.objects << name.toLower();
    }
    return shape;
}

// A complete file of this version, built once per process in a folder of its own.
const TmpDbShape& completeShape()
{
    static const TmpDbShape shape = [] {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw DbError(DbError::Kind::OpenFailed,
                          QStringLiteral("no temporary folder for the model TmpDB"));
        CreateTmpDb(dir.path());
        TmpDbShape s;
        {
            Connection model(TmpDbSettings(dir.path()));
            model.open();
            if (UpgradeTmpDb(model) != 0)
                throw DbError(DbError::Kind::Other, QStringLiteral("the model TmpDB failed"));
            s = readShape(model);
            model.close();
        }
        return s;
    }();
    return shape;
}

const QString kRepairSource = QStringLiteral("TmpDB");

// The working invoices and payments, each a header table with the tables of its rows: a header
// is copied with all of its rows or not at all, children first so that the header sums the
// triggers keep are not counted twice. A table without a header (OU) is copied whole.
struct KeptChild
{
    const char* table;
    const char* key; // the column naming the header
};
struct KeptGroup
{
    const char* header;
    const char* key;       // the header's key, or null for a table copied whole
    KeptChild children[2]; // up to the first without a table
};
const KeptGroup kKeptGroups[] = {
    {"TmpHFactor", "Id", {{"TmpDFactor", "Id"}, {"TmpFOU", "H_Id"}}},
    {"TmpHVajh", "Id_Vajh", {{"TmpDVajh", "V_Id"}, {nullptr, nullptr}}},
    {"OU", nullptr, {{nullptr, nullptr}, {nullptr, nullptr}}},
};

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The columns both files' `table` has, quoted; empty when the old file has no such table.
QString commonColumns(Connection& n, const QString& table)
{
    const QStringList have = tableColumns(n, table, QStringLiteral("old"), false);
    QStringList common;
    for (const QString& col : tableColumns(n, table, QStringLiteral("main"), false))
        if (have.contains(col))
            common << quoted(col);
    return common.join(u',');
}

// Copies `table`'s rows (those whose `key` is :K when a key is named) from the old file.
// Names come from the files' own catalogues, quoted; no value is spliced.
void copyRows(Connection& n, const QString& table, const QString& columns, const char* key,
              const db::Value& k)
{
    Query copy(
        n, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM old.%1%3")
               .arg(table, columns,
                    key ? QStringLiteral(" WHERE %1 = :K").arg(QLatin1String(key)) : QString()));
    if (key)
        copy.bind(QStringLiteral("K"), k);
    copy.exec();
}

// The keys of the old file's headers that can be read, up to the first page that cannot.
QList<db::Value> readableKeys(Connection& n, const KeptGroup& g)
{
    QList<db::Value> keys;
    try {
        Query q(n, QStringLiteral("SELECT %1 FROM old.%2 ORDER BY %1")
                       .arg(QLatin1String(g.key), QLatin1String(g.header)));
        q.exec();
        while (q.next())
            keys << db::Value(qlonglong(q.at(0).toInt64()));
    } catch (const DbError& e) {
        LogMessage(kRepairSource,
                   QStringLiteral("reading %1: %2").arg(QLatin1String(g.header), e.message()));
    }
    return keys;
}

// Copies from the old file, attached as "old", what can be read of it whole: each header with
// its rows, in a transaction of its own, so that a damaged page loses only what is on it.
// Answers how many working invoices were kept.
int copyWorkingInvoices(Connection& n)
{
    // No transaction around them all: an engine that meets a damaged page may end the
    // transaction it is in, and the invoices copied before must stay.
    int kept = 0;
    for (const KeptGroup& g : kKeptGroups) {
        const QString header = QString::fromLatin1(g.header);
        const QString headerColumns = commonColumns(n, header);
        if (headerColumns.isEmpty())
            continue;
        if (!g.key) {
            try {
                db::Transaction one(n);
                copyRows(n, header, headerColumns, nullptr, {});
                one.commit();
            } catch (const DbError& e) {
                LogMessage(kRepairSource,
                           QStringLiteral("copying %1: %2").arg(header, e.message()));
            }
            continue;
        }
        struct Child
        {
            QString table, columns;
            const char* key;
        };
        QList<Child> children;
        for (const KeptChild& ch : g.children)
            if (ch.table)
                if (const QString cols = commonColumns(n, QString::fromLatin1(ch.table));
                    !cols.isEmpty())
                    children.append({QString::fromLatin1(ch.table), cols, ch.key});
        for (const db::Value& k : readableKeys(n, g)) {
            try {
                db::Transaction one(n);
                for (const Child& ch : children)
                    copyRows(n, ch.table, ch.columns, ch.key, k);
                copyRows(n, header, headerColumns, g.key, k);
                one.commit();
                if (header == u"TmpHFactor")
                    ++kept;
            } catch (const DbError& e) {
                LogMessage(kRepairSource,
                           QStringLiteral("%1 %2 cannot be read whole and is left: %3")
                               .arg(header)
                               .arg(k.variant().toLongLong())
                               .arg(e.message()));
            }
        }
    }
    return kept;
}

// Builds a complete file beside the damaged one, copies the whole working invoices over that
// can be read and puts it in place. Answers how many working invoices were kept.
int rebuildKeepingInvoices(const QString& folder)
{
    db::ConnectionSettings s = TmpDbSettings(folder);
    const QString file = s.sqliteFile(kTmpDbName);
    s.database = kTmpDbName + QStringLiteral("-rebuild");
    const QString fresh = s.sqliteFile(s.database);
    QFile::remove(fresh);
    for (const char* suffix : db::kSqliteCompanions)
        QFile::remove(fresh + QLatin1String(suffix));
    createBaseFile(fresh);
    int kept = 0;
    try {
        Connection n(s);
        n.open();
        if (UpgradeTmpDb(n) != 0 || !TmpDbMissing(n).isEmpty())
            throw DbError(DbError::Kind::Other, QStringLiteral("a new TmpDB cannot be completed"));
        bool attached = false;
        try {
            Query(n, QStringLiteral("ATTACH DATABASE :F AS old"))
                .bind(QStringLiteral("F"), file)
                .exec();
            attached = true;
            kept = copyWorkingInvoices(n);
        } catch (const DbError& e) {
            // Not a database at all, or its catalogue cannot be read: nothing to keep.
            LogMessage(kRepairSource,
                       QStringLiteral("nothing can be read of %1: %2").arg(file, e.message()));
        }
        if (attached)
            n.execute(QStringLiteral("DETACH DATABASE old"));
        n.close();
        // The new file goes in under the old name alone, without a log of its own.
        if (!db::SettleSqliteFile(fresh))
            throw DbError(DbError::Kind::Other, QStringLiteral("a new TmpDB cannot be closed"));
    } catch (const DbError&) {
        QFile::remove(fresh);
        for (const char* suffix : db::kSqliteCompanions)
            QFile::remove(fresh + QLatin1String(suffix));
        throw;
    }
    const QString damaged = file + QStringLiteral(".damaged");
    db::SettleSqliteFile(file); // a damaged file may refuse: its log is kept beside the copy
    QFile::remove(damaged);
    QFile::copy(file, damaged);
    QFile::setPermissions(damaged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A log left beside the old file would be read into the new one under its name.
    QFile::remove(damaged + QStringLiteral("-wal"));
    QFile::rename(file + QStringLiteral("-wal"), damaged + QStringLiteral("-wal"));
    for (const char* suffix : db::kSqliteCompanions)
        QFile::remove(file + QLatin1String(suffix));
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(fresh);
        throw DbError(DbError::Kind::OpenFailed,
                      QStringLiteral("cannot replace %1: %2")
                          .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    }
    LogMessage(kRepairSource,
               QStringLiteral("TmpDB made again with %1 working invoices kept").arg(kept));
    return kept;
}

// Why SQLite cannot read the file (not a database, a damaged page, a file cut short), or empty
// when it can, or when it cannot say (the file busy, a read error): that is no damage.
QString damageOf(const QString& file)
{
    sqlite3* h = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    QString why;
    const auto damaged = [](int code) {
        return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
    };
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(h, 1);
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const QString line = QString::fromUtf8(text ? text : "");
                if (line != u"ok" && why.isEmpty())
                    why = line;
            }
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK && damaged(rc))
            why = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
    } else if (damaged(rc)) {
        why = QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_close(h);
    return why;
}

} // namespace

QStringList TmpDbMissing(Connection& c)
{
    const TmpDbShape& model = completeShape();
    const TmpDbShape have = readShape(c);
    QStringList missing;
    for (auto it = model.columns.cbegin(); it != model.columns.cend(); ++it) {
        const auto found = have.columns.constFind(it.key());
        if (found == have.columns.cend()) {
            missing << it.key();
            continue;
        }
        for (const QString& col : it.value())
            if (!found->contains(col))
                missing << it.key() + u'.' + col;
    }
    for (const QString& o : model.objects)
        if (!have.objects.contains(o))
            missing << o;
    if (have.columns.contains(QStringLiteral("tmpdbver")) &&
        Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpDBVer")).toInt() != 1)
        missing << QStringLiteral("TmpDBVer row");
    return missing;
}

TmpDbRepair OpenTmpDb(const QString& folder, Connection& c)
{
    const db::ConnectionSettings s = TmpDbSettings(folder);
    const QString file = s.sqliteFile(kTmpDbName);
    if (!QFileInfo::exists(file))
        CreateTmpDb(folder);
    TmpDbRepair repair;
    // A file SQLite cannot read is set aside before anything writes into it.
    if (const QString why = damageOf(file); !why.isEmpty()) {
        LogMessage(
            kRepairSource,
            QStringLiteral("TmpDB cannot be read and is made again: %1 (%2)").arg(file, why));
        repair.damaged = true;
        repair.kept = rebuildKeepingInvoices(folder);
    }
    c.setSettings(s);
    c.open();
    UpgradeTmpDb(c);
    const QStringList missing = TmpDbMissing(c);
    if (missing.isEmpty())
        return repair;
    // Left half-made by an older version (a full disk, a stop during an upgrade).
    LogMessage(kRepairSource, QStringLiteral("TmpDB was not complete and is made again: %1 (%2)")
                                  .arg(file, missing.join(QStringLiteral(", "))));
    c.close();
    repair.kept = rebuildKeepingInvoices(folder);
    c.open();
    if (!TmpDbIsWhole(c))
        throw DbError(DbError::Kind::Other, QStringLiteral("TmpDB cannot be completed"));
    return repair;
}

void DeleteEarlierTmpHeaders(Connection& c, const QDate& today)
{
    db::Query(c, QStringLiteral("DELETE FROM TmpHFactor WHERE Tarikh_faktor < :Today"))
        .bind(QStringLiteral("Today"), today.startOfDay())
        .exec();
}

int N_TmpBill_Record(Connection& c, const TmpBillRecord& r, qint64& Id_NIR)
{
    // Price x quantity in whole rials, halves away from zero, exactly.
    const __int128 product = __int128(r.Price.scaled()) * r.K_Qty.scaled();
    const Currency sum = Currency::fromRials(divideRounded(
        product, __int128(Currency::scale) * Quantity::scale, Rounding::HalfAwayFromZero));
    {
        db::Transaction t(c);
        db::Query q(c, QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1, K_Qty2, "
                                      "Price, Takhfif, Sum_Price, Hazineh, "
                                      "K_Profit, K_Tax, K_Duty, K_Kind, KAward_PID) VALUES (:Id, "
                                      ":A, :K, :Q1, :Q2, :P, :T, :S, :H, :Pr, "
                                      ":Tax, :Duty, :Kind, :Award) RETURNING RowID"));
        q.bind(QStringLiteral("Id"), r.Tmp_Id)
            .bind(QStringLiteral("A"), r.A_Code)
            .bind(QStringLiteral("K"), r.K_Code)
            .bind(QStringLiteral("Q1"), r.K_Qty)
            .bind(QStringLiteral("Q2"), r.K_Qty2)
            .bind(QStringLiteral("P"), r.Price)
            .bind(QStringLiteral("T"), r.Takhfif)
            .bind(QStringLiteral("S"), sum)
            .bind(QStringLiteral("H"), r.Hazineh)
            .bind(QStringLiteral("Pr"), r.K_Profit)
            .bind(QStringLiteral("Tax"), r.K_Tax)
            .bind(QStringLiteral("Duty"), r.K_Duty)
            .bind(QStringLiteral("Kind"), r.K_Kind.isEmpty() ? QStringLiteral("F") : r.K_Kind);
        if (r.KAward_PID)
            q.bind(QStringLiteral("Award"), static_cast<long long>(*r.KAward_PID));
        else
            q.bindNull(QStringLiteral("Award"), db::Value::Type::Integer);
        q.first();
        Id_NIR = q.at(0).toInt64();
        q.close();
        t.commit();
    }
    return 1;
}

} // namespace tavrik::app
