// The shared network calls against a fake peer on 127.0.0.1: every call ends within its bounds
// (a silent peer, a trickling one, a dropped connection, a refused port, a reply too large), a
// request is never posted twice, https is verified (a certificate nobody vouches for is refused,
// the deployment's own authority is accepted), plain http only where allowed, a call made while
// another waits is refused; SOAP envelopes byte for byte, faults under any status, malformed
// replies; the JSON writer's order and escapes.
#include "platform/net/Http.h"
#include "platform/net/JsonWriter.h"
#include "platform/net/Soap.h"
#include "platform/net/WireValues.h"
#include "tests/support/FakeHttpPeer.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestCertificate.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrik::net;
using tavrik::test::FakeHttpPeer;
using tavrik::test::PeerReply;
using tavrik::test::SoapFault;
using tavrik::test::xml;

namespace {

// Drives the HTTP client, the SOAP functions and the JSON and number converters with fixed inputs
// and compares the outcome with exact values. A network test scripts a FakeHttpPeer, sends it a
// request from postTo through an HttpClient, then checks both the result and the requests the peer
// recorded, since a wrong repeat or an early send shows only there. The limits come from
// plainOptions, and a test overrides just those it studies. failureOf turns a raised NetError into
// an optional kind, so one table can hold successes beside failures. The envelope, JSON and number
// tests need no peer.
HttpRequest postTo(const QString& base, const QByteArray& body = "ping")
{
    HttpRequest r;
    r.url = QUrl(base + QStringLiteral("/path"));
    r.headers = {{"Content-Type", "text/plain"}};
    r.body = body;
    return r;
}

// Plain http has to be allowed because a peer built without a certificate is reached over http.
// The single waits (2 s) are shorter than the whole call (5 s), so a test that lowers one limit
// knows which of them must fire first.
HttpOptions plainOptions()
{
    HttpOptions o;
    o.allowPlainHttp = true;
    o.connectTimeoutMs = 2000;
    o.readTimeoutMs = 2000;
    o.deadlineMs = 5000;
    return o;
}

// The kind of the error a call raised, or nullopt when it answered.
std::optional<NetError::Kind> failureOf(HttpClient& http, const HttpRequest& r,
                                        QString* text = nullptr)
{
    // Only NetError is translated into a kind. Another exception type passes through to the
    // caller, and the reply of a successful call is dropped.
    try {
        http.send(r);
        return std::nullopt;
    } catch (const NetError& e) {
        // The text is written only on failure, so after an answered call the caller's string is as
        // it was.
        if (text)
            *text = e.message();
        return e.kind();
    }
}

// Each row pairs a peer behaviour with the limit that must end the call. The lower time bound
// shows that the call did wait for that limit, and the upper one that no longer limit ended it
// instead.
TEST(HttpBounds, EveryCallEndsWithinItsBoundsAndIsPostedOnce)
{
    PeerReply silent;
    silent.kind = PeerReply::Silent;
    PeerReply trickle = xml(QByteArray(200, 'x'));
    trickle.kind = PeerReply::Trickle;
    trickle.trickleMs = 100; // well inside the read time-out: only the deadline ends it
    PeerReply drop;
    drop.kind = PeerReply::Drop;
    // An answer 300 ms late is well inside the 2000 ms read time-out, so slowness alone must not
    // count as a failure.
    PeerReply delayed = xml("late but in time");
    delayed.delayMs = 300;
    struct Case
    {
        const char* what;
        PeerReply reply;
        HttpOptions options;
        // nullopt means the call is expected to answer.
        std::optional<NetError::Kind> failure;
        // Elapsed milliseconds, minMs inclusive and maxMs exclusive. With a read time-out of 400
        // the silent peer must end the call between 350 and 1500, far below the 5000 deadline that
        // would otherwise stop it.
        int minMs, maxMs;
    };
    HttpOptions shortRead = plainOptions();
    shortRead.readTimeoutMs = 400;
    HttpOptions shortDeadline = plainOptions();
    // 700 is below the 2000 ms read time-out, so against a silent peer the deadline comes first.
    shortDeadline.deadlineMs = 700;
    HttpOptions small = plainOptions();
    // The 4096 byte body of the oversized case is four times this limit.
    small.maxReplyBytes = 1024;
    const QList<Case> cases{
        {"silent peer, read time-out", silent, shortRead, NetError::Kind::Timeout, 350, 1500},
        {"silent peer, deadline", silent, shortDeadline, NetError::Kind::Timeout, 650, 1800},
        {"trickling peer, deadline", trickle, shortDeadline, NetError::Kind::Timeout, 650, 1800},
        {"dropped connection", drop, plainOptions(), NetError::Kind::Transport, 0, 1500},
        {"reply too large", xml(QByteArray(4096, 'y')), small, NetError::Kind::TooLarge, 0, 1500},
        {"delayed answer", delayed, plainOptions(), std::nullopt, 250, 2000},
    };
    for (const Case& k : cases) {
        // A new peer and client for each row keep the request count at the end about this call
        // alone.
        FakeHttpPeer peer;
        peer.script({k.reply});
        HttpClient http(k.options);
        QElapsedTimer t;
        t.start();
        QString text;
        EXPECT_EQ(failureOf(http, postTo(peer.base()), &text), k.failure) << k.what;
        EXPECT_GE(t.elapsed(), k.minMs) << k.what;
        EXPECT_LT(t.elapsed(), k.maxMs) << k.what << ": " << text.toStdString();
        EXPECT_EQ(peer.requests().size(), 1) << k.what; // never posted again
    }
}

TEST(HttpBounds, APeerThatNeverFinishesTheHandshakeEndsAtTheConnectTimeOut)
{
    // A plain server spoken to in TLS takes the hello and never answers: the request is never
    // on the wire, so the connect time-out ends the call long before the read time-out.
    FakeHttpPeer peer;
    HttpOptions o = plainOptions();
    // The three limits lie far apart on purpose: the call must end between 250 and 2000 ms, which
    // 300 satisfies and neither 4000 nor 8000 could.
    o.connectTimeoutMs = 300;
    o.readTimeoutMs = 4000;
    o.deadlineMs = 8000;
    HttpClient http(o);
    HttpRequest r = postTo(peer.base());
    // Only the scheme changes. Host and port still lead to the plain peer, which then receives a
    // TLS hello in place of a request.
    r.url.setScheme(QStringLiteral("https"));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(failureOf(http, r), NetError::Kind::Timeout);
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST(HttpBounds, ARefusedPortAndAnErrorStatus)
{
    quint16 closedPort = 0;
    {
        // The peer lives only for this block. Its port number outlasts it, and connecting there
        // afterwards finds no listener.
        FakeHttpPeer gone;
        closedPort = gone.port();
    }
    HttpClient http(plainOptions());
    EXPECT_EQ(failureOf(http, postTo(QStringLiteral("http://127.0.0.1:%1").arg(closedPort))),
              NetError::Kind::Transport);

    // An error status is the caller's to read (a fault travels in it).
    FakeHttpPeer peer;
    // The 500 must come back from send as an ordinary response with its body intact; raising here
    // would hide a SOAP fault from the code that reads it.
    peer.script({xml("<bad/>", 500)});
    const HttpResponse r = http.send(postTo(peer.base()));
    EXPECT_EQ(r.status, 500);
    EXPECT_FALSE(r.success());
    EXPECT_EQ(r.body, "<bad/>");
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests().at(0).body, "ping");
    EXPECT_EQ(peer.requests().at(0).headers.value("content-type"), "text/plain");
}

TEST(HttpBounds, ACallMadeWhileAnotherWaitsIsRefusedAndTheFirstEndsWell)
{
    FakeHttpPeer peer;
    PeerReply slow = xml("first");
    slow.delayMs = 300;
    peer.script({slow});
    HttpClient http(plainOptions());
    // The nested call uses a client of its own, so its refusal shows that the rule covers the
    // whole thread and not just one HttpClient object.
    HttpClient other(plainOptions());
    std::optional<NetError::Kind> nested;
    bool waitingSeen = false;
    // A timer of another window that fires while the first call waits: the loop serves it (the
    // window stays painted), but its call must not run inside the first one.
    QTimer::singleShot(50, [&] {
        // Runs inside the first send, about 50 ms into its 300 ms wait. The locals captured by
        // reference are still alive because that send has not returned.
        waitingSeen = HttpClient::waitingOnThisThread();
        nested = failureOf(other, postTo(peer.base()));
    });
    const HttpResponse r = http.send(postTo(peer.base()));
    EXPECT_EQ(r.body, "first");
    EXPECT_TRUE(waitingSeen);
    EXPECT_EQ(nested, NetError::Kind::Busy);
    // The first call's request is the only one to arrive: the nested call was refused before it
    // sent anything.
    EXPECT_EQ(peer.requests().size(), 1);
    EXPECT_FALSE(HttpClient::waitingOnThisThread());
}

TEST(HttpAddresses, PlainHttpOnlyWhereAllowed)
{
    FakeHttpPeer peer;
    HttpOptions o = plainOptions();
    o.allowPlainHttp = false;
    HttpClient http(o);
    EXPECT_EQ(failureOf(http, postTo(peer.base())), NetError::Kind::Address);
    EXPECT_TRUE(peer.requests().isEmpty());
    // Each row holds the address, whether plain http is allowed, and whether the address is
    // usable. Allowing plain http admits http and nothing more: ftp, file and an https address
    // without a host stay refused.
    const QList<std::tuple<const char*, bool, bool>> cases{
        {"https://host.example/x", false, true},
        {"HTTPS://host.example", false, true},
        {"http://host.example", false, false},
        {"http://host.example", true, true},
        {"ftp://host.example", true, false},
        {"https://", true, false},
        {"", true, false},
        {"file:///etc/passwd", true, false},
    };
    // CheckUrl answers with an empty result for a usable address, hence the comparison of
    // isEmpty() with the flag.
    for (const auto& [url, plain, usable] : cases)
        EXPECT_EQ(CheckUrl(QUrl(QString::fromLatin1(url)), plain).isEmpty(), usable) << url;
}

TEST(HttpTls, APeerNobodyVouchesForIsRefusedAndTheDeploymentsAuthorityIsAccepted)
{
    tavrik::test::TestCertificate cert;
    if (!cert.made)
        GTEST_SKIP() << "openssl could not make a test certificate";
    FakeHttpPeer peer(&cert.server);
    peer.setDefault(xml("over tls"));
    ASSERT_TRUE(peer.base().startsWith(u"https://"));

    HttpOptions o = plainOptions();
    o.allowPlainHttp = false;
    HttpClient strict(o);
    QString text;
    EXPECT_EQ(failureOf(strict, postTo(peer.base()), &text), NetError::Kind::Tls)
        << text.toStdString();
    EXPECT_TRUE(peer.requests().isEmpty()); // nothing was sent to an unverified peer

    // Only the client built after this line gets the authority; strict has already shown the
    // refusal without it.
    o.extraCaCertificates = cert.authority;
    HttpClient trusting(o);
    EXPECT_EQ(trusting.send(postTo(peer.base())).body, "over tls");

    // The same authority does not vouch for another name.
    HttpRequest byName = postTo(peer.base());
    // The name still leads to this machine, so the connection can be made and it is the check of
    // the name that must fail.
    byName.url.setHost(QStringLiteral("localhost"));
    EXPECT_EQ(failureOf(trusting, byName), NetError::Kind::Tls);

    // Reading the file must give the same list the test used as the authority, and a missing file
    // must raise an error instead of giving an empty list, which would look like a deployment
    // without its own authority.
    EXPECT_EQ(ReadCaCertificates(cert.certificateFile()), cert.authority);
    EXPECT_THROW(ReadCaCertificates(cert.dir.filePath(QStringLiteral("none.pem"))), NetError);
}

// ---- SOAP ---------------------------------------------------------------------------------

TEST(Soap, TheWrappedEnvelopeByteForByte)
{
    // A has a plain value that needs escaping. L has a list, so each item is wrapped in the item
    // name s. E has neither and must still appear, as an open and a close tag.
    const QByteArray env = BuildSoapEnvelope(
        QStringLiteral("urn:ns"), QStringLiteral("Op"),
        {{QStringLiteral("A"), QStringLiteral("x<&>\"y"), {}, {}},
         {QStringLiteral("L"), {}, {QStringLiteral("1"), QStringLiteral("۲")}, QStringLiteral("s")},
         {QStringLiteral("E"), {}, {}, {}}});
    // The namespace is declared as the default on soap:Body, so Op and its children inherit urn:ns
    // without a prefix. The line break at the end belongs to the expected bytes.
    const QByteArray expected =
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
                   " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                   " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body xmlns=\"urn:ns\">"
                   "<Op><A>x&lt;&amp;&gt;&quot;y</A><L><s>1</s><s>") +
        QStringLiteral("۲").toUtf8() + "</s></L><E></E></Op></soap:Body></soap:Envelope>\n";
    EXPECT_EQ(env, expected);
    EXPECT_EQ(SoapActionHeader(QStringLiteral("urn:ns/IService/Op")), "\"urn:ns/IService/Op\"");
}

