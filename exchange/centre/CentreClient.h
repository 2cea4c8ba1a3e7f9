#pragma once

// The branch's client of the centre's web service (port type IService): SOAP 1.1
// document/literal wrapped over platform/net, one request message in and one response message
// out per operation. Bound through the service description (the address names the "?wsdl"
// document, whose service "Service" and port "BasicHttpBinding_IService" give the endpoint) or
// to an endpoint address directly. Every call is bounded by the HTTP options' time-outs and
// total deadline; a transport failure, an HTTP error, a description that cannot be read, an
// answer that is not the operation's response or holds a value that does not fit, and a SOAP
// fault each raise net::NetError (net::SoapFaultError for a fault) with its text; nothing is
// retried. A client is made and used on one thread; a call on the GUI thread waits in a local
// event loop without user input (platform/net), so the window stays drawn and a second call
// while one waits is refused. Request bodies and the branch password are never logged.

#include "exchange/centre/CentreXml.h"
#include "platform/net/Http.h"

#include <QUrl>

namespace tavrik::exchange::centre {

struct CentreSettings
{
    Namespaces namespaces;
    net::HttpOptions http = defaultHttpOptions();
    // When set, a description's targetNamespace replaces namespaces.target.
    bool targetNamespaceFromDescription = false;

    static net::HttpOptions defaultHttpOptions()
    {
        net::HttpOptions o;
        o.connectTimeoutMs = 10000;
        o.readTimeoutMs = 30000;
        o.deadlineMs = 120000;
        o.maxReplyBytes = 8 << 20; // a goods list of tens of thousands of rows
        return o;
    }
};

// The address the branch settings name: "<scheme>://<host>:<port>/Service.svc?wsdl".
QUrl CentreDescriptionAddress(const QString& scheme, const QString& host, int port);

// What the service description says of the endpoint.
struct ServiceDescription
{
    QUrl endpoint;
    QString targetNamespace;
};
// Reads a description: the soap:address of port "BasicHttpBinding_IService" of service
// "Service"; raises net::NetError (Malformed) when the text lacks either or is not a
// description.
ServiceDescription ReadServiceDescription(const QByteArray& wsdl);

class CentreServiceClient
{
public:
    // CreateCentreServiceClient: an empty address binds to the local machine, port 8191, path
    // "/Service.svc" ("?wsdl" after it when useWsdl).
    CentreServiceClient(bool useWsdl, const QString& address, CentreSettings settings = {});
    CentreServiceClient(const CentreServiceClient&) = delete;
    CentreServiceClient& operator=(const CentreServiceClient&) = delete;

    // The address given (or its default) and, once bound, the endpoint that is called.
    const QUrl& address() const { return m_address; }
    QUrl endpoint();
    const Namespaces& namespaces() const { return m_settings.namespaces; }

    template <class Op> typename Op::Response call(const Op& request)
    {
        const QString op = QString::fromLatin1(Op::kTypeName);
        endpoint(); // the description may name the target namespace the envelope is written in
        const QByteArray reply = post(op, WriteRequest(request, m_settings.namespaces));
        return ReadResponse<Op>(reply, m_settings.namespaces);
    }

private:
    QByteArray post(const QString& op, const QByteArray& envelope);
    void bind();

    QUrl m_address;
    bool m_useWsdl;
    CentreSettings m_settings;
    net::HttpClient m_http;
    QUrl m_endpoint;
};

} // namespace tavrik::exchange::centre
