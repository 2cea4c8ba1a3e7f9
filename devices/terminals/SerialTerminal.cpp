/*
 * Maps configured port names to device paths and runs one sale exchange over the chosen serial
 * device. The payment function resolves the name, opens the port, writes a frame from
 * BuildTaggedSaleFrame and gathers bytes until a counted frame is complete, the line falls silent
 * or time runs out. The reply then has to pass TaggedReplyFault before its response code is read,
 * because an echoed request has "00" where the code stands.
 */
#include "devices/terminals/SerialTerminal.h"

#include "common/Dialogs.h"
#include "devices/terminals/TaggedFields.h"
#include "platform/station/IniFile.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSerialPort>

namespace tavrik::devices {

namespace {
const QString kSection = QStringLiteral("SerialPorts");

void showSendError(const QString& reason, TerminalResult& r)
{
    r.message = TaggedTexts::SendError + QStringLiteral("\r\n") + reason;
    ShowInfoMessage(r.message);
}
// The length of the frame that the reply's four-digit length counts, once that frame and
// the byte after it have come; 0 before (or when the length is no number).
qsizetype countedFrameLength(const QByteArray& reply)
{
    // The frame is reported only with its trailing byte: "0012" means 4 + 12 = 16 bytes, so 16 is
    // returned once 17 have arrived.
    if (reply.size() < 4)
        return 0;
    // The digits are tested one by one because toInt also accepts a sign or leading blanks.
    for (int i = 0; i < 4; ++i) {
        if (reply[i] < '0' || reply[i] > '9')
            return 0;
    }
    const qsizetype whole = 4 + reply.left(4).toInt();
    return reply.size() >= whole + 1 ? whole : 0;
}
} // namespace

SerialPortMap SerialPortMap::fromSettings(const app::IniFile& ini)
{
    SerialPortMap map;
    // Only COM1 to COM32 are looked up, so entries for higher numbers are ignored.
    for (int n = 1; n <= 32; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        if (ini.contains(kSection, name))
            map.set(name, ini.value(kSection, name).trimmed());
    }
    return map;
}

void SerialPortMap::set(const QString& name, const QString& devicePath)
{
    m_paths.insert(name.trimmed().toUpper(), devicePath);
}

// A stored path wins over the ttyS rule even when it is empty or fails the check below; the result
// is then empty, with no fallback.
QString SerialPortMap::devicePath(const QString& portName) const
{
    const QString key = portName.trimmed().toUpper();
    QString path;
    if (auto it = m_paths.constFind(key); it != m_paths.constEnd()) {
        path = *it;
    } else {
        // Ports count from 1 and ttyS devices from 0, so "COM3" gives /dev/ttyS2; "COM0" and
        // "COM03" do not match.
        static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]?)$"));
        const auto m = com.match(key);
        if (!m.hasMatch())
            return {};
        path = QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    }
    if (!path.startsWith(QLatin1String("/dev/")) || path.contains(QLatin1String("/../")))
        return {};
    return path;
}

TerminalResult PayBySerialCardTerminal(const QString& portName, Currency amount,
                                       const SerialPortMap& ports, const SerialReadTiming& timing)
{
    TerminalResult r;
    const QString device = ports.devicePath(portName);
    if (device.isEmpty()) {
        showSendError(QStringLiteral("Unable to open ") + portName +
                          QStringLiteral(": no serial device is configured for it"),
                      r);
        return r;
    }
    QSerialPort port;
    port.setPortName(device);
    if (!port.open(QIODevice::ReadWrite)) {
        showSendError(QStringLiteral("Unable to open ") + portName + QStringLiteral(": ") +
                          port.errorString(),
                      r);
        return r;
    }
    // From here the port is closed by its destructor on every path.
    const QByteArray frame = BuildTaggedSaleFrame(amount, TaggedTransport::Serial).toLatin1();
    port.setBaudRate(QSerialPort::Baud19200);
    port.setParity(QSerialPort::NoParity);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // Set once the port is open, so later write or read failures still count as an attempt, unlike
    // the early returns above.
    r.attempted = true;

    // write() only queues the bytes, so the loop waits until the queue is empty. The two seconds
    // cover the whole frame, not each wait.
    bool written = port.write(frame) == frame.size();
    QDeadlineTimer writeDeadline(2000);
    while (written && port.bytesToWrite() > 0) {
        if (!port.waitForBytesWritten(int(writeDeadline.remainingTime())))
            written = false;
    }
    // A failed write does not return: its message is shown and the read below still runs.
    if (!written)
        ShowInfoMessage(QStringLiteral("Unable to write to") + portName +
                        QStringLiteral(" try again"));
    // Drops any error left by the write phase, so that the error fetched after the loop belongs to
    // the read.
    port.clearError();

    QByteArray reply;
    const QDeadlineTimer total(timing.totalMs);
    while (reply.size() < timing.maxBytes) {
        // The first byte may take all of the total time, since the cardholder acts meanwhile;
        // after that each wait is cut to the shorter of the inter-byte limit and what remains.
        qint64 wait = total.remainingTime();
        if (!reply.isEmpty())
            wait = std::min<qint64>(wait, timing.interByteMs);
        if (wait <= 0)
            break;
        // Buffered bytes are checked first because waitForReadyRead waits for new data and would
        // overlook those already here.
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(int(wait)))
            break;
        reply += port.read(timing.maxBytes - reply.size());
        if (countedFrameLength(reply) > 0)
            break;
    }
    // Taken before close(), which can reset the error text.
    const QSerialPort::SerialPortError readError = port.error();
    const QString readErrorText = port.errorString();
    port.close();
    // A timeout is a normal end of reading. If nothing came at all, the empty reply is reported as
    // too short by the fault check below.
    if (readError != QSerialPort::NoError && readError != QSerialPort::TimeoutError) {
        showSendError(readErrorText, r);
        return r;
    }

    // The terminal ends its reply with one byte that is not part of the text; what a
    // chattering line sends after a whole frame is not part of it either.
    if (const qsizetype whole = countedFrameLength(reply); whole > 0)
        reply.truncate(whole);
    else if (!reply.isEmpty())
        reply.chop(1);
    // Latin-1 maps each byte to one character, so the byte count in the length also holds for the
    // text.
    const QString text = QString::fromLatin1(reply);
    if (const QString fault = TaggedReplyFault(text, QString::fromLatin1(frame));
        !fault.isEmpty()) {
        showSendError(fault, r);
        return r;
    }
    QString codeText;
    const auto code = TaggedResponseCode(text, &codeText);
    if (!code) {
        showSendError(NotAnIntegerText(codeText), r);
        return r;
    }
    r.receipt = TaggedReplyReceipt(text);
    r.receipt.responseCode = codeText;
    r.approved = *code == kTaggedApproved;
    // A code without a message shows no box; the receipt still carries its two characters.
    r.message = TaggedResponseMessage(*code);
    if (!r.message.isEmpty())
        ShowInfoMessage(r.message);
    return r;
}

} // namespace tavrik::devices
