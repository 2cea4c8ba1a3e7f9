/*
 * Turns numbers, codes and names into SQL text that can stand in a statement as it is. The
 * factories store a built string, while a fragment made from a literal keeps only its pointer;
 * text() gives either one as a string, and operator+ joins through it.
 */
#include "platform/db/SqlFragment.h"
#include "platform/db/DbError.h"

#include <QRegularExpression>

namespace tavrik::db {

SqlFragment SqlFragment::number(std::int64_t n)
{
    return {Built{}, QString::number(n)};
}

SqlFragment SqlFragment::numberList(const QList<std::int64_t>& ns)
{
    // IN () is a syntax error on PostgreSQL, while IN (NULL) is valid and matches no row.
    if (ns.isEmpty())
        return {Built{}, QStringLiteral("NULL")};
    QStringList parts;
    parts.reserve(ns.size());
    for (auto n : ns)
        parts << QString::number(n);
    return {Built{}, parts.join(u',')};
}

SqlFragment SqlFragment::numberList(std::initializer_list<std::int64_t> ns)
{
    return numberList(QList<std::int64_t>(ns));
}

SqlFragment SqlFragment::quotedList(const QStringList& codes)
{
    if (codes.isEmpty())
        return {Built{}, QStringLiteral("NULL")};
    QStringList parts;
    for (QString c : codes) {
        c.replace(u'\'', QStringLiteral("''"));
        c.remove(QChar(0));
        parts << u'\'' + c + u'\'';
    }
    return {Built{}, parts.join(u',')};
}

SqlFragment SqlFragment::identifier(const QString& name)
{
    // At most one dot is taken, for a schema and its table: a.b passes, a.b.c throws.
    static const QRegularExpression ok(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!ok.match(name).hasMatch())
        throw DbError(DbError::Kind::Syntax, QStringLiteral("not a valid SQL name: %1").arg(name));
    return {Built{}, name};
}

SqlFragment SqlFragment::operator+(const SqlFragment& o) const
{
    // No space is put between the two, so the pieces must bring their own.
    return {Built{}, text() + o.text()};
}

QString SqlFragment::text() const
{
    if (m_isBuilt)
        return m_built;
    return m_lit ? QString::fromUtf8(m_lit) : QString();
}

} // namespace tavrik::db
