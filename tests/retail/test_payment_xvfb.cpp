// The real program on a real X display, by keyboard alone: the demo cashier scans a goods item,
// opens the payment window, takes a term cheque for a quarter of the invoice, spreads the rest
// over two cash boxes with 1,000 rials too much in the store's cash box, confirms and gives the
// change back. The payment window reports its figures (tavrik.payment), which is how the test
// follows the remainder; the lines written are read from the payment's store at the end.
#include "tests/app/DemoOnX.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(PaymentOnX, ChequeAndTwoCashBoxesWithChangeByKeyboard)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(
        x.display,
        QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;tavrik.payment.info="
                       "true;tavrik.focus.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // The anonymous buyer's name and mobile are kept with the invoice.
    QString said;
    ASSERT_TRUE(demo.admin({QStringLiteral("keep-buyer-mobiles"), QStringLiteral("on")}, &said))
        << said.toStdString();
    // The store's received-cheques account and a second cash box.
    SqliteRows(yearFile, QStringLiteral("UPDATE Options_Store SET D_cheqe = '1103'"));
    SqliteRows(yearFile,
               QStringLiteral("INSERT INTO CashSandogh (Cs_AccCode, Cs_Alias, Cs_IsActive) "
                              "VALUES ('1102', 'Bank', 1)"));
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 10000);
    ASSERT_EQ(goods.size(), 1) << "the demo station has no plain goods in its warehouse";
    const QString barcode = goods.first();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(barcode).hasMatch());
    // Without prices of its own to pick from, the scan adds it straight away.
    DropOwnPrices(yearFile, barcode);

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    const QString invoiceLine = QStringLiteral("invoice (\\d+) items (\\d+)");
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(invoiceLine, 30000).hasMatch()) << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    const auto scanned = out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000);
    ASSERT_TRUE(scanned.hasMatch()) << out.all().toStdString();

    // The anonymous buyer's mobile, its box reached by Tab from the scan box.
    const QString mobile = QStringLiteral("09121234567");
    bool atMobile = false;
    for (int i = 0; i < 30 && !atMobile; ++i) {
        keys.key("Tab");
        QThread::msleep(150);
        atMobile = out.focus().endsWith(QStringLiteral("/Lb_GMobile"));
    }
    ASSERT_TRUE(atMobile) << out.all().toStdString();
    keys.type(mobile);
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("payment-mobile"));

    // The payment window: no additions in the demo, so the cash row holds the payable.
    const QString figures =
        QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) remainder (-?\\d+)");
    keys.key("F6");
    const auto opened = out.waitForMatch(figures, 20000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    const qlonglong payable = opened.captured(1).toLongLong();
    ASSERT_GE(payable, 10000);
    EXPECT_EQ(opened.captured(2).toLongLong(), payable);
    EXPECT_EQ(opened.captured(4), QStringLiteral("0"));
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("payment-window"));

    // F7: one term cheque of a quarter of the payable.
    const qlonglong cheque = payable / 4, second = payable / 4;
    const qlonglong cash = payable - cheque - second + 1000;
    keys.key("F7");
    QThread::msleep(800);
    keys.type(QStringLiteral("5001"));
    keys.key("Return");
    keys.type(QString::number(cheque));
    keys.key("Return");
    keys.key("Return"); // today's due date
    keys.key("Down");   // the first bank of the list
    keys.key("Return");
    keys.key("Return"); // no endorser
    keys.type(QStringLiteral("12345"));
    keys.key("Return");
    Screenshot(env, QStringLiteral("payment-cheque"));
    keys.key("Return"); // the description the dialog wrote: saved
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("cheque saved 1 %1").arg(cheque), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("Escape");
    const auto afterCheque = out.waitForMatch(
        QStringLiteral("payable %1 paid %1 cheques %2 remainder -%2").arg(payable).arg(cheque),
        20000);
    ASSERT_TRUE(afterCheque.hasMatch()) << out.all().toStdString();

    // The two cash boxes, the first 1,000 rials over; Enter on the last row reaches confirm.
    QThread::msleep(300);
    keys.type(QString::number(cash));
    keys.key("Return");
    keys.type(QString::number(second));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %2 cheques %3 remainder -1000")
                                     .arg(payable)
                                     .arg(cash + second)
                                     .arg(cheque),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    keys.key("F5");
    QThread::msleep(800);
    keys.focusNewest(program.processId()); // the change question
    keys.key("Return");                    // Yes
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_TRUE(out.all().contains(QStringLiteral("payable %1 paid %2 cheques %3 remainder 0")
                                       .arg(payable)
                                       .arg(cash + second - 1000)
                                       .arg(cheque)));

    // What was written, in the payment's store (the local scratch database of the demo).
    QString store = yearFile;
    QDirIterator it(demo.dir.path(), {QStringLiteral("TmpDB*.db")}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (it.hasNext())
        store = it.next();
    const QStringList lines =
        SqliteRows(store, QStringLiteral("SELECT V_kind, Dt_Acc, CAST(V_Price AS INTEGER) FROM "
                                         "TmpDVajh ORDER BY V_kind, Dt_Acc"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("0:1101:%1").arg(cash - 1000),
                                  QStringLiteral("0:1102:%1").arg(second),
                                  QStringLiteral("1:1103:%1").arg(cheque)}))
        << store.toStdString();

    // Issued: the buyer's mobile and the cheque's number, bank and account stay with it.
    QThread::msleep(500);
    keys.focusNewest(program.processId()); // the message
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT B_Mobile FROM H_Retail WHERE R_Nu = ?"),
                          {rNu}),
              mobile);
    const QStringList cheques =
        SqliteRows(yearFile,
                   QStringLiteral("SELECT PV_Serial, PV_Jary, CASE WHEN PV_Place <> '' THEN 1 "
                                  "ELSE 0 END FROM Pos_Vajh WHERE R_Id = ? AND PV_kind = 1"),
                   {rNu});
    EXPECT_EQ(cheques, QStringList{QStringLiteral("5001:12345:1")});
}
