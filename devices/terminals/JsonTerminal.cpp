/*
 * Takes a card sale through a terminal that speaks JSON over TCP. PayViaTcpJsonTerminal sets up a
 * layer, which checks the input, builds the request text, has the transport exchange it and lets
 * ParseTerminalReply fill the result record. One message string passes through these steps and
 * ends as RET_OK or as the error name of the step that failed. HoldsCompleteJsonObject serves both
 * sides of the exchange: it tells the transport when to stop reading and the parser where the
 * object ends.
 */
#include "devices/terminals/JsonTerminal.h"

#include "common/Dialogs.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QTcpSocket>

namespace tavrik::devices {

namespace {
// Makes a value fit between the quotes of the request: JSON forbids a bare quote, backslash or
// control character below 0x20 in a string.
QString jsonEscaped(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// Gives a member's value as text, whatever JSON type it came in. Null, an array or an object gives
// empty text with `present` true, so the caller can tell it from a missing member.
QString memberText(const QJsonObject& o, const char* name, bool* present)
{
    const QJsonValue v = o.value(QLatin1String(name));
    *present = !v.isUndefined();
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        // Whole numbers stay free of exponent and fraction, since return codes are compared as
        // text: 100 becomes "100". A number the variant does not hold as an integer takes the
        // 17-digit form.
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong)
            return QString::number(var.toLongLong());
        return QString::number(v.toDouble(), 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return {};
    }
}
} // namespace

// ---- routines ----

TByteArr TextToBytes(const QString& text)
{
    TByteArr b;
    b.resize(text.size());
    // Each UTF-16 unit gives one byte, its low eight bits, so the size is kept and text up to
    // U+00FF comes back unchanged through BytesToText.
    for (qsizetype i = 0; i < text.size(); ++i)
        b[i] = char(text[i].unicode() & 0xFF);
    return b;
}

void AppendBytes(TByteArr& bytes, const TByteArr& more)
{
    bytes += more;
}

QString BytesToText(const TByteArr& bytes)
{
    return QString::fromLatin1(bytes);
}

// True when the whole text is a decimal number within 64 bits. toLongLong skips blanks at either
// end and would take " 12", so the first and last characters are tested as well, after the test
// for empty text.
bool IsInt64Text(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok, 10);
    return ok && !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace();
}

// Takes 1 to 12 characters that read as an integer, but not "0". The message is written only on
// refusal, while CheckPayerIdText also clears it on success.
bool CheckAmountText(const QString& text, QString& message)
{
    if (text.size() < 1 || text.size() > 12 || !IsInt64Text(text) || text == u"0") {
        message = QStringLiteral("ERR_PC_INVALID_AMOUNT");
        return false;
    }
    return true;
}

// The payer id is optional, so empty text passes. Otherwise "12" is too short and "123" is the
// shortest length accepted.
bool CheckPayerIdText(const QString& text, QString& message)
{
    if (text.isEmpty()) {
        message.clear();
        return true;
    }
    if (text.size() < 3 || text.size() > 17 || !IsInt64Text(text)) {
        message = QStringLiteral("ERR_PC_INVALID_INPUT_PAYERID");
        return false;
    }
    message.clear();
    return true;
}

void BuildTerminalRequest(const QString& amount, const QString& payerId, const QString& merchantMsg,
                          TByteArr& bytes, const QString& additionalData)
{
    // QJsonObject would sort the members by name and choose its own spacing, so the text is joined
    // by hand. Escaping keeps a quote inside a value from ending its string.
    const QString text = QStringLiteral("{\"ServiceCode\" :\"1\",\"Amount\":\"") +
                         jsonEscaped(amount) + QStringLiteral("\",\"PayerId\":\"") +
                         jsonEscaped(payerId) + QStringLiteral("\",\"MerchantMsg\":\"") +
                         jsonEscaped(merchantMsg) +
                         QStringLiteral("\",\"MerchantadditionalData\":\"") +
                         jsonEscaped(additionalData) + QStringLiteral("\" }");
    bytes = TextToBytes(text);
}

