/*
 * Sends requests to a tax middleware over HTTP and turns its replies into display text or an
 * integer result. ProgramTaxSettings gathers the address and timeouts a TaxClient is built from.
 * Each operation ends in run, which builds the URL, sends it and hands back body and status. Text
 * operations go through textOperation, which returns a failure as text; the invoice operations go
 * through integerOperation, which returns a code and passes a failure to showError. Both take the
 * HTTP status for their message from m_lastStatusText, which run resets and fills, so calls on one
 * client must not overlap.
 */
#include "exchange/tax/TaxClient.h"

#include "app/Options.h"
#include "app/UDM0.h"
#include "platform/net/JsonWriter.h"
#include "platform/net/WireValues.h"
#include "platform/station/IniFile.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace tavrik::exchange::tax {

namespace {

const QString kParseError = QStringLiteral("Error parsing JSON");

// A missing, non-numeric, zero or negative entry gives the fallback, and a larger one is capped:
// "900000" gives 600000, "0" gives the fallback. The fallback itself is not capped.
int taxBound(const app::IniFile& ini, const char* key, int fallback)
{
    bool ok = false;
    const int v = ini.value(QStringLiteral("Tax"), QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok && v > 0 ? std::min(v, 600000) : fallback;
}

// The text of a JSON member as a caller shows it: a string as it is, a number in decimal.
QString memberText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    // toInteger gives 0 for a fraction, so 2.5 fails the comparison and prints as "2.5", while 1
    // prints as "1". The whole value is printed from the qint64, not the double, so a long
    // identifier gets no exponent and keeps digits a double would round.
    if (v.isDouble()) {
        const double d = v.toDouble();
        const qint64 whole = v.toInteger();
        return double(whole) == d ? QString::number(whole) : QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A missing member is an error, while a null, an array or an object falls through to an empty
    // string.
    if (v.isUndefined())
        throw net::NetError(net::NetError::Kind::Malformed,
                            QStringLiteral("the reply has no %1").arg(QLatin1String(key)));
    return {};
}

// With no status the first part stays blank: "Error:  Error: " and the message. With one it reads
// "Error: HTTP 404 Error: " and the message.
QString errorText(const QString& statusText, const QString& message)
{
    return QStringLiteral("Error: ") + statusText + QStringLiteral(" Error: ") + message;
}

} // namespace

// Valid JSON whose top level is not an object, such as an array, is refused with the same message
// as broken JSON, so callers can read members at once.
QJsonObject ParseTaxReply(const QByteArray& body)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(body, &e);
    if (e.error != QJsonParseError::NoError || !d.isObject())
        throw net::NetError(net::NetError::Kind::Malformed, kParseError);
    return d.object();
}

// Accepts the code as a JSON number or as a string. A fraction such as 2.5, a missing member or
// any other type leaves n empty and ends in the exception below.
int ReplyResultKind(const QJsonObject& o)
{
    const QJsonValue v = o.value(QLatin1String("resultKind"));
    std::optional<qint64> n;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            n = qint64(d);
    } else if (v.isString()) {
        n = net::WireInt64(v.toString());
    }
    // The range is checked on the 64-bit value because the cast to int would otherwise change it:
    // 2147483648 is refused, not wrapped.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        throw net::NetError(net::NetError::Kind::Malformed,
                            QStringLiteral("resultKind is not a whole number"));
    return int(*n);
}

// Overlays the installation's entries on s. An empty scheme or certificate entry and an unusable
// timeout keep what s already holds, but the secret is replaced unconditionally and is not
// trimmed.
void ReadTaxInstallation(const app::IniFile& ini, TaxClientSettings& s)
{
    const QString sec = QStringLiteral("Tax");
    const QString scheme = ini.value(sec, QStringLiteral("Scheme")).trimmed().toLower();
    if (!scheme.isEmpty())
        s.scheme = scheme;
    s.secret = ini.value(sec, QStringLiteral("Secret"));
    s.http.connectTimeoutMs = taxBound(ini, "ConnectTimeoutMs", s.http.connectTimeoutMs);
    s.http.deadlineMs = taxBound(ini, "DeadlineMs", s.http.deadlineMs);
    // Has to follow the reading of the deadline: one read may not outlast the whole request, so a
    // read timeout of 30000 under a deadline of 5000 becomes 5000.
    s.http.readTimeoutMs = std::min(s.http.readTimeoutMs, s.http.deadlineMs);
    const QString ca = ini.value(sec, QStringLiteral("CaCertificates")).trimmed();
    if (!ca.isEmpty())
        s.http.extraCaCertificates = net::ReadCaCertificates(ca);
}

