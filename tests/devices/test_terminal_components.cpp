// The component families: the calls each driver makes in their order, what it reads back, and
// the refusals that create no component.

#include "devices/terminals/TaggedFields.h"
#include "devices/terminals/TerminalComponents.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;

namespace {

// One log for every fake component: "Object.Method(args)".
struct CallLog
{
    // Fakes from one factory append to this one list, so the order of calls can be checked even
    // across two objects, as with the DualCom connection and payment.
    QStringList calls;
    void add(const QString& s) { calls << s; }
};

struct FakePos2Pc : IPOS2PC
{
    // A reference to the factory's log, not a copy: entries stay readable after the component is
    // destroyed, but the factory must outlive the component.
    CallLog& log;
    int result;
    FakePos2Pc(CallLog& l, int r) : log(l), result(r) {}
    int SendToPOS(const QString& a, const QString& b, const QString& c, const QString& d,
                  const QString& e, QString& ok) override
    {
        // The method name comes first and the arguments follow in call order, joined with '|'. The
        // expected strings in the tests must be written the same way.
        log.add(QStringList{QStringLiteral("SendToPOS"), a, b, c, d, e}.join(u'|'));
        // The reference is handed out whatever the result is, so a refused payment also comes back
        // with REF-9.
        ok = QStringLiteral("REF-9");
        return result;
    }
};

// The two output strings are unnamed and left untouched, so the driver keeps whatever it passed
// in; only the returned number tells success from failure.
struct FakePax : IPAX
{
    CallLog& log;
    int result;
    FakePax(CallLog& l, int r) : log(l), result(r) {}
    int SendToCityPOS(const QString& a, const QString& b, const QString& c, const QString& d,
                      const QString& e, QString&, QString&) override
    {
        log.add(QStringList{QStringLiteral("SendToCityPOS"), a, b, c, d, e}.join(u'|'));
        return result;
    }
};

struct FakePcPos : IPCPos
{
    CallLog& log;
    PaymentResult result;
    FakePcPos(CallLog& l, PaymentResult r) : log(l), result(std::move(r)) {}
    void InitLAN(const QString& ip, int port) override
    {
        log.add(QStringLiteral("InitLAN|%1|%2").arg(ip).arg(port));
    }
    void setTimeOutPerTransaction(int ms) override
    {
        log.add(QStringLiteral("TimeOutPerTransaction|%1").arg(ms));
    }
    PaymentResult DoSyncPayment(const QString& a, const QString& t, const QString& i,
                                const QDateTime& d) override
    {
        // The time is logged in ISO form, so 20 March 2024 at 10:00 reads 2024-03-20T10:00:00
        // whatever the locale of the machine.
        log.add(QStringList{QStringLiteral("DoSyncPayment"), a, t, i, d.toString(Qt::ISODate)}.join(
            u'|'));
        return result;
    }
};

struct FakeXml : IXmlTerminalObject
{
    CallLog& log;
    QString answer;
    FakeXml(CallLog& l, QString a) : log(l), answer(std::move(a)) {}
    void Configure(const QString& s, const QString& a, const QString& t, const QString& addr, int x,
                   int y) override
    {
        // The four strings are substituted in a single arg call; x and y then fill the lowest
        // markers left, %5 and %6.
        log.add(QStringLiteral("Configure|%1|%2|%3|%4|%5|%6").arg(s, a, t, addr).arg(x).arg(y));
    }
    QString Sale(const QString& amount) override
    {
        log.add(QStringLiteral("Sale|") + amount);
        return answer;
    }
};

struct FakeDualConnection : IDualComConnection
{
    CallLog& log;
    explicit FakeDualConnection(CallLog& l) : log(l) {}
    void SetPort(int p) override { log.add(QStringLiteral("SetPort|%1").arg(p)); }
    void SetAddress(const QString& a) override { log.add(QStringLiteral("SetAddress|") + a); }
    void Open(int m) override { log.add(QStringLiteral("Open|%1").arg(m)); }
};

struct FakeDualPayment : IDualComPayment
{
    CallLog& log;
    QByteArray code;
    FakeDualPayment(CallLog& l, QByteArray c) : log(l), code(std::move(c)) {}
    void SetRequest(const DualComRequest& r) override
    {
        // Of the whole request only the amount is logged. A change in another field of
        // DualComRequest would not show in these tests.
        log.add(QStringLiteral("SetRequest|") + QString::fromLatin1(r.amount));
    }
    void Send(int mode, int& status) override
    {
        log.add(QStringLiteral("Send|%1").arg(mode));
        // The status is 0 on every send, so the outcome can vary only through the response code
        // that GetResponse fills in.
        status = 0;
    }
    void GetResponse(DualComResponse& r) override
    {
        log.add(QStringLiteral("GetResponse"));
        // Only responseCode is written, and it is written afresh on each call, so a driver that
        // reads the response twice gets the same code both times.
        r.responseCode = code;
    }
};

// Message and detail are fixed whatever the code is; it is up to the driver to use them only for a
// refusal. Reads of the result are not logged.
struct FakeActivexResult : IPcPosActivexResult
{
    QString code;
    explicit FakeActivexResult(QString c) : code(std::move(c)) {}
    QString ResponseCode() override { return code; }
    QString ResponseMessage() override { return QStringLiteral("declined"); }
    QString ResponseDetail() override { return QStringLiteral("insufficient"); }
};

struct FakeActivex : IPcPosActivex
{
    CallLog& log;
    QString code;
    FakeActivex(CallLog& l, QString c) : log(l), code(std::move(c)) {}
    void Initialize() override { log.add(QStringLiteral("Initialize")); }
    void SetConnectionType(int t) override { log.add(QStringLiteral("ConnectionType|%1").arg(t)); }
    void SetIpAddress(const QString& a) override { log.add(QStringLiteral("IpAddress|") + a); }
    void SetPort(int p) override { log.add(QStringLiteral("Port|%1").arg(p)); }
    void SetConnectionTimeouts(const QString& t) override
    {
        log.add(QStringLiteral("ConnectionTimeouts|") + t);
    }
    void SetTransactionTimeouts(const QString& t) override
    {
        log.add(QStringLiteral("TransactionTimeouts|") + t);
    }
    void SetAmount(const QString& a) override { log.add(QStringLiteral("Amount|") + a); }
    std::unique_ptr<IPcPosActivexResult> Sale() override
    {
        log.add(QStringLiteral("Sale"));
        return std::make_unique<FakeActivexResult>(code);
    }
};

// Hands the drivers fakes wired to one log. Each create method counts the component and gives it
// the answer stored at that moment, so a test must set the answer fields before it calls the
// driver.
struct RecordingFactory : TerminalComponentFactory
{
    CallLog log;
    // Counts components of all families together and is not reset by the factory. Zero after a
    // call therefore proves that the driver refused before it asked for a component.
    int created = 0;
    // Shared by the Pos2Pc and Pax fakes, which read success differently: the tests below use 100
    // for the first and 1 for the second.
    int result = 0;
    PaymentResult pcPosResult;
    QString xmlAnswer;
    QByteArray dualCode;
    QString activexCode;
    std::unique_ptr<IPOS2PC> createPos2Pc() override
    {
        ++created;
        return std::make_unique<FakePos2Pc>(log, result);
    }
    std::unique_ptr<IPAX> createPax() override
    {
        ++created;
        return std::make_unique<FakePax>(log, result);
    }
    std::unique_ptr<IPCPos> createPcPos() override
    {
        ++created;
        return std::make_unique<FakePcPos>(log, pcPosResult);
    }
    std::unique_ptr<IXmlTerminalObject> createXmlTerminal() override
    {
        ++created;
        return std::make_unique<FakeXml>(log, xmlAnswer);
    }
    std::unique_ptr<IDualComConnection> createDualComConnection() override
    {
        ++created;
        return std::make_unique<FakeDualConnection>(log);
    }
    std::unique_ptr<IDualComPayment> createDualComPayment() override
    {
        ++created;
        return std::make_unique<FakeDualPayment>(log, dualCode);
    }
    std::unique_ptr<IPcPosActivex> createPcPosActivex() override
    {
        ++created;
        return std::make_unique<FakeActivex>(log, activexCode);
    }
};

// A valid payment of 150000 rials. Only portKind follows the argument: portKindText stays "LAN"
// even for lanCall(PortKind::Serial), so the refusals tested with it must come from the kind and
// not from the text.
TerminalCall lanCall(PortKind kind = PortKind::Network)
{
    TerminalCall c;
    c.portKind = kind;
    c.portKindText = QStringLiteral("LAN");
    c.address = QStringLiteral("10.1.1.7");
    c.port = 17000;
    c.amount = Currency::fromRials(150000);
    return c;
}

const XmlTerminalIds kIds{QStringLiteral("SN1"), QStringLiteral("AC1"), QStringLiteral("TR1")};

} // namespace

