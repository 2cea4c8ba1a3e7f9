#pragma once

// The one display of amounts in the program's lists, boxes and footers.

#include "common/Money.h"

#include <QString>

namespace tavrik {

// Whole rials (halves away from zero) with thousands separators: "1,450,000", "-500".
QString MoneyText(Currency v);

// MoneyText followed by the currency word, as money boxes and sums show them: the display
// format "###,###.ريال" puts the word right after the digits ("405,000ريال").
QString MoneyTextRial(Currency v);

} // namespace tavrik
