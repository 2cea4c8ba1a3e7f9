#pragma once

// TFEditPrice: the seven prices of one goods item, with the percent-over-purchase helpers and
// the checks in their order. It writes nothing; EditGoodsPrices is the opener's protocol.

#include "goods/prices/Prices.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::goods::ui {

class TFEditPrice : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditPrice(QWidget* owner, int businessKind, int editionLevel = 2);

    QLabel* LName = nullptr;
    QCheckBox* cxCheckBox1 = nullptr; // rounding
    QRadioButton* RoundOne = nullptr;
    QRadioButton* RoundTwo = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QCheckBox* cxCheckBox2 = nullptr; // purchase price editable
    // cx_prKH, Cx_prFo, Cx_prRe, Cx_PrFo2 .. Cx_PrFo5
    std::array<tavrik::ui::NumberEdit*, SlotCount> Edits{};
    // Sp_Fo, Sp_RE, Sp_Fo2 .. Sp_Fo5 (index 0 unused: the purchase price has none)
    std::array<QSpinBox*, SlotCount> Percents{};
    std::array<QToolButton*, SlotCount> PercentButtons{};
    QWidget* PanelOthers = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    int NuRound = 0;

    void SetGoods(const QString& name, const SevenPrices& prices);
    SevenPrices Shown() const;
    // What the opener writes: the purchase price -1 unless its box is ticked.
    SevenPrices NewPrices() const;
    // The percent button of one sale price, and all six in their order (F5).
    void ApplyPercent(int slot);
    void RecomputeAll();
    void OkClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setPrice(int slot, Currency v);
    void updateNuRound();
    bool m_others = true;
};

// Shows the dialog for one goods item and, on OK, writes its prices through UpdateKalaPrices;
// true when they were written ("اصلاح شما انجام شد" shown).
bool EditGoodsPrices(QWidget* owner, db::Connection& c, const QString& goodsCode,
                     const QString& name, const SevenPrices& current);

} // namespace tavrik::goods::ui
