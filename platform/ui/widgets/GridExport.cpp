/*
 * Writes a model's rows to a table file. The layout is turned once into a list of source column
 * indexes, and header, rows and footer all run over that list, so their cells stay under each
 * other.
 */
#include "platform/ui/widgets/GridExport.h"

#include "common/Money.h"
#include "platform/db/Value.h"

namespace tavrik::ui {

namespace {

// Null values become an empty cell, not a zero. The number kinds carry true as the second member,
// everything else is formatted as text with false.
report::TableCell cellOf(ColumnKind kind, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    const db::Field f(v);
    switch (kind) {
    case ColumnKind::Integer:
        return {QString::number(f.toInt64()), true};
    case ColumnKind::Money:
        return {f.toCurrency().toString(), true};
    case ColumnKind::Quantity:
        return {f.toQuantity().toString(), true};
    default:
        return {PagedTableModel::formatValue(kind, v), false};
    }
}

// A footer sum: Currency, Quantity or a 64-bit integer (see PagedTableModel::footerSums).
report::TableCell sumCell(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.userType() == qMetaTypeId<Currency>())
        return {v.value<Currency>().toString(), true};
    if (v.userType() == qMetaTypeId<Quantity>())
        return {v.value<Quantity>().toString(), true};
    return {QString::number(v.toLongLong()), true};
}

} // namespace

qint64 exportList(const PagedTableModel& model, const GridLayout& layout,
                  report::TableFormat format, const QString& fileName, const QString& title,
                  QChar textSeparator)
{
    const GridSource& src = model.source();
    std::vector<int> columns;
    for (const ColumnLayout& c : fitLayout(src, layout).columns)
        if (c.visible)
            columns.push_back(src.columnIndex(c.name));

    auto w = report::openTableWriter(format, fileName, title, true, textSeparator);
    std::vector<int> widths;
    std::vector<report::TableCell> header;
    for (int c : columns) {
        const GridColumn& col = src.columns[size_t(c)];
        header.push_back({col.title, false});
        // A title of 5 characters gives 10, one of 20 gives 22.
        widths.push_back(std::max(10, int(col.title.size()) + 2));
    }
    w->setColumnWidths(widths);
    w->addRow(header, true);

    qint64 rows = 0;
    // One buffer serves all rows; each cell is overwritten for every row, so nothing is left from
    // the row before.
    std::vector<report::TableCell> cells(columns.size());
    model.forEachRow([&](const QList<QVariant>& values) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            // value() answers an invalid variant for an index past the end, so a short row gives
            // empty cells.
            cells[i] = cellOf(src.columns[size_t(c)].kind, values.value(c));
        }
        w->addRow(cells);
        ++rows;
        return true;
    });

    if (model.query().hasSums()) {
        const std::vector<QVariant> sums = model.footerSums();
        std::vector<report::TableCell> footer(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            // The sums are indexed by source column, the footer by output position. Columns
            // without a sum keep their empty cell, or later sums would slide under the wrong
            // title.
            if (src.columns[size_t(c)].summed)
                footer[i] = sumCell(sums[size_t(c)]);
        }
        w->addRow(footer, true);
    }
    w->finish();
    // Header and footer are not in the count.
    return rows;
}

} // namespace tavrik::ui
