#pragma once

// The process format settings: what the program writes numbers and dates with. Forced to the
// Persian shop values by SetPersianLocale at start.

#include <QChar>
#include <QString>

namespace tavrik {

struct ProcessFormatSettings
{
    QString currencyString; // empty
    int currencyFormat = 3; // amount, space, currency string
    int currencyDecimals = 0;
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QString shortDateFormat = QStringLiteral("YYYY/MM/DD");
    QString timeAMString = QStringLiteral("پيش از ظهر");
    QString timePMString = QStringLiteral("بعد از ظهر");
};

const ProcessFormatSettings& processFormatSettings();
// Forces the values above (the defaults of the struct).
void ApplyPersianFormatSettings();

} // namespace tavrik