// Counts open braces and brackets and skips strings, so a brace inside a value has no effect:
// {"a":"}"} gives true with `end` 9. Both kinds share one counter, and whether they pair up
// correctly is left to the JSON parser. `end` is not written when the answer is false.
bool HoldsCompleteJsonObject(const TByteArr& bytes, qsizetype* end)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool started = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (!started) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            if (c != '{')
                return false;
            started = true;
            depth = 1;
            continue;
        }
        if (inString) {
            // A backslash shields just the next byte. Without this, an escaped quote would end the
            // string and the braces after it would be counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            if (--depth == 0) {
                if (end)
                    *end = i + 1;
                return true;
            }
        }
    }
    return false;
}

QString ResultCodeName(qint64 code)
{
    static const QHash<int, const char*> names = {
        {100, "RET_OK"},
        {101, "ERR_PC_INVALID_REC_SIZE"},
        {102, "ERR_POS_INVALID_DATA"},
        {103, "ERR_PC_INVALID_REC_PROCESS_CODE"},
        {104, "ERR_PC_INVALID_AMOUNT"},
        {105, "ERR_PC_INVALID_INPUT_PAYERID"},
        {106, "ERR_PC_INVALID_INPUT_TIMEOUT"},
        {107, "ERR_PC_PORT_TIMEOUT_FOR_REC"},
        {108, "ERR_POS_RESPONSE_RECEIVED_TOO_LATE"},
        {109, "ERR_POS_FAILED_TRANSACTION"},
        {110, "ERR_POS_PRINTER"},
        {111, "ERR_POS_COMMUNICATION"},
        {112, "ERR_POS_TO_SEND_TRANSACTION"},
        {113, "ERR_PC_INVALID_INPUT_PORTNAME"},
        {114, "ERR_POS_USER_ABORT"},
        {115, "ERR_PC_INVALID_INPUT_BILLID"},
        {116, "ERR_PC_INVALID_INPUT_PAYID"},
        {117, "ERR_PC_PORT_OPEN_FAILED"},
        {118, "ERR_PC_PORT_ACCESS_FAILED"},
        {119, "ERR_PC_INVALID_PORT_STATE"},
        {120, "ERR_PC_INVALID_PORT_PARAMETERS"},
        {121, "ERR_PC_INVALID_PORT_NAME"},
        {122, "ERR_PC_NULL_STR_TO_WRITE_IN_PORT"},
        {123, "ERR_PC_PORT_TIMEOUT_FOR_SEND"},
        {124, "ERR_POS_CARD_SWIPE_FAILED"},
        {125, "ERR_PC_INVALID_INPUT_ACCOUNTID"},
        {126, "ERR_POS_INVALID_INPUT_ACCOUNTID"},
        {127, "ERR_POS_INVALID_INPUT_PAYERID"},
        {128, "ERR_POS_INVALID_INPUT_AMOUNT"},
        {129, "ERR_POS_INVALID_INPUT_REFRENCE_NUMBER"},
        {130, "ERR_POS_INVALID_INPUT_BILL_ID"},
        {131, "ERR_POS_INVALID_INPUT_PAYMENT_ID"},
        {132, "ERR_POS_INVALID_INPUT_ADDITIONALDATA"},
        {133, "ERR_POS_INVALID_MULTI_PAYMENT_AMOUNT"},
        {134, "ERR_POS_UNCONFIRM_REC_DATA"},
        {161, "ERR_PC_INVALID_INPUT_MULTI_PAYMENT_REQUEST_LIST"},
        {162, "ERR_PC_INVALID_INPUT_MULTI_PAYMENT_AMOUNT"},
        {163, "ERR_PC_INVALID_INPUT_REFERENCE_NUMBER"},
        {164, "ERR_POS_PC_CRCERROR_INVALID_DATA"},
        {165, "ERR_PC_INVALID_POSPC_COMMUNICATION_TYPE"},
        {166, "ERR_PC_INVALID_INPUT_TCP_SOCKET_PORT"},
        {167, "ERR_PC_INVALID_INPUT_TCP_SOCKET_RECEIVED_TIMEOUT"},
        {168, "ERR_PC_TCP_SOCKET_FAILED"},
        {169, "ERR_PC_TCP_SOCKET_SEND_MSG_FAILED"},
        {170, "ERR_PC_TCP_SOCKET_RECEIVED_MSG_FAILED"},
        {176, "ERR_PC_INVALID_LEN_ADDITIONAL_DATA"},
        {200, "ERR_POS_PC_INVALID_COMMUNICATION_TYPE"},
    };
    // The range is tested before narrowing to int. Otherwise 4294967396, which is 2^32 + 100,
    // would wrap to 100 and read as RET_OK.
    if (code >= 0 && code <= 1000) {
        if (const char* n = names.value(int(code), nullptr))
            return QLatin1String(n);
    }
    return QStringLiteral("ERR_POS_PC_OTHER");
}

