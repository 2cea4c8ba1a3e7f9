// The two SMS gateways' wire formats against a fake peer on 127.0.0.1: the web service's SOAP
// requests (SOAPAction, namespace, children, arrays of strings) and its answers (a 64-bit id
// beyond a double's exact range, one id per number in order, a fault), and the HTTP gateway's
// JSON request byte for byte (headers, member order, arrays, Persian as UTF-8), its reply (ids,
// refusals, unreadable text), a silent peer's time-out and a trickling one's deadline;
// addresses that are not https.
#include "persons/sms/SmsWire.h"
#include "tests/support/FakeHttpPeer.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tavrik::persons::sms;
using tavrik::test::FakeHttpPeer;
using tavrik::test::PeerReply;
using tavrik::test::SoapAnswer;
using tavrik::test::SoapFault;
using tavrik::test::xml;

namespace {

const QString kNs = QStringLiteral("http://tempuri.org/");

// Both gateways point at the one fake peer, so a test picks its wire format by the client class it
// builds. Plain HTTP has to be allowed because the peer's address is not https.
SmsEndpoints endpoints(const FakeHttpPeer& peer)
{
    SmsEndpoints e;
    e.serviceBase = QUrl(peer.base());
    e.gatewayBase = QUrl(peer.base());
    e.serviceNamespace = kNs;
    e.secondGatewayName = QStringLiteral("panel.example");
    e.allowPlainHttp = true;
    e.timeoutMs = 3000;
    return e;
}

// The password holds the characters XML must escape, so a SOAP request that wrote it raw would not
// parse in children(), while JSON carries them unchanged.
SmsAccount account()
{
    return {QStringLiteral("user1"), QStringLiteral("p<&>ss"), QStringLiteral("3000123"),
            QStringLiteral("QuorvantSms")};
}

// The children of the operation element of a request, name -> text (items joined by '|').
QMap<QString, QString> children(const QByteArray& body, QString* op, QString* opNs)
{
    QMap<QString, QString> out;
    QXmlStreamReader x(body);
    // Depth counts open elements: 1 is the envelope, 2 the body, 3 the operation, 4 its children
    // and 5 the items of an array.
    int depth = 0;
    QString current;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            if (depth == 3) {
                *op = x.name().toString();
                *opNs = x.namespaceUri().toString();
            } else if (depth == 4) {
                current = x.name().toString();
                // Creates the entry even when no text follows, so an empty child still shows up
                // among the keys.
                out[current];
            } else if (depth == 5) {
                // An array becomes item names and texts in wire order: two string items a and b
                // give "string:a|string:b".
                QString& v = out[current];
                v += (v.isEmpty() ? QString() : QStringLiteral("|")) + x.name().toString() +
                     QStringLiteral(":") + x.readElementText();
                // readElementText has already consumed the item's end tag, so the loop will not
                // see it and the depth is lowered here; otherwise the next item would count as
                // depth 6 and be lost.
                --depth;
            }
        } else if (x.isCharacters() && depth == 4 && !x.isWhitespace()) {
            // Text is appended because the reader may deliver it in several pieces. Whitespace
            // alone is skipped, so indentation between array items does not get into the value.
            out[current] += x.text().toString();
        } else if (x.isEndElement()) {
            --depth;
        }
    }
    // atEnd() is also true after a parse error, so without this check a malformed request would
    // pass as a short one.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return out;
}

