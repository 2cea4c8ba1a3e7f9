/*
 * Carries the service's four questions, send, inquire, taxpayer and knowsFiscalMemory, to the
 * taxpayers' system in two ways. HttpTaxUpstream turns each into one JSON request through call and
 * reads the reply, raising NetError when there is no usable answer. SimulatedTaxSystem answers
 * from memory: send files a verdict under a new reference number, and inquire later reads it back.
 * In both, a refusal is a returned value and a failure to get an answer is an exception, a
 * difference the callers depend on.
 */
#include "tools/tax-middleware/TaxUpstream.h"

#include "platform/net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace tavrik::taxmw {

namespace {

// Raises Malformed for a body that is not JSON or whose top level is not an object, so callers can
// read fields directly; a missing field then gives its empty default.
QJsonObject upstreamObject(const net::HttpResponse& r)
{
    const QJsonDocument d = QJsonDocument::fromJson(r.body);
    if (!d.isObject())
        throw net::NetError(net::NetError::Kind::Malformed,
                            QStringLiteral("the taxpayers' system answered no JSON object"));
    return d.object();
}

// A missing or non-array value gives an empty list. The code goes through a variant because it may
// come as a number or a string: 17 and "17" both give "17".
QList<TaxMessage> upstreamMessages(const QJsonValue& v)
{
    QList<TaxMessage> out;
    const QJsonArray a = v.toArray();
    for (const QJsonValue& e : a)
        out.append({e.toObject().value(QLatin1String("code")).toVariant().toString(),
                    e.toObject().value(QLatin1String("message")).toString()});
    return out;
}

} // namespace

// The client is built from the member and not from the parameter, which has been moved from by
// then; m_settings must therefore be declared before m_http.
HttpTaxUpstream::HttpTaxUpstream(HttpUpstreamSettings settings)
    : m_settings(std::move(settings)), m_http(m_settings.http)
{
}

// Sends one request and returns the response whatever its status; each caller decides which
// statuses are answers and which are errors.
net::HttpResponse HttpTaxUpstream::call(const QByteArray& method, const QString& path,
                                        const QByteArray& body)
{
    QUrl url(m_settings.address);
    // `path` holds its values percent-encoded already (a code with "/" stays one segment).
    const QString base = url.path(QUrl::FullyEncoded);
    // Exactly one slash joins the two parts: a base of "/tax" or "/tax/" with "invoices" gives
    // "/tax/invoices", and an address without a path gives "/invoices".
    url.setPath((base.endsWith(u'/') ? base : base + u'/') + path, QUrl::TolerantMode);
    net::HttpRequest r;
    r.url = url;
    r.method = method;
    r.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    // Without a token no Authorization header is sent at all, rather than an empty one.
    if (!m_settings.token.isEmpty())
        r.headers.append({"Authorization", "Bearer " + m_settings.token.toUtf8()});
    r.body = body;
    return m_http.send(r);
}

