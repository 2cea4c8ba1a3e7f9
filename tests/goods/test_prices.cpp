// The goods' prices on both engines: the seven-price dialog's arithmetic and rules, the checks
// of a marked-goods change, the price kinds, UpdateKPriceByGroup (filters, arithmetic, refusals,
// 10,000 goods in one transaction), the last-price functions, the price list's statements and
// the additional price pairs.
#include "goods/prices/Prices.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/ui/PagedTableModel.h"
#include "tests/goods/GoodsFixture.h"
#include "tests/support/Amounts.h"
#include "tests/support/TestDatabase.h"

#include <QSet>

using namespace tavrik;
using namespace tavrik::goods;
using db::Query;

namespace {

using tavrik::test::money;

// Fills the slots in order from decimal text, so a row reads purchase, wholesale, retail and then
// the further prices. The list may be shorter than the array, whose remaining slots keep their
// default, but it must not be longer, because the index is not checked.
SevenPrices prices(std::initializer_list<const char*> v)
{
    SevenPrices p{};
    size_t i = 0;
    for (const char* s : v)
        p[i++] = money(s);
    return p;
}

// ---- The seven-price dialog ----

TEST(PercentOverPurchase, RoundsToTheChosenDigitsWithHalvesToEven)
{
    // nuRound is the number of whole digits rounded away: 0 gives whole rials, 1 tens, 2 hundreds.
    // The rows that fall exactly on a half tell the rounding rules apart. 1000 plus 5 percent is
    // 1050, which half-up would turn into 1100 and half-to-even turns into 1000, while 1150 goes
    // to 1200 under both.
    struct Case
    {
        const char* purchase;
        int percent, nuRound;
        const char* want; // nullptr: unchanged
    } cases[] = {
        {"1000", 15, 0, "1150"}, {"1000", 15, 2, "1200"}, // 11.5 hundreds -> 12
        {"1000", 15, 1, "1150"}, {"950", 30, 1, "1240"},  // 123.5 tens -> 124
        {"980", 25, 1, "1220"},                           // 122.5 tens -> 122
        {"1000", 5, 2, "1000"},                           // 10.5 hundreds -> 10
        {"1001", 15, 0, "1151"},                          // 1151.15 -> whole rials
        {"1003", 50, 0, "1504"},                          // 1504.5 -> 1504
        {"0", 15, 0, nullptr},   {"1000", 0, 2, nullptr}, {"-5", 10, 0, nullptr},
    };
    for (const Case& c : cases) {
        const auto got = PercentOverPurchase(money(c.purchase), c.percent, c.nuRound);
        // No result is expected for a zero or negative purchase price or a zero percentage. In the
        // other branch an empty result is compared as zero, which no wanted price in the table
        // equals, so it is reported as a mismatch.
        if (!c.want)
            EXPECT_FALSE(got) << c.purchase << " " << c.percent;
        else
            EXPECT_EQ(got.value_or(Currency()), money(c.want))
                << c.purchase << " " << c.percent << " " << c.nuRound;
    }
}

// Several rows break two rules at once, and the expected number is the earlier one. A wholesale
// price of -1 is negative and also below the purchase price of 1000, yet rule 2 is reported and
// not rule 3. Reordering the checks would change these answers.
TEST(ValidatePrices, TheTenRulesInTheirOrder)
{
    struct Case
    {
        SevenPrices p;
        bool yes; // the answer to the wholesale-above-retail question
        // Rule 0 with slot -1 means that the prices passed. Otherwise slot names the price to
        // correct. For the comparisons it is the later of the two prices, for example wholesale
        // when wholesale 900 is below purchase 1000.
        int rule, slot;
        bool cleared;
    } cases[] = {
        {prices({"1000", "2000", "2500", "2600", "0", "0", "0"}), true, 0, -1, false},
        {prices({"0", "0", "0", "0", "0", "0", "0"}), true, 0, -1, false}, // 0 passes every rule
        {prices({"-1", "2000", "2500", "0", "0", "0", "0"}), true, 1, SlotKH, true},
        {prices({"1000", "-1", "2500", "0", "0", "0", "0"}), true, 2, SlotFo, true},
        {prices({"1000", "900", "2500", "0", "0", "0", "0"}), true, 3, SlotFo, true},
        {prices({"0", "900", "2500", "0", "0", "0", "0"}), true, 0, -1, false},
        {prices({"1000", "2000", "-3", "0", "0", "0", "0"}), true, 4, SlotRe, true},
        {prices({"0", "12000", "11000", "0", "0", "0", "0"}), true, 0, -1, false},
        {prices({"0", "12000", "11000", "0", "0", "0", "0"}), false, 5, SlotRe, false},
        {prices({"0", "0", "11000", "-1", "0", "0", "0"}), true, 6, SlotF2, true},
        {prices({"0", "0", "11000", "10000", "0", "0", "0"}), true, 7, SlotF2, true},
        {prices({"0", "0", "11000", "0", "0", "0", "0"}), true, 0, -1, false},
        {prices({"0", "0", "0", "0", "-1", "0", "0"}), true, 8, SlotF3, true},
        {prices({"0", "0", "0", "0", "0", "-1", "0"}), true, 9, SlotF4, true},
        {prices({"0", "0", "0", "0", "0", "0", "-1"}), true, 10, SlotF5, true},
    };
    int n = 0;
    // Each row is copied because the check may set a price to zero in the array it is given, and
    // that array is inspected afterwards.
    for (Case c : cases) {
        int asked = 0;
        // The callback stands in for the question to the user. With wholesale 12000 above retail
        // 11000, the answer yes lets the prices pass and no gives rule 5.
        const PriceCheck r = ValidatePrices(c.p, [&](const QString&) {
            ++asked;
            return c.yes;
        });
        EXPECT_EQ(r.rule, c.rule) << "case " << n;
        EXPECT_EQ(r.slot, c.slot) << "case " << n;
        EXPECT_EQ(r.cleared, c.cleared) << "case " << n;
        // A cleared price must be zero in the caller's own array, not just flagged in the result.
        // Rule 5 is the one refusal in the table that leaves the price as typed, since the user
        // merely answered no.
        if (c.cleared) {
            EXPECT_EQ(c.p[size_t(c.slot)], Currency()) << "case " << n;
        }
        ++n;
    }
}

// The rule numbers here are those of CheckReplacement and do not match the numbers of
// ValidatePrices. Zero is also treated differently: a ticked price of zero is refused here (rules
// 2 and 7), whereas ValidatePrices accepts it.
TEST(Replacement, OnlyTickedPricesAreCheckedAndWritten)
{
    using T = std::array<bool, SlotCount>;
    // Ticks missing from a row's braces are false. Two prices are compared only when both are
    // ticked: purchase 1000 with wholesale 900 gives rule 6 with both ticks, but passes when only
    // the wholesale price is ticked, because the typed 1000 will not be written.
    struct Case
    {
        SevenPrices p;
        T ticked;
        int rule;
    } cases[] = {
        {prices({"0", "0", "0", "0", "0", "0", "0"}), T{}, 1},
        {prices({"0", "0", "5000", "0", "0", "0", "0"}), T{false, false, true}, 0},
        {prices({"1000", "900", "0", "0", "0", "0", "0"}), T{true, true}, 6},
        {prices({"1000", "900", "0", "0", "0", "0", "0"}), T{false, true}, 0},
        {prices({"0", "900", "0", "0", "0", "0", "0"}), T{true, true}, 2},
        {prices({"0", "0", "0", "0", "0", "0", "0"}), T{false, false, true}, 7},
        {prices({"0", "0", "11000", "10000", "0", "0", "0"}), T{false, false, true, true}, 12},
        {prices({"0", "0", "11000", "10000", "0", "0", "0"}), T{false, false, false, true}, 0},
        {prices({"0", "0", "0", "0", "0", "0", "-4"}),
         T{false, false, false, false, false, false, true}, 18},
    };
    int n = 0;
    for (Case c : cases)
        EXPECT_EQ(CheckReplacement(c.p, c.ticked, [](const QString&) { return true; }).rule, c.rule)
            << "case " << n++;
    // Only the retail price ticked: every other price passes "no change".
    const SevenPrices v =
        ReplacementValues(prices({"1", "2", "5000", "4", "5", "6", "7"}), T{false, false, true});
    // The unticked slots hold typed numbers such as 1 and 7, so a value slipping through would
    // differ from kKeepPrice and fail here.
    for (int i = 0; i < SlotCount; ++i)
        EXPECT_EQ(v[size_t(i)], i == SlotRe ? money("5000") : kKeepPrice) << i;
}

// The spacing is part of the result. The KH tag has one leading space and the others two, with a
// bare comma between them, so the text starts with one space or two depending on whether KH is
// ticked. The group change requests below pass tags in this same form.
TEST(PriceKind, TagsOfTheTickedLines)
{
    using L = ChangeLines;
    // The flags stand for KH, Fo, Re, F3, F4 and F5 in that order. There is no line for F2, so the
    // fourth flag yields F3 and an index into the seven price slots cannot be used here.
    struct Case
    {
        L lines;
        const char* want;
    } cases[] = {
        {L{true, true, true}, " KH,  Fo,  Re"},
        {L{true, true}, " KH,  Fo"},
        {L{false, true, true}, "  Fo,  Re"},
        {L{false, true, false, true}, "  Fo,  F3"},
        {L{false, false, false, true, false, true}, "  F3,  F5"},
        {L{true, false, false, false, false, true}, " KH,  F5"},
        {L{true, true, true, true, true, true}, " KH,  Fo,  Re,  F3,  F4,  F5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildPriceKind(c.lines), QString::fromLatin1(c.want)) << c.want;
}

// The first argument chooses between percentage and amount, and only the chosen input is required.
// The percentage arrives as text so that an empty field can be told from a typed zero.
TEST(ChangeInput, ChecksInTheirOrder)
{
    const ChangeLines none{}, fo{false, true};
    EXPECT_EQ(CheckChangeInput(true, QString(), Currency(), fo).message, PriceTexts::NoPercent);
    EXPECT_EQ(CheckChangeInput(false, QString(), Currency(), fo).message, PriceTexts::NoAmount);
    // A typed 0 counts as a percentage, so the check moves on and finds that no price line is
    // ticked.
    EXPECT_EQ(CheckChangeInput(true, QStringLiteral("0"), Currency(), none).message,
              PriceTexts::NoLines);
    EXPECT_TRUE(CheckChangeInput(true, QStringLiteral("0"), Currency(), fo).message.isEmpty());
    // In amount mode the empty percentage does not matter, because 500 satisfies the check.
    EXPECT_TRUE(CheckChangeInput(false, QString(), money("500"), fo).message.isEmpty());
}

TEST(GroupRefusals, Messages)
{
    // Answers -1 and -2 share one message, -10 has its own, and the other negative answers tried
    // here, -7 and -123, fall back to the general procedure error.
    EXPECT_EQ(GroupPriceRefusalText(-2), PriceTexts::BadParams);
    EXPECT_EQ(GroupPriceRefusalText(-1), PriceTexts::BadParams);
    EXPECT_EQ(GroupPriceRefusalText(-10), PriceTexts::NoData);
    EXPECT_EQ(GroupPriceRefusalText(-7), PriceTexts::ProcError);
    EXPECT_EQ(GroupPriceRefusalText(-123), PriceTexts::ProcError);
    PriceRunSummary s;
    // A run with nothing refused and nothing failed gets the plain completion text. One refusal or
    // failure is enough to need the longer message, which must still give the number of changed
    // goods and the first error.
    s.changed = 3;
    EXPECT_EQ(PriceRunMessage(s), PriceTexts::ChangeDone);
    s.refused = 1;
    s.failed = 1;
    s.firstError = QStringLiteral("boom");
    const QString m = PriceRunMessage(s);
    EXPECT_NE(m, PriceTexts::ChangeDone);
    EXPECT_TRUE(m.contains(QStringLiteral("boom")));
    EXPECT_TRUE(m.contains(u'3'));
}

// ---- The database ----

class Prices : public test::DbTest
{
protected:
    // The base set-up has to come first, since the seeding writes into the year database. Each
    // test relies on the seeded prices, for example goods A with purchase 1000, wholesale 2000 and
    // retail 2500.
    void SetUp() override
    {
        DbTest::SetUp();
        test::SeedGoodsShop(year());
    }
    void exec(const QString& sql) { year().execute(sql); }
    // The column name is put into the SQL text because an identifier cannot be a bound parameter,
    // so callers must pass a fixed column name. The goods code is bound as usual.
    Currency price(const char* code, const char* column)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT %1 FROM KalaId WHERE K_Code = :K")
                                 .arg(QString::fromLatin1(column)),
                             {{QStringLiteral("K"), QString::fromLatin1(code)}})
            .toCurrency();
    }
    // A null value leaves filterValue untouched, which the refusal cases use to ask for a filter
    // without its value. The value is read as UTF-8 because name filters are Persian, while the
    // kinds and price tags are plain ASCII.
    GroupPriceRequest request(const char* kind, const char* value, const char* priceKind)
    {
        GroupPriceRequest r;
        r.filterKid = QString::fromLatin1(kind);
        if (value)
            r.filterValue = QString::fromUtf8(value);
        r.priceKind = QString::fromLatin1(priceKind);
        return r;
    }
    // Reads the goods codes the grid would show. The page size of 1000 is far above the handful of
    // seeded goods, so the first page holds them all, and sorting makes the comparison independent
    // of the grid's own order.
    QStringList rows(const tavrik::ui::GridSource& g)
    {
        tavrik::ui::PagedTableModel m(year(), g);
        m.setPageSize(1000);
        m.goFirst();
        QStringList out;
        const int k = g.columnIndex(QStringLiteral("K_Code"));
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.rawValue(i, k).toString();
        out.sort();
        return out;
    }
    // Runs the print statement directly with its own parameters and returns the codes sorted, to
    // be compared with rows(). The goods code must stay the first column of that statement,
    // because it is read by position.
    QStringList printRows(const PriceListRequest& r)
    {
        const PriceListStatement st = PriceListPrintStatement(year().engine(), r);
        Query q(year(), st.sql);
        for (const auto& [n, v] : st.params)
            q.bind(n, v);
        q.exec();
        QStringList out;
        while (q.next())
            out << q.at(0).toString();
        out.sort();
        return out;
    }
};

TEST_P(Prices, GroupChangeFiltersByKindAndRoundsAsAsked)
{
    // Retail 2500 in every goods; A, B, C, D in section 0101, F in 0102, E in group 02.
    struct Case
    {
        // KG filters by group, KI by section, KN by name and KC by goods code; AL takes every
        // goods and needs no value. The group and section rows include D, which is inactive, so
        // this change is not limited to active goods.
        const char *kind, *value, *priceKind;
        bool subtract;
        int percent;
        const char* amount;
        // The number of whole digits rounded away, as in the dialog, but here the direction is
        // chosen instead of going to the nearest. 2500 less 333 is 2167, which gives 2170 upwards
        // and 2160 downwards; with 4 digits 2501 goes up to 10000.
        int roundNum;
        bool down;
        // On success the procedure answers with the number of goods it changed.
        int answer;
        const char* changed; // codes whose retail price became `want`
        const char* want;
    } cases[] = {
        {"KG", "01", "  Re", false, 10, "0", 2, false, 5, "ABCDF", "2800"}, // 2750 up to 2800
        {"KI", "0101", "  Re", false, 10, "0", 2, true, 4, "ABCD", "2700"}, // down to 2700
        {"KI", "0102", "  Re", false, 10, "0", 0, false, 1, "F", "2750"},
        {"KN", "ماست", "  Re", true, 0, "333", 1, false, 1, "E", "2170"}, // 2167 up to 2170
        {"KN", "ماست", "  Re", true, 0, "333", 1, true, 1, "E", "2160"},
        {"KC", "E", "  Re", false, 0, "1", 4, false, 1, "E", "10000"},
        {"KC", "E", "  Re", true, 0, "5000", 0, false, 1, "E", "0"}, // never below 0
        {"AL", nullptr, "  Re", false, 3, "0", 0, false, 6, "ABCDEF", "2575"},
        {"KC", "E", "  Re", false, 7, "0", 0, true, 1, "E", "2675"},
    };
    for (const Case& c : cases) {
        // Puts every goods back to 2500 so that each row starts from the same price and no result
        // depends on the rows before it.
        exec(QStringLiteral("UPDATE KalaId SET K_PrRe = 2500"));
        GroupPriceRequest r = request(c.kind, c.value, c.priceKind);
        r.subtract = c.subtract;
        r.percent = c.percent;
        r.amount = money(c.amount);
        r.roundNum = c.roundNum;
        r.roundDown = c.down;
        const GroupPriceResult g = RunUpdateKPriceByGroup(year(), r);
        ASSERT_FALSE(g.failed) << qPrintable(g.error);
        EXPECT_EQ(g.returnValue, c.answer) << c.kind << " " << c.value;
        // All six goods are read each time, so a filter that reaches too far is caught as surely
        // as one that misses a goods.
        for (const char* k : {"A", "B", "C", "D", "E", "F"}) {
            const bool hit = QByteArray(c.changed).contains(k);
            EXPECT_EQ(price(k, "K_PrRe"), hit ? money(c.want) : money("2500"))
                << c.kind << " " << (c.value ? c.value : "") << " goods " << k;
            EXPECT_EQ(price(k, "K_PrFo"), money("2000")) << "the wholesale price stays";
        }
    }
}

TEST_P(Prices, GroupChangeTouchesOnlyTheNamedPrices)
{
    // Three tags in one request raise three prices by 50 percent: 1000 to 1500, 2000 to 3000 and
    // 100.5 to 150.75. Retail and P_Fo2 are not named and must stay as they were.
    GroupPriceRequest r = request("KC", "A", " KH,  Fo,  F3");
    r.percent = 50;
    exec(QStringLiteral("UPDATE KalaId SET P_Fo3 = 100.5 WHERE K_Code = 'A'"));
    ASSERT_EQ(RunUpdateKPriceByGroup(year(), r).returnValue, 1);
    EXPECT_EQ(price("A", "K_PrKH"), money("1500"));
    EXPECT_EQ(price("A", "K_PrFo"), money("3000"));
    EXPECT_EQ(price("A", "P_Fo3"), money("150.75")); // no rounding keeps the fraction exactly
    EXPECT_EQ(price("A", "K_PrRe"), money("2500"));
    EXPECT_EQ(price("A", "P_Fo2"), money("2400"));
}

TEST_P(Prices, GroupChangeRefusals)
{
    struct Case
    {
        // A well-formed filter that finds no goods answers -10. A missing or blank filter value
        // and an empty price kind answer -2, and an unknown filter kind or price tag answers -1.
        GroupPriceRequest r;
        int answer;
    } cases[] = {
        {request("KG", "09", "  Re"), -10}, {request("KG", nullptr, "  Re"), -2},
        {request("KN", "   ", "  Re"), -2}, {request("AL", nullptr, ""), -2},
        {request("ZZ", "01", "  Re"), -1},  {request("AL", nullptr, "  Xx"), -1},
    };
    // A real change of 5 percent, so that -10 can only come from group 09 having no goods.
    cases[0].r.percent = 5;
    for (Case& c : cases) {
        const GroupPriceResult g = RunUpdateKPriceByGroup(year(), c.r);
        // A refusal is a normal answer of the procedure. The failed flag is kept for errors of the
        // database call itself, so both have to be looked at.
        EXPECT_FALSE(g.failed);
        EXPECT_EQ(g.returnValue, c.answer) << qPrintable(c.r.filterKid);
    }
    GroupPriceRequest bad = request("AL", nullptr, "  Re");
    // Rounding stops at 4 digits, so 5 is out of range. It is set back to 0 before the negative
    // percentage is tried, which leaves each request with a single bad parameter.
    bad.roundNum = 5;
    EXPECT_EQ(RunUpdateKPriceByGroup(year(), bad).returnValue, -1);
    bad.roundNum = 0;
    bad.percent = -1;
    EXPECT_EQ(RunUpdateKPriceByGroup(year(), bad).returnValue, -1);
    EXPECT_EQ(price("A", "K_PrRe"), money("2500"));
}

// A goods whose user code is another goods' key: the change by key finds the key's goods.
TEST_P(Prices, MarkedGoodsAreChangedByTheirKeyAndEveryOutcomeIsCounted)
{
    // Gives E the user code A, so a lookup that also matched user codes would change E along with
    // A.
    exec(QStringLiteral("UPDATE KalaId SET K_CodeUser = 'A' WHERE K_Code = 'E'"));
    // Doubling this price gives 1,800,000,000,000,000, which has 16 digits before the decimal
    // point and no longer fits the column.
    exec(QStringLiteral("UPDATE KalaId SET K_PrRe = 900000000000000 WHERE K_Code = 'C'"));
    GroupPriceRequest r = request("KC", nullptr, "  Re");
    r.percent = 100;
    QStringList refusals;
    // The three goods give one outcome each: A is changed, the unknown key is refused and C fails.
    // C comes after the refused key and is still tried, so a refusal does not end the run.
    const PriceRunSummary s = ChangeMarkedGoods(
        year(), {QStringLiteral("A"), QStringLiteral("gone"), QStringLiteral("C")}, r,
        [&](const QString& m) { refusals << m; });
    EXPECT_EQ(s.changed, 1);
    EXPECT_EQ(s.refused, 1);
    EXPECT_EQ(s.failed, 1); // C's new price is beyond the column: an error, not a success
    EXPECT_FALSE(s.firstError.isEmpty());
    // The callback hears of the refusal only. The database error of C is reported through failed
    // and firstError instead.
    EXPECT_EQ(refusals, QStringList{PriceTexts::NoData});
    EXPECT_EQ(price("A", "K_PrRe"), money("5000"));
    EXPECT_EQ(price("E", "K_PrRe"), money("2500"));
    EXPECT_EQ(price("C", "K_PrRe"), money("900000000000000"));
    EXPECT_NE(PriceRunMessage(s), PriceTexts::ChangeDone);
}

// The marked goods changed in one call get, price by price, what each one's own change by key
// gives; the goods not marked keep theirs.
TEST_P(Prices, MarkedGoodsInOneCallMatchEachGoodsChangedByItsKey)
{
    QStringList all;
    {
        Query q(year(), QStringLiteral("SELECT K_Code FROM KalaId ORDER BY K_Code"));
        q.exec();
        while (q.next())
            all << q.at(0).toString();
    }
    // The fourth code is used just below, so fewer goods must stop the test before the index runs
    // past the end.
    ASSERT_GE(all.size(), 4);
    // The third goods is skipped on purpose: an unmarked goods lies between marked ones, and a
    // change applied to the whole range of codes would show up in the snapshot.
    const QStringList marked = {all[0], all[1], all[3]};
    const QStringList columns = {QStringLiteral("K_PrKH"), QStringLiteral("K_PrFo"),
                                 QStringLiteral("K_PrRe"), QStringLiteral("P_Fo3"),
                                 QStringLiteral("P_Fo5")};
    // Takes the code and the five prices of every goods, marked or not, as one text line each.
    // Comparing two snapshots therefore also proves that the unmarked goods kept their prices.
    const auto snapshot = [&] {
        QStringList out;
        Query q(year(), QStringLiteral("SELECT K_Code, ") + columns.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM KalaId ORDER BY K_Code"));
        q.exec();
        while (q.next()) {
            QStringList row;
            // Runs up to and including columns.size(), because the goods code sits at position 0
            // and the prices follow from 1.
            for (int i = 0; i <= columns.size(); ++i)
                row << (i == 0 ? q.at(0).toString() : q.at(i).toCurrency().toString());
            out << row.join(u' ');
        }
        return out;
    };
    // The rows cover both directions, percentages and amounts, and the rounding digits from 0 to
    // 4. In the last one, retail 2500 plus 33 percent is 3325, which rounded down to whole
    // ten-thousands becomes 0.
    struct Case
    {
        const char* priceKind;
        bool subtract;
        qint64 percent;
        const char* amount;
        int roundNum;
        bool down;
    } cases[] = {
        {" KH,  Fo,  Re", false, 15, "0", 2, false},
        {"  Re,  F3", true, 7, "0", 1, true},
        {"  Fo", false, 0, "125.5", 0, false},
        {" KH,  F5", true, 0, "99999999", 3, false}, // below zero: 0
        {"  Re", false, 33, "0", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priceKind);
        GroupPriceRequest r = request("KC", nullptr, c.priceKind);
        r.subtract = c.subtract;
        r.percent = c.percent;
        r.amount = money(c.amount);
        r.roundNum = c.roundNum;
        r.roundDown = c.down;
        QStringList want;
        {
            // The one-by-one changes run in a transaction that is rolled back, so the single call
            // below starts from the same prices and both ways can be compared.
            db::Transaction t(year());
            for (const QString& code : marked) {
                r.filterValue = code;
                ASSERT_TRUE(RunUpdateKPriceByGroup(year(), r).done());
            }
            // Must be taken before the rollback, while this connection still sees the changed
            // prices.
            want = snapshot();
            t.rollback();
        }
        const QStringList before = snapshot();
        // Guards against an empty proof: if the change altered nothing, the two ways would agree
        // without having done anything.
        ASSERT_NE(want, before);
        // The request still carries the last code in filterValue from the loop above. All three
        // marked goods must change all the same, so the list decides which goods are meant.
        const PriceRunSummary s = ChangeMarkedGoods(year(), marked, r, {});
        EXPECT_EQ(s.changed, 3);
        EXPECT_TRUE(s.allDone());
        EXPECT_EQ(snapshot(), want);
    }
}

TEST_P(Prices, ReplacementWithOnlyRetailKeepsTheOtherSixPrices)
{
    std::array<bool, SlotCount> t{};
    // Only retail is ticked, so the typed 9s of the other slots must not reach the table.
    t[SlotRe] = true;
    const PriceRunSummary s =
        ReplaceMarkedGoods(year(), {QStringLiteral("A"), QStringLiteral("E")},
                           ReplacementValues(prices({"9", "9", "3333", "9", "9", "9", "9"}), t));
    EXPECT_EQ(s.changed, 2);
    for (const char* k : {"A", "E"}) {
        EXPECT_EQ(price(k, "K_PrRe"), money("3333"));
        EXPECT_EQ(price(k, "K_PrKH"), money("1000"));
        EXPECT_EQ(price(k, "K_PrFo"), money("2000"));
        EXPECT_EQ(price(k, "P_Fo2"), money("2400"));
    }
    EXPECT_EQ(price("B", "K_PrRe"), money("2500"));
}

// 10,000 goods of one group in one call: each price to the rial against a computation of its
// own; a goods whose price leaves the column's range midway undoes the whole change.
TEST_P(Prices, TenThousandGoodsInOneTransaction)
{
    // Creates group 07 with section 07001 beneath it. The goods are filed under the section while
    // the change asks for group 07, so the filter has to reach them through their group.
    exec(QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('07', "
                        "'انبوه', NULL, 1), ('07001', 'انبوه ۱', '07', 2)"));
    constexpr int kGoods = 10000;
    std::vector<std::int64_t> before(kGoods); // in 10^-4 rial
    {
        // One transaction around the inserts, so the 10,000 rows are committed together and not
        // one at a time.
        db::Transaction t(year());
        Query ins(year(), QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, "
                                         "Active, K_PrRe, K_PrFo, K_GI) VALUES (:C, :N, :U, 1, "
                                         "CAST(:R AS NUMERIC(19,4)), 7, '07001')"));
        // A fixed seed gives the same prices in every run, so a failing goods number can be
        // reproduced. The unsigned 32-bit arithmetic wraps around by definition.
        std::uint32_t seed = 12345;
        for (int i = 0; i < kGoods; ++i) {
            // Most prices are the remainder times 10000, that is whole rials below 50,000,000. For
            // every seventh goods the remainder itself plus 5 is taken as ten-thousandths, giving
            // prices of up to about 5000 rials that usually have a fraction.
            seed = seed * 1103515245u + 12345u;
            // Whole rials mostly, some with a fraction of a rial.
            const std::int64_t units =
                std::int64_t(seed % 50000000u) * (i % 7 == 0 ? 1 : 10000) + (i % 7 == 0 ? 5 : 0);
            before[size_t(i)] = units;
            // The number is padded to six digits, so M000010 sorts after M000009. Ordering by code
            // then gives back the insertion order, which the comparison of before and after by
            // index depends on.
            ins.bind(QStringLiteral("C"), QStringLiteral("M%1").arg(i, 6, 10, QChar(u'0')))
                .bind(QStringLiteral("N"), QStringLiteral("انبوه %1").arg(i))
                .bind(QStringLiteral("U"), QStringLiteral("MU%1").arg(i))
                .bind(QStringLiteral("R"), Currency::fromScaled(units))
                .exec();
        }
        t.commit();
    }
    // The ORDER BY is essential, because entry i of the result must be goods i of the array filled
    // above.
    auto readAll = [&] {
        std::vector<Currency> v;
        Query q(year(), QStringLiteral("SELECT K_PrRe FROM KalaId WHERE K_GI = '07001' ORDER BY "
                                       "K_Code"));
        q.exec();
        while (q.next())
            v.push_back(q.at(0).toCurrency());
        return v;
    };
    GroupPriceRequest r = request("KG", "07", "  Re");
    r.percent = 7;
    r.roundNum = 2;
    ASSERT_EQ(RunUpdateKPriceByGroup(year(), r).returnValue, kGoods);
    const std::vector<Currency> after = readAll();
    ASSERT_EQ(after.size(), size_t(kGoods));
    for (int i = 0; i < kGoods; ++i) {
        // old x 1.07 in 10^-6 rial, up to whole hundreds of rials.
        const __int128 v = __int128(before[size_t(i)]) * 107;
        // One hundred rials in the unit of v. For 1000 rials v is 10,000,000 x 107 =
        // 1,070,000,000; adding 99,999,999 and dividing by 100,000,000 gives 11, so the price is
        // 1100. Integers throughout keep this check free of floating-point error.
        const __int128 hundred = __int128(100) * 1000000;
        const __int128 up = (v + hundred - 1) / hundred * 100;
        ASSERT_EQ(after[size_t(i)], Currency::fromWhole(std::int64_t(up))) << "goods " << i;
    }
    // A failure midway: the 5,000th goods cannot take the change; nothing changes.
    exec(QStringLiteral("UPDATE KalaId SET K_PrRe = 999999999999000 WHERE K_Code = 'M005000'"));
    // Taken after the one price was raised, so it holds the state the failed call must leave
    // behind. 999,999,999,999,000 plus 7 percent needs 16 digits before the decimal point, one
    // more than the column has.
    const std::vector<Currency> held = readAll();
    const GroupPriceResult g = RunUpdateKPriceByGroup(year(), r);
    EXPECT_TRUE(g.failed);
    // Every price of the group is compared, so goods changed before the failing one would show up
    // if they were not undone.
    EXPECT_EQ(readAll(), held);
}

TEST_P(Prices, LastPricesFromTheMovements)
{
    // The rows are not in date order, so the last price has to be found by date and not by
    // insertion. The BFO row has the same time as the FO sale and a price of 9999, which would
    // stand out if that kind were counted.
    exec(QStringLiteral(
        "INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In, Kr_Out, Kr_Price, Acc_Code) "
        "VALUES ('A', '001', '2024-01-01 10:00:00', 'AV', 5, 0, 900, NULL), "
        "('A', '001', '2024-02-01 10:00:00', 'KH', 5, 0, 1100.5, 'P1'), "
        "('A', '001', '2024-03-01 10:00:00', 'KH', 5, 0, 1200, 'P2'), "
        "('A', '001', '2024-02-15 10:00:00', 'RE', 0, 1, 2600, NULL), "
        "('A', '001', '2024-02-20 10:00:00', 'FO', 0, 1, 2700, 'P1'), "
        "('A', '001', '2024-02-20 10:00:00', 'BFO', 1, 0, 9999, NULL)"));
    // Calls a database function by name for a goods and an account. A null account means any
    // account, and it is bound with an explicit text type because a bare null carries none.
    auto f = [&](const char* fn, const char* code, const char* acc) {
        Query q(year(), QStringLiteral("SELECT %1(:K, :A)").arg(QString::fromLatin1(fn)));
        q.bind(QStringLiteral("K"), QString::fromLatin1(code));
        if (acc)
            q.bind(QStringLiteral("A"), QString::fromLatin1(acc));
        else
            q.bindNull(QStringLiteral("A"), db::Value::Type::Text);
        q.first();
        return q.at(0).toCurrency();
    };
    // Without an account the March purchase at 1200 is the latest; with P1 only the February one
    // at 1100.5 remains.
    EXPECT_EQ(f("LastPr_Kh", "A", nullptr), money("1200"));
    EXPECT_EQ(f("LastPr_Kh", "A", "P1"), money("1100.5"));
    EXPECT_EQ(f("LastPr_FO", "A", nullptr), money("2700"));
    // P2 has a purchase but no sale, and B has no movements at all. Both give zero and not an
    // error.
    EXPECT_EQ(f("LastPr_FO", "A", "P2"), Currency());
    EXPECT_EQ(f("LastPr_FO", "B", nullptr), Currency());
    // The price list in last-price mode shows them.
    PriceListRequest r;
    r.mode = PriceMode::Last;
    const tavrik::ui::GridSource g = PriceListSource(year().engine(), r);
    tavrik::ui::PagedTableModel m(year(), g);
    m.goFirst();
    const int k = g.columnIndex(QStringLiteral("K_Code"));
    // The grid's last-price columns must agree with the functions asked without an account: 2700
    // for the sale and 1200 for the purchase.
    for (int i = 0; i < m.rowCount(); ++i)
        if (m.rawValue(i, k).toString() == u"A") {
            EXPECT_EQ(
                Currency::fromVariant(m.rawValue(i, g.columnIndex(QStringLiteral("L_P_Forosh")))),
                money("2700"));
            EXPECT_EQ(
                Currency::fromVariant(m.rawValue(i, g.columnIndex(QStringLiteral("L_P_Kharid")))),
                money("1200"));
        }
}

TEST_P(Prices, PriceListFiltersOnScreenAndInPrint)
{
    // Zeroes all stock first so that only A, with 4, and E, with -2, differ from zero. A filter
    // written as greater than zero would lose E.
    exec(QStringLiteral("UPDATE KalaId SET All_Inventory = 0"));
    exec(QStringLiteral("UPDATE KalaId SET All_Inventory = 4 WHERE K_Code = 'A'"));
    exec(QStringLiteral("UPDATE KalaId SET All_Inventory = -2 WHERE K_Code = 'E'"));
    Query(year(), QStringLiteral("INSERT INTO Kala_WebProp (K_Code, K_Pic, K__PicImgType) VALUES "
                                 "('C', :P, 'png'), ('F', :P, 'png')"))
        .bind(QStringLiteral("P"), QByteArray("\x89PNG", 4))
        .exec();
    // D is missing because it is inactive, and both lists show active goods only.
    const QStringList active = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                QStringLiteral("E"), QStringLiteral("F")};
    struct Case
    {
        const char* what;
        std::function<void(PriceListRequest&)> set;
        // Screen and print are stated separately because two filters differ: the print takes the
        // name words as one typed phrase, and it ignores the property filter. Both lists must be
        // written in code order, since rows() and printRows() sort their results.
        QStringList screen, print;
    } cases[] = {
        {"all active goods", [](PriceListRequest&) {}, active, active},
        {"pictures",
         [](PriceListRequest& r) { r.pictures = true; },
         {QStringLiteral("C"), QStringLiteral("F")},
         {QStringLiteral("C"), QStringLiteral("F")}},
        {"stock not zero keeps negative",
         [](PriceListRequest& r) { r.filter.nonZeroStock = true; },
         {QStringLiteral("A"), QStringLiteral("E")},
         {QStringLiteral("A"), QStringLiteral("E")}},
        {"group",
         [](PriceListRequest& r) { r.filter.group = QStringLiteral("01"); },
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("F")},
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("F")}},
        {"group and its section",
         [](PriceListRequest& r) {
             r.filter.group = QStringLiteral("01");
             // Group and section are combined, so group 01 leaves four goods and section 0102
             // narrows them to F.
             r.filter.section = QStringLiteral("0102");
         },
         {QStringLiteral("F")},
         {QStringLiteral("F")}},
        {"group and another group's section",
         [](PriceListRequest& r) {
             r.filter.group = QStringLiteral("01");
             // This section belongs to another group, so no goods meets both conditions and the
             // list is empty; the section does not override the group.
             r.filter.section = QStringLiteral("0201");
         },
         {},
         {}},
        {"maker",
         [](PriceListRequest& r) { r.filter.maker = QStringLiteral("02"); },
         {QStringLiteral("E")},
         {QStringLiteral("E")}},
        {"two words in any order on screen, as typed in print",
         [](PriceListRequest& r) { r.filter.nameWords = QStringLiteral("چرب شیر"); },
         {QStringLiteral("A")},
         {}},
        {"the name as typed",
         [](PriceListRequest& r) { r.filter.nameWords = QStringLiteral("شیر پاستوریزه"); },
         {QStringLiteral("A")},
         {QStringLiteral("A")}},
        {"a typed wildcard is a letter",
         [](PriceListRequest& r) { r.filter.nameWords = QStringLiteral("%"); },
         {},
         {}},
        {"a quote is a letter",
         [](PriceListRequest& r) { r.filter.nameWords = QStringLiteral("x' OR '1'='1"); },
         {},
         {}},
        {"code contains",
         [](PriceListRequest& r) { r.filter.codeText = QStringLiteral("12"); },
         {QStringLiteral("A"), QStringLiteral("E")},
         {QStringLiteral("A"), QStringLiteral("E")}},
        {"property on screen only",
         [](PriceListRequest& r) { r.filter.props[0] = QStringLiteral("1"); },
         {QStringLiteral("A")},
         active},
    };
    // Each case starts from a fresh request, so one filter never carries over into the next.
    for (const Case& c : cases) {
        PriceListRequest r;
        c.set(r);
        EXPECT_EQ(rows(PriceListSource(year().engine(), r)), c.screen) << c.what;
        EXPECT_EQ(printRows(r), c.print) << c.what;
    }
    // The marked-goods list takes the same filters.
    GoodsFilter f;
    // The group change by this section reached A, B, C and D, but here D is left out as inactive.
    f.section = QStringLiteral("0101");
    EXPECT_EQ(ActiveGoodsCodes(year(), f),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // visibleGoods narrows the section further and does not replace it, leaving B alone.
    f.visibleGoods = QStringList{QStringLiteral("B")};
    EXPECT_EQ(ActiveGoodsCodes(year(), f), QStringList{QStringLiteral("B")});
    EXPECT_EQ(CountGoodsByName(year(), QStringLiteral("شیر")), 2); // A and the inactive D
}

