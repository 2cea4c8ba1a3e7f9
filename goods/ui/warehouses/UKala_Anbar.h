#pragma once

// TFKala_Anbar: the warehouses one goods item is in and those it is not in. Adds the goods item
// to the current, the selected or every listed warehouse (AssignKalaToAnbar), removes it from
// one or every warehouse it is in (RemoveKalaFromAnbar), and puts it on a shelf of a
// warehouse or takes it off through the two button columns of the linked list (a click, Space or
// Enter on the button, or F2 and F3 anywhere on the row). KA_ShowAllKala searches the goods to work
// on; KA_ShowOneKala works on Selected_KCode.

#include "goods/warehouses/Warehouses.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::goods::ui {

enum TKA_FormOption
{
    KA_ShowAllKala = 0,
    KA_ShowOneKala = 1
};

class TFKala_Anbar : public QDialog
{
    Q_OBJECT
public:
    TFKala_Anbar(QWidget* owner, db::Connection& c);
    ~TFKala_Anbar() override;

    TKA_FormOption KA_FormOption = KA_ShowAllKala;
    QString Selected_KCode;

    QWidget* PnlKala = nullptr;   // the goods search (KA_ShowAllKala)
    QWidget* PnlHeader = nullptr; // the one goods item (KA_ShowOneKala)
    QLineEdit* EdCode = nullptr;
    QLineEdit* EdKName = nullptr;
    QLabel* LbKCode = nullptr;
    QLabel* LbKName = nullptr;
    tavrik::ui::GridView* GrdKala = nullptr;
    tavrik::ui::GridView* GrdUnlinked = nullptr;
    tavrik::ui::GridView* GrdLinked = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnAddAll = nullptr;
    QPushButton* BtnRemove = nullptr;
    QPushButton* BtnRemoveAll = nullptr;
    QPushButton* BtnBack = nullptr;

    // The linked list's button columns: a shelf for the row's warehouse, and none.
    int AssignShelfColumn() const;
    int RemoveShelfColumn() const;

    int UnlinkedCount() const;
    int LinkedCount() const;
    // Reopens both warehouse lists for Selected_KCode.
    void OpenWarehouseLists();

    void AddClick();
    void AddAllClick();
    void RemoveClick();
    void RemoveAllClick();
    // The shelf buttons of the current row of the linked list.
    void AssignShelfClick();
    void RemoveShelfClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // One procedure call for a warehouse; its answer (0 after a database error, shown).
    int callLink(const char* proc, const QString& warehouse);
    QString codeAt(tavrik::ui::PagedTableModel* m, int row) const;
    void readAll(tavrik::ui::PagedTableModel* m);
    void openGoods();
    void goodsRowChanged();
    void updateButtons();
    void filterGoods(int column, const QString& text);

    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_goods = nullptr;
    tavrik::ui::PagedTableModel* m_unlinked = nullptr;
    tavrik::ui::PagedTableModel* m_linked = nullptr;
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
