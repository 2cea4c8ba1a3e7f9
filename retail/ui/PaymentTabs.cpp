/*
 * Builds the card and points tabs of a payment and turns their boxes into amounts and back. On the
 * card tab a click, or Enter in the amount, just emits a request; the results come back through
 * showCard, afterIdentify, showDeducted and afterDeduction. The points tab needs prepare first: it
 * loads the scheme, the limit and the two ScoreToDis figures from which discounts are worked out.
 * pointsChanged then keeps the box on whole steps, and takeChosen fixes the points and discount
 * that discountRow hands out.
 */
#include "retail/ui/PaymentTabs.h"

#include "common/Clock.h"
#include "common/NumberText.h"
#include "common/ui/WidgetFactory.h"
#include "retail/Payment.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tavrik::retail::ui {

using tavrik::ui::ButtonKeys;
using tavrik::ui::MakeButton;
using tavrik::ui::MakeShownBox;

namespace {

bool isPaymentEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

QPushButton* paymentButton(QWidget* parent, const char* name, const QString& text)
{
    return MakeButton(parent, name, text, {}, {}, ButtonKeys::EnterPresses);
}

} // namespace

// ---- card ----

TPaymentCardTab::TPaymentCardTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabCard"));
    auto* cf = new QFormLayout(this);
    Ed_CardNu = MakeShownBox(this, "Ed_CardNu");
    Ed_CardNu->setMaxLength(50);
    Ed_CardKind = MakeShownBox(this, "Ed_CardKind");
    Cx_Mande = MakeShownBox(this, "Cx_Mande");
    Btn_IdentifyCard = paymentButton(this, "Btn_IdentifyCard", QStringLiteral("شناسايي کارت"));
    cf->addRow(QStringLiteral("شماره کارت:"), Ed_CardNu);
    cf->addRow(QStringLiteral("نوع کارت:"), Ed_CardKind);
    cf->addRow(QStringLiteral("مانده اعتبار:"), Cx_Mande);
    cf->addRow(Btn_IdentifyCard);
    Pnl_Fraction = new QWidget(this);
    Pnl_Fraction->setObjectName(QStringLiteral("Pnl_Fraction"));
    auto* ff = new QFormLayout(Pnl_Fraction);
    Cx_FractionPrice = tavrik::ui::MakeMoneyBox(Pnl_Fraction, "Cx_FractionPrice");
    Ed_CardPass = new QLineEdit(Pnl_Fraction);
    Ed_CardPass->setObjectName(QStringLiteral("Ed_CardPass"));
    Ed_CardPass->setEchoMode(QLineEdit::Password);
    Ed_CardPass->setMaxLength(20);
    Ed_CardPass->setLayoutDirection(Qt::LeftToRight);
    Cx_SumFraction = MakeShownBox(Pnl_Fraction, "Cx_SumFraction");
    Btn_Fraction = paymentButton(Pnl_Fraction, "Btn_Fraction", QStringLiteral("کسر از کارت"));
    ff->addRow(QStringLiteral("مبلغ :"), Cx_FractionPrice);
    ff->addRow(QStringLiteral("رمز :"), Ed_CardPass);
    ff->addRow(QStringLiteral("مبلغ کل کسر شده از کارت:"), Cx_SumFraction);
    ff->addRow(Btn_Fraction);
    // Stays disabled until showCard gets a card with panelEnabled set; a later card without it
    // closes the panel again.
    Pnl_Fraction->setEnabled(false);
    cf->addRow(Pnl_Fraction);
    connect(Btn_IdentifyCard, &QPushButton::clicked, this, &TPaymentCardTab::identifyRequested);
    connect(Btn_Fraction, &QPushButton::clicked, this, &TPaymentCardTab::deductRequested);
}

void TPaymentCardTab::showCard(const CardPayment& card)
{
    Ed_CardNu->setText(card.cardNumber);
    Ed_CardKind->setText(card.kindText);
    Cx_Mande->setText(PaymentAmountText(card.balanceBox));
    Pnl_Fraction->setEnabled(card.panelEnabled);
}

void TPaymentCardTab::showDeducted(Currency sum)
{
    Cx_SumFraction->setText(PaymentAmountText(sum));
}

void TPaymentCardTab::afterIdentify(const CardPayment& card)
{
    if (card.panelEnabled)
        Cx_FractionPrice->setFocus();
}

