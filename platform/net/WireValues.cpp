/*
 * Parses a peer's integer strictly, giving nothing for empty, malformed or out-of-range text.
 */
#include "platform/net/WireValues.h"

namespace tavrik::net {

std::optional<qint64> WireInt64(QStringView text)
{
    const QStringView t = text.trimmed();
    // The longest value without extra zeros, -9223372036854775808, has 20 characters.
    if (t.isEmpty() || t.size() > 20)
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // Only ASCII digits pass, and a sign only in front of something.
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && t.size() > 1 && (c == u'-' || c == u'+')))
            return std::nullopt;
    }
    bool ok = false;
    // Catches overflow, such as 9223372036854775808.
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace tavrik::net
