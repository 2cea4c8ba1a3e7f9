// The real program on a real X display after set-up by tavrik-admin alone, with no SQL run by
// hand: the README's new station and cashier, run as written (with this computer's name for
// the till and the test's print queue for its printer), end in that cashier's login and an
// invoice whose receipt prints; and the fresh demo, its printer set by edit-station, takes a
// scale label and a term cheque and prints the receipt. TAVRIK_TEST_SHOTS names a folder for
// screenshots of the steps.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"
#include "tests/tools/ReadmeRecipe.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace tavrik::test;
using namespace tavrik::test::x;

namespace {

QString thisHost()
{
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buf);
}

struct AdminRun
{
    int exit = -1;
    QString err;
};

AdminRun admin(QStringList args, const QString& data, const QProcessEnvironment& env)
{
    args << QStringLiteral("--data") << data;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), args);
    if (!p.waitForFinished(120000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

void shot(const QProcessEnvironment& env, const char* name)
{
    Screenshot(env, QString::fromLatin1(name));
}

QString yearFileIn(const QString& data)
{
    for (const QString& f : QDir(data).entryList({QStringLiteral("Tavrik_*.db")}))
        return QDir(data).filePath(f);
    return {};
}

// Logs in at the login window of `running` (started once more when it could not open its
// display); empty on success, else what went wrong. The status bar the main window reports goes
// to `status`.
QString logIn(RunningProgram& running, const XKeys& keys, ProgramOutput& out, const QString& user,
              const QString& password, QString* status)
{
    QString why;
    const QString login = LoginWindowOf(running, out, keys, &why);
    if (login.isEmpty())
        return why;
    keys.focus(login);
    keys.type(user);
    keys.key("Return");
    keys.type(password);
    keys.key("Return");
    const auto bar = out.waitForMatch(QStringLiteral("status bar:([^\\n]*)"), 30000);
    if (!bar.hasMatch())
        return QStringLiteral("the cashier was not logged in\n") + out.all();
    *status = bar.captured(1);
    const QString main = waitForWindow(QStringLiteral("4.0.4.6"), keys.env, 10000);
    if (main.isEmpty())
        return QStringLiteral("no main window\n") + out.all();
    keys.focus(main);
    return {};
}

const QString kInvoiceLine =
    QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
const QString kFigures =
    QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) remainder (-?\\d+)");

// F5 in the payment window confirms; the issue's message is answered. The stored number.
QString confirmAndIssue(const XKeys& keys, ProgramOutput& out, qint64 pid)
{
    keys.key("F5");
    if (!out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        return {};
    QThread::msleep(1000);
    keys.focusNewest(pid);
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    return issued.hasMatch() ? issued.captured(1) : QString();
}

QStringList receipts(const QString& pdfDir)
{
    return QDir(pdfDir).entryList({QStringLiteral("*Retail_*.pdf")}, QDir::Files);
}

// A new receipt of invoice `rNu` on the test queue's output (which other tests share), removed
// once found.
bool receiptPrinted(const QString& pdfDir, const QString& rNu, const QStringList& before,
                    const QDateTime& since)
{
    const QString pdf = NewReceiptPdf(pdfDir, rNu, before, since);
    if (pdf.isEmpty())
        return false;
    QFile::remove(pdf);
    return true;
}

// A customer display on a pseudo-terminal: the program writes to `device`, the test reads.
struct DisplayPty
{
    int master = -1, slave = -1;
    QString device;
    DisplayPty()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        device = QString::fromLocal8Bit(name);
    }
    ~DisplayPty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    QByteArray received()
    {
        QByteArray got;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                return got;
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return got;
            got.append(buf, int(n));
        }
    }
};

} // namespace

