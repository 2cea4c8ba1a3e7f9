#pragma once

// The "MI" terminals: one JSON request over plain TCP, one JSON object back.

#include "common/Money.h"
#include "devices/terminals/TerminalPayment.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace tavrik::devices {

using TByteArr = QByteArray;

// The transaction result record.
class Result_Transaction_Table
{
public:
    Result_Transaction_Table() = default;

    QString Result_SerialTransaction() const { return l_SerialTransaction; }
    QString Result_TraceNumber() const { return l_TraceNumber; }
    QString Result_TransactionDate() const { return l_TransactionDate; }
    QString Result_TransactionTime() const { return l_TransactionTime; }
    QString Result_PAN() const { return l_PAN; }
    QString Result_BIN() const { return l_BIN; }
    QString Result_TerminalNo() const { return l_TerminalNo; }
    QString Result_AccountNo() const { return l_AccountNo; }
    QString Result_ReqId() const { return l_ReqID; }
    QString Result_ReasonCode() const { return l_ReasonCode; }
    QString Result_ReturnCode() const { return l_ReturnCode; }
    QString Result_PcId() const { return l_PcId; }
    QString Result_TotalAmount() const { return l_TotalAmount; }
    QString Result_DiscountAmount() const { return l_DiscountAmount; }

    void Set_Result_SerialTransaction(const QString& v) { l_SerialTransaction = v; }
    void Set_Result_TraceNumber(const QString& v) { l_TraceNumber = v; }
    void Set_Result_TransactionDate(const QString& v) { l_TransactionDate = v; }
    void Set_Result_TransactionTime(const QString& v) { l_TransactionTime = v; }
    void Set_Result_PAN(const QString& v) { l_PAN = v; }
    void Set_Result_BIN(const QString& v) { l_BIN = v; }
    void Set_Result_TerminalNo(const QString& v) { l_TerminalNo = v; }
    void Set_Result_AccountNo(const QString& v) { l_AccountNo = v; }
    void Set_Result_ReqId(const QString& v) { l_ReqID = v; }
    void Set_Result_ReasonCode(const QString& v) { l_ReasonCode = v; }
    // "000" is stored as "100".
    void Set_Result_ReturnCode(const QString& v)
    {
        l_ReturnCode = v == QLatin1String("000") ? QStringLiteral("100") : v;
    }
    void Set_Result_PcId(const QString& v) { l_PcId = v; }
    void Set_Result_TotalAmount(const QString& v) { l_TotalAmount = v; }
    void Set_Result_DiscountAmount(const QString& v) { l_DiscountAmount = v; }

private:
    QString l_SerialTransaction = QStringLiteral("000000");
    QString l_TraceNumber = QStringLiteral("000000000000");
    QString l_TransactionDate = QStringLiteral("0000000000");
    QString l_TransactionTime = QStringLiteral("00000");
    QString l_PAN = QStringLiteral("0000");
    QString l_BIN = QStringLiteral("000000");
    QString l_TerminalNo = QStringLiteral("00000000");
    QString l_AccountNo = QStringLiteral("00000000000000");
    QString l_ReqID = QStringLiteral("0");
    QString l_ReasonCode = QStringLiteral("0");
    QString l_ReturnCode = QStringLiteral("0");
    QString l_PcId = QStringLiteral("0");
    QString l_TotalAmount = QStringLiteral("0");
    QString l_DiscountAmount = QStringLiteral("0");
};

// The TCP transport: one connection, one send, one bounded wait for the reply.
class TPOS_Media_TCP
{
public:
    TPOS_Media_TCP() = default;

    void Config_TCP_IP(const QString& IpAddress, int PortNumber, int ResponseTime);
    // Sends the request and reads until one complete JSON object has arrived, the peer closes,
    // kReplyCap bytes have come or the response time has passed. Answers the error name on
    // failure ("ERR_PC_PORT_TIMEOUT_FOR_REC" when nothing came), empty text on success.
    QString Send_Message_Then_Read_Data(const TByteArr& Send_Message, TByteArr& Rec_Message,
                                        int ResponseTime, QString& Result_Message);
    const TByteArr& Rec_Buf() const { return fRecBuf; }
    int RecSize() const { return fRecSize; }

    // The wait in milliseconds in place of the response time's seconds (tests).
    void setResponseTimeMs(int ms) { fResponseTimeMs = ms; }

    static constexpr int kReplyCap = 64 * 1024;

private:
    QString fIpAddress;
    int fPortNumber = 0;
    int fResponseTime = 0;
    int fResponseTimeMs = -1;
    QString fReceiveMessage;
    QString fResultMessage;
    TByteArr fSendBuf;
    TByteArr fRecBuf;
    int fRecSize = 0;
};

class TApplication_Layer
{
public:
    TApplication_Layer(const QString& IpAddress, int PortNumber, int Response_Second);

    // The sale. Result_Message receives "RET_OK" or an error name.
    Result_Transaction_Table&
    POS_PC_Debits_Goods_And_Service(const QString& Str_Money, const QString& Str_Payerid,
                                    const QString& Str_Merchant, QString& Result_Message,
                                    const QString& MerchantAdditionalData);
    Result_Transaction_Table& R() { return *m_R; }
    TPOS_Media_TCP& MediaTCP() { return *m_MediaTCP; }

private:
    std::unique_ptr<Result_Transaction_Table> m_R;
    int fResponse_Second = 0;
    std::unique_ptr<TPOS_Media_TCP> m_MediaTCP;
    int fPortNumber = 0;
    QString fIpAddress;
};

bool CheckAmountText(const QString& text, QString& message);
bool CheckPayerIdText(const QString& text, QString& message);
// The request text: fixed spacing, every value JSON-escaped, one byte per character.
void BuildTerminalRequest(const QString& amount, const QString& payerId, const QString& merchantMsg,
                          TByteArr& bytes, const QString& additionalData);
TByteArr TextToBytes(const QString& text);
void AppendBytes(TByteArr& bytes, const TByteArr& more);
QString BytesToText(const TByteArr& bytes);
bool IsInt64Text(const QString& text);
void ParseTerminalReply(const TByteArr& reply, QString& Result_Message,
                        Result_Transaction_Table& R);
QString ResponseCodeText(const QString& code);
QString ResultCodeName(qint64 code);

// Whether bytes hold one whole JSON object (leading blanks allowed); the length of the object
// in `end` when they do.
bool HoldsCompleteJsonObject(const TByteArr& bytes, qsizetype* end = nullptr);

// The kind's driver: a sale for the amount with 60 seconds for the answer; shows the result
// name. Approved only on "RET_OK".
TerminalResult PayViaTcpJsonTerminal(const QString& address, std::uint16_t port, Currency amount,
                                     int responseMs = 60000);

} // namespace tavrik::devices
