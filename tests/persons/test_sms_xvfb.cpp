// The real program on a real X display at 1024x768, by keyboard alone, with a fake SMS web
// service of this test on 127.0.0.1: the demo cashier sells to a person with a mobile while the
// counter's SMS option is on, and the issue queues the invoice's text (BulkSms); then the main
// window's SMS window sends one message, says the sending started, and records the id the fake
// service gave (beyond a double's exact range) once the worker is done. The program reports its
// steps under tavrik.retail, tavrik.persons.sms and tavrik.focus.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/FakeHttpPeer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <gtest/gtest.h>

using namespace tavrik::test::x;
using tavrik::test::FakeHttpPeer;
using tavrik::test::PeerReply;
using tavrik::test::PeerRequest;
using tavrik::test::SoapAnswer;

namespace {

// The fake service on a thread of its own: the test's thread waits on the program's output.
class PeerThread
{
public:
    PeerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_peer = new FakeHttpPeer;
                m_peer->answer = [](const PeerRequest& r) {
                    PeerReply reply;
                    const QByteArray action = r.headers.value("soapaction");
                    reply.body = action.endsWith("getCredit\"")
                                     ? SoapAnswer(QStringLiteral("getCredit"), QStringLiteral("50"))
                                     : SoapAnswer(QStringLiteral("SendSingleSms"),
                                                  QStringLiteral("9007199254740993"));
                    return reply;
                };
                m_port = m_peer->port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~PeerThread()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_peer; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }
    QList<PeerRequest> requests()
    {
        QList<PeerRequest> out;
        QMetaObject::invokeMethod(
            &m_context, [&] { out = m_peer->requests(); }, Qt::BlockingQueuedConnection);
        return out;
    }

private:
    QThread m_thread;
    QObject m_context;
    FakeHttpPeer* m_peer = nullptr;
    quint16 m_port = 0;
};

} // namespace

