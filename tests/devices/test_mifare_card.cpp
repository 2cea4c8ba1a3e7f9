// The customer card reader on a simulated Mifare Classic 1K card: the typed blocks, the keys,
// the card's own access rules, value blocks, the card's identity and the reader's life.

#include "devices/card/MifareLayout.h"
#include "devices/card/SectorKeys.h"
#include "devices/card/SimulatedMifareCard.h"
#include "devices/card/TCardRunner.h"
#include "devices/card/UMifareCard.h"
#include "tests/support/ScriptedAnswerer.h"

#include "platform/station/ErrorLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;

namespace {
// Each key is twelve hexadecimal digits, that is, six bytes. The two differ, so using the wrong
// one for a sector shows up as a refusal by the card.
const SectorKeys kKeys{QStringLiteral("A1A2A3A4A5A6"), QStringLiteral("B1B2B3B4B5B6")};
const CardTiming kFast{0, 0, 0};

// A reader with a card on it and the installation's keys; the error log goes to a temporary
// file.
class CardTest : public ::testing::Test
{
protected:
    // The log is redirected before a reader exists, so that whatever a test logs lands in the
    // temporary directory.
    void SetUp() override
    {
        app::setErrorLogFileName(dir.filePath(QStringLiteral("t.log")));
        reader = std::make_shared<SimulatedMifareReader>(&card);
    }
    // Runs before the members are destroyed, so the log no longer points into the directory when
    // QTemporaryDir removes it.
    void TearDown() override { app::setErrorLogFileName(QString()); }
    // Expects the start to succeed; a test of a failing start has to construct TCard itself, as
    // StartFailuresShowAndLogTheirMessages does.
    std::unique_ptr<TCard> open(const SectorKeys& keys = kKeys)
    {
        bool ok = false;
        auto c = std::make_unique<TCard>(reader, "USB", 0, 0, keys, ok, kFast);
        EXPECT_TRUE(ok);
        // Drops the calls made while starting, so calls() lists only what the test does. The
        // counts of initialisations are not reset: after one reopening initCount() is 2.
        reader->clearCalls();
        return c;
    }
    QString log() const
    {
        QFile f(dir.filePath(QStringLiteral("t.log")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir dir;
    tavrik::test::ScriptedAnswerer answers;
    // The reader keeps a pointer to this card, so the card is declared first and is destroyed
    // after it.
    SimulatedMifareCard card;
    std::shared_ptr<SimulatedMifareReader> reader;
};
} // namespace

TEST(MifareLayout, TypedBlocksRoundTrip)
{
    struct Case
    {
        char kind;
        QVariant value;
        int block;
        QByteArray written;
        QVariant readBack;
    };
    // A block is 16 bytes: the kind letter and 15 bytes of content, filled from the left. S fills
    // with '!', N and D with '0', so 42 becomes N, thirteen zeros and 42. Reading takes the
    // filling off again. A text longer than 15 characters loses its end: of 0123456789abcdefXYZ
    // the part up to e remains.
    const Case cases[] = {
        {'S', QStringLiteral("12"), 1, "S!!!!!!!!!!!!!12", QStringLiteral("12")},
        {'N', 42, 4, "N000000000000042", QStringLiteral("42")},
        {'D', QStringLiteral("1402/05/01"), 5, "D000001402/05/01", QStringLiteral("1402/05/01")},
        {'S', QString(), 6, "S!!!!!!!!!!!!!!!", QString()},
        {'S', QStringLiteral("0123456789abcdefXYZ"), 6, "S0123456789abcde",
         QStringLiteral("0123456789abcde")},
    };
    for (const Case& c : cases) {
        const QByteArray b = EncodeBlock(QChar(c.kind), c.value, c.block);
        EXPECT_EQ(b, c.written) << c.kind;
        QVariant v;
        QChar k;
        DecodeBlock(b, c.block, v, k);
        EXPECT_EQ(k, QChar(c.kind));
        EXPECT_EQ(v.toString(), c.readBack.toString()) << c.kind;
    }
    // A value block names its own block; read as another block it is unreadable.
    const QByteArray v = EncodeValueBlock(-1234, 9);
    // The value stands low byte first, then inverted, then plain again: -1234 is FFFFFB2E, giving
    // 2efbffff, d1040000, 2efbffff. The last four bytes are the block number, its inverse, and
    // both again: 09 f6 09 f6.
    EXPECT_EQ(v.toHex(), QByteArray("2efbffffd10400002efbffff09f609f6"));
    QVariant value;
    QChar kind;
    DecodeBlock(v, 9, value, kind);
    EXPECT_EQ(kind, u'V');
    EXPECT_EQ(value.toInt(), -1234);
    // The bytes still say block 9, so reading them as block 10 gives kind '-' and the value -1. As
    // -1 can also be a real value, the kind has to be checked before the value is used.
    DecodeBlock(v, 10, value, kind);
    EXPECT_EQ(kind, u'-');
    EXPECT_EQ(value.toInt(), -1);
    // X is not a known kind letter and the bytes do not form a value block either, so this too is
    // unreadable.
    DecodeBlock(QByteArray(16, 'X'), 1, value, kind);
    EXPECT_EQ(kind, u'-');
}

TEST(MifareLayout, SectorsKeysAndIdentity)
{
    // The sector is the block number divided by four, 14 / 4 = 3, but only for data blocks. The
    // fourth block of each sector (3, 7, 11, 15) is the trailer with the keys and has no answer,
    // nor has a number outside the first four sectors.
    const std::pair<int, std::optional<int>> sectors[] = {{0, 0},
                                                          {2, 0},
                                                          {3, std::nullopt},
                                                          {4, 1},
                                                          {7, std::nullopt},
                                                          {10, 2},
                                                          {11, std::nullopt},
                                                          {14, 3},
                                                          {15, std::nullopt},
                                                          {16, std::nullopt},
                                                          {-1, std::nullopt}};
    for (const auto& [block, sector] : sectors)
        EXPECT_EQ(BlockSector(block), sector) << block;
    // Which key opens a sector depends on the sector and the purpose: B reads sectors 0 and 1, and
    // A reads 2 and 3. Sector 0 has no key for writing, which is how ordinary writes to it are
    // refused. Sector 4 lies outside the layout.
    EXPECT_EQ(SectorKeyKind(0, KeyPurpose::Read), QChar(u'B'));
    EXPECT_EQ(SectorKeyKind(1, KeyPurpose::Read), QChar(u'B'));
    EXPECT_EQ(SectorKeyKind(2, KeyPurpose::Read), QChar(u'A'));
    EXPECT_EQ(SectorKeyKind(3, KeyPurpose::Read), QChar(u'A'));
    EXPECT_EQ(SectorKeyKind(0, KeyPurpose::Write), std::nullopt);
    EXPECT_EQ(SectorKeyKind(2, KeyPurpose::Write), QChar(u'B'));
    EXPECT_EQ(SectorKeyKind(4, KeyPurpose::Read), std::nullopt);
    EXPECT_EQ(CardKindValueBlock(CK_Credit), 8);
    EXPECT_EQ(CardKindValueBlock(CK_Loyalty), 9);
    // Gift and discount share block 10, so a card holds one balance for both kinds.
    EXPECT_EQ(CardKindValueBlock(CK_Gift), 10);
    EXPECT_EQ(CardKindValueBlock(CK_Discount), 10);

    // An empty text stands for the factory key here, whereas SectorKeys::complete() below counts
    // an empty key as missing.
    EXPECT_EQ(ParseKeyText(QString()), kFactoryKey);
    // Spaces between the digits are skipped and everything from the colon on is ignored. What
    // remains must be exactly twelve hexadecimal digits: the next two texts fail with ten digits
    // and with a G.
    EXPECT_EQ(ParseKeyText(QStringLiteral("A1 A2 A3 A4 A5 A6:comment")),
              QByteArray::fromHex("A1A2A3A4A5A6"));
    EXPECT_EQ(ParseKeyText(QStringLiteral("A1A2A3A4A5")), std::nullopt);
    EXPECT_EQ(ParseKeyText(QStringLiteral("A1A2A3A4A5G6")), std::nullopt);

    // The six serial bytes are written in decimal one after another, without padding or
    // separators, and the card type follows: 4, 0, 200, 17, 9, 1 and then 4 give 4020017914.
    EXPECT_EQ(CardIdentity({4, 0, 200, 17, 9, 1}, 4), u"4020017914");
    EXPECT_EQ(EncodeStr2Hex(QByteArray::fromHex("00ff1a")), u"00FF1A");
    EXPECT_TRUE(kKeys.complete());
    EXPECT_FALSE((SectorKeys{QStringLiteral("A1A2A3A4A5A6"), QString()}.complete()));
    EXPECT_FALSE((SectorKeys{QStringLiteral("A1A2A3A4A5A"), kKeys.SectorKeyB}.complete()));
}

TEST_F(CardTest, FreshCardIsFormattedAndReadBack)
{
    auto c = open();
    EXPECT_EQ(c->GetCardID(), u"4020017914");
    EXPECT_TRUE(c->CardIsNew());
    // The four texts go to blocks 1, 2, 4 and 5 and the name of the card kind to block 6, as the
    // reads below show. The rest of the test depends on the format, hence ASSERT.
    ASSERT_TRUE(c->_FormatNewCard(QStringLiteral("Test_1403"), QStringLiteral("4321"),
                                  QStringLiteral("987"), QStringLiteral("1405/12/29"), CK_Gift));
    // The trailers now hold the installation's keys and the layout's access bytes.
    EXPECT_EQ(card.block(3).toHex().toUpper(), QByteArray("A1A2A3A4A5A660F0F969B1B2B3B4B5B6"));
    EXPECT_EQ(card.block(11).mid(6, 4).toHex().toUpper(), QByteArray("22D78D69"));
    EXPECT_EQ(c->GetCardID(), u"4020017914");
    EXPECT_FALSE(c->CardIsNew());

    struct Read
    {
        int block;
        QChar kind;
        QString value;
    };
    // The date reads back with kind S, since the format writes it as text and not as a D block.
    // Blocks 8 and 14 are value blocks that start at 0.
    const Read reads[] = {
        {1, u'S', QStringLiteral("Test_1403")}, {2, u'S', QStringLiteral("4321")},
        {4, u'S', QStringLiteral("987")},       {5, u'S', QStringLiteral("1405/12/29")},
        {6, u'S', QStringLiteral("CK_Gift")},   {8, u'V', QStringLiteral("0")},
        {14, u'V', QStringLiteral("0")},
    };
    for (const Read& r : reads) {
        QVariant v;
        QChar k;
        // An empty key with kind '-' leaves the choice to the layout: block 1 in sector 0 is
        // opened with the configured key B, block 8 in sector 2 with key A.
        EXPECT_TRUE(c->_ReadBlockData(r.block, QString(), u'-', v, k)) << r.block;
        EXPECT_EQ(k, r.kind) << r.block;
        EXPECT_EQ(v.toString(), r.value) << r.block;
    }
    // The payment window's form of the call.
    QString value, kind;
    EXPECT_TRUE(c->_ReadBlockData(6, QString(), QStringLiteral("-"), value, kind));
    EXPECT_EQ(value, u"CK_Gift");
    EXPECT_EQ(kind, u"S");
    // The factory key no longer opens the card.
    QVariant v;
    QChar k;
    EXPECT_FALSE(c->_ReadBlockData(1, QStringLiteral("FFFFFFFFFFFF"), u'B', v, k));

    const TSector s = c->_ReadSectorData(1, QString(), u'-');
    // SecBData counts within the sector: sector 1 starts at block 4, so index 2 is block 6 and
    // index 0 is block 4.
    EXPECT_EQ(s.SecBData[2].B_Value.toString(), u"CK_Gift");
    EXPECT_EQ(s.SecBData[0].B_Kind, u'S');
}

TEST_F(CardTest, ValueBlockWrittenIncrementedDecrementedAndTransferred)
{
    auto c = open();
    c->GetCardID();
    ASSERT_TRUE(c->_FormatNewCard(QStringLiteral("Db"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("3"), CK_Credit));
    ASSERT_TRUE(c->_CardInitValue(CK_Credit, 50000, QString(), u'-'));
    // This call is refused and leaves the balance alone: the increment that follows starts from
    // 50000 and gives 52500.
    EXPECT_FALSE(c->_CardInitValue(CK_Credit, 0, QString(), u'-'));
    QVariant v;
    QChar k;
    ASSERT_TRUE(c->_IncValue(CK_Credit, 2500, v, k));
    EXPECT_EQ(k, u'V');
    EXPECT_EQ(v.toInt(), 52500);
    // A decrement works on the sector the caller opened by reading the block.
    ASSERT_TRUE(c->_ReadBlockData(8, QString(), u'-', v, k));
    // Emptied after the read, so that the list below holds the decrement's own calls.
    reader->clearCalls();
    ASSERT_TRUE(c->_DecValue(CK_Credit, 12500, v, k));
    EXPECT_EQ(v.toInt(), 40000);
    // No key is loaded and no sector is opened here, which is why the read has to come first.
    // MF_Value only computes inside the card, MF_Transfer stores the result in the block, and
    // MF_Read fetches the new balance for the caller: 52500 - 12500 = 40000.
    EXPECT_EQ(reader->calls(), (QList<QByteArray>{"MF_Value", "MF_Transfer", "MF_Read"}));
    EXPECT_TRUE(IsValidValueBlock(card.block(8), 8));
    EXPECT_EQ(ValueBlockValue(card.block(8)), 40000);

    // Without the sector opened first the card refuses the decrement.
    c->GetCardID();
    EXPECT_FALSE(c->_DecValue(CK_Credit, 1, v, k));
    EXPECT_EQ(k, u'-');
    // A refused decrement must not touch the balance.
    EXPECT_EQ(ValueBlockValue(card.block(8)), 40000);

    // Block 14 (access bits 001) takes decrements only: the card refuses a write.
    EXPECT_FALSE(c->_WriteBlockData(14, QStringLiteral("5"), u'V', QString(), u'-'));
}

TEST_F(CardTest, RefusalsWithoutAReaderCall)
{
    auto c = open();
    // 3, 7, 11 and 15 are trailers; 16 and 63 exist on a 1K card but lie beyond the four sectors
    // of the layout.
    for (int block : {3, 7, 11, 15, 16, 63}) {
        QVariant v;
        QChar k;
        EXPECT_FALSE(c->_ReadBlockData(block, QString(), u'-', v, k)) << block;
        // Naming a kind without giving a key does not lift the refusal; both are needed, as at the
        // end of this test.
        EXPECT_FALSE(c->_ReadBlockData(block, QString(), u'A', v, k)) << block;
        EXPECT_EQ(k, u'-');
    }
    // Sector 0 is never written.
    EXPECT_FALSE(c->_WriteBlockData(1, QStringLiteral("x"), u'S', QString(), u'-'));
    EXPECT_FALSE(c->_WriteBlockData(2, QStringLiteral("x"), u'S', QString(), u'-'));
    // open() emptied the list, so an empty list here means that each refusal came before the
    // reader was asked.
    EXPECT_TRUE(reader->calls().isEmpty());

    // With an explicit kind and key any block is accessed: the trailer of a fresh card.
    QVariant v;
    QChar k;
    // The result is left unchecked: what matters is that the call gets past the layout's check and
    // reaches the reader.
    c->_ReadBlockData(3, QStringLiteral("FFFFFFFFFFFF"), u'A', v, k);
    EXPECT_TRUE(reader->calls().contains("MF_Read"));
}

TEST_F(CardTest, WritingNeedsBothKeys)
{
    // No keys at all, only key A, and a key B of ten digits instead of twelve. open() still
    // succeeds with each of them, so missing keys stop the operations and not the start.
    for (const SectorKeys& keys : {SectorKeys{}, SectorKeys{kKeys.SectorKeyA, QString()},
                                   SectorKeys{kKeys.SectorKeyA, QStringLiteral("B1B2B3B4B5")}}) {
        auto c = open(keys);
        EXPECT_FALSE(c->_FormatNewCard(QStringLiteral("Db"), QStringLiteral("1"),
                                       QStringLiteral("2"), QStringLiteral("3"), CK_Gift));
        EXPECT_FALSE(c->_WriteBlockData(5, QStringLiteral("x"), u'S', QString(), u'-'));
        EXPECT_FALSE(c->_CardInitValue(CK_Gift, 10, QString(), u'-'));
        QVariant v;
        QChar k;
        EXPECT_FALSE(c->_IncValue(CK_Gift, 10, v, k));
        EXPECT_TRUE(reader->calls().isEmpty());
        // Reading with the configured key is refused as well when that key is missing.
        if (keys.SectorKeyB.isEmpty()) {
            // Block 6 lies in sector 1, which is read with key B. The third set has a key B,
            // though a short one, and is left out of this check.
            EXPECT_FALSE(c->_ReadBlockData(6, QString(), u'-', v, k));
        }
    }
    // One card serves all three rounds, so a single look at the end shows that none of them
    // replaced the factory key in sector 0.
    EXPECT_TRUE(card.block(3).startsWith(kFactoryKey));
}

TEST_F(CardTest, AFormatStopsAtALongText)
{
    auto c = open();
    // The name has 16 characters, one more than an S block holds. EncodeBlock would cut it
    // silently; the format refuses it instead, so a card does not end up with a shortened name.
    EXPECT_FALSE(c->_FormatNewCard(QStringLiteral("a-name-of-16-chr"), QStringLiteral("1"),
                                   QStringLiteral("2"), QStringLiteral("3"), CK_Gift));
    // Sector 0 was not closed with the new keys.
    EXPECT_TRUE(card.block(3).startsWith(kFactoryKey));
}

TEST_F(CardTest, CardIdentityAndItsFailure)
{
    auto c = open();
    EXPECT_EQ(c->GetCardID(), u"4020017914");
    // The card is halted before it is requested, so a card still selected from an earlier
    // operation is found afresh.
    EXPECT_EQ(reader->calls().mid(0, 2), (QList<QByteArray>{"MF_Halt", "MF_Request"}));
    EXPECT_TRUE(answers.texts().isEmpty());
    reader->setCard(nullptr);
    // A missing card gives an empty identity and one message; the successful call above showed
    // none.
    EXPECT_EQ(c->GetCardID(), QString());
    EXPECT_EQ(answers.texts(), QStringList{CardNotDetectedText});
}

TEST_F(CardTest, ReopenHappensInsideTheSameObject)
{
    auto c = open();
    // One request fails in the way that calls for reopening. The caller still gets the identity
    // from the same call, with one exit and a second initialisation behind it.
    reader->failRequestsWithReopen(1);
    EXPECT_EQ(c->GetCardID(), u"4020017914");
    EXPECT_EQ(reader->exitCount(), 1);
    EXPECT_EQ(reader->initCount(), 2); // the start and the reopening
    EXPECT_TRUE(c->IsDeviceOK());

    // A reader that does not come back: three tries, then failure.
    reader->failRequestsWithReopen(5);
    // The library now refuses to start, so every attempt to reopen fails. The count goes from 2 to
    // 5, which is the three tries.
    reader->setLibraryAnswers(false);
    EXPECT_EQ(c->GetCardID(), QString());
    EXPECT_EQ(reader->initCount(), 5);
}

TEST_F(CardTest, ReaderControls)
{
    auto c = open();
    // Starts at -1, so the 0 checked below must have been written by the call.
    int rc = -1;
    EXPECT_TRUE(c->ControlRF_OFF(rc));
    EXPECT_FALSE(reader->rfOn());
    // With the field off the card cannot be reached, so the identity is empty. The recorder is
    // cleared further down before normal work resumes.
    EXPECT_EQ(c->GetCardID(), QString());
    EXPECT_TRUE(c->ControlRF_ON(rc));
    EXPECT_TRUE(reader->rfOn());
    EXPECT_EQ(rc, 0);
    answers.clear();
    EXPECT_EQ(c->GetCardID(), u"4020017914");
    EXPECT_TRUE(c->ControlLED(true, false));
    EXPECT_TRUE(reader->led1());
    EXPECT_FALSE(reader->led2());
    // Beeps are counted from here, so any made earlier do not matter.
    const int beeps = reader->beeps();
    EXPECT_TRUE(c->ControlDoBeep(rc));
    EXPECT_EQ(reader->beeps(), beeps + 1);
    // Destroying the card object beeps once and closes the reader. The fixture still shares the
    // reader, so its counters can be read afterwards.
    c.reset();
    EXPECT_EQ(reader->beeps(), beeps + 2); // one on closing
    EXPECT_EQ(reader->exitCount(), 1);
}

TEST_F(CardTest, StartFailuresShowAndLogTheirMessages)
{
    struct Case
    {
        bool library;
        bool device;
        QString message;
        const char* logLine;
    };
    // The start has two steps, opening the library and then asking for the device's version. Each
    // row makes one of them fail and expects that step's own message and log line.
    const Case cases[] = {
        {false, true, ReaderNotConnectedText, "Mifare : MF_InitComm is false "},
        {true, false, ReaderParametersText, "Mifare : MF_GetDevice_Ver is false "},
    };
    for (const Case& cs : cases) {
        answers.clear();
        reader->setLibraryAnswers(cs.library);
        reader->setDeviceAnswers(cs.device);
        // Set to true beforehand, so that the constructor has to report the failure itself.
        bool ok = true;
        TCard c(reader, "COM3", 9600, 0, kKeys, ok, kFast);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(c.IsDeviceOK());
        EXPECT_EQ(answers.texts(), QStringList{cs.message});
        EXPECT_TRUE(log().contains(QLatin1String(cs.logLine)));
        EXPECT_EQ(c.GetCardID(), QString());
        // The log may say which step failed but must not contain the keys handed to the
        // constructor.
        EXPECT_FALSE(log().contains(kKeys.SectorKeyA));
        EXPECT_FALSE(log().contains(kKeys.SectorKeyB));
    }
}

TEST_F(CardTest, OneOperationAtATimeOffTheCallersThread)
{
    auto c = open();
    // Each reader call takes 0.4 s, so the card stays busy long enough for the checks below
    // also on a loaded machine.
    reader->setCallDelayMs(400);
    TCardRunner runner(*c);
    // The callback is tied to this object, and it writes into local variables of the test, so the
    // test waits for it before returning.
    QObject context;
    QString id;
    bool done = false;
    ASSERT_TRUE(runner.run<QString>([](TCard& t) { return t.GetCardID(); }, &context,
                                    [&](QString r) {
                                        id = r;
                                        done = true;
                                    }));
    // While it runs a second request is refused, and the reader itself refuses a direct call.
    EXPECT_TRUE(runner.busy());
    EXPECT_FALSE(runner.run<QString>([](TCard& t) { return t.GetCardID(); }, &context,
                                     [](QString) { ADD_FAILURE() << "ran twice"; }));
    QElapsedTimer t;
    t.start();
    // The card object becomes busy only when the work really begins, so the direct call below has
    // to wait for that moment, for at most two seconds.
    while (!c->busy() && t.elapsed() < 2000)
        QThread::msleep(1);
    ASSERT_TRUE(c->busy());
    int rc = 0;
    EXPECT_FALSE(c->ControlDoBeep(rc));
    t.restart();
    // The result is delivered while events are processed; sleeping here instead would leave done
    // false until the limit.
    while (!done && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(done);
    EXPECT_EQ(id, u"4020017914");
    EXPECT_FALSE(runner.busy());
}

TEST(CardRandomText, LettersAndDigitsOfTheAskedLength)
{
    const QString a = TCard::GetRandomstring(9);
    const QString b = TCard::GetRandomstring(9);
    EXPECT_EQ(a.size(), 9);
    // With 62 possible characters there are about 1.35e16 texts of nine, so two equal ones point
    // to a repeating generator and not to chance.
    EXPECT_NE(a, b);
    // A long text gives a character outside the permitted set a good chance to show up.
    for (QChar ch : TCard::GetRandomstring(500))
        EXPECT_TRUE((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') ||
                    (ch >= u'0' && ch <= u'9'));
}

TEST(SectorKeyFiles, OwnerOnlyFileOrNoKeys)
{
    QTemporaryDir dir;
    app::setErrorLogFileName(dir.filePath(QStringLiteral("t.log")));
    const QString path = dir.filePath(QStringLiteral("MifareKeys.ini"));
    // The file does not exist yet; loading then gives incomplete keys and does not fall back to
    // others.
    EXPECT_FALSE(SectorKeyFile::load(path).complete());
    SectorKeyFile::save(path, kKeys);
    // Removing the owner's read and write rights from the permissions must leave nothing. Any
    // right for the group or others, or a right to execute, makes the test fail.
    EXPECT_EQ(QFile::permissions(path) &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions{});
    const SectorKeys loaded = SectorKeyFile::load(path);
    EXPECT_EQ(loaded.SectorKeyA, kKeys.SectorKeyA);
    EXPECT_EQ(loaded.SectorKeyB, kKeys.SectorKeyB);

    // The content stays valid and only one right is added, reading by others. That alone makes
    // load() return no usable keys.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QString problem;
    EXPECT_FALSE(SectorKeyFile::load(path, &problem).complete());
    EXPECT_FALSE(problem.isEmpty());
    QFile log(dir.filePath(QStringLiteral("t.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The entry names the file, so the operator can find it, but not the key that is in it.
    EXPECT_TRUE(text.contains(QLatin1String("MifareKeys.ini")));
    EXPECT_FALSE(text.contains(kKeys.SectorKeyA));
    app::setErrorLogFileName(QString());
}