// Names a return code: letter codes by exact match, then numbers, with 1 to 99 as a failed payment
// and the rest left to ResultCodeName. "51" gives ERR_POS_FAILED_TRANSACTION and "100" gives
// RET_OK. "00" would end as ERR_POS_PC_OTHER, so ParseTerminalReply deals with it before calling
// here.
QString ResponseCodeText(const QString& code)
{
    static const std::pair<const char*, const char*> letters[] = {
        {"FF", "ERR_POS_ResultPONSE_RECEIVED_TOO_LATE"},
        {"FE", "ERR_POS_INVALID_DATA"},
        {"FB", "ERR_POS_INVALID_INPUT_AMOUNT"},
        {"FT", "ERR_POS_INVALID_MULTI_PAYMENT_AMOUNT"},
        {"FC", "ERR_POS_INVALID_INPUT_PAYERID"},
        {"FI", "ERR_POS_INVALID_INPUT_ADDITIONALDATA"},
        {"FL", "ERR_POS_UNCONFIRM_REC_DATA"},
        {"FU", "ERR_POS_USER_ABORT"},
        {"FD", "ERR_POS_TO_SEND_TRANSACTION"},
        {"FA", "ERR_POS_COMMUNICATION"},
        {"FH", "ERR_POS_INVALID_INPUT_ACCOUNTID"},
        {"FG", "ERR_POS_INVALID_INPUT_BILL_ID"},
        {"FP", "ERR_POS_INVALID_INPUT_PAYMENT_ID"},
        {"FR", "ERR_POS_PC_CRCERROR_INVALID_DATA"},
        {"FM", "ERR_POS_INVALID_INPUT_REFRENCE_NUMBER"},
        {"FS", "ERR_POS_PC_OTHER"},
    };
    if (code.isEmpty())
        return QStringLiteral("ERR_POS_PC_OTHER");
    for (const auto& [c, name] : letters) {
        if (code == QLatin1String(c))
            return QLatin1String(name);
    }
    if (!IsInt64Text(code))
        return QStringLiteral("ERR_POS_PC_OTHER");
    const qint64 n = code.toLongLong();
    if (n >= 1 && n <= 99)
        return QStringLiteral("ERR_POS_FAILED_TRANSACTION");
    return ResultCodeName(n);
}

namespace {
// Whether a member name stands twice in the outermost object of a well-formed JSON text. The
// parser keeps the last of two, so a reply could carry a refusal and an approval at once.
bool repeatsAMember(const QString& text)
{
    QSet<QString> names;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u'}' || c == u']') {
            --depth;
        } else if (c == u'"') {
            const qsizetype start = i;
            // Runs to the closing quote, stepping over escaped characters. i stays on that quote,
            // so braces inside the string never reach the depth count.
            for (++i; i < text.size() && text[i] != u'"'; ++i) {
                if (text[i] == u'\\')
                    ++i;
            }
            qsizetype next = i + 1;
            while (next < text.size() && text[next].isSpace())
                ++next;
            // Only a string directly inside the outermost object and followed by a colon is a
            // member name to compare; values and the names in nested objects are passed over.
            if (depth != 1 || next >= text.size() || text[next] != u':')
                continue;
            // The name as the parser reads it, escapes and all.
            const QString quoted = text.mid(start, i + 1 - start);
            const QString name =
                QJsonDocument::fromJson((u'[' + quoted + u']').toUtf8()).array().at(0).toString();
            if (names.contains(name))
                return true;
            names.insert(name);
        }
    }
    return false;
}
} // namespace

