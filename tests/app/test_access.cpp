// The cashier's capability flags come from the group's texts position by position; the
// access record starts with no right.
#include "app/Access.h"
#include "app/AccessGrant.h"

#include <gtest/gtest.h>

using namespace tavrik::app;

namespace {

// The braces on both arrays matter: ApplyCashierGroupTexts sets flags and never clears them, so a
// flag left over from uninitialised memory would look like a granted one.
struct Derived
{
    TCashierCapability cap{};
    TCashierAccessibility acc{};
    TAccess access;
};

// Applies the two texts to a fresh set of targets on each call, so nothing carries over from one
// case to the next. Tests that leave out the accessibility text pass a null QString for it.
Derived derive(const QString& capability, const QString& accessibility = {})
{
    Derived d;
    ApplyCashierGroupTexts(capability, accessibility, d.cap, d.acc, d.access);
    return d;
}

// Returns the indices of the set flags in ascending order. Comparing the whole list proves both
// that the expected flags are set and that no other one is.
std::vector<int> setFlags(const TCashierCapability& cap)
{
    std::vector<int> r;
    for (int i = 0; i < 20; ++i)
        if (cap[std::size_t(i)])
            r.push_back(i);
    return r;
}

} // namespace

TEST(CashierCapability, EachPositionSetsItsOwnFlag)
{
    // position -> flag, as the counter windows test them
    const int expected[20][2] = {{1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},  {7, 6},
                                 {8, 18},  {9, 11},  {10, 7},  {11, 12}, {12, 13}, {13, 8}, {14, 9},
                                 {15, 10}, {16, 17}, {17, 16}, {18, 15}, {19, 14}, {20, 19}};
    // Positions count from 1 while the text is indexed from 0, hence the minus one below. Position
    // 8, for example, puts the only '1' at index 7, and the result must be exactly {18}, not {7}.
    for (const auto& [position, flag] : expected) {
        QString text(20, u'0');
        text[position - 1] = u'1';
        EXPECT_EQ(setFlags(derive(text).cap), std::vector<int>{flag}) << "position " << position;
        EXPECT_EQ(CapabilityFlag(position), flag);
    }
    // Positions run from 1 to 20; the neighbours on both sides must give -1 rather than an index
    // into the flags.
    EXPECT_EQ(CapabilityFlag(0), -1);
    EXPECT_EQ(CapabilityFlag(21), -1);
}

