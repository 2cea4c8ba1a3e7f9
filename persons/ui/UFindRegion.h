#pragma once

// TFFindRegion: the region finder. The regions as a tree (code, full name); a search by code
// prefix, by name prefix, and F6's stepping search through the names holding the text. OK
// (Ctrl+S, Enter or a double click in the tree) when the list is not empty; the opener reads
// SelectedId and SelectedName.

#include "persons/Regions.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrik::persons::ui {

class TFFindRegion : public QDialog
{
    Q_OBJECT
public:
    TFFindRegion(QWidget* owner, db::Connection& c);

    QLineEdit* SEdit1 = nullptr;    // search in the code
    QLineEdit* RH_SEdit1 = nullptr; // search in the name
    QPushButton* BtnFilter = nullptr;
    QTreeWidget* cxDBTreeList1 = nullptr;
    QPushButton* dxButton39 = nullptr; // OK
    QPushButton* dxButton40 = nullptr; // cancel

    int SelectedId() const;
    QString SelectedName() const;
    // F6: the next region whose name holds the name box's text.
    void FindNext();
    void Accept();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void select(int row);
    int currentRow() const;

    QList<Region> m_regions;
    QList<QTreeWidgetItem*> m_items; // by row of m_regions
    RegionSearch m_search{&m_regions};
};

} // namespace tavrik::persons::ui
