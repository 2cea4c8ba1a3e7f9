/*
 * Carries out the Mifare library's functions over PC/SC, in two layers: a thin wrapper around the
 * winscard calls, and a reader class that turns each card operation into a command sent through
 * send(). MF_InitComm chooses the reader, MF_Request connects to the card, and after that a key is
 * loaded and a block authenticated before it is read or written. Both layers keep their own
 * connected and context flags, and the reader class clears its flags whenever it gives up the card
 * or the context.
 */
#include "devices/card/PcscMifareReader.h"

#include <winscard.h>

namespace tavrik::devices {

namespace {

// The flags let each open or close be repeated: a second establishContext, or a close with nothing
// open, answers success without calling PC/SC.
class PcscLiteApi : public PcscApi
{
public:
    ~PcscLiteApi() override
    {
        // The card goes before the context, since its handle was obtained through that context.
        disconnect(false);
        releaseContext();
    }
    long establishContext() override
    {
        if (m_context)
            return SCARD_S_SUCCESS;
        const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_ctx);
        m_context = rv == SCARD_S_SUCCESS;
        return rv;
    }
    long releaseContext() override
    {
        if (!m_context)
            return SCARD_S_SUCCESS;
        m_context = false;
        return SCardReleaseContext(m_ctx);
    }
    long listReaders(QStringList& readers) override
    {
        readers.clear();
        DWORD len = 0;
        // With no buffer the call reports only the length needed; the second call fetches the
        // names.
        LONG rv = SCardListReaders(m_ctx, nullptr, nullptr, &len);
        if (rv != SCARD_S_SUCCESS)
            return rv;
        if (len == 0 || len > 65536)
            return SCARD_E_NO_READERS_AVAILABLE;
        QByteArray buf(qsizetype(len), '\0');
        rv = SCardListReaders(m_ctx, nullptr, buf.data(), &len);
        if (rv != SCARD_S_SUCCESS)
            return rv;
        // The names arrive as one run, each ended by a zero byte and the list by another, so the
        // split also yields empty pieces to drop.
        for (const QByteArray& name : buf.left(qsizetype(len)).split('\0')) {
            if (!name.isEmpty())
                readers << QString::fromLocal8Bit(name);
        }
        return SCARD_S_SUCCESS;
    }
    long connect(const QString& reader, QByteArray& atr) override
    {
        // Gives up an earlier connection first; otherwise its handle would be overwritten and
        // could no longer be closed.
        disconnect(false);
        DWORD protocol = 0;
        const QByteArray name = reader.toLocal8Bit();
        LONG rv = SCardConnect(m_ctx, name.constData(), SCARD_SHARE_SHARED,
                               SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &m_card, &protocol);
        if (rv != SCARD_S_SUCCESS)
            return rv;
        m_connected = true;
        // SCardTransmit needs the header of the protocol that was negotiated, so the choice is
        // kept with the connection.
        m_pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        unsigned char atrBuf[MAX_ATR_SIZE];
        DWORD atrLen = sizeof atrBuf;
        DWORD state = 0, proto = 0;
        char readerName[256];
        DWORD readerLen = sizeof readerName;
        // If this fails the caller gets an error while the handle stays open; the next connect or
        // the destructor closes it.
        rv = SCardStatus(m_card, readerName, &readerLen, &state, &proto, atrBuf, &atrLen);
        if (rv == SCARD_S_SUCCESS)
            atr = QByteArray(reinterpret_cast<const char*>(atrBuf), qsizetype(atrLen));
        return rv;
    }
    long disconnect(bool unpower) override
    {
        if (!m_connected)
            return SCARD_S_SUCCESS;
        m_connected = false;
        return SCardDisconnect(m_card, unpower ? SCARD_UNPOWER_CARD : SCARD_LEAVE_CARD);
    }
    long transmit(const QByteArray& command, QByteArray& response) override
    {
        if (!m_connected)
            return SCARD_E_NO_SMARTCARD;
        // Room for 256 data bytes and the two status bytes, the longest answer to a short command.
        unsigned char buf[258];
        DWORD len = sizeof buf;
        const LONG rv = SCardTransmit(m_card, m_pci,
                                      reinterpret_cast<const unsigned char*>(command.constData()),
                                      DWORD(command.size()), nullptr, buf, &len);
        if (rv == SCARD_S_SUCCESS)
            response = QByteArray(reinterpret_cast<const char*>(buf), qsizetype(len));
        return rv;
    }

private:
    SCARDCONTEXT m_ctx = 0;
    bool m_context = false;
    SCARDHANDLE m_card = 0;
    bool m_connected = false;
    const SCARD_IO_REQUEST* m_pci = SCARD_PCI_T1;
};

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v & 0xFF));
    return b;
}

} // namespace

