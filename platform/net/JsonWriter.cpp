/*
 * Builds JSON text directly as UTF-8 bytes. JsonString does the escaping, and arrays and member
 * names go through it as well. The object writer appends each member to one growing buffer that
 * starts with the opening brace; text() adds the closing brace to a copy, so members can still be
 * added afterwards.
 */
#include "platform/net/JsonWriter.h"

namespace tavrik::net {

namespace {

// Writes four hex digits, highest first: 0x1f becomes 001f after the backslash and u.
void appendEscape(QByteArray& out, char16_t u)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    out += hex[(u >> 12) & 0xf];
    out += hex[(u >> 8) & 0xf];
    out += hex[(u >> 4) & 0xf];
    out += hex[u & 0xf];
}

} // namespace

// Copies unescaped runs whole. For a"b the quote at index 1 flushes a, adds the escape and sets
// plainFrom to 2, and the last flush adds b. A null string gives a pair of quotes.
QByteArray JsonString(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2 + 2);
    out += '"';
    qsizetype plainFrom = 0;
    auto flush = [&](qsizetype to) {
        if (to > plainFrom)
            out += QStringView(s).mid(plainFrom, to - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        const char* esc = nullptr;
        bool unicodeEscape = false;
        switch (u) {
        case u'"':
            esc = "\\\"";
            break;
        case u'\\':
            esc = "\\\\";
            break;
        case u'\n':
            esc = "\\n";
            break;
        case u'\r':
            esc = "\\r";
            break;
        case u'\t':
            esc = "\\t";
            break;
        case u'\b':
            esc = "\\b";
            break;
        case u'\f':
            esc = "\\f";
            break;
        case 0x2028:
        case 0x2029:
            unicodeEscape = true;
            break;
        default:
            if (u < 0x20) {
                unicodeEscape = true;
            } else if (QChar::isHighSurrogate(u)) {
                if (i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
                    // Both halves stay in the current run; converted separately, they would not
                    // form one character.
                    ++i; // a whole pair: UTF-8 below
                    continue;
                }
                unicodeEscape = true;
            } else if (QChar::isLowSurrogate(u)) {
                unicodeEscape = true;
            }
            break;
        }
        if (!esc && !unicodeEscape)
            continue;
        flush(i);
        if (esc)
            out += esc;
        else
            appendEscape(out, u);
        plainFrom = i + 1;
    }
    flush(s.size());
    out += '"';
    return out;
}

QByteArray JsonStringArray(const QStringList& items)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += JsonString(items.at(i));
    }
    return out + ']';
}

// The buffer holds only the brace before the first member, so a size above 1 means a comma is due.
// Neither the value nor a repeated name is checked.
JsonObjectWriter& JsonObjectWriter::raw(const char* name, const QByteArray& json)
{
    if (m_out.size() > 1)
        m_out += ',';
    m_out += JsonString(QString::fromUtf8(name));
    m_out += ':';
    m_out += json;
    return *this;
}

} // namespace tavrik::net
