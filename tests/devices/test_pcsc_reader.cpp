// The PC/SC backend: the reader's pseudo-commands, byte for byte, answered by a contactless
// reader of the test's own that carries a simulated Mifare Classic 1K card; and the card
// reader class working through it.

#include "devices/card/PcscMifareReader.h"
#include "devices/card/SimulatedMifareCard.h"
#include "devices/card/UMifareCard.h"
#include "tests/support/ScriptedAnswerer.h"

#include "platform/station/ErrorLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;

namespace {

// Every answer ends in two status bytes. 90 00 means done and 63 00 that the operation failed, so
// data from a successful command stands in front of them.
const QByteArray kOk = QByteArray::fromHex("9000");
const QByteArray kFail = QByteArray::fromHex("6300");
// The answer to reset of a Mifare Classic 1K card on a PC/SC storage-card reader.
const QByteArray kAtr1K = QByteArray::fromHex("3B8F8001804F0CA000000306030001000000006A");

// A reader that answers the pseudo-commands on the simulated card and records them.
class CardReaderPeer : public PcscApi
{
public:
    // The card is borrowed: the caller keeps it alive as long as this peer.
    explicit CardReaderPeer(SimulatedMifareCard* card) : m_card(card) {}

    QList<QByteArray> commands;
    QStringList readerNames{QStringLiteral("Virtual PCD 00 00")};
    SimulatedMifareCard* m_card;
    QByteArray uid; // the card's UID when set; else the first four serial bytes

    long establishContext() override { return 0; }
    long releaseContext() override { return 0; }
    long listReaders(QStringList& readers) override
    {
        // An empty list of names makes the call fail with 1, which is how a test takes the reader
        // away.
        readers = readerNames;
        return readers.isEmpty() ? 1 : 0;
    }
    long connect(const QString&, QByteArray& atr) override
    {
        if (!m_card)
            return 1;
        // A new connection starts without an opened sector and without a loaded key, so nothing
        // carries over from the previous one.
        m_card->deauthenticate();
        m_key.clear();
        atr = kAtr1K;
        return 0;
    }
    long disconnect(bool) override { return 0; }
    long transmit(const QByteArray& c, QByteArray& response) override
    {
        commands << c;
        response = answer(c);
        // Transmitting itself succeeds even when the card refuses; the refusal is found only in
        // the status bytes of the response.
        return 0;
    }

private:
    QByteArray answer(const QByteArray& c)
    {
        // Gives each byte as 0 to 255, and 0 past the end, so a short command can be examined
        // without reading outside it.
        auto u = [&](int i) { return i < c.size() ? std::uint8_t(c[i]) : 0; };
        // The shortest command has five bytes and begins with FF; anything else gets 6E 00, the
        // status for an unsupported class.
        if (c.size() < 5 || u(0) != 0xFF)
            return QByteArray::fromHex("6E00");
        switch (u(1)) {
        case 0xCA: {
            const auto& s = m_card->serial();
            if (!uid.isEmpty())
                return uid + kOk;
            // Only four of the card's six serial bytes are passed on, as a four-byte UID would be.
            return QByteArray(reinterpret_cast<const char*>(s.data()), 4) + kOk;
        }
        case 0x82:
            // The key follows the five header bytes. It is only remembered here; whether it fits
            // is decided at the authentication.
            m_key = c.mid(5, 6);
            return kOk;
        case 0x86:
            // Byte 7 is the block and byte 8 the key type: 61 hex selects key B, anything else key
            // A.
            return m_card->authenticate(u(7), u(8) == 0x61 ? 1 : 0, m_key) ? kOk : kFail;
        case 0xB0: {
            QByteArray data;
            return m_card->read(u(3), data) ? data + kOk : kFail;
        }
        case 0xD6:
            return m_card->write(u(3), c.mid(5, 16)) ? kOk : kFail;
        case 0xD7: {
            const int block = u(3);
            // Byte 4 is the length, byte 5 the operation: 01 adds and 02 subtracts. Other forms of
            // the command are refused below.
            if (u(4) == 0x05 && (u(5) == 0x01 || u(5) == 0x02)) {
                // The amount is sent high byte first: 00 00 01 2C is 300.
                const std::int32_t v =
                    std::int32_t((std::uint32_t(u(6)) << 24) | (std::uint32_t(u(7)) << 16) |
                                 (std::uint32_t(u(8)) << 8) | u(9));
                // One command both computes and stores. The transfer is tried only if the
                // computation succeeded, so a refused one leaves the block as it was.
                const bool ok = m_card->value(block, u(5) == 0x01, v) && m_card->transfer(block);
                return ok ? kOk : kFail;
            }
            return kFail;
        }
        default:
            return QByteArray::fromHex("6A81");
        }
    }
    QByteArray m_key;
};

} // namespace

