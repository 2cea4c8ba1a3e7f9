#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <stdexcept>

namespace tavrik::db {

class DbError : public tavrik::Error
{
public:
    enum class Kind
    {
        ConnectionLost, // the engine went away; see outcomeUnknown()
        Syntax,
        UniqueViolation,     // constraint() names the key or index
        ForeignKeyViolation, // constraint() names the foreign key
        NotNullViolation,
        CheckViolation,
        OpenFailed, // could not connect / open the file
        Busy,       // lock timeout
        Other,
    };

    DbError(Kind kind, QString message, QString nativeCode = {}, QString constraint = {});

    Kind kind() const { return m_kind; }
    // The engine's code: an SQLSTATE on PostgreSQL, the extended result code on SQLite.
    const QString& nativeCode() const { return m_code; }
    const QString& constraint() const { return m_constraint; }
    // For ConnectionLost during a write: the statement may or may not have committed.
    bool outcomeUnknown() const { return m_outcomeUnknown; }
    void setOutcomeUnknown(bool u) { m_outcomeUnknown = u; }
    // Set when a lost connection was restored but the statement was not repeated.
    bool reconnected() const { return m_reconnected; }
    void setReconnected(bool r) { m_reconnected = r; }

    bool isDuplicate(const QString& constraintName) const;
    static QString kindName(Kind k);

private:
    Kind m_kind;
    QString m_code;
    QString m_constraint;
    bool m_outcomeUnknown = false;
    bool m_reconnected = false;
};

} // namespace tavrik::db