TEST(CashierCapability, TextsOfEveryShape)
{
    struct Case
    {
        QString text;
        std::vector<int> flags;
    };
    // The position table above uses each flag from 0 to 19 once, so a text of twenty '1's must set
    // them all, whatever the order of the mapping.
    std::vector<int> all(20);
    for (int i = 0; i < 20; ++i)
        all[std::size_t(i)] = i;
    // A text shorter than twenty characters leaves the remaining flags unset, and an unexpected
    // character still takes up its position: in "Y1" the '1' stands at position 2 and so sets flag
    // 1.
    const Case cases[] = {
        {QStringLiteral("1"), {0}},
        {QStringLiteral("01"), {1}},
        {QString(20, u'1'), all},
        {QString(20, u'1') + QStringLiteral("11111"), all}, // positions 21..25 change nothing
        {QString(20, u'0') + QStringLiteral("11111"), {}},
        {QStringLiteral("Y1"), {1}}, // only "1" counts
        {QStringLiteral(" 1"), {1}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setFlags(derive(c.text).cap), c.flags) << c.text.toStdString();
}

TEST(CashierCapability, SalesReturnAndReceiptPositionsGrantAccessEntries)
{
    // Only positions 2 and 8 are '0' here. The other eighteen are all on, and still neither of the
    // access entries checked below may appear.
    const Derived none = derive(QStringLiteral("10111110111111111111"));
    EXPECT_FALSE(none.access.User_CanSeePriceFo_InBFO);
    EXPECT_TRUE(none.access.F_ResidVajh_P.isEmpty());

    // The reverse of the text above: only positions 2 and 8 are '1'. Flag 18, checked below, comes
    // from position 8.
    const Derived d = derive(QStringLiteral("01000001"));
    EXPECT_TRUE(d.access.User_CanSeePriceFo_InBFO);
    // This entry and User_CanSeeSource_InBFo stay off while the ones around them are granted, so
    // the group must not be switched on as a whole.
    EXPECT_FALSE(d.access.User_CanSeePriceKH_InBFO);
    EXPECT_TRUE(d.access.User_CanSeeKalaMojodi_InBFO);
    EXPECT_TRUE(d.access.User_CanSeeTakhfifKolli_InBFO);
    EXPECT_TRUE(d.access.User_CanSeeAnbarAgent_InBFO);
    EXPECT_TRUE(d.access.User_CanSeeNote_InBFO);
    EXPECT_FALSE(d.access.User_CanSeeSource_InBFo);
    EXPECT_TRUE(d.access.User_CanSeeTax_InBFo);
    // Equality rather than contains: the set must hold FA_New and no further member.
    EXPECT_EQ(d.access.F_ResidVajh_P, AccessToAmaliat{FA_New});
    EXPECT_TRUE(d.cap[18]);
    // nothing else of the record moves
    EXPECT_TRUE(d.access.F_BFO_Access.isEmpty());
    EXPECT_TRUE(d.access.F_RetailAccess.isEmpty());
}

TEST(CashierCapability, AccessibilityTextsSetTheTwoFlags)
{
    struct Case
    {
        const char* text;
        bool warehouse;
        bool customer;
    };
    // Only the first two characters count, the warehouse first and the customer second. "0011"
    // therefore grants neither, and an empty text acts like "00".
    const Case cases[] = {
        {"10", true, false},  {"01", false, true}, {"11", true, true},
        {"00", false, false}, {"", false, false},  {"0011", false, false},
    };
    for (const auto& c : cases) {
        const Derived d = derive(QString(), QString::fromUtf8(c.text));
        EXPECT_EQ(d.acc[AccessibilityChooseWarehouse], c.warehouse) << c.text;
        EXPECT_EQ(d.acc[AccessibilityChooseCustomer], c.customer) << c.text;
    }
}

TEST(CashierCapability, FlagsAreNeverCleared)
{
    // Both calls work on the same targets, which is why derive() is not used. The second text has
    // '0' at position 1, yet flag 0 from the first call must survive, so a caller that wants to
    // replace rights has to start from empty arrays.
    Derived d;
    ApplyCashierGroupTexts(QStringLiteral("1"), QStringLiteral("1"), d.cap, d.acc, d.access);
    ApplyCashierGroupTexts(QStringLiteral("01"), QStringLiteral("01"), d.cap, d.acc, d.access);
    EXPECT_EQ(setFlags(d.cap), (std::vector<int>{0, 1}));
    EXPECT_TRUE(d.acc[0] && d.acc[1]);
}

TEST(AccessRecord, StartsWithNoRight)
{
    const TAccess a;
    EXPECT_EQ(a.FSanad, NoAccess);
    EXPECT_EQ(a.FSEftetahieh, NoAccess);
    EXPECT_EQ(a.FSanad2, NoAccess);
    EXPECT_TRUE(a.UserName.isEmpty());
    EXPECT_FALSE(a.UserTimeStart.isValid());
    EXPECT_TRUE(a.F_Guys.isEmpty());
    EXPECT_TRUE(a.F_Kala.isEmpty());
    EXPECT_FALSE(a.FR_Bill_G);
    EXPECT_FALSE(a.ViewBahaInProduction);
    EXPECT_TRUE(a.F_RetailAccess.isEmpty());
    // UserAccess is shared by the whole process, so this holds only while no earlier test in the
    // same run has written to it. The tests here fill local records instead.
    EXPECT_EQ(UserAccess.FSanad, NoAccess);
}

TEST(AccessRecord, SetsHoldTheirMembersAsBits)
{
    AccessToAmaliat all{FA_New, FA_View, FA_Edit, FA_Del};
    // The four members occupy the four lowest bits, one each.
    EXPECT_EQ(all.bits(), 0b1111u);
    all.remove(FA_View);
    EXPECT_FALSE(all.contains(FA_View));
    EXPECT_TRUE(all.contains(FA_Del));
    AccessToBooth b;
    b.insert(FB_CalcFO);
    // A member's ordinal is its bit number, so FB_CalcFO must stay the eighteenth member, counting
    // from bit 0.
    EXPECT_EQ(b.bits(), 1u << 17);
}

TEST(AccessGrant, NamedRightsAndTheirMembers)
{
    TAccess a;
    // An empty member text grants the whole set, here all four TI_ members.
    EXPECT_TRUE(GrantAccessRight(a, QStringLiteral("F_Anbar"), QString()));
    EXPECT_EQ(a.F_Anbar, (AccessToTaarif{TI_Create, TI_Edit, TI_Delete, TI_View}));
    EXPECT_TRUE(
        GrantAccessRight(a, QStringLiteral("F_Unit"), QStringLiteral("TI_View, TI_Create")));
    // The order of the names does not matter, and the space after the comma in the text is
    // accepted.
    EXPECT_EQ(a.F_Unit, (AccessToTaarif{TI_Create, TI_View}));
    EXPECT_TRUE(GrantAccessRight(a, QStringLiteral("F_Kala"), QStringLiteral("K_Create,K_Anbar")));
    EXPECT_EQ(a.F_Kala, (AccessToKalaForm{K_Create, K_Anbar}));
    // A plain on/off right takes no members; the empty text turns it on.
    EXPECT_TRUE(GrantAccessRight(a, QStringLiteral("F_KalaAnbar"), QString()));
    EXPECT_TRUE(a.F_KalaAnbar);
    // For a right that holds a level, the member text is the name of that level.
    EXPECT_TRUE(GrantAccessRight(a, QStringLiteral("FSanad"), QStringLiteral("ReadOnly")));
    EXPECT_EQ(a.FSanad, ReadOnly);
    // Members add to what the field holds already.
    EXPECT_TRUE(GrantAccessRight(a, QStringLiteral("F_Unit"), QStringLiteral("TI_Edit")));
    EXPECT_EQ(a.F_Unit, (AccessToTaarif{TI_Create, TI_Edit, TI_View}));
    // The byte beside the record: its bits by name, added; checked alone when no byte is given.
    quint8 extra = 0;
    EXPECT_TRUE(GrantAccessRight(a, QStringLiteral("ExtraUserRights"), QStringLiteral("ER_Export"),
                                 nullptr, &extra));
    EXPECT_EQ(extra, kExtraExportRight);
    // With no members named, both bits of the byte are added to the one already there.
    EXPECT_TRUE(GrantAccessRight(a, QStringLiteral("ExtraUserRights"), QString(), nullptr, &extra));
    EXPECT_EQ(extra, kExtraExportRight | kExtraChangePartyRight);
    EXPECT_TRUE(
        GrantAccessRight(a, QStringLiteral("ExtraUserRights"), QStringLiteral("ER_Export")));
}

TEST(AccessGrant, RefusalsNameTheTextAndChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* members;
        const char* named;
    };
    // The third column is a text the refusal must contain. Where a valid member comes before a bad
    // one, as in "TI_Create,FA_New", the valid one must not be applied either. The last row looks
    // for Export with its quotes, because the bare word would also match inside ER_Export.
    const Case cases[] = {
        {"F_Nothing", "", "F_Nothing"},
        {"F_Anbar", "TI_Create,FA_New", "FA_New"},
        {"F_Anbar", "ti_create", "ti_create"},
        {"F_KalaAnbar", "TI_View", "switch"},
        {"FSanad", "NoSuchLevel", "FullAccess"},
        {"UserName", "x", "UserName"},
        {"ExtraUserRights", "ER_Export,Export", "\"Export\""},
    };
    for (const Case& c : cases) {
        // A fresh record and byte for each case, so any value found set afterwards was left by
        // that refusal.
        TAccess a;
        QString why;
        quint8 extra = 0;
        EXPECT_FALSE(GrantAccessRight(a, QString::fromLatin1(c.name),
                                      QString::fromLatin1(c.members), &why, &extra))
            << c.name;
        EXPECT_EQ(extra, 0) << c.name;
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.named))) << why.toStdString();
        EXPECT_TRUE(a.F_Anbar.isEmpty() && !a.F_KalaAnbar && a.FSanad == NoAccess) << c.name;
    }
    // Every field but the two texts, and the byte beside the record.
    EXPECT_EQ(GrantableAccessRights().size(), access_detail::kFieldCount - 2 + 1);
}

