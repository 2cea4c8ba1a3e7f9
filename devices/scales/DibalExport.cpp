/*
 * Brings goods and prices from the year database into the Items table of a Dibal scale database
 * over ODBC. ReadDibalSettings gathers the settings and the separately stored password,
 * GetDibalConnectString turns them into a connection string, and DibalDatabase opens it under a
 * connection name of its own. TransferToDibal and EmptyDibalTables then work on an open database,
 * each in one transaction that is rolled back when a step throws. Opening reports failure by its
 * result and a reason, while the two database jobs throw.
 */
#include "devices/scales/DibalExport.h"

#include "platform/base/Error.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/SettingsFile.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace tavrik::devices {

namespace {

const QString kDibalSection = QStringLiteral("Dibal");

void logLine(const QString& text)
{
    try {
        app::LogMessage(QStringLiteral("Dibal"), text);
    } catch (...) {
        // The log could not be written: the settings are read all the same.
    }
}

// A value as ODBC reads it back whole: in braces, inner closing braces doubled, when it holds
// what would end it or be trimmed off.
QString odbcValue(const QString& v)
{
    const bool plain = !v.contains(u';') && !v.contains(u'{') && !v.contains(u'}') &&
                       !v.contains(u'=') && v.trimmed() == v;
    if (plain)
        return v;
    QString inner = v;
    // Inner braces are doubled before the outer pair is added, or the closing one would be doubled
    // too. The value a}b; becomes {a}}b;}.
    inner.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

[[noreturn]] void fail(const QString& what, const QSqlError& e)
{
    throw tavrik::Error(what + QStringLiteral(": ") + e.text());
}

// Executes a prepared query and turns a failure into an exception, which the callers' transactions
// rely on to roll back.
void run(QSqlQuery& q, const QString& what)
{
    if (!q.exec())
        fail(what, q.lastError());
}

} // namespace

// The password file lies in the same directory as the settings file.
QString DibalPasswordFilePath()
{
    return QFileInfo(app::SettingsFilePath()).dir().filePath(QStringLiteral("DibalLogin.ini"));
}

// Missing entries fall back one by one: the server to hostName, the database to OnlineSales, and
// the login to the master login if the settings allow it. Problems with the password are logged,
// not thrown, so settings always come back from these checks.
DibalSettings ReadDibalSettings(const app::IniFile& ini, const QString& passwordFile,
                                const QString& hostName, const QString& masterUser,
                                const QString& masterPass)
{
    DibalSettings s;
    s.ServerName = ini.value(kDibalSection, QStringLiteral("ServerName")).trimmed();
    if (s.ServerName.isEmpty())
        s.ServerName = hostName;
    s.DataBase = ini.value(kDibalSection, QStringLiteral("DataBase")).trimmed();
    if (s.DataBase.isEmpty())
        s.DataBase = QStringLiteral("OnlineSales");
    // Only a missing DBKind means 2000. One that is present but empty stays empty, and
    // GetDibalConnectString then gives no connection.
    s.DBKind = ini.contains(kDibalSection, QStringLiteral("DBKind"))
                   ? ini.value(kDibalSection, QStringLiteral("DBKind")).trimmed()
                   : QStringLiteral("2000");
    s.ConnectString = ini.value(kDibalSection, QStringLiteral("ConnectString")).trimmed();
    const bool useMaster =
        ini.value(kDibalSection, QStringLiteral("UseMasterLogin")).trimmed() == u"1";
    s.User = ini.value(kDibalSection, QStringLiteral("User")).trimmed();
    // A password in the settings file is only reported; the value itself is neither used nor
    // logged.
    if (ini.contains(kDibalSection, QStringLiteral("Pass")))
        logLine(QStringLiteral("The settings file holds [Dibal] Pass, which is not used: the "
                               "scale database's password belongs in ") +
                passwordFile);
    if (QFileInfo::exists(passwordFile)) {
        // A file that others can read is treated as holding no password, and the log says what has
        // to change.
        if (app::IniFile::othersCanRead(passwordFile)) {
            logLine(QStringLiteral("The scale password file ") + passwordFile +
                    QStringLiteral(" may be read by other users; its password is not used "
                                   "until its mode is 0600"));
        } else {
            app::IniFile f(passwordFile);
            f.load();
            s.Pass = f.value(kDibalSection, QStringLiteral("Pass"));
        }
    }
    // The master login fills only what is still empty, user and password each on its own.
    if (useMaster) {
        if (s.User.isEmpty())
            s.User = masterUser;
        if (s.Pass.isEmpty())
            s.Pass = masterPass;
    }
    return s;
}

void SaveDibalPassword(const QString& passwordFile, const QString& password)
{
    // The file keeps the password on a single line, so a line break would cut it short and turn
    // the rest into another line of the file.
    if (password.contains(u'\n') || password.contains(u'\r'))
        throw app::IniError(QStringLiteral("A password cannot hold a line break"));
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed save
    // leaves the previous password in place.
    QSaveFile f(passwordFile);
    if (!f.open(QIODevice::WriteOnly))
        throw app::IniError(QStringLiteral("Cannot write ") + passwordFile + QStringLiteral(": ") +
                            f.errorString());
    // Narrowed to the owner before the password is written, not after.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no check here: QSaveFile remembers a write error and commit() then fails.
    f.write("[Dibal]\r\nPass=" + password.toUtf8() + "\r\n");
    if (!f.commit())
        throw app::IniError(QStringLiteral("Cannot write ") + passwordFile + QStringLiteral(": ") +
                            f.errorString());
    // Set once more on the final file, whose mode is what ReadDibalSettings looks at.
    QFile::setPermissions(passwordFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Builds the string by DBKind: 2000 uses a trusted connection and ignores user and password, 2008
// sends both, and ODBC extends the configured text. The result is empty for another kind, or for
// ODBC without a ConnectString.
QString GetDibalConnectString(const DibalSettings& s)
{
    const QString server = QStringLiteral("DRIVER={FreeTDS};SERVER=") + odbcValue(s.ServerName) +
                           QStringLiteral(";DATABASE=") + odbcValue(s.DataBase);
    if (s.DBKind == u"2000")
        return server + QStringLiteral(";Trusted_Connection=Yes");
    if (s.DBKind == u"2008")
        return server + QStringLiteral(";UID=") + odbcValue(s.User) + QStringLiteral(";PWD=") +
               odbcValue(s.Pass);
    // The configured text is used as it stands; only the user and password are added, and only
    // when they are not empty.
    if (s.DBKind.compare(u"ODBC", Qt::CaseInsensitive) == 0 && !s.ConnectString.isEmpty()) {
        QString text = s.ConnectString;
        if (!s.User.isEmpty())
            text += QStringLiteral(";UID=") + odbcValue(s.User);
        if (!s.Pass.isEmpty())
            text += QStringLiteral(";PWD=") + odbcValue(s.Pass);
        return text;
    }
    return {};
}

QString DibalConnectionFailedText()
{
    return QStringLiteral("خطا در برقراري ارتباط با داده هاي ترازو");
}

// Qt replaces a connection added under a name already in use, so each object takes the next
// number: tavrik-dibal-0, then tavrik-dibal-1.
DibalDatabase::DibalDatabase(const QString& connectString) : m_connect(connectString)
{
    static QAtomicInt counter;
    m_name = QStringLiteral("tavrik-dibal-%1").arg(counter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
}

DibalDatabase::~DibalDatabase()
{
    if (m_db.isOpen())
        m_db.close();
    // The handle must be let go before removeDatabase, since Qt regards a connection as in use
    // while a QSqlDatabase refers to it. Copies and queries made from it have to be gone by then
    // as well.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// Answers false with a reason for an empty connection string, a missing driver or a refused
// connection. The reason is optional, so why may be null.
bool DibalDatabase::open(QString* why)
{
    if (m_connect.isEmpty()) {
        if (why)
            *why = QStringLiteral("the scale database's kind has no connection");
        return false;
    }
    if (!m_db.isValid()) {
        if (why)
            *why = QStringLiteral("Qt's ODBC driver is not installed");
        return false;
    }
    m_db.setDatabaseName(m_connect);
    // Options take effect when the connection opens, so they are set first. Both timeouts are in
    // seconds.
    m_db.setConnectOptions(
        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10;SQL_ATTR_CONNECTION_TIMEOUT=30"));
    if (m_db.open())
        return true;
    if (why)
        *why = m_db.lastError().text();
    return false;
}

// Reads everything it needs from the year database first, then changes Items in one transaction:
// it deletes rows whose code has gone, updates prices, and appends goods that have no row yet. The
// result counts the candidates and each kind of change.
DibalTransfer TransferToDibal(db::Connection& year, QSqlDatabase& scale, DibalGoods which,
                              const QString& priceColumn)
{
    static const QStringList columns{QStringLiteral("K_PrKH"), QStringLiteral("K_PrFo"),
                                     QStringLiteral("K_PrRe"), QStringLiteral("P_Fo2"),
                                     QStringLiteral("P_Fo3"),  QStringLiteral("P_Fo4"),
                                     QStringLiteral("P_Fo5")};
    // The column name becomes part of the SQL text, so only listed names are accepted; another one
    // falls back to K_PrRe.
    const QString price = columns.contains(priceColumn) ? priceColumn : QStringLiteral("K_PrRe");

    // Every technical code a goods holds, as the numbers Items keeps.
    QSet<qint64> held;
    {
        // Takes goods of every kind, active or not, so a row in Items is removed only when its
        // code is gone altogether, not when the goods merely drop out of this transfer.
        db::Query q(year,
                    QStringLiteral("SELECT K_CodeFani FROM KalaId WHERE K_CodeFani IS NOT NULL"));
        q.exec();
        while (q.next()) {
            bool ok = false;
            const qint64 n = q.at(0).toString().trimmed().toLongLong(&ok);
            // Codes are compared as numbers, so 000123 counts as 123. Those that are no number
            // cannot match a row and are passed over.
            if (ok)
                held.insert(n);
        }
    }
    struct Goods
    {
        qint64 code;
        QString barcode, name;
        qint64 price;
    };
    QList<Goods> goods;
    {
        // Weighed goods need a six-character code, counted goods need a barcode; both must be
        // active with a price above zero. &Price stands for the column chosen above.
        db::Query q(year, which == DibalGoods::Weighed
                              ? QStringLiteral("SELECT K_CodeFani, Barcode, K_Name1, &Price AS "
                                               "KPrice FROM KalaId WHERE Point_Flag = 1 AND "
                                               "Active = 1 AND LENGTH(K_CodeFani) = 6 AND &Price "
                                               "> 0 ORDER BY K_Code")
                              : QStringLiteral("SELECT K_CodeFani, Barcode, K_Name1, &Price AS "
                                               "KPrice FROM KalaId WHERE K_Type = 'PR' AND "
                                               "Point_Flag = 0 AND Active = 1 AND Barcode IS NOT "
                                               "NULL AND &Price > 0 ORDER BY K_Code"));
        q.macro(QStringLiteral("Price"), db::SqlFragment::identifier(price));
        q.exec();
        while (q.next()) {
            const QString fani = q[u"K_CodeFani"].toString().trimmed();
            const QString barcode = q[u"Barcode"].toString().trimmed();
            // The query excludes only NULL barcodes, so those that are blank after trimming are
            // dropped here.
            if (fani.isEmpty() || (which == DibalGoods::Counted && barcode.isEmpty()))
                continue;
            bool ok = false;
            const qint64 code = fani.toLongLong(&ok);
            // The upper limit is the largest signed 32-bit number. Throwing here comes before the
            // scale's transaction starts, so one bad code leaves Items untouched.
            if (!ok || code <= 0 || code > 2147483647)
                throw tavrik::Error(
                    QStringLiteral("The technical code '%1' is not a number").arg(fani));
            goods << Goods{
                code, barcode, q[u"K_Name1"].toString(),
                q[u"KPrice"].toCurrency().rounded(0, Rounding::HalfAwayFromZero).whole()};
        }
    }

    DibalTransfer r;
    r.candidates = int(goods.size());
    if (!scale.transaction())
        fail(QStringLiteral("The scale database cannot start a transaction"), scale.lastError());
    try {
        // Rows whose code no goods holds any more.
        QList<qint64> orphans;
        {
            QSqlQuery q(scale);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT Code FROM Items")))
                fail(QStringLiteral("Reading Items"), q.lastError());
            while (q.next()) {
                const qint64 code = q.value(0).toLongLong();
                // Orphans are collected first and deleted after the reading query is gone, so no
                // DELETE runs on the connection while its SELECT is still open.
                if (!held.contains(code))
                    orphans << code;
            }
        }
        for (qint64 code : orphans) {
            QSqlQuery d(scale);
            d.prepare(QStringLiteral("DELETE FROM Items WHERE Code = ?"));
            d.addBindValue(code);
            run(d, QStringLiteral("Deleting from Items"));
            // The driver may answer -1 when it does not know the number of rows, which must not
            // lower the count.
            r.removed += d.numRowsAffected() > 0 ? d.numRowsAffected() : 0;
        }
        // With nothing to send only the clean-up is kept.
        for (const Goods& g : goods) {
            // The update is tried first, and its row count tells whether the code already has a
            // row. An existing row gets only the new price; its name and barcode stay as they are.
            QSqlQuery u(scale);
            u.prepare(QStringLiteral("UPDATE Items SET Price = ? WHERE Code = ?"));
            u.addBindValue(g.price);
            u.addBindValue(g.code);
            run(u, QStringLiteral("Updating Items"));
            if (u.numRowsAffected() > 0) {
                ++r.updated;
                continue;
            }
            // The next id: the largest plus one, 2 for an empty table.
            QSqlQuery m(scale);
            if (!m.exec(QStringLiteral("SELECT MAX(Id) FROM Items")))
                fail(QStringLiteral("Reading Items"), m.lastError());
            qint64 id = 1;
            // MAX over an empty table still returns one row, holding NULL, so the null test is
            // what detects that case.
            if (m.next() && !m.value(0).isNull())
                id = m.value(0).toLongLong();
            // Releases the result before the insert uses the same connection.
            m.finish();
            QSqlQuery i(scale);
            i.prepare(QStringLiteral("INSERT INTO Items (Id, Code, Barcode, Name1, Price, Type) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"));
            // The maximum is read anew for each insert, so it includes rows appended earlier in
            // this transaction: after 41 comes 42, then 43.
            i.addBindValue(id + 1);
            i.addBindValue(g.code);
            // A missing barcode is stored as NULL, not as empty text. This concerns weighed goods,
            // since counted ones without a barcode were dropped above.
            i.addBindValue(g.barcode.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                               : QVariant(g.barcode));
            i.addBindValue(g.name);
            i.addBindValue(g.price);
            i.addBindValue(which == DibalGoods::Weighed ? 1 : 2);
            run(i, QStringLiteral("Appending to Items"));
            ++r.appended;
        }
        // A failed commit throws inside the try block, so it is rolled back like a failed query.
        if (!scale.commit())
            fail(QStringLiteral("The scale database did not commit"), scale.lastError());
    } catch (...) {
        scale.rollback();
        throw;
    }
    return r;
}

// Empties the five tables together: if one DELETE fails, the rollback also restores those emptied
// before it.
void EmptyDibalTables(QSqlDatabase& scale)
{
    if (!scale.transaction())
        fail(QStringLiteral("The scale database cannot start a transaction"), scale.lastError());
    try {
        for (const char* table : {"Sales", "SalesCopy", "SalesView", "Items_Back", "Items"}) {
            QSqlQuery q(scale);
            // A table name cannot be bound as a parameter, so it is joined into the text; the
            // names come only from the fixed list above.
            const QString sql = QStringLiteral("DELETE FROM ") + QLatin1String(table);
            if (!q.exec(sql))
                fail(sql, q.lastError());
        }
        if (!scale.commit())
            fail(QStringLiteral("The scale database did not commit"), scale.lastError());
    } catch (...) {
        scale.rollback();
        throw;
    }
}

} // namespace tavrik::devices
