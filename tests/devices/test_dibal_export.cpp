// The Dibal export against a scale database reached through ODBC: over SQLite always and over
// the test PostgreSQL server when there is one. The next code after an existing one, the first
// id of an empty table, prices of existing rows, orphans removed, counted goods, the emptying,
// and the connection settings with the password file.

#include "devices/scales/DibalExport.h"
#include "tests/devices/ScaleFixture.h"
#include "tests/support/TestDatabase.h"

#include "platform/station/ErrorLog.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;
using tavrik::test::AddScaleGoods;

namespace {

// The scale software's tables, as far as the export uses them.
const char* const kScaleTables[] = {
    "CREATE TABLE Items (Id INTEGER NOT NULL, Code INTEGER NOT NULL, Barcode VARCHAR(30), "
    "Name1 VARCHAR(100), Price INTEGER, Type INTEGER)",
    "CREATE TABLE Items_Back (Id INTEGER)",
    "CREATE TABLE Sales (Id INTEGER)",
    "CREATE TABLE SalesCopy (Id INTEGER)",
    "CREATE TABLE SalesView (Id INTEGER)",
};

// An ODBC data source holding the scale tables: a SQLite file, or a database of its own on the
// test PostgreSQL server.
struct ScaleSource
{
    QString connectString;
    QString pgDatabase; // dropped at the end
    QString pgAdmin;    // the connection text of the server's own database

    static QString pgOdbc(const QString& database)
    {
        QString host, port, user;
        for (const QString& part : qEnvironmentVariable("TAVRIK_TEST_PG").split(u' ')) {
            const QString k = part.section(u'=', 0, 0), v = part.section(u'=', 1);
            if (k == u"host")
                host = v;
            else if (k == u"port")
                port = v;
            else if (k == u"user")
                user = v;
        }
        return QStringLiteral("DRIVER={PostgreSQL Unicode};Servername=%1;Port=%2;Database=%3;"
                              "UID=%4")
            .arg(host, port, database, user);
    }

    static QString pgAdminDatabase()
    {
        for (const QString& part : qEnvironmentVariable("TAVRIK_TEST_PG").split(u' '))
            if (part.startsWith(u"dbname="))
                return part.mid(7);
        return QStringLiteral("postgres");
    }
};

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QStringList rows(QSqlDatabase& db, const char* sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i)
            f << q.value(i).toString();
        out << f.join(u'|');
    }
    return out;
}

enum class ScaleEngine
{
    SQLite,
    PostgreSQL
};

// The company on either engine; the scale database on SQLite through ODBC, and also on
// PostgreSQL through ODBC when the test server is there.
class DibalTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("errors.log")));
        if (GetParam() == db::Engine::PostgreSQL) {
            static QAtomicInt n;
            m_pgDatabase = QStringLiteral("scale_%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(n.fetchAndAddRelaxed(1));
            DibalDatabase admin(ScaleSource::pgOdbc(ScaleSource::pgAdminDatabase()));
            QString why;
            ASSERT_TRUE(admin.open(&why)) << why.toStdString();
            exec(admin.db(), QStringLiteral("CREATE DATABASE ") + m_pgDatabase);
            m_connect = ScaleSource::pgOdbc(m_pgDatabase);
        } else {
            m_connect = QStringLiteral("DRIVER=SQLite3;Database=") +
                        m_dir.filePath(QStringLiteral("OnlineSales.db"));
        }
        m_scale = std::make_unique<DibalDatabase>(m_connect);
        QString why;
        ASSERT_TRUE(m_scale->open(&why)) << why.toStdString();
        for (const char* sql : kScaleTables)
            exec(m_scale->db(), QString::fromLatin1(sql));
    }
    void TearDown() override
    {
        m_scale.reset();
        if (!m_pgDatabase.isEmpty()) {
            DibalDatabase admin(ScaleSource::pgOdbc(ScaleSource::pgAdminDatabase()));
            if (admin.open()) {
                QSqlQuery q(admin.db());
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase);
            }
        }
        app::setErrorLogFileName(QString());
        test::DbTest::TearDown();
    }
    QSqlDatabase& scale() { return m_scale->db(); }

    QTemporaryDir m_dir;
    QString m_connect;
    QString m_pgDatabase;
    std::unique_ptr<DibalDatabase> m_scale;
};

} // namespace

