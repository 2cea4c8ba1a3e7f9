/*
 * Turns the members of the centre's messages into wire text and back. The writing visitor of the
 * header calls the WireText overload for a member's C++ type, and the reading one calls the
 * matching ReadWire with the element's text and the member's width. A ReadWire that answers false
 * leaves its output untouched, and the reader then raises the error through invalidValue. Decimal
 * and DateTime keep the text they were read from, so they are written back as they came.
 */
#include "exchange/centre/CentreXml.h"

#include "platform/net/WireValues.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tavrik::exchange::centre {

// ---- values ---------------------------------------------------------------------------------

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    // Digits are needed on at least one side of the point: "5." and ".5" match, "." and "1e3" do
    // not.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QStringView t = text.trimmed();
    if (t.isEmpty() || t.size() > 64 || !re.match(t).hasMatch())
        return std::nullopt;
    // The text is kept as written apart from outer spaces, so "1.50" and "1.5" are two different
    // values to operator==.
    return Decimal(t.toString());
}

std::optional<DateTime> DateTime::fromText(QStringView text)
{
    static const QRegularExpression re(
        QStringLiteral("^(-?[0-9]{4,})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                       "(\\.[0-9]+)?(Z|[+-][0-9]{2}:[0-9]{2})?$"));
    const QStringView t = text.trimmed();
    if (t.size() > 64)
        return std::nullopt;
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // The fraction of a second and the offset are checked by the pattern but not stored:
    // "2024-03-01T12:30:05.75Z" gives 12:30:05, and text() still holds the whole.
    const QDate d(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    int hour = m.capturedView(4).toInt();
    const int minute = m.capturedView(5).toInt(), second = m.capturedView(6).toInt();
    // 24:00:00 is the end of the day; it keeps its date as written.
    if (hour == 24 && minute == 0 && second == 0)
        hour = 0;
    const QTime tm(hour, minute, second);
    // The pattern checks digits only; a 30 February or a 24:30:00 is caught here.
    if (!d.isValid() || !tm.isValid())
        return std::nullopt;
    DateTime r;
    r.m_text = t.toString();
    r.m_date = d;
    r.m_time = tm;
    return r;
}

DateTime DateTime::fromLocal(QDate date, QTime time)
{
    DateTime r;
    r.m_date = date;
    r.m_time = time;
    r.m_text = date.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
    return r;
}

// ---- text forms -----------------------------------------------------------------------------

QString WireText(const QString& v)
{
    return v;
}
QString WireText(qint32 v)
{
    return QString::number(v);
}
QString WireText(qint16 v)
{
    return QString::number(v);
}
QString WireText(qint64 v)
{
    return QString::number(v);
}
QString WireText(quint8 v)
{
    return QString::number(v);
}
QString WireText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
// The shortest digits that read back as the same double are written, so 0.1 travels as "0.1".
QString WireText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
QString WireText(const Decimal& v)
{
    return v.text();
}
QString WireText(const DateTime& v)
{
    return v.text();
}

namespace {

// The range is compared in 64 bits before narrowing, so 300 or -1 for a quint8 is refused instead
// of wrapping to another number.
template <class T> bool readInteger(QStringView text, T& out)
{
    const std::optional<qint64> v = net::WireInt64(text);
    if (!v || *v < qint64(std::numeric_limits<T>::min()) ||
        *v > qint64(std::numeric_limits<T>::max()))
        return false;
    out = T(*v);
    return true;
}

} // namespace

// A width of 0 or less means the member has none of its own, and kMaxTextChars applies. Text is
// not trimmed, so its spaces count towards the width.
bool ReadWire(QStringView text, QString& out, int width)
{
    if (text.size() > (width > 0 ? width : kMaxTextChars))
        return false;
    out = text.toString();
    return true;
}
bool ReadWire(QStringView text, qint32& out, int)
{
    return readInteger(text, out);
}
bool ReadWire(QStringView text, qint16& out, int)
{
    return readInteger(text, out);
}
bool ReadWire(QStringView text, qint64& out, int)
{
    return readInteger(text, out);
}
bool ReadWire(QStringView text, quint8& out, int)
{
    return readInteger(text, out);
}
bool ReadWire(QStringView text, bool& out, int)
{
    const QStringView t = text.trimmed();
    if (t == u"true" || t == u"1")
        out = true;
    else if (t == u"false" || t == u"0")
        out = false;
    else
        return false;
    return true;
}
bool ReadWire(QStringView text, double& out, int)
{
    static const QRegularExpression re(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]{1,4})?$"));
    const QStringView t = text.trimmed();
    if (t.size() > 64 || !re.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "1e999" passes the pattern but has no finite double, so it is refused here.
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}
bool ReadWire(QStringView text, Decimal& out, int)
{
    const std::optional<Decimal> d = Decimal::fromText(text);
    if (!d)
        return false;
    out = *d;
    return true;
}
bool ReadWire(QStringView text, DateTime& out, int)
{
    const std::optional<DateTime> d = DateTime::fromText(text);
    if (!d)
        return false;
    out = *d;
    return true;
}

namespace detail {

void invalidValue(const char* record, const char* member, const char* why)
{
    throw net::NetError(
        net::NetError::Kind::Malformed,
        QStringLiteral("the centre's answer is not valid: %1.%2 %3")
            .arg(QLatin1StringView(record), QLatin1StringView(member), QLatin1StringView(why)));
}

// A missing attribute reads as an empty text and so counts as not nil.
bool isNil(const QXmlStreamReader& x)
{
    const QStringView nil =
        x.attributes().value(net::kXmlSchemaInstanceNs, QLatin1StringView("nil"));
    return nil == u"true" || nil == u"1";
}

} // namespace detail

} // namespace tavrik::exchange::centre
