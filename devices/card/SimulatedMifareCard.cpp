/*
 * Plays a Mifare Classic card and its reader in memory. Each reader call is logged first, then
 * checked against the reader's own state, and card operations then go to the card, which applies
 * the key and access-bit rules. A working sequence is open, request, anticollision, select, load
 * key, authenticate, then read, write, or value followed by transfer. Selecting drops the
 * authentication and each authentication attempt drops a pending value, so the order matters.
 * Access rights are read from the sector trailer at each operation, so a changed trailer takes
 * effect at once.
 */
#include "devices/card/SimulatedMifareCard.h"

#include "devices/card/MifareLayout.h"

#include <QThread>

namespace tavrik::devices {

namespace {
// kNoCard also stands for a card that is present but not selected, because cardReady() folds those
// cases together. kRefused means the card itself turned down a read, write, value or transfer.
enum : int
{
    kOk = 0,
    kNoCard = 1,
    kAuthFailed = 4,
    kRefused = 5,
    kNotOpen = 10,
    kBadArgument = 11,
};

// Who may do what to a data block, by its access bits C1 C2 C3: bit 0 key A, bit 1 key B.
struct DataRule
{
    int read, write, increment, decrement;
};
constexpr int A = 1, B = 2, AB = 3, NEVER = 0;
// Indexed by the number accessBits() returns, so the row order matters. In row 110 (index 6)
// increment is B = 2: key B gives 2 & 2, allowed, and key A gives 2 & 1 = 0, refused.
constexpr DataRule kDataRules[8] = {
    /*000*/ {AB, AB, AB, AB},
    /*001*/ {AB, NEVER, NEVER, AB},
    /*010*/ {AB, NEVER, NEVER, NEVER},
    /*011*/ {B, B, NEVER, NEVER},
    /*100*/ {AB, B, NEVER, NEVER},
    /*101*/ {B, NEVER, NEVER, NEVER},
    /*110*/ {AB, B, B, AB},
    /*111*/ {NEVER, NEVER, NEVER, NEVER},
};

// A value block holds its number three times: bytes 0..3, inverted in 4..7, and again in 8..11.
// For the value 5, bytes 0, 4 and 8 must be 05, FA and 05. The address bytes 12..15 are not looked
// at.
bool valueFieldsValid(const QByteArray& b)
{
    for (int i = 0; i < 4; ++i) {
        const auto v = std::uint8_t(b[i]);
        if (v != std::uint8_t(b[8 + i]) || v != std::uint8_t(~std::uint8_t(b[4 + i])))
            return false;
    }
    return true;
}
} // namespace

// ---- card ----

SimulatedMifareCard::SimulatedMifareCard(std::array<std::uint8_t, 6> serial,
                                         std::array<std::uint8_t, 3> cardType)
    : m_serial(serial), m_cardType(cardType)
{
    // These access bytes give 000 for the data blocks and 001 for the trailer. So key A may do
    // everything with the data and may replace the trailer, while key B is readable and opens no
    // data block.
    const QByteArray trailer =
        BuildTrailer(kFactoryKey, QByteArray::fromHex("FF078069"), kFactoryKey);
    for (int i = 0; i < kBlocks; ++i)
        m_blocks[i] = IsTrailerBlock(i) ? trailer : QByteArray(kBlockSize, '\0');
    // Block 0: the manufacturer's serial and data.
    QByteArray b0(kBlockSize, '\0');
    for (int i = 0; i < 6; ++i)
        b0[i] = char(serial[i]);
    // Stored after the loop, which would otherwise overwrite the serial with zeros.
    m_blocks[0] = b0;
}

// Cuts or zero-fills to 16 bytes, since the trailer and value code indexes blocks up to byte 15
// without checking their size. n must lie in 0..63.
void SimulatedMifareCard::setBlock(int n, const QByteArray& data)
{
    QByteArray d = data.left(kBlockSize);
    d.resize(kBlockSize, '\0');
    m_blocks[n] = d;
}

std::optional<int> SimulatedMifareCard::accessBits(int sector, int i) const
{
    const QByteArray& t = m_blocks[sector * 4 + 3];
    // With the factory bytes FF 07 80 and i = 3, C1 is bit 7 of 07 = 0, C2 is bit 3 of 80 = 0 and
    // C3 is bit 7 of 80 = 1. The inverted copies are 1, 1 and 0, so the result is 001.
    const auto b6 = std::uint8_t(t[6]), b7 = std::uint8_t(t[7]), b8 = std::uint8_t(t[8]);
    const int c1 = (b7 >> (4 + i)) & 1;
    const int c2 = (b8 >> i) & 1;
    const int c3 = (b8 >> (4 + i)) & 1;
    const int n1 = (b6 >> i) & 1;
    const int n2 = (b6 >> (4 + i)) & 1;
    const int n3 = (b7 >> i) & 1;
    // A bit equal to its inverted copy makes the set inconsistent. Callers take the empty answer
    // as a refusal, which closes the block.
    if (n1 == c1 || n2 == c2 || n3 == c3)
        return std::nullopt;
    return (c1 << 2) | (c2 << 1) | c3;
}

bool SimulatedMifareCard::keyBReadable(int sector) const
{
    const auto bits = accessBits(sector, 3);
    return bits && (*bits == 0b000 || *bits == 0b010 || *bits == 0b001);
}

bool SimulatedMifareCard::authenticate(int block, int keyAB, const QByteArray& key)
{
    // Cleared before any check, so a failed attempt also ends the earlier authentication and
    // discards a pending value.
    m_authSector.reset();
    m_transferBuffer.reset();
    if (block < 0 || block >= kBlocks || key.size() != 6)
        return false;
    const int sector = block / 4;
    const QByteArray& t = m_blocks[sector * 4 + 3];
    // The trailer holds key A in bytes 0..5, the access bytes in 6..9 and key B in 10..15.
    const QByteArray stored = keyAB == 0 ? t.left(6) : t.mid(10, 6);
    if (stored != key)
        return false;
    m_authSector = sector;
    m_authKey = keyAB;
    return true;
}

bool SimulatedMifareCard::authenticatedFor(int block) const
{
    return m_authSector && *m_authSector == block / 4;
}

// For data blocks only; read(), write(), value() and transfer() sort out trailers before they ask
// here.
bool SimulatedMifareCard::dataAllowed(int block, Op op) const
{
    if (!authenticatedFor(block))
        return false;
    const int sector = block / 4;
    const auto bits = accessBits(sector, block % 4);
    if (!bits)
        return false;
    // authenticate() still accepts such a key B, so the refusal first shows at the data operation,
    // even where the table row lists both keys.
    if (m_authKey == 1 && keyBReadable(sector))
        return false; // a readable key B is data, not a key
    const DataRule& r = kDataRules[*bits];
    const int who = m_authKey == 0 ? A : B;
    switch (op) {
    case Op::Read:
        return r.read & who;
    case Op::Write:
        return r.write & who;
    case Op::Increment:
        return r.increment & who;
    case Op::Decrement:
        return r.decrement & who;
    }
    return false;
}

bool SimulatedMifareCard::read(int block, QByteArray& data) const
{
    if (block < 0 || block >= kBlocks || !authenticatedFor(block))
        return false;
    // Any authentication for the sector is enough to read the trailer; the bytes held back come
    // out as zeros.
    if (IsTrailerBlock(block)) {
        // Key A never reads back; key B only when the access bits make it data.
        const QByteArray& t = m_blocks[block];
        QByteArray out(kBlockSize, '\0');
        for (int i = 6; i < 10; ++i)
            out[i] = t[i];
        if (keyBReadable(block / 4))
            for (int i = 10; i < 16; ++i)
                out[i] = t[i];
        data = out;
        return true;
    }
    if (!dataAllowed(block, Op::Read))
        return false;
    data = m_blocks[block];
    return true;
}

bool SimulatedMifareCard::write(int block, const QByteArray& data)
{
    if (block <= 0 || block >= kBlocks || data.size() != kBlockSize || !authenticatedFor(block))
        return false; // block 0 is the manufacturer's
    if (IsTrailerBlock(block)) {
        const auto bits = accessBits(block / 4, 3);
        // The trailer is replaced whole or not at all: by key A under 001, the factory state, or
        // by key B under 011. New contents are not checked, and inconsistent access bits for block
        // 3 rule out any later trailer write, leaving setBlock() as the way back.
        const bool allowed =
            bits && ((*bits == 0b001 && m_authKey == 0) || (*bits == 0b011 && m_authKey == 1));
        if (!allowed)
            return false;
        m_blocks[block] = data;
        return true;
    }
    if (!dataAllowed(block, Op::Write))
        return false;
    m_blocks[block] = data;
    return true;
}

bool SimulatedMifareCard::value(int block, bool increment, std::int32_t amount)
{
    // Dropped first, so that after a refused operation transfer() cannot store an older result.
    m_transferBuffer.reset();
    if (block <= 0 || block >= kBlocks || IsTrailerBlock(block))
        return false;
    if (!dataAllowed(block, increment ? Op::Increment : Op::Decrement))
        return false;
    const QByteArray& b = m_blocks[block];
    if (!valueFieldsValid(b))
        return false;
    // Computed in 64 bits so that 2147483647 + 1 is seen as out of range and refused instead of
    // wrapping. The block itself stays unchanged until transfer().
    const std::int64_t v = std::int64_t(ValueBlockValue(b)) + (increment ? amount : -amount);
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    m_transferBuffer = std::int32_t(v);
    m_transferSource = block;
    return true;
}

bool SimulatedMifareCard::transfer(int block)
{
    if (!m_transferBuffer || block <= 0 || block >= kBlocks || IsTrailerBlock(block))
        return false;
    // Transfer goes by the decrement right, so under 001 a block accepts a transfer although plain
    // writes are refused.
    if (!dataAllowed(block, Op::Decrement))
        return false;
    // The value and the address byte of the source.
    QByteArray b = EncodeValueBlock(*m_transferBuffer, 0);
    // The source lies in the same sector as the target, because authenticating for another sector
    // empties the buffer.
    const QByteArray& src = m_blocks[m_transferSource];
    for (int i = 12; i < 16; ++i)
        b[i] = src[i];
    m_blocks[block] = b;
    // One value operation feeds one transfer; a second transfer is refused.
    m_transferBuffer.reset();
    return true;
}

// ---- reader ----

int SimulatedMifareReader::call(const char* name)
{
    // Waits before taking the lock, so calls() on another thread is not held up by the delay.
    if (const int d = m_delayMs.load())
        QThread::msleep(d);
    std::lock_guard lock(m_mutex);
    m_calls.append(QByteArray(name));
    return 0;
}

QList<QByteArray> SimulatedMifareReader::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void SimulatedMifareReader::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

// Halt, field off, device reset and closing all clear m_selected, so each of them requires a new
// MF_Select before the card can be used.
bool SimulatedMifareReader::cardReady() const
{
    return m_open && m_rfOn && m_card && m_selected;
}

int SimulatedMifareReader::MF_GetDLL_Ver(QString& version)
{
    call("MF_GetDLL_Ver");
    if (!m_libraryAnswers)
        return kNotOpen;
    version = QStringLiteral("SIM 1.0");
    return kOk;
}

int SimulatedMifareReader::MF_InitComm(const QByteArray&, int)
{
    call("MF_InitComm");
    // Counted before the check, so refused openings show in initCount() too.
    ++m_inits;
    if (!m_libraryAnswers)
        return kNotOpen;
    m_open = true;
    return kOk;
}

int SimulatedMifareReader::MF_GetDevice_Ver(int, QString& version)
{
    call("MF_GetDevice_Ver");
    if (!m_open || !m_deviceAnswers)
        return kNotOpen;
    version = QStringLiteral("SIM-READER");
    return kOk;
}

// Succeeds on a closed reader as well. The field state and the loaded key outlast closing.
int SimulatedMifareReader::MF_ExitComm()
{
    call("MF_ExitComm");
    ++m_exits;
    m_open = false;
    m_selected = false;
    return kOk;
}

int SimulatedMifareReader::MF_ControlLED(int, bool led1, bool led2)
{
    call("MF_ControlLED");
    if (!m_open)
        return kNotOpen;
    m_led1 = led1;
    m_led2 = led2;
    return kOk;
}

int SimulatedMifareReader::MF_ControlBuzzer(int, int)
{
    call("MF_ControlBuzzer");
    if (!m_open)
        return kNotOpen;
    ++m_beeps;
    return kOk;
}

int SimulatedMifareReader::MF_Halt(int)
{
    call("MF_Halt");
    if (!m_open)
        return kNotOpen;
    // Keeps MF_Anticoll from answering until the next MF_Request wakes the card.
    m_halted = true;
    m_selected = false;
    if (m_card)
        m_card->deauthenticate();
    return kOk;
}

int SimulatedMifareReader::MF_SetRF_ON(int)
{
    call("MF_SetRF_ON");
    if (!m_open)
        return kNotOpen;
    m_rfOn = true;
    return kOk;
}

int SimulatedMifareReader::MF_SetRF_OFF(int)
{
    call("MF_SetRF_OFF");
    if (!m_open)
        return kNotOpen;
    m_rfOn = false;
    // The card keeps its authentication here, but cardReady() now demands a select, and that
    // clears it.
    m_selected = false;
    return kOk;
}

int SimulatedMifareReader::MF_DeviceReset(int)
{
    call("MF_DeviceReset");
    if (!m_open)
        return kNotOpen;
    m_selected = false;
    return kOk;
}

int SimulatedMifareReader::MF_Request(int, int, QByteArray& cardType)
{
    call("MF_Request");
    // Comes before the open check, so the planned failures are used up even on a closed reader.
    // With a count of 2, two requests answer the reopen status and the third is handled normally.
    if (m_reopenFailures > 0) {
        --m_reopenFailures;
        return kMifareReopenStatus;
    }
    if (!m_open)
        return kNotOpen;
    if (!m_rfOn || !m_card)
        return kNoCard;
    // A halted card wakes up on the next request (the library requests all cards).
    m_halted = false;
    const auto& t = m_card->cardType();
    cardType = QByteArray(reinterpret_cast<const char*>(t.data()), 3);
    return kOk;
}

int SimulatedMifareReader::MF_Anticoll(int, QByteArray& serial)
{
    call("MF_Anticoll");
    if (!m_open || !m_rfOn || !m_card || m_halted)
        return kNoCard;
    const auto& s = m_card->serial();
    serial = QByteArray(reinterpret_cast<const char*>(s.data()), 6);
    return kOk;
}

int SimulatedMifareReader::MF_Select(int, const QByteArray& serial)
{
    call("MF_Select");
    if (!m_open || !m_rfOn || !m_card)
        return kNoCard;
    const auto& s = m_card->serial();
    if (serial != QByteArray(reinterpret_cast<const char*>(s.data()), 6))
        return kNoCard;
    m_selected = true;
    // A newly selected card starts without rights, so each select must be followed by an
    // authentication.
    m_card->deauthenticate();
    return kOk;
}

int SimulatedMifareReader::MF_LoadKey(int, const QByteArray& key)
{
    call("MF_LoadKey");
    if (!m_open)
        return kNotOpen;
    if (key.size() != 6)
        return kBadArgument;
    // Only the length is checked here; a wrong key shows up in MF_Authentication.
    m_key = key;
    return kOk;
}

int SimulatedMifareReader::MF_Authentication(int, int keyAB, int block, const QByteArray&)
{
    call("MF_Authentication");
    if (!cardReady())
        return kNoCard;
    return m_card->authenticate(block, keyAB, m_key) ? kOk : kAuthFailed;
}

int SimulatedMifareReader::MF_Read(int, int block, int count, QByteArray& data)
{
    call("MF_Read");
    if (!cardReady())
        return kNoCard;
    if (count != 1)
        return kBadArgument;
    return m_card->read(block, data) ? kOk : kRefused;
}

int SimulatedMifareReader::MF_Write(int, int block, int count, const QByteArray& data)
{
    call("MF_Write");
    if (!cardReady())
        return kNoCard;
    if (count != 1)
        return kBadArgument;
    return m_card->write(block, data) ? kOk : kRefused;
}

int SimulatedMifareReader::MF_Value(int, int mode, int block, const QByteArray& value)
{
    call("MF_Value");
    if (!cardReady())
        return kNoCard;
    if (value.size() != 4 || (mode != 0 && mode != 1))
        return kBadArgument;
    // Padded from 4 to 16 bytes because the decoder for stored value blocks is reused for the
    // amount.
    const std::int32_t amount = ValueBlockValue(value + QByteArray(12, '\0'));
    return m_card->value(block, mode == 1, amount) ? kOk : kRefused;
}

int SimulatedMifareReader::MF_Transfer(int, int block)
{
    call("MF_Transfer");
    if (!cardReady())
        return kNoCard;
    // Refused unless a successful MF_Value came before it with no authentication attempt in
    // between.
    return m_card->transfer(block) ? kOk : kRefused;
}

} // namespace tavrik::devices
