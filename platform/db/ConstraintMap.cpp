/*
 * Recovers constraint names for SQLite violations by parsing the CREATE statements that each
 * attached database keeps in sqlite_master. Spellings enter a process-wide registry guarded by a
 * mutex, through declare or declareFromDdl, and load asks that registry for the case of each name
 * it stores. Declarations therefore have to come before load if they are to shape its result. The
 * two lookups then only read the hashes load filled; these belong to the instance and have no lock
 * of their own.
 */
#include "platform/db/ConstraintMap.h"

#include <QMutex>
#include <QRegularExpression>
#include <sqlite3.h>

namespace tavrik::db {

namespace {
QMutex& declMutex()
{
    static QMutex m;
    return m;
}
// Maps the lower-cased name to the spelling last declared. It hands out a bare reference, so a
// caller must hold declMutex for as long as it uses the hash.
QHash<QString, QString>& declared()
{
    static QHash<QString, QString> h;
    return h;
}

// Gives a column list one comparable form: "Code COLLATE NOCASE, Name DESC" becomes "code,name".
// The trim has to come before the cut at the first space, or " Name" would yield an empty column.
QString normCols(const QString& cols)
{
    QStringList out;
    for (QString c : cols.split(u',')) {
        c = c.trimmed();
        c = c.section(u' ', 0, 0); // drop ASC/DESC/COLLATE
        out << c.toLower();
    }
    return out.join(u',');
}

// Returns each row as one string with its fields joined by the control character 0x1F, since the
// SQL text being read holds commas, spaces and line breaks itself. A statement that cannot be
// prepared gives an empty list, the same as one without rows.
QStringList rows(sqlite3* db, const QByteArray& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cols;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out << cols.join(QChar(0x1f));
    }
    sqlite3_finalize(st);
    return out;
}
} // namespace

void ConstraintMap::declare(const QString& name)
{
    QMutexLocker l(&declMutex());
    declared().insert(name.toLower(), name);
}

QStringList ConstraintMap::declaredNames()
{
    QMutexLocker l(&declMutex());
    return declared().values();
}

QString ConstraintMap::canonical(const QString& anyCase)
{
    QMutexLocker l(&declMutex());
    return declared().value(anyCase.toLower(), anyCase);
}

// The optional IF NOT EXISTS part keeps "IF" from being taken as the name: "CREATE INDEX IF NOT
// EXISTS IX_A ON ..." declares IX_A. The lock is taken inside declare for each name, so holding
// declMutex around this loop would deadlock.
void ConstraintMap::declareFromDdl(const QString& ddl)
{
    static const QRegularExpression rx(
        QStringLiteral(
            "\\b(?:CONSTRAINT|INDEX)\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = rx.globalMatch(ddl);
    while (it.hasNext())
        declare(it.next().captured(1));
}

void ConstraintMap::load(sqlite3* db)
{
    // The foreign key lists are appended to below, so loading again without clearing would list a
    // key twice and make foreignKeyName treat it as ambiguous.
    m_unique.clear();
    m_childFks.clear();
    m_parentFks.clear();
    static const QRegularExpression named(
        QStringLiteral(
            "CONSTRAINT\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+(PRIMARY\\s+KEY|UNIQUE)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fk(
        QStringLiteral("CONSTRAINT\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+FOREIGN\\s+KEY\\s*\\([^)]*\\)\\s*"
                       "REFERENCES\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression idx(
        QStringLiteral("CREATE\\s+UNIQUE\\s+INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([A-Za-z_][A-Za-"
                       "z0-9_]*)\\s+ON\\s+"
                       "([A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);

    const QStringList dbs = rows(db, "PRAGMA database_list");
    for (const QString& d : dbs) {
        const QString schema = d.split(QChar(0x1f)).value(1);
        // Indexes that SQLite creates by itself for PRIMARY KEY and UNIQUE have no SQL text and
        // drop out here; the names of those constraints come from the text of their table.
        const QStringList objs =
            rows(db, ("SELECT type, tbl_name, sql FROM \"" + schema.toUtf8() +
                      "\".sqlite_master WHERE sql IS NOT NULL AND type IN ('table','index')"));
        for (const QString& o : objs) {
            const QStringList f = o.split(QChar(0x1f));
            const QString table = f.value(1).toLower();
            const QString sql = f.value(2);
            if (f.value(0) == u"table") {
                auto it = named.globalMatch(sql);
                while (it.hasNext()) {
                    auto m = it.next();
                    // On table Unit1, "CONSTRAINT PK_Unit1 PRIMARY KEY (Code, Name)" is stored as
                    // "unit1|code,name" -> PK_Unit1, the key that uniqueName rebuilds from a
                    // message.
                    m_unique.insert(table + u'|' + normCols(m.captured(3)),
                                    canonical(m.captured(1)));
                }
                auto jt = fk.globalMatch(sql);
                while (jt.hasNext()) {
                    auto m = jt.next();
                    const QString name = canonical(m.captured(1));
                    m_childFks[table] << name;
                    // Only the part after the last dot counts, so a reference to a qualified table
                    // is filed under the bare table name that foreignKeyName looks up.
                    m_parentFks[m.captured(2).section(u'.', -1).toLower()] << name;
                }
            } else {
                // An index that is not unique does not match the pattern and is passed over.
                auto m = idx.match(sql);
                if (m.hasMatch())
                    m_unique.insert(m.captured(2).toLower() + u'|' + normCols(m.captured(3)),
                                    canonical(m.captured(1)));
            }
        }
    }
}

QString ConstraintMap::uniqueName(const QString& msg) const
{
    // "UNIQUE constraint failed: Unit1.Code, Unit1.Name (19)"
    const qsizetype p = msg.indexOf(u':');
    if (p < 0)
        return {};
    // For the message above, cutting at the bracket leaves "Unit1.Code, Unit1.Name", and the loop
    // turns that into the key "unit1|code,name". The order of the columns is part of the key; a
    // combination that load did not store gives an empty name.
    QString rest = msg.mid(p + 1).trimmed();
    rest = rest.section(u'(', 0, 0).trimmed();
    QString table;
    QStringList cols;
    for (const QString& part : rest.split(u',')) {
        const QString t = part.trimmed();
        table = t.section(u'.', 0, 0).toLower();
        cols << t.section(u'.', 1).toLower();
    }
    return m_unique.value(table + u'|' + cols.join(u','));
}

// SQLite's foreign key message names neither table nor key, so the name is inferred from the
// statement's target. An insert is judged by the keys its table declares, a delete by the keys
// pointing at the table, and an update by both lists together, as it can break either side. With
// two candidates the answer is empty rather than a guess.
QString ConstraintMap::foreignKeyName(const QString& sql) const
{
    static const QRegularExpression target(
        QStringLiteral("^\\s*(INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM)\\s+"
                       "(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = target.match(sql);
    if (!m.hasMatch())
        return {};
    const QString table = m.captured(2).toLower();
    const bool isDelete = m.captured(1).startsWith(u'D', Qt::CaseInsensitive);
    const QStringList& c = isDelete ? m_parentFks.value(table) : m_childFks.value(table);
    if (!isDelete && m.captured(1).startsWith(u'U', Qt::CaseInsensitive)) {
        QStringList both = m_childFks.value(table) + m_parentFks.value(table);
        return both.size() == 1 ? both.first() : QString();
    }
    return c.size() == 1 ? c.first() : QString();
}

} // namespace tavrik::db
