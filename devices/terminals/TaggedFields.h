#pragma once

// The tagged-field text frames of the "PA" terminals: a two-letter tag, the value's length as
// three digits, the value; the message "RQ" + length + fields; the frame: the message's
// length as four digits, then the message.

#include "common/Money.h"
#include "devices/terminals/TerminalPayment.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrik::devices {

// Left-pads text with pad to width characters (a longer text stays as it is).
QString PadLeftText(const QString& text, int width, QChar pad);
// tag, the value's length as three digits, the value.
QString AddTerminalField(const QString& tag, const QString& value);

enum class TaggedTransport
{
    Serial,
    Network,
};

// The sale request for the amount, as the transport sends it (without the CR LF the network
// transport appends).
QString BuildTaggedSaleFrame(Currency amount, TaggedTransport transport);

// The message of a response code; empty for a code without one.
QString TaggedResponseMessage(int code);
inline constexpr int kTaggedApproved = 0;

// The response code: characters 15 and 16 of the reply (counting from 1), read as a decimal
// integer with an optional sign. Empty when the reply is shorter or they are no number; the
// text is then in `codeText`.
std::optional<int> TaggedResponseCode(const QString& reply, QString* codeText = nullptr);

// Why a reply cannot be a terminal's answer to `request`, empty when it can be: a reply that
// equals the request or carries the request's message tag ("RQ") is the request coming back
// (an echoing line or device), whose "00" would read as an approval; the four-digit length
// must be a number that counts the rest of the reply exactly; the message tag must be two
// capital letters.
QString TaggedReplyFault(const QString& reply, const QString& request);

// The fields of a reply that identify the transaction ("TR", "RN", "SR", "TI", "TM", "PN");
// a field that does not fit the frame ends the reading.
TerminalReceipt TaggedReplyReceipt(const QString& reply);

// Texts of the tagged-field drivers.
namespace TaggedTexts {
inline const QString SendError = QStringLiteral("خطا در ارسال داده جهت دستگاه POS");
inline const QString UsbRefused =
    QStringLiteral("برای دستگاه تجارت پارسیان ارتباط USB پشتیبانی نمی گردد");
inline const QString NetworkR1 = QStringLiteral("Quorvant: Waht you want");
} // namespace TaggedTexts

// The text of a code that is no number, as the conversion error reads.
QString NotAnIntegerText(const QString& text);

} // namespace tavrik::devices
