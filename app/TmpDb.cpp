#include "app/TmpDb.h"

#include "app/DbHelpers.h"
#include "app/ErrorLog.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tavrik::app {

using db::Connection;
using db::DbError;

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
        if (transaction)
            c.begin();
        for (const QString& s : sql)
            c.execute(s);
        if (transaction)
            c.commit();
        return true;
    } catch (const DbError& e) {
        if (transaction && c.transactionDepth() > 0)
            c.rollback();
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

void CreateTmpDb(const QString& folder)
{
    // Built under a name of its own and renamed when complete: a start stopped half-way (or a
    // full disk) never leaves a TmpDB without its tables.
    const QString target = TmpDbSettings(folder).sqliteFile(kTmpDbName);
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

bool TmpDbIsWhole(Connection& c)
{
    for (const char* t : {"TmpHFactor", "TmpDFactor", "TmpFOU", "TmpDBVer", "OU"})
        if (!db::tableExists(c, QString::fromLatin1(t)))
            return false;
    if (!db::columnExists(c, QStringLiteral("TmpDFactor"), QStringLiteral("K_Duty")) ||
        !db::columnExists(c, QStringLiteral("TmpFOU"), QStringLiteral("NPointID")))
        return false;
    return db::Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpDBVer")).toInt() == 1;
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
    c.begin();
    try {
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
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
    return 1;
}

} // namespace tavrik::app
