/*
 * Finds out where the centre's SOAP service is to be called and posts envelopes there. The address
 * is worked out on first use: either the configured address is taken as it stands, or the WSDL is
 * fetched from it and read for the path and, if the settings ask for it, the target namespace. The
 * result is kept in the client, so later calls skip that step. A description that cannot be used
 * ends in a NetError and leaves the client unbound.
 */
#include "exchange/centre/CentreClient.h"

#include <QLoggingCategory>

namespace tavrik::exchange::centre {

namespace {

Q_LOGGING_CATEGORY(lcCentre, "tavrik.exchange.centre")

const QString kWsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString kWsdlSoapNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");

// Being noreturn, it lets the reader below check and go on without a return after each failed
// test. The kind Malformed sets a bad document apart from the Status error bind() throws for a
// failed fetch.
[[noreturn]] void badDescription(const QString& why)
{
    throw net::NetError(net::NetError::Kind::Malformed,
                        QStringLiteral("the centre's service description %1").arg(why));
}

QUrl defaultAddress(bool useWsdl)
{
    return QUrl(useWsdl ? QStringLiteral("http://127.0.0.1:8191/Service.svc?wsdl")
                        : QStringLiteral("http://127.0.0.1:8191/Service.svc"));
}

} // namespace

QUrl CentreDescriptionAddress(const QString& scheme, const QString& host, int port)
{
    QUrl u;
    u.setScheme(scheme.trimmed().toLower());
    u.setHost(host.trimmed());
    // A port of 0 or less leaves the port out, so the scheme's default applies.
    if (port > 0)
        u.setPort(port);
    u.setPath(QStringLiteral("/Service.svc"));
    u.setQuery(QStringLiteral("wsdl"));
    return u;
}

// Walks the WSDL level by level, from definitions to service to port to address. Each loop ends at
// the closing tag of its own level, which is why an element of no interest must be skipped whole:
// otherwise its children would be read as if they belonged to that level.
ServiceDescription ReadServiceDescription(const QByteArray& wsdl)
{
    QXmlStreamReader x(wsdl);
    if (!x.readNextStartElement() || x.name() != u"definitions" || x.namespaceUri() != kWsdlNs)
        badDescription(QStringLiteral("is not a WSDL document"));
    ServiceDescription d;
    d.targetNamespace = x.attributes().value(QLatin1StringView("targetNamespace")).toString();
    bool service = false, port = false;
    while (x.readNextStartElement()) {
        if (x.namespaceUri() != kWsdlNs || x.name() != u"service" ||
            x.attributes().value(QLatin1StringView("name")) != u"Service") {
            net::SkipElement(x);
            continue;
        }
        service = true;
        while (x.readNextStartElement()) {
            if (x.namespaceUri() != kWsdlNs || x.name() != u"port" ||
                x.attributes().value(QLatin1StringView("name")) != u"BasicHttpBinding_IService") {
                net::SkipElement(x);
                continue;
            }
            port = true;
            while (x.readNextStartElement()) {
                // The first SOAP address wins. The skip after it runs for a matching element too,
                // to bring the reader to its end.
                if (x.namespaceUri() == kWsdlSoapNs && x.name() == u"address" &&
                    d.endpoint.isEmpty())
                    d.endpoint = QUrl(
                        x.attributes().value(QLatin1StringView("location")).toString().trimmed());
                net::SkipElement(x);
            }
        }
    }
    // Tested before the missing parts, because broken XML also ends the loops early and would
    // otherwise be reported as a missing service or port.
    if (x.hasError())
        badDescription(QStringLiteral("is not readable XML: %1").arg(x.errorString()));
    if (!service)
        badDescription(QStringLiteral("has no service \"Service\""));
    if (!port)
        badDescription(QStringLiteral("has no port \"BasicHttpBinding_IService\""));
    if (!d.endpoint.isValid() || d.endpoint.isEmpty())
        badDescription(QStringLiteral("gives no address for its port"));
    return d;
}

// A blank address falls back to the local default. m_http is built from m_settings, as settings
// has been moved from, so m_settings must be declared before m_http in the class.
CentreServiceClient::CentreServiceClient(bool useWsdl, const QString& address,
                                         CentreSettings settings)
    : m_address(address.trimmed().isEmpty() ? defaultAddress(useWsdl) : QUrl(address.trimmed())),
      m_useWsdl(useWsdl), m_settings(std::move(settings)), m_http(m_settings.http)
{
}

QUrl CentreServiceClient::endpoint()
{
    if (m_endpoint.isEmpty())
        bind();
    return m_endpoint;
}

void CentreServiceClient::bind()
{
    if (!m_useWsdl) {
        m_endpoint = m_address;
        return;
    }
    net::HttpRequest get;
    get.url = m_address;
    get.method = "GET";
    const net::HttpResponse r = m_http.send(get);
    if (!r.success())
        throw net::NetError(net::NetError::Kind::Status,
                            QStringLiteral("the centre's service description answered HTTP "
                                           "status %1")
                                .arg(r.status),
                            r.status);
    const ServiceDescription d = ReadServiceDescription(r.body);
    // The calls carry the branch's password: they go to the host, port and scheme the branch
    // settings name, at the path the description gives. A description naming another machine
    // (its own host name, or a forged one) cannot send the login elsewhere.
    QUrl endpoint = m_address;
    endpoint.setPath(d.endpoint.path());
    // Replaces the query of the configured address, which may be the one that asks for the WSDL;
    // left in place, it would go out with every call.
    endpoint.setQuery(d.endpoint.query());
    endpoint.setFragment(QString());
    // Only decides whether to log. An address with no port yields -1, so a default port written
    // out on one side counts as a difference.
    if (d.endpoint.host() != m_address.host() || d.endpoint.port() != m_address.port() ||
        d.endpoint.scheme() != m_address.scheme())
        qCInfo(lcCentre) << "the service description names" << d.endpoint.host()
                         << "; calling its path on" << m_address.host();
    if (m_settings.targetNamespaceFromDescription && !d.targetNamespace.isEmpty())
        m_settings.namespaces.target = d.targetNamespace;
    // Set last, so that an exception above leaves it empty and the next call binds again.
    m_endpoint = endpoint;
}

QByteArray CentreServiceClient::post(const QString& op, const QByteArray& envelope)
{
    // Must come before the action is put together, since bind() may replace the target namespace.
    // That namespace has to bring its own closing slash: "urn:x/" and New_Guys give
    // "urn:x/IService/New_Guys".
    if (m_endpoint.isEmpty())
        bind();
    return net::CallSoap(m_http, m_endpoint,
                         m_settings.namespaces.target + QStringLiteral("IService/") + op, envelope);
}

} // namespace tavrik::exchange::centre