SendOutcome HttpTaxUpstream::send(const TaxInvoice& invoice)
{
    QByteArray lines = "[";
    for (const TaxInvoiceLine& l : invoice.lines) {
        if (lines.size() > 1)
            lines += ',';
        // Amounts are inserted raw to become JSON numbers, taken from the currency's own text so
        // that they do not pass through floating point.
        lines += net::JsonObjectWriter()
                     .string("goodsCode", l.goodsCode)
                     .string("taxCode", l.taxCode)
                     .raw("amount", l.amount.toString().toLatin1())
                     .raw("discount", l.discount.toString().toLatin1())
                     .raw("tax", l.tax.toString().toLatin1())
                     .raw("duty", l.duty.toString().toLatin1())
                     .text();
    }
    lines += ']';
    const QByteArray body = net::JsonObjectWriter()
                                .string("uid", invoice.uid)
                                .string("kind", QString(invoice.kind))
                                .string("referenceUid", invoice.referenceUid)
                                .string("fiscalMemoryId", invoice.fiscalMemoryId)
                                .string("number", invoice.number)
                                .string("date", invoice.date.toString(Qt::ISODate))
                                .raw("lines", lines)
                                .text();
    const net::HttpResponse r = call("POST", QStringLiteral("invoices"), body);
    // A 422 is read as an answer, because its body tells why the invoice was refused: TaxService
    // then keeps the row with the error. Other failures raise NetError.
    if (!r.success() && r.status != 422)
        throw net::NetError(net::NetError::Kind::Status,
                            QStringLiteral("the taxpayers' system answered HTTP %1").arg(r.status),
                            r.status);
    const QJsonObject o = upstreamObject(r);
    SendOutcome out;
    // A missing or non-boolean "accepted" reads as false, so acceptance has to be stated.
    out.accepted = o.value(QLatin1String("accepted")).toBool();
    out.referenceNumber = o.value(QLatin1String("referenceNumber")).toString();
    out.errorCode = o.value(QLatin1String("errorCode")).toVariant().toString();
    out.errorDetail = o.value(QLatin1String("errorDetail")).toString();
    // Without a reference number no inquiry could ask about the invoice, so such an answer counts
    // as malformed and not as accepted.
    if (out.accepted && out.referenceNumber.isEmpty())
        throw net::NetError(net::NetError::Kind::Malformed,
                            QStringLiteral("the taxpayers' system gave no reference number"));
    return out;
}

QList<InquiryOutcome> HttpTaxUpstream::inquire(const QStringList& referenceNumbers)
{
    const QByteArray body =
        net::JsonObjectWriter().strings("referenceNumbers", referenceNumbers).text();
    const net::HttpResponse r = call("POST", QStringLiteral("inquiry"), body);
    if (!r.success())
        throw net::NetError(net::NetError::Kind::Status,
                            QStringLiteral("the taxpayers' system answered HTTP %1").arg(r.status),
                            r.status);
    QList<InquiryOutcome> out;
    // A reply without a "results" array gives an empty list and no error. References and statuses
    // are passed on as received; TaxService::inquire filters them.
    const QJsonArray results = upstreamObject(r).value(QLatin1String("results")).toArray();
    for (const QJsonValue& v : results) {
        const QJsonObject o = v.toObject();
        InquiryOutcome i;
        i.referenceNumber = o.value(QLatin1String("referenceNumber")).toString();
        i.status = o.value(QLatin1String("status")).toString();
        i.errors = upstreamMessages(o.value(QLatin1String("errors")));
        i.warnings = upstreamMessages(o.value(QLatin1String("warnings")));
        i.confirmationReference = o.value(QLatin1String("confirmationReference")).toString();
        out.append(i);
    }
    return out;
}

std::optional<Taxpayer> HttpTaxUpstream::taxpayer(const QString& economicCode)
{
    // The code is encoded as a single path segment: "12/3" is requested as taxpayers/12%2F3.
    const net::HttpResponse r =
        call("GET", QStringLiteral("taxpayers/") +
                        QString::fromLatin1(QUrl::toPercentEncoding(economicCode)));
    // Tested before the general check, since here 404 is the answer "not registered" and not a
    // failure.
    if (r.status == 404)
        return std::nullopt;
    if (!r.success())
        throw net::NetError(net::NetError::Kind::Status,
                            QStringLiteral("the taxpayers' system answered HTTP %1").arg(r.status),
                            r.status);
    const QJsonObject o = upstreamObject(r);
    Taxpayer t;
    t.type = o.value(QLatin1String("taxpayerType")).toString();
    t.status = o.value(QLatin1String("taxpayerStatus")).toString();
    t.tradeName = o.value(QLatin1String("nameTrade")).toString();
    t.postalCode = o.value(QLatin1String("postalcodeTaxpayer")).toString();
    t.address = o.value(QLatin1String("addressTaxpayer")).toString();
    return t;
}