// Without FDM0 the address, year database and timeouts keep their defaults; the fiscal memory
// identifier comes from Opt in either case.
TaxClientSettings ProgramTaxSettings()
{
    TaxClientSettings s;
    if (app::FDM0) {
        s.host = app::FDM0->QuorTaxServiceURL.trimmed();
        s.port = app::FDM0->QuorTaxServicePort.trimmed();
        s.yearDbName = app::FDM0->AcitveDbName;
        ReadTaxInstallation(app::FDM0->settingsFile(), s);
    }
    s.fiscalMemoryId = app::Opt.TaxSys_ActiveMemID;
    return s;
}

// m_http is built from m_settings because the parameter has already been moved from. Members
// initialise in declaration order, so m_settings must stay declared before m_http.
TaxClient::TaxClient(TaxClientSettings settings)
    : m_settings(std::move(settings)), m_http(m_settings.http)
{
    m_base =
        m_settings.scheme + QStringLiteral("://") + m_settings.host + u':' + m_settings.port + u'/';
}

// Throws before sending when the address is unusable, and after the reply on HTTP 500. Any other
// unsuccessful status is returned with its body and a non-empty statusText, so a caller that cares
// must test statusText.
TaxClient::Reply TaxClient::run(const QByteArray& method, const char* path, const Query& query,
                                const QByteArray& body)
{
    // Cleared first, so a failure before any reply is not reported with the status of the previous
    // call.
    m_lastStatusText.clear();
    // Host and port are settings: an address that does not parse into exactly them is refused
    // rather than sent somewhere else.
    bool portOk = false;
    const int port = m_settings.port.toInt(&portOk);
    QUrl url;
    url.setScheme(m_settings.scheme);
    url.setHost(m_settings.host, QUrl::StrictMode);
    // The empty host needs its own test, since QUrl counts a URL with a scheme and no host as
    // valid. Port text such as "80a" fails portOk; 0 and 65536 fail the range.
    if (m_settings.host.isEmpty() || !url.isValid() || !portOk || port <= 0 || port > 65535)
        throw net::NetError(net::NetError::Kind::Address,
                            QStringLiteral("the tax middleware's address is not set"));
    url.setPort(port);
    url.setPath(u'/' + QLatin1String(path));
    QByteArray q;
    for (const auto& [name, value] : query) {
        if (!q.isEmpty())
            q += '&';
        // Only the value is encoded, so that "a&b" travels as "a%26b" and cannot split into two
        // parameters. Names go out as written and must be plain URL-safe ASCII.
        q += QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    }
    if (!q.isEmpty())
        url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);

    net::HttpRequest r;
    r.url = url;
    r.method = method;
    r.headers = {{"Accept", "application/json"},
                 {"Accept-Charset", "UTF-8"},
                 {"Content-Type", "application/json"}};
    if (!m_settings.secret.isEmpty())
        r.headers.append({"Authorization", "Bearer " + m_settings.secret.toUtf8()});
    r.body = body;
    const net::HttpResponse res = m_http.send(r);
    Reply reply;
    reply.body = res.body;
    if (!res.success())
        reply.statusText = QStringLiteral("HTTP %1").arg(res.status);
    // Stored before the throw below, because the exception discards reply and the catching
    // operation still needs "HTTP 500" for its message.
    m_lastStatusText = reply.statusText;
    if (res.status == 500)
        throw net::NetError(net::NetError::Kind::Status,
                            QStringLiteral("the tax middleware failed (HTTP 500)"), 500);
    return reply;
}

// The reader runs inside the try, so an exception it throws on a malformed reply also comes back
// as error text. An empty body gives an empty string without calling the reader.
QString TaxClient::textOperation(const QByteArray& method, const char* path, const Query& query,
                                 const std::function<QString(const QByteArray&)>& read,
                                 const QByteArray& body)
{
    try {
        const Reply r = run(method, path, query, body);
        if (r.body.isEmpty())
            return {};
        return read(r.body);
    } catch (const std::exception& e) {
        return errorText(m_lastStatusText, errorMessage(e));
    }
}

