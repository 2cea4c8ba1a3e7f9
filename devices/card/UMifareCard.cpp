/*
 * Drives a Mifare card reader through its library to identify customer cards, read and write their
 * blocks, format new cards and change their value blocks. The card operations first take m_busy
 * through Busy and check m_IsDeviceOK, then hand over to private helpers that take no guard
 * themselves. An access runs in a fixed order: select, load a key, authenticate, then read, write
 * or change a value. Each stage leans on state left by the one before: the selection fills SEESnr
 * for the authentication, and a read fills TmpBuff for decoding. The code of the last checked
 * reader call stays in stu.
 */
#include "devices/card/UMifareCard.h"

#include "common/Dialogs.h"
#include "platform/station/ErrorLog.h"

#include <QCoreApplication>
#include <QThread>
#include <sodium.h>

namespace tavrik::devices {

// Holds the reader for one public operation; a second one meanwhile is refused.
class TCard::Busy
{
public:
    explicit Busy(std::atomic<bool>& flag) : m_flag(flag)
    {
        bool expected = false;
        // The exchange succeeds only if the flag was false, so of two threads arriving together
        // exactly one becomes the owner.
        m_owned = m_flag.compare_exchange_strong(expected, true);
    }
    ~Busy()
    {
        // Only the owner clears the flag. A refused guard is destroyed too, and must not release
        // the reader while the other operation still runs.
        if (m_owned)
            m_flag.store(false);
    }
    explicit operator bool() const { return m_owned; }

private:
    std::atomic<bool>& m_flag;
    bool m_owned = false;
};

namespace {
// Gives the amount for MF_Value as four bytes, least significant first: 300 is 0x12C and becomes
// 2C 01 00 00.
QByteArray le32(std::int32_t v)
{
    QByteArray b(4, '\0');
    // Shifting the unsigned form keeps negative numbers well defined: -1 becomes FF FF FF FF.
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        b[i] = char((u >> (8 * i)) & 0xFF);
    return b;
}
} // namespace

void TCard::log(const QString& text)
{
    try {
        app::LogFormError(text, QString());
    } catch (...) {
        // The log is not worth failing a card operation for.
    }
}

void TCard::show(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    // On the GUI thread, or without an application object, the box opens directly. From a worker
    // the call is queued, so the card operation goes on without waiting for the user, and the text
    // is captured by value because the caller's string may be gone by then.
    if (!app || QThread::currentThread() == app->thread()) {
        ShowInfoMessage(text);
        return;
    }
    // Card operations may run on a worker: the box is shown on the GUI thread.
    QMetaObject::invokeMethod(
        app, [text] { ShowInfoMessage(text); }, Qt::QueuedConnection);
}

// Reader calls go through here so that each is preceded by the wait. MF_ExitComm is the exception:
// it is called on m_lib directly and does not wait.
MifareReaderLibrary& TCard::lib()
{
    // msleep takes an unsigned number, so a negative wait must not reach it.
    if (DelayWait > 0)
        QThread::msleep(DelayWait);
    return *m_lib;
}

// Adds a pause on top of the one in lib(): with the default timing, a step followed by a reader
// call waits 50 + 140 = 190 ms.
void TCard::step()
{
    if (m_timing.stepMs > 0)
        QThread::msleep(m_timing.stepMs);
}

TCard::TCard(std::shared_ptr<MifareReaderLibrary> library, const QByteArray& DPort, int BRate,
             int DAddr, SectorKeys keys, bool& CreateCorrectly, CardTiming timing)
    : m_lib(std::move(library)), m_port(DPort), m_addr(DAddr), m_keys(std::move(keys)),
      m_timing(timing)
{
    // Must be set before the first lib() call below, which already waits this long.
    DelayWait = m_timing.delayWaitMs;
    m_IsDeviceOK = false;
    CreateCorrectly = true;
    QString version;
    if (lib().MF_GetDLL_Ver(version) != 0) {
        CreateCorrectly = false;
        log(QStringLiteral("Mifare : CreateCorrectly is false "));
    }
    step();
    // USB is tested first, so a port name holding both words gets baud 0. BRate counts only for a
    // COM port.
    if (m_port.contains("USB"))
        m_baud = 0;
    else if (m_port.contains("COM"))
        m_baud = BRate;
    else
        m_baud = 0;
    // Leaving here keeps m_IsDeviceOK false, and that is what makes the later operations refuse.
    if (!open(true)) {
        CreateCorrectly = false;
        return;
    }
    m_IsDeviceOK = true;
    // Needs only m_keys, but has to be done before an operation looks up a configured key.
    SetSectorTrailers();
    CreateCorrectly = true;
    // Lights and buzzer are only a sign to the user that the reader is ready, so their results are
    // not looked at.
    lib().MF_ControlLED(0, true, true);
    if (m_timing.ledMs > 0)
        QThread::msleep(m_timing.ledMs);
    lib().MF_ControlLED(0, false, false);
    lib().MF_ControlBuzzer(0, 10);
}

TCard::~TCard()
{
    if (m_lib) {
        // The beep needs the connection, so it comes before MF_ExitComm. This also runs when
        // opening had failed.
        lib().MF_ControlBuzzer(0, 10);
        m_lib->MF_ExitComm();
    }
}

// Works in two stages: it opens the port, then asks the device at m_addr for its version, because
// an open port does not yet show that the device answers. The constructor asks for messages;
// ReopenCardReader stays quiet, since it may be tried several times in a row.
bool TCard::open(bool showMessages)
{
    stu = lib().MF_InitComm(m_port, m_baud);
    if (stu != 0) {
        log(QStringLiteral("Mifare : MF_InitComm is false "));
        if (showMessages)
            show(ReaderNotConnectedText);
        return false;
    }
    QString version;
    stu = lib().MF_GetDevice_Ver(m_addr, version);
    if (stu != 0) {
        log(QStringLiteral("Mifare : MF_GetDevice_Ver is false "));
        if (showMessages)
            show(ReaderParametersText);
        return false;
    }
    return true;
}

bool TCard::ReopenCardReader()
{
    // The same object reopens its own connection, so every holder of the reader keeps a
    // working one.
    m_lib->MF_ExitComm();
    // Uses the port, baud and address kept by the constructor, so a reopened reader has the same
    // settings.
    return open(false);
}

// Gives every used sector the same key pair; only the access bytes differ by sector. keyFor,
// writeSector and valueOp take their configured keys from this table.
void TCard::SetSectorTrailers()
{
    for (int s = 0; s < kUsedSectors; ++s)
        m_SectorKey[s] = TKey{m_keys.SectorKeyA, SectorAccessBytes(s), m_keys.SectorKeyB};
}

QString TCard::EncodeStr2Hex(const QByteArray& Buffer)
{
    return devices::EncodeStr2Hex(Buffer);
}

QString TCard::GetRandomstring(int strLen)
{
    // Holds 26 + 26 + 10 = 62 characters. The bound of 62 below keeps the terminating zero of the
    // array from being drawn.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // sodium_init answers 1 when it was initialised earlier, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        return {};
    QString out;
    for (int i = 0; i < strLen; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(62)]);
    return out;
}

