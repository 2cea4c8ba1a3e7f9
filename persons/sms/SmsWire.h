#pragma once

// What travels to the two SMS gateways: the SOAP 1.1 document/literal web service (getCredit,
// SendSingleSms, SendSms) and the HTTP gateway's JSON request, with the clients that post
// them through platform/net. A client blocks its calling thread in a local event loop (user
// input excluded, so a window on the GUI thread stays as it is) until the reply, an error or
// the time-out, which bounds the whole request; it is made and used on one thread. Every answer
// from the wire is checked: a reply that is not what the call expects is an error, never a success.
// Request bodies and the password are never logged.

#include "platform/net/Http.h"
#include "platform/net/Soap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tavrik::persons::sms {

// Where the gateways are and how they are reached (installation settings, [Sms]).
struct SmsEndpoints
{
    QUrl serviceBase;            // the web service's scheme and host ("https://host")
    QString serviceNamespace;    // the web service's target namespace URI
    QUrl gatewayBase;            // the HTTP gateway's scheme and host
    QString secondGatewayName;   // the GetWayName that selects the HTTP gateway
    bool allowPlainHttp = false; // plain http:// only when a test installation says so
    int timeoutMs = 10000;       // the whole of one request, connecting to the last byte
};

// The gateway account (Options_SMS, the password from its own file).
struct SmsAccount
{
    QString userName, password, phoneNum, gatewayName;
    bool complete() const
    {
        return !userName.isEmpty() && !password.isEmpty() && !phoneNum.isEmpty() &&
               !gatewayName.isEmpty();
    }
};

inline const QString kServicePath = QStringLiteral("/smssendwebserviceforphp.asmx");
inline const QString kGatewayPath = QStringLiteral("/api/select");
inline const QString kServiceGatewayName = QStringLiteral("QuorvantSms");

// ---- SOAP ---------------------------------------------------------------------------------

enum class SmsMode
{
    Alert,
    SaveInPhone,
    SaveInSim
};
enum class SendType
{
    StaticText,
    DynamicText
};
QString SmsModeName(SmsMode m);
QString SendTypeName(SendType t);

class SmsServiceClient
{
public:
    SmsServiceClient(const SmsEndpoints& endpoints, const SmsAccount& account);
    ~SmsServiceClient();

    // The remaining credit as a whole number, or the error.
    std::optional<qint64> getCredit(QString* error);
    // The message id of one message (smsMode SaveInSim).
    std::optional<qint64> SendSingleSms(const QString& text, const QString& mobile, QString* error);
    // One id per number, in order (sendType DynamicText, smsMode SaveInPhone).
    std::optional<QList<qint64>> SendSms(const QStringList& texts, const QStringList& numbers,
                                         QString* error);

private:
    net::SoapResult call(const QString& op, const QList<net::SoapArg>& extra,
                         const QString& itemName);
    SmsEndpoints m_endpoints;
    SmsAccount m_account;
    net::HttpClient m_http;
};

// ---- HTTP gateway -------------------------------------------------------------------------

// The JSON texts, members in the gateway's order.
QByteArray BuildSingleJson(const SmsAccount& a, const QString& text, const QString& number);
QByteArray BuildBatchJson(const SmsAccount& a, const QStringList& numbers,
                          const QStringList& texts);

// The gateway's reply: a JSON array [status, value]; status 0 accepts, value the message id
// (a number or its text); any other status refuses with value as its text.
struct GatewayReply
{
    bool accepted = false;
    QString id; // decimal text of the id when accepted
    QString error;
};
GatewayReply ParseGatewayReply(const QByteArray& body);

class SmsGatewayClient
{
public:
    SmsGatewayClient(const SmsEndpoints& endpoints, const SmsAccount& account);
    ~SmsGatewayClient();
    GatewayReply sendOne(const QString& text, const QString& number);
    GatewayReply sendMany(const QStringList& numbers, const QStringList& texts);

private:
    GatewayReply post(const QByteArray& body);
    SmsEndpoints m_endpoints;
    SmsAccount m_account;
    net::HttpClient m_http;
};

// Whether `base` may be used: https, or http when the installation allows it for tests; a
// host is required. Answers the error text when not (net::CheckUrl's).
QString CheckBaseUrl(const QUrl& base, bool allowPlainHttp);

} // namespace tavrik::persons::sms
