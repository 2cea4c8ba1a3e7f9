/*
 * Keeps one process-wide settings object, built on first use and reset in place, so references
 * already handed out see the reset.
 */
#include "common/FormatSettings.h"

namespace tavrik {

namespace {
ProcessFormatSettings& settings()
{
    static ProcessFormatSettings s;
    return s;
}
} // namespace

const ProcessFormatSettings& processFormatSettings()
{
    return settings();
}

void ApplyPersianFormatSettings()
{
    settings() = ProcessFormatSettings();
}

} // namespace tavrik
