/*
 * Character-level tests and rewrites of short texts, none of which keeps state between calls. The
 * address and barcode checks edit the caller's string in place, and on failure leave it as it was.
 * The filter expression is built from the split words, and the scrambler carries a running key
 * from byte to byte.
 */
#include "common/TextRoutines.h"

namespace tavrik {

namespace {
// Narrower than QChar::isDigit, which also accepts Persian digits; the check digit arithmetic
// needs '0'..'9'.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

bool HasNonLatinText(QStringView Text)
{
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        const bool latin = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u' ' ||
                           u == u',' || u == u'.';
        if (!latin)
            return true;
    }
    return false;
}

bool IsNumericText(QStringView Text)
{
    if (Text.isEmpty())
        return false;
    int points = 0;
    for (QChar c : Text) {
        if (c == u'.') {
            if (++points > 1)
                return false;
        } else if (!isAsciiDigit(c) && c != u'-') {
            return false;
        }
    }
    return true;
}

bool NormalizeIPAddress(QString& Address)
{
    if (Address.size() != 15 || Address[3] != u'.' || Address[7] != u'.' || Address[11] != u'.')
        return false;
    QStringList groups;
    for (int i = 0; i < 4; ++i) {
        const QStringView g = QStringView(Address).sliced(i * 4, 3);
        if (!IsNumericText(g))
            continue; // padded with blanks: skipped
        bool ok = false;
        const int v = g.toInt(&ok);
        // IsNumericText also passes '-' and '.', so a group such as "1-2" is stopped here by the
        // failed conversion.
        if (!ok || v < 0 || v > 255)
            return false;
        groups << QString::number(v);
    }
    Address = groups.join(u'.');
    return true;
}

int Ean13CheckDigit(QStringView first12)
{
    int odd = 0, even = 0;
    for (int i = 0; i < 12; ++i) {
        const int d = first12[i].unicode() - u'0';
        if (i % 2 == 0)
            odd += d; // d1, d3, ... d11
        else
            even += d; // d2, d4, ... d12
    }
    // The sum is at most 3 x 54 + 54 = 216, so 1000 keeps the difference positive. For
    // 400638133393 it is 3 x 23 + 20 = 89, and 911 % 10 gives 1.
    return (1000 - (3 * even + odd)) % 10;
}

bool CheckEan13Digit(QString& Code, bool SetDigit)
{
    if (Code.size() < 13)
        return false;
    for (int i = 0; i < 12; ++i) {
        if (!isAsciiDigit(Code[i]))
            return false;
    }
    const QChar digit(u'0' + Ean13CheckDigit(QStringView(Code).first(12)));
    // Storing the digit first makes the comparison below true.
    if (SetDigit)
        Code[12] = digit;
    return Code[12] == digit;
}

QStringList FilterWords(QStringView Text)
{
    QStringList words;
    QString word;
    for (QChar c : Text) {
        if (c == u' ' || c == u'+' || c == u'-') {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it to push it.
    if (!word.isEmpty())
        words << word;
    return words;
}

QString WordsFilterExpression(QStringView Text, const QString& FieldName)
{
    QStringList terms;
    for (QString w : FilterWords(Text.trimmed())) {
        // Doubling keeps a quote inside the pattern literal: o'x gives LIKE '*o''x*'.
        w.replace(u'\'', QStringLiteral("''"));
        terms << FieldName + QStringLiteral(" LIKE '*") + w + QStringLiteral("*'");
    }
    return terms.join(QStringLiteral(" AND "));
}

void ScrambleText(const QByteArray& Text, QByteArray& Result, std::uint64_t StartKey,
                  std::uint64_t Multiplier, std::uint64_t Addend)
{
    Result.resize(Text.size());
    std::uint64_t key = StartKey;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const auto r = static_cast<std::uint8_t>(static_cast<std::uint8_t>(Text[i]) ^
                                                 static_cast<std::uint8_t>(key >> 8));
        Result[i] = static_cast<char>(r);
        // The key takes in the result byte, not the text byte, so each step depends on the output
        // so far.
        key = (r + key) * Multiplier + Addend; // wraps modulo 2^64
    }
}

QByteArray ScrambleText(const QByteArray& Text, std::uint64_t StartKey, std::uint64_t Multiplier,
                        std::uint64_t Addend)
{
    QByteArray r;
    ScrambleText(Text, r, StartKey, Multiplier, Addend);
    return r;
}

} // namespace tavrik
