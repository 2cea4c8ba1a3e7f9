/*
 * Formats an amount for the drivers, putting the process's decimal separator in place of the dot:
 * with a comma, 1500.5 becomes "1500,5".
 */
#include "devices/terminals/TerminalPayment.h"

#include "common/FormatSettings.h"

namespace tavrik::devices {

QString TerminalAmountText(Currency amount)
{
    QString text = amount.toString();
    const QChar sep = processFormatSettings().decimalSeparator;
    if (sep != u'.')
        text.replace(u'.', sep);
    return text;
}

} // namespace tavrik::devices