std::unique_ptr<PcscApi> createPcscLiteApi()
{
    return std::make_unique<PcscLiteApi>();
}

PcscMifareReader::PcscMifareReader(std::unique_ptr<PcscApi> api) : m_api(std::move(api)) {}

PcscMifareReader::~PcscMifareReader()
{
    MF_ExitComm();
}

int PcscMifareReader::send(const QByteArray& apdu, QByteArray* data)
{
    // MF_Request must have connected first. A failed transmit also answers NoCard, while a card or
    // reader that answers with a status other than 90 00 gives Refused.
    if (!m_connected)
        return NoCard;
    QByteArray response;
    if (m_api->transmit(apdu, response) != 0)
        return NoCard;
    if (response.size() < 2 || std::uint8_t(response[response.size() - 2]) != 0x90 ||
        std::uint8_t(response[response.size() - 1]) != 0x00)
        return Refused;
    // Callers get the data without its status: an 18-byte answer to a block read leaves 16.
    if (data)
        *data = response.left(response.size() - 2);
    return Ok;
}

int PcscMifareReader::MF_GetDLL_Ver(QString& version)
{
    if (m_api->establishContext() != 0)
        return NoContext;
    // Asking for the version also opens the context, which MF_InitComm then finds ready.
    m_context = true;
    version = QStringLiteral("pcsc-lite");
    return Ok;
}

int PcscMifareReader::MF_InitComm(const QByteArray& port, int)
{
    if (!m_context) {
        if (m_api->establishContext() != 0)
            return NoContext;
        m_context = true;
    }
    QStringList readers;
    if (m_api->listReaders(readers) != 0 || readers.isEmpty())
        return NoReader;
    // The port is taken as part of a reader name, ignoring case: "usb" picks the first reader
    // whose name contains it. An empty port or one without a match keeps the first reader listed.
    const QString wanted = QString::fromLatin1(port).trimmed();
    m_reader = readers.front();
    for (const QString& r : readers) {
        if (!wanted.isEmpty() && r.contains(wanted, Qt::CaseInsensitive)) {
            m_reader = r;
            break;
        }
    }
    return Ok;
}

int PcscMifareReader::MF_GetDevice_Ver(int, QString& version)
{
    if (m_reader.isEmpty())
        return NoReader;
    version = m_reader;
    return Ok;
}

// Can be called repeatedly, and the destructor relies on it. Clearing the reader name makes
// MF_Request answer NoReader until MF_InitComm runs again.
int PcscMifareReader::MF_ExitComm()
{
    if (m_connected)
        m_api->disconnect(false);
    m_connected = false;
    if (m_context)
        m_api->releaseContext();
    m_context = false;
    m_reader.clear();
    return Ok;
}

// Nothing is sent to the device; the answer tells only whether a reader has been chosen. The
// buzzer and MF_SetRF_ON do the same.
int PcscMifareReader::MF_ControlLED(int, bool, bool)
{
    return m_reader.isEmpty() ? NoReader : Ok;
}

int PcscMifareReader::MF_ControlBuzzer(int, int)
{
    return m_reader.isEmpty() ? NoReader : Ok;
}

int PcscMifareReader::MF_Halt(int)
{
    if (m_reader.isEmpty())
        return NoReader;
    // The card is released but left powered, whereas MF_SetRF_OFF asks for the power to be cut.
    if (m_connected)
        m_api->disconnect(false);
    m_connected = false;
    return Ok;
}

int PcscMifareReader::MF_SetRF_ON(int)
{
    return m_reader.isEmpty() ? NoReader : Ok;
}

int PcscMifareReader::MF_SetRF_OFF(int)
{
    if (m_reader.isEmpty())
        return NoReader;
    if (m_connected)
        m_api->disconnect(true);
    m_connected = false;
    return Ok;
}

// PC/SC resets a contactless card by taking its field away: the same as switching it off.
int PcscMifareReader::MF_DeviceReset(int reader)
{
    return MF_SetRF_OFF(reader);
}

