#pragma once

// One "PA" exchange over TCP.

#include "common/Money.h"
#include "devices/terminals/TerminalPayment.h"

#include <QString>
#include <cstdint>

namespace tavrik::devices {

// How long the TCP exchange waits.
struct NetworkTerminalTiming
{
    int connectMs = 15000;
    int pauseAfterSendMs = 100;
    // From the request until the whole reply has arrived: long enough for the cardholder to
    // finish on the terminal.
    int replyMs = 120000;
};

class TPos2PCParian
{
public:
    TPos2PCParian(const QString& DevIP, std::uint16_t DevPort, Currency Price);

    // Sends the sale frame followed by CR LF, reads the four-digit length and that many
    // characters, and shows the message of the response code. Errors show "Error! ", their
    // kind, "||" and their text in the plain message box; so does a reply too short to carry a
    // response code.
    TerminalResult Pay(const NetworkTerminalTiming& timing = {});

    Currency FPosPrice;
    QString FPosIP;
    std::uint16_t FPosPort = 0;
    QString FPosData;
    QString resp_txt;
    QString reqStr;
    QString raw_resp_txt;
    QString rqStr_txt;
    QString receivedData;

private:
    void AddField(const QString& tag, const QString& value);
};

TerminalResult PayByNetworkCardTerminal(const QString& DevIP, std::uint16_t DevPort, Currency Price,
                                        const NetworkTerminalTiming& timing = {});

// "Error! " kind "||" text, in the plain (left-to-right) message box.
QString ShowNetworkTerminalError(const QString& kind, const QString& text);

} // namespace tavrik::devices
