// The real program on a real X display, by keyboard alone: the demo cashier picks the demo
// customer, who holds loyalty points, scans a goods item, opens the payment window, turns 200
// points into a discount (F9 to the points box, Up twice, "+" of the keypad) for what the cash
// row leaves unpaid, confirms and issues. The customer's points in the demo database are then
// 200 lower, and the invoice keeps the points it used.
#include "tests/app/DemoOnX.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {
void pointsShot(const QProcessEnvironment& env, const char* name)
{
    Screenshot(env, QString::fromLatin1(name));
}
} // namespace

TEST(PointsOnX, PointsUsedOnASaleComeOffTheCustomer)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(
        x.display,
        QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;tavrik.payment.info="
                       "true;tavrik.focus.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // The demo customer holds 500 points; 100 points give 1,000 rials; the points item.
    const QString discountAccount =
        SqliteValue(yearFile, QStringLiteral("SELECT Acc_FO_Takhfif FROM AutoCode LIMIT 1"));
    ASSERT_FALSE(discountAccount.isEmpty());
    SqliteRows(yearFile, QStringLiteral("UPDATE Guys SET LoyaltyScore = 500 WHERE Guy_Code = '2'"));
    SqliteRows(yearFile,
               QStringLiteral("INSERT INTO Lu_NPointH (NP_Kind, NP_Desc, NP_IsActive, "
                              "RequirePoint, GainedCredit, NP_AzDate, NP_TaDate) VALUES ('DI', "
                              "'Club', 1, 100, 1000, '2000-01-01 00:00:00.000', "
                              "'2100-01-01 00:00:00.000')"));
    SqliteRows(yearFile,
               QStringLiteral("INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, "
                              "OU_Def_Desc, OU_IsActive) VALUES (90, 4, 0, ?, 'امتیاز', 1)"),
               {discountAccount});
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 10000);
    ASSERT_EQ(goods.size(), 1) << "the demo station has no plain goods in its warehouse";
    DropOwnPrices(yearFile, goods.first());

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    // F1: the person picker; the code narrows the list, Enter takes the person.
    ASSERT_TRUE(
        ChooseCounterCustomer(keys, out, program.processId(), app.mainWindow, QStringLiteral("2")))
        << out.all().toStdString();
    keys.type(goods.first());
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000).hasMatch())
        << out.all().toStdString();

    const QString figures =
        QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) remainder (-?\\d+)");
    keys.key("F6");
    const auto opened = out.waitForMatch(figures, 20000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    const qlonglong payable = opened.captured(1).toLongLong();
    ASSERT_GE(payable, 10000);
    QThread::msleep(800);
    // The cash row 2,000 rials short, for the points to pay.
    keys.type(QString::number(payable - 2000));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %2 cheques 0 remainder 2000")
                                     .arg(payable)
                                     .arg(payable - 2000),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    keys.key("F9");
    QThread::msleep(300);
    keys.key("Up");
    keys.key("Up");
    QThread::msleep(300);
    pointsShot(env, "points-tab");
    keys.key("KP_Add");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %2 cheques 0 remainder 0")
                                     .arg(payable)
                                     .arg(payable - 2000),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("points used 200 discount 2000"), 20000))
        << out.all().toStdString();
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(1000);
    keys.focusNewest(program.processId()); // the message
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);

    EXPECT_EQ(
        SqliteValue(yearFile, QStringLiteral("SELECT LoyaltyScore FROM Guys WHERE Guy_Code = '2'")),
        QStringLiteral("300"));
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT SUsedPoint, CAST(OU_Price AS INTEGER) FROM "
                                        "D_RetailOU WHERE R_Nu = ?"),
                         {rNu}),
              QStringList{QStringLiteral("200:2000")});
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT CAST(Tot_Price AS INTEGER) FROM H_Retail WHERE "
                                         "R_Nu = ?"),
                          {rNu}),
              QString::number(payable - 2000));
}
