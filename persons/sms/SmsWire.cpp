#include "persons/sms/SmsWire.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cctype>
#include <cstring>

namespace tavrik::persons::sms {

namespace {

const QString kSoapEnv = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
constexpr qint64 kMaxReplyBytes = 1 << 20;

struct HttpAnswer
{
    bool transportOk = false;
    int status = 0;
    QByteArray body;
    QString error;
};

// The request body read once: a reply lost after the request went out is an error, never a
// second post (which would send the message twice), and Qt resends only what it can rewind.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Posts `body` and waits for the whole reply in a local event loop. Bounded: the time-out
// counts while nothing moves (connecting, or waiting for the reply), and a reply larger than
// kMaxReplyBytes is cut off as an error.
HttpAnswer blockingPost(QNetworkAccessManager& nam, QNetworkRequest req, const QByteArray& body,
                        int timeoutMs)
{
    req.setTransferTimeout(timeoutMs > 0 ? timeoutMs : 10000);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new OneShotBody(body);
    QNetworkReply* reply = nam.post(req, device);
    device->setParent(reply);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, &tooLarge](qint64 got, qint64 total) {
                         if (got > kMaxReplyBytes || total > kMaxReplyBytes) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    HttpAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!tooLarge && reply->isOpen())
        a.body = reply->read(kMaxReplyBytes);
    if (tooLarge)
        a.error = QStringLiteral("the reply is too large");
    else if (reply->error() == QNetworkReply::OperationCanceledError ||
             reply->error() == QNetworkReply::TimeoutError)
        a.error = QStringLiteral("the request timed out");
    else if (a.status != 0 && (a.status < 200 || a.status > 299))
        a.error = QStringLiteral("HTTP status %1").arg(a.status);
    else if (reply->error() != QNetworkReply::NoError)
        a.error = reply->errorString();
    else if (a.status == 0)
        a.error = QStringLiteral("no HTTP answer");
    a.transportOk = a.error.isEmpty();
    reply->deleteLater();
    return a;
}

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
    if (!base.isValid() || base.host().isEmpty())
        return QStringLiteral("no gateway address is set");
    const QString scheme = base.scheme().toLower();
    if (scheme == u"https")
        return {};
    if (scheme == u"http" && allowPlainHttp)
        return {};
    return QStringLiteral("the gateway address must be https");
}

QString SmsModeName(SmsMode m)
{
    switch (m) {
    case SmsMode::Alert:
        return QStringLiteral("Alert");
    case SmsMode::SaveInPhone:
        return QStringLiteral("SaveInPhone");
    case SmsMode::SaveInSim:
        break;
    }
    return QStringLiteral("SaveInSim");
}

QString SendTypeName(SendType t)
{
    return t == SendType::StaticText ? QStringLiteral("StaticText") : QStringLiteral("DynamicText");
}

QByteArray BuildSoapEnvelope(const QString& ns, const QString& op, const QList<SoapArg>& args)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    w.writeNamespace(kSoapEnv, QStringLiteral("soap"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                     QStringLiteral("xsi"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeStartElement(kSoapEnv, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapEnv, QStringLiteral("Body"));
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, op);
    for (const SoapArg& a : args) {
        if (a.itemName.isEmpty()) {
            w.writeTextElement(ns, a.name, a.text);
            continue;
        }
        w.writeStartElement(ns, a.name);
        for (const QString& item : a.items)
            w.writeTextElement(ns, a.itemName, item);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray SoapAction(const QString& ns, const QString& op)
{
    return '"' + (ns + op).toUtf8() + '"';
}

SoapResult ParseSoapReply(const QByteArray& body, const QString& ns, const QString& op,
                          const QString& itemName)
{
    SoapResult r;
    if (body.size() > kMaxReplyBytes) {
        r.error = QStringLiteral("the reply is too large");
        return r;
    }
    QXmlStreamReader x(body);
    const QString resultName = op + QStringLiteral("Result");
    bool inBody = false;
    int depth = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (++depth > 64) {
                r.error = QStringLiteral("the reply is nested too deeply");
                return r;
            }
            if (x.namespaceUri() == kSoapEnv && x.name() == u"Body") {
                inBody = true;
                continue;
            }
            if (!inBody)
                continue;
            if (x.namespaceUri() == kSoapEnv && x.name() == u"Fault") {
                QString code, text;
                while (x.readNextStartElement()) {
                    if (x.name() == u"faultstring")
                        text = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    else if (x.name() == u"faultcode")
                        code = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    else
                        x.skipCurrentElement();
                }
                r.error = QStringLiteral("SOAP fault %1: %2").arg(code.trimmed(), text.trimmed());
                return r;
            }
            if (x.name() == resultName && x.namespaceUri() == ns) {
                r.present = true;
                if (itemName.isEmpty()) {
                    r.text = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                } else {
                    while (x.readNextStartElement()) {
                        if (x.name() == itemName)
                            r.items
                                << x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                        else
                            x.skipCurrentElement();
                    }
                }
                if (x.hasError())
                    break;
                r.ok = true;
                return r;
            }
        } else if (x.isEndElement()) {
            --depth;
        }
    }
    if (x.hasError())
        r.error = QStringLiteral("the reply is not readable XML: %1").arg(x.errorString());
    else
        r.error = QStringLiteral("the reply holds no %1").arg(resultName);
    return r;
}

std::optional<qint64> WireInt64(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 20)
        return std::nullopt;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && t.size() > 1 && (c == u'-' || c == u'+')))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// ---- SOAP client --------------------------------------------------------------------------

