#pragma once

// Saved column layouts for a table view over a model of the window's own (a vector of rows
// read at once), in the files GridView keeps: each column named as the window names it, the
// layout restored when the window asks and saved from the view's menu ("ذخيره تنظيمات نمايش
// اطلاعات", on the header, a right click in the rows or the menu key), which also shows or
// hides the columns offered. A column left out of the menu (a check column the window shows
// by a right) keeps whatever the window sets.

#include "platform/ui/GridLayout.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <vector>

class QMenu;
class QTableView;

namespace tavrik::ui {

class ViewLayout : public QObject
{
public:
    // `names`: one per model column, in the model's order. `storageName`: the window's name
    // and the grid's ("FRepSoratHesabGugscxGrid1").
    ViewLayout(QTableView* view, QStringList names, const GridLayoutStore* store,
               QString storageName);

    // Columns not offered in the menu nor saved.
    void setFixedColumns(const QSet<int>& columns) { m_fixed = columns; }
    const QString& storageName() const { return m_storageName; }

    GridLayout currentLayout() const;
    void applyLayout(const GridLayout& layout);
    bool save() const;
    // False when nothing was saved under the name.
    bool restore();
    // The menu of the view: the columns offered and the save item.
    void fillMenu(QMenu& menu);

private:
    void showMenu(const QPoint& globalPos);
    GridSource source() const;
    QTableView* m_view;
    QStringList m_names;
    const GridLayoutStore* m_store;
    QString m_storageName;
    QSet<int> m_fixed;
};

} // namespace tavrik::ui
