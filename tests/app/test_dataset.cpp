// A data module's dataset is a cursor: opening reads nothing, rows come by key or by page, and
// a refresh keeps the row found by key.
#include "app/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using app::TDataSet;
using db::Query;

namespace {

class DataSetCursor : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral(
            "CREATE TABLE CursorPeople (Code VARCHAR(10) PRIMARY KEY, Num INTEGER, Name TEXT)"));
        Query ins(year(), QStringLiteral("INSERT INTO CursorPeople VALUES (:C, :N, :Name)"));
        year().begin();
        for (int i = 1; i <= 150; ++i)
            ins.bind(QStringLiteral("C"), QStringLiteral("P%1").arg(i, 3, 10, QChar(u'0')))
                .bind(QStringLiteral("N"), i)
                .bind(QStringLiteral("Name"),
                      i == 120 ? QStringLiteral("Tara") : QStringLiteral("tanha %1").arg(i))
                .exec();
        year().commit();
    }
};

} // namespace

TEST_P(DataSetCursor, OpeningReadsNothingUntilARowIsAskedFor)
{
    // A statement the engine would refuse shows that opening sent nothing.
    TDataSet missing(QStringLiteral("missing"), QStringLiteral("SELECT * FROM NoSuchTable"));
    missing.open(year());
    EXPECT_TRUE(missing.active());
    EXPECT_THROW(missing.field(u"Code"), db::DbError);

    TDataSet people(QStringLiteral("people"),
                    QStringLiteral("SELECT * FROM CursorPeople WHERE Num >= :From ORDER BY Code"));
    people.setPrepare([](Query& q) { q.bind(QStringLiteral("From"), 2); });
    people.open(year());
    EXPECT_EQ(people.field(u"Code").toString(), QStringLiteral("P002"));
    EXPECT_EQ(people.recNo(), 0);
    EXPECT_EQ(people.recordCount(), 149);
    EXPECT_FALSE(people.isEmpty());
    people.close();
    EXPECT_FALSE(people.active());
    EXPECT_TRUE(people.field(u"Code").isNull());
}

TEST_P(DataSetCursor, LocateReadsTheRowByKeyAndRefreshReadsItAgain)
{
    TDataSet people(QStringLiteral("people"),
                    QStringLiteral("SELECT * FROM CursorPeople WHERE Num >= :From ORDER BY Code"));
    people.setPrepare([](Query& q) { q.bind(QStringLiteral("From"), 2); });
    people.open(year());
    // Past the first page, by a text key and by a number; the filter of the statement holds.
    ASSERT_TRUE(people.locate(u"Code", QStringLiteral("P120")));
    EXPECT_EQ(people.field(u"Num").toInt64(), 120);
    EXPECT_EQ(people.recNo(), -1);
    ASSERT_TRUE(people.locate(u"Num", 7));
    EXPECT_EQ(people.field(u"Code").toString(), QStringLiteral("P007"));
    EXPECT_FALSE(people.locate(u"Num", 1)); // outside the statement's rows: no move
    EXPECT_EQ(people.field(u"Code").toString(), QStringLiteral("P007"));
    EXPECT_FALSE(people.locate(u"Code", QStringLiteral("P999")));
    // A field name is a name, never SQL.
    EXPECT_THROW(people.locate(u"Code = Code OR 1", 1), db::DbError);
    // The prefix is case-sensitive and the first row in the statement's order wins.
    ASSERT_TRUE(people.locatePrefix(u"Name", QStringLiteral("Ta")));
    EXPECT_EQ(people.field(u"Code").toString(), QStringLiteral("P120"));
    ASSERT_TRUE(people.locatePrefix(u"Name", QStringLiteral("tanha 1")));
    EXPECT_EQ(people.field(u"Code").toString(), QStringLiteral("P010"));

    // A refresh sees the row's new values; a row gone leaves the cursor on the first row.
    ASSERT_TRUE(people.locate(u"Code", QStringLiteral("P120")));
    year().execute(QStringLiteral("UPDATE CursorPeople SET Name = 'Taban' WHERE Code = 'P120'"));
    people.refresh();
    EXPECT_EQ(people.field(u"Name").toString(), QStringLiteral("Taban"));
    year().execute(QStringLiteral("DELETE FROM CursorPeople WHERE Code = 'P120'"));
    people.refresh();
    EXPECT_EQ(people.field(u"Code").toString(), QStringLiteral("P002"));
    EXPECT_EQ(people.recNo(), 0);
}

TAVRIK_INSTANTIATE_DB_TEST(DataSetCursor);
