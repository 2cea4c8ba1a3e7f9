/*
 * Sets up the Persian keyboard and formats, and reads single registry values into a variant whose
 * prior content serves as the caller's default. Both routines report problems in an information
 * box instead of returning a status.
 */
#include "common/SystemRoutines.h"

#include "common/Dialogs.h"
#include "common/FormatSettings.h"

namespace tavrik {

void SetPersianLocale()
{
    if (!ActivateKeyboardLayout(PersianLayoutName()))
        ShowInfoMessage(SystemTexts::ErrMsgfarsiKeyboard);
    // Runs even when the layout was not found, so the formats never depend on the keyboard.
    ApplyPersianFormatSettings();
}

void ReadAppRegistryValue(const QString& name, RegistryValueKind kind, QVariant& value)
{
    win::RegistryKey key;
    if (!win::RegistryKey::keyExists(win::kAppRegistryKey) ||
        !key.openKey(win::kAppRegistryKey, false) || !key.valueExists(name))
        return;
    try {
        switch (kind) {
        case RegistryValueKind::Text:
            value = key.readString(name);
            break;
        case RegistryValueKind::DateTime:
            value = key.readDateTime(name);
            break;
        case RegistryValueKind::Integer:
            value = key.readInteger(name);
            break;
        case RegistryValueKind::Boolean:
            value = key.readBool(name);
            break;
        case RegistryValueKind::Float:
            value = key.readFloat(name);
            break;
        }
    } catch (const win::RegistryError&) {
        // Null, unlike the untouched value of a missing entry, marks a failed read.
        value = QVariant::fromValue(nullptr);
        ShowInfoMessage(SystemTexts::RegistryReadError);
    }
}

} // namespace tavrik
