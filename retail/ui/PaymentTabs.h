#pragma once

// The tabs of the payment window, one widget each: the card tab (a loyalty or gift card
// identified and money deducted from it) and the points tab (the customer's points turned into
// a discount). Each tab owns its controls, what it shows and the keys of its boxes; the window
// keeps the payment figures and the writes, and is told through the tab's signals.

#include "app/UDM_POS.h"
#include "common/Money.h"
#include "retail/Cards.h"
#include "retail/PaymentStore.h"
#include "retail/Points.h"

#include <QWidget>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavrik::retail::ui {

class TPaymentCardTab : public QWidget
{
    Q_OBJECT
public:
    explicit TPaymentCardTab(QWidget* parent = nullptr);

    // The card as identified (number, kind, balance) and whether money may be deducted.
    void showCard(const CardPayment& card);
    // The sum deducted from cards for this payment so far.
    void showDeducted(Currency sum);
    // After a deduction: the keyboard where the refusal points, the boxes emptied when it was
    // recorded.
    void afterDeduction(const CardPayment::Result& r);
    // After identifying: the amount box when money may be deducted.
    void afterIdentify(const CardPayment& card);
    Currency typedAmount() const;
    QString password() const;
    // The keys of the tab's boxes (Enter in the amount deducts); true when taken.
    bool key(QObject* watched, QKeyEvent* k);

    QLineEdit* Ed_CardNu = nullptr;
    QLineEdit* Ed_CardKind = nullptr;
    QLineEdit* Cx_Mande = nullptr;
    QPushButton* Btn_IdentifyCard = nullptr;
    QWidget* Pnl_Fraction = nullptr;
    QLineEdit* Cx_FractionPrice = nullptr;
    QLineEdit* Ed_CardPass = nullptr;
    QLineEdit* Cx_SumFraction = nullptr;
    QPushButton* Btn_Fraction = nullptr;

Q_SIGNALS:
    void identifyRequested();
    void deductRequested();
};

class TPaymentPointTab : public QWidget
{
    Q_OBJECT
public:
    explicit TPaymentPointTab(QWidget* parent = nullptr);

    // Reads the active scheme and the customer's points (on an edit, with the points the
    // invoice used, whose discount goes to `pointsDiscount`). True when the customer has points
    // to offer; throws db::DbError.
    bool prepare(db::Connection& server, db::Connection& invoiceLines, app::FactorActionKind kind,
                 qint64 tmpHFId, const QString& guyCode, Currency& pointsDiscount);
    // The discount of the points chosen in the box.
    Currency chosenDiscount() const;
    // The points chosen become the invoice's: their count and discount are what is written.
    void takeChosen(Currency discount);
    int chosenPoints() const;
    // The discount row of the invoice for `discount`.
    PointDiscountRow discountRow(Currency discount) const;
    void showDiscount(Currency discount);
    // The points box's keys (Up and Down by whole steps, keypad + uses them); true when taken.
    bool key(QObject* watched, QKeyEvent* k);

    QLabel* L_GuyName = nullptr;
    QLabel* L_GuyScore = nullptr;
    QSpinBox* SE_Point = nullptr;
    QLineEdit* Cx_PointPrice = nullptr;
    QPushButton* Btn_UsePoint = nullptr;
    QPushButton* Btn_NoUsePoint = nullptr;
    QLabel* L_PointScheme = nullptr;
    QLineEdit* Cx_PointDiscount = nullptr;

Q_SIGNALS:
    void useRequested();
    void dropRequested();

private:
    void pointsChanged(int points);

    std::optional<PointScheme> m_scheme;
    int ScoreToDis_RequirePoint = 0;
    Currency ScoreToDis_GainedCredit;
    int ScoreToDis_NPointID = 0;
    int m_guyPoints = 0;
};

} // namespace tavrik::retail::ui
