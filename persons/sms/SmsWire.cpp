/*
 * Turns messages into requests for the web service or the JSON gateway, and the replies into
 * checked values. SmsServiceClient passes its operations through call(), which adds the account
 * fields, posts the envelope and parses the answer; SmsGatewayClient works the same way through
 * post() and ParseGatewayReply. These two methods catch net::NetError and turn it into error text,
 * so callers test an empty optional or `accepted` instead. Each client keeps its own copy of the
 * endpoints and the account, and its request limits are fixed at construction.
 */
#include "persons/sms/SmsWire.h"

#include "platform/net/JsonWriter.h"
#include "platform/net/WireValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cctype>

namespace tavrik::persons::sms {

namespace {

constexpr qint64 kMaxReplyBytes = 1 << 20;

// One request is bounded as a whole by the installation's time-out: connecting, the silence
// while waiting and the total from the first byte to the last.
net::HttpOptions httpOptions(const SmsEndpoints& e)
{
    net::HttpOptions o;
    // ReadSmsEndpoints yields a positive time-out, but an SmsEndpoints filled in elsewhere may
    // hold 0 or less, which becomes 10000 here.
    const int t = e.timeoutMs > 0 ? e.timeoutMs : 10000;
    o.connectTimeoutMs = t;
    o.readTimeoutMs = t;
    o.deadlineMs = t;
    o.maxReplyBytes = kMaxReplyBytes;
    o.allowPlainHttp = e.allowPlainHttp;
    return o;
}

// Replaces path, query and fragment on a copy of `base`, so a configured address ending in
// /old?a=1 still leads to exactly /api/select. `path` must begin with a slash, as a URL with a
// host is invalid otherwise.
QUrl endpointUrl(const QUrl& base, const QString& path)
{
    QUrl u = base;
    u.setPath(path);
    u.setQuery(QString());
    u.setFragment(QString());
    return u;
}

} // namespace

QString CheckBaseUrl(const QUrl& base, bool allowPlainHttp)
{
    return net::CheckUrl(base, allowPlainHttp);
}

QString SmsModeName(SmsMode m)
{
    switch (m) {
    case SmsMode::Alert:
        return QStringLiteral("Alert");
    case SmsMode::SaveInPhone:
        return QStringLiteral("SaveInPhone");
    // Leaves the switch for the return below it, which also answers a value outside the enum; with
    // no default label the compiler can warn about an enumerator added later.
    case SmsMode::SaveInSim:
        break;
    }
    return QStringLiteral("SaveInSim");
}

QString SendTypeName(SendType t)
{
    return t == SendType::StaticText ? QStringLiteral("StaticText") : QStringLiteral("DynamicText");
}

// ---- SOAP client --------------------------------------------------------------------------

SmsServiceClient::SmsServiceClient(const SmsEndpoints& endpoints, const SmsAccount& account)
    : m_endpoints(endpoints), m_account(account), m_http(httpOptions(endpoints))
{
}

SmsServiceClient::~SmsServiceClient() = default;

// Both settings checks come before the envelope is built, so a bad address or an empty namespace
// fails without network traffic. `itemName` names the repeated element of a list answer, which the
// caller takes from `items` (SendSms passes "long"); it is empty for operations with one value,
// taken from `text`.
net::SoapResult SmsServiceClient::call(const QString& op, const QList<net::SoapArg>& extra,
                                       const QString& itemName)
{
    net::SoapResult r;
    if (const QString bad = CheckBaseUrl(m_endpoints.serviceBase, m_endpoints.allowPlainHttp);
        !bad.isEmpty()) {
        r.error = bad;
        return r;
    }
    if (m_endpoints.serviceNamespace.isEmpty()) {
        r.error = QStringLiteral("no web service namespace is set");
        return r;
    }
    QList<net::SoapArg> args{{QStringLiteral("UserName"), m_account.userName, {}, {}},
                             {QStringLiteral("Pass"), m_account.password, {}, {}},
                             {QStringLiteral("Domain"), m_account.gatewayName, {}, {}}};
    args += extra;
    const QString& ns = m_endpoints.serviceNamespace;
    try {
        // The action is the plain concatenation ns + op, so the namespace must bring its own
        // separator: "urn:x/" and "getCredit" give "urn:x/getCredit".
        const QByteArray body =
            net::CallSoap(m_http, endpointUrl(m_endpoints.serviceBase, kServicePath), ns + op,
                          net::BuildSoapEnvelope(ns, op, args));
        if (body.isEmpty()) {
            r.error = QStringLiteral("the reply is empty");
            return r;
        }
        return net::ParseSoapReply(body, ns, op, itemName);
    } catch (const net::NetError& e) {
        r.error = e.message();
        return r;
    }
}

// A credit of 0 is an answer and comes back as a value; nullopt means that the credit is unknown.
// `error` may be null and is left untouched on success.
std::optional<qint64> SmsServiceClient::getCredit(QString* error)
{
    const net::SoapResult r = call(QStringLiteral("getCredit"), {}, {});
    if (!r.ok) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    const std::optional<qint64> v = net::WireInt64(r.text);
    if (!v && error)
        *error = QStringLiteral("the credit is not a whole number");
    return v;
}

// nullopt covers two cases, a failed call and an answer that is not a whole number; the text in
// `error` tells them apart.
std::optional<qint64> SmsServiceClient::SendSingleSms(const QString& text, const QString& mobile,
                                                      QString* error)
{
    const net::SoapResult r =
        call(QStringLiteral("SendSingleSms"),
             {{QStringLiteral("SmsText"), text, {}, {}},
              {QStringLiteral("MobileNumber"), mobile, {}, {}},
              {QStringLiteral("SenderNumber"), m_account.phoneNum, {}, {}},
              {QStringLiteral("smsMode"), SmsModeName(SmsMode::SaveInSim), {}, {}}},
             {});
    if (!r.ok) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    const std::optional<qint64> v = net::WireInt64(r.text);
    if (!v && error)
        *error = QStringLiteral("the message id is not a whole number");
    return v;
}

// Texts and numbers travel as two parallel lists, text i belonging to number i, so the caller must
// pass them in the same order and length.
std::optional<QList<qint64>> SmsServiceClient::SendSms(const QStringList& texts,
                                                       const QStringList& numbers, QString* error)
{
    const QString string = QStringLiteral("string");
    const net::SoapResult r =
        call(QStringLiteral("SendSms"),
             {{QStringLiteral("SmsText"), {}, texts, string},
              {QStringLiteral("MobileNumber"), {}, numbers, string},
              {QStringLiteral("SenderNumber"), m_account.phoneNum, {}, {}},
              {QStringLiteral("sendType"), SendTypeName(SendType::DynamicText), {}, {}},
              {QStringLiteral("smsMode"), SmsModeName(SmsMode::SaveInPhone), {}, {}}},
             QStringLiteral("long"));
    if (!r.ok) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    QList<qint64> ids;
    // One unreadable id discards the whole list, since leaving it out would shift the later ids to
    // the wrong numbers.
    for (const QString& item : r.items) {
        const std::optional<qint64> v = net::WireInt64(item);
        if (!v) {
            if (error)
                *error = QStringLiteral("a message id is not a whole number");
            return std::nullopt;
        }
        ids << *v;
    }
    // Ids belong to numbers by position alone. With 2 ids for 3 numbers nobody could tell which
    // number lacks its id, so the answer is refused.
    if (ids.size() != numbers.size()) {
        if (error)
            *error = QStringLiteral("the reply holds %1 message ids for %2 numbers")
                         .arg(ids.size())
                         .arg(numbers.size());
        return std::nullopt;
    }
    return ids;
}

// ---- HTTP gateway -------------------------------------------------------------------------

QByteArray BuildSingleJson(const SmsAccount& a, const QString& text, const QString& number)
{
    // `to` is an array even for one number, whereas `message` is a plain string here and an array
    // in the batch form.
    return net::JsonObjectWriter()
        .string("op", QStringLiteral("send"))
        .string("uname", a.userName)
        .string("pass", a.password)
        .string("message", text)
        .string("from", a.phoneNum)
        .string("time", QString())
        .strings("to", {number})
        .text();
}

QByteArray BuildBatchJson(const SmsAccount& a, const QStringList& numbers, const QStringList& texts)
{
    // Pairing is by index: numbers [a, b] with texts [x, y] give `to` [a, b] and `message` [x, y],
    // so reordering one list alone would send texts to the wrong persons.
    return net::JsonObjectWriter()
        .string("op", QStringLiteral("send"))
        .string("uname", a.userName)
        .string("pass", a.password)
        .string("from", a.phoneNum)
        .string("time", QString())
        .strings("to", numbers)
        .strings("message", texts)
        .text();
}

namespace {

// One value of the reply's array as its raw text: a string decoded, a number as written (never
// through a double). `pos` moves past it.
std::optional<QString> rawJsonValue(const QByteArray& b, qsizetype& pos)
{
    auto ws = [&] {
        while (pos < b.size() &&
               (b[pos] == ' ' || b[pos] == '\t' || b[pos] == '\n' || b[pos] == '\r'))
            ++pos;
    };
    ws();
    if (pos >= b.size())
        return std::nullopt;
    if (b[pos] == '"') {
        qsizetype end = pos + 1;
        // A backslash takes the next character with it, so the escaped quote in "a\"b" does not
        // end the string. An unterminated string runs past the end and is rejected below.
        while (end < b.size() && b[end] != '"')
            end += b[end] == '\\' ? 2 : 1;
        if (end >= b.size())
            return std::nullopt;
        // The brackets are needed because QJsonDocument takes only an array or an object at the
        // top level; the parser then decodes the escapes.
        const QJsonDocument d = QJsonDocument::fromJson('[' + b.mid(pos, end - pos + 1) + ']');
        pos = end + 1;
        if (!d.isArray() || d.array().size() != 1 || !d.array().at(0).isString())
            return std::nullopt;
        return d.array().at(0).toString();
    }
    qsizetype end = pos;
    while (end < b.size() && (std::isdigit(static_cast<unsigned char>(b[end])) || b[end] == '-' ||
                              b[end] == '+' || b[end] == '.' || b[end] == 'e' || b[end] == 'E'))
        ++end;
    // true, false, null, a nested array or an object begins with none of the accepted characters
    // and ends here as nullopt.
    if (end == pos)
        return std::nullopt;
    const QString t = QString::fromLatin1(b.mid(pos, end - pos));
    pos = end;
    return t;
}

} // namespace

GatewayReply ParseGatewayReply(const QByteArray& body)
{
    GatewayReply r;
    const QByteArray b = body.trimmed();
    // The structure is checked by Qt's parser; the values are read from the bytes.
    QJsonParseError pe{};
    const QJsonDocument d = QJsonDocument::fromJson(b, &pe);
    if (pe.error != QJsonParseError::NoError || !d.isArray() || d.array().size() < 2) {
        r.error = QStringLiteral("the gateway's reply is not readable");
        return r;
    }
    // After the trim and the array check byte 0 is the opening bracket, so the first value starts
    // at 1. For [0, "57"] the status is read as 0, the loop stops at the comma, and the second
    // read skips the blank and gives 57. [0, 57] gives the same text; elements after the second
    // are ignored.
    qsizetype pos = 1;
    const std::optional<QString> status = rawJsonValue(b, pos);
    while (pos < b.size() && b[pos] != ',')
        ++pos;
    ++pos;
    const std::optional<QString> value = rawJsonValue(b, pos);
    if (!status || !value) {
        r.error = QStringLiteral("the gateway's reply is not readable");
        return r;
    }
    const std::optional<qint64> code = net::WireInt64(*status);
    if (!code) {
        r.error = QStringLiteral("the gateway's reply is not readable");
        return r;
    }
    if (*code != 0) {
        r.error = QStringLiteral("the gateway refused (%1): %2").arg(*code).arg(*value);
        return r;
    }
    const std::optional<qint64> id = net::WireInt64(*value);
    if (!id) {
        r.error = QStringLiteral("the gateway's message id is not a whole number");
        return r;
    }
    // `accepted` is set only here, after the last check, so the early returns above leave it
    // false.
    r.accepted = true;
    r.id = QString::number(*id);
    return r;
}

SmsGatewayClient::SmsGatewayClient(const SmsEndpoints& endpoints, const SmsAccount& account)
    : m_endpoints(endpoints), m_account(account), m_http(httpOptions(endpoints))
{
}

SmsGatewayClient::~SmsGatewayClient() = default;

GatewayReply SmsGatewayClient::post(const QByteArray& body)
{
    GatewayReply r;
    net::HttpRequest req;
    req.url = endpointUrl(m_endpoints.gatewayBase, kGatewayPath);
    req.headers = {{"Content-Type", "application/json; charset=utf-8"},
                   {"Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,"},
                   {"Accept-Charset", "utf-8"}};
    req.body = body;
    try {
        const net::HttpResponse a = m_http.send(req);
        // An unsuccessful HTTP status is reported by its number and the body is left unparsed, so
        // an error page cannot be taken for a gateway reply.
        if (!a.success()) {
            r.error = QStringLiteral("HTTP status %1").arg(a.status);
            return r;
        }
        return ParseGatewayReply(a.body);
    } catch (const net::NetError& e) {
        r.error = e.message();
        return r;
    }
}

GatewayReply SmsGatewayClient::sendOne(const QString& text, const QString& number)
{
    return post(BuildSingleJson(m_account, text, number));
}

// A batch gets one reply, read like that of a single message: one status and one id for all its
// numbers, unlike the id list of SmsServiceClient::SendSms.
GatewayReply SmsGatewayClient::sendMany(const QStringList& numbers, const QStringList& texts)
{
    return post(BuildBatchJson(m_account, numbers, texts));
}

} // namespace tavrik::persons::sms
