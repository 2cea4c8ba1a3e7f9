#pragma once

// One "PA" exchange over a serial port: the sale frame out, one bounded read of the reply.

#include "common/Money.h"
#include "devices/terminals/TerminalPayment.h"

#include <QHash>
#include <QString>

namespace tavrik::app {
class IniFile;
}

namespace tavrik::devices {

// Terminals are configured with port names such as "COM1"; section [SerialPorts] of the
// settings file says which device each one is ("COM1=/dev/ttyUSB0"). A name without an entry
// maps to the n-th standard port ("COM1" is /dev/ttyS0). Only device paths under /dev/ are
// taken, so a stored address cannot make the program write into an ordinary file.
class SerialPortMap
{
public:
    SerialPortMap() = default;
    static SerialPortMap fromSettings(const app::IniFile& ini);
    void set(const QString& name, const QString& devicePath);
    // The device path, or empty when the name names no port.
    QString devicePath(const QString& portName) const;

private:
    QHash<QString, QString> m_paths; // upper-cased name -> path
};

// How long a read waits: it stops at maxBytes bytes, after interByteMs of silence once a byte
// has come, or when totalMs have passed since the read began.
struct SerialReadTiming
{
    int maxBytes = 256;
    int interByteMs = 500;
    int totalMs = 2000 + 500 * 256;
};

// Opens the port exclusively at 19200 baud, 8 data bits, no parity, 1 stop bit, writes the
// frame for the amount, reads the reply and shows the message of its response code. A port
// that does not open, a failed read and a code that is no number show the send-error text with
// the reason. The port is closed on every path.
TerminalResult PayBySerialCardTerminal(const QString& portName, Currency amount,
                                       const SerialPortMap& ports,
                                       const SerialReadTiming& timing = {});

} // namespace tavrik::devices