TEST(SmsSoap, CreditAndSingleSendCarryTheActionTheChildrenAndAnExactId)
{
    FakeHttpPeer peer;
    peer.script(
        {xml(SoapAnswer(QStringLiteral("getCredit"), QStringLiteral("125"))),
         xml(SoapAnswer(QStringLiteral("SendSingleSms"), QStringLiteral("9007199254740993")))});
    SmsServiceClient client(endpoints(peer), account());
    QString error;
    EXPECT_EQ(client.getCredit(&error), 125) << error.toStdString();
    const std::optional<qint64> id =
        client.SendSingleSms(QStringLiteral("سلام دنیا"), QStringLiteral("09121234567"), &error);
    ASSERT_TRUE(id) << error.toStdString();
    EXPECT_EQ(*id, 9007199254740993LL); // 2^53 + 1: a double would give ...992
    ASSERT_EQ(peer.requests().size(), 2);

    const auto& credit = peer.requests().at(0);
    EXPECT_EQ(credit.method, "POST");
    EXPECT_EQ(credit.path, "/smssendwebserviceforphp.asmx");
    EXPECT_EQ(credit.headers.value("soapaction"), "\"http://tempuri.org/getCredit\"");
    EXPECT_EQ(credit.headers.value("content-type"), "text/xml; charset=utf-8");
    QString op, ns;
    auto c = children(credit.body, &op, &ns);
    EXPECT_EQ(op, u"getCredit");
    EXPECT_EQ(ns, kNs);
    // QMap sorts its keys, so this proves which children were sent but nothing about their order;
    // that needs the raw body, as below for the single send.
    EXPECT_EQ(c.keys(), (QStringList{"Domain", "Pass", "UserName"}));
    EXPECT_EQ(c.value("Pass"), u"p<&>ss"); // escaped on the wire, read back whole
    EXPECT_EQ(c.value("Domain"), u"QuorvantSms");

    const auto& send = peer.requests().at(1);
    EXPECT_EQ(send.headers.value("soapaction"), "\"http://tempuri.org/SendSingleSms\"");
    c = children(send.body, &op, &ns);
    EXPECT_EQ(op, u"SendSingleSms");
    EXPECT_EQ(c.value("SmsText"), u"سلام دنیا");
    EXPECT_EQ(c.value("MobileNumber"), u"09121234567");
    EXPECT_EQ(c.value("SenderNumber"), u"3000123");
    EXPECT_EQ(c.value("smsMode"), u"SaveInSim");
    // The order of the children is the operation's.
    const QByteArray b = send.body;
    EXPECT_LT(b.indexOf("<UserName>"), b.indexOf("<Pass>"));
    EXPECT_LT(b.indexOf("<Domain>"), b.indexOf("<SmsText>"));
    EXPECT_LT(b.indexOf("<SmsText>"), b.indexOf("<MobileNumber>"));
    EXPECT_LT(b.indexOf("<SenderNumber>"), b.indexOf("<smsMode>"));
}

TEST(SmsSoap, BatchSendsArraysOfStringsAndReadsOneIdPerNumberInOrder)
{
    FakeHttpPeer peer;
    peer.script({xml(SoapAnswer(QStringLiteral("SendSms"),
                                QStringLiteral("<long>9007199254740995</long><long>2</long>"
                                               "<long>9223372036854775807</long>")))});
    SmsServiceClient client(endpoints(peer), account());
    QString error;
    // Texts come first and numbers second here, the reverse of sendMany on the JSON gateway. Both
    // lists are strings, so swapped arguments would still compile.
    const auto ids =
        client.SendSms({"a", "ب", "c"}, {"09120000001", "09120000002", "09120000003"}, &error);
    ASSERT_TRUE(ids) << error.toStdString();
    // The first id is 2^53 + 3, which a double would round to ...996, and the last is the largest
    // qint64, so both the exactness and the upper limit of the parsing are covered.
    EXPECT_EQ(*ids, (QList<qint64>{9007199254740995LL, 2, 9223372036854775807LL}));
    ASSERT_EQ(peer.requests().size(), 1);
    QString op, ns;
    const auto c = children(peer.requests().at(0).body, &op, &ns);
    EXPECT_EQ(peer.requests().at(0).headers.value("soapaction"), "\"http://tempuri.org/SendSms\"");
    EXPECT_EQ(c.value("SmsText"), u"string:a|string:ب|string:c");
    EXPECT_EQ(c.value("MobileNumber"), u"string:09120000001|string:09120000002|string:09120000003");
    EXPECT_EQ(c.value("sendType"), u"DynamicText");
    EXPECT_EQ(c.value("smsMode"), u"SaveInPhone");
}