// GoogleTest builds a new fixture for each test, so the log, the counter and the collected texts
// start empty in every one. Within a test they pile up until they are cleared.
class TerminalComponents : public ::testing::Test
{
protected:
    tavrik::test::ScriptedAnswerer answers;
    RecordingFactory f;
};

TEST_F(TerminalComponents, Pos2PcApprovesOnlyOn100AndMarksTheRow)
{
    f.result = 100;
    TerminalResult r = PayViaPos2Pc(f, lanCall());
    // The connection is given as "tcp/ip" and not as the call's text "LAN". The port 17000 is not
    // passed on, and the amount is plain digits in rials.
    EXPECT_EQ(f.log.calls,
              QStringList{QStringLiteral(
                  "SendToPOS|tcp/ip|10.1.1.7|123|150000|Quorvant, Whatever You want")});
    EXPECT_TRUE(r.markRow);
    EXPECT_TRUE(r.approved);
    EXPECT_EQ(r.receipt.referenceNumber, u"REF-9");
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("تراکنش با موفقيت انجام شد")});

    // Without this the texts of the first payment would still be in the list, and the comparison
    // below would find two entries.
    answers.clear();
    // One above the approving code: a driver that tested for 100 or more instead of exactly 100
    // would fail here.
    f.result = 101;
    r = PayViaPos2Pc(f, lanCall());
    EXPECT_FALSE(r.markRow);
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("خطا در تراکنش")});
}