struct SmsServiceClient::Net
{
    QNetworkAccessManager nam;
};

SmsServiceClient::SmsServiceClient(const SmsEndpoints& endpoints, const SmsAccount& account)
    : m_endpoints(endpoints), m_account(account), m_net(new Net)
{
}

SmsServiceClient::~SmsServiceClient()
{
    delete m_net;
}

SoapResult SmsServiceClient::call(const QString& op, const QList<SoapArg>& extra,
                                  const QString& itemName)
{
    SoapResult r;
    if (const QString bad = CheckBaseUrl(m_endpoints.serviceBase, m_endpoints.allowPlainHttp);
        !bad.isEmpty()) {
        r.error = bad;
        return r;
    }
    if (m_endpoints.serviceNamespace.isEmpty()) {
        r.error = QStringLiteral("no web service namespace is set");
        return r;
    }
    QList<SoapArg> args{{QStringLiteral("UserName"), m_account.userName, {}, {}},
                        {QStringLiteral("Pass"), m_account.password, {}, {}},
                        {QStringLiteral("Domain"), m_account.gatewayName, {}, {}}};
    args += extra;
    const QString& ns = m_endpoints.serviceNamespace;
    QNetworkRequest req(endpointUrl(m_endpoints.serviceBase, kServicePath));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml; charset=utf-8"));
    req.setRawHeader("SOAPAction", SoapAction(ns, op));
    const HttpAnswer a =
        blockingPost(m_net->nam, req, BuildSoapEnvelope(ns, op, args), m_endpoints.timeoutMs);
    // A fault comes with an error status; its text is the better message.
    if (!a.body.isEmpty()) {
        r = ParseSoapReply(a.body, ns, op, itemName);
        if (!r.ok || a.transportOk)
            return r;
    }
    r = SoapResult();
    r.error = a.error.isEmpty() ? QStringLiteral("the reply is empty") : a.error;
    return r;
}

std::optional<qint64> SmsServiceClient::getCredit(QString* error)
{
    const SoapResult r = call(QStringLiteral("getCredit"), {}, {});
    if (!r.ok) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    const std::optional<qint64> v = WireInt64(r.text);
    if (!v && error)
        *error = QStringLiteral("the credit is not a whole number");
    return v;
}

std::optional<qint64> SmsServiceClient::SendSingleSms(const QString& text, const QString& mobile,
                                                      QString* error)
{
    const SoapResult r =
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
    const std::optional<qint64> v = WireInt64(r.text);
    if (!v && error)
        *error = QStringLiteral("the message id is not a whole number");
    return v;
}

