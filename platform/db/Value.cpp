/*
 * Turns loosely typed QVariant data into typed Values, reads fields back as C++ types, and finds
 * column names without regard to case. The Field readers turn NULL into an empty or zero result,
 * so a caller that must tell NULL from 0 has to ask isNull or use the OrNull helpers, which keep
 * it as a typed NULL. FieldNames hashes its names once, so that a lookup compares text only where
 * the hashes agree.
 */
#include "platform/db/Value.h"

#include <QLocale>

namespace tavrik::db {

Value Value::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Value();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Value(v.toLongLong());
    case QMetaType::Double:
        return Value(v.toDouble());
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::QDate:
        return Value(v.toDate());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    case QMetaType::QByteArray:
        return Value(v.toByteArray());
    // Ids of custom types are assigned at run time and cannot be case labels, hence the
    // comparisons. Types not handled by then are kept as their text.
    default:
        if (v.typeId() == qMetaTypeId<tavrik::Currency>())
            return Value(v.value<tavrik::Currency>());
        if (v.typeId() == qMetaTypeId<tavrik::Quantity>())
            return Value(v.value<tavrik::Quantity>());
        return Value(v.toString());
    }
}

bool sameFoldedName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const qsizetype n = a.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // The ASCII case is settled without Qt. A mixed pair, such as 'k' and the Kelvin sign,
        // must go on to Qt's folding, which can find them equal.
        if (x < 0x80 && y < 0x80) {
            const auto lower = [](char16_t c) {
                return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            };
            if (lower(x) != lower(y))
                return false;
            continue;
        }
        // Past ASCII Qt folds whole code points: start from the pair this unit belongs to.
        const qsizetype from = i > 0 && a[i - 1].isHighSurrogate() ? i - 1 : i;
        return a.mid(from).compare(b.mid(from), Qt::CaseInsensitive) == 0;
    }
    return true;
}

FieldNames::FieldNames(const QStringList& names)
{
    m_names.reserve(size_t(names.size()));
    m_hashes.reserve(size_t(names.size()));
    for (const QString& n : names) {
        m_names.push_back(n);
        m_hashes.push_back(foldedHash(n));
    }
}

// Folds ASCII by hand and other characters one UTF-16 unit at a time, so "Price" and "PRICE" hash
// alike. The multiplication is meant to wrap, which is well defined for an unsigned type.
std::size_t FieldNames::foldedHash(QStringView name)
{
    std::size_t h = 14695981039346656037ull;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const char16_t f =
            u < 0x80 ? (u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toCaseFolded().unicode();
        h = (h ^ f) * 1099511628211ull;
    }
    return h;
}

// Equal hashes may still belong to different names, so the text is compared as well. When a name
// occurs twice, the first position wins.
int FieldNames::indexOf(QStringView name) const
{
    const std::size_t h = foldedHash(name);
    for (size_t i = 0; i < m_hashes.size(); ++i)
        if (m_hashes[i] == h && sameFoldedName(m_names[i], name))
            return int(i);
    return -1;
}

QString Field::toString() const
{
    if (isNull())
        return {};
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads as "0.3" and not
    // "0.30000000000000004".
    if (m_v.typeId() == QMetaType::Double)
        return QString::number(m_v.toDouble(), 'g', 15);
    return m_v.toString();
}

std::int64_t Field::toInt64() const
{
    if (isNull())
        return 0;
    switch (m_v.typeId()) {
    case QMetaType::Double:
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return std::int64_t(m_v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const QString s = m_v.toString().trimmed();
        const qlonglong n = s.toLongLong(&ok);
        if (ok)
            return n;
        // A decimal text ("12.0000" of a PostgreSQL numeric); any other text reads as 0.
        const auto c = tavrik::Currency::parse(s);
        return c ? c->whole() : 0;
    }
    default:
        return m_v.toLongLong();
    }
}

double Field::toDouble() const
{
    return isNull() ? 0.0 : m_v.toDouble();
}

bool Field::toBool() const
{
    if (isNull())
        return false;
    // Text is true only for these words, "t" being PostgreSQL's own form. The text "2" is
    // therefore false, while the number 2 is true.
    if (m_v.typeId() == QMetaType::QString) {
        const QString s = m_v.toString().trimmed().toLower();
        return s == u"1" || s == u"t" || s == u"true" || s == u"y" || s == u"yes";
    }
    return m_v.toLongLong() != 0 || m_v.toBool();
}

QDate Field::toDate() const
{
    if (isNull())
        return {};
    if (m_v.typeId() == QMetaType::QDate)
        return m_v.toDate();
    if (m_v.typeId() == QMetaType::QDateTime)
        return m_v.toDateTime().date();
    const QString s = m_v.toString().trimmed();
    // Ten characters cover the ISO date, so "2024-03-05 14:30:00" gives 2024-03-05. Text that is
    // no date gives an invalid QDate, not an error.
    return QDate::fromString(s.left(10), Qt::ISODate);
}

QDateTime Field::toDateTime() const
{
    if (isNull())
        return {};
    if (m_v.typeId() == QMetaType::QDateTime)
        return m_v.toDateTime();
    if (m_v.typeId() == QMetaType::QDate)
        return m_v.toDate().startOfDay();
    QString s = m_v.toString().trimmed();
    // Puts the ISO separator in place of the blank that databases write: "2024-03-05 14:30:00"
    // becomes "2024-03-05T14:30:00".
    if (s.size() > 10 && s[10] == u' ')
        s[10] = u'T';
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    // A bare date stands for the start of that day. Text that fails every form is returned as an
    // invalid QDateTime.
    if (!d.isValid() && s.size() == 10)
        d = QDate::fromString(s, Qt::ISODate).startOfDay();
    return d;
}

QByteArray Field::toBytes() const
{
    return isNull() ? QByteArray() : m_v.toByteArray();
}

// Empty text becomes NULL here, unlike in the Field overload, which keeps the empty text of a
// field that is not NULL.
Value textOrNull(const QString& s)
{
    return s.isEmpty() ? Value::null(Value::Type::Text) : Value(s);
}

Value textOrNull(const Field& f)
{
    return f.isNull() ? Value::null(Value::Type::Text) : Value(f.toString());
}

// Keeps NULL apart from 0, which toInt64 alone would merge. Text that is no number still becomes
// 0.
Value integerOrNull(const Field& f)
{
    return f.isNull() ? Value::null(Value::Type::Integer) : Value(qlonglong(f.toInt64()));
}

} // namespace tavrik::db
