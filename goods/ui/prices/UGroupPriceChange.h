#pragma once

// The group price change panel: the goods (all, a group or section, or a part of the name),
// the prices, a percent or amount to add or deduct and the rounding, applied by
// UpdateKPriceByGroup. The goods list lays it over its list; TFGroupPriceChange holds it as a
// window of its own for the main window.

#include "goods/prices/Prices.h"
#include "goods/ui/prices/PriceWidgets.h"

#include <QDialog>
#include <QFrame>
#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::goods::ui {

class GoodsLookups;

class TGroupPriceChange : public QFrame
{
    Q_OBJECT
public:
    TGroupPriceChange(QWidget* parent, db::Connection& c);

    QRadioButton* RbAll = nullptr;
    QRadioButton* RbGroup = nullptr;
    QRadioButton* RbName = nullptr;
    GoodsLookups* Lookups = nullptr;
    QLineEdit* EdName = nullptr;
    QRadioButton* RbPercent = nullptr;
    QRadioButton* RbAmount = nullptr;
    QSpinBox* SpPercent = nullptr;
    tavrik::ui::NumberEdit* EdAmount = nullptr;
    QRadioButton* OpAdd = nullptr;
    QRadioButton* OpSub = nullptr;
    std::array<QRadioButton*, 5> Rounds{};
    QRadioButton* RndUp = nullptr;
    QRadioButton* RndDown = nullptr;
    QListWidget* lstPriceKind = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Shows the panel as it starts (right K_GroupEdit checked by the opener).
    void Open();
    // The checks, the questions and the call; the panel closes after the call.
    void ConfirmClick();
    void CancelClick();
    // The procedure's parameters as the panel stands (no checks).
    GroupPriceRequest Request() const;

Q_SIGNALS:
    // The panel was hidden (cancel, Esc or after a change).
    void closed();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void criterionChanged();
    db::Connection& m_conn;
    PriceChangeBoxes m_boxes;
};

class TFGroupPriceChange : public QDialog
{
    Q_OBJECT
public:
    TFGroupPriceChange(QWidget* owner, db::Connection& c);
    TGroupPriceChange* Panel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace tavrik::goods::ui