TEST(Soap, BodiesAreOpenedByNamespaceWhateverThePrefixAndFaultsAreRaised)
{
    struct Case
    {
        const char* what;
        QByteArray body;
        std::optional<NetError::Kind> failure;
        // Has two uses: for a body that opens, the name of the element the reader must stand on;
        // for a failure, a part of the error message.
        const char* hasText;
    };
    const QByteArray env = "http://schemas.xmlsoap.org/soap/envelope/";
    // The deep header never closes its 100 nested elements, so a full parse would end as not
    // readable. Expecting "too deeply" means the depth limit has to stop the reader before it
    // meets the wrong end tag.
    const QList<Case> cases{
        {"other prefix and a header",
         "<s:Envelope xmlns:s=\"" + env +
             "\"><s:Header><h>1</h></s:Header><s:Body><R xmlns=\"urn:x\"/></s:Body></s:Envelope>",
         std::nullopt, "R"},
        {"fault", SoapFault(QStringLiteral("کاربر نامعتبر")), NetError::Kind::Fault,
         "کاربر نامعتبر"},
        {"not an envelope", "<Envelope><Body/></Envelope>", NetError::Kind::Malformed,
         "not a SOAP envelope"},
        {"no body", "<s:Envelope xmlns:s=\"" + env + "\"/>", NetError::Kind::Malformed,
         "no SOAP body"},
        {"empty body", "<s:Envelope xmlns:s=\"" + env + "\"><s:Body/></s:Envelope>",
         NetError::Kind::Malformed, "empty"},
        {"broken", "<s:Envelope xmlns:s=\"" + env + "\"><s:Bo", NetError::Kind::Malformed,
         "not readable"},
        {"not xml", "HTTP/1.1 oops", NetError::Kind::Malformed, "not readable"},
        {"deep header",
         "<s:Envelope xmlns:s=\"" + env + "\"><s:Header>" + QByteArray("<a>").repeated(100) +
             "</s:Header></s:Envelope>",
         NetError::Kind::Malformed, "too deeply"},
    };
    for (const Case& k : cases) {
        QXmlStreamReader x(k.body);
        try {
            OpenSoapBody(x);
            // Reached only when nothing was raised, so a row that expected a failure fails here.
            EXPECT_FALSE(k.failure) << k.what;
            EXPECT_EQ(x.name().toString(), QString::fromUtf8(k.hasText)) << k.what;
        } catch (const NetError& e) {
            EXPECT_EQ(std::optional(e.kind()), k.failure) << k.what << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.hasText)))
                << k.what << ": " << e.what();
        }
    }
}