// ---- selection, keys, blocks ----

QString TCard::SelectCard()
{
    // Runs request, anticollision and select, and answers an empty text on failure. m_Code first
    // holds the card type and receives the identity only at the end, so after a failed selection
    // it may hold just the four type digits.
    QByteArray type;
    stu = lib().MF_Request(0, 0, type);
    if (stu == 0) {
        // Padding or cutting to exactly three bytes makes the indexing below valid even for a
        // short answer. Type bytes 04 00 give the text 0400.
        CardType = type.leftJustified(3, '\0', true);
        m_Code =
            QString::asprintf("%02X%02X", std::uint8_t(CardType[0]), std::uint8_t(CardType[1]));
    } else if (stu != kMifareReopenStatus) {
        // Only kMifareReopenStatus is answered by reopening the connection; other failures end the
        // selection at once.
        return {};
    } else {
        bool reopened = false;
        // Tries up to three times to reopen and ask again, and stops at the first card that
        // answers.
        for (int i = 0; i < 3; ++i) {
            reopened = ReopenCardReader();
            if (!reopened)
                continue;
            stu = lib().MF_Request(0, 0, type);
            if (stu == 0) {
                CardType = type.leftJustified(3, '\0', true);
                m_Code = QString::asprintf("%02X%02X", std::uint8_t(CardType[0]),
                                           std::uint8_t(CardType[1]));
                break;
            }
        }
        if (!reopened)
            return {};
    }
    QByteArray serial;
    stu = lib().MF_Anticoll(0, serial);
    if (stu == kMifareUidTooLong)
        show(UidTooLongText);
    // SEESnr takes exactly six bytes, and Authenticate later sends six, so another length cannot
    // be used.
    if (stu != 0 || serial.size() != 6)
        return {};
    for (int i = 0; i < 6; ++i)
        SEESnr[i] = std::uint8_t(serial[i]);
    step();
    stu = lib().MF_Select(0, serial.left(6));
    if (stu != 0)
        return {};
    m_Code = CardIdentity(SEESnr, std::uint8_t(CardType[0]));
    return m_Code;
}

