/*
 * Writes SOAP requests, posts them and reads the answers with a streaming XML reader.
 * WriteSoapEnvelope frames whatever a callback writes, and BuildSoapEnvelope uses it for a wrapped
 * operation. On the way back, OpenSoapBody positions the reader inside Body or throws the fault,
 * for both CallSoap and ParseSoapReply. The reader only moves forward, so each helper relies on
 * where the previous one left it. Errors travel as NetError until ParseSoapReply turns them into
 * text.
 */
#include "platform/net/Soap.h"

namespace tavrik::net {

namespace {

[[noreturn]] void malformed(const QString& why)
{
    throw NetError(NetError::Kind::Malformed, why);
}

void checkXml(const QXmlStreamReader& x)
{
    if (x.hasError())
        malformed(QStringLiteral("the reply is not readable XML: %1").arg(x.errorString()));
}

// The next start element at this level, or false at the parent's end.
bool nextChild(QXmlStreamReader& x)
{
    // False means either the parent's end or broken XML, and checkXml tells them apart. The
    // previous child must have been read to its end, or its own children would be returned
    // instead.
    const bool more = x.readNextStartElement();
    checkXml(x);
    return more;
}

} // namespace

QByteArray WriteSoapEnvelope(const std::function<void(QXmlStreamWriter&)>& writeBody)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    // Namespaces written before the first element are declared on that element, so Envelope
    // carries all three.
    w.writeNamespace(kSoapEnvelopeNs, QStringLiteral("soap"));
    w.writeNamespace(kXmlSchemaInstanceNs, QStringLiteral("xsi"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Body"));
    // The callback must close every element it opens, since the two end calls below are meant for
    // Body and Envelope.
    writeBody(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray BuildSoapEnvelope(const QString& ns, const QString& op, const QList<SoapArg>& args)
{
    return WriteSoapEnvelope([&](QXmlStreamWriter& w) {
        w.writeDefaultNamespace(ns);
        w.writeStartElement(ns, op);
        for (const SoapArg& a : args) {
            // itemName alone decides the form. With name ids, itemName string and items 1 and 2,
            // an ids element holds two string elements; an empty list still writes an empty ids
            // element.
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
    });
}

QByteArray SoapActionHeader(const QString& action)
{
    return '"' + action.toUtf8() + '"';
}

void SkipElement(QXmlStreamReader& x, int maxDepth)
{
    // Counts the element x stands on as 1, so x must be at a start element. With maxDepth 64, 63
    // levels below it pass and the next is refused.
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && ++depth > maxDepth)
            malformed(QStringLiteral("the reply is nested too deeply"));
        else if (x.isEndElement())
            --depth;
    }
    // Broken or cut-off XML also ends the loop, through atEnd.
    checkXml(x);
}

void OpenSoapBody(QXmlStreamReader& x, int httpStatus)
{
    if (!nextChild(x) || x.namespaceUri() != kSoapEnvelopeNs || x.name() != u"Envelope")
        malformed(QStringLiteral("the reply is not a SOAP envelope"));
    bool body = false;
    // Steps over anything before Body, such as a Header.
    while (nextChild(x)) {
        if (x.namespaceUri() == kSoapEnvelopeNs && x.name() == u"Body") {
            body = true;
            break;
        }
        SkipElement(x);
    }
    if (!body)
        malformed(QStringLiteral("the reply holds no SOAP body"));
    if (!nextChild(x))
        malformed(QStringLiteral("the reply's SOAP body is empty"));
    // On a normal return x stands on the start of Body's first child, which the caller has yet to
    // read.
    if (x.namespaceUri() != kSoapEnvelopeNs || x.name() != u"Fault")
        return;
    QString code, text;
    // Fault children are matched by local name alone; others, such as detail, are skipped.
    while (nextChild(x)) {
        if (x.name() == u"faultstring")
            text = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (x.name() == u"faultcode")
            code = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            SkipElement(x);
        checkXml(x);
    }
    throw SoapFaultError(code.trimmed(), text.trimmed(), httpStatus);
}

QByteArray CallSoap(HttpClient& http, const QUrl& url, const QString& action,
                    const QByteArray& envelope)
{
    HttpRequest req;
    req.url = url;
    req.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                   {"SOAPAction", SoapActionHeader(action)}};
    req.body = envelope;
    HttpResponse r = http.send(req);
    if (r.success())
        return std::move(r.body);
    // A fault comes with an error status; its text says more than the status.
    if (!r.body.isEmpty()) {
        // Opened only to look for a fault. An HTML error page under status 500 is not an envelope,
        // so that error is dropped and the status is reported.
        QXmlStreamReader x(r.body);
        try {
            // SoapFaultError derives from NetError, so its handler must come first or the fault
            // would be swallowed.
            OpenSoapBody(x, r.status);
        } catch (const SoapFaultError&) {
            throw;
        } catch (const NetError&) {
        }
    }
    throw NetError(NetError::Kind::Status, QStringLiteral("HTTP status %1").arg(r.status),
                   r.status);
}

SoapResult ParseSoapReply(const QByteArray& body, const QString& ns, const QString& op,
                          const QString& itemName)
{
    SoapResult r;
    const QString resultName = op + QStringLiteral("Result");
    try {
        QXmlStreamReader x(body);
        OpenSoapBody(x);
        // The result may sit under the response wrapper or (from a lax peer) directly in Body.
        int depth = 1;
        // Tests the current element before moving on, which is how a result directly in Body is
        // found. For op GetRate the name sought is GetRateResult, and the search ends with the end
        // of Body's first child.
        while (depth > 0 && !x.atEnd()) {
            if (x.isStartElement() && x.name() == resultName && x.namespaceUri() == ns) {
                // Set before the content is read: present without ok means the result was there
                // but unreadable, and items may hold those read so far.
                r.present = true;
                if (itemName.isEmpty()) {
                    // A child element inside the text is a reader error, which checkXml below
                    // turns into an exception.
                    r.text = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                } else {
                    while (nextChild(x)) {
                        if (x.name() == itemName)
                            r.items
                                << x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                        else
                            SkipElement(x);
                    }
                }
                checkXml(x);
                r.ok = true;
                return r;
            }
            x.readNext();
            if (x.isStartElement() && ++depth > 64)
                malformed(QStringLiteral("the reply is nested too deeply"));
            else if (x.isEndElement())
                --depth;
        }
        checkXml(x);
        r.error = QStringLiteral("the reply holds no %1").arg(resultName);
    } catch (const NetError& e) {
        // Catches faults as well, since they are NetErrors; their message holds code and text.
        r.error = e.message();
    }
    return r;
}

} // namespace tavrik::net
