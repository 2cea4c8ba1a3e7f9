#pragma once

// Numbers as a person types them: Western digits, Persian digits (۰-۹) and Arabic-Indic
// digits (٠-٩), the Arabic decimal separator '٫' and thousands separator '٬' beside '.' and ','.
// Every number box reads its text through these routines.

#include "common/Money.h"

#include <QString>
#include <optional>

namespace tavrik {

// The text with Persian and Arabic-Indic digits as Western digits, '٫' as '.', '٬' as ',',
// direction marks removed and the ends trimmed. Other characters stay as they are.
QString NormalizeNumberText(QStringView text);

// True when c can be part of a typed number: a digit of the three kinds, a separator of
// either kind or a sign.
bool IsNumberTextChar(QChar c);

// A typed amount: optional sign, digits with thousands separators anywhere in the whole part,
// at most one decimal separator. Empty text, anything else, or a value out of range: nothing.
std::optional<Currency> ParseCurrencyText(QStringView text);
std::optional<Quantity> ParseQuantityText(QStringView text);
// A whole number (thousands separators allowed, no decimals).
std::optional<qint64> ParseIntegerText(QStringView text);

} // namespace tavrik
