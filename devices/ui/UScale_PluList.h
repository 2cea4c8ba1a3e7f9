#pragma once

// TFScale_PluList: puts goods into the memory slots of a Radin scale and takes them out. In
// the slot grid "+" (keypad) or "ايجاد" opens the goods panel, whose chosen goods the slot
// then holds (by barcode, else by technical code); "-" or "حذف" empties the slot after a
// question; "ارسال" writes "plu.txt" of the slot, "ارسال OffLine" of the whole scale. With
// the panel's "ارسال OffLine" unticked the slot is also sent to the scale at once, which this
// system cannot do (TQV_RADIN): the slot is then emptied again and the window says why.

#include "devices/scales/ScaleRecords.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::devices::ui {

class TFScale_PluList : public QDialog
{
    Q_OBJECT
public:
    TFScale_PluList(QWidget* AOwner, db::Connection& connection, std::optional<qint64> Scale_ID);
    ~TFScale_PluList() override;

    QComboBox* CxScale = nullptr;
    tavrik::ui::GridView* GridPlu = nullptr;
    QPushButton* Btn_Create = nullptr;
    QPushButton* Btn_Remove = nullptr;
    QPushButton* Btn_SendSlot = nullptr;
    QPushButton* Btn_OffLine = nullptr;
    QPushButton* Btn_Back = nullptr;
    // The goods panel.
    QFrame* PnlKala = nullptr;
    QLineEdit* Ed_Name = nullptr;
    QLineEdit* Ed_Code = nullptr;
    tavrik::ui::GridView* GridKala = nullptr;
    QCheckBox* Chk_OffLine = nullptr;
    QPushButton* Btn_Select = nullptr;
    QPushButton* Btn_PanelCancel = nullptr;

    std::optional<qint64> chosenScale() const;

public Q_SLOTS:
    void CreateClick();
    void RemoveClick();
    void SelectClick();
    void ClosePanel();
    void WriteCurrentPluFile();
    void WritePluFile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void scaleChosen();
    void filterGoods();
    // Always false here: the vendor's server is not on this system (the window says so).
    bool SendSinglePluToScale(int Plu_Num);

    db::Connection& m_conn;
    QString m_priceColumn;
    QString ScaleIP;
    int m_scalePort = 0;
    tavrik::ui::PagedTableModel* m_slots = nullptr;
    tavrik::ui::PagedTableModel* m_goods = nullptr;
};

} // namespace tavrik::devices::ui
