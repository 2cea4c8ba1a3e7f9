#pragma once

// System routines of the start-up, the data modules and the counter. The platform pieces
// live in platform/win; this header gathers them under tavrik:: with the ones that talk to the
// user.

#include "platform/win/Beep.h"
#include "platform/win/HostInfo.h"
#include "platform/win/KeyboardLayout.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SingleInstance.h"
#include "platform/win/SystemFolders.h"
#include "platform/win/UrlCheck.h"

#include <QString>
#include <QVariant>

namespace tavrik {

using win::ActivateKeyboardLayout;
using win::GetComputerNameText;
using win::GetHostNameAndIP;
using win::GetWindowsDir;
using win::InstanceGuard;
using win::IsAnotherInstanceRunning;
using win::IsUrlReachable;
using win::LanguageLayoutName;
using win::MapWindowsPath;
using win::PersianLayoutName;
using win::PlayBeep;
using win::SystemError;

// The name of the start-up's single-instance lock.
inline const QString kInstanceName = QStringLiteral("TAVRIK");

namespace SystemTexts {
inline const QString ErrMsgfarsiKeyboard = QStringLiteral("ErrMsgfarsiKeyboard");
inline const QString RegistryReadError = QStringLiteral("اشکال در خواندن اطلاعات از رجيستري");
} // namespace SystemTexts

// Asks for the Persian keyboard layout (an information box "ErrMsgfarsiKeyboard" when it
// does not exist) and forces the process format settings.
void SetPersianLocale();

enum class RegistryValueKind : int
{
    Text = 0,
    DateTime = 1,
    Integer = 2,
    Boolean = 3,
    Float = 4
};

// Reads a value of the program's registry key into `value`: a missing key or value leaves it
// unchanged; a value that cannot be read as `kind` sets it to Null and shows
// "اشکال در خواندن اطلاعات از رجيستري".
void ReadAppRegistryValue(const QString& name, RegistryValueKind kind, QVariant& value);

} // namespace tavrik