TEST_F(TerminalComponents, SerialAndUsbAreRefusedWithoutAComponent)
{
    struct Case
    {
        // A plain function pointer, so every driver in the table needs this same signature.
        TerminalResult (*driver)(TerminalComponentFactory&, const TerminalCall&);
        PortKind kind;
        // Null means that the driver must stay silent, as Pos2Pc does for PortKind::None.
        const char16_t* message;
    };
    // This driver takes the payment time as a third argument. The lambda captures nothing, so it
    // converts to the pointer type in Case; the empty time does not matter because no payment is
    // reached.
    auto ap = [](TerminalComponentFactory& fac, const TerminalCall& c) {
        return PayViaPcPosInterface(fac, c, QDateTime());
    };
    const Case cases[] = {
        {&PayViaPos2Pc, PortKind::Serial, u"برای دستگاه ملت ارتباط COM پشتیبانی نمی گردد"},
        {&PayViaPos2Pc, PortKind::Usb, u"برای دستگاه ملت ارتباط USB پشتیبانی نمی گردد"},
        {&PayViaPaxTerminal, PortKind::Serial, u"برای دستگاه شهر ارتباط COM پشتیبانی نمی گردد"},
        {&PayViaPaxTerminal, PortKind::Usb, u"برای دستگاه شهر ارتباط USB پشتیبانی نمی گردد"},
        {ap, PortKind::Serial, u"برای دستگاه آسان پرداخت ارتباط COM پشتیبانی نمی گردد"},
        {ap, PortKind::Usb, u"برای دستگاه آسان پرداخت ارتباط USB پشتیبانی نمی گردد"},
        {&PayViaPos2Pc, PortKind::None, nullptr},
    };
    for (const Case& c : cases) {
        answers.clear();
        c.driver(f, lanCall(c.kind));
        // The counter runs on through the loop, so a component created in one case also fails the
        // cases after it.
        EXPECT_EQ(f.created, 0);
        EXPECT_EQ(answers.texts(),
                  c.message ? QStringList{QString::fromUtf16(c.message)} : QStringList{});
    }
}

