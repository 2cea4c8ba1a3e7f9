// The JSON terminals: the request text, the input checks, the code names and the exchange
// against a peer that answers in pieces.

#include "TerminalPeers.h"
#include "devices/terminals/JsonTerminal.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;
using tavrik::test::PeerScript;

namespace {
// The code is spliced in as raw JSON, so the caller chooses its type: "\"00\"" arrives as a string
// and "55" as a bare number. The other members mix types on purpose: AccountNo is null,
// TotalAmount a number and DiscountAmount a string.
QByteArray replyWith(const QByteArray& returnCode)
{
    return "{\"ReqID\":\"7\",\"SerialTransaction\":\"000123\",\"TraceNumber\":\"456789012345\","
           "\"TerminalNo\":\"12345678\",\"TransactionDate\":\"1403/05/01\",\"TransactionTime\":"
           "\"10:11\",\"PAN\":\"6037****1234\",\"AccountNo\":null,\"ReasonCode\":0,"
           "\"ReturnCode\":" +
           returnCode + ",\"PcID\":\"1\",\"TotalAmount\":150000,\"DiscountAmount\":\"0\"}";
}
} // namespace

TEST(JsonRequest, TextIsByteExactAndValuesAreEscaped)
{
    TByteArr bytes;
    BuildTerminalRequest(QStringLiteral("150000"), QString(), QString(), bytes, QString());
    EXPECT_EQ(bytes, QByteArray("{\"ServiceCode\" :\"1\",\"Amount\":\"150000\",\"PayerId\":\"\","
                                "\"MerchantMsg\":\"\",\"MerchantadditionalData\":\"\" }"));
    // The length depends on the amount's digits: 97 holds for six digits with the other values
    // empty. The exchange test below expects the same 97 bytes at the peer for 150000 rials.
    EXPECT_EQ(bytes.size(), 97);

    // A quote or backslash in a value cannot end the string early or add members.
    BuildTerminalRequest(QStringLiteral("1"), QString(), QStringLiteral("a\",\"Amount\":\"9"),
                         bytes, QStringLiteral("x\\y\n"));
    // Each quote of the message comes out as \", so what looks like a second Amount member stays
    // text inside MerchantMsg.
    EXPECT_TRUE(bytes.contains("\"MerchantMsg\":\"a\\\",\\\"Amount\\\":\\\"9\""));
    // The one backslash becomes two, and the line feed becomes the two characters \n; a raw
    // control character is not allowed in a JSON string.
    EXPECT_TRUE(bytes.contains("\"MerchantadditionalData\":\"x\\\\y\\n\" }"));
}

TEST(JsonRequest, AmountAndPayerChecks)
{
    struct Case
    {
        const char* amount;
        const char* payer;
        const char* message; // empty: accepted
    };
    // The rows sit on both sides of each limit. An amount has 1 to 12 digits and is not zero, so
    // 12 digits pass and 13 fail. A payer id is empty or has 3 to 17 digits: "12" is too short, 18
    // digits are too long, and "12x" has a permitted length but fails on its letter.
    const Case cases[] = {
        {"150000", "", ""},
        {"0", "", "ERR_PC_INVALID_AMOUNT"},
        {"1234567890123", "", "ERR_PC_INVALID_AMOUNT"},
        {"123456789012", "", ""},
        {"12a", "", "ERR_PC_INVALID_AMOUNT"},
        {"1500.5", "", "ERR_PC_INVALID_AMOUNT"},
        {"", "", "ERR_PC_INVALID_AMOUNT"},
        {"5000", "12", "ERR_PC_INVALID_INPUT_PAYERID"},
        {"5000", "123", ""},
        {"5000", "12345678901234567", ""},
        {"5000", "123456789012345678", "ERR_PC_INVALID_INPUT_PAYERID"},
        {"5000", "12x", "ERR_PC_INVALID_INPUT_PAYERID"},
    };
    for (const Case& c : cases) {
        // The starting text is none of the expected names, so a check that fails without setting
        // the message shows up as "before".
        QString message = QStringLiteral("before");
        // The payer is looked at only when the amount has passed, so the message names the first
        // check that failed.
        const bool ok = CheckAmountText(QLatin1String(c.amount), message) &&
                        CheckPayerIdText(QLatin1String(c.payer), message);
        EXPECT_EQ(ok, *c.message == 0) << c.amount << " / " << c.payer;
        if (!ok) {
            EXPECT_EQ(message, QLatin1String(c.message)) << c.amount << " / " << c.payer;
        }
    }
}

