// The real program on a real X display, by keyboard alone, on the demo set up by the README's
// tavrik-admin commands (the loyalty scheme, the customer's points, the station's receipt
// printer on the private CUPS queue): the demo cashier picks the demo customer, who holds
// loyalty points, scans a goods item, opens the payment window with F6 (issue and print), pays
// part in cash, turns 200 points into a discount (F9 to the points box, Up twice, "+" of the
// keypad), takes a term cheque on a bank of the list for the rest (F7), confirms and issues.
// The customer's points are 200 lower, the invoice keeps the points it used, the cheque keeps
// its number, bank and account, and the receipt reaches the queue. Then the same sale is
// returned in full by copy in the sales return and the refund is what the sale was paid.
#include "tests/app/DemoOnX.h"
#include "tests/tools/ReadmeRecipe.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {
void pointsShot(const QProcessEnvironment& env, const char* name)
{
    Screenshot(env, QString::fromLatin1(name));
}
} // namespace

TEST(PointsOnX, PointsAndAChequePayASaleThatIsThenReturnedInFull)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(
        x.display,
        QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;tavrik.payment.info="
                       "true;tavrik.focus.info=true;tavrik.retail.return.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // The README's counter set-up: 100 points give 10,000 rials, the demo customer holds 500.
    const QList<QStringList> recipe =
        tavrik::test::ReadmeAdminCommands(tavrik::test::ReadmePath(), tavrik::test::kCounterRecipe);
    ASSERT_FALSE(recipe.isEmpty()) << "no counter sequence in the README";
    for (const QStringList& cmd : recipe) {
        QString said;
        ASSERT_TRUE(demo.admin(cmd, &said)) << cmd.join(u' ').toStdString() << said.toStdString();
    }
    const QString printer = qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER");
    const QString pdfDir = qEnvironmentVariable("TAVRIK_TEST_CUPS_OUT");
    if (!printer.isEmpty()) {
        QString said;
        ASSERT_TRUE(demo.admin({QStringLiteral("edit-station"), QStringLiteral("--code"),
                                QStringLiteral("01"), QStringLiteral("--printer1"), printer},
                               &said))
            << said.toStdString();
    }
    const QStringList pdfsBefore =
        pdfDir.isEmpty() ? QStringList()
                         : QDir(pdfDir).entryList({QStringLiteral("*Retail_*.pdf")}, QDir::Files);
    const QDateTime printedSince = QDateTime::currentDateTime().addSecs(-1);
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 200000);
    ASSERT_EQ(goods.size(), 1) << "the demo station has no plain goods in its warehouse";
    DropOwnPrices(yearFile, goods.first());

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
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
    ASSERT_GE(payable, 200000);
    QThread::msleep(800);
    // Cash leaves 70,000 unpaid: 20,000 for 200 points, 50,000 for the cheque.
    const qlonglong cheque = 50000, points = 20000, cash = payable - cheque - points;
    keys.type(QString::number(cash));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %2 cheques 0 remainder %3")
                                     .arg(payable)
                                     .arg(cash)
                                     .arg(cheque + points),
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
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %2 cheques 0 remainder %3")
                                     .arg(payable)
                                     .arg(cash)
                                     .arg(cheque),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("points used 200 discount 20000"), 20000))
        << out.all().toStdString();

    // F7: the cheque for the rest, on the first bank of the list, with its account number.
    keys.key("F7");
    QThread::msleep(800);
    keys.type(QStringLiteral("778899"));
    keys.key("Return");
    keys.type(QString::number(cheque));
    keys.key("Return");
    keys.key("Return"); // today's due date
    keys.key("Down");   // the first bank of the list
    keys.key("Return");
    keys.key("Return"); // no endorser
    keys.type(QStringLiteral("0101-55"));
    keys.key("Return");
    pointsShot(env, "points-cheque");
    keys.key("Return"); // the description the dialog wrote: saved
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("cheque saved 1 %1").arg(cheque), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("Escape");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %2 cheques %3 remainder 0")
                                     .arg(payable)
                                     .arg(cash)
                                     .arg(cheque),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    pointsShot(env, "points-payment");
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(1000);
    keys.focusNewest(program.processId()); // the message
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    const qlonglong paid = payable - points;

    EXPECT_EQ(
        SqliteValue(yearFile, QStringLiteral("SELECT LoyaltyScore FROM Guys WHERE Guy_Code = '2'")),
        QStringLiteral("300"));
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT SUsedPoint, CAST(OU_Price AS INTEGER) FROM "
                                        "D_RetailOU WHERE R_Nu = ?"),
                         {rNu}),
              QStringList{QStringLiteral("200:20000")});
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT CAST(Tot_Price AS INTEGER) FROM H_Retail WHERE "
                                         "R_Nu = ?"),
                          {rNu}),
              QString::number(paid));
    const QString bank = SqliteValue(
        yearFile, QStringLiteral("SELECT PV_Place FROM Pos_Vajh WHERE R_Id = ? AND PV_kind = 1"),
        {rNu});
    EXPECT_FALSE(bank.isEmpty());
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT PV_Serial, PV_Jary, CAST(PV_Price AS INTEGER) "
                                        "FROM Pos_Vajh WHERE R_Id = ? AND PV_kind = 1"),
                         {rNu}),
              QStringList{QStringLiteral("778899:0101-55:%1").arg(cheque)});
    if (!printer.isEmpty()) {
        const QString pdf = NewReceiptPdf(pdfDir, rNu, pdfsBefore, printedSince);
        EXPECT_FALSE(pdf.isEmpty()) << "no receipt in " << pdfDir.toStdString();
        if (!pdf.isEmpty())
            QFile::remove(pdf);
    }

    // The same sale comes back whole: Ctrl+Esc closes the empty sale window, the main window's
    // sale panel opens the return, the copy takes the sale and Ctrl+S issues it.
    QThread::msleep(500);
    keys.key("ctrl+Escape");
    QThread::msleep(800);
    keys.focus(app.mainWindow);
    ASSERT_TRUE(tabTo(QStringLiteral("B_Forosh"))) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    ASSERT_TRUE(tabTo(QStringLiteral("B_SodorBFo"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("new return (\\d+) number (\\d+)"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("cxButton1"))) << out.all().toStdString();
    keys.key("space");
    const QString picker = waitForWindow(QStringLiteral("انتخاب فاکتور"), env, 10000);
    ASSERT_FALSE(picker.isEmpty()) << out.all().toStdString();
    keys.focus(picker);
    keys.type(rNu);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("copied invoice %1 into (\\d+)").arg(rNu), 20000)
                    .hasMatch())
        << out.all().toStdString();
    // The copy shows what the sale was paid, the points' deduction taken off.
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("return \\d+ items 1 total %1").arg(paid), 10000)
                    .hasMatch())
        << out.all().toStdString();
    closeMessage();
    pointsShot(env, "points-return");
    // The party is the sale's customer, chosen in the picker (Ctrl+F3) by code.
    keys.focus(app.mainWindow);
    QThread::msleep(300);
    keys.key("ctrl+F3");
    const QString parties = waitForWindow(QStringLiteral("انتخاب طرف حساب"), env, 10000);
    ASSERT_FALSE(parties.isEmpty()) << out.all().toStdString();
    keys.focus(parties);
    PickPartyByCode(keys, QStringLiteral("2"));
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("party 1 (\\S+) (\\S+)"), 10000).hasMatch())
        << out.all().toStdString();
    keys.focus(app.mainWindow);
    QThread::msleep(300);
    keys.key("ctrl+s");
    auto issuing = out.waitForMatch(QStringLiteral("issuing 1 refund (\\w+)"), 5000);
    if (!issuing.hasMatch()) {
        closeMessage(); // a debtor is asked; Enter pays back
        issuing = out.waitForMatch(QStringLiteral("issuing 1 refund (\\w+)"), 10000);
    }
    ASSERT_TRUE(issuing.hasMatch()) << out.all().toStdString();
    QRegularExpressionMatch returned;
    for (int i = 0; i < 4 && !returned.hasMatch(); ++i) {
        closeMessage();
        returned = out.waitForMatch(QStringLiteral("issue 1 effect 0 voucher (\\d+)"), 5000);
    }
    ASSERT_TRUE(returned.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT CAST(H.Tot_Price AS INTEGER), CAST(P.PBV_Price AS "
                                        "INTEGER) FROM H_BFO H JOIN Pos_BVajh P ON P.HBFO_Id = "
                                        "H.Id_BFO WHERE H.Src_R_Nu = ?"),
                         {rNu}),
              QStringList{QStringLiteral("%1:%1").arg(paid)});
}