// Has to come before Authenticate, which names the key kind and the block but passes no key bytes.
bool TCard::LoadKey(const QByteArray& key)
{
    Key = key;
    stu = lib().MF_LoadKey(0, key);
    return stu == 0;
}

// Sends the serial number left by the last SelectCard, so a selection must come first. A kind
// other than 'B' is sent as key A, which is why callers that accept a kind check it beforehand.
bool TCard::Authenticate(int block, QChar keyKind)
{
    KeyAB = keyKind == u'B' ? 1 : 0;
    stu = lib().MF_Authentication(0, KeyAB, block,
                                  QByteArray(reinterpret_cast<const char*>(SEESnr.data()), 6));
    return stu == 0;
}

// Reads one block into TmpBuff and its hex form into str, where bytes 0A FF become "0A FF " with a
// closing space. On failure both keep the previous block, so the result must be checked before
// TmpBuff is used.
bool TCard::ReadBlock(int block)
{
    QByteArray data;
    stu = lib().MF_Read(0, block, 1, data);
    if (stu != 0 || data.size() < kBlockSize)
        return false;
    TmpBuff = data.left(kBlockSize);
    str.clear();
    for (char c : TmpBuff)
        str += QString::asprintf("%02X ", std::uint8_t(c));
    return true;
}

// A key text given by the caller wins over the configured one, whatever the kind. Without it the
// block's sector decides, and a sector with no configured key gives no answer.
std::optional<QByteArray> TCard::keyFor(int block, const QString& keyValue, QChar keyKind) const
{
    if (!keyValue.isEmpty())
        return ParseKeyText(keyValue);
    const auto sector = BlockSector(block);
    if (!sector)
        return std::nullopt;
    const TKey& k = m_SectorKey[*sector];
    const QString configured = keyKind == u'A' ? k.KeyA : k.KeyB;
    if (configured.isEmpty())
        return std::nullopt;
    return ParseKeyText(configured);
}

// Settles the key kind and the key before touching the card, so a bad argument costs no reader
// call.
bool TCard::readBlockData(int BlockNum, const QString& KeyValue, QChar KeyKind, QVariant& value,
                          QChar& kind)
{
    kind = u'-';
    value = -1;
    if (BlockNum < 0 || BlockNum > 255)
        return false;
    QChar kk = KeyKind;
    // '-' leaves the choice to the layout, which names the key kind that may read this sector.
    if (kk == u'-') {
        const auto sector = BlockSector(BlockNum);
        if (!sector)
            return false;
        const auto k = SectorKeyKind(*sector, KeyPurpose::Read);
        if (!k)
            return false;
        kk = *k;
    }
    if (kk != u'A' && kk != u'B')
        return false;
    const auto key = keyFor(BlockNum, KeyValue, kk);
    if (!key)
        return false;
    if (SelectCard().isEmpty())
        return false;
    if (!LoadKey(*key) || !Authenticate(BlockNum, kk))
        return false;
    step();
    if (!ReadBlock(BlockNum))
        return false;
    DecodeBlock(TmpBuff, BlockNum, value, kind);
    // A block that was read but decodes to kind '-' counts as a failed read.
    return kind != u'-';
}

