/*
 * Gives a table view a column menu on its header and rows, and carries column order, width and
 * visibility between the view and a layout store. Saving walks the header in visual order and
 * records columns by name; restoring fits the stored layout to the present columns, then moves,
 * sizes and hides them. Names pair with columns by index, so the name list must follow the model's
 * order. Fixed columns are skipped both ways, so they must be set before restore().
 */
#include "platform/ui/widgets/ViewLayout.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <algorithm>

namespace tavrik::ui {

// The view is the parent, so this object does not outlive the view it points to. The store is not
// owned and must stay alive as long as this object; with a null store, save() and restore() return
// false.
ViewLayout::ViewLayout(QTableView* view, QStringList names, const GridLayoutStore* store,
                       QString storageName)
    : QObject(view), m_view(view), m_names(std::move(names)), m_store(store),
      m_storageName(std::move(storageName))
{
    QHeaderView* h = view->horizontalHeader();
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::customContextMenuRequested, this,
            [this, h](const QPoint& p) { showMenu(h->viewport()->mapToGlobal(p)); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area's request comes in the coordinates of its viewport (the menu key's at the
    // current cell, a click's at the mouse).
    connect(view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showMenu(m_view->viewport()->mapToGlobal(p)); });
}

GridSource ViewLayout::source() const
{
    GridSource s;
    for (int c = 0; c < m_names.size(); ++c) {
        if (m_fixed.contains(c))
            continue;
        GridColumn col;
        col.name = m_names[c];
        // A hidden column reports width 0 and is taken as 100 before the clamp.
        col.width = std::clamp(m_view->columnWidth(c) > 0 ? m_view->columnWidth(c) : 100,
                               kMinColumnWidth, kMaxColumnWidth);
        col.visible = !m_view->isColumnHidden(c);
        s.columns.push_back(col);
    }
    return s;
}

GridLayout ViewLayout::currentLayout() const
{
    GridLayout l;
    const QHeaderView* h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= m_names.size() || m_fixed.contains(c))
            continue;
        const bool hidden = h->isSectionHidden(c);
        // sectionSize() is 0 for a hidden section and would be saved as the minimum width, so the
        // default size stands in.
        const int width = std::clamp(hidden ? h->defaultSectionSize() : h->sectionSize(c),
                                     kMinColumnWidth, kMaxColumnWidth);
        l.columns.push_back({m_names[c], width, !hidden});
    }
    return l;
}

void ViewLayout::applyLayout(const GridLayout& layout)
{
    const GridSource s = source();
    const GridLayout l = fitLayout(s, layout);
    QHeaderView* h = m_view->horizontalHeader();
    // The offered columns take the visual places they had among themselves, in the saved order.
    QList<int> places;
    for (int v = 0; v < h->count(); ++v)
        if (const int c = h->logicalIndex(v); c >= 0 && c < m_names.size() && !m_fixed.contains(c))
            places << v;
    for (int k = 0; k < int(l.columns.size()) && k < places.size(); ++k) {
        const ColumnLayout& c = l.columns[size_t(k)];
        const int logical = int(m_names.indexOf(c.name));
        if (logical < 0)
            continue;
        // With A, F, B, C on screen and F fixed, places is 0, 2, 3. The order C, A, B then moves C
        // to 0, A to 2 and B to 3, giving C, F, A, B: F keeps its place.
        h->moveSection(h->visualIndex(logical), places[k]);
        // Sized while shown and hidden afterwards if need be, so the header remembers this width
        // for when the column is shown again.
        m_view->setColumnHidden(logical, false);
        m_view->setColumnWidth(logical, c.width);
        m_view->setColumnHidden(logical, !c.visible);
    }
}

bool ViewLayout::save() const
{
    return m_store && m_store->save(m_storageName, currentLayout());
}

bool ViewLayout::restore()
{
    if (!m_store)
        return false;
    const auto saved = m_store->load(m_storageName);
    if (!saved)
        return false;
    applyLayout(*saved);
    return true;
}

void ViewLayout::fillMenu(QMenu& menu)
{
    const QHeaderView* h = m_view->horizontalHeader();
    const QAbstractItemModel* model = m_view->model();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= m_names.size() || m_fixed.contains(c))
            continue;
        const QString title =
            model ? model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : m_names[c];
        QAction* a = menu.addAction(title.trimmed().isEmpty() ? m_names[c] : title);
        a->setCheckable(true);
        // Set before the handler is connected, so filling the menu does not change the view.
        a->setChecked(!m_view->isColumnHidden(c));
        connect(a, &QAction::toggled, m_view, [view = m_view, c](bool on) {
            view->setColumnHidden(c, !on);
            // A column shown again narrower than the minimum gets the default size.
            if (on && view->columnWidth(c) < kMinColumnWidth)
                view->setColumnWidth(c, view->horizontalHeader()->defaultSectionSize());
        });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("ذخيره تنظيمات نمايش اطلاعات"), this, [this] { save(); })
        ->setObjectName(QStringLiteral("N1"));
}

void ViewLayout::showMenu(const QPoint& globalPos)
{
    QMenu menu(m_view);
    menu.setObjectName(QStringLiteral("LayoutMenu"));
    fillMenu(menu);
    menu.exec(globalPos);
}

} // namespace tavrik::ui
