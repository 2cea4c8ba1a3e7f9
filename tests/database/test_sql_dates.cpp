// PDate and GDate answer on both engines exactly what the solar calendar routines answer.
#include "common/SolarCalendar.h"
#include "database/Schema.h"
#include "database/functions/SqlDates.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

// Checks the two SQL functions in two ways. The first test stores sample dates beside the solar
// text computed in C++, passes both columns through PDate and GDate in one query, and uses the row
// Id as the index back into the list of dates. The second test sends single texts as bound
// parameters and compares the answers with the C++ helpers sqlPDate and sqlGDate, whose own
// results are pinned by a few fixed values. NULL counts as an answer too and is checked as
// strictly as a value.
class SqlDates : public DbTest
{
};

// Every 11th day of 1900..2100, every day of 2023..2030 and the ends of the years they hold.
std::vector<QDate> sampleDates()
{
    // The 11-day walk gives 6674 dates, the daily walk 2922 and the closing list 4, so 9600 in
    // all. Days met by both walks appear twice, which does no harm because rows are keyed by
    // position and not by date.
    std::vector<QDate> v;
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(11))
        v.push_back(d);
    for (QDate d(2023, 1, 1); d <= QDate(2030, 12, 31); d = d.addDays(1))
        v.push_back(d);
    for (const QDate& d :
         {QDate(622, 3, 20), QDate(622, 3, 21), QDate(1, 1, 1), QDate(9999, 12, 31)})
        v.push_back(d);
    return v;
}

} // namespace

TEST_P(SqlDates, OverATableOfDatesBothFunctionsMatchTheRoutines)
{
    Connection& c = year();
    c.execute(database::ddl(
        QStringLiteral(
            "CREATE TABLE TestDates (Id INTEGER NOT NULL PRIMARY KEY, D @DATETIME, S VARCHAR(20))"),
        c.engine()));
    const std::vector<QDate> dates = sampleDates();
    c.begin();
    for (size_t i = 0; i < dates.size(); ++i) {
        // A time of day as well: PDate takes the day.
        const QDateTime at(dates[i], QTime(int(i % 24), int(i % 60), 5, 250));
        Query(c, QStringLiteral("INSERT INTO TestDates (Id, D, S) VALUES (:I, :D, :S)"))
            .bind(QStringLiteral("I"), qint64(i))
            .bind(QStringLiteral("D"), at)
            .bind(QStringLiteral("S"), DateTimeToSolarText(dates[i]))
            .exec();
    }
    c.commit();

    Query q(c, QStringLiteral("SELECT Id, PDate(D), GDate(S), S FROM TestDates ORDER BY Id"));
    q.exec();
    size_t rows = 0;
    while (q.next()) {
        // The Id is the position in the list, so the expected text is worked out from the original
        // date and not from anything the database returned.
        const QDate d = dates[size_t(q.at(0).toInt64())];
        const QString solar = DateTimeToSolarText(d);
        // A date without a solar text must give NULL from PDate. GDate is not checked for such a
        // row, as there is no text to turn back.
        if (solar.isEmpty()) {
            EXPECT_TRUE(q.at(1).isNull()) << d.toString(Qt::ISODate).toStdString();
        } else {
            EXPECT_EQ(q.at(1).toString(), solar) << d.toString(Qt::ISODate).toStdString();
            // S holds the day alone, so GDate must give midnight: row 61 was stored with the time
            // 13:01:05.250, and none of it may come back.
            EXPECT_EQ(q.at(2).toDateTime(), d.startOfDay()) << solar.toStdString();
        }
        ++rows;
    }
    // The checks above run only for rows that arrive, so without this count an empty or shortened
    // result would pass.
    EXPECT_EQ(rows, dates.size());
}

