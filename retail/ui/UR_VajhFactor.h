#pragma once

// TFR_VajhFactor: the payment window of a retail invoice. The cashier spreads the money over
// the cash boxes (and the accounts behind card terminals), chooses the invoice's additions
// and deductions, a discount, a marketer, takes term cheques, card deductions and loyalty
// points; confirming checks the remainder rules and writes the money lines and the additions.
// The rules live in retail/Payment.h, retail/PaymentStore.h, retail/Cards.h and
// retail/Points.h; this file holds the window.
//
// The sale window's issue steps call RunPaymentWindow (modal) or OpenPaymentWindow (the same,
// answered through a callback) with the working invoice.

#include "app/UDM_POS.h"
#include "platform/station/CardReader.h"
#include "retail/Cards.h"
#include "retail/InvoiceCustomer.h"
#include "retail/Payment.h"
#include "retail/PaymentStore.h"
#include "retail/Points.h"
#include "retail/ui/PaymentTabs.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QWidget;

namespace tavrik::devices {
struct CardRow;
}

namespace tavrik::retail::ui {

class TFR_VajhFactor : public QDialog
{
    Q_OBJECT
public:
    // server: the company-year connection; invoice: the working invoice's store; reader: the
    // card reader (nullptr: no card tab).
    TFR_VajhFactor(QWidget* owner, db::Connection& server, WorkingInvoiceStore& invoice,
                   app::FactorActionKind kind = app::Fk_New, app::TCard* reader = nullptr);
    ~TFR_VajhFactor() override;

    // Set by the caller before the window is shown.
    qint64 FR_TmpVajhID = 0;
    qint64 FR_TmpHFID = 0;
    QDate FR_TmpVajhDate;
    QString FR_BestanCodeTarafHesab;
    QString FR_GuyCode;
    Currency FR_GuyEtebar;
    CT_Type CodeTarafHesabType = Ct_GuyCode;
    // The goods sum and the payable the sale window computed; the discount as a rule or the
    // cashier's rights fix it.
    void presetInvoice(Currency goodsSum, Currency payable);
    void presetDiscount(Currency discount, bool enabled, bool visible);

    // Named operations.
    void OpenPaymentHeader();
    void FillCashBoxRows();
    void FillOURows();
    void ShowPaymentSums();
    void ShowGuyBalance(const QString& guyCode);
    void ApplyInvoiceDiscount();
    void CalcPaymentRemainder();
    bool CheckPaymentBeforeSave();
    bool SaveCashRows();
    bool SaveInvoiceOU();
    // F5: the checks, then both writes; closes with OK when all succeed.
    void Confirm();
    // Esc: the additions are written, then the window closes with Cancel.
    void Back();

    // Results, read when the window closed with OK.
    Currency invoiceDiscount() const { return m_f.discount; }
    QString marketerCode() const; // empty: none
    Currency marketerCommission() const;

    const PaymentFigures& figures() const { return m_f; }
    PaymentStore& paymentStore() { return *m_store; }
    CardPayment* cardPayment() { return m_card.get(); }

    // Hands a money row to its card terminal; the default is the card-terminal dispatcher on
    // this installation's settings.
    std::function<void(devices::CardRow&)> sendToTerminal;
    // Opens the term-cheque dialog modally; the default shows TFR_VajhModati.
    std::function<void(TFR_VajhFactor&)> openChequeDialog;
    // Prints the card-deduction receipt of a transaction; the default loads "ResidGCard.fr3".
    std::function<void(const QString& transaction)> printCardReceipt;
    // After a card deduction: the queued text to the customer (person, transaction number).
    std::function<void(const QString& guy, qint64 transaction)> sendCardSms;

    // Points tab.
    void UsePoints();
    void DropPoints();
    Currency pointsDiscount() const { return m_f.pointsDiscount; }

    // The card tab's buttons.
    void IdentifyCard();
    void DeductFromCard();