TEST_F(TerminalComponents, PaxAndPcPosCallsAndAnswers)
{
    // Pax reports success with 1, and the success text is expected for it below.
    f.result = 1;
    PayViaPaxTerminal(f, lanCall());
    // Code 7 is not an approval, and the component's own text must reach the user unchanged.
    f.pcPosResult = {7, QStringLiteral("کارت نامعتبر")};
    // A fixed time instead of the clock makes the last log entry predictable.
    const QDateTime now(QDate(2024, 3, 20), QTime(10, 0));
    const TerminalResult ap = PayViaPcPosInterface(f, lanCall(), now);
    EXPECT_FALSE(ap.approved);
    // Both drivers write to the same log, Pax first. Pax passes the text "LAN" where Pos2Pc gave
    // "tcp/ip". The PcPos component needs its address and its limit of 120000 ms (two minutes)
    // before the payment call. The extra parentheses keep the macro from splitting the braced list
    // at its commas.
    EXPECT_EQ(
        f.log.calls,
        (QStringList{
            QStringLiteral("SendToCityPOS|LAN|10.1.1.7|123|150000|Quorvant, Whatever You want"),
            QStringLiteral("InitLAN|10.1.1.7|17000"),
            QStringLiteral("TimeOutPerTransaction|120000"),
            QStringLiteral("DoSyncPayment|150000|POSVajh|12321|2024-03-20T10:00:00")}));
    EXPECT_EQ(answers.texts(), (QStringList{QStringLiteral("تراکنش شما با موفقیت ثبت شد"),
                                            QStringLiteral("کارت نامعتبر")}));
}

TEST_F(TerminalComponents, XmlTerminalIdsAndCodes)
{
    answers.clear();
    // One empty id out of three is enough for a refusal, which comes before any component is
    // created.
    PayViaXmlTerminalObject(f, lanCall(), {kIds.SerialNu, QString(), kIds.TerminalID});
    EXPECT_EQ(f.created, 0);
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral(
                  "پارامترهای لازم برای ارسال به پایانه ایران کیش تنظیم نشده است.")});

    // The text depends on what stands in RespCode. The last answer holds 00 under another tag and
    // must count as an unknown error, not as a success.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"<R><RespCode>00</RespCode></R>", u"تراکنش با موفقیت انجام شد"},
        {"<R><RespCode>-1</RespCode></R>", u"عملیات توسط کاربر کنسل شد"},
        {"<R><RespCode>-100</RespCode></R>", u"مقدار ارسالی صحیح نمی باشد"},
        {"<R><RespCode>-202</RespCode></R>", u"پارامترهای  تنظیم شده صحیح نمی باشد"},
        {"<R><Code>00</Code></R>", u"خطای ناشناخته"},
    };
    for (const auto& [xml, message] : cases) {
        answers.clear();
        // The log has to be emptied as well as the texts, because each round compares the complete
        // list of calls.
        f.log.calls.clear();
        f.xmlAnswer = QLatin1String(xml);
        // The port kind is Serial, yet Configure still gets the network address: this family does
        // not refuse COM as the three families above do.
        PayViaXmlTerminalObject(f, lanCall(PortKind::Serial), kIds);
        EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf16(message)}) << xml;
        EXPECT_EQ(f.log.calls,
                  (QStringList{QStringLiteral("Configure|SN1|AC1|TR1|10.1.1.7|1100|200"),
                               QStringLiteral("Sale|150000")}));
    }
}

