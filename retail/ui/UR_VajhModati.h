#pragma once

// TFR_VajhModati: the term cheques of a retail invoice. Each cheque is written at once as a
// cheque line of the invoice's temporary payment; the list shows the cheques entered, F3
// deletes one, and the count and sum go back to the payment window. The rules are in
// retail/PaymentCheques.h.

#include "rules/PaymentCheques.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavrik::retail::ui {

class TFR_VajhModati : public QDialog
{
    Q_OBJECT
public:
    // payments: the payment store's connection; server: the company-year connection (the bank
    // names of the lookup list).
    TFR_VajhModati(QWidget* owner, db::Connection& payments, db::Connection& server);

    qint64 FR_TmpVajhID = 0;
    QString FR_BestanCodeTarafHesab;
    void setChequeAccount(const QString& account);
    int chequeCount() const { return m_totals.count; }

    bool CheckVajhModati();
    bool SaveVajhModati();
    void ClearChequeEntry();
    void RefreshChequeTotals();
    void DeleteSelectedCheque();
    // The bank names' lookup list; its choice becomes the bank name.
    void pickBankName();

    void reject() override { done(Accepted); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void refreshList();
    void completeBankName(const QString& typed);
    QWidget* fieldWidget(ChequeField f) const;
    bool checkDueDateOnLeave();

    db::Connection& m_payments;
    db::Connection& m_server;
    ChequeTotals m_totals;
    QStringList m_bankNotes;
    bool edFromCode = false;

public:
    QLabel* L_CheqeAcc = nullptr;
    QLineEdit* cxMaskEdit1 = nullptr;
    QLineEdit* CxCheqeNo = nullptr;
    QLineEdit* CxPrice = nullptr;
    QLineEdit* EdTarikh = nullptr;
    QComboBox* CxBankName = nullptr;
    QLineEdit* CxCheqeUserCode = nullptr;
    QLineEdit* CxJary = nullptr;
    QLineEdit* cxCheqeDesk = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnClear = nullptr;
    QPushButton* BtnBack = nullptr;
    QTableWidget* cxGrid1 = nullptr;
    QLabel* L_Tedad = nullptr;
    QLabel* L_SumPrice = nullptr;
};

} // namespace tavrik::retail::ui
