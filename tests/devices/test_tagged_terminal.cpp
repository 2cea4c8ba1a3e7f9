// The tagged-field terminals: the frame, the reply codes, the serial read timing and the TCP
// exchange, each against a peer that plays the terminal.

#include "TerminalPeers.h"
#include "devices/terminals/Pos2PCParian.h"
#include "devices/terminals/SerialTerminal.h"
#include "devices/terminals/TaggedFields.h"
#include "tests/support/ScriptedAnswerer.h"

#include "platform/station/IniFile.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;
using tavrik::test::PeerChunk;
using tavrik::test::PeerScript;

namespace {
// A field is a two-character tag, a three-digit length and the value, so AM006150000 is AM with
// the six characters 150000. The 071 after RQ counts the fields behind it, and the leading 0076
// counts everything after itself: 2 for RQ, 3 for 071 and 71 for the fields. A value of another
// length changes both counts.
const QByteArray kFrame150000 =
    "0076RQ071PR006000000AM006150000CU003364R1000R2000T1000T2000SV000SG000AD000PD0011";

// A reply frame whose first field carries the response code.
QByteArray replyFrame(const QString& code, const QString& extra = {})
{
    // RC has to come first: the four-digit length, RS, its three-digit count, RC and 002 take 14
    // characters, which puts the code at offsets 14 and 15. Extra fields go between RC and the
    // closing PD.
    const QString fields = AddTerminalField(QStringLiteral("RC"), code) + extra +
                           AddTerminalField(QStringLiteral("PD"), QStringLiteral("1"));
    // Both counts are computed, so extra fields keep the frame consistent. For code 00 without
    // extras the fields are RC00200 and PD0011, 13 characters, msg is RS013 plus those, 18
    // characters, and the whole frame is 0018RS013RC00200PD0011.
    const QString msg =
        QStringLiteral("RS") + PadLeftText(QString::number(fields.size()), 3, u'0') + fields;
    // Latin-1 gives one byte per character, so the counts taken on the text also hold for the
    // bytes on the line.
    return (PadLeftText(QString::number(msg.size()), 4, u'0') + msg).toLatin1();
}
} // namespace

TEST(TaggedFrame, SaleFramesForBothTransports)
{
    EXPECT_EQ(BuildTaggedSaleFrame(Currency::fromRials(150000), TaggedTransport::Serial).toLatin1(),
              kFrame150000);
    // 80 is the four-digit length itself plus the 76 characters it counts.
    EXPECT_EQ(kFrame150000.size(), 80);
    // The network frame differs from the serial one in R1, which carries a 23-character text
    // instead of nothing. Both counts grow by 23: 71 becomes 94 and 76 becomes 99.
    const QString tcp = BuildTaggedSaleFrame(Currency::fromRials(150000), TaggedTransport::Network);
    EXPECT_EQ(tcp, QStringLiteral("0099RQ094PR006000000AM006150000CU003364R1023Quorvant: Waht you "
                                  "wantR2000T1000T2000SV000SG000AD000PD0011"));
    // A fraction survives into the amount field, and the length counts the decimal point too:
    // 1500.5 is six characters, hence AM006.
    const QString half = BuildTaggedSaleFrame(
        *Currency::parse(u"1500.5", Rounding::HalfAwayFromZero), TaggedTransport::Serial);
    EXPECT_TRUE(half.contains(QLatin1String("AM0061500.5"))) << half.toStdString();
    // An empty value still yields a field, the tag with length 000, so the empty fields of a sale
    // frame keep their places.
    EXPECT_EQ(AddTerminalField(QStringLiteral("SV"), QString()), QStringLiteral("SV000"));
}