bool TCard::writeBlockData(int BlockNum, const QString& WData, QChar WDateKind,
                           const QString& KeyValue, QChar KeyKind)
{
    if (!m_keys.complete())
        return false; // cards are written only with the installation's keys in place
    // Block 0 is the manufacturer's block and is refused here, though readBlockData accepts it.
    if (BlockNum <= 0 || BlockNum > 255)
        return false;
    QChar kk = KeyKind;
    if (kk == u'-') {
        const auto sector = BlockSector(BlockNum);
        if (!sector)
            return false;
        const auto k = SectorKeyKind(*sector, KeyPurpose::Write);
        if (!k)
            return false;
        kk = *k;
    }
    if (kk != u'A' && kk != u'B')
        return false;
    const auto key = keyFor(BlockNum, KeyValue, kk);
    if (!key)
        return false;
    if (SelectCard().isEmpty())
        return false;
    if (!LoadKey(*key) || !Authenticate(BlockNum, kk))
        return false;
    QVariant v = WData;
    if (WDateKind == u'V')
        v = WData.toLongLong();
    const QByteArray data = EncodeBlock(WDateKind, v, BlockNum);
    step();
    stu = lib().MF_Write(0, BlockNum, 1, data);
    return stu == 0;
}

// Writes a sector still on the factory key: sector 1 covers data blocks 4 to 6 and trailer 7. The
// trailer goes last because it replaces the keys; until then the factory key still opens the
// sector. The card must already be selected.
bool TCard::writeSector(int sector, const QList<std::pair<QChar, QString>>& blocks)
{
    const int first = sector * 4;
    if (!LoadKey(kFactoryKey) || !Authenticate(first, u'A'))
        return false;
    for (int i = 0; i < 3; ++i) {
        const int block = first + i;
        if (block == 0)
            continue; // the manufacturer's block
        // value() gives a default pair when the list is shorter than three, where indexing would
        // not be allowed.
        const auto& [kind, text] = blocks.value(i);
        // The limit of 15 characters is for text; a value is converted to a number, so the length
        // of its digits does not matter.
        if (kind != u'V' && text.size() > 15)
            return false;
        const QVariant v = kind == u'V' ? QVariant(text.toLongLong()) : QVariant(text);
        step();
        stu = lib().MF_Write(0, block, 1, EncodeBlock(kind, v, block));
        if (stu != 0)
            return false;
    }
    const TKey& k = m_SectorKey[sector];
    const auto keyA = ParseKeyText(k.KeyA);
    const auto keyB = ParseKeyText(k.KeyB);
    // Both keys must parse before the trailer is written, so a malformed key leaves the sector's
    // keys as they were.
    if (!keyA || !keyB)
        return false;
    step();
    stu = lib().MF_Write(0, first + 3, 1,
                         BuildTrailer(*keyA, QByteArray::fromHex(k.AkeyAcc.toLatin1()), *keyB));
    return stu == 0;
}

// Changes a value block in three moves: MF_Value computes the new value inside the card,
// MF_Transfer stores it in the block, and a read fetches it back. The caller therefore gets what
// the card holds, not a sum made here. A false answer after the transfer does not mean the value
// is unchanged.
bool TCard::valueOp(TCardKind kind, int amount, bool increment, bool authenticate, QVariant& value,
                    QChar& bkind)
{
    bkind = u'-';
    value = -1;
    if (!m_keys.complete())
        return false;
    const int block = CardKindValueBlock(kind);
    if (authenticate) {
        if (SelectCard().isEmpty())
            return false;
        // Four blocks make a sector, so block 9 belongs to sector 9 / 4 = 2. Changing a value with
        // authentication always uses key B.
        const auto key = ParseKeyText(m_SectorKey[block / 4].KeyB);
        if (!key || !LoadKey(*key) || !Authenticate(block, u'B'))
            return false;
        step();
    }
    stu = lib().MF_Value(0, increment ? 1 : 0, block, le32(amount));
    if (stu != 0)
        return false;
    // An increment pauses before the transfer, a decrement after it.
    if (increment)
        step();
    stu = lib().MF_Transfer(0, block);
    if (stu != 0)
        return false;
    if (!increment)
        step();
    if (!ReadBlock(block))
        return false;
    QVariant v;
    QChar k;
    DecodeBlock(TmpBuff, block, v, k);
    if (k != u'V')
        return false;
    value = v;
    bkind = k;
    return true;
}

