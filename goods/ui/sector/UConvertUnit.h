#pragma once

// TFConvertUnit: the conversion of a master goods (or a coarser sector goods) into its finer
// sector goods between warehouses. The lines live in a ConversionLines model; Ctrl+S checks
// the form and runs the conversion (RunConversion). After a refusal the form keeps its lines;
// after a conversion it is cleared and the next number proposed.

#include "common/Money.h"
#include "goods/sector/Conversion.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTreeWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::goods::ui {

class TFConvertUnit : public QDialog
{
    Q_OBJECT
public:
    TFConvertUnit(QWidget* owner, db::Connection& c);

    QString MasterCode;
    Quantity NumOfSector;

    QLineEdit* Cx_Date = nullptr;
    tavrik::ui::NumberEdit* Cx_Number = nullptr;
    QComboBox* Cx_Master = nullptr;
    QPushButton* BtnMaster = nullptr; // "+": the masters' panel
    QWidget* PnlMaster = nullptr;
    QLineEdit* EdMasterSearch = nullptr;
    QLineEdit* EdMasterCode = nullptr;
    QListWidget* LstMaster = nullptr;
    QComboBox* Cx_Unit = nullptr;
    QComboBox* Cx_Anbar = nullptr;
    tavrik::ui::NumberEdit* Cx_Qty = nullptr;
    QLineEdit* Cx_QtyFine = nullptr;
    QLineEdit* Cx_Note = nullptr;
    QPlainTextEdit* cxDesc = nullptr;
    QTreeWidget* TreeSector = nullptr;
    QTableView* GrdLines = nullptr;
    QLabel* LbSumFine = nullptr;
    QLabel* LbSumQty = nullptr;
    QLabel* LbValue = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnRemove = nullptr;
    QPushButton* BtnConvert = nullptr;
    QPushButton* BtnBack = nullptr;

    sector::ConversionLines* Lines() const { return m_lines; }
    void ChooseMaster(const QString& code);
    // The masters' panel: opened by "+", a master taken by Enter or "انتخاب".
    void OpenMasterPanel();
    void TakePanelMaster();
    void AddLine();
    void RemoveLine();
    void ConvertClick();
    void Clear_Form();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void unitChanged();
    // F6: only the masters whose name holds the search text; off: all of them, the box emptied.
    void filterMasters(bool on);
    void quantityLeft();
    void refreshTotals();
    sector::ConversionForm form() const;
    const sector::ConversionGoods* currentUnit() const;
    Quantity sourceStock() const;

    db::Connection& m_conn;
    sector::ConversionLines* m_lines = nullptr;
    QList<sector::ConversionGoods> m_units;
    QList<sector::ConversionGoods> m_destinations;
    QList<sector::SourceWarehouse> m_sources;
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
