#pragma once

// The lines of a document as a table model: a kind declares its columns once (a caption and
// the field of its line struct, text, money or quantity), and the editor hands the model the
// lines it read. Money and quantities stay exact in the lines (Currency, Quantity); only the
// cells are text. Every line struct has a `rowId`, the row of the stored line or of the copy.

#include "common/Money.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace tavrik::documents {

// Whole rials with thousands separators, as invoices show money.
QString RialsText(Currency v);

// The model side every document's line table shares: captions and the roles.
class LineTableModel : public QAbstractTableModel
{
public:
    explicit LineTableModel(QStringList captions, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // The row of the line whose rowId is `rowId`, or -1.
    virtual int rowOf(qint64 rowId) const = 0;
    virtual qint64 rowIdAt(int row) const = 0;
    QString text(int row, int column) const;

protected:
    virtual int lineCount() const = 0;
    virtual QString cellText(int row, int column) const = 0;

private:
    QStringList m_captions;
};

// One column of a line table over lines of type Line.
template <class Line> struct LineColumn
{
    QString caption;
    std::function<QString(const Line&)> text;

    static LineColumn of(QString caption, QString Line::*field)
    {
        return {std::move(caption), [field](const Line& l) { return l.*field; }};
    }
    static LineColumn money(QString caption, Currency Line::*field)
    {
        return {std::move(caption), [field](const Line& l) { return RialsText(l.*field); }};
    }
    static LineColumn quantity(QString caption, Quantity Line::*field)
    {
        return {std::move(caption), [field](const Line& l) { return (l.*field).toString(); }};
    }
    static LineColumn fixed(QString caption, QString value)
    {
        return {std::move(caption), [value](const Line&) { return value; }};
    }
};

template <class Line> class LineTable : public LineTableModel
{
public:
    explicit LineTable(QList<LineColumn<Line>> columns, QObject* parent = nullptr)
        : LineTableModel(captionsOf(columns), parent), m_columns(std::move(columns))
    {
    }

    void setLines(QList<Line> lines)
    {
        beginResetModel();
        m_lines = std::move(lines);
        endResetModel();
    }
    void clear() { setLines({}); }
    // One line added at the end, changed in place or taken out, the other rows left as they are
    // (a long document keeps its grid while one line changes).
    void appendLine(Line l)
    {
        const int r = int(m_lines.size());
        beginInsertRows({}, r, r);
        m_lines.append(std::move(l));
        endInsertRows();
    }
    void replaceLine(int row, Line l)
    {
        if (row < 0 || row >= m_lines.size())
            return;
        m_lines[row] = std::move(l);
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    void removeLine(int row)
    {
        if (row < 0 || row >= m_lines.size())
            return;
        beginRemoveRows({}, row, row);
        m_lines.removeAt(row);
        endRemoveRows();
    }
    const QList<Line>& lines() const { return m_lines; }
    // The line at `row`, or nullptr.
    const Line* lineAt(int row) const
    {
        return row >= 0 && row < m_lines.size() ? &m_lines.at(row) : nullptr;
    }
    int rowOf(qint64 rowId) const override
    {
        for (int r = 0; r < m_lines.size(); ++r)
            if (m_lines.at(r).rowId == rowId)
                return r;
        return -1;
    }
    qint64 rowIdAt(int row) const override
    {
        const Line* l = lineAt(row);
        return l ? l->rowId : 0;
    }

protected:
    int lineCount() const override { return int(m_lines.size()); }
    QString cellText(int row, int column) const override
    {
        return m_columns.at(column).text(m_lines.at(row));
    }

private:
    static QStringList captionsOf(const QList<LineColumn<Line>>& cs)
    {
        QStringList out;
        for (const auto& c : cs)
            out << c.caption;
        return out;
    }
    QList<LineColumn<Line>> m_columns;
    QList<Line> m_lines;
};

} // namespace tavrik::documents