// ---- public operations ----

QString TCard::GetCardID()
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return {};
    // The result is ignored; whether a card is there is decided by the selection that follows.
    lib().MF_Halt(0);
    const QString id = SelectCard();
    // A refused call returned above without a message; only a failed selection tells the user.
    if (id.isEmpty())
        show(CardNotDetectedText);
    return id;
}

bool TCard::_ReadBlockData(int BlockNum, const QString& KeyValue, const QString& KeyKind,
                           QString& BDataValue, QString& BDataKind)
{
    QVariant v;
    QChar k = u'-';
    // The other overload takes the busy guard. Taking it here as well would make that inner call
    // refuse itself. An empty key kind becomes '-', and a longer text counts by its first
    // character.
    const bool ok =
        _ReadBlockData(BlockNum, KeyValue, KeyKind.isEmpty() ? QChar(u'-') : KeyKind.front(), v, k);
    BDataValue = v.toString();
    BDataKind = QString(k);
    return ok;
}

bool TCard::_ReadBlockData(int BlockNum, const QString& KeyValue, QChar KeyKind,
                           QVariant& BDataValue, QChar& BDataKind)
{
    // Set before the guard, so a refused call also leaves a defined answer.
    BDataKind = u'-';
    BDataValue = -1;
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    return readBlockData(BlockNum, KeyValue, KeyKind, BDataValue, BDataKind);
}

// Opens the sector once and reads its three data blocks; sector 2 means blocks 8, 9 and 10. The
// trailer is not read.
TSector TCard::_ReadSectorData(int SectorkNum, const QString& KeyValue, QChar KeyKind)
{
    TSector s;
    s.SecNu = std::int16_t(SectorkNum);
    for (int i = 0; i < 3; ++i)
        s.SecBData[i] = TBlock{std::int16_t(i), u'-', -1};
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK || SectorkNum < 0 || SectorkNum >= 16)
        return s;
    const int first = SectorkNum * 4;
    QChar kk = KeyKind;
    if (kk == u'-') {
        const auto k = SectorKeyKind(SectorkNum, KeyPurpose::Read);
        if (!k)
            return s;
        kk = *k;
    }
    if (kk != u'A' && kk != u'B')
        return s;
    const auto key = keyFor(first, KeyValue, kk);
    if (!key || SelectCard().isEmpty() || !LoadKey(*key) || !Authenticate(first, kk))
        return s;
    step();
    for (int i = 0; i < 3; ++i) {
        // A block that cannot be read keeps its preset '-' and -1, and the others are still
        // returned.
        if (!ReadBlock(first + i))
            continue;
        QVariant v;
        QChar k;
        DecodeBlock(TmpBuff, first + i, v, k);
        if (k != u'-')
            s.SecBData[i] = TBlock{std::int16_t(i), k, v};
    }
    return s;
}

bool TCard::_WriteBlockData(int BlockNum, const QString& WData, QChar WDateKind,
                            const QString& KeyValue, QChar KeyKind)
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    return writeBlockData(BlockNum, WData, WDateKind, KeyValue, KeyKind);
}

