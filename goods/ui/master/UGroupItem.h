#pragma once

// TFGroupItem: the goods groups and their sections as a two-level tree; new group (F2), new
// section (Ctrl+F2), delete (F3) and rename (F4), each checking the user's right of
// F_GroupItem; searches by name and by code position the tree. A group's sections are read
// when the group opens, so the tree never reads the whole table. On a branch installation
// only browsing and searching remain.

#include "app/Access.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrik::goods::ui {

class TFGroupItem : public QDialog
{
    Q_OBJECT
public:
    explicit TFGroupItem(QWidget* AOwner, db::Connection& connection);

    QLineEdit* Ed_SearchName = nullptr;
    QLineEdit* Ed_SearchCode = nullptr;
    QTreeWidget* cxDBTreeList1 = nullptr;
    QLabel* Lbl_GroupName = nullptr;
    QLabel* Lbl_ItemName = nullptr;
    QPushButton* B_NewGroup = nullptr;
    QPushButton* B_NewItem = nullptr;
    QPushButton* B_Delete = nullptr;
    QPushButton* B_Edit = nullptr;
    QPushButton* B_Back = nullptr;

    // The chosen group and section codes (the section empty when a group is chosen).
    const QString& groupCode() const { return m_group; }
    const QString& itemCode() const { return m_item; }
    // Puts the tree on the row of that code (opening its group); false when there is none.
    bool locate(const QString& code);
    void refreshTree();

public Q_SLOTS:
    void NewGroupClick();
    void NewItemClick();
    void DeleteClick();
    void EditClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fillSections(QTreeWidgetItem* groupItem);
    void followCurrent();
    void clearChoice();
    bool branchLocked() const;
    // Nothing on a branch; without the groups' right, after the no-right message.
    bool mayChange(app::TypeItem item) const;

    db::Connection& m_conn;
    QString m_group;
    QString m_item;
    QString m_groupName;
};

} // namespace tavrik::goods::ui
