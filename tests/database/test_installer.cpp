// The installer: every step runs once, the version rows the start-up checks are there, and
// qualified names reach the master database from a company-year connection on both engines.
#include "database/Demo.h"
#include "database/Installer.h"
#include "database/Schema.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

// These cases work on an installation the fixture has already brought up to date, and read back
// with plain queries what the installer left there. Some look at the finished state: the version
// rows, names qualified by another database, and the demo company. The others hand runSteps short
// step lists of their own on a separate branch connection, because success shows in the tables a
// step leaves and failure in their absence. Those lists use step numbers in the 9990s, which no
// registered step has.
class Installer : public DbTest
{
};

TEST_P(Installer, UpgradeRunsNothingTwiceAndVersionsAreWritten)
{
    // The value returned counts the steps that ran. The fixture's databases already have them all,
    // so anything above 0 would mean that a step ran a second time.
    EXPECT_EQ(inst().installer().upgrade(year(), database::Area::CompanyYear), 0);
    EXPECT_EQ(inst().installer().upgrade(master(), database::Area::Master), 0);
    // The master names its current version in Options.CurVerID, and the descending order puts that
    // version's latest patch first. The company year has no such pointer, so the query further
    // down takes the newest patch row by RID.
    Query v(master(),
            QStringLiteral(
                "SELECT d.PatchNu FROM Options o JOIN UpdH h ON h.UpdID = o.CurVerID "
                "JOIN UpdD d ON d.UpdHID = h.UpdID WHERE o.AppVer = :V ORDER BY d.PatchID DESC"));
    v.bind(QStringLiteral("V"), database::kAppVersion);
    ASSERT_TRUE(v.first());
    EXPECT_EQ(v[u"PatchNu"].toInt(), database::kMasterPatch);
    Query y(year(),
            QStringLiteral("SELECT PatchNu FROM VerUpdH H JOIN VerUpdD D ON H.UpdID = D.UpdHID "
                           "WHERE AppVer = :V ORDER BY D.RID DESC LIMIT 1"));
    y.bind(QStringLiteral("V"), database::kAppVersion);
    ASSERT_TRUE(y.first());
    EXPECT_EQ(y[u"PatchNu"].toInt(), database::kCompanyYearPatch);
}

