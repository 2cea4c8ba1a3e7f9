/*
 * Supplies the read-only, flat table behaviour shared by document line tables, plus money
 * formatting. data() goes through text(), which checks bounds before calling the subclass's
 * cellText(), so implementations get only valid positions.
 */
#include "documents/LineTableModel.h"

namespace tavrik::documents {

QString RialsText(Currency v)
{
    QString t = v.toFixed(0);
    // The sign is taken off first, otherwise -123456 would become -,123,456.
    const bool neg = t.startsWith(u'-');
    if (neg)
        t.remove(0, 1);
    // Works from the right so earlier insertions don't shift later positions: 1234567 gets commas
    // at 4, then 1, giving 1,234,567.
    for (qsizetype i = t.size() - 3; i > 0; i -= 3)
        t.insert(i, u',');
    return neg ? u'-' + t : t;
}

LineTableModel::LineTableModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), m_captions(std::move(captions))
{
}

int LineTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : lineCount();
}

int LineTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QString LineTableModel::text(int row, int column) const
{
    if (row < 0 || row >= lineCount() || column < 0 || column >= m_captions.size())
        return {};
    return cellText(row, column);
}

QVariant LineTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    return {};
}

QVariant LineTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role == Qt::DisplayRole && o == Qt::Horizontal)
        return m_captions.value(section);
    if (role == Qt::DisplayRole && o == Qt::Vertical)
        return section + 1;
    return {};
}

} // namespace tavrik::documents