TEST_P(DibalTest, WeighedGoodsGetCodesAndReachItems)
{
    AddScaleGoods(year(), {"W1", "100001", "2100001", true, "GO", 45000});
    AddScaleGoods(year(), {"W2", nullptr, nullptr, true, "GO", 12000});
    AddScaleGoods(year(), {"W3", nullptr, nullptr, true, "GO", 0});          // no price: not sent
    AddScaleGoods(year(), {"C1", "12", "6260000000011", false, "PR", 5000}); // counted
    ASSERT_EQ(CreateDibalKalaCodes(year()), 3);
    EXPECT_EQ(test::FaniOf(year(), "W2"), QStringLiteral("100002")); // after the existing one

    // An empty table: the first row gets Id 2. An orphan whose code no goods holds goes.
    exec(scale(), QStringLiteral("INSERT INTO Items_Back (Id) VALUES (1)"));
    const DibalTransfer first =
        TransferToDibal(year(), scale(), DibalGoods::Weighed, QStringLiteral("K_PrRe"));
    EXPECT_EQ(first.candidates, 2);
    EXPECT_EQ(first.appended, 2);
    EXPECT_EQ(rows(scale(), "SELECT Id, Code, Barcode, Name1, Price, Type FROM Items ORDER BY Id"),
              (QStringList{QStringLiteral("2|100001|2100001|کالای W1|45000|1"),
                           QStringLiteral("3|100002||کالای W2|12000|1")}));

    // Existing rows get the new price only; an orphan goes; counted goods follow as Type 2.
    exec(scale(), QStringLiteral("INSERT INTO Items (Id, Code, Name1, Price, Type) VALUES "
                                 "(9, 555555, 'gone', 1, 1)"));
    db::Query(year(), QStringLiteral("UPDATE KalaId SET K_PrRe = 47000.4, K_Name1 = 'x' WHERE "
                                     "K_Code = 'W1'"))
        .exec();
    const DibalTransfer second =
        TransferToDibal(year(), scale(), DibalGoods::Weighed, QStringLiteral("K_PrRe"));
    EXPECT_EQ(second.updated, 2);
    EXPECT_EQ(second.removed, 1);
    const DibalTransfer counted =
        TransferToDibal(year(), scale(), DibalGoods::Counted, QStringLiteral("K_PrKH"));
    EXPECT_EQ(counted.appended, 1);
    EXPECT_EQ(rows(scale(), "SELECT Id, Code, Name1, Price, Type FROM Items ORDER BY Id"),
              (QStringList{QStringLiteral("2|100001|کالای W1|47000|1"),
                           QStringLiteral("3|100002|کالای W2|12000|1"),
                           QStringLiteral("4|100004|کالای C1|800|2")}));

    // The emptying: every table of the scale software.
    EmptyDibalTables(scale());
    EXPECT_TRUE(rows(scale(), "SELECT Id FROM Items").isEmpty());
    EXPECT_TRUE(rows(scale(), "SELECT Id FROM Items_Back").isEmpty());
}

TEST_P(DibalTest, NothingToSendStillRemovesOrphansAndABadCodeWritesNothing)
{
    AddScaleGoods(year(), {"W1", "12345", nullptr, true, "GO", 45000}); // five digits
    exec(scale(), QStringLiteral("INSERT INTO Items (Id, Code, Name1, Price, Type) VALUES "
                                 "(5, 777777, 'orphan', 1, 1)"));
    const DibalTransfer none =
        TransferToDibal(year(), scale(), DibalGoods::Weighed, QStringLiteral("K_PrRe"));
    EXPECT_EQ(none.candidates, 0);
    EXPECT_EQ(none.removed, 1);
    EXPECT_TRUE(rows(scale(), "SELECT Code FROM Items").isEmpty());

    // A technical code that is not a number stops the transfer before any row changes.
    AddScaleGoods(year(), {"W2", "100001", nullptr, true, "GO", 1000});
    AddScaleGoods(year(), {"W3", "10x002", nullptr, true, "GO", 1000});
    exec(scale(), QStringLiteral("INSERT INTO Items (Id, Code, Name1, Price, Type) VALUES "
                                 "(5, 100001, 'kept', 1, 1), (6, 888888, 'orphan', 1, 1)"));
    EXPECT_THROW(TransferToDibal(year(), scale(), DibalGoods::Weighed, QStringLiteral("K_PrRe")),
                 tavrik::Error);
    EXPECT_EQ(rows(scale(), "SELECT Code, Price FROM Items ORDER BY Id"),
              (QStringList{QStringLiteral("100001|1"), QStringLiteral("888888|1")}));
}

TAVRIK_INSTANTIATE_DB_TEST(DibalTest);

