// A database error on the company-year connection is logged as what it is: a statement the
// engine refuses (a column that does not exist) is a database error of its kind, never a lost
// connection, on both engines.
#include "app/UDM1.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/app/StartupFixture.h"

using namespace tavrik;
using namespace tavrik::app;

namespace {

class DbErrorLog : public tavrik::test::StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    }
};

} // namespace

TEST_P(DbErrorLog, ARefusedStatementIsNotALostConnection)
{
    EXPECT_THROW(db::Query::scalar(FDM1->MSConnection1,
                                   QStringLiteral("SELECT No_Such_Column FROM D_Pos_Schedule")),
                 db::DbError);
    const QString log = errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("database error (syntax error)."))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("connectin lost"))) << qPrintable(log);
    // The column the sale window's shift label reads is there.
    EXPECT_NO_THROW(db::Query::scalar(FDM1->MSConnection1,
                                      QStringLiteral("SELECT Ps_DName FROM D_Pos_Schedule")));
}

TAVRIK_INSTANTIATE_DB_TEST(DbErrorLog);