// Returns the reply's resultKind, -1 for an empty body, or 0 when an exception comes before
// resultKind is read. A reply may itself carry 0 or -1, so the number alone does not prove a
// failure. ResualtDesc is written only when both members were read; otherwise it keeps the
// caller's value.
int TaxClient::integerOperation(const char* path, const Query& query, QString& ResualtDesc,
                                const QByteArray& method)
{
    int result = 0;
    try {
        const Reply r = run(method, path, query);
        if (r.body.isEmpty())
            return -1;
        const QJsonObject o = ParseTaxReply(r.body);
        // Assigned before the description is read: a reply with resultKind 1 and no resultDesc
        // reports an error through showError and still returns 1.
        result = ReplyResultKind(o);
        ResualtDesc = memberText(o, "resultDesc");
    } catch (const std::exception& e) {
        if (showError)
            showError(errorText(m_lastStatusText, errorMessage(e)));
    }
    return result;
}

// Calls run directly instead of textOperation, so a failure gives an empty string and never an
// error text that could be taken for a date. The body is returned as it came, without JSON
// parsing.
QString TaxClient::GetServerDate(const QString& DateKind)
{
    Q_UNUSED(DateKind); // every caller asks for the date; the query is fixed
    try {
        const Reply r =
            run("GET", "api/Tools/GetServerDate", {{"DateKind", QStringLiteral("date")}});
        // A failing middleware may still answer with a body (a 404 page, a 503): only a success
        // is an answer of the service.
        return r.statusText.isEmpty() ? QString::fromUtf8(r.body) : QString();
    } catch (const std::exception&) {
        return {};
    }
}

// Recognises two fixed sentences in a plain text body and puts a Persian line before the original
// text. The failure sentence is tested first, so it wins if both occur; a body with neither gives
// an empty string.
QString TaxClient::GetDBServerDate()
{
    return textOperation(
        "GET", "api/Tools/GetDBServerDate", {}, [](const QByteArray& b) -> QString {
            const QString body = QString::fromUtf8(b);
            if (body.contains(QLatin1String("Error In Connecting To Sql Server")))
                return QStringLiteral("خطا در ارتباط با پایگا داده") + QChar(13) + body;
            if (body.contains(QLatin1String("Connection To Sql Server is OK")))
                return QStringLiteral("ارتباط با پایگاه بدرستی برقرار شد.") + QChar(13) + body;
            return QString();
        });
}

QString TaxClient::GetEconomicinformation(const QString& ECOText)
{
    return textOperation(
        "GET", "api/Tools/get-Economic-information",
        {{"yearDBName", m_settings.yearDbName}, {"economicCode", ECOText}},
        [](const QByteArray& b) -> QString {
            const QJsonObject o = ParseTaxReply(b);
            // Compared as text, so the number 1 and the string "1" both count as success.
            if (memberText(o, "resultKind") == u"1") {
                const QJsonValue mv = o.value(QLatin1String("model"));
                if (!mv.isObject())
                    throw net::NetError(net::NetError::Kind::Malformed,
                                        QStringLiteral("the reply has no model"));
                const QJsonObject m = mv.toObject();
                const QString type = memberText(m, "taxpayerType");
                // An unrecognised type, like an unrecognised status below, leaves its label in the
                // result with nothing after it.
                const QString kind = type == u"LEGAL"  ? QStringLiteral("حقوقی")
                                     : type == u"REAL" ? QStringLiteral("حقیقی")
                                                       : QString();
                const QString status = memberText(m, "taxpayerStatus") == u"ENABLED"
                                           ? QStringLiteral("فعال")
                                           : QString();
                const QChar cr(13);
                // A null member shows as blank, but a missing one makes memberText throw, and the
                // whole answer becomes an error text.
                return QStringLiteral(" نام :") + memberText(m, "nameTrade") + cr +
                       QStringLiteral(" نوع :") + kind + cr + QStringLiteral(" وضعیت :") + status +
                       cr + QStringLiteral(" کد پستی :") + memberText(m, "postalcodeTaxpayer") +
                       cr + QStringLiteral(" آدرس :") + memberText(m, "addressTaxpayer");
            }
            const QString desc = memberText(o, "resultDesc");
            // Both phrases are matched letter for letter, case included, so their spelling must
            // stay as the reply has it. Any other description is dropped and the result is empty.
            if (desc.contains(QLatin1String("unKown Error")))
                return QStringLiteral("خطای عدم ارتباط") + desc;
            if (desc.contains(QLatin1String("This Fisical ID ")))
                return QStringLiteral("کد اقتصادی وارد شده صحیح نمی باشد");
            return QString();
        });
}

