// Exact amounts written the short way in tests: money("12.5"), qty("1.250"), rials(1000).
// A literal that does not parse is a fault of the test itself.
#pragma once

#include "common/Money.h"

#include <QString>
#include <cstdint>

namespace tavrik::test {

inline Currency money(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

inline Quantity qty(const char* text)
{
    return *Quantity::parse(QString::fromLatin1(text));
}

inline Currency rials(std::int64_t n)
{
    return Currency::fromRials(n);
}

} // namespace tavrik::test
