#include "common/MoneyText.h"

namespace tavrik {

QString MoneyText(Currency v)
{
    const std::int64_t whole = v.rounded(0, Rounding::HalfAwayFromZero).whole();
    // The magnitude as unsigned, so that the smallest amount has one too.
    const std::uint64_t magnitude =
        whole < 0 ? std::uint64_t(0) - std::uint64_t(whole) : std::uint64_t(whole);
    QString digits = QString::number(magnitude);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return whole < 0 ? u'-' + digits : digits;
}

QString MoneyTextRial(Currency v)
{
    return MoneyText(v) + QStringLiteral("ريال");
}

} // namespace tavrik