// The catalogue an administrator reads: every right once, the members a grant takes, and a
// line of what it opens; the manager set grants whole on a fresh record and opens the goods,
// warehouse, statement and receipt windows it is meant for.
TEST(AccessGrant, TheCatalogueAndTheManagerSet)
{
    const QList<AccessRightEntry> all = AccessRightCatalogue();
    QStringList names;
    for (const AccessRightEntry& r : all) {
        names << r.name;
        EXPECT_FALSE(r.opens.isEmpty()) << r.name.toStdString();
        // Every member listed is one the grant takes.
        for (const QString& m : r.members) {
            // Each member is tried alone on an empty record, so its success cannot depend on one
            // granted before it.
            TAccess a;
            quint8 extra = 0;
            EXPECT_TRUE(GrantAccessRight(a, r.name, m, nullptr, &extra))
                << r.name.toStdString() << "=" << m.toStdString();
        }
    }
    // Comparing the lists fixes the order as well as the names, and a right listed twice or left
    // out would fail.
    EXPECT_EQ(names, GrantableAccessRights());
    const auto byName = [&all](const char* n) {
        for (const AccessRightEntry& r : all)
            if (r.name == QLatin1String(n))
                return r;
        return AccessRightEntry{};
    };
    EXPECT_EQ(byName("F_Unit").members.size(), 4);
    EXPECT_TRUE(byName("F_KalaAnbar").members.isEmpty());
    EXPECT_EQ(byName("F_RetailAccess").members.last(), u"FAR_Vajh");

    EXPECT_FALSE(AccessRightSet(QStringLiteral("manager")));
    ASSERT_EQ(AccessRightSetNames(), QStringList{QStringLiteral("back-office-manager")});
    const auto set = AccessRightSet(QStringLiteral("back-office-manager"));
    // Has to be an ASSERT: the loop below dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(set);
    // The catalogue's text for F_Booth serves as the marker for a right that opens nothing. If
    // that right ever gets a window, another one without a window must take its place here.
    const QString nothing = byName("F_Booth").opens; // no window reads the booth rights
    TAccess a;
    quint8 extra = 0;
    // The record and the byte live outside the loop, so the grants add up and the checks after it
    // see the set as a whole.
    for (const auto& [name, members] : *set) {
        QString why;
        EXPECT_TRUE(GrantAccessRight(a, name, members, &why, &extra)) << why.toStdString();
        // The temporary byte array lasts until the end of the full expression, so the pointer
        // stays valid while byName runs.
        EXPECT_NE(byName(name.toLatin1().constData()).opens, nothing)
            << "the set holds a right that opens nothing: " << name.toStdString();
    }
    EXPECT_TRUE(a.F_Kala.contains(K_Create) && a.F_Kala.contains(K_ChangePrice));
    EXPECT_TRUE(a.F_Anbar.contains(TI_Create) && a.F_KalaAnbar && a.F_SectionAnbar);
    EXPECT_TRUE(a.FR_Bill_G && a.F_RetailAccess.contains(FAR_Vajh));
    EXPECT_TRUE(a.F_Guys.contains(TI_Edit) && a.F_ConvertKala.contains(FA_New));
    EXPECT_EQ(extra, kExtraExportRight | kExtraChangePartyRight);
}
