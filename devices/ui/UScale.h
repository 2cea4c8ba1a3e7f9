#pragma once

// TFSCale: the Radin scales with the memory slots of the current one. Scales are created,
// edited and deleted through TFScale_NE (New_Scale, Del_Scale); "ارسال به ترازو" writes
// "plu.txt" of the scale's filled slots, "ارسال" of the current slot alone; "ارسال پيام"
// would send a text through the vendor's server, which this system does not have (TQV_RADIN
// says so); the code button gives weighed goods five-digit technical codes. Ctrl+F2 opens the
// assignment window on the current scale; on the scales' side (their search box and grid) F2
// creates, F4 edits, F3 deletes, and Esc closes it. It runs as a dialog over the goods list.

#include "devices/scales/ScaleRecords.h"
#include "platform/db/Connection.h"
#include "platform/ui/widgets/ListWindow.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace tavrik::devices::ui {

class TFSCale : public tavrik::ui::ListWindow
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

    // Closes with `result`; the keyboard goes back to the window this one was opened over.
    void done(int result) override;

public Q_SLOTS:
    void NewClick() override { NewScaleClick(); }
    void EditClick() override { EditScaleClick(); }
    void DeleteClick() override { DeleteScaleClick(); }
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
    bool listKey(QObject* watched, QKeyEvent* key) override;

private:
    void refreshScales(std::optional<qint64> keep);
    void scaleChanged();
    void applySlotSearch();

    QString m_priceColumn;
    tavrik::ui::PagedTableModel* m_scales = nullptr;
    tavrik::ui::PagedTableModel* m_slots = nullptr;
    std::optional<qint64> m_slotScale;
};

} // namespace tavrik::devices::ui
