#pragma once

// JSON written by hand, members in the order the caller adds them: gateways that read their
// requests by position (or sign them) need an exact order, and QJsonObject sorts its members.
// Strings are UTF-8 with the escapes JSON requires (quote, backslash, every control character),
// plus U+2028 and U+2029 (which break a gateway that evaluates JSON as script) and unpaired
// surrogates (which UTF-8 cannot carry) as \u escapes; "/" and the rest stay as they are.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavrik::net {

QByteArray JsonString(const QString& s);
QByteArray JsonStringArray(const QStringList& items);

class JsonObjectWriter
{
public:
    JsonObjectWriter& string(const char* name, const QString& value)
    {
        return raw(name, JsonString(value));
    }
    JsonObjectWriter& strings(const char* name, const QStringList& values)
    {
        return raw(name, JsonStringArray(values));
    }
    JsonObjectWriter& integer(const char* name, qint64 value)
    {
        return raw(name, QByteArray::number(value));
    }
    JsonObjectWriter& boolean(const char* name, bool value)
    {
        return raw(name, value ? QByteArray("true") : QByteArray("false"));
    }
    // `json` is written as it is: a value this writer or another made.
    JsonObjectWriter& raw(const char* name, const QByteArray& json);
    QByteArray text() const { return m_out + '}'; }

private:
    QByteArray m_out = "{";
};

} // namespace tavrik::net