TEST(SmsOnX, ASaleQueuesItsTextAndTheSmsWindowRecordsTheGatewaysId)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                              "tavrik.payment.info=true;tavrik.focus.info=true;"
                                              "tavrik.persons.sms.info=true;"
                                              "tavrik.persons.sms.window.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    PeerThread peer;
    ASSERT_NE(peer.port(), 0);

    // The SMS settings: the template and the switch, the account, and the installation's
    // addresses with the password in a file of the owner's alone.
    SqliteRows(yearFile, QStringLiteral("UPDATE Options_SMS_AutoSend SET F_Store_AutoSend = 1, "
                                        "F_Store_SmsText = 'Dear {GName} invoice {NuAction} "
                                        "price {Price}{CoName}'"));
    SqliteRows(yearFile, QStringLiteral("DELETE FROM Options_SMS"));
    SqliteRows(yearFile, QStringLiteral("INSERT INTO Options_SMS (R_ID, SendKind, G_UserName, "
                                        "G_PhoneNum, GetWayName) VALUES (1, 'Getway', 'demo', "
                                        "'30001234', 'QuorvantSms')"));
    const QString code = SqliteValue(
        yearFile, QStringLiteral("SELECT Guy_Code FROM Guys WHERE Guy_Code NOT IN (SELECT "
                                 "COALESCE(Defult_G_Code, '') FROM Cash) AND Guy_Code IN (SELECT "
                                 "G_Code FROM Guys_Acc) ORDER BY Guy_Code LIMIT 1"));
    ASSERT_FALSE(code.isEmpty()) << "no demo person";
    SqliteRows(yearFile,
               QStringLiteral("UPDATE Guys SET Mobile = '09121234567' WHERE Guy_Code = ?"), {code});
    const QString data = demo.dir.filePath(QStringLiteral("data"));
    const QString passFile = QDir(data).filePath(QStringLiteral("sms.pass"));
    {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("demo-secret\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(QDir(data).filePath(QStringLiteral("tavrik.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        QTextStream(&ini) << "[Server]\nEngine=sqlite\nDataFolder=.\nServerName=.\\TAVRIK\n"
                             "ServerKind=2000\nAuthentication=auWindows\n\n[Installation]\n"
                             "Role=SingleUser\nBusinessKind=8\n\n[Sms]\nServiceUrl=http://"
                             "127.0.0.1:"
                          << peer.port()
                          << "\nServiceNamespace=http://tempuri.org/\nAllowPlainHttp=1\n"
                             "TimeoutMs=5000\nPasswordFile="
                          << passFile << "\n";
        ini.close();
        ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString granted = run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
                                {QStringLiteral("grant-rights"), QStringLiteral("--data"), data,
                                 QStringLiteral("--group"), QStringLiteral("1"),
                                 QStringLiteral("--right"), QStringLiteral("FSendSms")},
                                demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 10000);
    ASSERT_EQ(goods.size(), 1) << "the demo station has no plain goods in its warehouse";
    DropOwnPrices(yearFile, goods.first());

    DemoProgram app(demo.env, 120);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = program.processId();
    Shots shots(demo.env);

    // The sale: F1 takes the person, the goods is scanned, F7 issues without a receipt and F5
    // confirms the payment in cash.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    // F1: the account-party picker takes the person by its code.
    ASSERT_TRUE(ChooseCounterCustomer(keys, out, pid, app.mainWindow, code))
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(goods.first());
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("F7");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) "
                                                "remainder 0"),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("F5");
    ASSERT_TRUE(out.waitFor(QStringLiteral("payment confirmed"), 20000)) << out.all().toStdString();
    // The message, answered once it shows.
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    // The text is queued before the window reports the stored invoice.
    ASSERT_TRUE(out.waitFor(QStringLiteral("queued an automatic message of kind 2"), 20000))
        << out.all().toStdString();
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    const QStringList queued = SqliteRows(
        yearFile, QStringLiteral("SELECT To_Number, SMS_Text, SentDate IS NULL FROM BulkSms"));
    ASSERT_EQ(queued.size(), 1) << queued.join(u'\n').toStdString();
    EXPECT_TRUE(queued[0].startsWith(QStringLiteral("09121234567:Dear ")))
        << queued[0].toStdString();
    EXPECT_TRUE(queued[0].contains(QStringLiteral(" invoice %1 price ").arg(rNu)))
        << queued[0].toStdString();
    EXPECT_TRUE(queued[0].endsWith(QStringLiteral(":1"))) << queued[0].toStdString();
    EXPECT_TRUE(peer.requests().isEmpty()) << "a queued text reaches no gateway";

    // The SMS window from the main window's extra tiles, the sale window closed (Ctrl+Esc).
    QThread::msleep(500);
    keys.key("ctrl+Escape");
    QThread::msleep(1000);
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Options"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_SendSms"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSendSms/Ed_Mobile"))) << out.all().toStdString();
    keys.type(QStringLiteral("09121234567"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSendSms/Memo_Text"))) << out.all().toStdString();
    keys.type(QStringLiteral("Your balance is 0"));
    shots.take(QStringLiteral("sms-window"));
    keys.key("F2");
    ASSERT_TRUE(out.waitFor(QStringLiteral("single message started"), 20000))
        << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("sent and recorded id 9007199254740993"), 30000))
        << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("sms-sent"));
    EXPECT_EQ(
        SqliteRows(yearFile, QStringLiteral("SELECT PhoneNum, SmsText, DeliveryCode FROM SendSms")),
        QStringList{QStringLiteral("09121234567:Your balance is 0:9007199254740993")});
    const QList<PeerRequest> requests = peer.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].body.contains("<Pass>demo-secret</Pass>"));
    EXPECT_TRUE(requests[1].body.contains("<MobileNumber>09121234567</MobileNumber>"));
    EXPECT_TRUE(requests[1].body.contains("<SenderNumber>30001234</SenderNumber>"));
    // The password reaches no log.
    EXPECT_FALSE(out.all().contains(QStringLiteral("demo-secret")));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_SendSms"))) << out.all().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
}