TEST(PcscReader, PseudoCommandBytes)
{
    SimulatedMifareCard card;
    auto peerOwned = std::make_unique<CardReaderPeer>(&card);
    // The reader takes over the peer on the next line; this plain pointer stays usable for as long
    // as r exists.
    CardReaderPeer* peer = peerOwned.get();
    PcscMifareReader r(std::move(peerOwned));
    QString version;
    ASSERT_EQ(r.MF_GetDLL_Ver(version), 0);
    ASSERT_EQ(r.MF_InitComm("USB", 0), 0);
    ASSERT_EQ(r.MF_GetDevice_Ver(0, version), 0);
    EXPECT_EQ(version, u"Virtual PCD 00 00");

    QByteArray type, serial, data;
    ASSERT_EQ(r.MF_Request(0, 0, type), 0);
    EXPECT_EQ(std::uint8_t(type[0]), 4); // Mifare Classic 1K
    ASSERT_EQ(r.MF_Anticoll(0, serial), 0);
    // The four-byte UID is filled up to the six bytes of the identity with zeros.
    EXPECT_EQ(serial.toHex(), QByteArray("0400c8110000"));
    ASSERT_EQ(r.MF_LoadKey(0, QByteArray(6, char(0xFF))), 0);
    // The second argument, 0, chooses key A: the expected command below carries 60 as its key
    // type.
    ASSERT_EQ(r.MF_Authentication(0, 0, 9, serial), 0);
    // Put straight into the card's memory, so it adds no command to the recorded list.
    card.setBlock(9, EncodeValueBlock(100, 9));
    ASSERT_EQ(r.MF_Read(0, 9, 1, data), 0);
    EXPECT_EQ(ValueBlockValue(data), 100);
    // A block of another sector than the authenticated one is refused by the card.
    EXPECT_EQ(r.MF_Write(0, 12, 1, EncodeValueBlock(7, 12)), int(PcscMifareReader::Refused));
    // This interface takes the amount low byte first, 2c 01 00 00, while the command carries it
    // high byte first, 00 00 01 2C. The byte order is turned round in between.
    ASSERT_EQ(r.MF_Value(0, 1, 9, QByteArray::fromHex("2c010000")), 0); // +300
    ASSERT_EQ(r.MF_Transfer(0, 9), 0);
    // 100 + 300. The value call and the transfer call together produce a single D7 command in the
    // list below, so the amount is added once.
    EXPECT_EQ(ValueBlockValue(card.block(9)), 400);
    ASSERT_EQ(r.MF_Write(0, 9, 1, EncodeValueBlock(5, 9)), 0);

    // In the block commands the fourth byte is the block number and the fifth the length: 0C 10 is
    // block 12 with 16 bytes. Starting the library and asking for the version leave no entry.
    const QList<QByteArray> expected = {
        QByteArray::fromHex("FFCA000000"),
        QByteArray::fromHex("FF82000006FFFFFFFFFFFF"),
        QByteArray::fromHex("FF860000050100096000"),
        QByteArray::fromHex("FFB0000910"),
        QByteArray::fromHex("FFD6000C10") + EncodeValueBlock(7, 12),
        QByteArray::fromHex("FFD7000905010000012C"),
        QByteArray::fromHex("FFD6000910") + EncodeValueBlock(5, 9),
    };
    QList<QByteArray> got = peer->commands;
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toHex().toUpper(), expected[i].toHex().toUpper()) << i;

    // Without a card the request fails; without a reader the start does.
    peer->m_card = nullptr;
    EXPECT_NE(r.MF_Request(0, 0, type), 0);
    peer->readerNames.clear();
    EXPECT_NE(r.MF_InitComm("USB", 0), 0);
}