// The connection text per kind, values that could end their key braced, and the kinds that
// have none, which never open.
TEST(DibalSettings, TheConnectionTextOfEachKind)
{
    DibalSettings s;
    s.ServerName = QStringLiteral("SHOP-PC");
    s.DataBase = QStringLiteral("OnlineSales");
    s.User = QStringLiteral("scale");
    s.Pass = QStringLiteral("p;w}d");
    const std::pair<const char*, const char*> cases[] = {
        {"2000", "DRIVER={FreeTDS};SERVER=SHOP-PC;DATABASE=OnlineSales;Trusted_Connection=Yes"},
        {"2008", "DRIVER={FreeTDS};SERVER=SHOP-PC;DATABASE=OnlineSales;UID=scale;PWD={p;w}}d}"},
        {"2005", ""},
        {"", ""},
        {"ODBC", ""}, // without its ConnectString
    };
    for (const auto& [kind, text] : cases) {
        s.DBKind = QString::fromLatin1(kind);
        EXPECT_EQ(GetDibalConnectString(s), QString::fromLatin1(text)) << kind;
    }
    s.DBKind = QStringLiteral("ODBC");
    s.ConnectString = QStringLiteral("DRIVER=SQLite3;Database=/tmp/x.db");
    EXPECT_EQ(GetDibalConnectString(s),
              QStringLiteral("DRIVER=SQLite3;Database=/tmp/x.db;UID=scale;PWD={p;w}}d}"));

    s.DBKind = QStringLiteral("2005");
    DibalDatabase none(GetDibalConnectString(s));
    QString why;
    EXPECT_FALSE(none.open(&why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(DibalConnectionFailedText(),
              QStringLiteral("خطا در برقراري ارتباط با داده هاي ترازو"));
}

// Defaults; the password only from the owner's own file, never from the shared settings file;
// the master login only when asked for.
TEST(DibalSettings, ThePasswordLivesInAFileOfItsOwn)
{
    QTemporaryDir dir;
    app::setErrorLogFileName(dir.filePath(QStringLiteral("errors.log")));
    const QString pass = dir.filePath(QStringLiteral("DibalLogin.ini"));
    app::IniFile ini(dir.filePath(QStringLiteral("wini.ini")));

    DibalSettings s = ReadDibalSettings(ini, pass, QStringLiteral("HOST"), QStringLiteral("sa"),
                                        QStringLiteral("master-secret"));
    EXPECT_EQ(s.ServerName, QStringLiteral("HOST"));
    EXPECT_EQ(s.DataBase, QStringLiteral("OnlineSales"));
    EXPECT_EQ(s.DBKind, QStringLiteral("2000"));
    EXPECT_TRUE(s.User.isEmpty()); // the master login is not reused by default
    EXPECT_TRUE(s.Pass.isEmpty());

    ini.setValue(QStringLiteral("Dibal"), QStringLiteral("User"), QStringLiteral("scale"));
    ini.setValue(QStringLiteral("Dibal"), QStringLiteral("Pass"), QStringLiteral("in-the-open"));
    ini.setValue(QStringLiteral("Dibal"), QStringLiteral("DBKind"), QStringLiteral("2008"));
    SaveDibalPassword(pass, QStringLiteral("own-secret"));
    EXPECT_EQ(QFile::permissions(pass) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    s = ReadDibalSettings(ini, pass, QStringLiteral("HOST"));
    EXPECT_EQ(s.User, QStringLiteral("scale"));
    EXPECT_EQ(s.Pass, QStringLiteral("own-secret"));

    // A file others may read is not used; the log names it but never the password.
    QFile::setPermissions(pass, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther);
    s = ReadDibalSettings(ini, pass, QStringLiteral("HOST"));
    EXPECT_TRUE(s.Pass.isEmpty());
    QFile log(dir.filePath(QStringLiteral("errors.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("DibalLogin.ini")));
    EXPECT_FALSE(logged.contains(QStringLiteral("own-secret")));
    EXPECT_FALSE(logged.contains(QStringLiteral("in-the-open")));

    // Asked for, the master login fills what the file leaves empty.
    ini.setValue(QStringLiteral("Dibal"), QStringLiteral("UseMasterLogin"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("Dibal"), QStringLiteral("User"), QString());
    s = ReadDibalSettings(ini, pass, QStringLiteral("HOST"), QStringLiteral("sa"),
                          QStringLiteral("master-secret"));
    EXPECT_EQ(s.User, QStringLiteral("sa"));
    EXPECT_EQ(s.Pass, QStringLiteral("master-secret"));
    app::setErrorLogFileName(QString());
}
