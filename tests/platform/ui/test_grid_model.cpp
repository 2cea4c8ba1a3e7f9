// The paged list on both engines: keyed pages forward and backward, typed filters that stay
// values, locate, exact footer sums, bounded count, and saved layouts read as hostile files.
#include "platform/db/SearchIndex.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"
#include "tests/platform/ui/GridFixture.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>

using namespace tavrik;
using namespace tavrik::ui;
using tavrik::test::DbTest;
using tavrik::test::GoodsRow;

namespace {

// Positions in goodsSource().columns, passed as plain ints to sorting, filtering and display and
// used to index the footer sums. A column inserted or moved there must be moved here too.
enum Col
{
    Code = 0,
    Name = 1,
    Price = 2,
    Qty = 3,
    Made = 4
};

// 23 rows: names repeat (three values and NULL), prices repeat, so that page edges fall
// inside runs of equal sort values.
std::vector<GoodsRow> duplicateRows()
{
    // No row gets a date. The codes C001 to C023 are padded to three digits, so sorting by code as
    // text gives the same order as sorting by id.
    std::vector<GoodsRow> rows;
    const QStringList names{QStringLiteral("b"), QStringLiteral("a"), QString(),
                            QStringLiteral("c")};
    // Counting from 1, i % 4 gives row 1 the name "a", row 2 NULL, row 3 "c" and row 4 "b"; i % 5
    // gives row 1 the price 1.2345 and row 5 zero. Sorted by name, the six NULLs come first, so a
    // page of four ends inside them.
    for (int i = 1; i <= 23; ++i)
        rows.push_back({i, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                        names[i % names.size()], Currency::fromScaled((i % 5) * 12345),
                        Quantity::fromWhole(i)});
    return rows;
}

// Gives only the rows now in the model's window, not the whole list. Each row below rowCount must
// have a key, as the result is dereferenced unchecked.
std::vector<qint64> heldKeys(const PagedTableModel& m)
{
    std::vector<qint64> keys;
    for (int r = 0; r < m.rowCount(); ++r)
        keys.push_back(*m.keyAt(r));
    return keys;
}

// Reads the whole list forward from the first page, or backward from the last, one fetch at a
// time, and answers the keys in list order.
std::vector<qint64> walk(PagedTableModel& m, bool forward)
{
    // The window may drop rows at one end while it grows at the other, so its content alone is not
    // the list; the keys are gathered here as the pages arrive.
    std::vector<qint64> seen;
    if (forward) {
        m.goFirst();
        seen = heldKeys(m);
        while (!m.atEnd()) {
            // With a bound of 8, a window of rows 1..8 that fetches four more holds 5..12. Only
            // the last "added" keys are new, and those are what is appended.
            const int added = m.fetchForward();
            // A model that is not at its end must have at least one more row. With 8 rows in pages
            // of 2, atEnd must therefore be true right after the fourth page, though that page was
            // full.
            EXPECT_GT(added, 0);
            EXPECT_LE(m.rowCount(), m.maxRows());
            const auto held = heldKeys(m);
            seen.insert(seen.end(), held.end() - added, held.end());
        }
    } else {
        m.goLast();
        seen = heldKeys(m);
        // Going backward, seen is kept last row first, so that earlier rows can simply be
        // appended; the reverse after the loop restores list order.
        std::reverse(seen.begin(), seen.end());
        while (!m.atStart()) {
            const int added = m.fetchBackward();
            EXPECT_GT(added, 0);
            EXPECT_LE(m.rowCount(), m.maxRows());
            const auto held = heldKeys(m);
            // The new rows stand at the front of the window. They are taken from the one nearest
            // the old window to the farthest, which continues the reversed order.
            for (int i = added - 1; i >= 0; --i)
                seen.push_back(held[size_t(i)]);
        }
        std::reverse(seen.begin(), seen.end());
    }
    return seen;
}

// Runs on the database of the current test parameter. load puts the rows in the table, keeps a
// copy in m_rows and sets a model over the table; expected then works out in plain C++ what that
// model should show.
class GridModelTest : public DbTest
{
protected:
    // Creates the table as well, so a second call in one test needs GridGoods dropped first. The
    // model is a new one, without the sort, filters or page size set on the previous one.
    void load(const std::vector<GoodsRow>& rows)
    {
        m_rows = rows;
        test::createGoods(year(), rows);
        m_model = std::make_unique<PagedTableModel>(year(), test::goodsSource());
    }
    // Works from the rows as they were loaded and does not see changes made later through SQL. The
    // orders passed in settle ties by id, as the list itself must, or equal sort values would have
    // no fixed place.
    std::vector<qint64> expected(const std::function<bool(const GoodsRow&)>& keep,
                                 const std::function<bool(const GoodsRow&, const GoodsRow&)>& less)
    {
        std::vector<GoodsRow> r;
        std::copy_if(m_rows.begin(), m_rows.end(), std::back_inserter(r), keep);
        std::stable_sort(r.begin(), r.end(), less);
        std::vector<qint64> keys;
        for (const GoodsRow& g : r)
            keys.push_back(g.id);
        return keys;
    }
    std::vector<GoodsRow> m_rows;
    std::unique_ptr<PagedTableModel> m_model;
};

TEST_P(GridModelTest, PagesForwardAndBackwardAcrossEqualSortValues)
{
    load(duplicateRows());
    const auto all = [](const GoodsRow&) { return true; };
    const auto byId = [](const GoodsRow& a, const GoodsRow& b) { return a.id < b.id; };
    const auto byName = [](const GoodsRow& a, const GoodsRow& b) {
        return std::pair(a.name, a.id) < std::pair(b.name, b.id); // NULL reads as ''
    };
    // Swapping the arguments turns the id around together with the name: among the "c" rows, 23
    // comes before 19. The model must therefore reverse its key along with the column when
    // descending.
    const auto byNameDesc = [&](const GoodsRow& a, const GoodsRow& b) { return byName(b, a); };
    const auto byPrice = [](const GoodsRow& a, const GoodsRow& b) {
        return std::pair(a.price, a.id) < std::pair(b.price, b.id);
    };
    struct Case
    {
        const char* what;
        int column;
        Qt::SortOrder order;
        std::function<bool(const GoodsRow&, const GoodsRow&)> less;
    };
    // Column -1 sorts by no column, leaving the key alone.
    const Case cases[] = {
        {"key", -1, Qt::AscendingOrder, byId},
        {"name", Name, Qt::AscendingOrder, byName},
        {"name descending", Name, Qt::DescendingOrder, byNameDesc},
        {"price", Price, Qt::AscendingOrder, byPrice},
    };
    // Pages of 4 in a window of at most 8 mean that rows are dropped from the third page on.
    // Paging must then continue from the edge of a window that has moved.
    m_model->setPageSize(4);
    m_model->setMaxRows(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model is shared by the cases; walk starts with goFirst or goLast, so the window left
        // by the case before does not matter.
        m_model->setSort(c.column, c.order);
        const auto want = expected(all, c.less);
        EXPECT_EQ(walk(*m_model, true), want);
        EXPECT_EQ(walk(*m_model, false), want);
    }
}

TEST_P(GridModelTest, RefreshKeepsThePlaceAndSeesChanges)
{
    load(duplicateRows());
    m_model->setPageSize(5);
    m_model->setSort(Code, Qt::AscendingOrder);
    m_model->goFirst();
    m_model->fetchForward();
    m_model->fetchForward(); // rows 1..15 held
    // The changes go straight to the table, past the model, whose window stays as it was until
    // refresh.
    db::Query(year(), QStringLiteral("DELETE FROM GridGoods WHERE Id = 1")).exec();
    db::Query(year(), QStringLiteral("UPDATE GridGoods SET Name = 'changed' WHERE Id = 7")).exec();
    m_model->refresh();
    // The window stood at the start of the list, so with row 1 gone it starts at 2.
    EXPECT_EQ(m_model->keyAt(0), 2);
    const int row = m_model->rowOfKey(7);
    ASSERT_GE(row, 0);
    EXPECT_EQ(m_model->displayText(row, Name), QStringLiteral("changed"));
    // Refresh fills the window up to its former size: 2..16 are held now, row 16 taking the place
    // of the deleted one.
    EXPECT_EQ(m_model->rowCount(), 15);

    // A window in the middle whose first row went: it starts at the next one.
    m_model->setMaxRows(10);
    // Rows 17..21 join 2..16, which makes twenty, and the ten at the front are dropped to meet the
    // new bound.
    m_model->fetchForward(); // 12..21 held
    ASSERT_EQ(m_model->keyAt(0), 12);
    ASSERT_FALSE(m_model->atStart());
    db::Query(year(), QStringLiteral("DELETE FROM GridGoods WHERE Id = 12")).exec();
    m_model->refresh();
    // The row the window began with no longer exists, so refresh cannot look it up by its key; it
    // has to start at the first row that follows the old place in the sort order.
    EXPECT_EQ(m_model->keyAt(0), 13);
    m_model->fetchBackward();
    // The five rows before 13 are 11, 10, 9, 8 and 7, since 12 is gone.
    EXPECT_EQ(m_model->keyAt(0), 7);
    m_model->fetchBackward();
    EXPECT_EQ(m_model->keyAt(0), 2); // 1 and 12 are gone
    // The last fetch brought a full page, 6 down to 2, and the model must still know that nothing
    // comes before it.
    EXPECT_TRUE(m_model->atStart());
}

TEST_P(GridModelTest, TypedWildcardsAndQuotesMatchThemselves)
{
    // The names come in pairs that differ only where a pattern would blur them. If % were a
    // wildcard, "50%" would also find "5000 off"; if _ were one, "a_b" would also find "axb"; if !
    // were swallowed as an escape, "x!" would find "xy" too.
    const QStringList names{
        QStringLiteral("50% off"), QStringLiteral("5000 off"), QStringLiteral("a_b"),
        QStringLiteral("axb"),     QStringLiteral("O'Brien"),  QStringLiteral("back\\slash"),
        QStringLiteral("x!y"),     QStringLiteral("xy"),       QStringLiteral("Mixed Case")};
    std::vector<GoodsRow> rows;
    // The codes K0 to K8 contain none of the texts typed below, so a hit can only come from the
    // name.
    for (int i = 0; i < names.size(); ++i)
        rows.push_back({i + 1, QStringLiteral("K%1").arg(i), names[i], {}, {}});
    load(rows);
    struct Case
    {
        QString typed;
        QStringList want;
    };
    // The last text would bring back all nine rows if it reached the statement as SQL; as a value
    // it finds none.
    const Case cases[] = {
        {QStringLiteral("50%"), {QStringLiteral("50% off")}},
        {QStringLiteral("%"), {QStringLiteral("50% off")}},
        {QStringLiteral("a_b"), {QStringLiteral("a_b")}},
        {QStringLiteral("_"), {QStringLiteral("a_b")}},
        {QStringLiteral("O'Brien"), {QStringLiteral("O'Brien")}},
        {QStringLiteral("'"), {QStringLiteral("O'Brien")}},
        {QStringLiteral("\\"), {QStringLiteral("back\\slash")}},
        {QStringLiteral("!"), {QStringLiteral("x!y")}},
        {QStringLiteral("x!"), {QStringLiteral("x!y")}},
        {QStringLiteral("mixed case"), {QStringLiteral("Mixed Case")}}, // words, any case
        {QStringLiteral("case mixed"), {QStringLiteral("Mixed Case")}},
        {QStringLiteral("') OR 1=1 --"), {}},
    };
    m_model->setSort(Name, Qt::AscendingOrder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_model->setSearch(c.typed);
        QStringList got;
        for (int r = 0; r < m_model->rowCount(); ++r)
            got << m_model->displayText(r, Name);
        EXPECT_EQ(got, c.want);
    }
    // A column filter takes the same path: the text is a value, never SQL.
    m_model->setSearch(QString());
    // Again, ! must stand for itself: a filter reduced to "x" would let "xy" through as well.
    ASSERT_TRUE(m_model->setColumnFilter(Name, Match::StartsWith, QStringLiteral("x!")));
    ASSERT_EQ(m_model->rowCount(), 1);
    EXPECT_EQ(m_model->displayText(0, Name), QStringLiteral("x!y"));
    // The new filter replaces the one before on the same column; both together would leave no row,
    // as "xy" does not start with "x!". Equals on a text column passes over letter case but not
    // over the missing "!".
    ASSERT_TRUE(m_model->setColumnFilter(Name, Match::Equals, QStringLiteral("XY")));
    ASSERT_EQ(m_model->rowCount(), 1);
    EXPECT_EQ(m_model->displayText(0, Name), QStringLiteral("xy"));
}

// The list of a column's values behind its header button: distinct, in order, never NULL,
// under the other columns' filters and the window's condition but not the column's own, with
// quotes and wildcards as values; the value chosen filters exactly, not as a part of a longer
// one; and the list stops at its bound, saying there are more.
TEST_P(GridModelTest, DistinctValuesFollowTheOtherFiltersAndStopAtTheirBound)
{
    // Two times on one day and one on the next: a list of distinct stored values would have three
    // entries, a list of days has two.
    const QDateTime morning(QDate(2024, 3, 20), QTime(8, 0));
    const QDateTime evening(QDate(2024, 3, 20), QTime(17, 30));
    const QDateTime nextDay(QDate(2024, 3, 21), QTime(9, 0));
    load(
        {{1, QStringLiteral("A1"), QStringLiteral("شیر"), Currency::fromScaled(10000), {}, morning},
         {2,
          QStringLiteral("A2"),
          QStringLiteral("شیر کاکائو"),
          Currency::fromScaled(20000),
          {},
          evening},
         {3,
          QStringLiteral("A3"),
          QStringLiteral("50% off"),
          Currency::fromScaled(10000),
          {},
          nextDay},
         {4, QStringLiteral("A4"), QStringLiteral("O'Brien"), Currency::fromScaled(30000)},
         {5, QStringLiteral("A5"), QString(), Currency::fromScaled(20000)},
         {6, QStringLiteral("B6"), QStringLiteral("شیر"), Currency::fromScaled(30000)},
         {7, QStringLiteral("B7"), QStringLiteral("5000 off"), Currency::fromScaled(10000)}});
    // Writes an amount as the list shows it, so the expected texts do not depend on how money is
    // formatted. Scaled 10000 is the amount 1, which the price filter below types as "1".
    const auto money = [](qint64 scaled) {
        return PagedTableModel::formatValue(ColumnKind::Money,
                                            QVariant::fromValue(Currency::fromScaled(scaled)));
    };
    struct Filter
    {
        int column;
        Match match;
        QString text;
    };
    struct Case
    {
        const char* what;
        std::vector<Filter> filters;
        QString condition; // on the code, bound
        int column;
        QStringList want;
    };
    // The names are expected in order of character code: % before 0, digits before Latin letters,
    // Persian last. The last case leaves its result empty here, because the dates are put in by
    // the loop.
    const Case cases[] = {
        {"every name once, in order, no NULL",
         {},
         {},
         Name,
         {QStringLiteral("50% off"), QStringLiteral("5000 off"), QStringLiteral("O'Brien"),
          QStringLiteral("شیر"), QStringLiteral("شیر کاکائو")}},
        {"the price's filter keeps the names",
         {{Price, Match::Equals, QStringLiteral("1")}},
         {},
         Name,
         {QStringLiteral("50% off"), QStringLiteral("5000 off"), QStringLiteral("شیر")}},
        {"the column's own filter is left out",
         {{Name, Match::Contains, QStringLiteral("off")}},
         {},
         Name,
         {QStringLiteral("50% off"), QStringLiteral("5000 off"), QStringLiteral("O'Brien"),
          QStringLiteral("شیر"), QStringLiteral("شیر کاکائو")}},
        {"a name's filter with a wildcard keeps the prices",
         {{Name, Match::Contains, QStringLiteral("%")}},
         {},
         Price,
         {money(10000)}},
        {"a quote as a value",
         {{Name, Match::Equals, QStringLiteral("O'Brien")}},
         {},
         Price,
         {money(30000)}},
        {"the window's condition",
         {},
         QStringLiteral("B%"),
         Name,
         {QStringLiteral("5000 off"), QStringLiteral("شیر")}},
        {"dates one per day", {}, {}, Made, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_model->clearFilters();
        // The condition is separate from the column filters, so it is set in each round, empty or
        // not, to keep the one from the previous case out.
        if (c.condition.isEmpty())
            m_model->setCondition(db::SqlFragment());
        else
            m_model->setCondition("g.Code LIKE :codes", {{QStringLiteral("codes"), c.condition}});
        for (const Filter& f : c.filters)
            ASSERT_TRUE(m_model->setColumnFilter(f.column, f.match, f.text));
        const PagedTableModel::Values v = m_model->distinctValues(c.column);
        EXPECT_FALSE(v.more);
        QStringList got;
        const ColumnKind kind = test::goodsSource().columns[size_t(c.column)].kind;
        for (const QVariant& value : v.values)
            got << PagedTableModel::formatValue(kind, value);
        QStringList want = c.want;
        // Rows 1 and 2 fall on the same day and give one entry, row 3 gives the other, and rows 4
        // to 7 have no date and give none.
        if (c.column == Made)
            want = {PagedTableModel::formatValue(ColumnKind::Date, morning),
                    PagedTableModel::formatValue(ColumnKind::Date, nextDay)};
        EXPECT_EQ(got, want);
        // Each value, put in its box as the list puts it, keeps the list to the rows holding
        // exactly it: "شیر" is not "شیر کاکائو", "50% off" not "5000 off".
        for (const QVariant& value : v.values) {
            // For a text column the box text starts with "=", which asks for an exact match. Here
            // the test strips that sign and passes Match::Equals itself; other kinds come without
            // the sign and go in unchanged.
            const QString boxText = PagedTableModel::filterTextFor(kind, value);
            const bool text = kind == ColumnKind::Text;
            ASSERT_EQ(boxText.startsWith(u'='), text) << boxText.toStdString();
            // This replaces the column's own filter, while the case's other filters and its
            // condition stay in force.
            ASSERT_TRUE(
                m_model->setColumnFilter(c.column, Match::Equals, text ? boxText.mid(1) : boxText))
                << boxText.toStdString();
            const QString shown = PagedTableModel::formatValue(kind, value);
            // distinctValues worked under those same filters, so a value it offers must have at
            // least one row.
            ASSERT_GT(m_model->rowCount(), 0) << shown.toStdString();
            for (int r = 0; r < m_model->rowCount(); ++r)
                EXPECT_EQ(m_model->displayText(r, c.column), shown);
        }
    }
    m_model->setCondition(db::SqlFragment());
    m_model->clearFilters();
    ASSERT_TRUE(m_model->setColumnFilter(Name, Match::Equals, QStringLiteral("شیر")));
    // Rows 1 and 6 have exactly this name; row 2 only begins with it and would make three.
    EXPECT_EQ(m_model->countRows().rows, 2);

    // The bound: 520 codes give the first 500 and "more"; 500 exactly give no "more".
    std::vector<GoodsRow> many;
    // Padding to four digits makes text order equal number order, so the first 500 codes are M0001
    // to M0500.
    for (int i = 1; i <= 520; ++i)
        many.push_back(
            {100 + i, QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("n")});
    // load creates the table again, which would fail while the old one stands.
    year().execute(QStringLiteral("DROP TABLE GridGoods"));
    load(many);
    const PagedTableModel::Values all = m_model->distinctValues(Code);
    ASSERT_EQ(all.values.size(), PagedTableModel::kMaxValues);
    EXPECT_TRUE(all.more);
    EXPECT_EQ(all.values.front().toString(), QStringLiteral("M0001"));
    EXPECT_EQ(all.values.back().toString(), QStringLiteral("M0500"));
    // Leaves exactly as many codes as the bound allows. A full list is thus no proof of more
    // values; the model has to know whether a 501st exists.
    m_model->setCondition("g.Code <= :last", {{QStringLiteral("last"), QStringLiteral("M0500")}});
    const PagedTableModel::Values exactly = m_model->distinctValues(Code);
    EXPECT_EQ(exactly.values.size(), 500);
    EXPECT_FALSE(exactly.more);
}

TEST_P(GridModelTest, PersianTextIsFoundInEitherSpellingAndDigits)
{
    // Code 3456 shares "34" with 1234 and "56" with 5678, so a search that was content with part
    // of the typed digits would wrongly bring in row 4.
    load({
        {1, QStringLiteral("1234"), QStringLiteral("کیک شکلاتی"), {}, {}}, // Persian yeh, kaf
        {2, QStringLiteral("5678"), QStringLiteral("كيك ساده"), {}, {}},   // Arabic yeh, kaf
        {3, QStringLiteral("۹۰۱۲"), QStringLiteral("چای سیاه"), {}, {}},   // Persian digits
        {4, QStringLiteral("3456"), QStringLiteral("شیر"), {}, {}},
    });
    struct Case
    {
        QString typed;
        std::vector<qint64> want;
    };
    // The words of a search may stand in any order and must all be found: both orders of the
    // two-word text give row 1 alone, although row 2 holds one of the words.
    const Case cases[] = {
        {QStringLiteral("کیک"), {1, 2}},     {QStringLiteral("كيك"), {1, 2}},
        {QStringLiteral("کیک شکلاتی"), {1}}, {QStringLiteral("شکلاتی کیک"), {1}},
        {QStringLiteral("۱۲۳"), {1}}, // Persian digits find a code of Western ones
        {QStringLiteral("٥٦٧"), {2}}, // Arabic-Indic too
        {QStringLiteral("۹۰۱"), {3}}, // and a code kept in Persian digits
        {QStringLiteral("سیاه"), {3}},       {QStringLiteral("قهوه"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_model->setSearch(c.typed);
        // No sort is set, so the rows come in order of their key.
        EXPECT_EQ(heldKeys(*m_model), c.want);
    }
}

// A search through the trigram index finds exactly the rows the plain search finds: words of
// any length (short ones the index cannot serve), both spellings, digits of three scripts,
// letter case, wildcards and quotes, NULLs; and after rows are added, changed and removed.
TEST_P(GridModelTest, TheSearchIndexFindsWhatThePlainSearchFinds)
{
    // Id 10 is left free for the row inserted later. Row 4 has no name, which must not keep its
    // code from being found.
    load({
        {1, QStringLiteral("1234"), QStringLiteral("کیک شکلاتی")},
        {2, QStringLiteral("5678"), QStringLiteral("كيك ساده")},
        {3, QStringLiteral("۹۰۱۲"), QStringLiteral("چای سیاه ۲۵")},
        {4, QStringLiteral("K1234"), QString()},
        {5, QStringLiteral("AB-12"), QStringLiteral("Äpfel grün")},
        {6, QStringLiteral("äpf"), QStringLiteral("äpfel")},
        {7, QStringLiteral("Q\"1"), QStringLiteral("say \"hello\" now")},
        {8, QStringLiteral("50%"), QStringLiteral("off_50% کیک")},
        {9, QStringLiteral("abc"), QStringLiteral("ABCD")},
        // Letters outside the basic plane: two of them are four UTF-16 units, still too short.
        {11, QString::fromUtf16(u"E-\U00010400\U00010401\U00010402"),
         QString::fromUtf16(u"\U00010400\U00010401 پنیر")},
    });
    // The index is created after the rows are in the table, so it has to take in what is already
    // there.
    db::createSearchIndex(year(), {QStringLiteral("GridGoodsSearch"),
                                   QStringLiteral("GridGoods"),
                                   QStringLiteral("Id"),
                                   {QStringLiteral("Code"), QStringLiteral("Name")}});
    // Apart from the index and the page size, this model has the same source as m_model, so any
    // difference in keys comes from the way the search is done.
    GridSource indexedSource = test::goodsSource();
    indexedSource.searchIndex = "GridGoodsSearch";
    PagedTableModel indexed(year(), indexedSource);
    indexed.setPageSize(2); // several pages, so that paging goes through the index as well

    // A trigram index needs three characters, so "12" and the single letter must be answered
    // without it. "کیک ۱۲" mixes both kinds: the index can narrow by the first word, but the
    // second still has to be checked. The last text is in no row.
    const QString texts[] = {
        QStringLiteral("کیک"),
        QStringLiteral("كيك"),
        QStringLiteral("شکلاتی کیک"),
        QStringLiteral("کیک ۱۲"),
        QStringLiteral("۱۲۳"),
        QStringLiteral("K۱۲۳۴"),
        QStringLiteral("٢٥"),
        QStringLiteral("12"),
        QStringLiteral("ک"),
        QStringLiteral("Äpf"),
        QStringLiteral("äpfel"),
        QStringLiteral("ABC"),
        QStringLiteral("bcd"),
        QStringLiteral("\"hello\""),
        QStringLiteral("0%"),
        QString::fromUtf16(u"\U00010400\U00010401"),
        QString::fromUtf16(u"\U00010401\U00010402"),
        QStringLiteral("f_5"),
        QStringLiteral("ساده چای"),
        QStringLiteral("ندارد"),
    };
    // The plain search is the yardstick, so this shows that the two agree, not that either is
    // right. Walking both ways also compares the order and the page joins.
    const auto compare = [&] {
        for (const QString& t : texts) {
            SCOPED_TRACE(t.toStdString());
            m_model->setSearch(t);
            indexed.setSearch(t);
            EXPECT_EQ(walk(indexed, true), walk(*m_model, true));
            EXPECT_EQ(walk(indexed, false), walk(*m_model, false));
        }
    };
    compare();

    // The index is kept by the engine as rows come, change and go.
    db::Query(year(), QStringLiteral("INSERT INTO GridGoods (Id, Code, Name) VALUES (10, "
                                     "'X-1', 'کیک ABCD')"))
        .exec();
    // Row 1 loses both of its words: the index must forget the old text as well as learn the new.
    db::Query(year(), QStringLiteral("UPDATE GridGoods SET Name = 'شیر' WHERE Id = 1")).exec();
    // Row 9 was found by "ABC" through its code and its name; now only the name still holds it.
    db::Query(year(), QStringLiteral("UPDATE GridGoods SET Code = '12345' WHERE Id = 9")).exec();
    db::Query(year(), QStringLiteral("DELETE FROM GridGoods WHERE Id = 2")).exec();
    compare();

    // On SQLite a rare word is read through the index; short words only by the plain search.
    if (year().isSQLite()) {
        indexed.setSearch(QStringLiteral("کیک"));
        // The keys would be the same either way, so the statement's text is what shows the route:
        // MATCH is SQLite's full-text operator.
        EXPECT_TRUE(indexed.query().page(std::nullopt, true, false, 10).sql.contains(u"MATCH"));
        indexed.setSearch(QStringLiteral("کی"));
        EXPECT_FALSE(indexed.query().page(std::nullopt, true, false, 10).sql.contains(u"MATCH"));
    }
}

// The filter row's filters: a text column "contains" the typed text (wildcards and quotes as
// letters, either spelling, digits of three scripts), a number column equals the typed value,
// both composed with the window's own condition; a text column with a trigram index reads a
// rare text through it and finds the same rows; an empty text removes the filter.
TEST_P(GridModelTest, ColumnFiltersComposeAndTheIndexFindsWhatTheLikesFind)
{
    // Rows 1 and 2 spell one word with different letters; rows 3 and 4, and 6 and 7, would blur
    // into each other if % and _ were wildcards. Row 7 has a zero price and row 8 no name.
    std::vector<GoodsRow> rows = {
        {1, QStringLiteral("K-1"), QStringLiteral("کیک شکلاتی"), Currency::fromRials(120)},
        {2, QStringLiteral("K-2"), QStringLiteral("كيك ساده"), Currency::fromRials(95)},
        {3, QStringLiteral("D-3"), QStringLiteral("50% تخفیف کیک"), Currency::fromRials(120)},
        {4, QStringLiteral("D-4"), QStringLiteral("5000 تخفیف"), Currency::fromRials(50)},
        {5, QStringLiteral("K-5"), QStringLiteral("O'Brien چای"), Currency::fromRials(120)},
        {6, QStringLiteral("K-6"), QStringLiteral("a_b ۲۵ شیر"), Currency::fromRials(7)},
        {7, QStringLiteral("K-7"), QStringLiteral("axb شیر"), {}},
        {8, QStringLiteral("K-8"), QString(), Currency::fromRials(120)},
    };
    load(rows);
    db::createSearchIndex(year(), {QStringLiteral("GridGoodsNames"),
                                   QStringLiteral("GridGoods"),
                                   QStringLiteral("Id"),
                                   {QStringLiteral("Name")}});
    GridSource indexedSource = test::goodsSource();
    indexedSource.columns[Name].filterIndex = "GridGoodsNames";
    indexedSource.columns[Name].filterIndexColumn = "Name";
    // The expression uses the alias g from the source's FROM text, and COALESCE makes a missing
    // name read as an empty text instead of NULL.
    indexedSource.columns[Name].filterIndexText = "LOWER(COALESCE(g.Name, ''))";
    PagedTableModel indexed(year(), indexedSource);
    // With pages of 2, most of the results below need several statements, and the filters must be
    // carried into all of them.
    indexed.setPageSize(2);
    m_model->setPageSize(2);

    struct Case
    {
        const char* what;
        QString name, price;
        bool onlyK; // the window's own condition: codes beginning with K
        std::vector<qint64> want;
    };
    // Filters narrow each other: the word alone gives 1, 2 and 3, the price 120 gives 1, 3, 5 and
    // 8, and both give 1 and 3. Unlike the search, "contains" takes the typed text as one piece,
    // space included, so "كيك ش" finds only row 1.
    const Case cases[] = {
        {"contains, either spelling", QStringLiteral("کیک"), {}, false, {1, 2, 3}},
        {"Arabic spelling typed", QStringLiteral("كيك ش"), {}, false, {1}},
        {"a percent sign is a letter", QStringLiteral("50%"), {}, false, {3}},
        {"a lone percent sign", QStringLiteral("%"), {}, false, {3}},
        {"an underscore is a letter", QStringLiteral("a_b"), {}, false, {6}},
        {"a quote", QStringLiteral("O'Br"), {}, false, {5}},
        {"SQL typed", QStringLiteral("') OR 1=1 --"), {}, false, {}},
        {"letter case", QStringLiteral("o'brien"), {}, false, {5}},
        {"Persian digits in the text", QStringLiteral("۲۵ ش"), {}, false, {6}},
        {"Persian digits in a number column", {}, QStringLiteral("۱۲۰"), false, {1, 3, 5, 8}},
        {"Arabic-Indic digits", {}, QStringLiteral("٩٥"), false, {2}},
        {"text and number", QStringLiteral("کیک"), QStringLiteral("120"), false, {1, 3}},
        {"with the window's condition", QStringLiteral("کیک"), {}, true, {1, 2}},
        {"all three", QStringLiteral("شیر"), QStringLiteral("7"), true, {6}},
        {"nothing holds it", QStringLiteral("قهوه"), {}, false, {}},
        {"cleared", {}, {}, false, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"cleared, the condition kept", {}, {}, true, {1, 2, 5, 6, 7, 8}},
    };
    for (PagedTableModel* m : {m_model.get(), &indexed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (m == &indexed ? " (indexed)" : ""));
            // The condition and both filters are set in every round; an empty text removes a
            // filter, so nothing is left over from the case before.
            m->setCondition(c.onlyK ? db::SqlFragment("g.Code LIKE 'K%'") : db::SqlFragment());
            ASSERT_TRUE(m->setColumnFilter(Name, Match::Contains, c.name));
            ASSERT_TRUE(m->setColumnFilter(Price, Match::Equals, c.price));
            EXPECT_EQ(walk(*m, true), c.want);
            EXPECT_EQ(walk(*m, false), c.want);
        }
    }
    // A rare text of three letters or more goes through the index, a shorter one cannot.
    indexed.setCondition(db::SqlFragment());
    ASSERT_TRUE(indexed.setColumnFilter(Price, Match::Equals, QString()));
    ASSERT_TRUE(indexed.setColumnFilter(Name, Match::Contains, QStringLiteral("شیر")));
    // The sign of the index in the statement differs by engine. It must be absent for the
    // two-letter text below, so no other part of the statement may contain it.
    const QString narrowed = year().isSQLite() ? QStringLiteral("MATCH") : QStringLiteral("IN (");
    EXPECT_TRUE(indexed.query().page(std::nullopt, true, false, 10).sql.contains(narrowed));
    ASSERT_TRUE(indexed.setColumnFilter(Name, Match::Contains, QStringLiteral("شی")));
    EXPECT_FALSE(indexed.query().page(std::nullopt, true, false, 10).sql.contains(narrowed));
    // Without the index, the two letters are still found in the names of rows 6 and 7.
    EXPECT_EQ(walk(indexed, true), (std::vector<qint64>{6, 7}));
    // The index is the engine's: a row changed afterwards is found by a new filter.
    db::Query(year(), QStringLiteral("UPDATE GridGoods SET Name = 'شیرینی' WHERE Id = 1")).exec();
    // Rows 6 and 7 hold only the shorter word, so the changed row 1 is the single match.
    ASSERT_TRUE(indexed.setColumnFilter(Name, Match::Contains, QStringLiteral("شیرین")));
    EXPECT_EQ(walk(indexed, true), (std::vector<qint64>{1}));
}

TEST_P(GridModelTest, TypedNumbersAreReadOrRefused)
{
    load(duplicateRows());
    // 1.2345 is the price of rows whose id % 5 == 1.
    ASSERT_TRUE(m_model->setColumnFilter(Price, Match::Equals, QStringLiteral("۱٫۲۳۴۵")));
    // The text was typed with Persian digits and the separator ٫, and is read as the scaled value
    // 12345.
    EXPECT_EQ(heldKeys(*m_model), (std::vector<qint64>{1, 6, 11, 16, 21}));
    const auto before = heldKeys(*m_model);
    // Three kinds of refusal: a text that is no number, a match that makes no sense for a number
    // column, and a number in exponent form.
    EXPECT_FALSE(m_model->setColumnFilter(Price, Match::Equals, QStringLiteral("12a")));
    EXPECT_FALSE(m_model->setColumnFilter(Price, Match::Contains, QStringLiteral("12")));
    EXPECT_FALSE(m_model->setColumnFilter(Qty, Match::Less, QStringLiteral("1e3")));
    // A refused filter changes nothing: the earlier price filter and its rows stay.
    EXPECT_EQ(heldKeys(*m_model), before);
    ASSERT_TRUE(m_model->setColumnFilter(Qty, Match::GreaterOrEqual, QStringLiteral("16")));
    // Filters on different columns apply together: of 1, 6, 11, 16 and 21, only the last two have
    // a quantity of 16 or more.
    EXPECT_EQ(heldKeys(*m_model), (std::vector<qint64>{16, 21}));
    ASSERT_TRUE(m_model->setColumnFilter(Price, Match::Equals, QString())); // removes it
    // With the price filter gone, the quantity filter still holds and leaves rows 16 to 23.
    EXPECT_EQ(m_model->countRows().rows, 8);
}

TEST_P(GridModelTest, DatesFilterByDayAndPageWithNulls)
{
    // 1403/01/05 is 2024-03-24.
    const QDate day(2024, 3, 24);
    std::vector<GoodsRow> rows;
    // The offset i % 3 - 1 puts row 3 on the day before, row 1 on the day itself and row 2 on the
    // day after. Odd rows are at 00:59:30 and even ones at 23:59:30, so both ends of a day are
    // covered.
    for (int i = 1; i <= 12; ++i) {
        QDateTime made; // every fourth row has no date
        if (i % 4 != 0)
            made = QDateTime(day.addDays(i % 3 - 1), QTime(i % 2 ? 0 : 23, 59, 30));
        rows.push_back({i, QStringLiteral("D%1").arg(i), QStringLiteral("d"), {}, {}, made});
    }
    load(rows);
    const auto onDay = [&](int offset) {
        // The inner lambda copies what it uses, because it outlives the call whose parameter is
        // offset.
        return [=](const GoodsRow& r) {
            return r.made.isValid() && r.made.date() == day.addDays(offset);
        };
    };
    const auto byId = [](const GoodsRow& a, const GoodsRow& b) { return a.id < b.id; };
    struct Case
    {
        Match match;
        QString typed;
        std::function<bool(const GoodsRow&)> keep;
    };
    // A typed date means the whole day. Row 10, at 23:59:30 on the fifth, must count for Equals
    // and LessOrEqual and be left out by Greater; comparing with the day's midnight would get all
    // three wrong. Rows without a date match none of these.
    const Case cases[] = {
        {Match::Equals, QStringLiteral("۱۴۰۳/۰۱/۰۵"), onDay(0)},
        {Match::Less, QStringLiteral("1403/01/05"), onDay(-1)},
        {Match::LessOrEqual, QStringLiteral("1403/01/05"),
         [&](const GoodsRow& r) { return onDay(-1)(r) || onDay(0)(r); }},
        {Match::Greater, QStringLiteral("1403/01/05"), onDay(1)},
        {Match::GreaterOrEqual, QStringLiteral("1403/01/06"), onDay(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_TRUE(m_model->setColumnFilter(Made, c.match, c.typed));
        EXPECT_EQ(heldKeys(*m_model), expected(c.keep, byId));
    }
    // A thirteenth month is no date, and Contains has no meaning for one, so both are refused.
    EXPECT_FALSE(m_model->setColumnFilter(Made, Match::Equals, QStringLiteral("1403/13/01")));
    EXPECT_FALSE(m_model->setColumnFilter(Made, Match::Contains, QStringLiteral("1403")));

    // Ordered by the date, the rows without one come first, on both engines, and pages
    // continue across equal dates.
    m_model->clearFilters();
    // The three rows without a date, 4, 8 and 12, fill the first page exactly, so the second page
    // has to continue from a NULL sort value.
    m_model->setPageSize(3);
    m_model->setSort(Made, Qt::AscendingOrder);
    const auto byMade = [](const GoodsRow& a, const GoodsRow& b) {
        // LLONG_MIN places a missing date before every real one. Left to themselves the engines
        // disagree: in ascending order SQLite puts NULLs first and PostgreSQL last.
        const qint64 ma = a.made.isValid() ? a.made.toMSecsSinceEpoch() : LLONG_MIN;
        const qint64 mb = b.made.isValid() ? b.made.toMSecsSinceEpoch() : LLONG_MIN;
        return std::pair(ma, a.id) < std::pair(mb, b.id);
    };
    const auto want = expected([](const GoodsRow&) { return true; }, byMade);
    EXPECT_EQ(walk(*m_model, true), want);
    EXPECT_EQ(walk(*m_model, false), want);
    EXPECT_EQ(m_model->displayText(0, Made), QString());
    m_model->goLast();
    EXPECT_EQ(m_model->displayText(m_model->rowCount() - 1, Made), QStringLiteral("1403/01/06"));
}

TEST_P(GridModelTest, LocatePutsTheRowInTheWindowAndPagingGoesOnFromThere)
{
    std::vector<GoodsRow> rows;
    // Names repeat every seven rows, so a sort by name scatters the codes: G0250 has the name n5
    // and 249 rows before it, far beyond a first page of 20.
    for (int i = 1; i <= 300; ++i)
        rows.push_back({i,
                        QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("n%1").arg(i % 7),
                        {},
                        {}});
    load(rows);
    m_model->setPageSize(20);
    m_model->setSort(Name, Qt::AscendingOrder);
    const auto want = expected([](const GoodsRow&) { return true; },
                               [](const GoodsRow& a, const GoodsRow& b) {
                                   return std::pair(a.name, a.id) < std::pair(b.name, b.id);
                               });
    // The row is looked for by its code while the list is sorted by name, so its place must be
    // worked out from its own name and key.
    const int row = m_model->locate(Code, QStringLiteral("G0250"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(m_model->keyAt(row), 250);
    EXPECT_FALSE(m_model->atStart());
    // The window is a run of the list's order around the row.
    const auto held = heldKeys(*m_model);
    // Finds where the window begins in the full order; comparing from there on shows that it has
    // no gap, repeat or misplaced row.
    const auto at = std::find(want.begin(), want.end(), held.front());
    ASSERT_NE(at, want.end());
    EXPECT_TRUE(std::equal(held.begin(), held.end(), at));
    // Both edges of the located window must serve as starting points for paging, and the widened
    // window must still be one unbroken run.
    m_model->fetchBackward();
    m_model->fetchForward();
    const auto wider = heldKeys(*m_model);
    const auto from = std::find(want.begin(), want.end(), wider.front());
    EXPECT_TRUE(std::equal(wider.begin(), wider.end(), from));

    const auto kept = heldKeys(*m_model);
    EXPECT_EQ(m_model->locate(Code, QStringLiteral("G9999")), -1);
    EXPECT_EQ(m_model->locate(Code, QStringLiteral("g0250")), -1); // a code is exact
    // A search that finds nothing answers -1 and leaves the window where it was.
    EXPECT_EQ(heldKeys(*m_model), kept);
    // Within a filter only its rows are found.
    m_model->setSearch(QStringLiteral("n3"));
    // 250 % 7 is 5, so this row exists but is outside the search for n3.
    EXPECT_EQ(m_model->locate(Code, QStringLiteral("G0250")), -1);
    EXPECT_GE(m_model->locate(Code, QStringLiteral("G0248")), 0); // 248 % 7 == 3
    EXPECT_GE(m_model->locateKey(3), 0);
    // Key 4 has the name n4; locateKey respects the search just as locate does.
    EXPECT_EQ(m_model->locateKey(4), -1);
}

TEST_P(GridModelTest, FooterSumsEqualTheWholeSumOverTheFilter)
{
    std::vector<GoodsRow> rows;
    // Row 2, for one, costs 24691.3579. Such fractions have no exact binary form, so a sum made in
    // floating point could miss the exact total.
    for (int i = 1; i <= 120; ++i)
        rows.push_back({i, QStringLiteral("S%1").arg(i), QStringLiteral("w%1").arg(i % 4),
                        Currency::fromScaled(qint64(i) * 123456789 + 1),
                        Quantity::fromScaled(qint64(i) * 1001)});
    load(rows);
    m_model->setPageSize(10);
    struct Case
    {
        QString search;
        int remainder; // -1: every row
    };
    // The search w1 keeps the rows whose id leaves 1 when divided by 4, thirty of the 120.
    for (const Case& c : {Case{QString(), -1}, Case{QStringLiteral("w1"), 1}}) {
        SCOPED_TRACE(c.search.toStdString());
        m_model->setSearch(c.search);
        Currency price;
        Quantity qty;
        for (const GoodsRow& r : rows)
            if (c.remainder < 0 || r.id % 4 == c.remainder) {
                price += r.price;
                qty += r.qty;
            }
        const auto sums = m_model->footerSums();
        EXPECT_EQ(sums[Price].value<Currency>(), price);
        EXPECT_EQ(sums[Qty].value<Quantity>(), qty);
        // The result has an entry for each column; one that is not summed holds an invalid value,
        // not zero.
        EXPECT_FALSE(sums[Code].isValid());
        // The window held only one page of them.
        EXPECT_EQ(m_model->rowCount(), 10);
    }
    // The search w1 from the last round is still set. Of its 30 rows only 5 may be counted, so the
    // number is a lower bound and exact is false; a limit of 1000 lets the count finish.
    const auto bounded = m_model->countRows(5);
    EXPECT_EQ(bounded.rows, 5);
    EXPECT_FALSE(bounded.exact);
    const auto whole = m_model->countRows(1000);
    EXPECT_EQ(whole.rows, 30);
    EXPECT_TRUE(whole.exact);
}

TAVRIK_INSTANTIATE_DB_TEST(GridModelTest);

TEST(GridLayoutStore, SavedLayoutComesBackAndAHostileFileIsTamed)
{
    QTemporaryDir dir;
    const GridLayoutStore store(dir.path());
    const GridSource src = test::goodsSource();
    // Made is left out on purpose of the comparison below: load gives back just what was saved,
    // and filling in missing columns is left to fitLayout.
    const GridLayout layout{{{QStringLiteral("Price"), 140, true},
                             {QStringLiteral("Code"), 60, false},
                             {QStringLiteral("Name"), 300, true},
                             {QStringLiteral("Qty"), 70, true}}};
    ASSERT_TRUE(store.save(QStringLiteral("FSearchKalacxGrid1"), layout));
    EXPECT_EQ(store.load(QStringLiteral("FSearchKalacxGrid1")), layout);
    EXPECT_FALSE(store.load(QStringLiteral("FOthercxGrid1")));

    // The name becomes part of a file path, so separators and an empty name are refused in loading
    // as well as in saving.
    for (const QString& bad : {QStringLiteral("../escape"), QStringLiteral("a/b"), QString()}) {
        EXPECT_FALSE(store.save(bad, layout)) << bad.toStdString();
        EXPECT_FALSE(store.load(bad));
    }

    // A file edited by hand: an unknown column, a repeated one, widths out of bounds, a
    // missing column (Qty), a count far beyond the entries.
    QFile f(store.fileOf(QStringLiteral("Edited")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text has the form in which QSettings writes an array to an INI file: a size, then
    // numbered entries. It claims 100000 entries and holds five.
    f.write("[Columns]\nsize=100000\n1\\Name=Nope\n1\\Width=50\n2\\Name=name\n2\\Width=999999\n"
            "3\\Name=Name\n3\\Width=10\n4\\Name=Code\n4\\Width=-5\n4\\Visible=false\n"
            "5\\Name=Price\n5\\Width=abc\n");
    f.close();
    const auto saved = store.load(QStringLiteral("Edited"));
    // Loading accepts the file in spite of its contents; the result must exist before it is
    // dereferenced below.
    ASSERT_TRUE(saved);
    const GridLayout fitted = fitLayout(src, *saved);
    // "Nope" is dropped. "name" is taken as Name whatever its case, with 999999 cut to the
    // maximum, and the later Name is ignored as a repeat. Code's -5 is raised to the minimum and
    // it stays hidden. Price has an unreadable width and gets the source's 100. Qty and Made,
    // absent from the file, follow at the end with their own widths.
    const GridLayout want{{{QStringLiteral("Name"), kMaxColumnWidth, true},
                           {QStringLiteral("Code"), kMinColumnWidth, false},
                           {QStringLiteral("Price"), 100, true},
                           {QStringLiteral("Qty"), 80, true},
                           {QStringLiteral("Made"), 80, true}}};
    EXPECT_EQ(fitted, want);
}

} // namespace