TEST(Soap, ACallSendsTheActionAndReadsAFaultUnderAnyStatus)
{
    FakeHttpPeer peer;
    // The replies are used up in this order, one for each call below: an answer, a fault under
    // 500, an empty 503 and an HTML 502.
    peer.script({xml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                     "<OpResponse/></s:Body></s:Envelope>"),
                 xml(SoapFault(QStringLiteral("Server was unable")), 500), xml("", 503),
                 xml("<html>proxy error</html>", 502)});
    HttpClient http(plainOptions());
    const QUrl url(peer.base() + QStringLiteral("/Service.svc"));
    EXPECT_TRUE(
        CallSoap(http, url, QStringLiteral("urn:ns/IService/Op"), "<env/>").contains("OpResponse"));
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests().at(0).path, "/Service.svc");
    EXPECT_EQ(peer.requests().at(0).headers.value("soapaction"), "\"urn:ns/IService/Op\"");
    EXPECT_EQ(peer.requests().at(0).headers.value("content-type"), "text/xml; charset=utf-8");
    EXPECT_EQ(peer.requests().at(0).body, "<env/>");
    try {
        // The 500 alone would be a status error. Because its body holds a fault, the more telling
        // SoapFaultError is raised, and it still carries the status.
        CallSoap(http, url, QStringLiteral("a"), "<env/>");
        ADD_FAILURE() << "a fault answered";
    } catch (const SoapFaultError& e) {
        EXPECT_EQ(e.text(), u"Server was unable");
        EXPECT_EQ(e.code(), u"soap:Server");
        EXPECT_EQ(e.httpStatus(), 500);
    }
    // Must keep the order of the script. Neither body holds a fault, so the status is what gets
    // reported, not a complaint about malformed XML.
    for (int status : {503, 502}) {
        try {
            CallSoap(http, url, QStringLiteral("a"), "<env/>");
            ADD_FAILURE() << status << " answered";
        } catch (const NetError& e) {
            EXPECT_EQ(e.kind(), NetError::Kind::Status);
            EXPECT_EQ(e.httpStatus(), status);
        }
    }
}

