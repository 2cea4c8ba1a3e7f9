/*
 * Narrows a loaded table to the rows in which one named column holds all the words of a search
 * text. ApplyWordsFilter trims the text and either clears the filter or hands over the word list;
 * setWordsFilter then looks up the column once and invalidates the proxy, upon which Qt asks
 * filterAcceptsRow about the source rows. As the column number is kept, the source model has to be
 * attached before the filter is set.
 */
#include "common/WordsFilter.h"

#include "common/TextRoutines.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

namespace tavrik {

WordsFilterModel::WordsFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

int WordsFilterModel::fieldColumn(const QString& fieldName) const
{
    QAbstractItemModel* src = sourceModel();
    if (!src)
        return -1;
    const int columns = src->columnCount();
    for (int c = 0; c < columns; ++c) {
        if (src->headerData(c, Qt::Horizontal, Qt::UserRole)
                .toString()
                .compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    // The record still knows a query's field names when the headers have been given other
    // captions.
    if (auto* sql = qobject_cast<QSqlQueryModel*>(src)) {
        const QSqlRecord rec = sql->record();
        for (int c = 0; c < rec.count(); ++c) {
            if (rec.fieldName(c).compare(fieldName, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    for (int c = 0; c < columns; ++c) {
        if (src->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                .toString()
                .compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void WordsFilterModel::clearWordsFilter()
{
    m_filterText.clear();
    m_words.clear();
    m_filtered = false;
    // Without this the proxy would go on showing the rows picked by the previous filter.
    invalidateFilter();
}

void WordsFilterModel::setWordsFilter(const QStringList& words, const QString& fieldName,
                                      const QString& expression)
{
    m_words = words;
    m_fieldName = fieldName;
    m_column = fieldColumn(fieldName);
    m_filterText = expression;
    m_filtered = true;
    invalidateFilter();
}

bool WordsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_filtered)
        return true;
    if (m_column < 0)
        return false; // a field the rows do not have matches nothing
    const QString value =
        sourceModel()->index(sourceRow, m_column, sourceParent).data(Qt::DisplayRole).toString();
    // The order of the words does not matter: "red" and "box" keep a row with "Box, dark red". An
    // empty list keeps all rows.
    for (const QString& w : m_words) {
        if (!value.contains(w, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void ApplyWordsFilter(const QString& Words, WordsFilterModel& Source, const QString& FieldName)
{
    const QString trimmed = Words.trimmed();
    if (trimmed.isEmpty()) {
        Source.clearWordsFilter();
        return;
    }
    Source.setWordsFilter(FilterWords(trimmed), FieldName,
                          WordsFilterExpression(trimmed, FieldName));
}

} // namespace tavrik