int PcscMifareReader::MF_Request(int, int, QByteArray& cardType)
{
    if (m_reader.isEmpty())
        return NoReader;
    QByteArray atr;
    if (m_api->connect(m_reader, atr) != 0) {
        m_connected = false;
        return NoCard;
    }
    m_connected = true;
    m_atr = atr;
    // A storage card's answer to reset names the card in its bytes 13 and 14: 00 01 Mifare
    // Classic 1K (answer to request 00 04), 00 02 4K (00 02).
    cardType = QByteArray(3, '\0');
    if (atr.size() >= 15 && std::uint8_t(atr[13]) == 0x00) {
        if (std::uint8_t(atr[14]) == 0x01)
            cardType[0] = 0x04;
        else if (std::uint8_t(atr[14]) == 0x02)
            cardType[0] = 0x02;
    }
    // A card whose answer to reset names neither type still gives Ok, with a card type of three
    // zero bytes.
    return Ok;
}

int PcscMifareReader::MF_Anticoll(int, QByteArray& serial)
{
    QByteArray uid;
    // FF CA is the PC/SC command for the card's UID; the final zero asks for its full length.
    const int rc = send(bytes({0xFF, 0xCA, 0x00, 0x00, 0x00}), &uid);
    if (rc != Ok)
        return rc;
    if (uid.isEmpty())
        return NoCard;
    // The library's serial buffer has six bytes: a four-byte UID is followed by zeros; a
    // longer one (seven or ten bytes) does not fit, and its first six bytes alone would not
    // tell it from another card.
    if (uid.size() > 6)
        return UidTooLong;
    serial = uid.leftJustified(6, '\0', true);
    return Ok;
}

// PC/SC has already selected the card when connecting, so the serial is not used.
int PcscMifareReader::MF_Select(int, const QByteArray&)
{
    return m_connected ? Ok : NoCard;
}

int PcscMifareReader::MF_LoadKey(int, const QByteArray& key)
{
    if (key.size() != 6)
        return BadArgument;
    // The key goes into the reader's key slot 0, the slot MF_Authentication names in its command,
    // so each load replaces the key used next.
    return send(bytes({0xFF, 0x82, 0x00, 0x00, 0x06}) + key);
}

int PcscMifareReader::MF_Authentication(int, int keyAB, int block, const QByteArray&)
{
    // The block number travels as one byte and bytes() keeps only the low eight bits, so 256 would
    // turn into block 0 without this check.
    if (block < 0 || block > 255 || (keyAB != 0 && keyAB != 1))
        return BadArgument;
    return send(
        bytes({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, block, keyAB == 0 ? 0x60 : 0x61, 0x00}));
}

int PcscMifareReader::MF_Read(int, int block, int count, QByteArray& data)
{
    if (block < 0 || block > 255 || count != 1)
        return BadArgument;
    QByteArray out;
    const int rc = send(bytes({0xFF, 0xB0, 0x00, block, 0x10}), &out);
    if (rc != Ok)
        return rc;
    // A short answer is refused and the caller's buffer stays untouched, so Ok means a full block.
    if (out.size() != 16)
        return Refused;
    data = out;
    return Ok;
}

int PcscMifareReader::MF_Write(int, int block, int count, const QByteArray& data)
{
    if (block < 0 || block > 255 || count != 1 || data.size() != 16)
        return BadArgument;
    return send(bytes({0xFF, 0xD6, 0x00, block, 0x10}) + data);
}

int PcscMifareReader::MF_Value(int, int mode, int block, const QByteArray& value)
{
    if (block < 0 || block > 255 || value.size() != 4 || (mode != 0 && mode != 1))
        return BadArgument;
    // The reader takes the value most significant byte first; the operation stores the result
    // in the block itself, so the transfer to the same block has nothing left to do.
    QByteArray msbFirst;
    // For 300 the caller passes 2C 01 00 00 and the reader is sent 00 00 01 2C.
    for (int i = 3; i >= 0; --i)
        msbFirst.append(value[i]);
    const int rc = send(bytes({0xFF, 0xD7, 0x00, block, 0x05, mode == 1 ? 0x01 : 0x02}) + msbFirst);
    // Remembers the block for MF_Transfer; a failure clears it, so a transfer cannot act on an
    // earlier operation.
    m_lastValueBlock = rc == Ok ? block : -1;
    return rc;
}

int PcscMifareReader::MF_Transfer(int, int block)
{
    if (m_lastValueBlock < 0)
        return Refused;
    // The remembered block serves one transfer, and a second answers Refused. After an operation
    // on block 8, a transfer to 8 sends nothing, while one to 9 has the reader copy the value from
    // 8.
    const int source = m_lastValueBlock;
    m_lastValueBlock = -1;
    if (block == source)
        return Ok;
    return send(bytes({0xFF, 0xD7, 0x00, source, 0x02, 0x03, block}));
}

} // namespace tavrik::devices
