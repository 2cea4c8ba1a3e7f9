/*
 * Carries a database failure as a kind together with the engine's own code and the constraint's
 * name, so that callers can branch on it without parsing the message.
 */
#include "platform/db/DbError.h"

namespace tavrik::db {

DbError::DbError(Kind kind, QString message, QString nativeCode, QString constraint)
    : tavrik::Error(std::move(message)), m_kind(kind), m_code(std::move(nativeCode)),
      m_constraint(std::move(constraint))
{
}

// The kind is tested as well, so a foreign key failure is not taken for a duplicate. Case is
// ignored because PostgreSQL reports unquoted names folded to lower case.
bool DbError::isDuplicate(const QString& constraintName) const
{
    return m_kind == Kind::UniqueViolation &&
           m_constraint.compare(constraintName, Qt::CaseInsensitive) == 0;
}

QString DbError::kindName(Kind k)
{
    switch (k) {
    case Kind::ConnectionLost:
        return QStringLiteral("connection lost");
    case Kind::Syntax:
        return QStringLiteral("syntax error");
    case Kind::UniqueViolation:
        return QStringLiteral("unique violation");
    case Kind::ForeignKeyViolation:
        return QStringLiteral("foreign-key violation");
    case Kind::NotNullViolation:
        return QStringLiteral("not-null violation");
    case Kind::CheckViolation:
        return QStringLiteral("check violation");
    case Kind::OpenFailed:
        return QStringLiteral("cannot open");
    case Kind::Busy:
        return QStringLiteral("busy");
    case Kind::Other:
        return QStringLiteral("error");
    }
    // The switch has no default, which lets a compiler warn when a new Kind is left out; only a
    // value outside the enum gets here.
    return {};
}

} // namespace tavrik::db
