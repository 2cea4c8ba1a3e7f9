// Statements kept per connection: a text run again, open at the same time, changed under a
// cached statement or dropped from the cache gives the rows a fresh statement would; names of
// parameters, macros and fields match without regard to case; values keep their NULL-ness.
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <optional>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

// Each test starts from the same five rows, codes 1 to 5 with a name and no Data, and the expected
// counts and names below rest on exactly that. Rows a test adds itself use codes of 10 and up.
class QueryCache : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The text is written for PostgreSQL. On SQLite the type BYTEA is swapped for BLOB, while
        // on the other engine the replacement puts the same word back.
        year().execute(
            QStringLiteral(
                "CREATE TABLE QcItem (Code INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40), "
                "Data BYTEA)")
                .replace(QStringLiteral("BYTEA"),
                         year().isSQLite() ? QStringLiteral("BLOB") : QStringLiteral("BYTEA")));
        // One Query object is bound and run five times, so the fixture itself already depends on a
        // statement taking new values on each run.
        Query ins(year(), QStringLiteral("INSERT INTO QcItem (Code, Name) VALUES (:Code, :Name)"));
        for (int i = 1; i <= 5; ++i)
            ins.bind(QStringLiteral("Code"), i)
                .bind(QStringLiteral("Name"), QStringLiteral("کالا %1").arg(i))
                .exec();
    }
    // Runs one text that differs only in its bound value. Several tests call it last, to show that
    // the connection still answers after what they did to it.
    QString nameOf(int code)
    {
        return Query::scalar(year(), QStringLiteral("SELECT Name FROM QcItem WHERE Code = :Code"),
                             {{QStringLiteral("Code"), code}})
            .toString();
    }
};

} // namespace

TEST_P(QueryCache, ATextOpenSeveralTimesKeepsEachCursor)
{
    // Six cursors on one text at once: more than the connection keeps for a text.
    const QString sql = QStringLiteral("SELECT Code FROM QcItem WHERE Code >= :From ORDER BY Code");
    // The queries are held by pointer so that all six stay alive, each in the middle of its
    // result, until the vector is cleared.
    std::vector<std::unique_ptr<Query>> open;
    for (int from = 1; from <= 6; ++from) {
        open.push_back(std::make_unique<Query>(year(), sql));
        open.back()->bind(QStringLiteral("From"), from).exec();
        // The sixth query starts at code 6, above the highest code in the table. It is run but not
        // advanced here, and must report no row further down.
        if (from <= 5) {
            ASSERT_TRUE(open.back()->next());
            EXPECT_EQ(open.back()->at(0).toInt(), from);
        }
    }
    // Each goes on from where it stood, and a seventh run of the text sees every row.
    for (int from = 1; from <= 5; ++from) {
        // The count starts at 1 because the first row was read when the cursor was opened. For
        // from = 2 the rows are 2, 3, 4 and 5, so three more steps give 4, which is 6 - 2.
        int rows = 1;
        while (open[size_t(from - 1)]->next())
            ++rows;
        EXPECT_EQ(rows, 6 - from) << from;
    }
    EXPECT_FALSE(open[5]->next());
    open.clear();
    Query again(year(), sql);
    // The text spells the parameter :From, and the lower-case name must still reach it. Starting
    // at 1 selects all five rows.
    again.bind(QStringLiteral("from"), 1);
    EXPECT_EQ(again.exec().fetchAll().size(), 5);
}

TEST_P(QueryCache, AQueryRunAgainTakesItsNewValuesAndMacros)
{
    // &Codes and &Order are macros that become part of the SQL text, while :Skip is a bound value.
    // Changing a macro therefore makes a different statement, and changing only :Skip does not.
    Query q(
        year(),
        QStringLiteral(
            "SELECT Name FROM QcItem WHERE Code IN (&Codes) AND Code <> :Skip ORDER BY &Order"));
    q.macro(QStringLiteral("codes"), SqlFragment::numberList({1, 2, 3}))
        .macro(QStringLiteral("ORDER"), "Code");
    // A parameter may be named with its leading colon and in any case; the later bind to "skip"
    // has to replace this same value.
    q.bind(QStringLiteral(":SKIP"), 1);
    // Captures q by reference, so each call runs it with the macros and values set at that moment.
    auto names = [&] {
        QStringList out;
        for (const Row& r : q.exec().fetchAll())
            out << r[u"name"].toString();
        return out.join(u',');
    };
    EXPECT_EQ(names(), QStringLiteral("کالا 2,کالا 3"));
    // Only the value changes and both macros stay in force: codes 1, 2 and 3 without 3 leave 1 and
    // 2.
    q.bind(QStringLiteral("skip"), 3);
    EXPECT_EQ(names(), QStringLiteral("کالا 1,کالا 2"));
    // The skip value is still 3, which is not in the new list, so both rows come back, now in
    // descending order.
    q.macro(QStringLiteral("Codes"), SqlFragment::numberList({4, 5}))
        .macro(QStringLiteral("Order"), "Code DESC");
    EXPECT_EQ(names(), QStringLiteral("کالا 5,کالا 4"));
    EXPECT_EQ(q.finalSql().contains(u"4,5"), true);
}

