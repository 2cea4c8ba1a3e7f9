/*
 * Keeps the terminal kinds in one static table and answers lookups by code or by kind with a
 * linear scan over it. The port-kind parser stands apart from the table and reads just the first
 * character of its text.
 */
#include "devices/terminals/TerminalKinds.h"

#include <iterator>

namespace tavrik::devices {

namespace {
// A new enumerator needs a row here too; without one its code is unknown and terminalKindInfo
// answers with the first row.
const TerminalKindInfo kKinds[] = {
    {TerminalKind::MT, "MT", u"بانک ملت ", 0},
    {TerminalKind::PA, "PA", u"بانک پارسیان", 1010},
    {TerminalKind::CT, "CT", u"بانک شهر", 0},
    {TerminalKind::AP, "AP", u"آسان پرداخت", 17000},
    {TerminalKind::MI, "MI", u"بانک ملت - پروتکل 3", 1024},
    {TerminalKind::SA, "SA", u"دستگاه شرکت ایران کیش", 0},
    {TerminalKind::SK, "SK", u"", 0},
    {TerminalKind::SP, "SP", u"پرداخت الکترونیک سپهر", 8020},
    {TerminalKind::SM, "SM", u"بانک سداد - ملی", 8888},
};
} // namespace

const TerminalKindInfo* terminalKinds(int* count)
{
    // A null count is allowed when the caller needs only the pointer.
    if (count)
        *count = int(std::size(kKinds));
    return kKinds;
}

std::optional<TerminalKind> terminalKindFromCode(QStringView code)
{
    for (const TerminalKindInfo& k : kKinds) {
        if (code == QLatin1String(k.code))
            return k.kind;
    }
    return std::nullopt;
}

const TerminalKindInfo& terminalKindInfo(TerminalKind kind)
{
    for (const TerminalKindInfo& k : kKinds) {
        if (k.kind == kind)
            return k;
    }
    return kKinds[0];
}

std::uint16_t defaultTerminalPort(TerminalKind kind)
{
    return terminalKindInfo(kind).defaultPort;
}

PortKind portKindFromText(QStringView portKindText)
{
    if (portKindText.isEmpty())
        return PortKind::None;
    // "COM3" is Serial because of its capital C; "com3" is None.
    switch (portKindText.front().unicode()) {
    case u'C':
        return PortKind::Serial;
    case u'L':
        return PortKind::Network;
    case u'U':
        return PortKind::Usb;
    default:
        return PortKind::None;
    }
}

} // namespace tavrik::devices
