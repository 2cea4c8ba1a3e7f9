#pragma once

// TF_AnbarPart: the sections and shelves of one warehouse as a tree. On the maintenance page
// (TB_Creat) it creates sections and shelves, renames and deletes them; on the selection page
// (TB_Select) it ends with OK on the node chosen, which the caller reads (CurrentNode). With
// KindForm K_Assign a section that has shelves cannot be chosen.

#include "goods/warehouses/WarehouseParts.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace tavrik::goods::ui {

enum TKindForm
{
    K_Assign = 0,
    K_select = 1
};

class TF_AnbarPart : public QDialog
{
    Q_OBJECT
public:
    TF_AnbarPart(QWidget* owner, db::Connection& c);

    QString AnbarId;
    QString AnbarName;
    TKindForm KindForm = K_Assign;

    QLabel* LbAnbarName = nullptr;
    QTreeWidget* cxTreeList1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QWidget* TB_Creat = nullptr;
    QWidget* TB_Select = nullptr;
    QPushButton* BtnNew = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnEdit = nullptr;
    QPushButton* BtnBack = nullptr;
    QPushButton* BtnSelect = nullptr;

    void ShowCreatePage();
    void ShowSelectPage();
    std::optional<PartNode> CurrentNode() const;
    void RefreshTree(std::optional<qint64> current = std::nullopt);

    void NewSectionClick();
    void NewShelfClick();
    void RenameClick();
    void DeleteClick();
    void SelectClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool previewKey(QKeyEvent* e);
    void create(bool shelf);
    db::Connection& m_conn;
    std::vector<PartNode> m_nodes;
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
