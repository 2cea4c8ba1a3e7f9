/*
 * Drives the customer display over one serial port that the process shares. CustomerDisplay::Show
 * opens the port on demand, writes a total and sets the time for the idle text; Tick then writes
 * that text when the time has come and sets the next time. CustomerDisplayPort owns the port
 * object, and a failed opening clears the global Display_IsActive, which both Show and Tick test
 * first.
 */
#include "retail/ui/CustomerDisplay.h"

#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "devices/terminals/SerialTerminal.h"
#include "retail/CustomerDisplayText.h"

#include <QSerialPort>

namespace tavrik::retail::ui {

QString DisplayDevicePath(const QString& port)
{
    // A port name ("COM2") is looked up in [SerialPorts] of the settings file, as the card
    // terminals' ports are; a station that stored a device path keeps it.
    const devices::SerialPortMap ports =
        app::FDM0 ? devices::SerialPortMap::fromSettings(app::FDM0->settingsFile())
                  : devices::SerialPortMap();
    // The settings map goes first, so an entry there wins over reading the text as a path.
    const QString mapped = ports.devicePath(port);
    if (!mapped.isEmpty())
        return mapped;
    const QString path = port.trimmed();
    // A text such as "/dev/../tmp/x" begins with /dev/ but leads out of it, so it counts as no
    // device.
    if (path.startsWith(QLatin1String("/dev/")) && !path.contains(QLatin1String("/..")))
        return path;
    return {};
}

CustomerDisplayPort& CustomerDisplayPort::instance()
{
    static CustomerDisplayPort port;
    return port;
}

bool CustomerDisplayPort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool CustomerDisplayPort::ensureOpen()
{
    if (isOpen())
        return true;
    // The port object outlives a close and is configured again before each opening, so changed
    // settings take effect at the next one.
    if (!m_port)
        m_port = std::make_unique<QSerialPort>();
    const QString device = DisplayDevicePath(app::Display_port);
    if (app::FDM1) {
        const app::TComPortSettings& s = app::FDM1->ComPort;
        m_port->setBaudRate(s.BaudRate);
        m_port->setDataBits(QSerialPort::DataBits(s.DataBits));
        // A parity letter other than 'E' or 'O' means no parity; likewise a StopBits value other
        // than 2 gives one stop bit.
        m_port->setParity(s.Parity == 'E'   ? QSerialPort::EvenParity
                          : s.Parity == 'O' ? QSerialPort::OddParity
                                            : QSerialPort::NoParity);
        m_port->setStopBits(s.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
        m_port->setFlowControl(s.FlowControl ? QSerialPort::HardwareControl
                                             : QSerialPort::NoFlowControl);
    }
    if (!device.isEmpty()) {
        m_port->setPortName(device);
        if (m_port->open(QIODevice::WriteOnly))
            return true;
    }
    ShowInfoMessage(kDisplayPortWrong);
    // With the flag cleared, later Show and Tick calls return before they reach the port, so the
    // message does not come back with each total or tick.
    app::Display_IsActive = false;
    m_port->close();
    return false;
}

void CustomerDisplayPort::write(const QByteArray& bytes)
{
    if (!isOpen())
        return;
    m_port->write(bytes);
    // A display is slow and small: the bytes go out before the window goes on.
    m_port->waitForBytesWritten(1000);
}

void CustomerDisplayPort::clearAndClose()
{
    if (!isOpen())
        return;
    // The clear byte must go out before the close, since write does nothing on a closed port.
    write(DisplayClearByte());
    m_port->close();
}

void CustomerDisplayPort::reset()
{
    if (m_port)
        m_port->close();
    m_port.reset();
}

CustomerDisplay::CustomerDisplay(QObject* parent) : QObject(parent)
{
    // The idle text is due by the program's clock; a one-second tick looks at it.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CustomerDisplay::Tick);
}

bool CustomerDisplay::active()
{
    return app::Display_IsActive && !app::Display_port.isEmpty();
}

void CustomerDisplay::Show(const QString& last, const QString& total)
{
    if (!active())
        return;
    CustomerDisplayPort& port = CustomerDisplayPort::instance();
    if (!port.ensureOpen())
        return;
    if (!total.isEmpty()) {
        port.write(DisplayTotalBytes(last, total));
        // A total shown at 10:00:00 makes the idle text due at 10:03:00; a further total at
        // 10:02:00 moves that to 10:05:00.
        m_idleAt = Clock::now().addSecs(kIdleSeconds);
        m_tick.start();
        return;
    }
    // An empty total leaves m_idleAt and the timer as they are: a schedule already running goes
    // on, and none is started.
    port.write(DisplayScrollBytes(app::Opt.CoEnNameDispaly));
}

void CustomerDisplay::Tick()
{
    if (!m_idleAt.isValid() || Clock::now() < m_idleAt || !active())
        return;
    CustomerDisplayPort& port = CustomerDisplayPort::instance();
    // Another window's clearAndClose may have closed the shared port since the last total, so it
    // is opened again here.
    if (!port.isOpen() && !port.ensureOpen())
        return;
    port.write(DisplayScrollBytes(kDisplayIdleText));
    m_idleAt = Clock::now().addSecs(kIdleSeconds);
}

} // namespace tavrik::retail::ui