TEST(JsonCodes, ResponseCodeTexts)
{
    // Three shapes of code are covered. Listed letter codes and three-digit codes have names of
    // their own; two-digit numbers such as 05 and 99 give the failed-transaction name; the rest,
    // from the empty text to "135", "0" and "-3", gives ERR_POS_PC_OTHER. Names are compared
    // letter for letter, so a change of spelling fails here.
    const std::pair<const char*, const char*> cases[] = {
        {"", "ERR_POS_PC_OTHER"},
        {"FF", "ERR_POS_ResultPONSE_RECEIVED_TOO_LATE"},
        {"FU", "ERR_POS_USER_ABORT"},
        {"FM", "ERR_POS_INVALID_INPUT_REFRENCE_NUMBER"},
        {"FS", "ERR_POS_PC_OTHER"},
        {"ZZ", "ERR_POS_PC_OTHER"},
        {"05", "ERR_POS_FAILED_TRANSACTION"},
        {"99", "ERR_POS_FAILED_TRANSACTION"},
        {"100", "RET_OK"},
        {"108", "ERR_POS_RESPONSE_RECEIVED_TOO_LATE"},
        {"176", "ERR_PC_INVALID_LEN_ADDITIONAL_DATA"},
        {"200", "ERR_POS_PC_INVALID_COMMUNICATION_TYPE"},
        {"135", "ERR_POS_PC_OTHER"},
        {"0", "ERR_POS_PC_OTHER"},
        {"-3", "ERR_POS_PC_OTHER"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(ResponseCodeText(QLatin1String(code)), QLatin1String(name)) << code;
}

TEST(JsonReply, ParsingFillsTheRecordAndNamesTheResult)
{
    struct Case
    {
        QByteArray reply;
        const char* message;
        const char* storedCode;
    };
    const Case cases[] = {
        {replyWith("\"00\""), "RET_OK", "00"},
        {replyWith("\"FU\""), "ERR_POS_USER_ABORT", "FU"},
        {replyWith("55"), "ERR_POS_FAILED_TRANSACTION", "55"},
        {replyWith("\"000\""), "RET_OK", "100"},
        {"{\"TraceNumber\":\"1\"}", "ERR_POS_INVALID_DATA", "0"},
        {"<html>busy</html>", "ERR_POS_INVALID_DATA", "0"},
        {replyWith("\"00\"").left(60), "ERR_POS_INVALID_DATA", "0"},
        // Two return codes: a refusal and an approval in one reply is neither.
        {"{\"ReturnCode\":\"55\",\"ReturnCode\":\"00\"}", "ERR_POS_INVALID_DATA", "0"},
        {"{\"ReturnCode\":\"55\", \"Return\\u0043ode\" : \"00\"}", "ERR_POS_INVALID_DATA", "0"},
        {"{\"TraceNumber\":\"1\",\"TraceNumber\":\"2\",\"ReturnCode\":\"00\"}",
         "ERR_POS_INVALID_DATA", "0"},
        // The same name inside a nested object or as a value is no repetition.
        {"{\"Extra\":{\"ReturnCode\":\"55\"},\"Note\":\"ReturnCode\",\"ReturnCode\":\"00\"}",
         "RET_OK", "00"},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps a code stored by the previous reply from passing as
        // this one's.
        Result_Transaction_Table R;
        QString message;
        ParseTerminalReply(c.reply, message, R);
        EXPECT_EQ(message, QLatin1String(c.message)) << c.reply.toStdString();
        EXPECT_EQ(R.Result_ReturnCode(), QLatin1String(c.storedCode)) << c.reply.toStdString();
    }
    Result_Transaction_Table R;
    QString message;
    ParseTerminalReply(replyWith("\"00\""), message, R);
    EXPECT_EQ(R.Result_TraceNumber(), u"456789012345");
    EXPECT_EQ(R.Result_SerialTransaction(), u"000123");
    // TotalAmount came as a JSON number and is kept as its plain digits; the null AccountNo on the
    // next line reads as empty text.
    EXPECT_EQ(R.Result_TotalAmount(), u"150000");
    EXPECT_EQ(R.Result_AccountNo(), QString());
    EXPECT_EQ(R.Result_BIN(), u"000000"); // not taken from the reply

    // An empty reply leaves the transport's message.
    message = QStringLiteral("ERR_PC_PORT_TIMEOUT_FOR_REC");
    ParseTerminalReply({}, message, R);
    EXPECT_EQ(message, u"ERR_PC_PORT_TIMEOUT_FOR_REC");
}

TEST(JsonReply, CompleteObjectDetection)
{
    EXPECT_TRUE(HoldsCompleteJsonObject(" {\"a\":{\"b\":[1,2]}}"));
    // The brace here lies inside a string, so it does not close the object; counting braces
    // without following the quotes would end the answer too early.
    EXPECT_FALSE(HoldsCompleteJsonObject("{\"a\":\"}\""));
    // The escaped quote does not end the string, so the first closing brace is still text and only
    // the last one closes the object.
    EXPECT_TRUE(HoldsCompleteJsonObject("{\"a\":\"\\\"}\"}"));
    EXPECT_FALSE(HoldsCompleteJsonObject("{\"a\":1"));
    EXPECT_FALSE(HoldsCompleteJsonObject("[1]"));
}

class JsonExchange : public ::testing::Test
{
protected:
    // Records the messages shown during a test. Each test gets its own fixture, so the lists start
    // empty.
    tavrik::test::ScriptedAnswerer answers;
};

TEST_F(JsonExchange, AReplySplitInThreeSegmentsIsOneAnswer)
{
    // The cuts at 30 and 130 bytes fall inside the member names SerialTransaction and
    // TransactionTime. ReturnCode lies in the last piece, so approval is possible only after all
    // three have been joined.
    const QByteArray reply = replyWith("\"00\"");
    tavrik::test::TcpTerminalPeer peer(PeerScript{
        " }", 0, {{0, reply.left(30)}, {150, reply.mid(30, 100)}, {150, reply.mid(130)}}, 300});
    const TerminalResult r = PayViaTcpJsonTerminal(QStringLiteral("127.0.0.1"), peer.port(),
                                                   Currency::fromRials(150000), 5000);
    EXPECT_EQ(peer.request().size(), 97);
    EXPECT_TRUE(r.approved);
    EXPECT_EQ(r.receipt.traceNumber, u"456789012345");
    EXPECT_EQ(r.receipt.serialNumber, u"000123");
    // An approved payment shows its result too, and exactly once.
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("RET_OK")});
}