TEST_P(QueryCache, MissingValuesAndSeveralStatementsAreRefused)
{
    struct Case
    {
        const char* sql;
        const char* refusal; // what the message names; null when the text runs
    };
    // A semicolon may end the text, and a comment may follow it, but anything else after it counts
    // as a second statement, even a bare literal. Semicolons inside literals, quoted identifiers
    // and comments do not separate statements; in 'it''s; x' the doubled quote keeps the literal
    // open across the semicolon.
    const Case cases[] = {
        {"SELECT Name FROM QcItem WHERE Code = :Code AND Name = :Name", ":Name"},
        {"SELECT Name FROM QcItem ORDER BY &Order", "&Order"},
        {"SELECT Name FROM QcItem WHERE Code = :Code; DELETE FROM QcItem", "multiple statements"},
        {"SELECT Name FROM QcItem WHERE Code = :Code;DELETE FROM QcItem;", "multiple statements"},
        {"SELECT Name FROM QcItem WHERE Code = :Code /* ; */; 'x'", "multiple statements"},
        {"SELECT Name FROM QcItem WHERE Code = :Code;", nullptr},
        {"SELECT Name FROM QcItem WHERE Code = :Code; -- the item", nullptr},
        {"SELECT Name FROM QcItem WHERE Code = :Code AND Name <> '; DELETE FROM QcItem'", nullptr},
        {"SELECT Name AS \"a;b\" FROM QcItem WHERE Code = :Code AND Name <> 'it''s; x'", nullptr},
    };
    for (const Case& c : cases) {
        Query q(year(), QString::fromUtf8(c.sql));
        // Bound for every case, even the one whose text has no :Code. This stands outside the try,
        // so the refusals are expected from running the query, not from binding.
        q.bind(QStringLiteral("Code"), 1);
        try {
            EXPECT_TRUE(q.first()) << c.sql;
            // Reached only when the text ran, which is right just for the cases with a null
            // refusal.
            EXPECT_FALSE(c.refusal) << c.sql << " ran";
        } catch (const DbError& e) {
            EXPECT_TRUE(c.refusal && e.message().contains(QString::fromUtf8(c.refusal)))
                << c.sql << ": " << e.message().toStdString();
        }
    }
    // Still five rows, so the DELETE after a semicolon did not run in any of the refused texts.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM QcItem")).toInt(), 5);
    EXPECT_EQ(nameOf(1), QStringLiteral("کالا 1")); // the connection still works
}

