#pragma once

// TFKalaPrices: the further price pairs of each goods item (a single-item sale price and a
// consumer price) that a retail sale may offer, kept in KalaPrices.

#include "goods/prices/Prices.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace tavrik::ui {
class GridView;
class NumberEdit;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::goods::ui {

class GoodsLookups;

class TFKalaPrices : public QDialog
{
    Q_OBJECT
public:
    TFKalaPrices(QWidget* owner, db::Connection& c);
    ~TFKalaPrices() override;

    GoodsLookups* Lookups = nullptr;
    QPushButton* BtnFilter = nullptr;
    QPushButton* BtnClear = nullptr;
    QLineEdit* EdName = nullptr;
    QLineEdit* EdCode = nullptr;
    QToolButton* BtnImport = nullptr;
    tavrik::ui::GridView* GridKala = nullptr;
    QLabel* LCode = nullptr;
    QLabel* LName = nullptr;
    QTableWidget* GridPrices = nullptr;
    tavrik::ui::NumberEdit* Cx_FOPrice = nullptr;
    tavrik::ui::NumberEdit* Cx_MPrice = nullptr;
    QPushButton* Sp_New = nullptr;
    QPushButton* BtnBack = nullptr;

    QString CurrentCode() const { return m_code; }
    void ApplyFilter();
    void ClearFilter();
    void AddClick();
    void DeleteRow(int row);
    void ImportClick();
    int GoodsCount() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void currentGoodsChanged();
    void loadPairs();
    void pairEdited(int row, int column);
    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    QString m_code;
    bool m_loading = false;
};

} // namespace tavrik::goods::ui
