// The real program on a real X display, as a cashier: the demo cashier opens the sales return,
// copies the last sale (two lines) into it, deletes one line (F3), chooses a demo person as the
// party and issues with Ctrl+S. The return is stored with its line, the goods are back in stock,
// the refund is paid out at the station, and the window closes (the station has a default person).
// The window reports its steps under tavrik.retail.return.
#include "common/SolarCalendar.h"
#include "tests/app/DemoOnX.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <utility>

using namespace tavrik::test::x;

TEST(SalesReturnOnX, TheLastSaleLessOneLineIsReturnedAndPaidBack)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(
        x.display,
        QStringLiteral(
            "tavrik.mainform.info=true;tavrik.focus.info=true;tavrik.retail.return.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";

    // The last sale of the demo cashier: two goods of the station's warehouse, each with the
    // seller its commission goes to.
    const QStringList goods = SqliteRows(
        yearFile, QStringLiteral("SELECT K.K_Code FROM KalaId K JOIN Inventory I ON I.K_Code = "
                                 "K.K_Code JOIN Cash C ON C.Defult_A_Code = I.A_Code WHERE "
                                 "K.Active = 1 AND K.Serial_Flag = 0 AND K.Exp_Flag = 0 AND "
                                 "K.Model_Flag = 0 ORDER BY K.K_Code LIMIT 2"));
    ASSERT_EQ(goods.size(), 2);
    const QString warehouse =
        SqliteValue(yearFile, QStringLiteral("SELECT Defult_A_Code FROM Cash ORDER BY Ch_Code"));
    const QDateTime now = QDateTime::currentDateTime();
    const QString when = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("INSERT INTO H_Retail (R_Nu, R_Id, R_NuOnDAte, PSh_ID, "
                                        "Cashier_Code, Cash_Code, R_Date, R_FDate, SumPrice, "
                                        "Tot_Price) SELECT 901, 901, 1, PSh_ID, '01', '01', ?, ?, "
                                        "250000, 250000 FROM Pos_ShiftH WHERE CloseAtDate IS NULL"),
                         {when, tavrik::DateTimeToSolarText(now.date())}),
              QStringList());
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("INSERT INTO D_Retail (R_Nu, A_Code, K_Code, K_Kind, "
                                        "K_Qty1, Price, Sum_Price, K_Desc) VALUES (901, ?, ?, "
                                        "'F', 2, 50000, 100000, '1'), (901, ?, ?, 'F', 1, "
                                        "150000, 150000, '1')"),
                         {warehouse, goods[0], warehouse, goods[1]}),
              QStringList());
    const QString stockSql =
        QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = ? AND K_Code = ?");
    const double before = SqliteValue(yearFile, stockSql, {warehouse, goods[0]}).toDouble();

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const QString& mainWindow = app.mainWindow;
    const auto tabTo = [&](const QString& control) {
        for (int i = 0; i < 80; ++i) {
            if (out.focus().endsWith(u'/' + control))
                return true;
            keys.key("Tab");
            QThread::msleep(100);
        }
        return out.focus().endsWith(u'/' + control);
    };
    // A message box of the program: Enter closes it.
    const auto closeMessage = [&] {
        QThread::msleep(800);
        keys.focusNewest(program.processId());
        keys.key("Return");
    };
    keys.focus(mainWindow);

    // The sales return from the main window's sale panel.
    ASSERT_TRUE(tabTo(QStringLiteral("B_Forosh"))) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    ASSERT_TRUE(tabTo(QStringLiteral("B_SodorBFo"))) << out.all().toStdString();
    keys.key("Return");
    const auto opened = out.waitForMatch(QStringLiteral("new return (\\d+) number (\\d+)"), 20000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(opened.captured(2), QStringLiteral("1"));

    // The copy of the last sale through the issued-invoice picker.
    ASSERT_TRUE(tabTo(QStringLiteral("cxButton1"))) << out.all().toStdString();
    keys.key("space");
    const QString picker = waitForWindow(QStringLiteral("انتخاب فاکتور"), env, 10000);
    ASSERT_FALSE(picker.isEmpty()) << out.all().toStdString();
    keys.focus(picker);
    keys.type(QStringLiteral("901"));
    keys.key("Return");
    const auto copied = out.waitForMatch(QStringLiteral("copied invoice 901 into (\\d+)"), 20000);
    ASSERT_TRUE(copied.hasMatch()) << out.all().toStdString();
    const QString tmp = copied.captured(1);
    const auto shown = out.waitForMatch(QStringLiteral("return \\d+ items 2 total"), 10000);
    EXPECT_TRUE(shown.hasMatch()) << out.all().toStdString();
    closeMessage();

    // The customer keeps the second goods: F3 deletes the current line (the last) after its
    // question.
    keys.key("F3");
    closeMessage();
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("return \\d+ items 1 total 100000"), 10000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(
        SqliteRows(yearFile, QStringLiteral("SELECT K_Code FROM TmpDFactor WHERE Id = ?"), {tmp}),
        QStringList{goods[0]});

    // The party: a demo person chosen in the account-party picker (Ctrl+F3), by code.
    keys.focus(mainWindow);
    QThread::msleep(300);
    keys.key("ctrl+F3");
    const QString parties = waitForWindow(QStringLiteral("انتخاب طرف حساب"), env, 10000);
    ASSERT_FALSE(parties.isEmpty()) << out.all().toStdString();
    keys.focus(parties);
    // Each tab of the picker looked at, by its keys: the accounts (all codes, then the tree),
    // the personnel, and back to the persons.
    Shots shots(env);
    QThread::msleep(500);
    shots.take(QStringLiteral("picker-persons"));
    for (const auto& [key, shot] :
         {std::pair{"ctrl+2", "picker-accounts"}, std::pair{"ctrl+t", "picker-tree"},
          std::pair{"ctrl+3", "picker-personnel"}}) {
        keys.key(key);
        QThread::msleep(600);
        shots.take(QString::fromLatin1(shot));
    }
    keys.key("ctrl+1");
    QThread::msleep(600);
    PickPartyByCode(keys, QStringLiteral("2"));
    const auto party = out.waitForMatch(QStringLiteral("party 1 (\\S+) (\\S+)"), 10000);
    ASSERT_TRUE(party.hasMatch()) << out.all().toStdString();

    // Ctrl+S: the person owes nothing, so the refund is paid without a question.
    keys.focus(mainWindow);
    QThread::msleep(300);
    keys.key("ctrl+s");
    auto issuing = out.waitForMatch(QStringLiteral("issuing 1 refund (\\w+)"), 5000);
    if (!issuing.hasMatch()) {
        closeMessage(); // a debtor is asked; Enter pays back
        issuing = out.waitForMatch(QStringLiteral("issuing 1 refund (\\w+)"), 10000);
    }
    ASSERT_TRUE(issuing.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(issuing.captured(1), QStringLiteral("true"));
    // The issued message; on a loaded machine it may show after the first Enter, so it is
    // closed again while the issue has not been told.
    QRegularExpressionMatch issued;
    for (int i = 0; i < 4 && !issued.hasMatch(); ++i) {
        closeMessage();
        issued =
            out.waitForMatch(QStringLiteral("issue 1 effect 0 voucher (\\d+) refund true"), 5000);
    }
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    EXPECT_TRUE(out.waitForMatch(QStringLiteral("closed"), 10000).hasMatch())
        << out.all().toStdString();

    // Stored: the return of one line, its stock back in, the refund paid at the station.
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT Src_R_Nu, Guy_Code, PayBack FROM H_BFO "
                                                  "WHERE NuBFO = 1")),
              QStringList{QStringLiteral("901:%1:1").arg(party.captured(1))});
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT K_Code, K_Qty1 FROM D_BFO WHERE NuBFO "
                                                  "= 1")),
              QStringList{goods[0] + QStringLiteral(":2")});
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = "
                                        "'BFO' AND K_Code = ? AND Kr_In = 2"),
                         {goods[0]}),
              QStringList{QStringLiteral("1")});
    EXPECT_DOUBLE_EQ(SqliteValue(yearFile, stockSql, {warehouse, goods[0]}).toDouble(), before + 2);
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT P.PBV_Cashier_Code, CASE WHEN P.PBV_Price = "
                                        "H.Tot_Price AND H.Tot_Price = 100000 THEN 1 ELSE 0 END "
                                        "FROM Pos_BVajh P JOIN H_BFO H ON H.Id_BFO = P.HBFO_Id")),
              QStringList{QStringLiteral("01:1")});
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT SUM(BEDEH) - SUM(BESTAN) FROM Sanad "
                                                  "WHERE Num = (SELECT Sanad_Num FROM H_BFO)")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(
        SqliteRows(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = ?"), {tmp}),
        QStringList{QStringLiteral("0")});
}
