/*
 * Edits the seven prices of one goods item in a modal dialog and, once accepted, hands them to a
 * database write. SetGoods fills the boxes, the percent spins derive sale prices from the purchase
 * price, and OkClick accepts only when ValidatePrices raises no objection. The boxes themselves
 * hold the state: Shown reads them back and NewPrices adds the rule for a purchase price that was
 * not released for editing. EditGoodsPrices keeps the order SetGoods, exec, NewPrices, write, so
 * cancelling leaves the goods as they were.
 */
#include "goods/ui/prices/UEditPrice.h"

#include "app/SaleRules.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/prices/PriceWidgets.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/station/StationValues.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

using tavrik::ui::NumberEdit;

TFEditPrice::TFEditPrice(QWidget* owner, int businessKind, int editionLevel) : QDialog(owner)
{
    setObjectName(QStringLiteral("FEditPrice"));
    setWindowTitle(PriceTexts::EditCaption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    // Decides both whether PanelOthers is visible and where the Enter chain in eventFilter ends,
    // so the two must read the same flag.
    m_others = OtherPricesOffered(businessKind, editionLevel);

    LName = new QLabel(this);
    LName->setObjectName(QStringLiteral("LName"));
    LName->setStyleSheet(QStringLiteral("color: #0040a0; font-weight: bold;"));
    cxCheckBox1 = new QCheckBox(QStringLiteral("مبالغ رند شوند"), this);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    RoundOne = new QRadioButton(QStringLiteral("تا يک رقم"), this);
    RoundOne->setObjectName(QStringLiteral("RoundOne"));
    RoundTwo = new QRadioButton(QStringLiteral("تا دو رقم"), this);
    RoundTwo->setObjectName(QStringLiteral("RoundTwo"));
    RoundOne->setChecked(true);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("F5"));
    SpeedButton1->setToolTip(QStringLiteral("بروزساني مبالغ = F5"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    cxCheckBox2 = new QCheckBox(QStringLiteral("اصلاح قيمت خـــريد "), this);
    cxCheckBox2->setObjectName(QStringLiteral("cxCheckBox2"));

    // The name tables and labels are indexed by price slot, so their order must follow SlotKH to
    // SlotF5. Entry 0 is blank for spins and buttons because the purchase price has no percent.
    static const char* const editNames[] = {"cx_prKH",  "Cx_prFo",  "Cx_prRe", "Cx_PrFo2",
                                            "Cx_PrFo3", "Cx_PrFo4", "Cx_PrFo5"};
    static const char* const spinNames[] = {"",       "Sp_Fo",  "Sp_RE", "Sp_Fo2",
                                            "Sp_Fo3", "Sp_Fo4", "Sp_Fo5"};
    static const char* const buttonNames[] = {"",       "SB_Fo",  "SB_RE", "SB_Fo2",
                                              "SB_Fo3", "SB_Fo4", "SB_Fo5"};
    const QString labels[] = {QString(),
                              QStringLiteral("اصلاح قيمت فـروش عمده :"),
                              QStringLiteral("اصلاح قيمت خرده فروشي:"),
                              QStringLiteral("اصلاح  قيمت مصرف کننده :\n(فروش دوم)"),
                              QStringLiteral("اصلاح قيمت فروش سوم :"),
                              QStringLiteral("اصلاح قيمت فروش چهارم:"),
                              QStringLiteral("اصلاح قيمت فروش پنجم :")};
    // Slot 0 leaves the loop early, so Percents[0] and PercentButtons[0] stay null; code that
    // walks those arrays has to start at SlotFo.
    for (int i = 0; i < SlotCount; ++i) {
        Edits[size_t(i)] = tavrik::ui::MakeMoneyBox(this, editNames[i]);
        Edits[size_t(i)]->setMinimumWidth(160);
        if (i == 0)
            continue;
        auto* sp = new QSpinBox(this);
        sp->setObjectName(QString::fromLatin1(spinNames[i]));
        sp->setRange(0, 10000);
        sp->setLayoutDirection(Qt::LeftToRight);
        Percents[size_t(i)] = sp;
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(buttonNames[i]));
        b->setText(QStringLiteral("="));
        b->setToolTip(QStringLiteral("محاسبه مبلغ از روي درصد"));
        b->setFocusPolicy(Qt::NoFocus);
        PercentButtons[size_t(i)] = b;
        // The slot is captured by value: a reference to i would be dead by the time the button is
        // clicked.
        connect(b, &QToolButton::clicked, this, [this, i] { ApplyPercent(i); });
    }
    // Matches the unticked cxCheckBox2; the toggled connection below keeps the two in step. Even
    // when disabled, the box supplies the base for ApplyPercent.
    Edits[SlotKH]->setEnabled(false);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(LName);
    auto* strip = new QHBoxLayout;
    strip->addWidget(cxCheckBox1);
    strip->addWidget(RoundOne);
    strip->addWidget(RoundTwo);
    strip->addStretch(1);
    strip->addWidget(SpeedButton1);
    lay->addLayout(strip);
    auto row = [&](QGridLayout* g, int r, int slot, QWidget* label) {
        g->addWidget(label, r, 0);
        g->addWidget(Edits[size_t(slot)], r, 1);
        if (slot > 0) {
            g->addWidget(Percents[size_t(slot)], r, 2);
            g->addWidget(new QLabel(QStringLiteral("%"), this), r, 3);
            g->addWidget(PercentButtons[size_t(slot)], r, 4);
        }
    };
    auto* main = new QGridLayout;
    row(main, 0, SlotKH, cxCheckBox2);
    row(main, 1, SlotFo, new QLabel(labels[1], this));
    row(main, 2, SlotRe, new QLabel(labels[2], this));
    lay->addLayout(main);
    PanelOthers = new QWidget(this);
    PanelOthers->setObjectName(QStringLiteral("PanelOthers"));
    // Adding widgets to this layout makes them children of PanelOthers, although they were created
    // on the dialog, so hiding the panel hides whole rows. Hidden boxes are still filled by
    // SetGoods and read by Shown.
    auto* others = new QGridLayout(PanelOthers);
    others->setContentsMargins(0, 0, 0, 0);
    for (int s = SlotF2; s <= SlotF5; ++s)
        row(others, s - SlotF2, s, new QLabel(labels[s], PanelOthers));
    lay->addWidget(PanelOthers);
    PanelOthers->setVisible(m_others);
    BtnOk = tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("تائيد    Ctrl+S"));
    BtnCancel = tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف    Esc"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnOk);
    bottom->addWidget(BtnCancel);
    lay->addLayout(bottom);
    // The window follows the layout's size hint, so it shrinks when PanelOthers is hidden and the
    // user cannot resize it.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(cxCheckBox2, &QCheckBox::toggled, Edits[SlotKH], &QWidget::setEnabled);
    // These use clicked, which setChecked does not emit: code that changes the rounding boxes
    // itself must also call updateNuRound, or NuRound goes stale.
    connect(cxCheckBox1, &QCheckBox::clicked, this, [this] { updateNuRound(); });
    connect(RoundOne, &QRadioButton::clicked, this, [this] { updateNuRound(); });
    connect(RoundTwo, &QRadioButton::clicked, this, [this] { updateNuRound(); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TFEditPrice::RecomputeAll);
    connect(BtnOk, &QPushButton::clicked, this, &TFEditPrice::OkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    PreviewKeys(this);
    installEventFilter(this); // Ctrl+S and F5 with the focus nowhere in particular
}

void TFEditPrice::updateNuRound()
{
    // An unticked box gives 0 whichever radio is on; ticked, RoundTwo gives 2 and RoundOne gives
    // 1.
    NuRound = !cxCheckBox1->isChecked() ? 0 : RoundTwo->isChecked() ? 2 : 1;
}

void TFEditPrice::setPrice(int slot, Currency v)
{
    Edits[size_t(slot)]->setText(PriceBoxText(v));
}

void TFEditPrice::SetGoods(const QString& name, const SevenPrices& prices)
{
    LName->setText(name);
    for (int i = 0; i < SlotCount; ++i)
        setPrice(i, prices[size_t(i)]);
}

SevenPrices TFEditPrice::Shown() const
{
    SevenPrices p;
    // A box without a readable amount counts as zero, so the result has a value in each slot.
    for (int i = 0; i < SlotCount; ++i)
        p[size_t(i)] = Edits[size_t(i)]->currency().value_or(Currency());
    return p;
}

// Kept apart from Shown because OkClick must check the sale prices against the real purchase
// price, not against the keep mark.
SevenPrices TFEditPrice::NewPrices() const
{
    SevenPrices p = Shown();
    if (!cxCheckBox2->isChecked())
        p[SlotKH] = kKeepPrice;
    return p;
}

// Slot 0 is refused, as it has no percent spin to read. When PercentOverPurchase yields nothing
// the box keeps its old amount, but the focus moves to it either way.
void TFEditPrice::ApplyPercent(int slot)
{
    if (slot <= 0 || slot >= SlotCount)
        return;
    const Currency purchase = Edits[SlotKH]->currency().value_or(Currency());
    if (const auto v = PercentOverPurchase(purchase, Percents[size_t(slot)]->value(), NuRound))
        setPrice(slot, *v);
    Edits[size_t(slot)]->setFocus();
}

// Each price is worked out from the purchase price alone, so no result depends on an earlier one
// in the loop.
void TFEditPrice::RecomputeAll()
{
    for (int s = SlotFo; s <= SlotF5; ++s)
        ApplyPercent(s);
}

// Closes the dialog only on a clean check; otherwise it stays open with the entered amounts,
// except for a box the check asks to have cleared.
void TFEditPrice::OkClick()
{
    SevenPrices p = Shown();
    // Any answer other than Yes counts as a no.
    const PriceCheck r =
        ValidatePrices(p, [](const QString& q) { return ShowQuestionMessage(q) == mrYes; });
    if (r.ok()) {
        accept();
        return;
    }
    if (!r.message.isEmpty())
        ShowInfoMessage(r.message);
    if (r.cleared)
        setPrice(r.slot, Currency());
    // A negative slot means no single box is concerned. The focus is set after the message, so
    // that the user ends up in the box to correct.
    if (r.slot >= 0)
        Edits[size_t(r.slot)]->setFocus();
}

// The purchase box can take the focus only while it is enabled; otherwise entry starts at the
// first percent.
void TFEditPrice::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (Edits[SlotKH]->isEnabled())
        Edits[SlotKH]->setFocus();
    else
        Percents[SlotFo]->setFocus();
}

// Tests the dialog-wide keys first, so Escape, Ctrl+S and F5 act the same from whichever watched
// widget has the focus. Returning true keeps the key from the widget itself.
bool TFEditPrice::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (IsKey(k, Qt::Key_Escape)) {
        reject();
        return true;
    }
    if (IsKey(k, Qt::Key_S, Qt::ControlModifier)) {
        OkClick();
        return true;
    }
    if (IsKey(k, Qt::Key_F5)) {
        RecomputeAll();
        return true;
    }
    const bool enter = IsKey(k, Qt::Key_Return) || IsKey(k, Qt::Key_Enter);
    const bool down = IsKey(k, Qt::Key_Down);
    if (!enter && !down)
        return QDialog::eventFilter(o, e);
    // Enter in a percent box computes its price.
    for (int s = SlotFo; s <= SlotF5; ++s)
        if (o == Percents[size_t(s)] && enter) {
            // ApplyPercent leaves the focus in the price box, which gives the Enter path percent,
            // price, next percent. Down is not caught here and still steps the spin.
            ApplyPercent(s);
            return true;
        }
    // From Cx_prFo (slot 1), Enter goes to Sp_RE, the percent of slot 2, while Down skips the
    // percent and goes to Cx_prRe.
    for (int s = 0; s < SlotCount; ++s) {
        if (o != Edits[size_t(s)])
            continue;
        const int next = s + 1;
        // Without this test slot 6 would lead to index 7, past the end of the arrays; with the
        // panel hidden, slot 2 would lead to a hidden box.
        const bool last = s == SlotF5 || (s == SlotRe && !m_others);
        if (last)
            BtnOk->setFocus();
        else if (enter)
            Percents[size_t(next)]->setFocus();
        else
            Edits[size_t(next)]->setFocus();
        return true;
    }
    // Consumed here so that Qt's own Enter handling for push buttons does not trigger the click a
    // second time.
    if (enter && o == BtnOk) {
        OkClick();
        return true;
    }
    if (enter && o == BtnCancel) {
        reject();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// False covers both a cancelled dialog and a failed write, so a caller cannot tell them apart from
// the result.
bool EditGoodsPrices(QWidget* owner, db::Connection& c, const QString& goodsCode,
                     const QString& name, const SevenPrices& current)
{
    TFEditPrice d(owner, app::Installation.BusinessKind);
    d.SetGoods(name, current);
    if (d.exec() != QDialog::Accepted)
        return false;
    // The dialog is a local object, so its boxes are still readable after exec has returned.
    const SevenPrices p = d.NewPrices();
    if (!app::UpdateKalaPrices(c, goodsCode, p[SlotKH], p[SlotFo], p[SlotRe], p[SlotF2], p[SlotF3],
                               p[SlotF4], p[SlotF5]))
        return false;
    ShowInfoMessage(PriceTexts::EditDone);
    return true;
}

} // namespace tavrik::goods::ui
