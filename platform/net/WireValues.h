#pragma once

// Values read from a peer's text without a double in between.

#include <QString>
#include <optional>

namespace tavrik::net {

// A whole decimal number of 64 bits ("+" or "-" allowed, spaces around ignored), else nothing.
std::optional<qint64> WireInt64(QStringView text);

} // namespace tavrik::net