bool TCard::_FormatNewCard(const QString& CoDBName, const QString& PIN1, const QString& CCV2,
                           const QString& ExpDate, TCardKind CardKind)
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK || !m_keys.complete())
        return false;
    if (SelectCard().isEmpty())
        return false;
    const QString zero = QStringLiteral("0");
    // Rows are sectors and entries are data blocks. The first pair only fills the place of block
    // 0, which writeSector skips. kUsedSectors must not exceed the number of rows.
    const QList<QList<std::pair<QChar, QString>>> layout = {
        {{u'-', QString()}, {u'S', CoDBName}, {u'S', PIN1}},
        {{u'S', CCV2}, {u'S', ExpDate}, {u'S', CardKindName(CardKind)}},
        {{u'V', zero}, {u'V', zero}, {u'V', zero}},
        {{u'V', zero}, {u'V', zero}, {u'V', zero}},
    };
    for (int s = 0; s < kUsedSectors; ++s) {
        // The first failure ends the format; sectors finished before it keep their new content and
        // trailers.
        if (!writeSector(s, layout[s]))
            return false;
    }
    return true;
}

bool TCard::_CardInitValue(TCardKind CardKind, int InitValue, const QString&, QChar)
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK || InitValue <= 0)
        return false;
    // Writes the whole value block, so the amount replaces the old one instead of adding to it.
    // The caller's key arguments are ignored in favour of the configured write key.
    return writeBlockData(CardKindValueBlock(CardKind), QString::number(InitValue), u'V', QString(),
                          u'-');
}

// Selects the card and authenticates by itself, so unlike _DecValue it needs no read beforehand.
bool TCard::_IncValue(TCardKind CardKind, int IncValue, QVariant& BDataValue, QChar& BDataKind)
{
    BDataKind = u'-';
    BDataValue = -1;
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    return valueOp(CardKind, IncValue, true, true, BDataValue, BDataKind);
}

bool TCard::_DecValue(TCardKind CardKind, int DecValue, QVariant& BDataValue, QChar& BDataKind)
{
    BDataKind = u'-';
    BDataValue = -1;
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    // The caller has opened the block's sector just before, by reading the block.
    return valueOp(CardKind, DecValue, false, false, BDataValue, BDataKind);
}

// Makes no selection of its own: it authenticates with the serial number of the last one, so
// GetCardID has to come first. True needs the factory key to be accepted as key A and as key B in
// four sectors, eight authentications in all.
bool TCard::CardIsNew()
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    if (!LoadKey(kFactoryKey))
        return false;
    bool all = true;
    for (QChar kind : {QChar(u'A'), QChar(u'B')}) {
        // The trailers of sectors 0 to 3, each at sector * 4 + 3.
        for (int trailer : {3, 7, 11, 15}) {
            step();
            if (!Authenticate(trailer, kind))
                all = false;
        }
    }
    return all;
}

bool TCard::ControlLED(bool Led1, bool Led2)
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    stu = lib().MF_ControlLED(0, Led1, Led2);
    return stu == 0;
}

// Shares the guard and result handling among the calls that take a single int. ResultCode is left
// untouched when the operation is refused.
bool TCard::control(int& ResultCode, int (MifareReaderLibrary::*call)(int))
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    ResultCode = stu = (lib().*call)(0);
    return stu == 0;
}

// The buzzer call takes a second argument, so it does not fit control() and repeats the guard
// here.
bool TCard::ControlDoBeep(int& ResultCode)
{
    Busy busy(m_busy);
    if (!busy || !m_IsDeviceOK)
        return false;
    ResultCode = stu = lib().MF_ControlBuzzer(0, 10);
    return stu == 0;
}

bool TCard::ControlDoHalt(int& ResultCode)
{
    return control(ResultCode, &MifareReaderLibrary::MF_Halt);
}

bool TCard::ControlRF_ON(int& ResultCode)
{
    return control(ResultCode, &MifareReaderLibrary::MF_SetRF_ON);
}

bool TCard::ControlRF_OFF(int& ResultCode)
{
    return control(ResultCode, &MifareReaderLibrary::MF_SetRF_OFF);
}

bool TCard::ControlReset(int& ResultCode)
{
    return control(ResultCode, &MifareReaderLibrary::MF_DeviceReset);
}

} // namespace tavrik::devices
