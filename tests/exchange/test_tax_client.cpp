// The tax middleware's client against a fake peer: each operation's method, path and query on
// the wire, values that hold the query's own delimiters or Persian letters arriving whole, and
// what each kind of reply (empty, an array, a 500, a 404 with JSON, a refused port) gives.
#include "exchange/tax/TaxClient.h"
#include "tests/support/FakeHttpPeer.h"

#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrik::exchange::tax;
using tavrik::test::FakeHttpPeer;
using tavrik::test::PeerReply;

namespace {

// Labels any body as JSON, even one that isn't, such as the plain texts used for the database
// check; the client must judge by the content.
PeerReply json(const QByteArray& body, int status = 200)
{
    PeerReply r;
    r.contentType = "application/json; charset=utf-8";
    r.body = body;
    r.status = status;
    return r;
}

// Points a client at the peer's own port, which differs from run to run and is passed as text. The
// deadline of 5000 ms bounds the wait if an answer never comes.
TaxClientSettings settingsFor(const FakeHttpPeer& peer)
{
    TaxClientSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = QString::number(peer.port());
    s.yearDbName = QStringLiteral("Test_1403");
    s.fiscalMemoryId = QStringLiteral("A1B2C3");
    s.secret = QStringLiteral("s3cret");
    s.http.deadlineMs = 5000;
    return s;
}

// One row of the table of operations. The target is compared as raw bytes, so the order of the
// parameters and their percent-encoding are part of what is checked.
struct Operation
{
    const char* name;
    std::function<void(TaxClient&)> call;
    QByteArray method;
    QByteArray target; // path and query, as sent
};

TEST(TaxClient, EveryOperationSendsItsMethodPathAndQuery)
{
    FakeHttpPeer peer;
    peer.setDefault(json(R"({"resultKind":1,"resultDesc":"ok"})"));
    // Shared by the operations that need an output text. The lambdas hold it by reference, and its
    // content is not checked in this test.
    QString d;
    // Expectations that may surprise: "Year" still goes out as DateKind=date, commas in a list
    // become %2C, yearDBName comes first in some queries and last in others, and the operations
    // for deleted and edited invoices have "Invoice" in the path though not in the method's name.
    const QList<Operation> ops = {
        {"GetServerDate", [](TaxClient& c) { c.GetServerDate(QStringLiteral("Year")); }, "GET",
         "/api/Tools/GetServerDate?DateKind=date"},
        {"GetDBServerDate", [](TaxClient& c) { c.GetDBServerDate(); }, "GET",
         "/api/Tools/GetDBServerDate"},
        {"GetEconomicinformation",
         [](TaxClient& c) { c.GetEconomicinformation(QStringLiteral("1411")); }, "GET",
         "/api/Tools/get-Economic-information?yearDBName=Test_1403&economicCode=1411"},
        {"GetFisicalinformation", [](TaxClient& c) { c.GetFisicalinformation(); }, "GET",
         "/api/Tools/get-fisical-information?yearDBName=Test_1403&fisicalID=A1B2C3"},
        {"GetGenerateCSR", [](TaxClient& c) { c.GetGenerateCSR("1", "p", "l", 2); }, "POST",
         "/api/Tools/GetGenerateCSR"},
        {"InQueryByRefNum",
         [&d](TaxClient& c) { c.InQueryByRefNum(QStringLiteral("11,12,13"), d); }, "GET",
         "/api/InQuery/InQueryByRefNum?yearDBName=Test_1403&refNum=11%2C12%2C13"},
        {"SendOneFoInvoiceToServer",
         [&d](TaxClient& c) { c.SendOneFoInvoiceToServer(QStringLiteral("7"), 1, d); }, "POST",
         "/SendInVoice/SendOneFoInvoiceToServer?NuFo=7&InVoiceType=1&yearDBName=Test_1403"},
        {"SendSomeFoInvoiceToServer",
         [&d](TaxClient& c) { c.SendSomeFoInvoiceToServer(QStringLiteral("7,8"), 2, d); }, "POST",
         "/SendInVoice/SendSomeFoInvoiceToServer?NuFoList=7%2C8&InVoiceType=2&yearDBName="
         "Test_1403"},
        {"SendOneBFoInvoiceToServer",
         [&d](TaxClient& c) { c.SendOneBFoInvoiceToServer("3", "U1", d); }, "POST",
         "/SendInVoice/SendOneBFoInvoiceToServer?NuBFo=3&refrenceTaxIDForThisInVoice=U1&"
         "yearDBName=Test_1403"},
        {"SendOneDeletedFoToServer",
         [&d](TaxClient& c) { c.SendOneDeletedFoToServer("41", "U2", d); }, "POST",
         "/SendInVoice/SendOneDeletedFoInvoiceToServer?yearDBName=Test_1403&DraftID_DeletedFo="
         "41&refrenceTaxIDForThisInVoice=U2"},
        {"SendOneEditedFoToServer", [&d](TaxClient& c) { c.SendOneEditedFoToServer("7", "U3", d); },
         "POST",
         "/SendInVoice/SendOneEditedFoInvoiceToServer?yearDBName=Test_1403&NuEditedFO=7&"
         "refrenceTaxIDForThisInVoice=U3"},
    };
    for (const Operation& op : ops) {
        SCOPED_TRACE(op.name);
        // Forgets the previous operation's request, so the count of 1 below proves that this
        // operation sent exactly one.
        peer.clear();
        TaxClient client(settingsFor(peer));
        op.call(client);
        // ASSERT, because front() on an empty list would be undefined.
        ASSERT_EQ(peer.requests().size(), 1);
        const auto& r = peer.requests().front();
        EXPECT_EQ(r.method, op.method);
        EXPECT_EQ(r.path, op.target);
        EXPECT_EQ(r.headers.value("authorization"), "Bearer s3cret");
        EXPECT_EQ(r.headers.value("accept"), "application/json");
        // These operations carry their values in the query and send an empty body. GetGenerateCSR
        // is the exception, and its body is checked after the loop.
        if (op.method == "POST" && QByteArray(op.name) != "GetGenerateCSR") {
            EXPECT_TRUE(r.body.isEmpty());
        }
    }
    peer.clear();
    TaxClient client(settingsFor(peer));
    client.GetGenerateCSR(QStringLiteral("0012"), QStringLiteral("شرکت"),
                          QStringLiteral("Co \"A\""), 3);
    ASSERT_EQ(peer.requests().size(), 1);
    // Compared as text, so the order of the keys and the absence of blanks count. The two empty
    // descriptions are sent all the same, and the quotes in the English name are escaped. The
    // national code is the first argument but the fifth-from-first group's place in the body is
    // after the descriptions' neighbours.
    EXPECT_EQ(QString::fromUtf8(peer.requests().front().body),
              QStringLiteral(R"({"organeName_Per":"شرکت","organName_En":"Co \"A\"",)"
                             R"("nationalCode":"0012","orgenDesc1":"","orgenDesc2":"",)"
                             R"("organKind":3})"));
    EXPECT_EQ(peer.requests().front().headers.value("content-type"), "application/json");
}