// Fills the record and the final message from the reply. An empty reply changes nothing, so the
// transport's error name stands. R is not reset, so members the reply lacks keep the values they
// had.
void ParseTerminalReply(const TByteArr& reply, QString& Result_Message, Result_Transaction_Table& R)
{
    if (reply.isEmpty())
        return;
    qsizetype end = 0;
    QJsonParseError err{};
    QJsonDocument doc;
    // Bytes after the first object are ignored. fromJson expects UTF-8, so the Latin-1 text is
    // encoded again; a lone byte such as 0xE9 would otherwise make the parse fail.
    if (HoldsCompleteJsonObject(reply, &end))
        doc = QJsonDocument::fromJson(BytesToText(reply.left(end)).toUtf8(), &err);
    if (!doc.isObject() || err.error != QJsonParseError::NoError) {
        // Not one JSON object (or one cut short): never a success.
        if (Result_Message.isEmpty())
            Result_Message = QStringLiteral("ERR_POS_INVALID_DATA");
        return;
    }
    if (repeatsAMember(BytesToText(reply.left(end)))) {
        Result_Message = QStringLiteral("ERR_POS_INVALID_DATA");
        return;
    }
    const QJsonObject o = doc.object();
    using Setter = void (Result_Transaction_Table::*)(const QString&);
    static const std::pair<const char*, Setter> members[] = {
        {"ReqID", &Result_Transaction_Table::Set_Result_ReqId},
        {"SerialTransaction", &Result_Transaction_Table::Set_Result_SerialTransaction},
        {"TraceNumber", &Result_Transaction_Table::Set_Result_TraceNumber},
        {"TerminalNo", &Result_Transaction_Table::Set_Result_TerminalNo},
        {"TransactionDate", &Result_Transaction_Table::Set_Result_TransactionDate},
        {"TransactionTime", &Result_Transaction_Table::Set_Result_TransactionTime},
        {"PAN", &Result_Transaction_Table::Set_Result_PAN},
        {"AccountNo", &Result_Transaction_Table::Set_Result_AccountNo},
        {"ReasonCode", &Result_Transaction_Table::Set_Result_ReasonCode},
        {"ReturnCode", &Result_Transaction_Table::Set_Result_ReturnCode},
        {"PcID", &Result_Transaction_Table::Set_Result_PcId},
        {"TotalAmount", &Result_Transaction_Table::Set_Result_TotalAmount},
        {"DiscountAmount", &Result_Transaction_Table::Set_Result_DiscountAmount},
    };
    bool hasReturnCode = false;
    for (const auto& [name, set] : members) {
        bool present = false;
        const QString v = memberText(o, name, &present);
        if (present)
            (R.*set)(v);
        if (present && qstrcmp(name, "ReturnCode") == 0)
            hasReturnCode = true;
    }
    if (!hasReturnCode) {
        // A reply that does not say how the payment went is not taken as an approval.
        Result_Message = QStringLiteral("ERR_POS_INVALID_DATA");
        return;
    }
    // "000" does not match here, but the setter stored it as "100", which ResponseCodeText turns
    // into RET_OK. A JSON number 0 arrives as "0" and ends as ERR_POS_PC_OTHER.
    if (R.Result_ReturnCode() == u"00")
        Result_Message = QStringLiteral("RET_OK");
    else
        Result_Message = ResponseCodeText(R.Result_ReturnCode());
}

// ---- transport ----

void TPOS_Media_TCP::Config_TCP_IP(const QString& IpAddress, int PortNumber, int ResponseTime)
{
    fIpAddress = IpAddress;
    fPortNumber = PortNumber;
    fResponseTime = ResponseTime;
}

