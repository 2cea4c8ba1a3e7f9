#pragma once

// The values of the centre's messages: a member that knows whether it was assigned, the decimal
// text and the date-time of the wire, and the C++ type behind each wire type of the table.

#include "common/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

namespace tavrik::exchange::centre {

// A member of a message or row: a value and whether it was assigned (written) or received
// (read). An absent member reads as its zero value and is not written.
template <class T> class Member
{
public:
    Member() = default;
    Member(const T& v) : m_value(v), m_present(true) {} // NOLINT: assignment-like by design
    Member& operator=(const T& v)
    {
        m_value = v;
        m_present = true;
        return *this;
    }
    bool present() const { return m_present; }
    const T& value() const { return m_value; }
    // The value to fill in place; the member counts as assigned from now on.
    T& assign()
    {
        m_present = true;
        return m_value;
    }
    void reset()
    {
        m_value = T();
        m_present = false;
    }

private:
    T m_value{};
    bool m_present = false;
};

// An xs:decimal as the text that travels: an optional sign, digits, and a fraction after "."
// (no grouping, no exponent). Made from an amount it is the amount's canonical text, without
// trailing zeros.
class Decimal
{
public:
    Decimal() : m_text(QStringLiteral("0")) {}
    static std::optional<Decimal> fromText(QStringView text);
    static Decimal from(Currency c) { return Decimal(c.toString()); }
    static Decimal from(Quantity q) { return Decimal(q.toString()); }
    const QString& text() const { return m_text; }
    // The amount, when it fits a currency of four decimals (more decimals are rounded).
    std::optional<Currency> toCurrency() const { return Currency::parse(m_text); }
    bool operator==(const Decimal& o) const { return m_text == o.m_text; }

private:
    explicit Decimal(QString t) : m_text(std::move(t)) {}
    QString m_text;
};

// An xs:dateTime as received: its date and time as written, whatever offset follows them (the
// branch uses the date part as the centre wrote it, never shifted into another zone).
class DateTime
{
public:
    DateTime() = default;
    static std::optional<DateTime> fromText(QStringView text);
    static DateTime fromLocal(QDate date, QTime time = QTime(0, 0));
    const QString& text() const { return m_text; }
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    bool operator==(const DateTime& o) const { return m_text == o.m_text; }

private:
    QString m_text;
    QDate m_date;
    QTime m_time;
};

// The C++ type of each wire type the table names.
namespace wire {
using String = QString;
using Int = qint32;
using Short = qint16;
using Long = qint64;
using UnsignedByte = quint8;
using Boolean = bool;
using Double = double;
using Decimal = centre::Decimal;
using DateTime = centre::DateTime;
} // namespace wire

// Whether a member's element may carry xsi:nil (a nil element reads as absent either way).
enum class Nillable
{
    NotNil,
    Nil
};

} // namespace tavrik::exchange::centre
