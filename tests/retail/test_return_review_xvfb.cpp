// The real program on a 1024x768 X display, by keyboard alone, on a cash station without a
// default person: the sales return opened from the main window's sale panel with the focus in
// its scan box, a demo barcode scanned and its quantity set with "+2", the party chosen
// (Ctrl+F3) and the return issued with Ctrl+S; the stored return holds the scanned line, and
// the next return waits at its party button. Then the review window from its tile: an issued
// invoice looked up and Esc, after which the keyboard is back with the main window. With
// TAVRIK_TEST_SHOTS naming a folder, screenshots of the windows are written there.
#include "common/SolarCalendar.h"
#include "tests/app/DemoOnX.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

void Shot(const QProcessEnvironment& env, const char* name)
{
    Screenshot(env, QString::fromLatin1(name));
}

} // namespace

TEST(ReturnAndReviewOnX, AScannedReturnIsIssuedAndTheReviewClosesOnEsc)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(
        x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                  "tavrik.retail.return.info=true;tavrik.retail.review.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";

    const QStringList barcodes = PlainDemoBarcodes(yearFile, 1, 10000, 5);
    ASSERT_EQ(barcodes.size(), 1) << "the demo station has no plain goods in its warehouse";
    const QString barcode = barcodes.first();
    const QString goods = SqliteValue(
        yearFile, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = ?"), {barcode});
    // Without a default person the window stays after the issue and starts the next return.
    SqliteRows(yearFile, QStringLiteral("UPDATE Cash SET Defult_G_Code = NULL"));
    // An issued invoice of the demo cashier for the review.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("INSERT INTO H_Retail (R_Nu, R_Id, R_NuOnDAte, PSh_ID, "
                                        "Cashier_Code, Cash_Code, R_Date, R_FDate, SumPrice, "
                                        "Tot_Price, Debit_AccCode) SELECT 901, 901, 1, PSh_ID, "
                                        "'01', '01', ?, ?, 12345000, 12345000, (SELECT "
                                        "MIN(Acc_Code) FROM Guys_Acc WHERE G_Code = '2') FROM "
                                        "Pos_ShiftH WHERE CloseAtDate IS NULL"),
                         {now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                          tavrik::DateTimeToSolarText(now.date())}),
              QStringList());
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("INSERT INTO D_Retail (R_Nu, A_Code, K_Code, K_Kind, "
                                        "K_Qty1, Price, Sum_Price) SELECT 901, Defult_A_Code, ?, "
                                        "'F', 3, 4115000, 12345000 FROM Cash"),
                         {goods}),
              QStringList());

    DemoProgram app(env, 100);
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
    const auto focusedOn = [&](const QString& control) {
        for (int i = 0; i < 50; ++i) {
            if (out.focus().endsWith(u'/' + control))
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    // A message box of the program: Enter closes it, then the keyboard goes back to the main
    // window (X gives it to nobody without a window manager).
    const auto closeMessage = [&] {
        QThread::msleep(800);
        keys.focusNewest(program.processId());
        keys.key("Return");
        QThread::msleep(300);
        keys.focus(mainWindow);
    };
    keys.focus(mainWindow);

    // The return from the sale panel: the station's warehouse is chosen, so the scan box has
    // the keyboard.
    ASSERT_TRUE(tabTo(QStringLiteral("B_Forosh"))) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    ASSERT_TRUE(tabTo(QStringLiteral("B_SodorBFo"))) << out.all().toStdString();
    keys.key("Return");
    const auto opened = out.waitForMatch(QStringLiteral("new return (\\d+) number (\\d+)"), 20000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(opened.captured(2), QStringLiteral("1"));
    ASSERT_TRUE(focusedOn(QStringLiteral("Ed_SearchKala"))) << out.all().toStdString();

    // The scan: one unit, then "+2" makes it two.
    keys.type(barcode);
    keys.key("Return");
    const auto one = out.waitForMatch(QStringLiteral("return \\d+ items 1 total (\\d+)"), 20000);
    ASSERT_TRUE(one.hasMatch()) << out.all().toStdString();
    keys.type(QStringLiteral("+2"));
    keys.key("Return");
    const auto two = out.waitForMatch(QStringLiteral("return \\d+ items 1 total (\\d+)"), 20000);
    ASSERT_TRUE(two.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(two.captured(1).toLongLong(), 2 * one.captured(1).toLongLong());
    Shot(env, "return-scanned");

    // The party: a demo person chosen in the picker (Ctrl+F3) by code.
    keys.key("ctrl+F3");
    const QString parties = waitForWindow(QStringLiteral("انتخاب طرف حساب"), env, 10000);
    ASSERT_FALSE(parties.isEmpty()) << out.all().toStdString();
    keys.focus(parties);
    QThread::msleep(500);
    PickPartyByCode(keys, QStringLiteral("2"));
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("party 1 (\\S+) (\\S+)"), 10000).hasMatch())
        << out.all().toStdString();
    keys.focus(mainWindow);
    ASSERT_TRUE(focusedOn(QStringLiteral("Ed_SearchKala"))) << out.all().toStdString();

    // Ctrl+S in the scan box: a debtor is asked about the refund first (Enter pays back), then
    // the issued message.
    keys.key("ctrl+s");
    QRegularExpressionMatch issued;
    for (int i = 0; i < 5 && !issued.hasMatch(); ++i) {
        closeMessage();
        issued = out.waitForMatch(QStringLiteral("issue 1 effect 0 voucher (\\d+)"), 4000);
    }
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("new return (\\d+) number 2"), 10000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT K_Code, K_Qty1 FROM D_BFO WHERE NuBFO "
                                                  "= 1")),
              QStringList{goods + QStringLiteral(":2")});
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT Tot_Price FROM H_BFO WHERE NuBFO = 1"))
                  .toDouble(),
              two.captured(1).toDouble());
    // The next return begins with its party.
    keys.focus(mainWindow);
    EXPECT_TRUE(focusedOn(QStringLiteral("dxButton6"))) << out.all().toStdString();
    Shot(env, "return-next");

    // Esc closes the empty next return.
    keys.key("Escape");
    ASSERT_TRUE(out.waitFor(QStringLiteral("tavrik.retail.return: closed"), 10000))
        << out.all().toStdString();
    QThread::msleep(500);
    keys.focus(mainWindow);

    // The review from its tile, the number box ready; the issued invoice looked up.
    ASSERT_TRUE(tabTo(QStringLiteral("B_DelFacor"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(focusedOn(QStringLiteral("Edit1"))) << out.all().toStdString();
    keys.type(QStringLiteral("901"));
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("shown 901 payable 12345000 lines 1"), 20000).hasMatch())
        << out.all().toStdString();
    Shot(env, "review-shown");

    // Esc closes the window with its frame: the keyboard walks the main window's tiles again.
    keys.key("Escape");
    ASSERT_TRUE(out.waitFor(QStringLiteral("closed 901"), 10000)) << out.all().toStdString();
    QThread::msleep(500);
    keys.focus(mainWindow);
    EXPECT_TRUE(tabTo(QStringLiteral("B_DelFacor"))) << out.all().toStdString();
    Shot(env, "review-closed");
}