TEST(TaggedFrame, ResponseCodesAndTheirMessages)
{
    struct Case
    {
        const char* code;
        // Empty when the code is not a number; such a row has no message to look up, so the loop
        // skips that check.
        std::optional<int> number;
        const char16_t* message;
    };
    // The rows 52, 53 and -1 parse as numbers but have no text of their own: an unknown code gives
    // an empty message, not an error. The minus sign is accepted as part of the number.
    const Case cases[] = {
        {"00", 0, u"عملیات با موفقیت انجام شد."},
        {"12", 12, u"تراکنش نامعتبر است"},
        {"50", 50, u"عدم برقراری ارتباط با مرکز"},
        {"51", 51, u"موجودی کافی نمی باشد"},
        {"54", 54, u"تاریخ انقضای کارت سپری شده است"},
        {"55", 55, u"رمز کارت اشتباه است"},
        {"56", 56, u"کارت نامعتبر است"},
        {"58", 58, u"پایانه غیر مجاز است"},
        {"61", 61, u"مبلغ تراکنش بیش از حد مجاز می باشد"},
        {"65", 65, u"تعداد دفعات ورود رمز غلط بیش از حد مجاز است"},
        {"99", 99, u"لغو تراکنش"},
        {"52", 52, u""},
        {"53", 53, u""},
        {"-1", -1, u""},
        {"x1", std::nullopt, u""},
    };
    for (const Case& c : cases) {
        const QString reply = QString::fromLatin1(replyFrame(QLatin1String(c.code)));
        EXPECT_EQ(TaggedResponseCode(reply), c.number) << c.code;
        if (c.number) {
            EXPECT_EQ(TaggedResponseMessage(*c.number), QString::fromUtf16(c.message)) << c.code;
        }
    }
    // This text ends before offset 14, where the code would start, so there is no code to return,
    // although 00 appears in it.
    EXPECT_EQ(TaggedResponseCode(QStringLiteral("0010RS00")), std::nullopt);
}

TEST(TaggedFrame, ReceiptFieldsOfAReply)
{
    // replyFrame puts PD0011 right behind the stump PN9, so the three characters in the length
    // position are 9PD. That is no number, and the reading stops there with the earlier fields
    // kept and the card number left empty.
    const QString extra = AddTerminalField(QStringLiteral("TR"), QStringLiteral("123456")) +
                          AddTerminalField(QStringLiteral("RN"), QStringLiteral("987654321012")) +
                          AddTerminalField(QStringLiteral("SR"), QStringLiteral("000777")) +
                          AddTerminalField(QStringLiteral("TI"), QStringLiteral("T1")) +
                          QStringLiteral("PN9"); // cut short: ends the reading
    const TerminalReceipt r =
        TaggedReplyReceipt(QString::fromLatin1(replyFrame(QStringLiteral("00"), extra)));
    EXPECT_EQ(r.traceNumber, u"123456");
    EXPECT_EQ(r.referenceNumber, u"987654321012");
    EXPECT_EQ(r.serialNumber, u"000777");
    EXPECT_EQ(r.terminalNo, u"T1");
    EXPECT_TRUE(r.maskedPan.isEmpty());
}

TEST(SerialPortNames, ConfiguredNamesMapToDevicesOnly)
{
    QTemporaryDir dir;
    app::IniFile ini(dir.filePath(QStringLiteral("s.ini")));
    ini.setValue(QStringLiteral("SerialPorts"), QStringLiteral("COM3"),
                 QStringLiteral("/dev/ttyUSB0"));
    ini.setValue(QStringLiteral("SerialPorts"), QStringLiteral("COM4"),
                 QStringLiteral("/home/user/file"));
    // The lookup ignores case, and an unconfigured COM1 falls back to /dev/ttyS0. COM4 is
    // configured with a path outside /dev and gives an empty path, not a default. A path or
    // another kind of port name passed as the name gives an empty path as well.
    const SerialPortMap map = SerialPortMap::fromSettings(ini);
    EXPECT_EQ(map.devicePath(QStringLiteral("COM3")), u"/dev/ttyUSB0");
    EXPECT_EQ(map.devicePath(QStringLiteral("com3")), u"/dev/ttyUSB0");
    EXPECT_EQ(map.devicePath(QStringLiteral("COM1")), u"/dev/ttyS0");
    EXPECT_EQ(map.devicePath(QStringLiteral("COM4")), QString());
    EXPECT_EQ(map.devicePath(QStringLiteral("/etc/passwd")), QString());
    EXPECT_EQ(map.devicePath(QStringLiteral("LPT1")), QString());
}

// ---- serial ----

class SerialTerminal : public ::testing::Test
{
protected:
    // Plays a payment over a pseudo-terminal: COM1 is mapped to the peer's slave side, so the code
    // under test opens it like a real port. The peer must be set up with its script before the
    // call, since it answers while the call runs.
    TerminalResult pay(tavrik::test::PtyTerminalPeer& peer, Currency amount,
                       SerialReadTiming timing = {})
    {
        SerialPortMap map;
        map.set(QStringLiteral("COM1"), peer.slavePath());
        return PayBySerialCardTerminal(QStringLiteral("COM1"), amount, map, timing);
    }
    // Collects the messages shown to the cashier. They add up over several payments in one test,
    // so the loops clear them before the next case and can then expect exactly one.
    tavrik::test::ScriptedAnswerer answers;
};