TEST_P(SqlDates, TextArgumentsAndNulls)
{
    Connection& c = year();
    const char* pdateCases[] = {"2024-03-20",
                                "2024/3/20",
                                "2024-03-20 13:45:00.000",
                                "2024-03-20T08:00:00",
                                "2025-03-20",
                                "2024-02-30",
                                "2023-02-29",
                                "0000-01-01",
                                "0622-03-21",
                                "0622-03-20",
                                "20240320",
                                "garbage",
                                "",
                                "2024-03-20\n",
                                "2024-13-01"};
    for (const char* text : pdateCases) {
        Query q(c, QStringLiteral("SELECT PDate(:T)"));
        q.bind(QStringLiteral("T"), QString::fromLatin1(text)).exec();
        ASSERT_TRUE(q.next());
        const QString expected = database::sqlPDate(QString::fromLatin1(text));
        if (expected.isNull())
            EXPECT_TRUE(q.at(0).isNull()) << text;
        else
            EXPECT_EQ(q.at(0).toString(), expected) << text;
    }
    // The loop only shows that the engines agree with the helper; these literals fix the helper
    // itself. 1403 is a leap year of 366 days, so 2024-03-20 is its first day and 2025-03-20, 365
    // days later, is 12/30.
    EXPECT_EQ(database::sqlPDate(u"2024-03-20 13:45:00.000"), QStringLiteral("1403/01/01"));
    EXPECT_EQ(database::sqlPDate(u"2025-03-20"), QStringLiteral("1403/12/30"));
    EXPECT_TRUE(database::sqlPDate(u"2024-02-30").isNull());

    const char* gdateCases[] = {"1403/01/01", "1403/1/1",   "1403/12/30", "1404/12/30",
                                "1402/5",     "x/1/1",      "",           "1402/05/17/1",
                                "0001/01/01", "9378/10/10", "9378/10/11", "65536/1/1",
                                "1402/ 5/17", "1402/05/17 "};
    for (const char* text : gdateCases) {
        Query q(c, QStringLiteral("SELECT GDate(:T)"));
        q.bind(QStringLiteral("T"), QString::fromLatin1(text)).exec();
        ASSERT_TRUE(q.next());
        const QString expected = database::sqlGDate(QString::fromLatin1(text));
        if (expected.isNull()) {
            EXPECT_TRUE(q.at(0).isNull()) << text;
        } else {
            // The helper answers with text, so it is parsed first and the two sides are compared
            // as points in time, whatever form the engine gives its result.
            EXPECT_EQ(q.at(0).toDateTime(), QDateTime::fromString(expected, Qt::ISODateWithMs))
                << text;
        }
    }
    EXPECT_EQ(database::sqlGDate(u"1403/12/30"), QStringLiteral("2025-03-20 00:00:00.000"));
    // 1404 is a common year whose last month has 29 days, so day 30 is refused and not carried
    // over into 1405.
    EXPECT_TRUE(database::sqlGDate(u"1404/12/30").isNull());

    Query n(c, QStringLiteral("SELECT PDate(NULL), GDate(NULL)"));
    n.exec();
    ASSERT_TRUE(n.next());
    EXPECT_TRUE(n.at(0).isNull());
    EXPECT_TRUE(n.at(1).isNull());

    // A stored solar text compared with today's, as the alerts do.
    Query cmp(c, QStringLiteral("SELECT CASE WHEN PDate(:D) < :S THEN 1 ELSE 0 END"));
    // 2024-03-19 is the day before the solar new year, so PDate gives 1402/12/29. Plain text
    // comparison orders such values rightly because the year comes first and month and day are
    // padded to two digits.
    cmp.bind(QStringLiteral("D"), QDateTime(QDate(2024, 3, 19), QTime(10, 0)))
        .bind(QStringLiteral("S"), QStringLiteral("1403/01/01"))
        .exec();
    ASSERT_TRUE(cmp.next());
    EXPECT_EQ(cmp.at(0).toInt(), 1);
}

TAVRIK_INSTANTIATE_DB_TEST(SqlDates);
