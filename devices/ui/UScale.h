#pragma once

// TFSCale: the Radin scales with the memory slots of the current one. Scales are created,
// edited and deleted through TFScale_NE (New_Scale, Del_Scale); "ارسال به ترازو" writes
// "plu.txt" of the scale's filled slots, "ارسال" of the current slot alone; "ارسال پيام"
// would send a text through the vendor's server, which this system does not have (TQV_RADIN
// says so); the code button gives weighed goods five-digit technical codes. Ctrl+F2 opens the
// assignment window on the current scale; in the scale grid F2 creates, F4 edits, F3 deletes.

#include "devices/scales/ScaleRecords.h"
#include "platform/db/Connection.h"

#include <QWidget>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::devices::ui {

class TFSCale : public QWidget
{
    Q_OBJECT
public:
    TFSCale(QWidget* AOwner, db::Connection& connection);
    ~TFSCale() override;

    QLineEdit* Ed_SearchScale = nullptr;
    tavrik::ui::GridView* GridScale = nullptr;
    QPushButton* Btn_NewScale = nullptr;  // "ایجاد ترازو"
    QPushButton* Btn_EditScale = nullptr; // "اصلاح ترازو"
    QPushButton* Btn_DelScale = nullptr;  // "حذف ترازو"
    QPushButton* Btn_SendMessage = nullptr;
    QPushButton* Btn_SendAll = nullptr;
    QLineEdit* Ed_SearchKala = nullptr;
    tavrik::ui::GridView* GridPlu = nullptr;
    QPushButton* Btn_SendSlot = nullptr;
    QPushButton* Btn_Assign = nullptr;
    QPushButton* Btn_Back = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* BtnExport = nullptr;
    QPushButton* Btn_Codes = nullptr;

    std::optional<ScaleRecord> currentScale() const;

public Q_SLOTS:
    void NewScaleClick();
    void EditScaleClick();
    void DeleteScaleClick();
    void WritePluFile();
    void WriteCurrentPluFile();
    void SendMessageClick();
    void CreateScaleKalaCodes();
    void AssignClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshScales(std::optional<qint64> keep);
    void scaleChanged();
    void applySlotSearch();

    db::Connection& m_conn;
    QString m_priceColumn;
    tavrik::ui::PagedTableModel* m_scales = nullptr;
    tavrik::ui::PagedTableModel* m_slots = nullptr;
    std::optional<qint64> m_slotScale;
};

} // namespace tavrik::devices::ui
