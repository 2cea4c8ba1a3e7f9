#pragma once

// TFChangePrice: marked goods of a filtered list get chosen prices replaced by fixed amounts
// (through UpdateKalaPrices) or raised or lowered by a percent or an amount with rounding
// (UpdateKPriceByGroup by each goods' key).

#include "goods/prices/Prices.h"
#include "goods/ui/prices/PriceWidgets.h"

#include <QDialog>
#include <QSet>
#include <array>
#include <memory>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tavrik::ui {
class GridLayoutStore;
class GridView;
class NumberEdit;
} // namespace tavrik::ui

namespace tavrik::goods::ui {

class GoodsLookups;
class MarkedGoodsModel;

// The change tab's price list: eight lines, two of them headings.
QListWidget* MakePriceKindList(QWidget* parent);
ChangeLines TickedLines(const QListWidget* list);
void UntickLines(QListWidget* list);

class TFChangePrice : public QDialog
{
    Q_OBJECT
public:
    TFChangePrice(QWidget* owner, db::Connection& c);
    ~TFChangePrice() override;

    QLineEdit* ED_Filter = nullptr;
    QLineEdit* ED_CodeFilter = nullptr;
    GoodsLookups* Lookups = nullptr;
    QPushButton* BtnFilter = nullptr;
    QPushButton* BtnClear = nullptr;
    QCheckBox* ChAll = nullptr;
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QTabWidget* Tabs = nullptr;
    // Replacement tab: Ch_KH .. Ch_FO5 with cx_prKH .. Cx_PrFo5
    std::array<QCheckBox*, SlotCount> Ticks{};
    std::array<tavrik::ui::NumberEdit*, SlotCount> Edits{};
    // Change tab
    QListWidget* lstPriceKind = nullptr;
    QRadioButton* Rz1 = nullptr; // percent
    QRadioButton* Rz2 = nullptr; // amount
    QSpinBox* Rz_Percent = nullptr;
    tavrik::ui::NumberEdit* Ed_Price = nullptr;
    QRadioButton* OpAdd = nullptr;
    QRadioButton* OpSub = nullptr;
    std::array<QRadioButton*, 5> Rounds{};
    QRadioButton* RndUp = nullptr;
    QRadioButton* RndDown = nullptr;
    QPushButton* dxButton5 = nullptr;
    QPushButton* BtnBack = nullptr;

    // The list read again with the filters.
    void ApplyFilter();
    void ClearFilter();
    void MarkAll(bool on);
    // The marked goods of the filtered list, in its order.
    QStringList MarkedCodes() const;
    GroupPriceRequest ChangeRequest() const;
    void RunClick();
    int RowCount() const;
    MarkedGoodsModel* Model() const { return m_model; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void resetForm();
    GoodsFilter filter() const;
    db::Connection& m_conn;
    MarkedGoodsModel* m_model = nullptr;
    PriceChangeBoxes m_boxes;
    QSet<QString> m_marks;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
};

} // namespace tavrik::goods::ui
