// The scales' data on both engines: New_Scale and Del_Scale with their answers, the slots and
// the goods they name, the technical codes of weighed and counted goods, the price column.

#include "devices/scales/ScaleStore.h"
#include "tests/devices/ScaleFixture.h"
#include "tests/support/TestDatabase.h"

#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;
using tavrik::test::AddScaleGoods;
using tavrik::test::FaniOf;

namespace {

class ScaleStoreTest : public test::DbTest
{
protected:
    qint64 newScale(const QString& name)
    {
        ScaleRecord r;
        r.Scale_Name = name;
        r.Scale_IP = QStringLiteral("192.168.001.010");
        r.Scale_Port = 5001;
        EXPECT_EQ(NewScale(year(), r), 1);
        db::Query q(year(), QStringLiteral("SELECT Scale_ID FROM Scale WHERE Scale_Name = :N"));
        q.bind(QStringLiteral("N"), name);
        return q.first() ? q.at(0).toInt64() : -1;
    }
    qint64 count(const char* sql)
    {
        return db::Query::scalar(year(), QString::fromLatin1(sql)).toInt64();
    }
};

} // namespace

TEST_P(ScaleStoreTest, NewAndDeleteScaleAnswerAsTheWindowExpects)
{
    const qint64 id = newScale(QStringLiteral("ترازو ۱"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Scale_PluList"), kScaleSlots);
    EXPECT_EQ(count("SELECT MIN(Plu_Num) FROM Scale_PluList"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Scale_PluList WHERE ItemCode IS NULL"), kScaleSlots);

    struct Case
    {
        QString name;
        int port;
        int answer;
    };
    const Case cases[] = {
        {QStringLiteral("ترازو ۱"), 5001, -2},   // the name is taken
        {QStringLiteral(" ترازو ۱ "), 5001, -2}, // also with blanks around it
        {QStringLiteral("  "), 5001, -1},        {QStringLiteral("ترازو ۲"), 70000, -1},
        {QStringLiteral("ترازو ۲"), 5002, 1},
    };
    for (const Case& c : cases) {
        ScaleRecord r;
        r.Scale_Name = c.name;
        r.Scale_IP = QStringLiteral("192.168.001.011");
        r.Scale_Port = c.port;
        EXPECT_EQ(NewScale(year(), r), c.answer) << c.name.toStdString() << " " << c.port;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Scale"), 2);

    EXPECT_EQ(DeleteScale(year(), id), 1);
    EXPECT_EQ(DeleteScale(year(), id), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Scale"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Scale_PluList"), kScaleSlots);
}

// A slot names goods by barcode, else by technical code; it shows their name, price of the
// chosen column, tax and weighed flag; an empty slot and a missing slot.
TEST_P(ScaleStoreTest, SlotsShowTheGoodsTheirCodeNames)
{
    const qint64 id = newScale(QStringLiteral("S"));
    AddScaleGoods(year(), {"A", "10001", "6260000000011", true, "GO", 45000, 40000, 1, 1});
    AddScaleGoods(year(), {"B", "10002", nullptr, false, "PR", 2000, 1500});
    // Goods whose technical code is another's barcode: the barcode wins.
    AddScaleGoods(year(), {"C", "6260000000011", nullptr});

    ScaleGoods a;
    a.Barcode = QStringLiteral("6260000000011");
    a.K_CodeFani = QStringLiteral("10001");
    ScaleGoods b;
    b.K_CodeFani = QStringLiteral("10002");
    EXPECT_EQ(a.itemCode(), QStringLiteral("6260000000011"));
    EXPECT_EQ(b.itemCode(), QStringLiteral("10002"));
    SetSlotItem(year(), id, 1, a.itemCode());
    SetSlotItem(year(), id, 2, b.itemCode());
    SetSlotItem(year(), id, 3, QStringLiteral("10002"));
    SetSlotItem(year(), id, 3, QString()); // emptied again
    EXPECT_THROW(SetSlotItem(year(), id, kScaleSlots + 1, QStringLiteral("1")), tavrik::Error);

    const QList<PluSlot> s = ReadPluSlots(year(), id, ScalePriceColumn(QStringLiteral("PP_FO")));
    ASSERT_EQ(s.size(), kScaleSlots);
    EXPECT_EQ(s[0].K_Name1, QStringLiteral("کالای A"));
    EXPECT_EQ(s[0].Prod_id, QStringLiteral("10001"));
    EXPECT_EQ(s[0].KPrice, Currency::fromRials(40000)); // the purchase price
    EXPECT_TRUE(s[0].HasTax);
    EXPECT_TRUE(s[0].Point_Flag);
    EXPECT_EQ(s[1].K_Name1, QStringLiteral("کالای B"));
    EXPECT_EQ(s[1].Barcode, QString());
    EXPECT_EQ(s[1].KPrice, Currency::fromRials(1500));
    EXPECT_FALSE(s[1].Point_Flag);
    EXPECT_TRUE(s[2].ItemCode.isEmpty());
    EXPECT_TRUE(s[2].K_Name1.isEmpty());

    EXPECT_EQ(ReadPluSlots(year(), id, QStringLiteral("K_PrRe"))[0].KPrice,
              Currency::fromRials(45000));
    // Not a price column: the retail price, never the text.
    EXPECT_EQ(ReadPluSlots(year(), id, QStringLiteral("K_Name1; DROP TABLE Scale"))[0].KPrice,
              Currency::fromRials(45000));
}

TEST_P(ScaleStoreTest, ThePriceColumnOfTheStoreOption)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PP_FO", "K_PrKH"}, {"PP_RE", "K_PrRe"}, {"PP_F1", "K_PrFo"}, {"PP_F2", "P_Fo2"},
        {"PP_F3", "P_Fo3"},  {"PP_F4", "P_Fo4"},  {"PP_F5", "P_Fo5"},  {"FO", "K_PrRe"},
        {"RE", "K_PrRe"},    {"", "K_PrRe"},
    };
    for (const auto& [option, column] : cases)
        EXPECT_EQ(ScalePriceColumn(QString::fromLatin1(option)), QString::fromLatin1(column))
            << option;
    // The option as the store keeps it (none: retail).
    EXPECT_EQ(GetPosFactorPriceField(year()), QStringLiteral("K_PrRe"));
    year().execute(QStringLiteral("DELETE FROM Options_Store"));
    year().execute(QStringLiteral("INSERT INTO Options_Store (PosFactorPrice) VALUES ('F2')"));
    EXPECT_EQ(GetPosFactorPriceField(year()), QStringLiteral("K_PrRe"));
}

// Six-digit Dibal codes for weighed then counted goods, five-digit Radin codes for weighed
// goods; codes in use are skipped, goods with a code of the right length keep it, and each
// change is recorded for the branches.
TEST_P(ScaleStoreTest, TechnicalCodesSkipCodesInUse)
{
    year().execute(QStringLiteral("INSERT INTO branch.Branch (BrCode, BrName) VALUES ('1', 'B')"));
    AddScaleGoods(year(), {"K1", "100001"});                       // holds the first Dibal code
    AddScaleGoods(year(), {"K2", nullptr});                        // weighed, no code
    AddScaleGoods(year(), {"K3", "10001"});                        // a Radin code
    AddScaleGoods(year(), {"K4", "100003", nullptr, false, "PR"}); // counted, holds 100003
    AddScaleGoods(year(), {"K5", "", nullptr, false, "PR"});       // counted, empty code
    AddScaleGoods(year(), {"K6", nullptr, nullptr, false, "GO"});  // neither weighed nor 'PR'
    AddScaleGoods(year(), {"K7", nullptr, nullptr, true, "GO", 1000, 800, 0}); // inactive

    EXPECT_EQ(CreateDibalKalaCodes(year()), 3);
    EXPECT_EQ(FaniOf(year(), "K1"), QStringLiteral("100001"));
    EXPECT_EQ(FaniOf(year(), "K2"), QStringLiteral("100002"));
    EXPECT_EQ(FaniOf(year(), "K3"), QStringLiteral("100004")); // a five-digit code: six now
    EXPECT_EQ(FaniOf(year(), "K5"), QStringLiteral("100005"));
    EXPECT_EQ(FaniOf(year(), "K6"), QString());
    EXPECT_EQ(FaniOf(year(), "K7"), QString());
    EXPECT_EQ(CreateDibalKalaCodes(year()), 0); // nothing left to number
    EXPECT_EQ(count("SELECT COUNT(*) FROM branch.CntEdObject WHERE ObjKind = 'Kala'"), 3);

    AddScaleGoods(year(), {"K8", "10001"});
    EXPECT_EQ(CreateScaleKalaCodes(year()), 3); // K1, K2 and K3 have six digits
    EXPECT_EQ(FaniOf(year(), "K1"), QStringLiteral("10002"));
    EXPECT_EQ(FaniOf(year(), "K2"), QStringLiteral("10003"));
    EXPECT_EQ(FaniOf(year(), "K3"), QStringLiteral("10004"));
    EXPECT_EQ(FaniOf(year(), "K8"), QStringLiteral("10001"));
}

TEST(ScaleInput, TheDialogChecksInOrder)
{
    struct Case
    {
        const char* name;
        const char* port;
        const char* ip;
        const char* control; // "" when accepted
    };
    const Case cases[] = {
        {"", "", "000.000.000.000", "Cx_Name"},    {"S", "", "000.000.000.000", "Cx_port"},
        {"S", "5001", "000.000.000.000", "Cx_IP"}, {"S", "5001", "...", "Cx_IP"},
        {"S", "5001", "192.168.001.256", "Cx_IP"}, {"S", "5001", "192.168..010", "Cx_IP"},
        {"S", "۵۰۰۱", "192.168.001.010", ""},      {"S", "99999", "192.168.001.010", "Cx_port"},
        {"S", "5001", "010.001.000.255", ""},
    };
    for (const Case& c : cases) {
        const ScaleCheck r = CheckScaleInput(QString::fromUtf8(c.name), QString::fromUtf8(c.port),
                                             QString::fromLatin1(c.ip));
        EXPECT_EQ(r.control, QString::fromLatin1(c.control)) << c.name << " " << c.ip;
        EXPECT_EQ(r.message.isEmpty(), *c.control == 0);
    }
    EXPECT_EQ(CheckScaleInput(QString(), QString(), QString()).message,
              QStringLiteral("نام ترازو را وارد نمائيد"));
}

TAVRIK_INSTANTIATE_DB_TEST(ScaleStoreTest);
