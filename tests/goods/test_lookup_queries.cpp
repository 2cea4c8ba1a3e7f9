// The goods lookups on both engines: which goods each lookup lists, the columns each business
// kind gives, the shown code and name by the display settings, the stock-control flag and the
// side filter's conditions.
#include "goods/KalaLookupQueries.h"
#include "tests/goods/GoodsFixture.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::goods;

namespace {

// Runs goods lookups against a seeded shop database and compares the rows and columns they return
// with fixed expectations. A test fills a request, has the statement built from it and from the
// settings stored in Options, then binds the parameters and reads goods codes or one row's values.
// Because those settings are read from the database while the lookup is being built, a test that
// changes Options must do so before it builds. Side filters travel separately: they become a
// condition that is added to a finished lookup's statement.
class GoodsLookup : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::SeedGoodsShop(year());
    }

    // Reads the settings afresh on every call, so an earlier UPDATE of Options shows in the
    // result. The kind must be one that has a lookup, because the optional is dereferenced; a kind
    // without one is tested through BuildKalaLookup directly.
    KalaLookupQuery lookup(KalaLookup which, KalaLookupRequest r, int kind = 8)
    {
        auto q = BuildKalaLookup(which, ReadKalaLookupSettings(year(), kind), r);
        EXPECT_TRUE(q.has_value());
        return *q;
    }

    // The goods codes of the lookup's rows, sorted.
    QStringList rows(const KalaLookupQuery& q, const KalaCondition& c = {})
    {
        // The condition's text and its values go in together, so that names used in the text have
        // a value to bind. The default condition leaves the lookup's own list as it is.
        const auto st = q.statement(c.sql, c.params);
        db::Query query(year(), st.sql);
        for (const auto& [name, value] : st.params)
            query.bind(name, value);
        query.exec();
        QStringList out;
        while (query.next())
            out << query[u"K_Code"].toString();
        // Sorting makes the comparison independent of the order the engine returns, so the
        // lookup's row order is not tested here. Duplicates stay: goods found in two warehouses
        // appear twice.
        out.sort();
        return out;
    }

    db::Row first(const KalaLookupQuery& q, const QString& code)
    {
        const auto st = q.statement("I.K_Code = :Code", {{QStringLiteral("Code"), code}});
        db::Query query(year(), st.sql);
        for (const auto& [name, value] : st.params)
            query.bind(name, value);
        EXPECT_TRUE(query.first()) << code.toStdString();
        return query.row();
    }
};

// Leaving out `visible` means no restriction, whereas an empty list is a restriction that lets
// nothing through; the first test has a case for both, so the optional must not be flattened into
// a plain list.
KalaLookupRequest in(const QString& a, std::optional<QStringList> visible = std::nullopt)
{
    KalaLookupRequest r;
    r.A_Code = a;
    r.visibleGoods = std::move(visible);
    return r;
}

