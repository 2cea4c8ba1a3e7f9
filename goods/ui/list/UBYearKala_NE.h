#pragma once

// TFBYearKala_NE: the opening stock of one goods item in one warehouse. It takes a temporary
// invoice when it is made, offers the goods item's warehouses without an opening value, checks
// warehouse, quantity and unit value in that order, asks, and issues through
// Sodore_BY_Mojodi; Esc or cancel deletes the temporary invoice. A save tried again changes the
// line written before instead of adding one. For goods that track them, F10 (models), F11
// (batches) and F12 (serials) open the tracking dialogs of the documents' windows by class name
// as a purchase does; the save asks that each tracked kind make up the quantity.

#include "goods/list/OpeningStock.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::goods::ui {

class TFBYearKala_NE : public QDialog
{
    Q_OBJECT
public:
    TFBYearKala_NE(QWidget* owner, db::Connection& c, const list::OpeningGoods& goods,
                   const QString& warehouseVisibility);
    ~TFBYearKala_NE() override;

    double RecordId = 0;
    double K_NuInBox = 0;
    QLabel *Label6 = nullptr, *Label4 = nullptr, *LblACode = nullptr;
    QComboBox* CbAnbar = nullptr;
    tavrik::ui::NumberEdit *CxMojodi = nullptr, *CxArzesh = nullptr;
    QLineEdit* cxSumArzesh = nullptr;
    QPushButton *Btn_Save = nullptr, *Btn_Cancel = nullptr;
    QPushButton *cxHeader4 = nullptr, *cxHeader3 = nullptr, *cxHeader2 = nullptr;

    qint64 TmpBYearID() const;
    // A tracking section (models, batches, serials) clicked.
    void TrackingSectionClick(list::OpeningTracking kind);
    void SaveClick();
    void CancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void updateSum();
    QString chosenWarehouse() const;

    db::Connection& m_conn;
    list::OpeningGoods m_goods;
    std::unique_ptr<list::OpeningStockEntry> m_entry;
    list::OpeningTrackingState m_tracking;
    bool m_done = false;
};

} // namespace tavrik::goods::ui
