#pragma once

// The centre's installation settings, section [Centre] of the settings file:
//   Scheme                    "https" (the default) or "http"
//   AllowPlainHttp            1 lets http:// through (a test installation, a shop's own LAN)
//   CaCertificates            a PEM file of the authority that signed the centre's certificate,
//                             trusted beside the system's (a deployment's own)
//   TargetNamespace           the service's target namespace (default "http://tempuri.org/")
//   ContractNamespace         the data-contract namespace of the rows
//   NamespaceFromDescription  1 takes the target namespace from the service description
//   ConnectTimeoutMs, ReadTimeoutMs, DeadlineMs   the bounds of one call (10 s, 30 s, 120 s)
// The centre's host and port and the branch login are the branch's own settings.

#include "exchange/centre/CentreClient.h"
#include "platform/station/IniFile.h"

namespace tavrik::exchange::centre {

struct CentreInstallation
{
    QString scheme = QStringLiteral("https");
    CentreSettings client;
};

// Raises net::NetError when the certificate file is named but cannot be used.
CentreInstallation ReadCentreInstallation(const app::IniFile& ini);

} // namespace tavrik::exchange::centre
