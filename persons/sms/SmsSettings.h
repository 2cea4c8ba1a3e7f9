#pragma once

// The SMS gateways' installation settings, section [Sms] of the settings file:
//   ServiceUrl         the web service's scheme and host (https://...)
//   ServiceNamespace   its target namespace URI (default "http://tempuri.org/")
//   GatewayUrl         the HTTP gateway's scheme and host (https://...)
//   SecondGatewayName  the GetWayName that selects the HTTP gateway
//   PasswordFile       the file holding the gateway password, readable by its owner only
//   AllowPlainHttp     1 lets http:// addresses through (test installations only)
//   TimeoutMs          the whole of one request, connecting to the last byte (default 10000)
// The account's user, sender line and gateway name are Options_SMS's, held by the process
// (app::Opt); the password is never read from that table, shown or logged.

#include "persons/sms/SmsWire.h"
#include "platform/station/IniFile.h"

namespace tavrik::persons::sms {

struct SmsJob;

SmsEndpoints ReadSmsEndpoints(const app::IniFile& ini);

// The password of the file at `path`: its first line, trimmed. Empty, with `why` set, when the
// path is empty, the file cannot be read, is larger than a password or others may read it.
QString ReadGatewayPassword(const QString& path, QString* why = nullptr);

// The settings a job copies, read on the GUI thread: the installation settings of `ini` (the
// addresses, the password file) and the held Options_SMS values (app::Opt).
SmsJob SmsJobOf(const app::IniFile& ini);
// The same with the process's settings file.
SmsJob SmsJobOfProcess();

} // namespace tavrik::persons::sms