TEST_F(SerialTerminal, SendsTheFrameAndShowsTheCodesMessage)
{
    // An approval and a refusal take the same path: the receipt fields are read in both cases, and
    // the code decides the approval and the text.
    struct Case
    {
        const char* code;
        bool approved;
        const char16_t* message;
    };
    for (const Case& c : {Case{"00", true, u"عملیات با موفقیت انجام شد."},
                          Case{"51", false, u"موجودی کافی نمی باشد"}}) {
        answers.clear();
        const QByteArray reply =
            replyFrame(QLatin1String(c.code),
                       AddTerminalField(QStringLiteral("TR"), QStringLiteral("4711"))) +
            '\x03';
        // The script waits for PD0011, the last field of the sale frame, before it answers, so the
        // reply cannot overtake the request.
        tavrik::test::PtyTerminalPeer peer(PeerScript{"PD0011", 0, {{0, reply}}, 0});
        const TerminalResult r = pay(peer, Currency::fromRials(150000));
        EXPECT_EQ(peer.request(), kFrame150000);
        EXPECT_EQ(r.approved, c.approved);
        EXPECT_EQ(r.receipt.traceNumber, u"4711");
        EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf16(c.message)}) << c.code;
    }
}

TEST_F(SerialTerminal, AReplyInTwoPartsIsReadWholeAndALongGapEndsTheRead)
{
    // The first ten bytes are 0018RS013R, which end before the response code. A read that stops
    // after them therefore cannot approve. With the default timing, the silence that ends a read
    // must lie between the 200 ms and 700 ms used here.
    const QByteArray reply = replyFrame(QStringLiteral("00")) + '\x03';
    {
        // 200 ms between the parts: one reply.
        tavrik::test::PtyTerminalPeer peer(
            PeerScript{"PD0011", 0, {{0, reply.left(10)}, {200, reply.mid(10)}}, 0});
        const TerminalResult r = pay(peer, Currency::fromRials(150000));
        peer.request();
        EXPECT_TRUE(r.approved);
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("عملیات با موفقیت انجام شد.")});
    }
    answers.clear();
    {
        // 700 ms of silence after the first part: the read has ended, the code is missing.
        tavrik::test::PtyTerminalPeer peer(
            PeerScript{"PD0011", 0, {{0, reply.left(10)}, {700, reply.mid(10)}}, 0});
        const TerminalResult r = pay(peer, Currency::fromRials(150000));
        peer.request();
        EXPECT_FALSE(r.approved);
        ASSERT_EQ(answers.texts().size(), 1);
        // The line break shows that a detail follows the general error text, which is not
        // compared.
        EXPECT_TRUE(answers.texts()[0].startsWith(TaggedTexts::SendError + u"\r\n"));
    }
}

TEST_F(SerialTerminal, ReadStopsAt256BytesAndAtTheTotalBound)
{
    // A terminal that never falls silent: only the 256-byte limit ends the read before the
    // total bound.
    QList<PeerChunk> chatter{{0, replyFrame(QStringLiteral("00")) + QByteArray(300, 'x')}};
    for (int i = 0; i < 30; ++i)
        chatter.append({100, "x"});
    tavrik::test::PtyTerminalPeer peer(PeerScript{"PD0011", 0, chatter, 0});
    QElapsedTimer t;
    t.start();
    const TerminalResult r = pay(peer, Currency::fromRials(150000), {256, 500, 2500});
    const qint64 chattering = t.elapsed();
    peer.request();
    // The filler behind the frame does not spoil the approval, because the frame's own length says
    // where the reply ends.
    EXPECT_TRUE(r.approved);
    // Well below the 2500 ms total bound, so a pass means that the byte limit ended the read.
    EXPECT_LT(chattering, 1500);

    // A silent terminal: the read ends at the total bound, and the cashier is told.
    answers.clear();
    tavrik::test::PtyTerminalPeer silent(PeerScript{"PD0011", 0, {}, 0});
    t.restart();
    // The total bound of 300 ms is shorter than the 500 ms silence limit, so it is the one that
    // ends this read. The check below leaves 20 ms for timer inaccuracy.
    const TerminalResult s = pay(silent, Currency::fromRials(150000), {256, 500, 300});
    const qint64 silence = t.elapsed();
    silent.request();
    EXPECT_GE(silence, 280);
    EXPECT_LT(silence, 2000);
    EXPECT_FALSE(s.approved);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith(TaggedTexts::SendError));
}

