// The middleware's client of the taxpayers' system over HTTP against a fake peer: what each
// call sends (path, token, body) and how its answers are read, refusals and unknown codes
// included; plain http is refused.
#include "tests/support/FakeHttpPeer.h"
#include "tools/tax-middleware/TaxUpstream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::taxmw;
using tavrik::test::FakeHttpPeer;
using tavrik::test::PeerReply;

namespace {

// Drives HttpTaxUpstream through its calls in one test against one peer. Answers are queued with
// script() and used one per call, so each queue must follow the order of the calls below it.
// Throughout, a negative answer becomes a result, while an answer that cannot be relied on throws
// NetError.
PeerReply upstreamAnswer(const QByteArray& body, int status = 200)
{
    PeerReply r;
    r.contentType = "application/json";
    r.body = body;
    r.status = status;
    return r;
}

// Plain http is allowed because the peer is reached that way; the end of the test withdraws this
// and expects a failure.
HttpUpstreamSettings upstreamSettingsFor(const FakeHttpPeer& peer)
{
    HttpUpstreamSettings s;
    s.address = peer.base() + QStringLiteral("/api/v1");
    s.token = QStringLiteral("issued-token");
    s.http.allowPlainHttp = true;
    s.http.deadlineMs = 5000;
    return s;
}

TEST(HttpTaxUpstream, CallsAndAnswers)
{
    FakeHttpPeer peer;
    HttpTaxUpstream up(upstreamSettingsFor(peer));
    TaxInvoice inv;
    inv.kind = u'E';
    inv.uid = QStringLiteral("A1B2C3XYZ");
    inv.referenceUid = QStringLiteral("A1B2C3OLD");
    inv.number = QStringLiteral("7");
    inv.lines = {{QStringLiteral("101"), QStringLiteral("2710000138624"),
                  Currency::fromRials(1000000), Currency(), Currency::fromRials(100000),
                  Currency()}};

    // The second answer has status 422 and still counts as a proper refusal, its code and detail
    // taken from the body.
    peer.script({upstreamAnswer(R"({"accepted":true,"referenceNumber":"R-1"})"),
                 upstreamAnswer(R"({"accepted":false,"errorCode":"E-9","errorDetail":"بد"})", 422),
                 upstreamAnswer(R"({"accepted":true})")});
    const SendOutcome ok = up.send(inv);
    EXPECT_TRUE(ok.accepted);
    EXPECT_EQ(ok.referenceNumber, QStringLiteral("R-1"));
    const auto& r = peer.requests().front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/v1/invoices");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer issued-token");
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value("kind").toString(), QStringLiteral("E"));
    EXPECT_EQ(body.value("referenceUid").toString(), QStringLiteral("A1B2C3OLD"));
    // Money travels as a whole number of rials: fromRials(100000) on the line gives 100000 here.
    EXPECT_EQ(body.value("lines").toArray().at(0).toObject().value("tax").toInteger(), 100000);
    const SendOutcome refused = up.send(inv);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.errorCode, QStringLiteral("E-9"));
    EXPECT_EQ(refused.errorDetail, QStringLiteral("بد"));
    // Accepted without a reference number is no answer to rely on.
    EXPECT_THROW(up.send(inv), net::NetError);

    peer.script({upstreamAnswer(
        R"({"results":[{"referenceNumber":"R-1","status":"FAILED","errors":[)"
        R"({"code":1,"message":"a"},{"code":"X","message":"b"}],"warnings":[]}]})")});
    // Two numbers go out in one request but the peer answers for one; the missing R-2 is no error.
    const QList<InquiryOutcome> out = up.inquire({QStringLiteral("R-1"), QStringLiteral("R-2")});
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].status, QStringLiteral("FAILED"));
    ASSERT_EQ(out[0].errors.size(), 2);
    // The peer sent this code as the JSON number 1, and it is turned into text.
    EXPECT_EQ(out[0].errors[0].code, QStringLiteral("1"));
    EXPECT_EQ(QJsonDocument::fromJson(peer.requests().last().body)
                  .object()
                  .value("referenceNumbers")
                  .toArray()
                  .size(),
              2);

    peer.script({upstreamAnswer(R"({"taxpayerType":"REAL","nameTrade":"n"})"),
                 upstreamAnswer("{}", 404), upstreamAnswer("{}", 503), upstreamAnswer("", 200),
                 upstreamAnswer("", 404)});
    EXPECT_EQ(up.taxpayer(QStringLiteral("1/2?x"))->type, QStringLiteral("REAL"));
    // The slash and question mark are escaped, so the number stays one path segment.
    EXPECT_EQ(peer.requests().last().path, "/api/v1/taxpayers/1%2F2%3Fx");
    EXPECT_FALSE(up.taxpayer(QStringLiteral("9")).has_value());
    // The 404 above means no such taxpayer; a 503 says nothing about the number, so it must not
    // read as unknown.
    EXPECT_THROW(up.taxpayer(QStringLiteral("9")), net::NetError);
    // Both bodies are empty, so the status alone decides: 200 is known, 404 is not.
    EXPECT_TRUE(up.knowsFiscalMemory(QStringLiteral("A1B2C3")));
    EXPECT_FALSE(up.knowsFiscalMemory(QStringLiteral("A1B2C3")));

    HttpUpstreamSettings plain = upstreamSettingsFor(peer);
    plain.http.allowPlainHttp = false;
    HttpTaxUpstream refusedPlain(plain);
    EXPECT_THROW(refusedPlain.knowsFiscalMemory(QStringLiteral("x")), net::NetError);
}

} // namespace
