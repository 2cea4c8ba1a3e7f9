/*
 * Turns number text in Western, Persian or Arabic-Indic digits into amounts, quantities and
 * integers. Each parser sends its text through westernNumber, which normalizes it and then accepts
 * or refuses its shape, so the conversion that follows meets Western digits and separators alone.
 * A refusal at either step comes back as an empty optional.
 */
#include "common/NumberText.h"

namespace tavrik {

namespace {

constexpr char16_t kPersianZero = u'\u06F0';
constexpr char16_t kArabicZero = u'\u0660';
constexpr char16_t kArabicDecimal = u'\u066B';
constexpr char16_t kArabicThousands = u'\u066C';

bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\u200E' || u == u'\u200F' || u == u'\u061C' ||
           (u >= u'\u202A' && u <= u'\u202E') || (u >= u'\u2066' && u <= u'\u2069');
}

// The Western form of a typed number when it has the shape of one, else nothing.
std::optional<QString> westernNumber(QStringView text, bool allowDecimals)
{
    const QString t = NormalizeNumberText(text);
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+')
        ++i;
    // A comma is accepted only before the decimal point, so "1,234.5" passes while "1.2,3" and a
    // second point are refused.
    bool anyDigit = false, inFraction = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
        } else if (c == u',' && !inFraction) {
            continue;
        } else if (c == u'.' && allowDecimals && !inFraction) {
            inFraction = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or separator such as "-" or "." gets this far without a digit and is refused
    // here.
    if (!anyDigit)
        return std::nullopt;
    return t;
}

} // namespace

QString NormalizeNumberText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Each digit set occupies ten consecutive code points, so the offset from its zero is the
        // digit's value.
        if (u >= kPersianZero && u <= kPersianZero + 9)
            out += QChar(u'0' + (u - kPersianZero));
        else if (u >= kArabicZero && u <= kArabicZero + 9)
            out += QChar(u'0' + (u - kArabicZero));
        else if (u == kArabicDecimal)
            out += u'.';
        else if (u == kArabicThousands)
            out += u',';
        else if (!isDirectionMark(c))
            out += c;
    }
    return out.trimmed();
}

bool IsNumberTextChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= kPersianZero && u <= kPersianZero + 9) ||
           (u >= kArabicZero && u <= kArabicZero + 9) || u == kArabicDecimal ||
           u == kArabicThousands || u == u'.' || u == u',' || u == u'-' || u == u'+';
}

std::optional<Currency> ParseCurrencyText(QStringView text)
{
    const auto t = westernNumber(text, true);
    return t ? Currency::parse(*t) : std::nullopt;
}

std::optional<Quantity> ParseQuantityText(QStringView text)
{
    const auto t = westernNumber(text, true);
    return t ? Quantity::parse(*t) : std::nullopt;
}

std::optional<qint64> ParseIntegerText(QStringView text)
{
    auto t = westernNumber(text, false);
    if (!t)
        return std::nullopt;
    // westernNumber leaves the commas in and toLongLong does not read them. The ok flag also
    // catches values past 64 bits.
    t->remove(u',');
    bool ok = false;
    const qint64 v = t->toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace tavrik
