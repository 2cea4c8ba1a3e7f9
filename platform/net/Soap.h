#pragma once

// SOAP 1.1 over HTTP, document/literal: the envelope written strictly (the caller's elements in
// the caller's order and namespaces), the answer's body opened tolerantly (by local name and
// namespace, whatever prefixes the peer chose), a fault raised as SoapFaultError with the
// peer's text, and a call that posts "text/xml; charset=utf-8" with its SOAPAction under the
// HTTP client's bounds.

#include "platform/net/Http.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>

namespace tavrik::net {

inline const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kXmlSchemaInstanceNs =
    QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// The fault a peer answered with.
class SoapFaultError : public NetError
{
public:
    SoapFaultError(QString code, QString text, int httpStatus)
        : NetError(Kind::Fault, QStringLiteral("SOAP fault %1: %2").arg(code, text), httpStatus),
          m_code(std::move(code)), m_text(std::move(text))
    {
    }
    const QString& code() const noexcept { return m_code; }
    const QString& text() const noexcept { return m_text; }

private:
    QString m_code, m_text;
};

// The envelope around what `writeBody` writes inside soap:Body.
QByteArray WriteSoapEnvelope(const std::function<void(QXmlStreamWriter&)>& writeBody);

// One child of a wrapped operation element: a text, or an array of texts written as items
// named `itemName`.
struct SoapArg
{
    QString name;
    QString text;
    QStringList items;
    QString itemName; // empty for a plain text child
};

// The wrapped request of operation `op`: one element `op` in `ns`, its children in order, the
// target namespace as the default one.
QByteArray BuildSoapEnvelope(const QString& ns, const QString& op, const QList<SoapArg>& args);

// A SOAPAction header's value: `action` quoted.
QByteArray SoapActionHeader(const QString& action);

// Moves `x` to the first element inside the envelope's Body, raising SoapFaultError for a fault
// there and NetError (Malformed) when the text is not a SOAP envelope. Elements nested deeper
// than `maxDepth` are refused.
void OpenSoapBody(QXmlStreamReader& x, int httpStatus = 200);

// Moves `x` past the current element's end, counting depth, refusing nesting beyond
// `maxDepth`; NetError (Malformed) on bad XML.
void SkipElement(QXmlStreamReader& x, int maxDepth = 64);

// Posts `envelope` to `url` with SOAPAction `action`; the reply's bytes for a success status,
// SoapFaultError for a fault (under any status), NetError for any other failure.
QByteArray CallSoap(HttpClient& http, const QUrl& url, const QString& action,
                    const QByteArray& envelope);

// A wrapped answer read for the texts of its result element `op` + "Result" (its own text, or
// the texts of its items named `itemName`), errors as texts: a fault, no result element, bad
// XML. For answers with one plain result.
struct SoapResult
{
    bool ok = false;
    bool present = false; // the result element was there
    QString text;
    QStringList items;
    QString error;
};
SoapResult ParseSoapReply(const QByteArray& body, const QString& ns, const QString& op,
                          const QString& itemName = {});

} // namespace tavrik::net
