#pragma once

// The customer display of the cash station: one serial port shared by every sale window of
// the process, and per window the idle text written 180 seconds after the last total shown
// and every 180 seconds after that, counted on the program's clock.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSerialPort;

namespace tavrik::retail::ui {

// The device of the display's port setting: a name such as "COM2" through [SerialPorts] of
// the settings file (default /dev/ttyS1), or a device path under /dev/ as it stands; empty
// when it names no device.
QString DisplayDevicePath(const QString& port);

class CustomerDisplayPort
{
public:
    static CustomerDisplayPort& instance();
    // Opens the display port when it is not open; false (and the display switched off for
    // the process after the message) when it cannot be opened.
    bool ensureOpen();
    bool isOpen() const;
    void write(const QByteArray& bytes);
    // A form feed, then the port closed (a sale window closing).
    void clearAndClose();
    // For tests: the port closed and forgotten.
    void reset();

private:
    std::unique_ptr<QSerialPort> m_port;
};

class CustomerDisplay : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIdleSeconds = 180;
    explicit CustomerDisplay(QObject* parent = nullptr);

    // ShowOnCustomerDisplay: the last unit price and the goods total as texts; two empty
    // texts show the store's idle text.
    void Show(const QString& last, const QString& total);
    // Timer1Timer: the idle text when its time has come on the clock.
    void Tick();
    bool idleTimerRunning() const { return m_idleAt.isValid(); }

private:
    static bool active();
    QTimer m_tick;
    QDateTime m_idleAt; // when the idle text is next due; invalid until a total was shown
};

inline const QString kDisplayPortWrong =
    QStringLiteral("پورت انتخاب شده براي نمايشگر مشتري صحيح نمي باشد");

} // namespace tavrik::retail::ui
