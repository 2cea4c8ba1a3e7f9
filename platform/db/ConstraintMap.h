#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace tavrik::db {

// Names of keys, indexes and foreign keys as the schema declares them, so that a violation
// reports the same name on both engines. PostgreSQL names the constraint itself (folded to
// lower case); SQLite names only the table and columns, which this map turns into the name.
class ConstraintMap
{
public:
    // Every constraint name the schema steps declare, to restore their case.
    static void declare(const QString& name);
    static QString canonical(const QString& anyCase);
    // The names declared so far, for a process that uses a schema another process installed.
    static QStringList declaredNames();
    // Scans declarations in DDL text (CONSTRAINT x, INDEX x) and declares them.
    static void declareFromDdl(const QString& ddl);

    // Reads the tables of every database attached to the SQLite connection.
    void load(sqlite3* db);
    // "UNIQUE constraint failed: Unit1.Code, Unit1.Name" -> "PK_Unit1".
    QString uniqueName(const QString& sqliteMessage) const;
    // The foreign key a failing statement on `table` most likely hit: the only one of the
    // table (or the only one pointing at it, for a delete); empty when ambiguous.
    QString foreignKeyName(const QString& sql) const;

private:
    QHash<QString, QString> m_unique;        // "table|col,col" -> name
    QHash<QString, QStringList> m_childFks;  // table -> fk names declared on it
    QHash<QString, QStringList> m_parentFks; // table -> fk names pointing at it
};

} // namespace tavrik::db
