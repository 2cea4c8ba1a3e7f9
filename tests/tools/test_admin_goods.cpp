// tavrik-admin add-goods: generated goods for a shop-sized catalogue, and its refusals.
#include "tests/tools/AdminRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tavrik::test::admin;
using tavrik::test::AdminRun;

// Makes a demo company in a temporary folder, has tavrik-admin generate 25 goods in it, and then
// checks that bad counts and a bad warehouse are refused.
TEST(AdminGoods, AddsGeneratedGoodsToTheDemoAndRefusesBadCounts)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_EQ(admin({QStringLiteral("demo"), QStringLiteral("--data"), data}).exit, 0);

    const AdminRun r =
        admin({QStringLiteral("add-goods"), QStringLiteral("25"), QStringLiteral("--data"), data});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("added 25 goods"))) << r.out.toStdString();

    // One message serves all three: 0 is too small, "many" is no number and 99999999 is too large.
    for (const char* count : {"0", "many", "99999999"}) {
        const AdminRun bad = admin({QStringLiteral("add-goods"), QString::fromLatin1(count),
                                    QStringLiteral("--data"), data});
        EXPECT_NE(bad.exit, 0) << count;
        EXPECT_TRUE(bad.err.contains(QStringLiteral("add-goods needs a number"))) << count;
    }
    // The count 1 is a valid one, so the warehouse is what is left to refuse.
    const AdminRun badWarehouse =
        admin({QStringLiteral("add-goods"), QStringLiteral("1"), QStringLiteral("--warehouse"),
               QStringLiteral("123456"), QStringLiteral("--data"), data});
    EXPECT_NE(badWarehouse.exit, 0);
}