TEST_P(Installer, CompanyYearConnectionReachesMasterByQualifiedName)
{
    // The query goes out on the company-year connection, though Company is a table of the master;
    // only the qv_mdb prefix leads there.
    EXPECT_EQ(
        Query::scalar(year(), QStringLiteral("SELECT Co_Name FROM qv_mdb.Company WHERE Co_Id = 1"))
            .toString(),
        QStringLiteral("شرکت آزمایشی"));
    EXPECT_EQ(
        Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM branch.Br_Option")).toInt(), 0);
}

TEST_P(Installer, DemoIsCreatedOnceAndFindsItsYear)
{
    database::Installer fresh(inst().base());
    // a second demo on the seeded installation adds nothing to company 1
    auto r = database::createDemo(fresh, QStringLiteral("station-1"));
    // Nothing is created, yet the result still names the year database, so a caller can open the
    // existing demo without asking whether it is new.
    EXPECT_FALSE(r.created);
    EXPECT_TRUE(fresh.exists(r.yearDb));
    EXPECT_EQ(Query::scalar(master(), QStringLiteral("SELECT COUNT(*) FROM Company")).toInt(), 1);
}

TEST_P(Installer, AFailingStepLeavesTheDatabaseAsItWas)
{
    // The second statement repeats the first one's table name, so the step fails only after a
    // table has been made. A step that failed at its first statement would leave nothing to take
    // back and would prove nothing.
    const std::vector<database::SchemaStep> steps{
        {9999,
         database::Area::Branch,
         QStringLiteral("broken"),
         QStringLiteral("CREATE TABLE Half (A INTEGER); CREATE TABLE Half (B INTEGER);"),
         {}}};
    Connection b(inst().installer().settingsFor(database::kBranchDb, database::Area::Branch));
    b.open();
    EXPECT_THROW(inst().installer().runSteps(b, database::Area::Branch, steps), DbError);
    EXPECT_THROW(Query(b, QStringLiteral("SELECT * FROM Half")).exec(), DbError);
    // The step's own row must go back together with its table; a row left behind would record a
    // step whose table does not exist.
    EXPECT_EQ(Query::scalar(b, QStringLiteral("SELECT COUNT(*) FROM SchemaSteps WHERE Step = 9999"))
                  .toInt(),
              0);
}

// Columns added by a step: an empty table gets them all in their order after its last column and
// before its table constraint, a table with rows the ordinary way with their defaults, and a
// second connection reads them; a step that fails after adding them leaves the table as it was.
TEST_P(Installer, MissingColumnsAreAddedInOrderToEmptyAndFilledTables)
{
    // The first step makes one empty table and one with a row; the second adds the same columns to
    // both by code, so both ways of adding are taken within one run.
    const std::vector<database::SchemaStep> steps{
        {9990,
         database::Area::Branch,
         QStringLiteral("tables"),
         QStringLiteral("CREATE TABLE AddEmpty (Id @ID, Name VARCHAR(20) NOT NULL DEFAULT '', "
                        "CONSTRAINT UQ_AddEmpty UNIQUE (Name)); "
                        "CREATE TABLE AddFilled (Id @ID, Name VARCHAR(20)); "
                        "INSERT INTO AddFilled (Name) VALUES ('x');"),
         {}},
        {9991, database::Area::Branch, QStringLiteral("columns"), {}, [](Connection& c) {
             // Active is NOT NULL, so the row already in AddFilled can take the column only
             // through its default of 1.
             for (const char* t : {"AddEmpty", "AddFilled"})
                 database::addColumnsIfMissing(c, QString::fromLatin1(t),
                                               {{"Price", "@MONEY DEFAULT 0"},
                                                {"Note", "VARCHAR(50)"},
                                                {"Active", "@BIT NOT NULL DEFAULT 1"}});
         }}};
    Connection b(inst().installer().settingsFor(database::kBranchDb, database::Area::Branch));
    b.open();
    EXPECT_EQ(inst().installer().runSteps(b, database::Area::Branch, steps), 2);
    Connection other(inst().installer().settingsFor(database::kBranchDb, database::Area::Branch));
    other.open();
    // Each connection inserts before it reads, and each uses its own name, since a repeated name
    // would break UQ_AddEmpty.
    for (Connection* c : {&b, &other}) {
        Query(*c, QStringLiteral("INSERT INTO AddEmpty (Name) VALUES (:N)"))
            .bind(QStringLiteral("N"), c == &b ? QStringLiteral("a") : QStringLiteral("b"))
            .exec();
        Query q(*c, QStringLiteral("SELECT * FROM AddEmpty ORDER BY Id"));
        ASSERT_TRUE(q.first());
        // Id and Name take positions 0 and 1, so the three added columns must follow at 2, 3 and
        // 4. Names are compared in lower case because an engine may fold unquoted names.
        ASSERT_EQ(q.fieldCount(), 5);
        EXPECT_EQ(q.fieldName(2).toLower(), QStringLiteral("price"));
        EXPECT_EQ(q.fieldName(3).toLower(), QStringLiteral("note"));
        EXPECT_EQ(q.fieldName(4).toLower(), QStringLiteral("active"));
        EXPECT_EQ(q[u"Active"].toInt(), 1);
        // This row is older than the columns: Price and Active show their defaults, while Note has
        // none and stays null.
        Query f(*c, QStringLiteral("SELECT Price, Note, Active FROM AddFilled"));
        ASSERT_TRUE(f.first());
        EXPECT_EQ(f[u"Price"].toInt(), 0);
        EXPECT_TRUE(f[u"Note"].isNull());
        EXPECT_EQ(f[u"Active"].toInt(), 1);
    }
    // the table constraint still holds
    EXPECT_THROW(Query(b, QStringLiteral("INSERT INTO AddEmpty (Name) VALUES ('a')")).exec(),
                 DbError);
    if (b.isSQLite()) {
        EXPECT_EQ(Query::scalar(b, QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
    }

    const std::vector<database::SchemaStep> failing{
        {9992, database::Area::Branch, QStringLiteral("half"), {}, [](Connection& c) {
             database::addColumnsIfMissing(c, QStringLiteral("AddLater"),
                                           {{"A", "VARCHAR(5)"}, {"B", "VARCHAR(5)"}});
             c.execute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
         }}};
    // The table is made outside the failing step, so the rollback must take away the added columns
    // and leave the table itself.
    b.execute(QStringLiteral("CREATE TABLE AddLater (Id INTEGER)"));
    EXPECT_THROW(inst().installer().runSteps(b, database::Area::Branch, failing), DbError);
    EXPECT_FALSE(db::columnExists(b, QStringLiteral("AddLater"), QStringLiteral("A")));
}

TAVRIK_INSTANTIATE_DB_TEST(Installer);