// What comes back on the line but is not the terminal's answer never reads as an approval,
// although each holds "00" where the code is read.
TEST_F(SerialTerminal, TheRequestComingBackOrAStreamOfZerosIsRefused)
{
    // A complete approval in which just the leading length is false: 0099 where 18 characters
    // follow.
    QByteArray wrongLength = replyFrame(QStringLiteral("00"));
    wrongLength.replace(0, 4, "0099");
    // 40 chunks of 64 zeros, 10 ms apart: there is a 00 at the code's place, but neither RS nor a
    // matching length.
    QList<PeerChunk> zeros;
    for (int i = 0; i < 40; ++i)
        zeros.append({10, QByteArray(64, '0')});
    struct Case
    {
        const char* name;
        QList<PeerChunk> answer;
    };
    // In an echoed request, offsets 14 and 15 fall on the first two zeros of PR006000000, so the
    // code alone would read as approved. The frame for another amount shows that comparing the
    // answer with the request just sent would not be enough.
    const Case cases[] = {
        {"the request echoed", {{0, kFrame150000}}},
        {"the request echoed with an end byte", {{0, kFrame150000 + '\x03'}}},
        {"a request frame of another amount",
         {{0, BuildTaggedSaleFrame(Currency::fromRials(1), TaggedTransport::Serial).toLatin1() +
                  '\x03'}}},
        {"an endless stream of zeros", zeros},
        {"a length that does not count the reply", {{0, wrongLength + '\x03'}}},
    };
    for (const Case& c : cases) {
        answers.clear();
        tavrik::test::PtyTerminalPeer peer(PeerScript{"PD0011", 0, c.answer, 0});
        QElapsedTimer t;
        t.start();
        const TerminalResult r = pay(peer, Currency::fromRials(150000));
        const qint64 elapsed = t.elapsed();
        peer.request();
        // The request had gone out by then, so the payment counts as attempted although it is
        // refused.
        EXPECT_TRUE(r.attempted) << c.name;
        EXPECT_FALSE(r.approved) << c.name;
        ASSERT_EQ(answers.texts().size(), 1) << c.name;
        EXPECT_TRUE(answers.texts()[0].startsWith(TaggedTexts::SendError + u"\r\n"))
            << c.name << ": " << answers.texts()[0].toStdString();
        EXPECT_LT(elapsed, SerialReadTiming{}.totalMs + 1000) << c.name;
    }
}

TEST_F(SerialTerminal, APortThatDoesNotOpenIsShown)
{
    SerialPortMap map;
    map.set(QStringLiteral("COM7"), QStringLiteral("/dev/tavrik-no-such-port"));
    const TerminalResult r =
        PayBySerialCardTerminal(QStringLiteral("COM7"), Currency::fromRials(5000), map);
    // Nothing was sent, so unlike a bad reply this does not count as an attempt. The message names
    // the configured port, COM7, not the device path behind it.
    EXPECT_FALSE(r.attempted);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith(TaggedTexts::SendError + u"\r\nUnable to open COM7"));
}

// ---- TCP ----

class NetworkTerminal : public ::testing::Test
{
protected:
    // Only the wait for the reply is varied; the other times keep their defaults.
    TerminalResult pay(tavrik::test::TcpTerminalPeer& peer, int replyMs = 5000)
    {
        NetworkTerminalTiming timing;
        timing.replyMs = replyMs;
        return PayByNetworkCardTerminal(QStringLiteral("127.0.0.1"), peer.port(),
                                        Currency::fromRials(150000), timing);
    }
    tavrik::test::ScriptedAnswerer answers;
};

