#pragma once

// The card-terminal dispatcher of the payment window: the focused card row's amount goes to
// the terminal configured for the row's bank account.
//
// The payment window owns the card rows and calls cxHeader1SectionClick for the header
// section and for F2 in a money cell:
//
//     DbTerminalSettings settings(FDM1->MSConnection1);
//     StandardTerminalDrivers drivers(StandardTerminalDrivers::fromSettings(ini),
//                                     unsupportedComponentFactory());
//     CardTerminalDispatcher dispatcher(settings, drivers, currentEdition(), ActiveCashCode);
//     const TerminalResult r = dispatcher.cxHeader1SectionClick(row);
//
// The row keeps what the terminal answered (approved, trace and serial numbers) for the
// payment record the window writes when the invoice is issued.

#include "common/Money.h"
#include "devices/terminals/Pos2PCParian.h"
#include "devices/terminals/SerialTerminal.h"
#include "devices/terminals/TerminalComponents.h"
#include "devices/terminals/TerminalKinds.h"
#include "devices/terminals/TerminalPayment.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::db {
class Connection;
}
namespace tavrik::app {
class IniFile;
}

namespace tavrik::devices {

// Where the terminal settings are read from: the edition (the upper-cased application name).
enum class Edition
{
    Tavrik, // table Cash_P2P, per cash station and bank account
    Sundal, // columns of table Bank, per bank
    Other,  // no terminals
};
Edition currentEdition();

// The card row of the payment window as the dispatcher reads and writes it.
struct CardRow
{
    Currency ViewPrice; // the amount, rials
    QString ViewCsCode; // the bank account's account code
    bool TableViewcheck = false;
    // What the last terminal exchange of this row answered.
    bool terminalApproved = false;
    std::optional<TerminalReceipt> terminalReceipt;
};

struct BankAccountRef
{
    QString accCode;  // Acc_Code
    QString bankCode; // B_Code
};

struct TerminalSettings
{
    bool active = false;
    QString kindCode;
    QString portKindText;
    QString address;
    int storedPort = 0; // P2P_BaudRate; 0 (and always in the SUNDAL edition): the kind's default
};

class TerminalSettingsSource
{
public:
    virtual ~TerminalSettingsSource() = default;
    // The bank account whose Acc_Code is exactly accCode.
    virtual std::optional<BankAccountRef> findBankAccount(const QString& accCode) = 0;
    virtual std::optional<TerminalSettings>
    terminalSettings(Edition edition, const BankAccountRef& account, const QString& cashCode) = 0;
};

// Reads Bank_Acc, Cash_P2P and Bank on the company-year connection.
class DbTerminalSettings : public TerminalSettingsSource
{
public:
    explicit DbTerminalSettings(db::Connection& c) : m_c(c) {}
    std::optional<BankAccountRef> findBankAccount(const QString& accCode) override;
    std::optional<TerminalSettings> terminalSettings(Edition edition, const BankAccountRef& account,
                                                     const QString& cashCode) override;

private:
    db::Connection& m_c;
};

// Runs the driver of one terminal family.
class TerminalDrivers
{
public:
    virtual ~TerminalDrivers() = default;
    virtual TerminalResult pay(TerminalKind kind, const TerminalCall& call) = 0;
};

// The drivers of this system: "PA" over a serial port or TCP, "MI" over TCP, the component
// families through the factory, "SK" nothing.
class StandardTerminalDrivers : public TerminalDrivers
{
public:
    struct Options
    {
        SerialPortMap serialPorts;
        SerialReadTiming serialTiming;
        NetworkTerminalTiming networkTiming;
        int jsonResponseMs = 60000;
        XmlTerminalIds xmlTerminalIds;
        std::function<QDateTime()> now; // empty: the clock
    };
    // The options of this installation: the serial ports of the settings file, the identifiers
    // of section [IRKish] as the point-of-sale module read them, the standard waits.
    static Options fromSettings(const app::IniFile& settings);
    StandardTerminalDrivers(Options options, TerminalComponentFactory& components);
    TerminalResult pay(TerminalKind kind, const TerminalCall& call) override;

private:
    Options m_options;
    TerminalComponentFactory& m_components;
};

// The amount must be above this (one rial).
inline const Currency kMinimumTerminalAmount = Currency::fromRials(1);
inline const QString AmountTooSmallText =
    QStringLiteral("مبلغ مورد نظر کمتر از مبالغ مورد قبول در دستگاه POS می باشد");
inline const QString HeaderSectionText = QStringLiteral("F2 = ارسال به کارتخوان");

class CardTerminalDispatcher
{
public:
    CardTerminalDispatcher(TerminalSettingsSource& settings, TerminalDrivers& drivers,
                           Edition edition, QString activeCashCode);

    // Sends the row's amount to its account's terminal. Silent when the account, the settings
    // or an active terminal of a known kind is missing; the amount message when the amount is
    // not above one rial. The row is marked when the driver says so, and keeps the answer.
    TerminalResult cxHeader1SectionClick(CardRow& row);

private:
    TerminalSettingsSource& m_settings;
    TerminalDrivers& m_drivers;
    Edition m_edition;
    QString m_cashCode;
};

} // namespace tavrik::devices