TEST_P(GoodsLookup, ListsActiveGoodsAndHiddenOnesOnlyWhileInStock)
{
    // The transfer lookup gets a source and a destination instead of A_Code. It is expected to
    // give A and C, though the plain list of the second warehouse holds A alone: the source's
    // stock counts.
    KalaLookupRequest trans;
    trans.S_Code = QStringLiteral("001");
    trans.D_Code = QStringLiteral("002");
    struct Case
    {
        const char* what;
        KalaLookup which;
        KalaLookupRequest request;
        QStringList expected;
    } cases[] = {
        {"the counter's list", KalaLookup::MsKalaExits, in("001"), {"A", "C", "E", "F"}},
        {"the second warehouse", KalaLookup::MsKalaExistsForEdit, in("002"), {"A"}},
        {"every warehouse: a row per goods and warehouse",
         KalaLookup::MsKalaExits,
         in(""),
         {"A", "A", "C", "E", "F"}},
        {"the warehouse document's list",
         KalaLookup::MsKalaExistsForEditGhabz,
         in("001"),
         {"A", "C", "E", "F"}},
        {"hidden goods never, even in stock", KalaLookup::MsTrans_MC, in("001"), {"A", "E", "F"}},
        {"materials and products", KalaLookup::MSKalaProMavad, in("001"), {"A"}},
        {"transfer: the source's stock decides", KalaLookup::MsqTransKala, trans, {"A", "C"}},
        {"a visibility list",
         KalaLookup::MsKalaExits,
         in("001", QStringList{"E", "A", "D"}),
         {"A", "E"}},
        {"an empty visibility list", KalaLookup::MsKalaExits, in("001", QStringList{}), {}},
        {"a warehouse that does not exist", KalaLookup::MsKalaExits, in("009"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // C shows the rule on hidden goods: the counter's list for 001 includes it while it is in
        // stock there, the list for 002 leaves it out, and MsTrans_MC drops it even in 001.
        const QStringList got = rows(lookup(c.which, c.request));
        EXPECT_EQ(got, c.expected);
    }
}

// The kind decides how many property columns a lookup has, and together with KalaNameShow which
// name it shows. Under FN, kind 3 extends the stored name with property and maker, while kind 8
// ignores the setting. The unknown setting XX gives NULL for kind 4, not a fallback name.
TEST_P(GoodsLookup, PropertyColumnsAndNamesFollowTheBusinessKind)
{
    struct Case
    {
        int kind;
        int properties; // -1: no lookup at all
        const char* nameSetting;
        const char* nameOfA; // null: NULL
    } cases[] = {
        {8, 0, "FN", "شیر پاستوریزه کم چرب"}, // the stored name whatever the setting
        {0, 0, "KN", "شیر پاستوریزه کم چرب"},
        {3, 2, "KN", "شیر پاستوریزه کم چرب"},
        {3, 2, "FN", "شیر پاستوریزه کم چرب ویژگی1 کاله"},
        {4, 1, "XX", nullptr},
        {5, 1, "KN", "شیر پاستوریزه کم چرب"},
        {2, 5, "KN", "شیر پاستوریزه کم چرب"},
        {12, 5, "FN", "شیر پاستوریزه کم چرب ویژگی1 کاله"},
        {13, -1, "KN", nullptr},
        {-1, -1, "KN", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.nameSetting);
        // Must come before the settings are read two statements below, since the built text
        // depends on the stored value.
        db::Query(year(), QStringLiteral("UPDATE Options SET KalaNameShow = :N"))
            .bind(QStringLiteral("N"), c.nameSetting)
            .exec();
        const KalaLookupSettings s = ReadKalaLookupSettings(year(), c.kind);
        if (c.properties < 0) {
            EXPECT_FALSE(BuildKalaLookup(KalaLookup::MsKalaExits, s, in("001")));
            continue;
        }
        // Every lookup's text runs on the engine for the kind.
        for (int w = 0; w < kKalaLookupCount; ++w) {
            // One request carries the plain warehouse as well as the source and destination, so
            // the same values serve every lookup in the loop, transfers included.
            KalaLookupRequest r = in("001");
            r.S_Code = QStringLiteral("001");
            r.D_Code = QStringLiteral("002");
            const auto q = BuildKalaLookup(KalaLookup(w), s, r);
            ASSERT_TRUE(q);
            SCOPED_TRACE(KalaLookupName(KalaLookup(w)).toStdString());
            // A column the kind lacks must be absent, not merely empty. For kind 4, with one
            // property, KPr_Name1 and Kpr1_ID are found and those numbered 2 to 5 give a negative
            // index.
            for (int n = 1; n <= 5; ++n) {
                EXPECT_EQ(q->column(QStringLiteral("KPr_Name%1").arg(n)) >= 0, n <= c.properties);
                EXPECT_EQ(q->column(QStringLiteral("Kpr%1_ID").arg(n)) >= 0, n <= c.properties);
            }
            const auto st = q->statement();
            db::Query query(year(), st.sql);
            for (const auto& [name, value] : st.params)
                query.bind(name, value);
            // Only asks whether the engine accepts the text with its parameters; the rows are not
            // compared. This catches a lookup whose SQL is valid on one engine but not on the
            // other.
            EXPECT_NO_THROW(query.exec());
        }
        const auto q = lookup(KalaLookup::MsKalaExits, in("001"), c.kind);
        const db::Row a = first(q, QStringLiteral("A"));
        if (c.nameOfA) {
            EXPECT_EQ(a[u"K_Name1"].toString(), QString::fromUtf8(c.nameOfA));
        } else {
            EXPECT_TRUE(a[u"K_Name1"].isNull());
        }
        if (c.properties > 0) {
            EXPECT_EQ(a[u"KPr_Name1"].toString(), QStringLiteral("ویژگی1"));
        }
        // These columns are expected for every kind that has a lookup, whatever its number of
        // properties.
        for (const char* column :
             {"P_Fo2", "List_PrRe", "K_HasDimension", "K_ProviderKind", "Ctrl"})
            EXPECT_GE(q.column(QString::fromLatin1(column)), 0) << column;
    }
}

TEST_P(GoodsLookup, ShownCodeFollowsTheCodeSetting)
{
    struct Case
    {
        const char* setting;
        const char* codeOfA; // null: NULL
    } cases[] = {{"AC", "A"}, {"UC", "U312"}, {"FC", "FA"}, {"BC", "B312"}, {"ZZ", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        db::Query(year(), QStringLiteral("UPDATE Options SET KalaCodeShow = :C"))
            .bind(QStringLiteral("C"), c.setting)
            .exec();
        // The row is found by K_Code, which the setting leaves alone; only K_UserCode changes with
        // it. The unknown setting ZZ gives NULL rather than falling back to another code.
        const db::Row a = first(lookup(KalaLookup::MsKalaExits, in("001")), QStringLiteral("A"));
        if (c.codeOfA) {
            EXPECT_EQ(a[u"K_UserCode"].toString(), QString::fromLatin1(c.codeOfA));
        } else {
            EXPECT_TRUE(a[u"K_UserCode"].isNull());
        }
    }
}

TEST_P(GoodsLookup, StockControlOfTheRow)
{
    // A goods' own flag counts in a warehouse without control.
    year().execute(QStringLiteral("UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = 'C'"));
    // Adds the rows the seed lacks: E and F in 002, and A in warehouse 009, which has no record of
    // its own.
    year().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES "
                                  "('002', 'E', 1), ('009', 'A', 1), ('002', 'F', 1)"));
    // Puts every row of 002 in stock, because a hidden goods item such as C is listed only while
    // it has stock; without this the lookup would return no row for it.
    year().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 1 WHERE A_Code = '002'"));
    struct Case
    {
        const char *warehouse, *code;
        int ctrl; // -1: NULL
    } cases[] = {
        {"001", "A", 1},  {"002", "A", 0}, {"002", "C", 1},
        {"001", "E", 0},  {"002", "E", 0}, {"002", "F", -1}, // no provider kind
        {"009", "A", -1},                                    // no such warehouse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.warehouse << " " << c.code);
        const db::Row r =
            first(lookup(KalaLookup::MsKalaExits, in(QString::fromLatin1(c.warehouse))),
                  QString::fromLatin1(c.code));
        // NULL and 0 are different answers: 0 is a row without stock control, NULL a row whose
        // control can't be determined. In 002, A gives 0 but C gives 1, because C's own flag was
        // set above.
        if (c.ctrl < 0) {
            EXPECT_TRUE(r[u"Ctrl"].isNull());
        } else {
            EXPECT_EQ(r[u"Ctrl"].toInt(), c.ctrl);
        }
    }
}

TEST_P(GoodsLookup, SideFilterNarrowsOnTheServer)
{
    // Starts from a default filter and lets the case set only the fields it is about, so the rest
    // stay unchosen and add no condition.
    auto filter = [](auto&& set) {
        KalaSideFilter f;
        set(f);
        return f;
    };
    // A case that sets only compare and number compares stock, the default for `compared`; prices
    // have to be chosen. The number is text as typed, so Persian digits and the form 0/6 must be
    // accepted as well.
    struct Case
    {
        const char* what;
        KalaSideFilter f;
        QStringList expected;
    } cases[] = {
        {"nothing chosen", {}, {"A", "C", "E", "F"}},
        {"a group",
         filter([](KalaSideFilter& f) { f.group = QStringLiteral("01"); }),
         {"A", "C", "F"}},
        {"a group and its section",
         filter([](KalaSideFilter& f) {
             f.group = QStringLiteral("01");
             f.section = QStringLiteral("0102");
         }),
         {"F"}},
        {"a maker", filter([](KalaSideFilter& f) { f.maker = QStringLiteral("02"); }), {"E"}},
        {"stock above 5",
         filter([](KalaSideFilter& f) {
             f.compare = KalaCompare::Greater;
             f.number = QStringLiteral("5");
         }),
         {"A", "E"}},
        {"stock above ۵ in Persian digits",
         filter([](KalaSideFilter& f) {
             f.compare = KalaCompare::Greater;
             f.number = QStringLiteral("۵");
         }),
         {"A", "E"}},
        {"stock below 0/6",
         filter([](KalaSideFilter& f) {
             f.compare = KalaCompare::Less;
             f.number = QStringLiteral("0/6");
         }),
         {"F"}},
        {"stock equal to 3",
         filter([](KalaSideFilter& f) {
             f.compare = KalaCompare::Equal;
             f.number = QStringLiteral("3");
         }),
         {"C"}},
        {"sale price above 1999",
         filter([](KalaSideFilter& f) {
             f.compare = KalaCompare::Greater;
             f.compared = KalaCompared::SalePrice;
             f.number = QStringLiteral("1999");
         }),
         {"A", "C", "E", "F"}},
        {"purchase price below 1000",
         filter([](KalaSideFilter& f) {
             f.compare = KalaCompare::Less;
             f.compared = KalaCompared::PurchasePrice;
             f.number = QStringLiteral("1000");
         }),
         {}},
        {"a property value", filter([](KalaSideFilter& f) { f.property[0] = 1; }), {"A"}},
        {"a quote in a code is a value",
         filter([](KalaSideFilter& f) { f.maker = QStringLiteral("01' OR '1' = '1"); }),
         {}},
    };
    // Built once for all cases: the condition is added when the statement is made, so one case's
    // filter does not carry over into the next.
    const auto q = lookup(KalaLookup::MsKalaExits, in("001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KalaCondition cond;
        ASSERT_TRUE(BuildKalaSideCondition(c.f, cond));
        // For the maker code containing a quote an empty list is expected: the code is bound as a
        // value and matches no maker. Spliced into the text, its OR would have let other goods in.
        EXPECT_EQ(rows(q, cond), c.expected);
    }
    // A number that can't be read makes the call fail and leaves the condition empty. The caller
    // has to look at the answer, since an empty condition by itself would list everything.
    KalaSideFilter bad;
    bad.compare = KalaCompare::Greater;
    bad.number = QStringLiteral("5x");
    KalaCondition untouched;
    EXPECT_FALSE(BuildKalaSideCondition(bad, untouched));
    EXPECT_TRUE(untouched.empty());
}

TAVRIK_INSTANTIATE_DB_TEST(GoodsLookup);

} // namespace
