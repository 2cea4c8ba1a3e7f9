// Goods models and colours on both engines: assigning a model to a goods item in each of its
// warehouses, taking it away (refused while it carries stock), colours of a model, and the
// creation of models and colours with their answers and rights.
#include "goods/master/GoodsModels.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::goods::master;
namespace MT = ModelTexts;

namespace {

const QString kModelForm = QStringLiteral("FKala_Model");

// The row counts asserted in the tests follow from the rows seeded here. K1 has two Inventory
// rows, so one model assigned to it gives 2 Model_Inventory rows, and one colour on that model
// gives 2 colour rows.
class GoodsModels : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral(
            "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی'), ('002', 'شعبه')"));
        year().execute(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES "
                                      "('10000001', 'پوشینه')"));
        // K1 in two warehouses, K2 in none.
        year().execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, M_Code) VALUES "
                                      "('K1', 'پیراهن', '10000001'), ('K2', 'شلوار', '10000001')"));
        year().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES "
                                      "('001', 'K1'), ('002', 'K1')"));
        // Only the create calls are handed this access object. Assigning and removing take no
        // rights argument, so create rights are enough for every test.
        access.F_Model = {app::TI_Create};
        access.F_Color = {app::TI_Create};
    }
    // Uses the one seeded maker. The check is EXPECT because gtest's ASSERT macros need a function
    // returning void, so after a failed creation the test goes on with whatever code came back.
    QString newModel(const QString& name, bool colours = true)
    {
        const auto r =
            CreateModel(year(), access, QStringLiteral("10000001"), name, {}, colours, kModelForm);
        EXPECT_TRUE(r.done()) << r.messages.join(u'|').toStdString();
        return r.newCode;
    }
    QString newColour(const QString& name)
    {
        const auto r = CreateColour(year(), access, name, {}, kModelForm);
        EXPECT_TRUE(r.done()) << r.messages.join(u'|').toStdString();
        return r.newCode;
    }
    // A null argument binds nothing, so the SQL may name :A or :B only when that argument is
    // passed; an empty but non-null string is still bound. The SQL text must be Latin-1, so
    // Persian values have to come in as parameters.
    int count(const char* sql, const QString& a = {}, const QString& b = {})
    {
        QList<std::pair<QString, db::Value>> p;
        if (!a.isNull())
            p.append({QStringLiteral("A"), a});
        if (!b.isNull())
            p.append({QStringLiteral("B"), b});
        return db::Query::scalar(year(), QString::fromLatin1(sql), p).toInt();
    }
    app::TAccess access;
};

} // namespace

