/*
 * Compares the upper-cased AppName with an edition name, itself given in upper case.
 */
#include "platform/station/StationValues.h"

namespace tavrik::app {

bool IsEdition(const char* edition)
{
    return AppName.toUpper() == QLatin1String(edition);
}

} // namespace tavrik::app