TEST_F(JsonExchange, WaitsEndInANamedFailure)
{
    struct Case
    {
        const char* name;
        QList<tavrik::test::PeerChunk> answer;
        int holdMs;
        const char* message;
    };
    // The first two peers hold the connection for 800 ms, longer than the 400 given to the call,
    // so the wait itself has to end the exchange. Receiving nothing and receiving an incomplete
    // object have different names. The third reply is complete and yields the name of its own
    // code.
    const Case cases[] = {
        {"silent", {}, 800, "ERR_PC_PORT_TIMEOUT_FOR_REC"},
        {"cut short", {{0, replyWith("\"00\"").left(50)}}, 800, "ERR_PC_INVALID_REC_SIZE"},
        {"refused", {{0, replyWith("\"FU\"")}}, 0, "ERR_POS_USER_ABORT"},
    };
    for (const Case& c : cases) {
        // The recorder lives as long as the test, so it is emptied for each case; otherwise the
        // one-message comparison would see earlier texts.
        answers.clear();
        tavrik::test::TcpTerminalPeer peer(PeerScript{" }", 0, c.answer, c.holdMs});
        QElapsedTimer t;
        t.start();
        const TerminalResult r = PayViaTcpJsonTerminal(QStringLiteral("127.0.0.1"), peer.port(),
                                                       Currency::fromRials(150000), 400);
        // Taken before peer.request(), so that time spent there does not count. The limit of 1000
        // leaves 600 ms above the 400 for a slow machine.
        const qint64 elapsed = t.elapsed();
        peer.request();
        EXPECT_FALSE(r.approved) << c.name;
        EXPECT_LT(elapsed, 1000) << c.name;
        EXPECT_EQ(answers.texts(), QStringList{QLatin1String(c.message)}) << c.name;
    }
}

TEST_F(JsonExchange, AFractionalAmountSendsNothing)
{
    // No peer: an attempt to connect would fail with the time-out name instead.
    const TerminalResult r =
        PayViaTcpJsonTerminal(QStringLiteral("127.0.0.1"), 9,
                              *Currency::parse(u"1500.5", Rounding::HalfAwayFromZero), 400);
    // attempted separates a payment that was not sent from one that was sent and refused; approved
    // alone would be false in both cases. The half rial survives the parsing, and the amount check
    // then refuses it.
    EXPECT_FALSE(r.attempted);
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("ERR_PC_INVALID_AMOUNT")});
}
