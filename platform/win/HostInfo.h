#pragma once

#include "platform/win/SystemError.h"

#include <QString>

namespace tavrik::win {

// This computer's name; throws SystemError with the system's text when it cannot be read.
QString GetComputerNameText();

// The local host name as resolved and its address in dotted form (a non-loopback IPv4
// preferred). Both empty when the name cannot be read or resolved.
void GetHostNameAndIP(QString& HostName, QString& Address);

} // namespace tavrik::win
