#pragma once

// The statement's rows behind its grid: the window's vector of rows, built at once and shown
// in the grid's column order; only the reconciliation column is editable. Amounts are shown in
// whole rials grouped by three.

#include "persons/Statement.h"

#include <QAbstractTableModel>
#include <functional>

namespace tavrik::persons::ui {

class StatementModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColCheck,
        ColRefShDate,
        ColRefNote,
        ColRefNu,
        ColMandeh,
        ColTashkis,
        ColBestan,
        ColBedeh,
        ColNote,
        ColDate,
        ColMNum,
        ColNuBFO,
        ColNuBKH,
        ColNuFO,
        ColNuKH,
        ColNuRetail,
        ColNuMoney,
        ColCsc,
        ColNuKhS,
        ColNuFoS,
        ColumnCount
    };
    // The grid's column names (View1Check ...), by column.
    static QString columnName(int c);

    using QAbstractTableModel::QAbstractTableModel;

    // Shows the rows at `rows` (nullptr: none), which stay the caller's and live while they are
    // shown; the marks ticked in the grid are written to them. `change` runs first, after the
    // grid has let go of the rows it showed: it may replace those rows.
    void showRows(QVector<StatementRow>* rows, const std::function<void()>& change = {});
    const QVector<StatementRow>& rows() const { return m_rows ? *m_rows : m_none; }
    // Colour the balance of rows that are not reconciled.
    void setCheckItemColor(bool on);
    bool checkItemColor() const { return m_color; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // A mark was changed in the grid.
    void markChanged();

private:
    QVector<StatementRow>* m_rows = nullptr;
    const QVector<StatementRow> m_none;
    bool m_color = false;
};

// A whole amount grouped by three ("1,234,500"), negative with its sign.
QString PriceText(Currency c);

} // namespace tavrik::persons::ui