TEST_F(NetworkTerminal, ExactRequestAndAnAnswerInTwoWrites)
{
    // The reply is 0029RS024 and its fields, so the first write carries just 002, part of the
    // four-digit length. The reader has to wait for the fourth digit before it can know how much
    // to read. No end byte follows, unlike on the serial line.
    const QByteArray reply = replyFrame(
        QStringLiteral("00"), AddTerminalField(QStringLiteral("SR"), QStringLiteral("000321")));
    tavrik::test::TcpTerminalPeer peer(
        PeerScript{"\r\n", 0, {{0, reply.left(3)}, {150, reply.mid(3)}}, 0});
    const TerminalResult r = pay(peer);
    // The closing CR LF is sent after the frame and is not included in its length of 99.
    EXPECT_EQ(
        peer.request(),
        BuildTaggedSaleFrame(Currency::fromRials(150000), TaggedTransport::Network).toLatin1() +
            "\r\n");
    EXPECT_TRUE(r.approved);
    EXPECT_EQ(r.receipt.serialNumber, u"000321");
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("عملیات با موفقیت انجام شد.")});
}

TEST_F(NetworkTerminal, FailuresShowTheErrorBox)
{
    struct Case
    {
        const char* name;
        QList<PeerChunk> answer;
        int holdMs;
        int replyMs;
        // Start of the expected error text; null marks the refusal, where the terminal's own
        // message is shown instead.
        const char* expectedStart;
    };
    // The short reply counts its 12 characters correctly and holds code 00, yet is refused for its
    // size. The silent peer holds the connection for 1500 ms against a wait of 400, so the timeout
    // comes before the close. The peer that closes early announces 40 characters and sends two,
    // which ends as a socket error.
    const Case cases[] = {
        {"length is no number", {{0, "00x7RS0"}}, 0, 5000, "Error! EConvertError||'00x7'"},
        {"refusal code", {{0, replyFrame(QStringLiteral("55"))}}, 0, 5000, nullptr},
        {"code is no number",
         {{0, replyFrame(QStringLiteral("ab"))}},
         0,
         5000,
         "Error! EConvertError||'ab'"},
        {"reply too short", {{0, "0012RS007RC00200"}}, 0, 5000, "Error! EShortReply||"},
        {"silent terminal", {}, 1500, 400, "Error! EReadTimeout||"},
        {"the request echoed",
         {{0,
           BuildTaggedSaleFrame(Currency::fromRials(150000), TaggedTransport::Network).toLatin1() +
               "\r\n"}},
         0,
         5000,
         "Error! EBadReply||"},
        {"a request frame of another amount",
         {{0, BuildTaggedSaleFrame(Currency::fromRials(7), TaggedTransport::Network).toLatin1()}},
         0,
         5000,
         "Error! EBadReply||"},
        {"closed early", {{0, "0040RS"}}, 0, 5000, "Error! ESocketError||"},
    };
    for (const Case& c : cases) {
        answers.clear();
        // An answer is prepared for the error box alone; the refusal message is shown without one.
        if (c.expectedStart)
            answers.answerMessage(mrOk);
        tavrik::test::TcpTerminalPeer peer(PeerScript{"\r\n", 0, c.answer, c.holdMs});
        QElapsedTimer t;
        t.start();
        const TerminalResult r = pay(peer, c.replyMs);
        const qint64 elapsed = t.elapsed();
        peer.request();
        EXPECT_FALSE(r.approved) << c.name;
        ASSERT_EQ(answers.messages().size(), 1) << c.name;
        const MessageRequest m = answers.messages()[0];
        if (c.expectedStart) {
            EXPECT_TRUE(m.msg.startsWith(QLatin1String(c.expectedStart)))
                << c.name << ": " << m.msg.toStdString();
            EXPECT_FALSE(m.rightToLeft) << c.name;
        } else {
            EXPECT_EQ(m.msg, u"رمز کارت اشتباه است") << c.name;
        }
        // For the silent peer this is 1400 ms, less than the 1500 it holds the line, so the call
        // must end by its own timeout.
        EXPECT_LT(elapsed, c.replyMs + 1000) << c.name;
    }
}

TEST_F(NetworkTerminal, NoTerminalListening)
{
    std::uint16_t port = 0;
    {
        // Port 0 lets the system pick a free port. The probe has to leave its scope before the
        // payment, or it would still be listening and the connection would succeed.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    answers.answerMessage(mrOk);
    const TerminalResult r =
        PayByNetworkCardTerminal(QStringLiteral("127.0.0.1"), port, Currency::fromRials(2));
    // Without a connection no request was sent, so this is no attempt, as with a serial port that
    // does not open.
    EXPECT_FALSE(r.attempted);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith(QLatin1String("Error! ESocketError||")));
}