// Every case sends two numbers and expects no ids at all plus an error containing the given
// fragment. With status 500 the fault's own message must come through, while an empty 503 has only
// the status to report. One id for two numbers fails the whole batch, since the ids are matched to
// the numbers by position.
TEST(SmsSoap, FaultsAndUnreadableAnswersAreErrors)
{
    struct Case
    {
        const char* what;
        PeerReply reply;
        const char* errorHas;
    };
    const QList<Case> cases{
        {"fault", xml(SoapFault(QStringLiteral("Server was unable")), 500), "Server was unable"},
        {"status without body", xml({}, 503), "503"},
        {"no result", xml(SoapAnswer(QStringLiteral("Other"), QStringLiteral("1"))), "no SendSms"},
        {"fewer ids", xml(SoapAnswer(QStringLiteral("SendSms"), QStringLiteral("<long>1</long>"))),
         "1 message ids for 2"},
        {"id as a double",
         xml(SoapAnswer(QStringLiteral("SendSms"),
                        QStringLiteral("<long>1e3</long><long>2</long>"))),
         "not a whole number"},
        {"broken xml", xml("<soap:Envelope"), "not readable"},
    };
    for (const Case& k : cases) {
        FakeHttpPeer peer;
        peer.script({k.reply});
        SmsServiceClient client(endpoints(peer), account());
        QString error;
        EXPECT_FALSE(client.SendSms({"a", "b"}, {"09120000001", "09120000002"}, &error)) << k.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(k.errorHas)))
            << k.what << ": " << error.toStdString();
    }
}