// Focus and recording are judged apart. A password refusal empties only the password, so the
// amount need not be typed again; a recorded deduction empties both boxes, so another Enter finds
// no amount left.
void TPaymentCardTab::afterDeduction(const CardPayment::Result& r)
{
    if (r.focus == CardPayment::Focus::Amount)
        Cx_FractionPrice->setFocus();
    if (r.focus == CardPayment::Focus::Password) {
        Ed_CardPass->clear();
        Ed_CardPass->setFocus();
    }
    if (!r.recorded)
        return;
    Ed_CardPass->clear();
    Cx_FractionPrice->clear();
}

// Text that does not parse counts as zero, so the caller cannot tell a bad entry from a typed
// zero.
Currency TPaymentCardTab::typedAmount() const
{
    return ParseCurrencyText(Cx_FractionPrice->text()).value_or(Currency());
}

QString TPaymentCardTab::password() const
{
    return Ed_CardPass->text();
}

// Enter in the amount box takes the same path as a click on Btn_Fraction.
bool TPaymentCardTab::key(QObject* watched, QKeyEvent* k)
{
    if (watched != Cx_FractionPrice || !isPaymentEnter(k))
        return false;
    Q_EMIT deductRequested();
    return true;
}

// ---- points ----

TPaymentPointTab::TPaymentPointTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabPoint"));
    auto* pf = new QFormLayout(this);
    L_GuyName = new QLabel(this);
    L_GuyName->setObjectName(QStringLiteral("L_GuyName"));
    L_GuyScore = new QLabel(this);
    L_GuyScore->setObjectName(QStringLiteral("L_GuyScore"));
    SE_Point = new QSpinBox(this);
    SE_Point->setObjectName(QStringLiteral("SE_Point"));
    SE_Point->setLayoutDirection(Qt::LeftToRight);
    Cx_PointPrice = MakeShownBox(this, "Cx_PointPrice");
    Btn_UsePoint = paymentButton(this, "Btn_UsePoint", QStringLiteral("استفاده از امتیاز"));
    Btn_NoUsePoint = paymentButton(this, "Btn_NoUsePoint", QStringLiteral("عدم استفاده از امتیاز"));
    L_PointScheme = new QLabel(this);
    L_PointScheme->setObjectName(QStringLiteral("L_PointScheme"));
    Cx_PointDiscount = MakeShownBox(this, "Cx_PointDiscount");
    pf->addRow(QStringLiteral("نام مشتری : "), L_GuyName);
    pf->addRow(QStringLiteral("تعداد امتیاز : "), L_GuyScore);
    pf->addRow(QStringLiteral("استفاده از :"), SE_Point);
    pf->addRow(QStringLiteral("امتیاز برابر است با مبلغ "), Cx_PointPrice);
    pf->addRow(Btn_UsePoint);
    pf->addRow(Btn_NoUsePoint);
    pf->addRow(L_PointScheme);
    pf->addRow(QStringLiteral("تخفیف محاسبه شده در فاکتور (بابت امتیاز) "), Cx_PointDiscount);
    connect(Btn_UsePoint, &QPushButton::clicked, this, &TPaymentPointTab::useRequested);
    connect(Btn_NoUsePoint, &QPushButton::clicked, this, &TPaymentPointTab::dropRequested);
    connect(SE_Point, &QSpinBox::valueChanged, this, &TPaymentPointTab::pointsChanged);
}

