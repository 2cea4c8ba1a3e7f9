/*
 * Converts between typed values and the 16-byte blocks of a card, and answers which sector and key
 * a block needs. The functions keep no state between calls; they work from their arguments and
 * constant tables. Encoding and decoding must be given the number of the block really used,
 * because a value block carries that number and DecodeBlock checks it before looking at the tag
 * byte. Refusals come back as an empty optional, an empty string or the kind '-', not as
 * exceptions.
 */
#include "devices/card/MifareLayout.h"

namespace tavrik::devices {

QString CardKindName(TCardKind kind)
{
    switch (kind) {
    case CK_Credit:
        return QStringLiteral("CK_Credit");
    case CK_Gift:
        return QStringLiteral("CK_Gift");
    case CK_Loyalty:
        return QStringLiteral("CK_Loyalty");
    case CK_Discount:
        return QStringLiteral("CK_Discount");
    }
    return {};
}

int CardKindValueBlock(TCardKind kind)
{
    switch (kind) {
    case CK_Credit:
        return 8;
    case CK_Loyalty:
        return 9;
    case CK_Gift:
    case CK_Discount:
        return 10;
    }
    return 10;
}

std::optional<int> BlockSector(int block)
{
    // Block 13 gives 13 / 4 = 3; block 7 is refused as a trailer (7 % 4 = 3), and block 16 lies
    // past the 4 * 4 blocks in use.
    if (block < 0 || block >= kUsedSectors * 4 || IsTrailerBlock(block))
        return std::nullopt;
    return block / 4;
}

bool IsTrailerBlock(int block)
{
    return block % 4 == 3;
}

std::optional<QChar> SectorKeyKind(int sector, KeyPurpose purpose)
{
    if (sector < 0 || sector >= kUsedSectors)
        return std::nullopt;
    if (purpose == KeyPurpose::Read)
        return sector <= 1 ? QChar(u'B') : QChar(u'A');
    if (sector == 0)
        return std::nullopt;
    return QChar(u'B');
}

QString SectorAccessBytes(int sector)
{
    static const char* const bytes[kUsedSectors] = {"60F0F969", "70F69869", "22D78D69", "6693C969"};
    if (sector < 0 || sector >= kUsedSectors)
        return {};
    return QLatin1String(bytes[sector]);
}

std::optional<QByteArray> ParseKeyText(const QString& text)
{
    // Only a truly empty text means the factory key. Blanks alone, or a text starting with ':',
    // leave no digits and fail the length check below.
    if (text.isEmpty())
        return kFactoryKey;
    QString digits;
    for (QChar c : text) {
        if (c == u':')
            break;
        if (c == u' ')
            continue;
        digits += c;
    }
    // fromHex would accept an odd count by assuming a leading zero, so a lost digit has to be
    // caught here.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    // fromHex skips what is not a digit: require every character to be one.
    for (QChar c : digits) {
        if (!isxdigit(c.toLatin1()))
            return std::nullopt;
    }
    if (bytes.size() < 6)
        return std::nullopt;
    return bytes.left(6);
}

QByteArray EncodeValueBlock(std::int32_t value, int blockNumber)
{
    QByteArray b(kBlockSize, '\0');
    // Shifting the unsigned form keeps the bit pattern of negative values: -1 becomes four bytes
    // FF.
    const auto v = std::uint32_t(value);
    // The value is stored three times, the middle copy inverted. For 300 the bytes are 2C 01 00
    // 00, D3 FE FF FF, 2C 01 00 00; in block 8 the tail is then 08 F7 08 F7.
    for (int i = 0; i < 4; ++i) {
        const auto byte = std::uint8_t((v >> (8 * i)) & 0xFF);
        b[i] = char(byte);
        b[4 + i] = char(std::uint8_t(~byte));
        b[8 + i] = char(byte);
    }
    const auto addr = std::uint8_t(blockNumber);
    b[12] = char(addr);
    b[13] = char(std::uint8_t(~addr));
    b[14] = char(addr);
    b[15] = char(std::uint8_t(~addr));
    return b;
}

bool IsValidValueBlock(const QByteArray& b, int blockNumber)
{
    if (b.size() < kBlockSize)
        return false;
    auto u = [&](int i) { return std::uint8_t(b[i]); };
    for (int i = 0; i < 4; ++i) {
        // The cast matters: ~ works on int and gives a negative number, which would never equal a
        // byte.
        if (u(i) != u(8 + i) || u(i) != std::uint8_t(~u(4 + i)))
            return false;
    }
    const auto addr = std::uint8_t(blockNumber);
    return u(12) == addr && u(14) == addr && u(13) == std::uint8_t(~addr) &&
           u(15) == std::uint8_t(~addr);
}

// Reads the first four bytes without checking length or copies, so the block must have passed
// IsValidValueBlock first, as in DecodeBlock.
std::int32_t ValueBlockValue(const QByteArray& b)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(std::uint8_t(b[i])) << (8 * i);
    return std::int32_t(v);
}