TEST(SmsSoap, CreditMustBeAWholeNumber)
{
    // Zero and negative credit are valid answers and not failures; the caller decides what they
    // mean. The null error pointer shows that a caller may decline the message.
    for (const char* text : {"0", "-3", "17"}) {
        FakeHttpPeer peer;
        peer.script({xml(SoapAnswer(QStringLiteral("getCredit"), QString::fromLatin1(text)))});
        SmsServiceClient client(endpoints(peer), account());
        EXPECT_EQ(client.getCredit(nullptr), QString::fromLatin1(text).toLongLong()) << text;
    }
    // The last text has 20 digits and is above the qint64 maximum of 9223372036854775807, so
    // overflow must be an error and not a clipped or wrapped credit.
    for (const char* text : {"12.5", "", "abc", "99999999999999999999"}) {
        FakeHttpPeer peer;
        peer.script({xml(SoapAnswer(QStringLiteral("getCredit"), QString::fromLatin1(text)))});
        SmsServiceClient client(endpoints(peer), account());
        QString error;
        EXPECT_FALSE(client.getCredit(&error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(SmsAddresses, PlainHttpOnlyWhenTheTestSettingAllowsIt)
{
    FakeHttpPeer peer;
    SmsEndpoints e = endpoints(peer);
    // The peer's address stays the same and only the permission is withdrawn, so the refusal can
    // come from nothing but the scheme.
    e.allowPlainHttp = false;
    QString error;
    EXPECT_FALSE(SmsServiceClient(e, account()).getCredit(&error));
    EXPECT_TRUE(error.contains(u"https"));
    EXPECT_FALSE(SmsGatewayClient(e, account()).sendOne("x", "09120000001").accepted);
    // Both clients must refuse before connecting, so the account and the text never leave over
    // plain HTTP.
    EXPECT_TRUE(peer.requests().isEmpty());
    // CheckBaseUrl returns the complaint, so an empty string means the address is acceptable. The
    // permission flag covers plain HTTP only: ftp and an empty address are refused even when it is
    // true.
    EXPECT_TRUE(CheckBaseUrl(QUrl("https://sms.example"), false).isEmpty());
    EXPECT_FALSE(CheckBaseUrl(QUrl("ftp://sms.example"), true).isEmpty());
    EXPECT_FALSE(CheckBaseUrl(QUrl(), true).isEmpty());
}

// ---- HTTP gateway -------------------------------------------------------------------------

PeerReply json(const QByteArray& body, int status = 200)
{
    PeerReply r;
    r.body = body;
    r.status = status;
    r.contentType = "application/json";
    return r;
}

TEST(SmsGateway, OneMessageIsTheExactJsonWithTheGatewaysHeaders)
{
    FakeHttpPeer peer;
    peer.script({json("[0,\"9007199254740993\"]")});
    SmsAccount a = account();
    // The password is p"\w, which must appear on the wire as p\"\\w.
    a.password = QStringLiteral("p\"\\w");
    SmsGatewayClient client(endpoints(peer), a);
    const GatewayReply r = client.sendOne(QStringLiteral("مانده: ۱۲\r\nتشکر"), "09121234567");
    EXPECT_TRUE(r.accepted) << r.error.toStdString();
    // The id is kept as text, so its digits are compared exactly as the gateway sent them.
    EXPECT_EQ(r.id, u"9007199254740993");
    ASSERT_EQ(peer.requests().size(), 1);
    const auto& q = peer.requests().at(0);
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.path, "/api/select");
    EXPECT_EQ(q.headers.value("content-type"), "application/json; charset=utf-8");
    // Headers are compared as whole strings, so the uneven spacing and the closing comma are part
    // of the expected value.
    EXPECT_EQ(q.headers.value("accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
    EXPECT_EQ(q.headers.value("accept-charset"), "utf-8");
    // The whole body is compared, so member order, spacing and escaping all count. The line break
    // becomes \r\n escapes while the Persian stays raw UTF-8, and "to" is an array even for one
    // number.
    EXPECT_EQ(q.body, QByteArray("{\"op\":\"send\",\"uname\":\"user1\",\"pass\":\"p\\\"\\\\w\","
                                 "\"message\":\"") +
                          QStringLiteral("مانده: ۱۲").toUtf8() + "\\r\\n" +
                          QStringLiteral("تشکر").toUtf8() +
                          "\",\"from\":\"3000123\",\"time\":\"\",\"to\":[\"09121234567\"]}");
}

TEST(SmsGateway, ABatchWritesNumbersThenTextsAsArraysOfStrings)
{
    FakeHttpPeer peer;
    peer.script({json("[0, 42]")});
    SmsGatewayClient client(endpoints(peer), account());
    const GatewayReply r =
        client.sendMany({"09120000001", "09120000002"}, {QStringLiteral("یک"), "two\t"});
    EXPECT_TRUE(r.accepted) << r.error.toStdString();
    // The gateway answers a batch with one id for all its messages, here as a bare number, where
    // the web service returns one per number.
    EXPECT_EQ(r.id, u"42");
    ASSERT_EQ(peer.requests().size(), 1);
    // In a batch "message" moves to the end, after "to"; in a single send it stands before "from".
    // Building both bodies with one fixed member order would break one of these two tests.
    EXPECT_EQ(peer.requests().at(0).body,
              QByteArray("{\"op\":\"send\",\"uname\":\"user1\",\"pass\":\"p<&>ss\",\"from\":"
                         "\"3000123\",\"time\":\"\",\"to\":[\"09120000001\",\"09120000002\"],"
                         "\"message\":[\"") +
                  QStringLiteral("یک").toUtf8() + "\",\"two\\t\"]}");
}

TEST(SmsGateway, RepliesAreReadAndRefusalsAreErrors)
{
    struct Case
    {
        const char* body;
        bool accepted;
        // The expected id when accepted is true, otherwise a fragment of the error.
        const char* idOrError;
    };
    // A reply is a two-element array of status and id. Status 0 means accepted, and both elements
    // may be numbers or quoted strings. With another status the second element is the gateway's
    // reason: [12,"invalid user"] gives "refused (12): invalid user".
    const QList<Case> cases{
        {"[0,\"123\"]", true, "123"},
        {" [ 0 , 9223372036854775807 ] ", true, "9223372036854775807"},
        {"[\"0\",\"77\"]", true, "77"},
        {"[12,\"invalid user\"]", false, "refused (12): invalid user"},
        {"[0,1.5]", false, "not a whole number"},
        {"{\"status\":0}", false, "not readable"},
        {"ok", false, "not readable"},
        {"", false, "not readable"},
    };
    for (const Case& k : cases) {
        const GatewayReply r = ParseGatewayReply(QByteArray(k.body));
        EXPECT_EQ(r.accepted, k.accepted) << k.body;
        EXPECT_TRUE((k.accepted ? r.id : r.error).contains(QString::fromUtf8(k.idOrError)))
            << k.body << " -> " << (k.accepted ? r.id : r.error).toStdString();
    }
    FakeHttpPeer peer;
    // The body alone would read as accepted with id 1, so this shows that the HTTP status is
    // checked too and a 500 overrides it.
    peer.script({json("[0,\"1\"]", 500)});
    const GatewayReply failed = SmsGatewayClient(endpoints(peer), account()).sendOne("x", "0912");
    EXPECT_FALSE(failed.accepted);
    EXPECT_FALSE(failed.error.isEmpty());
}

TEST(SmsGateway, ASilentPeerTimesOutAndADroppedOneFails)
{
    FakeHttpPeer peer;
    PeerReply silent;
    silent.kind = PeerReply::Silent;
    PeerReply drop;
    drop.kind = PeerReply::Drop;
    peer.script({silent, drop});
    SmsEndpoints e = endpoints(peer);
    e.timeoutMs = 300;
    SmsGatewayClient client(e, account());
    QElapsedTimer t;
    t.start();
    const GatewayReply r = client.sendOne("x", "09120000001");
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.error, u"the request timed out");
    // The lower bound proves that the client really waited, with 50 ms of slack for timer
    // precision; the upper one is wide so that a slow machine does not fail the test.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 5000);
    // The same client is used again, so a time-out must not spoil the next send. The wording for a
    // dropped connection is left open; only its presence is required.
    const GatewayReply d = client.sendOne("x", "09120000001");
    EXPECT_FALSE(d.accepted);
    EXPECT_FALSE(d.error.isEmpty());
    // One request per call: a failed send is not repeated, which could deliver a message twice.
    EXPECT_EQ(peer.requests().size(), 2);
}

// A peer that sends a byte now and then, well inside the time-out, or nothing at all: both
// gateways end the send at the installation's time-out, which bounds the whole request.
TEST(SmsDeadline, TricklingAndSilentGatewaysEndAtTheTimeOut)
{
    PeerReply trickle = xml(SoapAnswer(QStringLiteral("getCredit"), QStringLiteral("5")));
    trickle.kind = PeerReply::Trickle;
    // With 150 ms between pieces, a timer restarted by each arrival would never reach 900 ms.
    // About six pieces fit into the time-out, far fewer than the answer needs, so only a limit on
    // the whole request ends it in time.
    trickle.trickleMs = 150;
    PeerReply silent;
    silent.kind = PeerReply::Silent;
    for (const bool soap : {true, false}) {
        for (const PeerReply& reply : {trickle, silent}) {
            const char* what =
                soap ? (reply.kind == PeerReply::Trickle ? "SOAP trickle" : "SOAP silent")
                     : (reply.kind == PeerReply::Trickle ? "JSON trickle" : "JSON silent");
            FakeHttpPeer peer;
            // A default reply answers any number of requests, so a client that retried would be
            // served again and show up in the request count below.
            peer.setDefault(reply);
            SmsEndpoints e = endpoints(peer);
            e.timeoutMs = 900;
            QElapsedTimer t;
            t.start();
            QString error;
            if (soap) {
                EXPECT_FALSE(SmsServiceClient(e, account()).getCredit(&error)) << what;
            } else {
                const GatewayReply r = SmsGatewayClient(e, account()).sendOne("x", "09120000001");
                EXPECT_FALSE(r.accepted) << what;
                error = r.error;
            }
            EXPECT_EQ(error, u"the request timed out") << what;
            EXPECT_GE(t.elapsed(), 850) << what;
            // The upper bound is under three time-outs, so a limit applied afresh to several
            // phases of the request would soon exceed it.
            EXPECT_LT(t.elapsed(), 2500) << what;
            EXPECT_EQ(peer.requests().size(), 1) << what;
        }
    }
}

} // namespace
