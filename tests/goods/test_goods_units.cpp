// Units of measure on both engines: creation through New_Unit with its answers, a change that
// marks the unit's goods decimal in the same transaction (and nothing when it fails), the
// deletion of a unit goods count in, and the rights the service checks itself.
#include "goods/master/GoodsUnits.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::goods::master;
namespace UT = UnitTexts;

namespace {

const QString kUnitForm = QStringLiteral("Funit");

app::TAccess unitRights()
{
    app::TAccess a;
    a.F_Unit = {app::TI_Create, app::TI_Edit, app::TI_Delete};
    return a;
}

class GoodsUnits : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES "
                                      "(1, 'عدد', 0), (2, 'متر', 0), (5, 'بسته', 0)"));
        // A and B count in metres; C in pieces with metres only as its second unit.
        year().execute(QStringLiteral(
            "INSERT INTO KalaId (K_Code, K_Name1, U_Code1, U_Code2, Point_Flag) VALUES "
            "('A', 'پارچه', 2, NULL, 0), ('B', 'طناب', 2, 1, 0), ('C', 'پیچ', 1, 2, 0)"));
    }
    QString flags()
    {
        db::Query q(year(),
                    QStringLiteral("SELECT K_Code, Point_Flag FROM KalaId ORDER BY K_Code"));
        q.exec();
        QString out;
        while (q.next())
            out += q.at(0).toString() + q.at(1).toString();
        return out;
    }
    app::TAccess rights = unitRights();
};

} // namespace

TEST_P(GoodsUnits, NewUnitsGetTheNextCodeAndTheServersAnswers)
{
    auto r = CreateUnit(year(), rights, QStringLiteral("  کیلوگرم "), true, QStringLiteral(" 164 "),
                        kUnitForm);
    ASSERT_TRUE(r.done()) << r.messages.join(u'|').toStdString();
    EXPECT_EQ(r.code, 123);
    EXPECT_EQ(r.newCode, QStringLiteral("6"));
    EXPECT_EQ(r.messages, QStringList{UT::Created});
    const auto u = ReadUnit(year(), 6);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->name, QStringLiteral("کیلوگرم"));
    EXPECT_TRUE(u->decimal);
    EXPECT_EQ(u->taxId, QStringLiteral("164"));

    // A name in use, in any letter case and with blanks around it, is answered -3.
    year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (7, 'Box')"));
    r = CreateUnit(year(), rights, QStringLiteral(" box"), false, {}, kUnitForm);
    EXPECT_EQ(r.code, -3);
    EXPECT_EQ(r.messages, QStringList{UT::DupNameAnswer});
    // A blank name never reaches the server.
    r = CreateUnit(year(), rights, QStringLiteral("   "), false, {}, kUnitForm);
    EXPECT_EQ(r.kind, MasterResult::Kind::Invalid);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Unit1")).toInt(), 5);

    // A proposed code in use (the branch synchronisation proposes codes) is answered -2.
    db::StoredProc sp(year(), QStringLiteral("New_Unit;1"));
    sp.param(QStringLiteral("Sn_UnitID")) = 5;
    sp.param(QStringLiteral("U_Name")) = QStringLiteral("جعبه");
    sp.param(QStringLiteral("U_PointFlag")) = false;
    sp.param(QStringLiteral("Tax_UnitID")) = QString();
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), -2);
}

TEST_P(GoodsUnits, ADecimalUnitMarksEveryGoodsWhoseFirstUnitItIs)
{
    auto r = ChangeUnit(year(), rights, 2, QStringLiteral(" متر طول "), true, {}, kUnitForm);
    ASSERT_TRUE(r.done()) << r.messages.join(u'|').toStdString();
    EXPECT_EQ(r.messages, QStringList{UT::Changed});
    EXPECT_EQ(flags(), QStringLiteral("A1B1C0")); // C has metres only as its second unit
    EXPECT_EQ(ReadUnit(year(), 2)->name, QStringLiteral("متر طول"));

    // Clearing the flag changes no goods item.
    r = ChangeUnit(year(), rights, 2, QStringLiteral("متر"), false, {}, kUnitForm);
    EXPECT_TRUE(r.done());
    EXPECT_EQ(flags(), QStringLiteral("A1B1C0"));
    EXPECT_FALSE(ReadUnit(year(), 2)->decimal);
}

TEST_P(GoodsUnits, ARefusedChangeLeavesTheUnitAndItsGoodsAlone)
{
    // The other unit's name: the whole change goes, the goods' flags with it.
    const auto r = ChangeUnit(year(), rights, 2, QStringLiteral("عدد"), true, {}, kUnitForm);
    EXPECT_EQ(r.kind, MasterResult::Kind::DbError);
    EXPECT_EQ(r.messages, QStringList{UT::DupName});
    EXPECT_EQ(ReadUnit(year(), 2)->name, QStringLiteral("متر"));
    EXPECT_FALSE(ReadUnit(year(), 2)->decimal);
    EXPECT_EQ(flags(), QStringLiteral("A0B0C0"));
    // A unit that is gone: nothing happens.
    EXPECT_EQ(ChangeUnit(year(), rights, 99, QStringLiteral("نو"), true, {}, kUnitForm).kind,
              MasterResult::Kind::NotFound);
}

TEST_P(GoodsUnits, AUnitThatGoodsCountInIsKept)
{
    struct Case
    {
        qint64 code;
        int rv;
        QString message;
        bool kept;
    } cases[] = {
        {2, -2, UT::UsedAsFirst, true},
        {1, -2, UT::UsedAsFirst, true},
        {5, 1, UT::Deleted, false},
        {99, -123, UT::DeleteError, false},
    };
    for (const Case& c : cases) {
        const auto r = DeleteUnit(year(), rights, c.code, kUnitForm);
        EXPECT_EQ(r.code, c.rv) << c.code;
        EXPECT_EQ(r.messages, QStringList{c.message}) << c.code;
        EXPECT_EQ(ReadUnit(year(), c.code).has_value(), c.kept) << c.code;
    }
}

TEST_P(GoodsUnits, EveryWriteChecksTheUnitsWindowsRight)
{
    const auto without = [](app::TypeItem m) {
        app::TAccess a = unitRights();
        a.F_Unit.remove(m);
        return a;
    };
    for (const auto& r :
         {CreateUnit(year(), without(app::TI_Create), QStringLiteral("نو"), false, {}, kUnitForm),
          ChangeUnit(year(), without(app::TI_Edit), 2, QStringLiteral("نو"), true, {}, kUnitForm),
          DeleteUnit(year(), without(app::TI_Delete), 5, kUnitForm)}) {
        EXPECT_EQ(r.kind, MasterResult::Kind::NoRight);
        EXPECT_EQ(r.messages, QStringList{NoRightText});
    }
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Unit1")).toInt(), 3);
    EXPECT_EQ(flags(), QStringLiteral("A0B0C0"));
}

TAVRIK_INSTANTIATE_DB_TEST(GoodsUnits);
