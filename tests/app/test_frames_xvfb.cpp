// The real program at 1024 x 768 on an X display without a window manager, as a kiosk till
// runs it, by keyboard alone and without the test ever giving a window the keyboard: the login,
// Ctrl+F, one scanned goods, Ctrl+Esc with its question answered by Enter, the review window
// from its tile and Esc. After each close the keyboard is back on the main window's tiles and
// the main window's keys still work. The focus moves are followed through tavrik.focus; the
// screenshots of each step are kept when the test fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace tavrik::test::x;

TEST(FramesOnX, ClosedWindowsGiveTheKeyboardBackToTheMainWindowWithoutAWindowManager)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                         "tavrik.retail.review.info=true;tavrik.focus.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QStringList goods = PlainDemoBarcodes(demo.yearFile, 1, 1000, 5);
    ASSERT_EQ(goods.size(), 1) << "the demo station has no plain goods in its warehouse";
    const QString barcode = goods.first();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(barcode).hasMatch());
    DropOwnPrices(demo.yearFile, barcode);

    RunningProgram running(demo.env);
    ASSERT_TRUE(running.process.waitForStarted(10000))
        << running.process.errorString().toStdString();
    ProgramOutput out(running.process);
    const XKeys keys{demo.env, 150};
    Shots shots(demo.env);

    // The login window takes the keyboard as it opens; so does the main window after it.
    QString why;
    ASSERT_FALSE(LoginWindowOf(running, out, keys, &why).isEmpty()) << why.toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FLogin/E_Name_Karbar"), 60000))
        << out.all().toStdString();
    for (int i = 0; i < 2; ++i) {
        keys.type(QStringLiteral("demo"));
        keys.key("Return");
    }
    ASSERT_TRUE(out.waitFor(QStringLiteral("status bar:"), 30000)) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_SodorFo"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("after-login"));

    // Ctrl+F: a sale window; one goods scanned.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Ed_SearchKala"))) << out.all().toStdString();
    keys.type(barcode);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("sale"));

    // Ctrl+Esc: the question whether to leave the invoice, Yes by Enter; the window and its
    // frame go, and the keyboard is on the first tile again.
    keys.key("ctrl+Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("TMsgDlgForm/Btn0"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("close-question"));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) deleted"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_SodorFo"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("sale-closed"));

    // The review window from its tile (Tab to it, Enter), then Esc: the keyboard goes back to
    // that tile.
    bool onTile = false;
    for (int i = 0; i < 12 && !onTile; ++i) {
        keys.key("Tab");
        onTile = FocusOn(out, QStringLiteral("MainForm/B_DelFacor"), 1500);
    }
    ASSERT_TRUE(onTile) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Edit1"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("review"));
    keys.key("Escape");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("closed \\d+"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_DelFacor"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("review-closed"));

    // The main window still takes its keys: Ctrl+F opens a sale window, Ctrl+Esc closes it
    // (empty: no question) and the keyboard comes back once more, to the tile it was on.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Ed_SearchKala"))) << out.all().toStdString();
    keys.key("ctrl+Escape");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) deleted"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_DelFacor"))) << out.all().toStdString();
}