TEST_F(TerminalComponents, DualComAndActivexOrders)
{
    f.dualCode = "05";
    TerminalCall call = lanCall();
    // Replaces 17000 from lanCall; SetPort|8020 in the log shows that the driver takes the port
    // from the call.
    call.port = 8020;
    PayViaDualComTerminal(f, call);
    // Port and address must be set before Open, and the request before Send. The list also pins
    // that the response is read twice, so a driver changed to read it once needs a change here.
    EXPECT_EQ(f.log.calls,
              (QStringList{QStringLiteral("SetPort|8020"), QStringLiteral("SetAddress|10.1.1.7"),
                           QStringLiteral("Open|1"), QStringLiteral("SetRequest|150000"),
                           QStringLiteral("Send|0"), QStringLiteral("GetResponse"),
                           QStringLiteral("GetResponse")}));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("ایجاد خطا در تراکنش\rکد :05")});

    answers.clear();
    // The second driver writes to the same log, so the DualCom calls must go before its own order
    // is compared.
    f.log.calls.clear();
    f.activexCode = QStringLiteral("00");
    call.port = 8888;
    const TerminalResult r = PayViaPcPosActiveX(f, call);
    EXPECT_TRUE(r.approved);
    // Initialize comes before every setting and Sale after all of them. The timeouts travel as
    // comma-separated text and are compared character by character, including the blanks in the
    // second one.
    EXPECT_EQ(f.log.calls,
              (QStringList{QStringLiteral("Initialize"), QStringLiteral("ConnectionType|0"),
                           QStringLiteral("IpAddress|10.1.1.7"), QStringLiteral("Port|8888"),
                           QStringLiteral("ConnectionTimeouts|5000,4000,5000"),
                           QStringLiteral("TransactionTimeouts|120000, 5000, 5000"),
                           QStringLiteral("Amount|150000"), QStringLiteral("Sale")}));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("تراکنش بدرستی انجام شد ")});

    answers.clear();
    // Any code the driver does not approve brings up the message and the detail of the result,
    // joined by a carriage return.
    f.activexCode = QStringLiteral("51");
    PayViaPcPosActiveX(f, call);
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("declined\rinsufficient")});
}

TEST_F(TerminalComponents, OnThisSystemTheComponentsAreNotSupported)
{
    // The text is built from the constants the drivers use, so a change of wording there does not
    // break the test, while a change in how the parts are joined does.
    const QString expected = TaggedTexts::SendError + QStringLiteral("\r\nError! ENotSupported||") +
                             ComponentNotSupported;
    auto ap = [](TerminalComponentFactory& fac, const TerminalCall& c) {
        return PayViaPcPosInterface(fac, c, QDateTime());
    };
    // The lambda and the functions have different types, and std::function lets them share one
    // array.
    const std::function<TerminalResult(TerminalComponentFactory&, const TerminalCall&)> drivers[] =
        {&PayViaPos2Pc, &PayViaPaxTerminal, ap, &PayViaDualComTerminal, &PayViaPcPosActiveX};
    for (const auto& d : drivers) {
        answers.clear();
        // The call is a LAN one, so it passes the check of the port kind and fails only when the
        // component is requested. These five drivers turn that error into a text and return
        // normally.
        const TerminalResult r = d(unsupportedComponentFactory(), lanCall());
        EXPECT_FALSE(r.approved);
        EXPECT_EQ(answers.texts(), QStringList{expected});
    }
    // The XML family lets the error through to the application's handler.
    EXPECT_THROW(PayViaXmlTerminalObject(unsupportedComponentFactory(), lanCall(), kIds),
                 ComponentError);
}