    void reject() override { Back(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    friend class MoneyDelegate;
    void build();
    void showFigures();
    void refreshMoneyGrid();
    void refreshOUGrid();
    void takeTypedAmount(QTableWidget* grid, int row, const QString& text);
    void moneyEnter(int row);
    void ouEnter(int row);
    void plusOnMoneyRow(int row);
    void terminalOnFocusedRow();
    void openCheques();
    void computePercentDiscount(bool applySteps);
    void computeCommission();
    void marketerChosen(int index);
    void PrepareGuyScore();
    void showCardState();
    bool handleKey(QObject* watched, QKeyEvent* k);
    void logError(const std::exception& e);
    PaymentCheckContext checkContext();

    db::Connection& m_server;
    WorkingInvoiceStore& m_invoice;
    app::FactorActionKind m_kind;
    app::TCard* m_reader;
    std::unique_ptr<PaymentStore> m_store;
    std::unique_ptr<CardPayment> m_card;
    PaymentFigures m_f;
    QString CheqeAccCode;
    bool m_shown = false;
    bool m_marketers = false;
    bool m_filling = false;

public:
    // Controls, by the names the callers and tests find them.
    QLineEdit* Ed_TotKalaPrice = nullptr;
    QLabel* L_SH_MANDE = nullptr;
    QLabel* Tashkhis = nullptr;
    QLineEdit* Cx_Koll = nullptr;
    QLineEdit* Ed_Mandeh = nullptr;
    QWidget* PnlTakhfif = nullptr;
    QLineEdit* Ed_Takhfif = nullptr;
    QDoubleSpinBox* RzSpinEdit1 = nullptr;
    QWidget* PnlMarketMan = nullptr;
    QComboBox* Co_MarketMan = nullptr;
    QDoubleSpinBox* RzSpinEdit2 = nullptr;
    QLineEdit* Cx_PorsantPrice = nullptr;
    QWidget* PnlCheqe = nullptr;
    QLineEdit* cxTextEdit1 = nullptr;
    QLineEdit* Ed_SumCheqe = nullptr;
    QPushButton* cxButton2 = nullptr;
    QPushButton* cxHeader1 = nullptr;
    QTableWidget* cxGrid1 = nullptr; // money
    QLabel* lblMoneyFooter = nullptr;
    QTableWidget* cxGrid2 = nullptr; // additions and deductions
    QPushButton* dxButton3 = nullptr;
    QPushButton* dxButton5 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    // The tabs, each with its own controls.
    TPaymentCardTab* TabCard = nullptr;
    TPaymentPointTab* TabPoint = nullptr;
};

// What the sale window hands the payment window and reads back.
struct PaymentRequest
{
    db::Connection* server = nullptr;
    WorkingInvoiceStore* invoice = nullptr;
    qint64 tmpHFId = 0;
    qint64 tmpVajhId = 0; // 0: a payment header is made for the invoice
    Currency goodsSum, payable;
    QString guyCode, guyAccCode;
    Currency guyEtebar;
    CT_Type partyKind = Ct_GuyCode;
    app::FactorActionKind kind = app::Fk_New;
};
struct PaymentOutcome
{
    bool confirmed = false; // the money lines and the additions are written
    qint64 tmpVajhId = 0;   // the payment header (also when not confirmed)
    Currency discount, commission;
    QString marketerCode;
};

// The card-deduction receipt "ResidGCard.fr3" of a card transaction, in a modal preview.
void PrintCardReceipt(const QString& transaction);

// Makes the window for a request (and the payment header when it has none yet); nullptr with
// the error shown when the header cannot be made.
TFR_VajhFactor* CreatePaymentWindow(QWidget* owner, PaymentRequest& request);
// Shows it modally and answers what the cashier did.
PaymentOutcome RunPaymentWindow(QWidget* owner, PaymentRequest request);
// The same without blocking the caller: `done` gets the outcome when the window closes.
void OpenPaymentWindow(QWidget* owner, PaymentRequest request,
                       std::function<void(const PaymentOutcome&)> done);

} // namespace tavrik::retail::ui