// ---- JSON and wire numbers ----------------------------------------------------------------

TEST(Json, StringsEscapeWhatJsonAndTheGatewaysNeedAndKeepTheRestAsUtf8)
{
    // Half of a surrogate pair has no UTF-8 form, so a lone one is written as an escape, while a
    // whole pair goes out as its four bytes. U+2028 and U+2029 are escaped although JSON allows
    // them raw. A null string gives empty quotes, not null.
    const QList<std::pair<QString, QByteArray>> cases{
        {QStringLiteral("abc"), "\"abc\""},
        {QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {QStringLiteral("\r\n\t\b\f"), "\"\\r\\n\\t\\b\\f\""},
        {QString(QChar(1)) + QChar(0x1f) + QChar(0), "\"\\u0001\\u001f\\u0000\""},
        {QStringLiteral("/<>"), "\"/<>\""},
        {QStringLiteral("پیامک"), "\"" + QStringLiteral("پیامک").toUtf8() + "\""},
        {QString(QChar(0x2028)) + QChar(0x2029), "\"\\u2028\\u2029\""},
        {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"), "\"a\\ud83db\""},
        {QString(QChar(0xDE00)), "\"\\ude00\""},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\"\xF0\x9F\x98\x80\""}, // a whole pair
        {QString(), "\"\""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(JsonString(in), out) << in.toStdString();
}

TEST(Json, MembersInTheOrderWritten)
{
    // z is written before a, so sorting the names would fail here. The integer is one beyond 2^53
    // in size and would lose its last digit in a double. An empty list is written as [], not left
    // out.
    EXPECT_EQ(JsonObjectWriter()
                  .string("z", QStringLiteral("1"))
                  .integer("a", -9007199254740993LL)
                  .strings("m", {QStringLiteral("x"), QStringLiteral("y\"")})
                  .boolean("b", false)
                  .strings("e", {})
                  .text(),
              "{\"z\":\"1\",\"a\":-9007199254740993,\"m\":[\"x\",\"y\\\"\"],\"b\":false,\"e\":[]}");
    EXPECT_EQ(JsonObjectWriter().text(), "{}");
}

TEST(WireNumbers, WholeNumbersOf64BitsWithoutADouble)
{
    // 9007199254740993 is 2^53 + 1, which a double would turn into 9007199254740992. The largest
    // 64-bit value passes, and one more gives nullopt instead of wrapping round. Outer spaces and
    // a leading plus are accepted; exponents, fractions, inner spaces, a bare sign and non-ASCII
    // digits are not.
    const QList<std::pair<const char*, std::optional<qint64>>> cases{
        {"0", 0},
        {" 17 ", 17},
        {"-3", -3},
        {"+4", 4},
        {"9007199254740993", 9007199254740993LL},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {"1e3", std::nullopt},
        {"12.5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"٣", std::nullopt},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WireInt64(QString::fromUtf8(in)), out) << in;
}

} // namespace