TEST(TaxClient, ValuesWithDelimitersAndPersianLettersArriveWhole)
{
    FakeHttpPeer peer;
    // The result kind is a text here and a number in the previous test; both must give 1.
    peer.setDefault(json(R"({"resultKind":"1","resultDesc":"ok"})"));
    TaxClientSettings s = settingsFor(peer);
    s.yearDbName = QStringLiteral("سال ۱۴۰۳");
    TaxClient client(s);
    QString d;
    // Left unencoded, the first value would add a second yearDBName to the query, and the second
    // would break at its equals sign, plus, blank and percent sign.
    EXPECT_EQ(client.SendOneEditedFoToServer(QStringLiteral("1&yearDBName=x"),
                                             QStringLiteral("a=b+c d%"), d),
              1);
    ASSERT_EQ(peer.requests().size(), 1);
    const QByteArray target = peer.requests().front().path;
    // The query is taken still encoded and decoded only after it has been split into items;
    // decoding it first would turn %26 back into a delimiter. The host is there only to make the
    // target a full URL.
    const QUrlQuery q(QUrl::fromEncoded("http://h" + target).query(QUrl::FullyEncoded));
    const auto items = q.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3) << target.constData();
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("yearDBName"), QStringLiteral("سال ۱۴۰۳")));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("NuEditedFO"), QStringLiteral("1&yearDBName=x")));
    // "+" is encoded, so a peer that reads it as a blank still gets the plus sign.
    EXPECT_EQ(items[2],
              qMakePair(QStringLiteral("refrenceTaxIDForThisInVoice"), QStringLiteral("a=b+c d%")));
    // QUrlQuery leaves a plus sign as it is, so the decoded items would look right even with a
    // bare one. Only the raw target can show that it was encoded.
    EXPECT_FALSE(target.contains('+'));
}

