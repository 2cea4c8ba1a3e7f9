/*
 * Lays the [Centre] section of the settings file over the defaults already held in
 * CentreInstallation. A blank text or an unusable time-out leaves its default in place, while the
 * two switches are assigned every time, so a missing one means off.
 */
#include "exchange/centre/CentreSettings.h"

namespace tavrik::exchange::centre {

namespace {

bool isOn(const QString& v)
{
    const QString t = v.trimmed().toLower();
    return t == u"1" || t == u"true" || t == u"yes";
}

// Zero, a negative number or text such as "10s" gives the fallback; larger values are capped at
// 600000 ms, so 900000 becomes ten minutes.
int bound(const app::IniFile& ini, const QString& key, int fallback)
{
    bool ok = false;
    const int v = ini.value(QStringLiteral("Centre"), key).trimmed().toInt(&ok);
    return ok && v > 0 ? std::min(v, 600000) : fallback;
}

} // namespace

CentreInstallation ReadCentreInstallation(const app::IniFile& ini)
{
    const QString s = QStringLiteral("Centre");
    CentreInstallation c;
    const QString scheme = ini.value(s, QStringLiteral("Scheme")).trimmed().toLower();
    if (!scheme.isEmpty())
        c.scheme = scheme;
    // A reference into c, so each time-out's fallback below is the default it already holds.
    net::HttpOptions& http = c.client.http;
    http.allowPlainHttp = isOn(ini.value(s, QStringLiteral("AllowPlainHttp")));
    http.connectTimeoutMs = bound(ini, QStringLiteral("ConnectTimeoutMs"), http.connectTimeoutMs);
    http.readTimeoutMs = bound(ini, QStringLiteral("ReadTimeoutMs"), http.readTimeoutMs);
    http.deadlineMs = bound(ini, QStringLiteral("DeadlineMs"), http.deadlineMs);
    const QString ca = ini.value(s, QStringLiteral("CaCertificates")).trimmed();
    // The file is read only when named, and an unusable one raises here, before any client is made
    // from these settings.
    if (!ca.isEmpty())
        http.extraCaCertificates = net::ReadCaCertificates(ca);
    const QString target = ini.value(s, QStringLiteral("TargetNamespace")).trimmed();
    if (!target.isEmpty())
        c.client.namespaces.target = target;
    const QString contract = ini.value(s, QStringLiteral("ContractNamespace")).trimmed();
    if (!contract.isEmpty())
        c.client.namespaces.contract = contract;
    c.client.targetNamespaceFromDescription =
        isOn(ini.value(s, QStringLiteral("NamespaceFromDescription")));
    return c;
}

} // namespace tavrik::exchange::centre