// Gives up with false as soon as the points item, an active scheme or something to show is
// missing; the scheme has to be found first because the steps after it read from it. On an edit
// `show` is set by the points row of the invoice, otherwise by a score above zero. pointsDiscount
// is written only when an edit finds such a row.
bool TPaymentPointTab::prepare(db::Connection& server, db::Connection& invoiceLines,
                               app::FactorActionKind kind, qint64 tmpHFId, const QString& guyCode,
                               Currency& pointsDiscount)
{
    if (!PointsItemExists(server))
        return false;
    m_scheme = GetActivePointScheme(server, Clock::now());
    if (!m_scheme)
        return false;
    ScoreToDis_RequirePoint = m_scheme->RequirePoint;
    ScoreToDis_GainedCredit = m_scheme->GainedCredit;
    ScoreToDis_NPointID = m_scheme->NP_ID;
    L_PointScheme->setText(PointSchemeText(*m_scheme));
    SE_Point->setSingleStep(m_scheme->RequirePoint);
    int maximum = 0;
    bool show = false;
    if (kind == app::Fk_Edit) {
        if (const auto used = ReadUsedPoints(invoiceLines, tmpHFId)) {
            show = true;
            maximum = used->SUsedPoint;
            pointsDiscount = used->OU_Price.rounded(0, Rounding::Truncate);
            // The two figures now hold what the invoice was given, so the discount is worked out
            // from that and not from today's scheme. The step of the box still comes from
            // m_scheme.
            ScoreToDis_RequirePoint = used->SUsedPoint;
            ScoreToDis_GainedCredit = pointsDiscount;
        }
        const GuyScore g = ReadGuyScore(server, guyCode);
        L_GuyName->setText(g.name);
        // The points already used can be chosen again on top of the present score: 200 used and a
        // score of 350 allow up to 550. A missing score adds 0.
        maximum += g.LoyaltyScore.value_or(0);
    } else {
        const GuyScore g = ReadGuyScore(server, guyCode);
        if (g.LoyaltyScore && *g.LoyaltyScore > 0) {
            show = true;
            L_GuyName->setText(g.name);
            maximum = *g.LoyaltyScore;
        }
    }
    if (!show)
        return false;
    m_guyPoints = maximum;
    L_GuyScore->setText(QString::number(maximum));
    // The range must come before the value, because a spin box clamps to its current range:
    // setting 200 while the maximum is still the default 99 would leave 99. An edit opens on the
    // used points, any other kind on 0.
    SE_Point->setRange(0, maximum);
    SE_Point->setValue(kind == app::Fk_Edit ? ScoreToDis_RequirePoint : 0);
    return true;
}

void TPaymentPointTab::pointsChanged(int points)
{
    // A step of 0, as when no scheme is loaded, skips the rounding and with it a remainder that
    // would divide by zero.
    const int step = m_scheme ? m_scheme->RequirePoint : 0;
    if (step > 0 && points % step != 0) {
        // Without the block, setValue would call this slot again from inside itself. With a step
        // of 100, a value of 250 leaves a remainder of 50 and goes through WholeStepPoints; the
        // value is read back because the box may clamp it to its range.
        SE_Point->blockSignals(true);
        SE_Point->setValue(WholeStepPoints(points, step));
        SE_Point->blockSignals(false);
        points = SE_Point->value();
    }
    Cx_PointPrice->setText(PaymentAmountText(
        PointsDiscount(points, ScoreToDis_RequirePoint, ScoreToDis_GainedCredit)));
}

Currency TPaymentPointTab::chosenDiscount() const
{
    return PointsDiscount(SE_Point->value(), ScoreToDis_RequirePoint, ScoreToDis_GainedCredit);
}

// Replaces the earlier figures with the choice itself: after taking 300 points for 60 they are 300
// and 60, and chosenDiscount, chosenPoints and discountRow work from them. Call it before
// discountRow, or the row carries the count left by prepare.
void TPaymentPointTab::takeChosen(Currency discount)
{
    ScoreToDis_RequirePoint = SE_Point->value();
    ScoreToDis_GainedCredit = discount;
}

int TPaymentPointTab::chosenPoints() const
{
    return ScoreToDis_RequirePoint;
}

PointDiscountRow TPaymentPointTab::discountRow(Currency discount) const
{
    return PointDiscountRow{discount, ScoreToDis_NPointID, ScoreToDis_RequirePoint};
}

void TPaymentPointTab::showDiscount(Currency discount)
{
    Cx_PointDiscount->setText(PaymentAmountText(discount));
}

bool TPaymentPointTab::key(QObject* watched, QKeyEvent* k)
{
    if (watched != SE_Point)
        return false;
    const int key = k->key();
    const int step = m_scheme ? m_scheme->RequirePoint : 0;
    if (key == Qt::Key_Up) {
        SE_Point->setValue(PointsUp(SE_Point->value(), step, m_guyPoints));
        return true;
    }
    if (key == Qt::Key_Down) {
        SE_Point->setValue(PointsDown(SE_Point->value(), step));
        return true;
    }
    if (key == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
        Q_EMIT useRequested();
        return true;
    }
    // Enter does not use the points at once: it moves to Btn_UsePoint, where the use is confirmed.
    // Keys that get past this point are refused when they carry a printable character, so 7 is
    // swallowed while Backspace, whose text is a control character, passes.
    if (isPaymentEnter(k)) {
        Btn_UsePoint->setFocus();
        return true;
    }
    // Only whole steps: typed characters are refused.
    return key != Qt::Key_Delete && key != Qt::Key_Tab && key != Qt::Key_Backtab &&
           !k->text().isEmpty() && k->text().at(0).isPrint();
}

} // namespace tavrik::retail::ui
