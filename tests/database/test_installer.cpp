// The installer: every step runs once, the version rows the start-up checks are there, and
// qualified names reach the master database from a company-year connection on both engines.
#include "database/Demo.h"
#include "database/Installer.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

class Installer : public DbTest
{
};

TEST_P(Installer, UpgradeRunsNothingTwiceAndVersionsAreWritten)
{
    EXPECT_EQ(inst().installer().upgrade(year(), database::Area::CompanyYear), 0);
    EXPECT_EQ(inst().installer().upgrade(master(), database::Area::Master), 0);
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
    EXPECT_FALSE(r.created);
    EXPECT_TRUE(fresh.exists(r.yearDb));
    EXPECT_EQ(Query::scalar(master(), QStringLiteral("SELECT COUNT(*) FROM Company")).toInt(), 1);
}

TEST_P(Installer, AFailingStepLeavesTheDatabaseAsItWas)
{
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
    EXPECT_EQ(Query::scalar(b, QStringLiteral("SELECT COUNT(*) FROM SchemaSteps WHERE Step = 9999"))
                  .toInt(),
              0);
}

TAVRIK_INSTANTIATE_DB_TEST(Installer);