bool HttpTaxUpstream::knowsFiscalMemory(const QString& id)
{
    const net::HttpResponse r = call("GET", QStringLiteral("fiscal-memories/") +
                                                QString::fromLatin1(QUrl::toPercentEncoding(id)));
    if (r.status == 404)
        return false;
    if (!r.success())
        throw net::NetError(net::NetError::Kind::Status,
                            QStringLiteral("the taxpayers' system answered HTTP %1").arg(r.status),
                            r.status);
    // The status alone answers the question; the body is not read.
    return true;
}

// Each operation below calls this first, so an unreachable system fails before it changes
// anything.
void SimulatedTaxSystem::check() const
{
    if (unreachable)
        throw net::NetError(net::NetError::Kind::Transport,
                            QStringLiteral("the taxpayers' system cannot be reached"));
}

// Replaces the verdict already filed under the reference, so an invoice that was pending can be
// settled between two inquiries.
void SimulatedTaxSystem::decide(const QString& referenceNumber, const Scripted& verdict)
{
    m_verdicts.insert(referenceNumber, verdict);
}

SendOutcome SimulatedTaxSystem::send(const TaxInvoice& invoice)
{
    check();
    // Kept after the reachability check, so the list holds only invoices that arrived.
    m_received.append(invoice);
    Scripted v;
    if (!m_script.isEmpty()) {
        // Scripted verdicts are used up in order, one for each invoice, and take the place of the
        // check of the lines below.
        v = m_script.takeFirst();
    } else {
        // Every line without a tax code adds its own error, and one is enough to refuse. An
        // invoice without lines, such as a cancellation, is accepted.
        for (const TaxInvoiceLine& l : invoice.lines)
            if (l.taxCode.trimmed().isEmpty())
                v.errors.append(
                    {QStringLiteral("GOODS-ID"),
                     QStringLiteral("شناسه مالیاتی کالای %1 تعیین نشده است").arg(l.goodsCode)});
        v.verdict = v.errors.isEmpty() ? Verdict::Accept : Verdict::Refuse;
    }
    SendOutcome out;
    // Even an invoice that will be refused is taken here and given a number; its verdict shows
    // only when inquire asks for it.
    out.accepted = true;
    // The serial is raised first, then padded with zeros to eight digits: 7 gives SIM00000007.
    out.referenceNumber = QStringLiteral("SIM%1").arg(++m_serial, 8, 10, QLatin1Char('0'));
    m_verdicts.insert(out.referenceNumber, v);
    return out;
}

QList<InquiryOutcome> SimulatedTaxSystem::inquire(const QStringList& referenceNumbers)
{
    check();
    QList<InquiryOutcome> out;
    for (const QString& ref : referenceNumbers) {
        const auto it = m_verdicts.constFind(ref);
        // An unknown reference is left out of the results rather than reported as failed, so there
        // may be fewer results than questions.
        if (it == m_verdicts.constEnd())
            continue;
        InquiryOutcome i;
        i.referenceNumber = ref;
        switch (it->verdict) {
        case Verdict::Accept:
            i.status = QStringLiteral("SUCCESS");
            i.confirmationReference = QStringLiteral("C-") + ref;
            break;
        case Verdict::Refuse:
            i.status = QStringLiteral("FAILED");
            // Errors are handed out for a refusal only; those in a script entry with another
            // verdict are not shown.
            i.errors = it->errors;
            break;
        case Verdict::Pending:
            i.status = QStringLiteral("PENDING");
            break;
        }
        out.append(i);
    }
    return out;
}

std::optional<Taxpayer> SimulatedTaxSystem::taxpayer(const QString& economicCode)
{
    check();
    const auto it = m_taxpayers.constFind(economicCode);
    if (it == m_taxpayers.constEnd())
        return std::nullopt;
    return *it;
}

bool SimulatedTaxSystem::knowsFiscalMemory(const QString& id)
{
    check();
    return m_memories.contains(id);
}

} // namespace tavrik::taxmw
