#pragma once

// The word-by-word filter of list and picker windows, applied to the rows already loaded.

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

namespace tavrik {

// A proxy that keeps the rows whose field holds every word (case-insensitive). The field is
// found by name: the source header's Qt::UserRole, then a QSqlQueryModel's record, then the
// header's display text.
class WordsFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit WordsFilterModel(QObject* parent = nullptr);

    // The filter text (Part of the window's search box) and whether filtering is on.
    const QString& filterText() const { return m_filterText; }
    bool filtered() const { return m_filtered; }
    const QStringList& words() const { return m_words; }
    const QString& fieldName() const { return m_fieldName; }

    // Switches the filter off and empties its text.
    void clearWordsFilter();
    // Sets the words and the field and switches filtering on.
    void setWordsFilter(const QStringList& words, const QString& fieldName,
                        const QString& expression);
    // The source column of a field name, -1 when there is none.
    int fieldColumn(const QString& fieldName) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_filterText;
    QStringList m_words;
    QString m_fieldName;
    int m_column = -1;
    bool m_filtered = false;
};

// A blank text switches the filter off; otherwise the words of the text (FilterWords) must all
// occur in the field, and filtering is switched on.
void ApplyWordsFilter(const QString& Words, WordsFilterModel& Source, const QString& FieldName);

} // namespace tavrik
