/*
 * Builds a trigram text index on either engine and the SQL text a word search needs to use it.
 * createSearchIndex checks the names before they go into DDL, then takes one of two paths: on
 * PostgreSQL one index over the expression from searchText, on SQLite an FTS5 table, three
 * triggers that follow later changes and a first fill. trigramMatch turns the searched words into
 * the query for that FTS5 table.
 */
#include "platform/db/SearchIndex.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace tavrik::db {

namespace {

// Names are pasted into the DDL, where no parameter can be bound, so a dot, space or quote throws:
// "a.b" is refused.
void checkIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(s).hasMatch())
        throw DbError(DbError::Kind::Syntax,
                      QStringLiteral("%1 is not a plain name for a search index").arg(s));
}

// The letters of a word (a pair of surrogates is one letter, as the tokenizer reads it).
qsizetype letters(const QString& s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!s[i].isLowSurrogate())
            ++n;
    return n;
}

QString quotedPhrase(QString s)
{
    // FTS5 reads a doubled quote inside a phrase as one quote, and words such as OR inside the
    // quotes as plain text: a"b becomes "a""b".
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

} // namespace

QString searchText(const QStringList& expressions, bool postgres)
{
    QStringList parts;
    // Joining with || gives NULL as soon as one operand is NULL, so without COALESCE one empty
    // column would hide the text of the whole row.
    for (const QString& e : expressions)
        parts << QStringLiteral("COALESCE(%1, '')").arg(e);
    const QString joined = parts.join(QStringLiteral(" || ' ' || "));
    // LIKE on PostgreSQL minds case, so the pattern compared with this text must be in lower case
    // as well.
    return postgres ? QStringLiteral("LOWER(%1)").arg(joined) : joined;
}

// The spellings abc and abd of one word and xy of a second give ("abc" OR "abd"): xy has two
// letters and drops out. A word without spellings drops out too.
QString trigramMatch(const QList<QStringList>& spellingsOfWords)
{
    QStringList words;
    for (const QStringList& spellings : spellingsOfWords) {
        QStringList phrases;
        for (const QString& s : spellings)
            if (letters(s) >= 3)
                phrases << quotedPhrase(s);
        // A word has one length in every spelling; a short one the index cannot narrow.
        if (phrases.size() == spellings.size() && !phrases.isEmpty())
            words << u'(' + phrases.join(QStringLiteral(" OR ")) + u')';
    }
    return words.join(QStringLiteral(" AND "));
}

void createSearchIndex(Connection& c, const SearchIndexSpec& spec)
{
    checkIdentifier(spec.name);
    checkIdentifier(spec.table);
    checkIdentifier(spec.key);
    if (spec.columns.isEmpty())
        throw DbError(DbError::Kind::Syntax, QStringLiteral("a search index needs columns"));
    for (const QString& col : spec.columns)
        checkIdentifier(col);
    const QString cols = spec.columns.join(QStringLiteral(", "));
    if (c.isPostgreSQL()) {
        // pg_trgm is a trusted extension: the owner of the database may add it. It goes into
        // public, which no year's schema being dropped takes with it; where it was added
        // before, its operator class is named by the schema it lives in.
        c.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public"));
        const QString schema =
            Query::scalar(c, QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN "
                                            "pg_namespace n ON n.oid = e.extnamespace "
                                            "WHERE e.extname = 'pg_trgm'"))
                .toString();
        // The schema name comes from the catalogue but is pasted into DDL like the others.
        checkIdentifier(schema);
        c.execute(QStringLiteral("CREATE INDEX %1 ON %2 USING GIN ((%3) %4.gin_trgm_ops)")
                      .arg(spec.name, spec.table, searchText(spec.columns, true), schema));
        return;
    }
    const auto values = [&spec](const QString& row) {
        QStringList v;
        for (const QString& col : spec.columns)
            v << row + u'.' + col;
        return v.join(QStringLiteral(", "));
    };
    const QString n = spec.name;
    // The FTS5 table keeps no copy of the text, so a delete must hand it the old values exactly as
    // they were indexed, or their trigrams would stay behind.
    const QString deleteOld = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES "
                                             "('delete', old.%3, %4);")
                                  .arg(n, cols, spec.key, values(QStringLiteral("old")));
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.%3, %4);")
                                  .arg(n, cols, spec.key, values(QStringLiteral("new")));
    c.execute(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', "
                             "content_rowid='%4', tokenize='trigram')")
                  .arg(n, cols, spec.table, spec.key));
    c.execute(QStringLiteral("CREATE TRIGGER %1_ai AFTER INSERT ON %2 BEGIN %3 END")
                  .arg(n, spec.table, insertNew));
    c.execute(QStringLiteral("CREATE TRIGGER %1_ad AFTER DELETE ON %2 BEGIN %3 END")
                  .arg(n, spec.table, deleteOld));
    // The key is in the list because the index finds rows by it; the old entry goes out before the
    // new one comes in.
    c.execute(QStringLiteral("CREATE TRIGGER %1_au AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
                  .arg(n, spec.key, cols, spec.table, deleteOld, insertNew));
    // The triggers see only later changes; this indexes the rows already in the table.
    c.execute(QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(n));
}

} // namespace tavrik::db
