/*
 * Carries out a card sale by sending one tagged frame over TCP and reading a reply that starts
 * with its own length. Pay runs the exchange in a fixed order: connect, send, pause, read four
 * digits, read that many characters, check the reply, then take the code and receipt from it.
 * Failures on the way are thrown as ExchangeError and caught inside Pay, which shows them and
 * returns them as the result's message.
 */
#include "devices/terminals/Pos2PCParian.h"

#include "common/Dialogs.h"
#include "devices/terminals/TaggedFields.h"
#include "platform/base/Error.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

namespace tavrik::devices {

namespace {
// A failed exchange with the terminal: the kind of the failure and its text (the message).
struct ExchangeError : tavrik::Error
{
    ExchangeError(QString kindOf, QString text) : Error(std::move(text)), kind(std::move(kindOf)) {}
    QString kind;
};

// Reads exactly n bytes before the deadline.
QByteArray readExactly(QTcpSocket& s, qsizetype n, const QDeadlineTimer& deadline)
{
    // Buffered bytes are taken before the deadline or the connection is looked at, so data that
    // came ahead of a close still counts. With n 0 it returns at once.
    QByteArray out;
    while (out.size() < n) {
        if (s.bytesAvailable() > 0) {
            out += s.read(n - out.size());
            continue;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            throw ExchangeError{QStringLiteral("EReadTimeout"), QStringLiteral("Read timed out.")};
        // A failed wait is an error only if the peer has closed with nothing left to read or the
        // time ran out; otherwise the loop tries again.
        if (!s.waitForReadyRead(int(left))) {
            if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
                throw ExchangeError{QStringLiteral("ESocketError"),
                                    QStringLiteral("Connection closed gracefully.")};
            if (s.error() == QAbstractSocket::SocketTimeoutError)
                throw ExchangeError{QStringLiteral("EReadTimeout"),
                                    QStringLiteral("Read timed out.")};
        }
    }
    return out;
}

// Stricter than toInt, which would also take a sign or blanks: "+123" is refused. Empty text is
// refused too.
bool isDecimal(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
} // namespace

// Shows and returns the same text, for example "Error! EReadTimeout||Read timed out."
QString ShowNetworkTerminalError(const QString& kind, const QString& text)
{
    const QString msg = QStringLiteral("Error! ") + kind + QStringLiteral("||") + text;
    ShowMessageDialog(msg, mtCustom, mbOK, false, true);
    return msg;
}

TPos2PCParian::TPos2PCParian(const QString& DevIP, std::uint16_t DevPort, Currency Price)
    : FPosPrice(Price), FPosIP(DevIP), FPosPort(DevPort)
{
}

void TPos2PCParian::AddField(const QString& tag, const QString& value)
{
    reqStr += AddTerminalField(tag, value);
}

TerminalResult TPos2PCParian::Pay(const NetworkTerminalTiming& timing)
{
    TerminalResult r;
    FPosData = BuildTaggedSaleFrame(FPosPrice, TaggedTransport::Network);
    rqStr_txt = FPosData;
    reqStr = FPosData.mid(4);
    QTcpSocket client;
    try {
        client.connectToHost(FPosIP, FPosPort, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
        if (!client.waitForConnected(timing.connectMs))
            throw ExchangeError{QStringLiteral("ESocketError"),
                                QStringLiteral("an exception is occured")};
        // Set before the write, because from here on the terminal may receive the sale even if a
        // later step fails. A failed connection leaves it unset.
        r.attempted = true;
        client.write(FPosData.toLatin1() + "\r\n");
        // Starts after connecting, so connectMs is not part of it. Sending, the pause and both
        // reads share replyMs, and a longer pause shortens the time left to read.
        const QDeadlineTimer deadline(timing.replyMs);
        while (client.bytesToWrite() > 0) {
            if (!client.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
                throw ExchangeError{QStringLiteral("ESocketError"), client.errorString()};
        }
        QThread::msleep(timing.pauseAfterSendMs);
        const QString lengthText = QString::fromLatin1(readExactly(client, 4, deadline));
        if (!isDecimal(lengthText))
            throw ExchangeError{QStringLiteral("EConvertError"), NotAnIntegerText(lengthText)};
        // Four digits limit the length to 9999. "0018" asks for 18 more characters, and with the
        // prefix kept in front receivedData has 22, the least the size check below lets through;
        // "0017" gives 21 and is too short.
        const int length = lengthText.toInt();
        receivedData = lengthText + QString::fromLatin1(readExactly(client, length, deadline));
        raw_resp_txt = receivedData;
        client.disconnectFromHost();

        QString codeText;
        if (receivedData.size() < 22) {
            r.message = ShowNetworkTerminalError(
                QStringLiteral("EShortReply"),
                QStringLiteral("The terminal's reply (%1 characters) is too short to hold a "
                               "response code.")
                    .arg(receivedData.size()));
            return r;
        }
        // Comes before the code is read, so a reply found at fault yields neither an approval nor
        // a receipt.
        if (const QString fault = TaggedReplyFault(receivedData, FPosData); !fault.isEmpty()) {
            r.message = ShowNetworkTerminalError(QStringLiteral("EBadReply"), fault);
            return r;
        }
        const auto code = TaggedResponseCode(receivedData, &codeText);
        if (!code)
            throw ExchangeError{QStringLiteral("EConvertError"), NotAnIntegerText(codeText)};
        r.receipt = TaggedReplyReceipt(receivedData);
        r.receipt.responseCode = codeText;
        r.approved = *code == kTaggedApproved;
        resp_txt = TaggedResponseMessage(*code);
        r.message = resp_txt;
        if (!r.message.isEmpty())
            ShowInfoMessage(r.message);
    } catch (const ExchangeError& e) {
        // The throws above all come before the receipt and approval are set, so neither is filled
        // here, while `attempted` keeps its value.
        client.abort();
        r.message = ShowNetworkTerminalError(e.kind, e.message());
    }
    return r;
}

TerminalResult PayByNetworkCardTerminal(const QString& DevIP, std::uint16_t DevPort, Currency Price,
                                        const NetworkTerminalTiming& timing)
{
    TPos2PCParian pos(DevIP, DevPort, Price);
    return pos.Pay(timing);
}

} // namespace tavrik::devices