// Covers the life of a pair: checked, added, read, corrected and deleted. Rows are addressed by
// rowId because the same pair may be stored twice, and its values could not tell the two rows
// apart.
TEST_P(Prices, PricePairs)
{
    struct Case
    {
        const char *single, *consumer;
        QString refusal;
    } cases[] = {
        {"1000", "0", PriceTexts::NoConsumer}, {"1000", "900", PriceTexts::ConsumerBelowSingle},
        {"1000", "1000", QString()},           {"0", "1200", QString()},
        {"1000", "1000", QString()}, // the same pair twice: two rows
    };
    // The check and the insert must agree, so a pair that is refused is also not stored. Equal
    // prices pass, and a single price of 0 passes with consumer price 1200, so three of the five
    // cases leave a row.
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPricePair(money(c.single), money(c.consumer)), c.refusal) << c.consumer;
        EXPECT_EQ(AddPricePair(year(), QStringLiteral("A"), money(c.single), money(c.consumer)),
                  c.refusal.isEmpty());
    }
    // The pair itself is valid, 1 and 2, so the refusal is due to the unknown goods.
    EXPECT_FALSE(AddPricePair(year(), QStringLiteral("nope"), money("1"), money("2")));
    QList<PricePair> pairs = ReadPricePairs(year(), QStringLiteral("A"));
    ASSERT_EQ(pairs.size(), 3);
    // The rows come back in the order they were added: 1000, 1200, 1000. The first and third are
    // the repeated pair.
    EXPECT_EQ(pairs[0].consumer, pairs[2].consumer);
    // A consumer price below its single price is taken as typed in the list.
    EXPECT_TRUE(SetPairConsumerPrice(year(), pairs[0].rowId, money("500")));
    // The second delete of the same row must answer false, because the row is already gone. The
    // row ids come from the list read earlier, which the deletion does not alter.
    EXPECT_TRUE(DeletePricePair(year(), pairs[1].rowId));
    EXPECT_FALSE(DeletePricePair(year(), pairs[1].rowId));
    pairs = ReadPricePairs(year(), QStringLiteral("A"));
    ASSERT_EQ(pairs.size(), 2);
    // The corrected row is still the first, now with 500 although its single price is 1000, a
    // value that AddPricePair would have refused.
    EXPECT_EQ(pairs[0].consumer, money("500"));
    EXPECT_TRUE(ReadPricePairs(year(), QStringLiteral("B")).isEmpty());
}

// The TEST_P cases above run only once the suite is instantiated; this supplies the database
// engines as the parameter.
TAVRIK_INSTANTIATE_DB_TEST(Prices);

} // namespace
