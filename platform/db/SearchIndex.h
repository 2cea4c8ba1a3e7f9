#pragma once

// A trigram index over the text columns of one table, kept by the engine, so that a word
// search (`LIKE '%word%'` over the columns) reads only the rows that can hold the word.
// SQLite: an FTS5 table of the trigram tokenizer with the table as its external content, kept
// by triggers; its rowid is the table's integer key. PostgreSQL: a GIN index of pg_trgm on
// searchText() of the columns, which serves the LIKE itself.
//
// The index only narrows the rows; the LIKE still decides, so a search reads the same rows
// with or without it. Words shorter than three letters cannot use it.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace tavrik::db {

struct SearchIndexSpec
{
    QString name;        // the FTS5 table (SQLite) or the index (PostgreSQL)
    QString table;       // the indexed table
    QString key;         // its integer key column (the rowid on SQLite)
    QStringList columns; // its text columns, in the order the search joins them
};

// Makes the index and fills it from the table's rows (in a schema step). Names must be plain
// identifiers; throws DbError otherwise or when the engine refuses.
void createSearchIndex(Connection& c, const SearchIndexSpec& spec);

// The text a search reads: the expressions joined by a space, a NULL as empty, and on
// PostgreSQL folded to lower case. A PostgreSQL index is used only when the search's text is
// this same expression over the same columns.
QString searchText(const QStringList& expressions, bool postgres);

// The FTS5 query (a bound value) a row holding every word in some spelling must match:
// each word's spellings as quoted phrases joined by OR, the words joined by AND. Words of
// fewer than three letters are left out; empty when none is left.
QString trigramMatch(const QList<QStringList>& spellingsOfWords);

} // namespace tavrik::db
