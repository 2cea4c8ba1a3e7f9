/*
 * Takes a card row's amount to the terminal configured for the row's bank account and writes the
 * answer back into the row. The click handler resolves the account, then the edition's settings,
 * then the terminal kind, and passes a TerminalCall to the drivers object, which picks the driver
 * function by kind. Settings source and drivers are interfaces held by reference, so both must
 * outlive the dispatcher. A gap in the configuration ends the run with a default result and no
 * message.
 */
#include "devices/terminals/TerminalDispatcher.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "devices/terminals/JsonTerminal.h"
#include "devices/terminals/TaggedFields.h"
#include "platform/db/Query.h"
#include "platform/station/StationValues.h"

namespace tavrik::devices {

// A name that is neither of the two gives Other, for which terminalSettings finds nothing and the
// dispatcher sends nothing.
Edition currentEdition()
{
    if (app::IsEdition("TAVRIK"))
        return Edition::Tavrik;
    if (app::IsEdition("SUNDAL"))
        return Edition::Sundal;
    return Edition::Other;
}

// ---- settings in the database ----

std::optional<BankAccountRef> DbTerminalSettings::findBankAccount(const QString& accCode)
{
    db::Query q(m_c, QStringLiteral("SELECT Acc_Code, B_Code FROM Bank_Acc WHERE Acc_Code = :A"));
    q.bind(QStringLiteral("A"), accCode);
    q.exec();
    // Walks on past near matches: asked for "12", the engine may also return a stored "12 ", and
    // that row must not end the search.
    while (q.next()) {
        // The engines' comparisons may ignore trailing blanks: the match is exact.
        if (q[u"Acc_Code"].toString() == accCode)
            return BankAccountRef{accCode, q[u"B_Code"].toString()};
    }
    return std::nullopt;
}

// Fills one struct from two table layouts. The Bank row may come back with active false, which the
// caller has to check; the Cash_P2P query has already dropped inactive rows.
std::optional<TerminalSettings> DbTerminalSettings::terminalSettings(Edition edition,
                                                                     const BankAccountRef& account,
                                                                     const QString& cashCode)
{
    TerminalSettings s;
    if (edition == Edition::Sundal) {
        db::Query q(m_c, QStringLiteral("SELECT TB_IsPos2PCActive, TB_Pos2PcKind, "
                                        "TB_Pos2PCPortKind, TB_Pos2PCAddr FROM Bank "
                                        "WHERE B_Code = :B AND TB_Pos2PCAddr IS NOT NULL"));
        q.bind(QStringLiteral("B"), account.bankCode);
        q.exec();
        if (!q.next())
            return std::nullopt;
        s.active = q[u"TB_IsPos2PCActive"].toInt() == 1;
        s.kindCode = q[u"TB_Pos2PcKind"].toString();
        s.portKindText = q[u"TB_Pos2PCPortKind"].toString();
        s.address = q[u"TB_Pos2PCAddr"].toString();
        // This query reads no port, and zero makes the dispatcher use the kind's default.
        s.storedPort = 0;
        return s;
    }
    if (edition == Edition::Tavrik) {
        // The table allows several active rows for one cash station and account; the order makes
        // the lowest RowId win each time.
        db::Query q(m_c, QStringLiteral("SELECT * FROM Cash_P2P WHERE Ch_Code = :C AND "
                                        "B_Acccode = :A AND P2p_IsActive = 1 ORDER BY RowId"));
        q.bind(QStringLiteral("C"), cashCode);
        q.bind(QStringLiteral("A"), account.accCode);
        q.exec();
        if (!q.next())
            return std::nullopt;
        s.active = q[u"P2p_IsActive"].toInt() == 1;
        s.kindCode = q[u"P2P_Kind"].toString();
        s.portKindText = q[u"P2P_PortKind"].toString();
        s.address = q[u"P2P_PortID"].toString();
        // Despite the column's name the dispatcher uses this number as the port, after a range
        // check.
        s.storedPort = q[u"P2P_BaudRate"].toInt();
        return s;
    }
    return std::nullopt;
}

// ---- drivers ----

StandardTerminalDrivers::Options StandardTerminalDrivers::fromSettings(const app::IniFile& settings)
{
    Options o;
    o.serialPorts = SerialPortMap::fromSettings(settings);
    // The identifiers come from application-wide values, not from the settings argument.
    o.xmlTerminalIds = XmlTerminalIds{app::SerialNu, app::AcceptorID, app::TerminalID};
    return o;
}

// The factory is kept as a reference and must outlive this object.
StandardTerminalDrivers::StandardTerminalDrivers(Options options,
                                                 TerminalComponentFactory& components)
    : m_options(std::move(options)), m_components(components)
{
}

// The connection kind selects a driver only for PA; the other kinds ignore it here. The switch has
// no default, so the last return serves only values outside the enumeration.
TerminalResult StandardTerminalDrivers::pay(TerminalKind kind, const TerminalCall& call)
{
    switch (kind) {
    case TerminalKind::MT:
        return PayViaPos2Pc(m_components, call);
    case TerminalKind::PA:
        switch (call.portKind) {
        case PortKind::Serial:
            return PayBySerialCardTerminal(call.address, call.amount, m_options.serialPorts,
                                           m_options.serialTiming);
        case PortKind::Network:
            return PayByNetworkCardTerminal(call.address, call.port, call.amount,
                                            m_options.networkTiming);
        // No terminal is contacted: attempted stays false, so the row keeps its earlier answer
        // although a message is shown.
        case PortKind::Usb: {
            TerminalResult r;
            r.message = TaggedTexts::UsbRefused;
            ShowInfoMessage(r.message);
            return r;
        }
        case PortKind::None:
            return {};
        }
        return {};
    case TerminalKind::CT:
        return PayViaPaxTerminal(m_components, call);
    case TerminalKind::AP:
        // Calling an empty std::function would throw, hence the test before now() is used.
        return PayViaPcPosInterface(m_components, call,
                                    m_options.now ? m_options.now() : Clock::now());
    case TerminalKind::MI:
        return PayViaTcpJsonTerminal(call.address, call.port, call.amount,
                                     m_options.jsonResponseMs);
    case TerminalKind::SA:
        return PayViaXmlTerminalObject(m_components, call, m_options.xmlTerminalIds);
    case TerminalKind::SK:
        return {};
    case TerminalKind::SP:
        return PayViaDualComTerminal(m_components, call);
    case TerminalKind::SM:
        return PayViaPcPosActiveX(m_components, call);
    }
    return {};
}

// ---- dispatcher ----

CardTerminalDispatcher::CardTerminalDispatcher(TerminalSettingsSource& settings,
                                               TerminalDrivers& drivers, Edition edition,
                                               QString activeCashCode)
    : m_settings(settings), m_drivers(drivers), m_edition(edition),
      m_cashCode(std::move(activeCashCode))
{
}

// The order of the checks decides what the cashier sees. An unknown account stays silent even with
// a tiny amount, while the amount message comes before the edition and settings are looked at, so
// it also appears where no terminal is set up.
TerminalResult CardTerminalDispatcher::cxHeader1SectionClick(CardRow& row)
{
    const auto account = m_settings.findBankAccount(row.ViewCsCode);
    if (!account)
        return {};
    // The limit itself is refused: exactly 1 rial gives the message, 2 rials go on.
    if (!(row.ViewPrice > kMinimumTerminalAmount)) {
        TerminalResult r;
        r.message = AmountTooSmallText;
        ShowInfoMessage(r.message);
        return r;
    }
    if (m_edition == Edition::Other)
        return {};
    const auto settings = m_settings.terminalSettings(m_edition, *account, m_cashCode);
    if (!settings || !settings->active)
        return {};
    const auto kind = terminalKindFromCode(settings->kindCode);
    if (!kind)
        return {};

    TerminalCall call;
    call.portKind = portKindFromText(settings->portKindText);
    call.portKindText = settings->portKindText;
    call.address = settings->address;
    call.amount = row.ViewPrice;
    const int stored = m_edition == Edition::Tavrik ? settings->storedPort : 0;
    // A stored 8020 is used as it is; 0, -1 or 70000 give the kind's default. Without the upper
    // bound the cast would turn 70000 into port 4464.
    call.port = stored > 0 && stored <= 65535 ? std::uint16_t(stored) : defaultTerminalPort(*kind);

    TerminalResult r = m_drivers.pay(*kind, call);
    // A declined payment also overwrites the row's answer; a run that sent nothing leaves the
    // previous one in place.
    if (r.attempted) {
        row.terminalApproved = r.approved;
        row.terminalReceipt = r.receipt;
    }
    // The mark is only ever set here, so a later failed run does not clear it.
    if (r.markRow)
        row.TableViewcheck = true;
    return r;
}

} // namespace tavrik::devices
