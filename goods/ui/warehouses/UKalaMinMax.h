#pragma once

// TFKalaMinMax: the stock rows with their minimum and maximum, for one warehouse or all, every
// row or those below their minimum or above their maximum; sets a row's minimum (F3) or
// maximum (F4) and prints the list through the template RepKala_Min_Max.

#include "goods/warehouses/StockLimits.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::ui {
class GridLayoutStore;
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::report {
class Report;
}

namespace tavrik::goods::ui {

// The limits report of a list: the template's data set "Kala" takes the list's statement.
void FillLimitsReport(report::Report& rep, const LimitsRequest& r, const QString& warehouseName);

class TFKalaMinMax : public QDialog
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
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool previewKey(QKeyEvent* e);
    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    // The list's column layout, saved from its header menu and restored when it first shows.
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