// Sends each reply to two operations, because they treat it differently: InQueryByRefNum
// interprets the JSON, while GetServerDate hands back the body as it came.
TEST(TaxClient, RepliesOfEachKind)
{
    FakeHttpPeer peer;
    TaxClient client(settingsFor(peer));
    QStringList shown;
    client.showError = [&](const QString& t) { shown << t; };
    struct Case
    {
        const char* name;
        PeerReply reply;
        int result;
        QString desc;        // ResualtDesc afterwards ("unchanged" when left as it was)
        QString shownPrefix; // the error box's text begins so; empty when none is shown
        QString serverDate;  // what GetServerDate answers to the same reply
    };
    // An empty body gives -1 and no error box, while a reply that can't be understood gives 0 and
    // one box. A 500 is an error even with a good body, but a 404 with JSON is read like any other
    // reply by InQueryByRefNum; GetServerDate gives nothing for either. Without a description the
    // kind 1 is still returned, though an error is shown.
    const QList<Case> cases = {
        {"empty body", json(""), -1, QStringLiteral("unchanged"), {}, {}},
        {"JSON array", json("[1,2]"), 0, QStringLiteral("unchanged"),
         QStringLiteral("Error:  Error: Error parsing JSON"), QStringLiteral("[1,2]")},
        {"number",
         json(R"({"resultKind":1,"resultDesc":"done"})"),
         1,
         QStringLiteral("done"),
         {},
         QStringLiteral(R"({"resultKind":1,"resultDesc":"done"})")},
        {"numeric text",
         json(R"({"resultKind":" -3 ","resultDesc":"refused"})"),
         -3,
         QStringLiteral("refused"),
         {},
         QStringLiteral(R"({"resultKind":" -3 ","resultDesc":"refused"})")},
        {"HTTP 500",
         json(R"({"resultKind":1,"resultDesc":"x"})", 500),
         0,
         QStringLiteral("unchanged"),
         QStringLiteral("Error: HTTP 500 Error: "),
         {}},
        {"404 with JSON",
         json(R"({"resultKind":4,"resultDesc":"not here"})", 404),
         4,
         QStringLiteral("not here"),
         {},
         {}},
        {"kind not whole", json(R"({"resultKind":"1x","resultDesc":"d"})"), 0,
         QStringLiteral("unchanged"), QStringLiteral("Error:  Error: resultKind"),
         QStringLiteral(R"({"resultKind":"1x","resultDesc":"d"})")},
        {"no description", json(R"({"resultKind":1})"), 1, QStringLiteral("unchanged"),
         QStringLiteral("Error:  Error: the reply has no resultDesc"),
         QStringLiteral(R"({"resultKind":1})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // The reply is queued twice, once for each of the two calls below.
        peer.script({c.reply, c.reply});
        // A marker value, so that a description left untouched can be told from one that was set
        // to empty.
        QString desc = QStringLiteral("unchanged");
        EXPECT_EQ(client.InQueryByRefNum(QStringLiteral("1"), desc), c.result);
        EXPECT_EQ(desc, c.desc);
        if (c.shownPrefix.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else {
            // Counted before GetServerDate is called, so the one box belongs to InQueryByRefNum.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(c.shownPrefix)) << shown[0].toStdString();
        }
        EXPECT_EQ(client.GetServerDate(QStringLiteral("Date")), c.serverDate);
    }
}

TEST(TaxClient, AnUnreachableMiddlewareFailsTheReachabilityTest)
{
    QStringList shown;
    quint16 port;
    {
        // The peer lives only in this block: it lends a free port number and is gone before the
        // client connects, so the connection is refused.
        FakeHttpPeer gone;
        port = gone.port();
        gone.refuseConnections();
    }
    TaxClientSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = QString::number(port);
    TaxClient client(s);
    client.showError = [&](const QString& t) { shown << t; };
    EXPECT_EQ(client.GetServerDate(QStringLiteral("Date")), QString());
    // This operation gives its error as the returned text, whereas GetServerDate gives an empty
    // one.
    EXPECT_TRUE(client.GetDBServerDate().startsWith(QStringLiteral("Error:  Error: ")));
    QString desc = QStringLiteral("kept");
    EXPECT_EQ(client.SendOneDeletedFoToServer("1", "U", desc), 0);
    EXPECT_EQ(desc, QStringLiteral("kept"));
    // Three calls have failed by now, yet showError was called only once in all.
    EXPECT_EQ(shown.size(), 1);
    // No address at all: refused before anything is sent.
    TaxClient unset{TaxClientSettings{}};
    EXPECT_EQ(unset.GetServerDate(QStringLiteral("Date")), QString());
}

// These operations turn a reply into text for the user, so the expected values are compared whole,
// labels and blanks included.
TEST(TaxClient, TextOperationsReadTheirReplies)
{
    FakeHttpPeer peer;
    TaxClient client(settingsFor(peer));
    // Lines are separated by a lone carriage return, with no line feed.
    const QChar cr(13);
    struct Case
    {
        const char* name;
        QByteArray body;
        QString expected;
    };
    // The type REAL or LEGAL is translated, and of the two statuses ENABLED gets a word while
    // SUSPENDED leaves the line blank. If a failure's description holds both known phrases, the
    // connection error wins and the description is appended; one with neither phrase gives an
    // empty text.
    const QList<Case> economic = {
        {"real, not enabled",
         R"({"resultKind":"1","resultDesc":"","model":{"taxpayerType":"REAL","taxpayerStatus":"SUSPENDED","nameTrade":"فروشگاه","postalcodeTaxpayer":"1234567890","addressTaxpayer":"تهران"}})",
         QStringLiteral(" نام :فروشگاه") + cr + QStringLiteral(" نوع :حقیقی") + cr +
             QStringLiteral(" وضعیت :") + cr + QStringLiteral(" کد پستی :1234567890") + cr +
             QStringLiteral(" آدرس :تهران")},
        {"legal, enabled",
         R"({"resultKind":1,"resultDesc":"","model":{"taxpayerType":"LEGAL","taxpayerStatus":"ENABLED","nameTrade":"a","postalcodeTaxpayer":"b","addressTaxpayer":"c"}})",
         QStringLiteral(" نام :a") + cr + QStringLiteral(" نوع :حقوقی") + cr +
             QStringLiteral(" وضعیت :فعال") + cr + QStringLiteral(" کد پستی :b") + cr +
             QStringLiteral(" آدرس :c")},
        {"both texts", R"({"resultKind":0,"resultDesc":"unKown Error; This Fisical ID x"})",
         QStringLiteral("خطای عدم ارتباط") + QStringLiteral("unKown Error; This Fisical ID x")},
        {"unknown code", R"({"resultKind":0,"resultDesc":"This Fisical ID 9 not found"})",
         QStringLiteral("کد اقتصادی وارد شده صحیح نمی باشد")},
        {"other", R"({"resultKind":0,"resultDesc":"busy"})", QString()},
    };
    for (const Case& c : economic) {
        SCOPED_TRACE(c.name);
        peer.script({json(c.body)});
        EXPECT_EQ(client.GetEconomicinformation(QStringLiteral("1")), c.expected);
    }
    // The bodies are plain text, recognised by the phrase they contain. The peer's own words
    // follow the translated line, and an unknown body gives an empty text.
    const QList<Case> database = {
        {"down", "Error In Connecting To Sql Server: refused",
         QStringLiteral("خطا در ارتباط با پایگا داده") + cr +
             QStringLiteral("Error In Connecting To Sql Server: refused")},
        {"up", "Connection To Sql Server is OK",
         QStringLiteral("ارتباط با پایگاه بدرستی برقرار شد.") + cr +
             QStringLiteral("Connection To Sql Server is OK")},
        {"other", "hello", QString()},
    };
    for (const Case& c : database) {
        SCOPED_TRACE(c.name);
        peer.script({json(c.body)});
        EXPECT_EQ(client.GetDBServerDate(), c.expected);
    }
    peer.script({json(R"({"resultKind":3,"resultDesc":""})")});
    // The answer is the result kind itself, turned into text.
    EXPECT_EQ(client.GetFisicalinformation(), QStringLiteral("3"));
}

} // namespace