QByteArray EncodeBlock(QChar kind, const QVariant& value, int blockNumber)
{
    // Pads on the left to 15 characters, which with the tag fill the block: "1234" as 'D' becomes
    // D, eleven zeros, 1234.
    auto typed = [](char tag, QString text, QChar pad) {
        text = text.left(15);
        if (text.size() < 15)
            text = QString(15 - text.size(), pad) + text;
        QByteArray b = QByteArray(1, tag) + text.toLatin1();
        b.resize(kBlockSize, '\0');
        return b;
    };
    switch (kind.unicode()) {
    case u'D':
        return typed('D', value.toString(), u'0');
    case u'N':
        return typed('N', value.toString(), u'0');
    case u'S':
        return typed('S', value.toString(), u'!');
    case u'V':
        return EncodeValueBlock(std::int32_t(value.toLongLong()), blockNumber);
    default:
        return QByteArray(kBlockSize, '\0');
    }
}

void DecodeBlock(const QByteArray& block, int blockNumber, QVariant& value, QChar& kind)
{
    // The value block test must come first, since a value's low byte can look like a tag: 68 is
    // stored as 44 hex, the letter D.
    if (IsValidValueBlock(block, blockNumber)) {
        kind = u'V';
        value = ValueBlockValue(block);
        return;
    }
    if (block.size() < kBlockSize) {
        kind = u'-';
        value = -1;
        return;
    }
    const QString text = QString::fromLatin1(block.mid(1, 15));
    switch (block[0]) {
    case 'D':
        kind = u'D';
        // Only the last ten of the 15 characters come back: a stored "1234" reads as "0000001234",
        // and "ABCDEFGHIJKL" as "CDEFGHIJKL".
        value = text.right(10);
        return;
    case 'N': {
        bool ok = false;
        // Parsing drops the padding, so 000000000001250 returns "1250"; text that does not parse
        // falls through to the unreadable result.
        const qlonglong n = text.toLongLong(&ok);
        if (ok) {
            kind = u'N';
            value = QString::number(n);
            return;
        }
        break;
    }
    case 'S': {
        qsizetype i = 0;
        while (i < text.size() && text[i] == u'!')
            ++i;
        kind = u'S';
        value = text.mid(i);
        return;
    }
    default:
        break;
    }
    kind = u'-';
    value = -1;
}

QByteArray BuildTrailer(const QByteArray& keyA, const QByteArray& access, const QByteArray& keyB)
{
    // left() shortens but does not pad. Keys of six bytes and access bytes of four are required,
    // or the later parts shift and the zeros land at the end.
    QByteArray t = keyA.left(6) + access.left(4) + keyB.left(6);
    t.resize(kBlockSize, '\0');
    return t;
}

QString EncodeStr2Hex(const QByteArray& buffer)
{
    return QString::fromLatin1(buffer.toHex().toUpper());
}

QString CardIdentity(const TEESnr& serial, std::uint8_t cardTypeFirst)
{
    // Serial 4, 18, 200, 7, 0, 0 with type byte 4 gives "4182007004".
    QString id;
    for (std::uint8_t b : serial)
        id += QString::number(b);
    id += QString::number(cardTypeFirst);
    return id;
}

} // namespace tavrik::devices
