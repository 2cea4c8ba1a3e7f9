/*
 * Builds the sale frame and takes replies apart, working purely on text and keeping no state. A
 * frame is made from the inside out, because each length counts what follows it. The readers rely
 * on fixed offsets, so a reply should go through TaggedReplyFault before its code or receipt
 * fields are used.
 */
#include "devices/terminals/TaggedFields.h"

namespace tavrik::devices {

// Text that is already wide enough is not cut, so a number with too many digits widens its column.
QString PadLeftText(const QString& text, int width, QChar pad)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), pad) + text;
}

// "AM" with "1500" gives "AM0041500", and an empty value gives just the tag and "000". Values must
// stay within 999 characters, or the length takes a fourth digit and readers lose their place.
QString AddTerminalField(const QString& tag, const QString& value)
{
    return tag + PadLeftText(QString::number(value.size()), 3, u'0') + value;
}

QString BuildTaggedSaleFrame(Currency amount, TaggedTransport transport)
{
    const bool network = transport == TaggedTransport::Network;
    QString fields;
    fields += AddTerminalField(QStringLiteral("PR"), QStringLiteral("000000"));
    fields += AddTerminalField(QStringLiteral("AM"), TerminalAmountText(amount));
    fields += AddTerminalField(QStringLiteral("CU"), QStringLiteral("364"));
    // On the serial line the field is still sent, with length 000, so both transports have the
    // same sequence of tags.
    fields += AddTerminalField(QStringLiteral("R1"), network ? TaggedTexts::NetworkR1 : QString());
    for (const char* tag : {"R2", "T1", "T2", "SV", "SG", "AD"})
        fields += AddTerminalField(QLatin1String(tag), QString());
    fields += AddTerminalField(QStringLiteral("PD"), QStringLiteral("1"));
    const QString message =
        QStringLiteral("RQ") + PadLeftText(QString::number(fields.size()), 3, u'0') + fields;
    // With a four-character amount the serial fields take 69 characters, so the message is "RQ069"
    // plus fields, 74 in all, and the frame starts with "0074" and is 78 long.
    return PadLeftText(QString::number(message.size()), 4, u'0') + message;
}

QString TaggedResponseMessage(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("عملیات با موفقیت انجام شد.");
    case 12:
        return QStringLiteral("تراکنش نامعتبر است");
    case 50:
        return QStringLiteral("عدم برقراری ارتباط با مرکز");
    case 51:
        return QStringLiteral("موجودی کافی نمی باشد");
    case 54:
        return QStringLiteral("تاریخ انقضای کارت سپری شده است");
    case 55:
        return QStringLiteral("رمز کارت اشتباه است");
    case 56:
        return QStringLiteral("کارت نامعتبر است");
    case 58:
        return QStringLiteral("پایانه غیر مجاز است");
    case 61:
        return QStringLiteral("مبلغ تراکنش بیش از حد مجاز می باشد");
    case 65:
        return QStringLiteral("تعداد دفعات ورود رمز غلط بیش از حد مجاز است");
    case 99:
        return QStringLiteral("لغو تراکنش");
    default:
        return {};
    }
}

std::optional<int> TaggedResponseCode(const QString& reply, QString* codeText)
{
    // Offset 14 skips the length (4), the message tag (2), the fields' length (3) and the first
    // field's tag and length (2 + 3). The code is thus the start of the first field's value.
    const QString text = reply.mid(14, 2);
    // Handed out before any check, so a caller can quote what stood there, even if it is short or
    // empty.
    if (codeText)
        *codeText = text;
    if (text.size() != 2)
        return std::nullopt;
    int i = 0;
    bool negative = false;
    // A sign leaves one digit: "-1" gives -1, while "05" gives 5.
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

QString TaggedReplyFault(const QString& reply, const QString& request)
{
    if (reply == request)
        return QStringLiteral("The reply is the request sent back.");
    // Six characters hold the length and the message tag, so both mid() calls below get full text.
    if (reply.size() < 6)
        return QStringLiteral("The reply (%1 characters) is too short to be a frame.")
            .arg(reply.size());
    const QString lengthText = reply.left(4);
    for (const QChar c : lengthText) {
        if (c < u'0' || c > u'9')
            return QStringLiteral("The reply's length '%1' is no number.").arg(lengthText);
    }
    // The length does not count its own four digits: "0074" needs a reply of 78 characters.
    if (lengthText.toInt() != reply.size() - 4)
        return QStringLiteral("The reply's length %1 does not count its %2 characters.")
            .arg(lengthText)
            .arg(reply.size() - 4);
    const QString tag = reply.mid(4, 2);
    if (tag == request.mid(4, 2) || tag == u"RQ")
        return QStringLiteral("The reply carries the request's tag %1.").arg(tag);
    for (const QChar c : tag) {
        if (c < u'A' || c > u'Z')
            return QStringLiteral("The reply's tag '%1' is no message tag.").arg(tag);
    }
    return {};
}

TerminalReceipt TaggedReplyReceipt(const QString& reply)
{
    TerminalReceipt r;
    // length (4), "RS" or "RQ" (2), length of the fields (3), then the fields.
    qsizetype pos = 9;
    // Each step needs room for a tag and its length. Even an empty field moves on by 5, so the
    // loop ends.
    while (pos + 5 <= reply.size()) {
        const QString tag = reply.mid(pos, 2);
        bool ok = false;
        const int len = reply.mid(pos + 2, 3).toInt(&ok);
        // Fields read before the one that does not fit stay in the receipt. toInt accepts a sign,
        // hence the test for a negative length.
        if (!ok || len < 0 || pos + 5 + len > reply.size())
            break;
        const QString value = reply.mid(pos + 5, len);
        // Other tags are skipped by their length, and a repeated tag overwrites the earlier value.
        if (tag == u"TR")
            r.traceNumber = value;
        else if (tag == u"RN")
            r.referenceNumber = value;
        else if (tag == u"SR")
            r.serialNumber = value;
        else if (tag == u"TI")
            r.terminalNo = value;
        else if (tag == u"TM")
            r.transactionTime = value;
        else if (tag == u"PN")
            r.maskedPan = value;
        pos += 5 + len;
    }
    return r;
}

QString NotAnIntegerText(const QString& text)
{
    return u'\'' + text + QStringLiteral("' is not a valid integer value");
}

} // namespace tavrik::devices