QString TPOS_Media_TCP::Send_Message_Then_Read_Data(const TByteArr& Send_Message,
                                                    TByteArr& Rec_Message, int /*ResponseTime*/,
                                                    QString& Result_Message)
{
    // Milliseconds from setResponseTimeMs, 0 included, win over the configured seconds. One
    // deadline covers connecting, sending and receiving, so a slow connection leaves less time for
    // the answer.
    const int waitMs = fResponseTimeMs >= 0 ? fResponseTimeMs : fResponseTime * 1000;
    const QDeadlineTimer deadline(waitMs);
    QTcpSocket socket;
    fRecSize = 0;
    fRecBuf.clear();
    Rec_Message.clear();
    fSendBuf = Send_Message;
    Result_Message.clear();

    socket.connectToHost(fIpAddress, quint16(fPortNumber));
    bool ok = socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())));
    if (ok) {
        socket.write(fSendBuf);
        while (ok && socket.bytesToWrite() > 0)
            ok = socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    TByteArr got;
    bool closed = false;
    // A complete object ends the loop without waiting for the peer to close. Each pass scans all
    // bytes received so far again, and kReplyCap bounds that work.
    while (ok && !closed && got.size() < kReplyCap && !HoldsCompleteJsonObject(got)) {
        if (socket.bytesAvailable() == 0) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            // A failed wait on a socket that is still connected is a timeout, which the next pass
            // checks against the deadline. After a close, the read below still collects what is
            // buffered.
            if (!socket.waitForReadyRead(int(left)))
                closed = socket.state() != QAbstractSocket::ConnectedState;
        }
        got += socket.read(kReplyCap - got.size());
    }
    socket.abort();

    // No bytes at all stands for a failed connection, a failed send or silence alike. With a whole
    // object the message stays empty until ParseTerminalReply decides the outcome.
    if (got.isEmpty()) {
        Result_Message = QStringLiteral("ERR_PC_PORT_TIMEOUT_FOR_REC");
    } else if (!HoldsCompleteJsonObject(got)) {
        // Something came, but not a whole object before the wait ended.
        Result_Message = QStringLiteral("ERR_PC_INVALID_REC_SIZE");
    }
    fRecBuf = got;
    fRecSize = int(got.size());
    Rec_Message = got;
    fResultMessage = Result_Message;
    return Result_Message;
}

// ---- layer ----

TApplication_Layer::TApplication_Layer(const QString& IpAddress, int PortNumber,
                                       int Response_Second)
    : m_R(std::make_unique<Result_Transaction_Table>()), fResponse_Second(Response_Second),
      m_MediaTCP(std::make_unique<TPOS_Media_TCP>()), fPortNumber(PortNumber), fIpAddress(IpAddress)
{
}

// Runs one sale from the checks to the parsed result. Refused input returns before anything is
// sent, with the message set and the record untouched. The reference returned is to the layer's
// own record and is valid only while the layer lives.
Result_Transaction_Table& TApplication_Layer::POS_PC_Debits_Goods_And_Service(
    const QString& Str_Money, const QString& Str_Payerid, const QString& Str_Merchant,
    QString& Result_Message, const QString& MerchantAdditionalData)
{
    if (!CheckAmountText(Str_Money, Result_Message))
        return *m_R;
    if (!CheckPayerIdText(Str_Payerid, Result_Message))
        return *m_R;
    m_MediaTCP->Config_TCP_IP(fIpAddress, fPortNumber, fResponse_Second);
    TByteArr request;
    // The merchant message goes out in the single-byte code page.
    BuildTerminalRequest(Str_Money, Str_Payerid, QString::fromLatin1(Str_Merchant.toLatin1()),
                         request, MerchantAdditionalData);
    TByteArr reply;
    m_MediaTCP->Send_Message_Then_Read_Data(request, reply, fResponse_Second, Result_Message);
    // The transport's message goes in too: it survives an empty or cut-off reply, while a complete
    // one replaces it.
    ParseTerminalReply(reply, Result_Message, *m_R);
    return *m_R;
}

TerminalResult PayViaTcpJsonTerminal(const QString& address, std::uint16_t port, Currency amount,
                                     int responseMs)
{
    TerminalResult r;
    // Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2. The transport prefers the
    // exact milliseconds set next, unless they are negative.
    TApplication_Layer layer(address, port, (responseMs + 999) / 1000);
    layer.MediaTCP().setResponseTimeMs(responseMs);
    QString message;
    const QString amountText = TerminalAmountText(amount);
    QString check;
    // The layer starts with this same check and the empty payer id passes, so `attempted` means
    // that an exchange was started. It stays true when the connection then fails.
    r.attempted = CheckAmountText(amountText, check);
    const Result_Transaction_Table& R =
        layer.POS_PC_Debits_Goods_And_Service(amountText, QString(), QString(), message, QString());
    r.message = message;
    r.approved = message == u"RET_OK";
    r.receipt.responseCode = R.Result_ReturnCode();
    r.receipt.traceNumber = R.Result_TraceNumber();
    r.receipt.serialNumber = R.Result_SerialTransaction();
    r.receipt.terminalNo = R.Result_TerminalNo();
    r.receipt.transactionDate = R.Result_TransactionDate();
    r.receipt.transactionTime = R.Result_TransactionTime();
    r.receipt.maskedPan = R.Result_PAN();
    ShowInfoMessage(message);
    return r;
}

} // namespace tavrik::devices
