#pragma once

#include "common/Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace tavrik::db {

// A typed value for a bound parameter.
class Value
{
public:
    enum class Type
    {
        Null,
        Text,
        Integer,
        Double,
        Currency,
        Quantity,
        Boolean,
        Date,
        DateTime,
        Bytes
    };

    Value() = default;
    Value(const QString& s) : m_type(Type::Text), m_v(s) {}
    Value(const char* s) : m_type(Type::Text), m_v(QString::fromUtf8(s)) {}
    Value(QStringView s) : m_type(Type::Text), m_v(s.toString()) {}
    Value(int n) : m_type(Type::Integer), m_v(qlonglong(n)) {}
    Value(long n) : m_type(Type::Integer), m_v(qlonglong(n)) {}
    Value(long long n) : m_type(Type::Integer), m_v(qlonglong(n)) {}
    Value(unsigned n) : m_type(Type::Integer), m_v(qlonglong(n)) {}
    Value(double d) : m_type(Type::Double), m_v(d) {}
    Value(bool b) : m_type(Type::Boolean), m_v(b) {}
    Value(tavrik::Currency c) : m_type(Type::Currency), m_v(QVariant::fromValue(c)) {}
    Value(tavrik::Quantity q) : m_type(Type::Quantity), m_v(QVariant::fromValue(q)) {}
    Value(const QDate& d)
        : m_type(d.isValid() ? Type::Date : Type::Null), m_nullType(Type::Date), m_v(d)
    {
    }
    Value(const QDateTime& d)
        : m_type(d.isValid() ? Type::DateTime : Type::Null), m_nullType(Type::DateTime), m_v(d)
    {
    }
    Value(const QByteArray& b) : m_type(Type::Bytes), m_v(b) {}
    // A null of a given type (PostgreSQL needs to know the type of a lone NULL).
    static Value null(Type t = Type::Null)
    {
        Value v;
        v.m_nullType = t;
        return v;
    }
    // From a variant of a result row, keeping its type.
    static Value fromVariant(const QVariant& v);

    Type type() const { return m_type; }
    Type nullType() const { return m_nullType; }
    bool isNull() const { return m_type == Type::Null; }
    const QVariant& variant() const { return m_v; }

private:
    Type m_type = Type::Null;
    Type m_nullType = Type::Null;
    QVariant m_v;
};

// Whether two names are the same without regard to case, as QStringView::compare with
// Qt::CaseInsensitive says, without its cost for the plain ASCII names of fields and parameters.
bool sameFoldedName(QStringView a, QStringView b);

// The field names of a result, found without regard to case (PostgreSQL folds them to lower
// case). Each name's folded hash is computed once, so a lookup allocates nothing.
class FieldNames
{
public:
    FieldNames() = default;
    explicit FieldNames(const QStringList& names);
    int size() const { return int(m_names.size()); }
    const QString& name(int i) const { return m_names[size_t(i)]; }
    // The position of `name`, or -1.
    int indexOf(QStringView name) const;
    static std::size_t foldedHash(QStringView name);

private:
    std::vector<QString> m_names;
    std::vector<std::size_t> m_hashes;
};

// A field of a result row, with conversions that read the same on both engines.
class Field
{
public:
    Field() = default;
    explicit Field(QVariant v) : m_v(std::move(v)) {}
    bool isNull() const { return m_v.isNull() || !m_v.isValid(); }
    const QVariant& variant() const { return m_v; }
    QString toString() const;
    int toInt() const { return int(toInt64()); }
    std::int64_t toInt64() const;
    double toDouble() const;
    bool toBool() const;
    tavrik::Currency toCurrency() const { return tavrik::Currency::fromVariant(m_v); }
    tavrik::Quantity toQuantity() const { return tavrik::Quantity::fromVariant(m_v); }
    QDate toDate() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

private:
    QVariant m_v;
};

// A text to bind where an empty one means none: empty binds as a typed NULL (a box left empty
// stores NULL, never ''). Trim first where spaces alone mean none too.
Value textOrNull(const QString& s);
// A field's text bound on as it came: NULL stays NULL, an empty text stays empty.
Value textOrNull(const Field& f);
// A field's whole number bound on as it came: NULL stays a typed NULL.
Value integerOrNull(const Field& f);

} // namespace tavrik::db