// Returns the code itself as text, for example "1", not a description; a reply without resultKind
// comes back as an error text.
QString TaxClient::GetFisicalinformation()
{
    return textOperation(
        "GET", "api/Tools/get-fisical-information",
        {{"yearDBName", m_settings.yearDbName}, {"fisicalID", m_settings.fiscalMemoryId}},
        [](const QByteArray& b) -> QString { return memberText(ParseTaxReply(b), "resultKind"); });
}

// The details travel as a JSON body rather than in the query, with both orgenDesc members sent
// empty. The reply body is returned unparsed.
QString TaxClient::GetGenerateCSR(const QString& ONCode, const QString& POName,
                                  const QString& LOName, int OKind)
{
    net::JsonObjectWriter w;
    w.string("organeName_Per", POName)
        .string("organName_En", LOName)
        .string("nationalCode", ONCode)
        .string("orgenDesc1", QString())
        .string("orgenDesc2", QString())
        .integer("organKind", OKind);
    return textOperation(
        "POST", "api/Tools/GetGenerateCSR", {},
        [](const QByteArray& b) -> QString { return QString::fromUtf8(b); }, w.text());
}

// Names GET explicitly; the sending operations below rely on integerOperation's default method.
int TaxClient::InQueryByRefNum(const QString& RefNum, QString& ResualtDesc)
{
    return integerOperation("api/InQuery/InQueryByRefNum",
                            {{"yearDBName", m_settings.yearDbName}, {"refNum", RefNum}},
                            ResualtDesc, "GET");
}

int TaxClient::SendOneFoInvoiceToServer(const QString& NuFO, int InVoiceType, QString& ResualtDesc)
{
    return integerOperation("SendInVoice/SendOneFoInvoiceToServer",
                            {{"NuFo", NuFO},
                             {"InVoiceType", QString::number(InVoiceType)},
                             {"yearDBName", m_settings.yearDbName}},
                            ResualtDesc);
}

// The list goes out as one query value with its separators percent-encoded: "1,2" is sent as
// "1%2C2".
int TaxClient::SendSomeFoInvoiceToServer(const QString& ListNuFO, int InVoiceType,
                                         QString& ResualtDesc)
{
    return integerOperation("SendInVoice/SendSomeFoInvoiceToServer",
                            {{"NuFoList", ListNuFO},
                             {"InVoiceType", QString::number(InVoiceType)},
                             {"yearDBName", m_settings.yearDbName}},
                            ResualtDesc);
}

// RID travels as refrenceTaxIDForThisInVoice, as in the two operations below, but the document
// number has a different parameter name in each: NuBFo, DraftID_DeletedFo and NuEditedFO. These
// names go on the wire exactly as spelled.
int TaxClient::SendOneBFoInvoiceToServer(const QString& NuBFO, const QString& RID,
                                         QString& ResualtDesc)
{
    return integerOperation("SendInVoice/SendOneBFoInvoiceToServer",
                            {{"NuBFo", NuBFO},
                             {"refrenceTaxIDForThisInVoice", RID},
                             {"yearDBName", m_settings.yearDbName}},
                            ResualtDesc);
}

int TaxClient::SendOneDeletedFoToServer(const QString& NuFO, const QString& RID,
                                        QString& ResualtDesc)
{
    return integerOperation("SendInVoice/SendOneDeletedFoInvoiceToServer",
                            {{"yearDBName", m_settings.yearDbName},
                             {"DraftID_DeletedFo", NuFO},
                             {"refrenceTaxIDForThisInVoice", RID}},
                            ResualtDesc);
}

int TaxClient::SendOneEditedFoToServer(const QString& NuFO, const QString& RID,
                                       QString& ResualtDesc)
{
    return integerOperation("SendInVoice/SendOneEditedFoInvoiceToServer",
                            {{"yearDBName", m_settings.yearDbName},
                             {"NuEditedFO", NuFO},
                             {"refrenceTaxIDForThisInVoice", RID}},
                            ResualtDesc);
}

} // namespace tavrik::exchange::tax
