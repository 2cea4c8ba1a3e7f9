// Property values on both engines: a new value keeps its blanks and an edited one is trimmed,
// a value a goods item uses is kept, and the property panel the goods window shows by business
// kind with the way Enter moves through it.
#include "goods/master/PropertyValues.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::goods::master;

namespace {

// Reads the tables with its own query instead of the functions under test, so a name saved wrongly
// cannot be covered up by a matching wrong read.
class PropertyValues : public test::DbTest
{
protected:
    QString stored(KalaPropertyType t, qint64 id)
    {
        const PropertyTable p = PropertyTableOf(t);
        db::Query q(year(), QStringLiteral("SELECT KPr_Name FROM &T WHERE &K = :I"));
        // Table and column names cannot be bound as parameters, so they go in as macros and the id
        // alone is bound.
        q.macro(QStringLiteral("T"), p.table).macro(QStringLiteral("K"), p.key);
        q.bind(QStringLiteral("I"), id);
        return q.first() ? q.at(0).toString() : QStringLiteral("<none>");
    }
};

} // namespace

TEST_P(PropertyValues, NewValuesKeepTheirBlanksEditedOnesAreTrimmed)
{
    struct Case
    {
        KalaPropertyType type;
        // The same typed text goes through both calls: added is what the add must store and edited
        // what the change must. The KPT5 row starts with a tab, so trimming has to take more than
        // blanks, while the blank inside the name stays.
        QString typed, added, edited;
    } cases[] = {
        {KalaPropertyType::KPT1, QStringLiteral("  قرمز  "), QStringLiteral("  قرمز  "),
         QStringLiteral("قرمز")},
        {KalaPropertyType::KPT3, QStringLiteral("XL "), QStringLiteral("XL "),
         QStringLiteral("XL")},
        {KalaPropertyType::KPT5, QStringLiteral("\tجلد سخت"), QStringLiteral("\tجلد سخت"),
         QStringLiteral("جلد سخت")},
        {KalaPropertyType::KPT2, QStringLiteral("بدون فاصله"), QStringLiteral("بدون فاصله"),
         QStringLiteral("بدون فاصله")},
    };
    for (const Case& c : cases) {
        const auto r = AddPropertyValue(year(), c.type, c.typed);
        ASSERT_TRUE(r.done());
        const qint64 id = r.newCode.toLongLong();
        EXPECT_EQ(stored(c.type, id), c.added);
        ASSERT_TRUE(ChangePropertyValue(year(), c.type, id, c.typed).done());
        EXPECT_EQ(stored(c.type, id), c.edited);
    }
    // Ids follow within each list; a blank name is refused by both.
    EXPECT_EQ(AddPropertyValue(year(), KalaPropertyType::KPT1, QStringLiteral("دوم")).newCode,
              QStringLiteral("2"));
    // Id 1 exists from the first case, so the change is refused for its blank name and not for a
    // missing row.
    for (const auto& r :
         {AddPropertyValue(year(), KalaPropertyType::KPT1, QStringLiteral("   ")),
          ChangePropertyValue(year(), KalaPropertyType::KPT1, 1, QStringLiteral(" "))})
        EXPECT_EQ(r.messages, QStringList{PropertyTexts::NoName});
    // The refused change leaves the trimmed name from the loop in place.
    EXPECT_EQ(stored(KalaPropertyType::KPT1, 1), QStringLiteral("قرمز"));
}

TEST_P(PropertyValues, AValueAGoodsItemUsesIsKept)
{
    const qint64 used = AddPropertyValue(year(), KalaPropertyType::KPT2, QStringLiteral("نشر نی"))
                            .newCode.toLongLong();
    const qint64 free = AddPropertyValue(year(), KalaPropertyType::KPT2, QStringLiteral("نشر مرکز"))
                            .newCode.toLongLong();
    // Property 1 of another goods item holds the same id: only property 2 counts.
    db::Query(year(), QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_PropID2, K_PropID1) "
                                     "VALUES ('B1', 'کتاب', :U, :F)"))
        .bind(QStringLiteral("U"), used)
        .bind(QStringLiteral("F"), free)
        .exec();
    // One goods row holds both ids, used in K_PropID2 and free in K_PropID1. A KPT2 delete goes by
    // K_PropID2, so it refuses used here and takes free below.
    auto r = DeletePropertyValue(year(), KalaPropertyType::KPT2, used, QStringLiteral("F"));
    EXPECT_EQ(r.messages, QStringList{PropertyTexts::InUse});
    EXPECT_EQ(stored(KalaPropertyType::KPT2, used), QStringLiteral("نشر نی"));
    r = DeletePropertyValue(year(), KalaPropertyType::KPT2, free, QStringLiteral("F"));
    EXPECT_TRUE(r.done());
    EXPECT_EQ(stored(KalaPropertyType::KPT2, free), QStringLiteral("<none>"));
}

TEST(PropertyPanel, BusinessKindsChooseTheBoxes)
{
    struct Case
    {
        int kind;
        const char* shown; // one character per box, '-' for none (hidden panel)
        // Checked apart from the five boxes: kinds 4 and 5 add thickness to a single box, and kind
        // 6 adds isbn to all five.
        bool thickness, isbn;
    } cases[] = {
        {0, "-", false, false},     {1, "-", false, false},      {2, "11111", false, false},
        {3, "11000", false, false}, {4, "10000", true, false},   {5, "10000", true, false},
        {6, "11111", false, true},  {7, "11111", false, false},  {8, "-", false, false},
        {11, "-", false, false},    {12, "11111", false, false}, {15, "11111", false, false},
    };
    for (const Case& c : cases) {
        const PropertyPanel p = PropertyPanelFor(c.kind);
        QString shown;
        for (bool b : p.shown)
            shown += b ? u'1' : u'0';
        // A hidden panel compares as "-", whatever its box flags hold; a shown one compares by its
        // pattern, 11000 for kind 3.
        EXPECT_EQ(p.visible ? shown : QStringLiteral("-"), QString::fromLatin1(c.shown)) << c.kind;
        EXPECT_EQ(p.thickness, c.thickness) << c.kind;
        EXPECT_EQ(p.isbn, c.isbn) << c.kind;
    }
}

TEST(PropertyPanel, EnterMovesToTheNextEmptyShownBox)
{
    const std::array<bool, 5> none{};
    const std::array<bool, 5> secondFilled{false, true, false, false, false};
    struct Case
    {
        int kind, from;
        std::array<bool, 5> filled;
        // Boxes count from 0. Hidden and filled boxes are passed over, so kind 3 goes from 0 to 1,
        // but to 6 when box 1 is filled. With no box left the answer is 5 for kind 4, which has
        // thickness, and 6 for kinds 2 and 3.
        int next;
    } cases[] = {
        {2, 0, none, 1}, {2, 0, secondFilled, 2}, {2, 2, none, 3},
        {2, 3, none, 6}, {2, 4, none, 6},         {3, 0, none, 1},
        {3, 1, none, 6}, {4, 0, none, 5},         {3, 0, secondFilled, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextPropertyStop(PropertyPanelFor(c.kind), c.from, c.filled), c.next)
            << c.kind << " from " << c.from;
}

TAVRIK_INSTANTIATE_DB_TEST(PropertyValues);