TEST_P(QueryCache, NullAndEmptyValuesStayApart)
{
    struct Case
    {
        Value value;
        bool null;
    };
    // A default-constructed QString or QByteArray is null, while one made from "" is empty but not
    // null, and the database has to keep that difference. The two-byte value gives its length
    // because its first byte is zero and would otherwise end the string.
    const Case cases[] = {
        {Value(QString()), true},
        {Value(QStringLiteral("")), false},
        {Value::null(Value::Type::Text), true},
        {Value(QByteArray()), true},
        {Value(QByteArray("")), false},
        {Value(QByteArray("\0\1", 2)), false},
        {Value(QStringLiteral("x")), false},
    };
    // Starts well above the five rows of the fixture, since Code is the primary key.
    int code = 100;
    for (const Case& c : cases) {
        const bool bytes = c.value.type() == Value::Type::Bytes;
        Query(year(), bytes ? QStringLiteral("INSERT INTO QcItem (Code, Data) VALUES (:C, :V)")
                            : QStringLiteral("INSERT INTO QcItem (Code, Name) VALUES (:C, :V)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("V"), c.value)
            .exec();
        // The CASE lets the engine itself say whether a NULL was stored, independently of how
        // Field reports it. The insert leaves one of the two columns out, so BothNull depends only
        // on the column written.
        Query q(year(),
                QStringLiteral(
                    "SELECT Name, Data, CASE WHEN Name IS NULL AND Data IS NULL THEN 1 ELSE 0 END "
                    "AS BothNull FROM QcItem WHERE Code = :C"));
        q.bind(QStringLiteral("C"), code);
        ASSERT_TRUE(q.first());
        EXPECT_EQ(q[u"BothNull"].toInt() == 1, c.null) << code;
        const Field f = bytes ? q[u"Data"] : q[u"Name"];
        EXPECT_EQ(f.isNull(), c.null) << code;
        if (!c.null && bytes) {
            EXPECT_EQ(f.toBytes(), c.value.variant().toByteArray()) << code;
        } else if (!c.null) {
            EXPECT_EQ(f.toString(), c.value.variant().toString()) << code;
        }
        ++code;
    }
}

TEST_P(QueryCache, AStatementOfAChangedTableSeesItsNewColumns)
{
    Query before(year(), QStringLiteral("SELECT * FROM QcItem WHERE Code = :C"));
    before.bind(QStringLiteral("C"), 1);
    ASSERT_TRUE(before.first());
    EXPECT_FALSE(before.hasField(u"Note"));
    // The cursor is let go before the table is altered, because an open read on a table can make
    // the engine refuse ALTER TABLE.
    before.close();
    year().execute(QStringLiteral("ALTER TABLE QcItem ADD COLUMN Note VARCHAR(10)"));
    year().execute(QStringLiteral("UPDATE QcItem SET Note = 'n' WHERE Code = 1"));
    // The text is the same as that of the first query, so a kept statement that still held the old
    // column list would show up here as a missing Note.
    Query after(year(), QStringLiteral("SELECT * FROM QcItem WHERE Code = :C"));
    after.bind(QStringLiteral("C"), 1);
    ASSERT_TRUE(after.first());
    EXPECT_EQ(after[u"NOTE"].toString(), QStringLiteral("n"));
    EXPECT_EQ(after.fieldName(after.fieldCount() - 1).toLower(), QStringLiteral("note"));
}

TEST_P(QueryCache, ManyTextsLeaveAnOpenCursorWhole)
{
    // Texts made by a macro of numbers fill the cache; the cursor opened first keeps working.
    Query held(year(), QStringLiteral("SELECT Code FROM QcItem ORDER BY Code"));
    held.exec();
    ASSERT_TRUE(held.next());
    // The changing number makes 600 different texts. Codes 1 and 2 exist and 1000 and above do
    // not, so each count is 2.
    for (int i = 0; i < 600; ++i) {
        Query q(year(), QStringLiteral("SELECT COUNT(*) FROM QcItem WHERE Code IN (&Codes)"));
        q.macro(QStringLiteral("Codes"), SqlFragment::numberList({1, 2, i + 1000}));
        ASSERT_TRUE(q.first());
        ASSERT_EQ(q.at(0).toInt(), 2);
    }
    // One row was read before the loop, so the four that remain bring the count to 5.
    int rows = 1;
    while (held.next())
        ++rows;
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(nameOf(4), QStringLiteral("کالا 4"));
}

TEST_P(QueryCache, NestedTransactionsUndoOnlyTheirOwnPart)
{
    Connection& c = year();
    auto add = [&](int code) {
        Query(c, QStringLiteral("INSERT INTO QcItem (Code, Name) VALUES (:C, 'n')"))
            .bind(QStringLiteral("C"), code)
            .exec();
    };
    // In the first round 10 is added, 11 is undone by the inner rollback, 12 is kept by the inner
    // and outer commits, and 13 is undone with its own transaction, leaving "10,12". The second
    // round gives "20,22".
    for (int round = 0; round < 2; ++round) { // the second round runs the kept commands again
        const int base = 10 + round * 10;
        c.begin();
        add(base);
        c.begin();
        add(base + 1);
        c.rollback();
        c.begin();
        add(base + 2);
        c.commit();
        c.commit();
        c.begin(false);
        add(base + 3);
        c.rollback();
        EXPECT_EQ(c.transactionDepth(), 0);
        Query q(c, QStringLiteral(
                       "SELECT Code FROM QcItem WHERE Code >= :B AND Code < :E ORDER BY Code"));
        // The window of ten codes keeps out the fixture's rows and those of the other round.
        q.bind(QStringLiteral("B"), base).bind(QStringLiteral("E"), base + 10);
        QStringList got;
        for (const Row& r : q.exec().fetchAll())
            got << r.at(0).toString();
        EXPECT_EQ(got.join(u','), QStringLiteral("%1,%2").arg(base).arg(base + 2));
    }
}

TEST_P(QueryCache, AConnectionClosedUnderACursorIsReportedNotFollowed)
{
    Query q(year(), QStringLiteral("SELECT Code FROM QcItem ORDER BY Code"));
    q.exec();
    ASSERT_TRUE(q.next());
    ASSERT_TRUE(year().reconnect());
    try {
        // Both endings are accepted: the rows run out normally, which only PostgreSQL may do, or
        // next() throws and the error must be of the kind ConnectionLost.
        while (q.next()) {
        }
        // Qt's PostgreSQL driver has the rows already; SQLite's cursor is gone.
        EXPECT_TRUE(year().isPostgreSQL());
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
    }
    EXPECT_EQ(nameOf(2), QStringLiteral("کالا 2"));
}

// Direct rows read every cell as the variant path does: numbers, exact amounts (whole, with
// four decimals, negative, NULL), texts (NULL apart from empty, quotes, Persian, and their own
// bytes), the day of a timestamp; the values bound on the way in (a quoted text, an amount, a
// time, a NULL) select the same rows; a failing statement is the classified error it is on the
// other path.
TEST_P(QueryCache, DirectRowsReadWhatTheVariantsRead)
{
    year().execute(QStringLiteral("CREATE TABLE QcDirect (Id INTEGER NOT NULL PRIMARY KEY, "
                                  "Amount NUMERIC(19,4), Label VARCHAR(40), At TIMESTAMP)"));
    Query ins(year(), QStringLiteral("INSERT INTO QcDirect (Id, Amount, Label, At) VALUES (:I, "
                                     ":A, :L, :T)"));
    // Inside this test Row means this struct and not the library's row type. The optionals keep a
    // NULL apart from a zero amount or an empty label.
    struct Row
    {
        int id;
        std::optional<Currency> amount;
        std::optional<QString> label;
        QDateTime at;
    };
    const Row rows[] = {
        {1, Currency::fromRials(1500), QStringLiteral("فروش 'نقدی'"),
         QDateTime(QDate(2024, 3, 20), QTime(9, 30, 15, 250))},
        {2, Currency::fromScaled(-12'345'678), QString(QStringLiteral("")),
         QDateTime(QDate(2025, 3, 20), QTime(23, 59, 59))},
        {3, std::nullopt, std::nullopt, {}},
        {4, Currency::fromScaled(7), QStringLiteral("100% _x_"),
         QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
    };
    for (const Row& r : rows)
        ins.bind(QStringLiteral("I"), r.id)
            .bind(QStringLiteral("A"),
                  r.amount ? Value(*r.amount) : Value::null(Value::Type::Currency))
            .bind(QStringLiteral("L"), r.label ? Value(*r.label) : Value::null(Value::Type::Text))
            .bind(QStringLiteral("T"), r.at)
            .exec();
    const QString sql = QStringLiteral("SELECT Id, Amount, Label, At FROM QcDirect WHERE Id >= :I "
                                       "ORDER BY Id");
    Query plain(year(), sql);
    plain.bind(QStringLiteral("I"), 1).exec();
    Query direct(year(), sql);
    direct.setDirectRows(true).bind(QStringLiteral("I"), 1).exec();
    int n = 0;
    // Two cursors on one text are walked in step, and the array is in order of Id, so n picks the
    // matching source row. The check after the loop catches extra rows on the direct side.
    while (plain.next()) {
        ASSERT_TRUE(direct.next()) << n;
        const Row& r = rows[n++];
        EXPECT_EQ(direct.int64At(0), plain.at(0).toInt64());
        EXPECT_EQ(direct.currencyAt(1), plain.at(1).toCurrency()) << r.id;
        // A NULL amount reads as a default Currency, as in row 3.
        EXPECT_EQ(direct.currencyAt(1), r.amount.value_or(Currency())) << r.id;
        EXPECT_EQ(direct.nullAt(2), !r.label.has_value()) << r.id;
        EXPECT_EQ(direct.textAt(2), plain.at(2).toString()) << r.id;
        // QString's == treats null and empty as equal, so the comparison above cannot tell row 2
        // (empty) from row 3 (NULL). This check does.
        EXPECT_EQ(direct.textAt(2).isNull(), !r.label.has_value()) << r.id;
        EXPECT_EQ(QString::fromUtf8(direct.utf8At(2)), r.label.value_or(QString())) << r.id;
        EXPECT_EQ(direct.dayAt(3), r.at.date()) << r.id;
        EXPECT_TRUE(direct.at(0).isNull()); // no variants are made
    }
    EXPECT_FALSE(direct.next());
    EXPECT_EQ(n, 4);

    // Bound values of each kind choose the same rows as on the variant path.
    const struct
    {
        const char* where;
        Value value;
        // The only row that may match. For the date limit that is row 1: rows 2 and 4 are later,
        // and the NULL in row 3 satisfies no comparison.
        int id;
    } picks[] = {
        {"Label = :V", Value(QStringLiteral("فروش 'نقدی'")), 1},
        {"Amount = :V", Value(Currency::fromScaled(-12'345'678)), 2},
        {"At < :V", Value(QDateTime(QDate(2024, 3, 21), QTime(0, 0))), 1},
        {"Label LIKE :V", Value(QStringLiteral("100%")), 4},
    };
    for (const auto& p : picks) {
        Query q(year(),
                QStringLiteral("SELECT Id FROM QcDirect WHERE ") + QString::fromLatin1(p.where));
        q.setDirectRows(true).bind(QStringLiteral("V"), p.value).exec();
        ASSERT_TRUE(q.next()) << p.where;
        EXPECT_EQ(q.int64At(0), p.id) << p.where;
        EXPECT_FALSE(q.next()) << p.where;
    }
    // In SQL, = NULL is never true, so not even row 3, whose label is NULL, is selected.
    Query none(year(), QStringLiteral("SELECT Id FROM QcDirect WHERE Label = :V"));
    none.setDirectRows(true).bindNull(QStringLiteral("V"), Value::Type::Text).exec();
    EXPECT_FALSE(none.next());

    Query bad(year(), QStringLiteral("SELECT Nothing FROM QcDirect WHERE Id = :I"));
    bad.setDirectRows(true).bind(QStringLiteral("I"), 1);
    try {
        bad.exec();
        ADD_FAILURE() << "a statement naming no column ran";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Syntax) << e.message().toStdString();
    }
}

// Tests written with TEST_P run only through an instantiation. The FieldNames tests below are
// plain ones and need no database.
TAVRIK_INSTANTIATE_DB_TEST(QueryCache);

TEST(FieldNames, MatchWithoutRegardToCase)
{
    const FieldNames names({QStringLiteral("Code"), QStringLiteral("Kala_Name"),
                            QStringLiteral("قیمت"), QStringLiteral("CODE2")});
    struct Case
    {
        QString name;
        int at;
    };
    // The expected number is the position in the list above, or -1 for no match. "Cod" and "Codes"
    // make sure that neither a prefix nor a longer name is taken for "Code".
    const Case cases[] = {
        {QStringLiteral("code"), 0},      {QStringLiteral("CODE"), 0},
        {QStringLiteral("kala_NAME"), 1}, {QStringLiteral("قیمت"), 2},
        {QStringLiteral("code2"), 3},     {QStringLiteral("Cod"), -1},
        {QStringLiteral("Codes"), -1},    {QString(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names.indexOf(c.name), c.at) << c.name.toStdString();
}

// The quick comparison agrees with Qt's case-insensitive one on ASCII, on letters of other
// scripts and on letters outside the basic plane (surrogate pairs).
TEST(FieldNames, QuickNameComparisonAgreesWithQt)
{
    // No expected result is listed, since Qt's answer is computed for each pair. The last
    // surrogate pairs, U+10400 and U+10401, share their first unit and differ only in the second,
    // so both units must be looked at.
    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("Kala_Name"), QStringLiteral("KALA_name")},
        {QStringLiteral("Code"), QStringLiteral("Cod")},
        {QStringLiteral("[a]"), QStringLiteral("{A}")}, // 32 apart, but not letters
        {QStringLiteral("@x"), QStringLiteral("`X")},
        {QStringLiteral("Äpfel"), QStringLiteral("äPFEL")},
        {QStringLiteral("ΣΑΣ"), QStringLiteral("σας")},
        {QStringLiteral("قیمت"), QStringLiteral("قیمت")},
        {QStringLiteral("قیمت"), QStringLiteral("قيمت")}, // Persian and Arabic yeh differ
        {QString::fromUtf16(u"a\U00010400b"), QString::fromUtf16(u"A\U00010428B")},
        {QString::fromUtf16(u"\U00010400"), QString::fromUtf16(u"\U00010401")},
        {QString(), QStringLiteral("")},
    };
    for (const auto& [a, b] : pairs) {
        const bool qt = a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
        // Compared in both orders, because the result must not depend on which name comes first.
        EXPECT_EQ(sameFoldedName(a, b), qt) << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(sameFoldedName(b, a), qt) << b.toStdString() << " / " << a.toStdString();
    }
}
