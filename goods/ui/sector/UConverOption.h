#pragma once

// TFConverOption: one destination line of a conversion: the warehouse (those the sector goods'
// lines do not use yet, a list that drops down as its box gets the focus), the quantity and
// the unit price of the sector goods.

#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::goods::ui {

class TFConverOption : public QDialog
{
    Q_OBJECT
public:
    TFConverOption(QWidget* owner, db::Connection& c);

    QString SectorCode;
    bool IsExistsSectorInAnbar = false;
    double SelectedSectorQtyRate = 0; // shown; the line takes the exact rate from its opener
    QStringList UsedWarehouses;       // by the lines of SectorCode

    QLineEdit* Ed_SectorName = nullptr;
    QLineEdit* Ed_Rate = nullptr;
    QComboBox* L_Anbar = nullptr;
    tavrik::ui::NumberEdit* Cx_NumOfSector = nullptr;
    tavrik::ui::NumberEdit* Cx_PriceOfSector = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    void SetSector(const QString& code, const QString& name, const QString& rate,
                   const QString& price);
    QString warehouseCode() const;
    QString warehouseName() const;
    void OkClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void dropDownWarehouses();

    db::Connection& m_conn;
    bool m_shown = false;
    int m_indexAtDrop = -1; // the warehouse chosen when the list last dropped down
};

} // namespace tavrik::goods::ui