TEST(PcscReader, TheCardReaderClassWorksThroughIt)
{
    QTemporaryDir dir;
    app::setErrorLogFileName(dir.filePath(QStringLiteral("t.log")));
    tavrik::test::ScriptedAnswerer answers;
    SimulatedMifareCard card({0x11, 0x22, 0x33, 0x44, 0, 0});
    auto library = std::make_shared<PcscMifareReader>(std::make_unique<CardReaderPeer>(&card));
    bool ok = false;
    TCard c(library, "USB", 0, 0,
            SectorKeys{QStringLiteral("0A0B0C0D0E0F"), QStringLiteral("1A1B1C1D1E1F")}, ok,
            CardTiming{0, 0, 0});
    ASSERT_TRUE(ok);
    // The bytes 11 22 33 44 hex are 17, 34, 51 and 68; two zeros and the type 4 follow, giving
    // 17345168004.
    EXPECT_EQ(c.GetCardID(), u"17345168004");
    EXPECT_TRUE(c.CardIsNew());
    ASSERT_TRUE(c._FormatNewCard(QStringLiteral("Db"), QStringLiteral("77"), QStringLiteral("1"),
                                 QStringLiteral("1404/01/01"), CK_Loyalty));
    ASSERT_TRUE(c._CardInitValue(CK_Loyalty, 100, QString(), u'-'));
    QVariant v;
    QChar k;
    ASSERT_TRUE(c._IncValue(CK_Loyalty, 25, v, k));
    EXPECT_EQ(v.toInt(), 125);
    // Opens sector 2 for the decrement, which does not authenticate by itself; the balance then
    // goes from 125 to 120.
    ASSERT_TRUE(c._ReadBlockData(9, QString(), u'-', v, k));
    ASSERT_TRUE(c._DecValue(CK_Loyalty, 5, v, k));
    EXPECT_EQ(v.toInt(), 120);
    ASSERT_TRUE(c._ReadBlockData(6, QString(), u'-', v, k));
    EXPECT_EQ(v.toString(), u"CK_Loyalty");
    // The whole sequence must pass without a single message to the user.
    EXPECT_TRUE(answers.texts().isEmpty());
    app::setErrorLogFileName(QString());
}

// Cards whose UID does not fit the six bytes of the identity are refused with a message, so
// that two cards that differ only past the sixth byte never share one identity; UIDs that fit
// keep every byte.
TEST(PcscReader, AUidLongerThanTheIdentityIsRefused)
{
    QTemporaryDir dir;
    app::setErrorLogFileName(dir.filePath(QStringLiteral("t.log")));
    struct Case
    {
        const char* uidHex;
        const char16_t* identity; // empty: refused
    };
    // Four and six bytes fit. The six-byte UID ends in 55 66 hex, so 85 and 102 take the place of
    // the two zeros. The two seven-byte UIDs differ only in their last byte and would share an
    // identity if they were cut to six.
    const Case cases[] = {
        {"11223344", u"17345168004"}, {"112233445566", u"17345168851024"}, {"04112233445501", u""},
        {"04112233445502", u""},      {"04112233445566778899", u""},
    };
    for (const Case& k : cases) {
        tavrik::test::ScriptedAnswerer answers;
        SimulatedMifareCard card;
        auto peer = std::make_unique<CardReaderPeer>(&card);
        // Set before the peer is handed over, since the test keeps no pointer to it afterwards.
        peer->uid = QByteArray::fromHex(k.uidHex);
        auto library = std::make_shared<PcscMifareReader>(std::move(peer));
        bool ok = false;
        TCard c(library, "USB", 0, 0,
                SectorKeys{QStringLiteral("0A0B0C0D0E0F"), QStringLiteral("1A1B1C1D1E1F")}, ok,
                CardTiming{0, 0, 0});
        // The start succeeds even for a long UID, as the refusal comes only when a card is
        // identified.
        ASSERT_TRUE(ok) << k.uidHex;
        const QString expected = QString::fromUtf16(k.identity);
        EXPECT_EQ(c.GetCardID(), expected) << k.uidHex;
        if (expected.isEmpty())
            EXPECT_TRUE(answers.texts().contains(UidTooLongText)) << k.uidHex;
        else
            EXPECT_TRUE(answers.texts().isEmpty()) << k.uidHex;
        QByteArray serial;
        // The same rule one level lower: the library reports UidTooLong for exactly those UIDs
        // that give no identity, so the card class can tell them from a missing card.
        EXPECT_EQ(library->MF_Anticoll(0, serial) == PcscMifareReader::UidTooLong,
                  expected.isEmpty())
            << k.uidHex;
    }
    app::setErrorLogFileName(QString());
}
