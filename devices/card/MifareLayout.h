#pragma once

// The layout of the customer cards on a Mifare Classic 1K card: which sector holds what,
// which key opens it, and how a typed block is encoded.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

namespace tavrik::devices {

enum TCardKind
{
    CK_Credit = 0,
    CK_Gift = 1,
    CK_Loyalty = 2,
    CK_Discount = 3,
};
QString CardKindName(TCardKind kind);
// The value block of the kind: credit 8, loyalty 9, gift and discount 10.
int CardKindValueBlock(TCardKind kind);

using TEESnr = std::array<std::uint8_t, 6>;

struct TBlock
{
    std::int16_t B_Nu = 0; // 0 to 2 within the sector
    QChar B_Kind = u'-';
    QVariant B_Value;
};

struct TSector
{
    std::int16_t SecNu = 0;
    std::array<TBlock, 3> SecBData;
    QString SecTrailer;
};

struct TKey
{
    QString KeyA;
    QString AkeyAcc;
    QString KeyB;
};
using TSectorKey = std::array<TKey, 4>;

inline constexpr int kUsedSectors = 4;
inline constexpr int kBlockSize = 16;

// The sector of a data block of the used sectors: 0-2 sector 0, 4-6 sector 1, 8-10 sector 2,
// 12-14 sector 3; trailers and every other block have none.
std::optional<int> BlockSector(int block);
bool IsTrailerBlock(int block);

enum class KeyPurpose
{
    Read,
    Write,
};
// 'A' or 'B', or none: reading sectors 0 and 1 takes key B, sectors 2 and 3 key A; writing
// sector 0 is refused, sectors 1 to 3 take key B.
std::optional<QChar> SectorKeyKind(int sector, KeyPurpose purpose);

// The access bytes of the trailer of each used sector, as eight hex digits.
QString SectorAccessBytes(int sector);

// A key text: pairs of hex digits, blanks between pairs allowed, read up to a ':'. At least
// six bytes are needed; the first six are the key. An empty text is the factory key.
std::optional<QByteArray> ParseKeyText(const QString& text);
inline const QByteArray kFactoryKey = QByteArray(6, char(0xFF));

// Typed blocks. Text values hold at most 15 characters (longer ones are cut when written
// through the block write, and refused by the card format).
QByteArray EncodeBlock(QChar kind, const QVariant& value, int blockNumber);
// 'V' when the block is a value block for its own number, else the kind its first byte names
// ('D', 'N', 'S'); any other block is unreadable: kind '-', value -1.
void DecodeBlock(const QByteArray& block, int blockNumber, QVariant& value, QChar& kind);

QByteArray EncodeValueBlock(std::int32_t value, int blockNumber);
bool IsValidValueBlock(const QByteArray& block, int blockNumber);
std::int32_t ValueBlockValue(const QByteArray& block);

// A trailer: key A, the four access bytes, key B.
QByteArray BuildTrailer(const QByteArray& keyA, const QByteArray& access, const QByteArray& keyB);

// Each byte as two upper-case hex digits, no separators.
QString EncodeStr2Hex(const QByteArray& buffer);

// The card identity: the six serial bytes then the first byte of the card type, each as its
// decimal number, without separators.
QString CardIdentity(const TEESnr& serial, std::uint8_t cardTypeFirst);

} // namespace tavrik::devices