std::optional<QList<qint64>> SmsServiceClient::SendSms(const QStringList& texts,
                                                       const QStringList& numbers, QString* error)
{
    const QString string = QStringLiteral("string");
    const SoapResult r =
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
    for (const QString& item : r.items) {
        const std::optional<qint64> v = WireInt64(item);
        if (!v) {
            if (error)
                *error = QStringLiteral("a message id is not a whole number");
            return std::nullopt;
        }
        ids << *v;
    }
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

QByteArray JsonString(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() + 2);
    out += '"';
    QString plain;
    auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const char* esc = nullptr;
        switch (u) {
        case u'"':
            esc = "\\\"";
            break;
        case u'\\':
            esc = "\\\\";
            break;
        case u'\n':
            esc = "\\n";
            break;
        case u'\r':
            esc = "\\r";
            break;
        case u'\t':
            esc = "\\t";
            break;
        case u'\b':
            esc = "\\b";
            break;
        case u'\f':
            esc = "\\f";
            break;
        default:
            break;
        }
        if (esc) {
            flush();
            out += esc;
        } else if (u < 0x20) {
            flush();
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
        } else {
            plain += c;
        }
    }
    flush();
    out += '"';
    return out;
}

namespace {

QByteArray jsonArray(const QStringList& items)
{
    QByteArray out = "[";
    for (int i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += JsonString(items.at(i));
    }
    return out + ']';
}

QByteArray member(const char* name, const QByteArray& value, bool first = false)
{
    return (first ? QByteArray() : QByteArray(",")) + '"' + name + "\":" + value;
}

} // namespace

QByteArray BuildSingleJson(const SmsAccount& a, const QString& text, const QString& number)
{
    return '{' + member("op", JsonString(QStringLiteral("send")), true) +
           member("uname", JsonString(a.userName)) + member("pass", JsonString(a.password)) +
           member("message", JsonString(text)) + member("from", JsonString(a.phoneNum)) +
           member("time", JsonString(QString())) + member("to", jsonArray({number})) + '}';
}

QByteArray BuildBatchJson(const SmsAccount& a, const QStringList& numbers, const QStringList& texts)
{
    return '{' + member("op", JsonString(QStringLiteral("send")), true) +
           member("uname", JsonString(a.userName)) + member("pass", JsonString(a.password)) +
           member("from", JsonString(a.phoneNum)) + member("time", JsonString(QString())) +
           member("to", jsonArray(numbers)) + member("message", jsonArray(texts)) + '}';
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
        while (end < b.size() && b[end] != '"')
            end += b[end] == '\\' ? 2 : 1;
        if (end >= b.size())
            return std::nullopt;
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
    const std::optional<qint64> code = WireInt64(*status);
    if (!code) {
        r.error = QStringLiteral("the gateway's reply is not readable");
        return r;
    }
    if (*code != 0) {
        r.error = QStringLiteral("the gateway refused (%1): %2").arg(*code).arg(*value);
        return r;
    }
    if (!WireInt64(*value)) {
        r.error = QStringLiteral("the gateway's message id is not a whole number");
        return r;
    }
    r.accepted = true;
    r.id = QString::number(*WireInt64(*value));
    return r;
}

struct SmsGatewayClient::Net
{
    QNetworkAccessManager nam;
};

SmsGatewayClient::SmsGatewayClient(const SmsEndpoints& endpoints, const SmsAccount& account)
    : m_endpoints(endpoints), m_account(account), m_net(new Net)
{
}

SmsGatewayClient::~SmsGatewayClient()
{
    delete m_net;
}

GatewayReply SmsGatewayClient::post(const QByteArray& body)
{
    GatewayReply r;
    if (const QString bad = CheckBaseUrl(m_endpoints.gatewayBase, m_endpoints.allowPlainHttp);
        !bad.isEmpty()) {
        r.error = bad;
        return r;
    }
    QNetworkRequest req(endpointUrl(m_endpoints.gatewayBase, kGatewayPath));
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArray("application/json; charset=utf-8"));
    req.setRawHeader("Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,");
    req.setRawHeader("Accept-Charset", "utf-8");
    const HttpAnswer a = blockingPost(m_net->nam, req, body, m_endpoints.timeoutMs);
    if (!a.transportOk) {
        r.error = a.error;
        return r;
    }
    return ParseGatewayReply(a.body);
}

GatewayReply SmsGatewayClient::sendOne(const QString& text, const QString& number)
{
    return post(BuildSingleJson(m_account, text, number));
}

GatewayReply SmsGatewayClient::sendMany(const QStringList& numbers, const QStringList& texts)
{
    return post(BuildBatchJson(m_account, numbers, texts));
}

} // namespace tavrik::persons::sms
