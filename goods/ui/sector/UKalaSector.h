#pragma once

// TFKalaSector: the sector goods of one master goods. F2 a new sector goods, F3 the removal of
// a link, F4 the rate of a link, F5 (or the header's section) the link of an existing goods
// chosen in the warehouse-and-goods picker. Each action checks its right of F_SectorKala.

#include "goods/sector/SectorGoods.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QTabBar;

namespace tavrik::goods::ui {

class TFKalaSector : public QDialog
{
    Q_OBJECT
public:
    TFKalaSector(QWidget* owner, db::Connection& c);

    QString MasterKalaCode;
    int MasterU_Code = 0;
    QString New_Code;

    QLineEdit* KalaName = nullptr;
    QLineEdit* UnitName = nullptr;
    QTableView* GrdSector = nullptr;
    QTabBar* HeaderBar = nullptr;

    void NewClick();
    void EditClick();
    void DeleteClick();
    void LinkClick();
    void RefreshList();
    int RowCount() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString currentSector(QString* rate = nullptr) const;
    db::Connection& m_conn;
    QStandardItemModel* m_model = nullptr;
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