TEST_P(GoodsModels, AModelGoesToEveryWarehouseOfTheGoods)
{
    const QString m = newModel(QStringLiteral("راه راه"));
    // Each refusal has one cause: an unknown goods code, an unknown model, then goods without a
    // warehouse.
    struct Case
    {
        const char* goods;
        QString model;
        int rv;
        QString message;
    } cases[] = {
        {"XX", m, -1, MT::WrongGoods},  {"K1", QStringLiteral("999"), -3, MT::WrongModel},
        {"K2", m, -2, MT::NoWarehouse}, {"K1", m, 1, QString()},
        {"K1", m, 1, QString()}, // again: the rows stay as they are
    };
    for (const Case& c : cases) {
        const auto r = AssignModel(year(), QString::fromLatin1(c.goods), c.model, kModelForm);
        EXPECT_EQ(r.code, c.rv) << c.goods;
        // An empty expected message stands for an empty list: a successful assignment returns no
        // text.
        EXPECT_EQ(r.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    // One model in K1's two warehouses gives 2 rows. Had the repeated assignment added rows, this
    // would be 4.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Model_Inventory WHERE K_Code = 'K1' AND M_Code = :A", m),
              2);
    // A null goods code gets the general error, not the wrong-goods answer that the unknown code
    // XX gets.
    EXPECT_EQ(AssignModel(year(), QString(), m, kModelForm).messages, QStringList{MT::Error});
}

TEST_P(GoodsModels, ColoursFollowTheModelsGoodsAndGoWithTheModel)
{
    const QString m = newModel(QStringLiteral("گلدار"));
    const QString red = newColour(QStringLiteral("قرمز"));
    // A model that no goods item has cannot be coloured.
    auto r = AssignColour(year(), m, red, kModelForm);
    EXPECT_EQ(r.code, -3);
    EXPECT_EQ(r.messages, QStringList{MT::ModelNotOnGoods});
    // The model is still on no goods here, yet the answer names the colour, so an unknown colour
    // is reported ahead of the missing goods link.
    EXPECT_EQ(AssignColour(year(), m, QStringLiteral("999"), kModelForm).messages,
              QStringList{MT::WrongColour});
    EXPECT_EQ(AssignColour(year(), QStringLiteral("999"), red, kModelForm).messages,
              QStringList{MT::WrongModel});

    ASSERT_TRUE(AssignModel(year(), QStringLiteral("K1"), m, kModelForm).done());
    r = AssignColour(year(), m, red, kModelForm);
    EXPECT_EQ(r.messages, QStringList{MT::ColourDone});
    EXPECT_EQ(ModelColourRows(year(), QStringLiteral("K1"), m), 2);

    // Stock on a colour row: neither the colour nor the model can go.
    year().execute(QStringLiteral("UPDATE Color_Model_Inventory SET Mojodi = 3 WHERE A_Code = "
                                  "'002'"));
    // Only the row of warehouse 002 holds stock, and that one row is enough to refuse the removal
    // as a whole.
    EXPECT_EQ(RemoveColour(year(), m, red, kModelForm).messages, QStringList{MT::ColourInUse});
    r = RemoveModel(year(), QStringLiteral("K1"), m, kModelForm);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.messages, QStringList{MT::ModelInUse});
    // The refusal is not partial: the row of warehouse 001 is still there too.
    EXPECT_EQ(ModelColourRows(year(), QStringLiteral("K1"), m), 2);

    // Without stock the model goes with its colours.
    year().execute(QStringLiteral("UPDATE Color_Model_Inventory SET Mojodi = 0"));
    r = RemoveModel(year(), QStringLiteral("K1"), m, kModelForm);
    EXPECT_TRUE(r.done());
    EXPECT_EQ(ModelColourRows(year(), QStringLiteral("K1"), m), 0);
    // Counts the model under any goods code, so no link to it is left anywhere.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Model_Inventory WHERE M_Code = :A", m), 0);
}

TEST_P(GoodsModels, CreationAnswersAndRights)
{
    const QString m = newModel(QStringLiteral("ساده"), false);
    db::Query q(year(), QStringLiteral("SELECT M_Name, M_Desc, Has_Color, Maker_Code FROM Model "
                                       "WHERE M_Code = :C"));
    q.bind(QStringLiteral("C"), m);
    ASSERT_TRUE(q.first());
    EXPECT_TRUE(q.at(1).isNull()); // a blank description is NULL
    EXPECT_EQ(q.at(2).toInt(), 0);
    EXPECT_EQ(q.at(3).toString(), QStringLiteral("10000001"));
    q.close();

    // Blanks around a name do not make it new: " ساده " collides with the model created above. The
    // second maker code is not in Sazandeh.
    struct Case
    {
        QString maker, name;
        QString message;
    } cases[] = {
        {QStringLiteral("10000001"), QStringLiteral(" ساده "), MT::DupModelName},
        {QStringLiteral("99999999"), QStringLiteral("بی سازنده"), MT::ModelCreateError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreateModel(year(), access, c.maker, c.name, {}, true, kModelForm).messages,
                  QStringList{c.message});
    newColour(QStringLiteral("سبز"));
    EXPECT_EQ(CreateColour(year(), access, QStringLiteral("سبز"), {}, kModelForm).messages,
              QStringList{MT::DupColourName});

    // Both names below are unused and the maker exists, leaving the missing right as the reason
    // for refusal.
    app::TAccess none;
    EXPECT_EQ(CreateModel(year(), none, QStringLiteral("10000001"), QStringLiteral("نو"), {}, true,
                          kModelForm)
                  .kind,
              MasterResult::Kind::NoRight);
    EXPECT_EQ(CreateColour(year(), none, QStringLiteral("آبی"), {}, kModelForm).kind,
              MasterResult::Kind::NoRight);
    // Only the first model and the first colour were stored; the refused attempts left no rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Model"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Color"), 1);
}

TAVRIK_INSTANTIATE_DB_TEST(GoodsModels);