TEST(AdminRecipesOnX, TheReadmesNewCashierLogsInAndIssuesAnInvoiceWithItsReceipt)
{
    const QString printer = qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER");
    const QString pdfDir = qEnvironmentVariable("TAVRIK_TEST_CUPS_OUT");
    if (printer.isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    const QString host = thisHost();
    ASSERT_FALSE(host.isEmpty());
    const QList<QStringList> recipe =
        Substituted(Substituted(ReadmeAdminCommands(ReadmePath(), kNewStationRecipe),
                                QStringLiteral("till-2"), host),
                    QStringLiteral("Receipts"), printer);
    ASSERT_GE(recipe.size(), 5) << "no set-up sequence in the README";
    TAVRIK_START_X_DISPLAY(x);
    QTemporaryDir dir;
    QProcessEnvironment env = programEnvironment(
        dir.path(), x.display,
        QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;tavrik.payment.info="
                       "true"));
    env.insert(QStringLiteral("TAVRIK_CASHIER_PASSWORD"), QStringLiteral("ali-pw-7"));
    const QString data = dir.filePath(QStringLiteral("data"));
    // The demo's own station goes to another computer: this one is the README's new till.
    AdminRun r =
        admin({QStringLiteral("demo"), QStringLiteral("--station-host"), QStringLiteral("demo-pc")},
              data, env);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    for (const QStringList& command : recipe) {
        r = admin(command, data, env);
        ASSERT_EQ(r.exit, 0) << command.join(u' ').toStdString() << ": " << r.err.toStdString();
    }
    env.remove(QStringLiteral("TAVRIK_CASHIER_PASSWORD"));
    // The settings file scripts/run writes, with the till's display port COM2 mapped to the
    // test's display.
    DisplayPty display;
    ASSERT_FALSE(display.device.isEmpty());
    {
        QFile ini(QDir(data).filePath(QStringLiteral("tavrik.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Server]\nEngine=sqlite\nDataFolder=.\nServerName=.\\TAVRIK\nServerKind=2000\n"
                  "Authentication=auWindows\n\n[Installation]\nRole=SingleUser\nBusinessKind=8\n\n"
                  "[SerialPorts]\nCOM2=" +
                  display.device.toLocal8Bit() + "\n");
    }
    const QString yearFile = yearFileIn(data);
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 10000, 5);
    ASSERT_EQ(goods.size(), 1);
    // Without prices of its own to pick from, the scan adds it straight away.
    DropOwnPrices(yearFile, goods.first());

    const QStringList before = receipts(pdfDir);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
    RunningProgram running(env);
    ASSERT_TRUE(running.process.waitForStarted(10000));
    ProgramOutput out(running.process);
    const XKeys keys{env, 150};
    QString status;
    const QString failed =
        logIn(running, keys, out, QStringLiteral("ali"), QStringLiteral("ali-pw-7"), &status);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("رضایی")) &&
                status.contains(QStringLiteral("صندوق دو")))
        << status.toStdString();
    shot(env, "recipe-1-main-window-of-ali");

    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(kInvoiceLine, 30000).hasMatch()) << out.all().toStdString();
    QThread::msleep(300);
    keys.type(goods.first());
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000).hasMatch())
        << out.all().toStdString();
    shot(env, "recipe-2-sale-window");
    // The display behind COM2 shows the total.
    EXPECT_TRUE(display.received().contains("Tot :")) << display.device.toStdString();
    keys.key("F5");
    const auto figures = out.waitForMatch(kFigures, 20000);
    ASSERT_TRUE(figures.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(figures.captured(4), QStringLiteral("0"));
    QThread::msleep(500);
    shot(env, "recipe-3-payment-window");
    const QString rNu = confirmAndIssue(keys, out, running.process.processId());
    ASSERT_FALSE(rNu.isEmpty()) << out.all().toStdString();

    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT Cashier_Code || '@' || Cash_Code FROM H_Retail "
                                        "WHERE R_Nu = ?"),
                         {rNu}),
              QStringList{QStringLiteral("07@02")});
    EXPECT_TRUE(receiptPrinted(pdfDir, rNu, before, since))
        << "no receipt in " << pdfDir.toStdString();
}

TEST(AdminRecipesOnX, AFreshDemoTakesAScaleLabelAndATermChequeAndPrintsTheReceipt)
{
    const QString printer = qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER");
    const QString pdfDir = qEnvironmentVariable("TAVRIK_TEST_CUPS_OUT");
    if (printer.isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(
        x.display,
        QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;tavrik.payment.info="
                       "true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const AdminRun r = admin({QStringLiteral("edit-station"), QStringLiteral("--code"),
                              QStringLiteral("01"), QStringLiteral("--printer1"), printer},
                             demo.dir.filePath(QStringLiteral("data")), demo.env);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();

    const QStringList before = receipts(pdfDir);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(kInvoiceLine, 30000).hasMatch()) << out.all().toStdString();
    QThread::msleep(300);
    // The label of 1.250 kg of the weighed goods 0006, as the README writes it.
    keys.type(QStringLiteral("2100006012505"));
    keys.key("Return");
    const auto scanned = out.waitForMatch(kInvoiceLine, 20000);
    ASSERT_TRUE(scanned.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(scanned.captured(2), QStringLiteral("1"));
    EXPECT_EQ(scanned.captured(3), QStringLiteral("1.25"));
    shot(demo.env, "demo-1-scale-label");

    keys.key("F5");
    const auto opened = out.waitForMatch(kFigures, 20000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    const qlonglong payable = opened.captured(1).toLongLong();
    ASSERT_GE(payable, 10000);
    QThread::msleep(500);

    // F7: a term cheque for a quarter, to the demo's received-cheques account.
    const qlonglong cheque = payable / 4;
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
    keys.key("Return"); // the description the dialog wrote: saved
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("cheque saved 1 %1").arg(cheque), 20000).hasMatch())
        << out.all().toStdString();
    shot(demo.env, "demo-2-term-cheque");
    keys.key("Escape");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %1 cheques %2 remainder -%2")
                                     .arg(payable)
                                     .arg(cheque),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(QString::number(payable - cheque));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable %1 paid %2 cheques %3 remainder 0")
                                     .arg(payable)
                                     .arg(payable - cheque)
                                     .arg(cheque),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    shot(demo.env, "demo-3-payment");
    const QString rNu = confirmAndIssue(keys, out, app.running.process.processId());
    ASSERT_FALSE(rNu.isEmpty()) << out.all().toStdString();

    EXPECT_EQ(SqliteRows(demo.yearFile,
                         QStringLiteral("SELECT K_Code || ':' || K_Qty1 FROM D_Retail WHERE R_Nu "
                                        "= ?"),
                         {rNu}),
              QStringList{QStringLiteral("0006:1.25")});
    EXPECT_EQ(SqliteRows(demo.yearFile,
                         QStringLiteral("SELECT PV_DtAcc || ':' || CAST(PV_Price AS INTEGER) FROM "
                                        "Pos_Vajh WHERE PV_kind = 1 AND R_Id = ?"),
                         {rNu}),
              QStringList{QStringLiteral("1106:%1").arg(cheque)});
    EXPECT_TRUE(receiptPrinted(pdfDir, rNu, before, since))
        << "no receipt in " << pdfDir.toStdString();
}
