#pragma once

// The middleware's settings file (the installation's own, tavrik.INI layout):
//   [Server]   Engine, DataFolder, Host, ServerPort, Database, Authentication, UserName,
//              Password: where the installation's databases are, as the program reads them
//   [Tax]      Secret: the shared secret of the installation's stations (the program's client
//              reads the same key)
//   [TaxMiddleware]
//              Listen        the address to listen on (default 127.0.0.1, loopback only)
//              Port          (default 8085)
//              Certificate, PrivateKey   PEM files: https instead of http
//              Upstream      "http" (the default) or "simulated" (a demo without the
//                            taxpayers' system)
//              UpstreamAddress, UpstreamToken, UpstreamCaCertificates
//              UpstreamDeadlineMs        (default 60000)

#include "platform/db/ConnectionSettings.h"
#include "tools/tax-middleware/TaxHttpServer.h"
#include "tools/tax-middleware/TaxUpstream.h"

namespace tavrik::app {
class IniFile;
}

namespace tavrik::taxmw {

struct MiddlewareSettings
{
    db::ConnectionSettings database;
    TaxServerSettings server;
    bool simulated = false;
    HttpUpstreamSettings upstream;
};

// Raises Error for a setting that cannot be used (a certificate that does not load, a bad
// address, no secret).
MiddlewareSettings ReadMiddlewareSettings(const app::IniFile& ini, const QString& folder);

} // namespace tavrik::taxmw
