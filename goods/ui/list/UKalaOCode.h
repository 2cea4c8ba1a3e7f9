#pragma once

// TFKalaOCode: the sub-codes of one goods item (page Tb_New: add with Enter, remove with F3)
// and the list of every sub-code with its goods item (page Tb_Search, searched by name and by
// sub-code). The opener chooses the page; the tabs are hidden.

#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::goods::ui {

class TFKalaOCode : public QDialog
{
    Q_OBJECT
public:
    enum Page
    {
        Tb_New = 0,
        Tb_Search = 1
    };
    TFKalaOCode(QWidget* owner, db::Connection& c, Page page);

    QString KalaCode, KalaName;
    QStackedWidget* Pages = nullptr;
    QLabel *L_Code = nullptr, *L_Name = nullptr;
    QListWidget* MSOCode = nullptr;
    QLineEdit* Cx_KalaCode = nullptr;
    QPushButton *BtnAdd = nullptr, *BtnRemove = nullptr, *BtnBack = nullptr;
    QLineEdit *EdName = nullptr, *EdSubCode = nullptr;
    tavrik::ui::GridView* GridAll = nullptr;

    void AddClick();
    void RemoveClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refresh();
    void search();

    db::Connection& m_conn;
    Page m_page;
    tavrik::ui::PagedTableModel* m_all = nullptr;
};

} // namespace tavrik::goods::ui
