#pragma once

// TFKalaMinMax: the stock rows with their minimum and maximum, for one warehouse or all, every
// row or those below their minimum or above their maximum; sets a row's minimum (F3) or
// maximum (F4) and prints the list through the template RepKala_Min_Max. The search box (F8)
// keeps the rows whose goods or warehouse name holds the typed words.

#include "goods/warehouses/StockLimits.h"
#include "platform/ui/widgets/ListWindow.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::report {
class Report;
}

namespace tavrik::goods::ui {

// The limits report of a list: the template's data set "Kala" takes the list's statement.
void FillLimitsReport(report::Report& rep, const LimitsRequest& r, const QString& warehouseName);

class TFKalaMinMax : public tavrik::ui::ListWindow
{
    Q_OBJECT
public:
    TFKalaMinMax(QWidget* owner, db::Connection& c);
    ~TFKalaMinMax() override;

    QComboBox* CbAnbar = nullptr;
    QLineEdit* EdSearch = nullptr;
    QRadioButton* RbAll = nullptr;
    QRadioButton* RbMin = nullptr;
    QRadioButton* RbMax = nullptr;
    QPushButton* BtnPrintMin = nullptr;
    QPushButton* BtnPrintMax = nullptr;
    QPushButton* BtnSetMax = nullptr;
    QPushButton* BtnSetMin = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnBack = nullptr;
    tavrik::ui::GridView* cxGrid1 = nullptr;

    LimitsMode Mode() const;
    LimitsRequest Request() const;
    int RowCount() const;
    void SetMode(LimitsMode m);
    // The list read again for the mode and warehouse.
    void Requery();
    void SetLimit(LimitKind kind);
    // Prints the list; `needRows`: the report buttons first ask for rows.
    void PrintClick(bool needRows);

protected:
    void showEvent(QShowEvent* e) override;
    bool listKey(QObject* o, QKeyEvent* e) override;

private:
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
