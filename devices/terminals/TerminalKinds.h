#pragma once

// The card-terminal families a bank account or cash station may name, and how a terminal is
// connected.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace tavrik::devices {

enum class TerminalKind
{
    MT,
    PA,
    CT,
    AP,
    MI,
    SA,
    SK,
    SP,
    SM,
};

struct TerminalKindInfo
{
    TerminalKind kind;
    const char* code;          // the two letters stored in the settings
    const char16_t* label;     // the label of the bank account dialog; empty: not offered
    std::uint16_t defaultPort; // 0: none
};

// The kinds in the order the dispatcher compares them.
const TerminalKindInfo* terminalKinds(int* count);
// Exact, case-sensitive match of the stored code; "mt" or "M" name no kind.
std::optional<TerminalKind> terminalKindFromCode(QStringView code);
const TerminalKindInfo& terminalKindInfo(TerminalKind kind);
std::uint16_t defaultTerminalPort(TerminalKind kind);

// The connection: the first letter of the stored port-kind text. 'C' serial, 'L' network,
// 'U' USB; anything else (also an empty text or a lower-case letter) is None.
enum class PortKind
{
    None,
    Serial,
    Network,
    Usb,
};
PortKind portKindFromText(QStringView portKindText);

// The labels of the connection kinds in the bank account dialog.
inline const QString PortKindNetworkLabel = QStringLiteral("شبکه");
inline const QString PortKindSerialLabel = QStringLiteral("پورت Com");

} // namespace tavrik::devices
