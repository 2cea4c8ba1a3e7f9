// Amounts through both engines: the ends of the NUMERIC(19,4) range written and read back,
// sums that leave the range, and column text that is not a number.
#include "common/ConversionError.h"
#include "common/Money.h"
#include "database/Schema.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

// Each test gets a TstAmount table whose Amount, Qty and Note columns may be null; the second test
// relies on this when it inserts rows without an amount.
class MoneyColumns : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The engine is passed along with the statement because @MONEY and @QTY are placeholders,
        // not SQL types, and must be replaced before the statement runs.
        year().execute(
            database::ddl(QStringLiteral("CREATE TABLE TstAmount (Code INTEGER NOT NULL PRIMARY "
                                         "KEY, Amount @MONEY, Qty @QTY, Note VARCHAR(30));"),
                          year().engine()));
    }
    bool sqlite() const { return GetParam() == Engine::SQLite; }

    // Binds the typed values instead of formatting them into the SQL, so the tests exercise the
    // binding of Currency and Quantity. Code is the primary key, so each call within a test needs
    // a new one.
    void write(int code, Currency amount, Quantity qty = {})
    {
        Query(year(),
              QStringLiteral("INSERT INTO TstAmount (Code, Amount, Qty) VALUES (:C, :A, :Q)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("A"), amount)
            .bind(QStringLiteral("Q"), qty)
            .exec();
    }
    // Returns the raw field and leaves conversion to the caller. That lets a test tell an error
    // raised by the query from one raised by toCurrency.
    Field read(const QString& sql) { return Query::scalar(year(), sql); }
    qlonglong rows() { return read(QStringLiteral("SELECT COUNT(*) FROM TstAmount")).toInt64(); }
};

} // namespace

TEST_P(MoneyColumns, TheEndsOfTheRangeRoundTrip)
{
    struct Case
    {
        const char16_t* amount;
        const char16_t* qty;
        bool sqliteKeepsIt; // SQLite keeps a fraction as a double
    };
    // 549755813887.9999 is one unit below 2^39, where a double still separates four decimals. At
    // the top of the range .5 is exact in binary but .9999 is not, hence the differing flags.
    const Case cases[] = {
        {u"999999999999999.9999", u"999999999999999.999", false},
        {u"-999999999999999.9999", u"-999999999999999.999", false},
        {u"999999999999999", u"999999999999999", true},
        {u"-999999999999999", u"-999999999999999", true},
        {u"999999999999999.5", u"-999999999999999.5", true},
        {u"549755813887.9999", u"549755813887.999", true},
        {u"-549755813887.9999", u"-549755813887.999", true},
        {u"0.0001", u"0.001", true},
        {u"-0.0001", u"-0.001", true},
        {u"0", u"0", true},
    };
    int code = 0;
    for (const Case& c : cases) {
        const Currency amount = *Currency::parse(c.amount);
        const Quantity qty = *Quantity::parse(c.qty);
        const std::string what = amount.toString().toStdString();
        ++code;
        if (sqlite() && !c.sqliteKeepsIt) {
            // Stored as a rounded real it would read back as another amount: refused whole.
            EXPECT_THROW(write(code, amount, qty), DbError) << what;
            // The throw alone would not show that nothing was stored, so the row count for this
            // code is checked as well.
            EXPECT_EQ(
                read(QStringLiteral("SELECT COUNT(*) FROM TstAmount WHERE Code = %1").arg(code))
                    .toInt64(),
                0)
                << what;
            continue;
        }
        write(code, amount, qty);
        Query q(year(), QStringLiteral("SELECT Amount, Qty FROM TstAmount WHERE Code = :C"));
        q.bind(QStringLiteral("C"), code);
        // Stops the test if the row is absent, since the field reads below need a current row.
        ASSERT_TRUE(q.first()) << what;
        EXPECT_EQ(q[u"Amount"].toCurrency(), amount) << what;
        EXPECT_EQ(q[u"Qty"].toQuantity(), qty) << what;
    }
    // Decimal text reads exactly over the whole range on both engines.
    EXPECT_EQ(read(QStringLiteral("SELECT '-999999999999999.9999'")).toCurrency(), Currency::min());
    // A text literal involves no stored fraction, so even SQLite, which refuses this amount as a
    // column value above, must read it exactly.
    EXPECT_EQ(read(QStringLiteral("SELECT '999999999999999.9999'")).toCurrency(), Currency::max());
}

TEST_P(MoneyColumns, SumsPastTheRangeAndTextThatIsNoNumberAreErrors)
{
    // The rows build on each other: the first two sum to 999999999999999.0001, still in range, and
    // the third adds one rial to pass the top.
    write(1, Currency::fromRials(999'999'999'999'999));
    write(2, Currency::fromScaled(1));
    // Exact at the top: an integer and a fraction.
    EXPECT_EQ(read(QStringLiteral("SELECT SUM(Amount) FROM TstAmount")).toCurrency(),
              *Currency::parse(u"999999999999999.0001"));
    write(3, Currency::fromRials(1));
    EXPECT_THROW(read(QStringLiteral("SELECT SUM(Amount) FROM TstAmount")).toCurrency(),
                 MoneyError);
    // The stored amount is valid; the doubling in SQL gives 1,999,999,999,999,998, which is caught
    // when the result is converted.
    EXPECT_THROW(
        read(QStringLiteral("SELECT Amount * 2 FROM TstAmount WHERE Code = 1")).toCurrency(),
        MoneyError);

    // A value too large for the exact SQLite sum is an error even alone (not a NULL sum).
    const QString huge = QStringLiteral("SELECT SUM(x) FROM (SELECT 1e30 AS x) AS t");
    // The engines fail at different stages: SQLite while running the query, the other only when
    // the returned number is converted.
    if (sqlite())
        EXPECT_THROW(read(huge), DbError);
    else
        EXPECT_THROW(read(huge).toCurrency(), MoneyError);

    // Amount is left out of both rows, so it is null there.
    Query(year(), QStringLiteral("INSERT INTO TstAmount (Code, Note) VALUES (4, :N), (5, '')"))
        .bind(QStringLiteral("N"), QStringLiteral("12a"))
        .exec();
    EXPECT_THROW(read(QStringLiteral("SELECT Note FROM TstAmount WHERE Code = 4")).toCurrency(),
                 ConversionError);
    EXPECT_THROW(read(QStringLiteral("SELECT Note FROM TstAmount WHERE Code = 5")).toCurrency(),
                 ConversionError);
    // A null amount reads as zero, whereas the unreadable note in the same row throws.
    EXPECT_TRUE(
        read(QStringLiteral("SELECT Amount FROM TstAmount WHERE Code = 4")).toCurrency().isZero());
}

// TEST_P bodies need an instantiation to run; the parameter it supplies is the engine that
// sqlite() examines.
TAVRIK_INSTANTIATE_DB_TEST(MoneyColumns);
