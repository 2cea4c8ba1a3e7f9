// The real program killed at the counter and started again: a sale with a line and a card
// deduction that was still pending when it died. The next start gives the deduction back to
// the card; Ctrl+N in a new sale window opens the picker of unfinished invoices, and the one
// picked with Enter becomes the window's working invoice with its line.
#include "tests/app/DemoOnX.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

void recoveryShot(const QProcessEnvironment& env, const char* name)
{
    Screenshot(env, QStringLiteral("recovery-%1").arg(QLatin1String(name)));
}

} // namespace

TEST(RecoveryOnX, AKilledSaleIsRecalledWithItsLineAndItsPendingCardDeductionGoesBack)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString barcode = PlainDemoBarcodes(yearFile, 1).value(0);
    ASSERT_FALSE(barcode.isEmpty()) << "the demo station has no plain goods in its warehouse";
    DropOwnPrices(yearFile, barcode);
    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");

    qlonglong killed = 0;
    {
        DemoProgram app(env);
        ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
        app.keys.key("ctrl+f");
        const auto opened = app.out.waitForMatch(line, 30000);
        ASSERT_TRUE(opened.hasMatch()) << app.out.all().toStdString();
        killed = opened.captured(1).toLongLong();
        QThread::msleep(300);
        app.keys.type(barcode);
        app.keys.key("Return");
        const auto scanned = app.out.waitForMatch(line, 20000);
        ASSERT_TRUE(scanned.hasMatch()) << app.out.all().toStdString();
        ASSERT_EQ(scanned.captured(2), QStringLiteral("1"));
        // The program dies with the sale open, once the line is committed (the totals are
        // reported inside the line's transaction).
        QThread::msleep(1500);
        app.running.process.kill();
        app.running.process.waitForFinished(10000);
    }
    // What the card payment had written before the program died: 100,000 rials taken off the
    // card, pending, and the payment line not yet written.
    const QString station = SqliteValue(yearFile, QStringLiteral("SELECT Ch_Code FROM Cash "
                                                                 "ORDER BY Ch_Id LIMIT 1"));
    ASSERT_FALSE(station.isEmpty());
    const QString written = SqliteScript(
        yearFile,
        {QStringLiteral("INSERT INTO GCard (CardSN, CardType, LastStatus, LastValue) VALUES "
                        "('9000001', 'CR', 'A', 400000)"),
         QStringLiteral("INSERT INTO GCard_TAction (CardSN, TA_ActionKind, TA_ActionType, "
                        "TA_Date, TA_Value, AftCardValue, TA_IsCommit, TA_IsCancel) VALUES "
                        "('9000001', 'F', 'C', CURRENT_TIMESTAMP, 100000, 400000, 0, 0)"),
         QStringLiteral("INSERT INTO GCard_TActionStation (TA_NU, Ch_Code) SELECT MAX(TA_NU), ? "
                        "FROM GCard_TAction")},
        {station});
    ASSERT_FALSE(written.startsWith(u"error")) << written.toStdString();

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    const XKeys& keys = app.keys;
    ProgramOutput& out = app.out;
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT CAST(LastValue AS INTEGER) FROM "
                                                   "GCard WHERE CardSN = '9000001'")),
              QStringLiteral("500000"))
        << "the pending deduction of the dead sale went back to the card";
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT TA_IsCancel FROM GCard_TAction WHERE "
                                                   "CardSN = '9000001'")),
              QStringLiteral("1"));

    keys.key("ctrl+f");
    const auto fresh = out.waitForMatch(line, 30000);
    ASSERT_TRUE(fresh.hasMatch()) << out.all().toStdString();
    const qlonglong freshId = fresh.captured(1).toLongLong();
    EXPECT_NE(freshId, killed);
    QThread::msleep(300);
    keys.key("ctrl+n");
    const QString picker = waitForWindow(QStringLiteral("انتخاب فاکتورهاي ناتمام"), env, 20000);
    ASSERT_FALSE(picker.isEmpty()) << "no picker\n" << out.all().toStdString();
    keys.focus(picker);
    QThread::msleep(500);
    recoveryShot(env, "picker");
    keys.key("Return"); // picks the current (only) unfinished invoice
    // The window shows the picked invoice with its line, then says it was brought over.
    const auto adopted = out.waitForMatch(line, 20000);
    ASSERT_TRUE(adopted.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(adopted.captured(1).toLongLong(), killed);
    EXPECT_EQ(adopted.captured(2), QStringLiteral("1"));
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("invoice %1 recalled").arg(killed), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    recoveryShot(env, "recalled-message");
    keys.key("Return"); // the message
    QThread::msleep(800);
    recoveryShot(env, "recalled-sale");
    // The empty invoice the window had made gave way.
    EXPECT_EQ(out.all().count(QStringLiteral("invoice %1 deleted").arg(freshId)), 1)
        << out.all().toStdString();
}
