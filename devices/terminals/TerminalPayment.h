#pragma once

// What one terminal driver is given and what it answers.

#include "common/Money.h"
#include "devices/terminals/TerminalKinds.h"

#include <QString>
#include <cstdint>

namespace tavrik::devices {

// The values the dispatcher hands a driver.
struct TerminalCall
{
    PortKind portKind = PortKind::None;
    QString portKindText; // the whole stored text (the CT component takes it)
    QString address;      // IP address or serial port name, as configured
    std::uint16_t port = 0;
    Currency amount;
};

// What the terminal said about a payment, kept with the card row so that the payment can be
// reconciled with the bank's statement later.
struct TerminalReceipt
{
    QString responseCode;    // as the terminal sent it
    QString traceNumber;     // "TR" / TraceNumber
    QString serialNumber;    // "SR" / SerialTransaction
    QString referenceNumber; // "RN"
    QString terminalNo;      // "TI" / TerminalNo
    QString transactionDate; // TransactionDate
    QString transactionTime; // "TM" / TransactionTime
    QString maskedPan;       // "PN" / PAN (the terminal masks it)
};

struct TerminalResult
{
    bool attempted = false; // something was sent to a terminal or component
    bool approved = false;  // the terminal approved the payment
    bool markRow = false;   // the driver marks the card row (TableViewcheck)
    QString message;        // what was shown to the cashier; empty when nothing
    TerminalReceipt receipt;
};

// The amount as the drivers send it: the general number format of the process's format
// settings: no thousands separators, no decimals when whole, otherwise the decimal separator
// of the format settings. 150000 rials give "150000", 1500.5 "1500.5".
QString TerminalAmountText(Currency amount);

} // namespace tavrik::devices
