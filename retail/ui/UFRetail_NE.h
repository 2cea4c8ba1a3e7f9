#pragma once

// TFRetail_NE: the review window of issued counter invoices. It shows one issued invoice at a
// time, found by its sequence number, and is where an invoice is reprinted, corrected (a
// working copy on the server's temporary tables, saved through the payment window or with one
// automatic cash row) or deleted. The rules live in retail/RetailReview.h; the lines of the
// invoice and of its working copy are the lines panel's. This file holds the window.

#include "retail/RetailReview.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::retail::ui {

class ReviewLines;

class TFRetail_NE : public QWidget
{
    Q_OBJECT
public:
    TFRetail_NE(QWidget* parent, db::Connection& server);
    ~TFRetail_NE() override;

    // Controls, by the names the callers and tests find them.
    QLineEdit* Edit1 = nullptr; // the sequence number
    QLineEdit* Ed_Date = nullptr;
    QLineEdit* Ed_Cashier = nullptr;
    QLineEdit* Ed_Cash = nullptr;
    QLineEdit* Ed_Buyer = nullptr;
    QLineEdit* Ed_Havaleh = nullptr;
    QRadioButton* RB_All = nullptr;
    QRadioButton* RB_Own = nullptr;
    QPushButton* cxButton1 = nullptr; // the invoice picker
    QWidget* cxHeader2 = nullptr;     // the navigation bar
    QLineEdit* Ed_KalasPrice = nullptr;
    QLineEdit* Ed_Takhfif = nullptr;
    QLineEdit* Ed_Ezafat = nullptr;
    QLineEdit* Ed_Kosorat = nullptr;
    QLineEdit* Ed_TotPrice = nullptr;
    QLabel* L_Items = nullptr;
    QLabel* L_TmpId = nullptr;
    QPushButton* Btn_Exit = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_Delete = nullptr;
    QPushButton* Btn_Edit = nullptr;
    QPushButton* Btn_Save = nullptr;

    // The look-up of the number box (Enter); callers set Edit1 first.
    void Edit1KeyDown();
    // Home, PageDown, PageUp and End.
    void cxHeader2SectionClick(NavMove move);
    // The invoice picker; its number is looked up when it is confirmed.
    void cxButton1Click();
    void ReprintInvoice(const QString& numberText, bool repeated);
    // Ins, F6, F5 (the print in view mode), Del, Esc.
    void EditExecute();
    void SaveExecute();
    void Sodor_ChapExecute();
    void Delete_FactorExecute();
    void Exit_FactorExecute();
    // The working copy's header shown again after a change of its lines.
    void RefreshCorrectionTotals();

    bool isCorrecting() const { return m_correction.TmpNumber > 0 && m_correcting; }
    const std::optional<IssuedHeader>& shownHeader() const { return m_header; }
    const ReviewBuyer& buyer() const { return m_buyer; }
    qint64 issueDocumentId() const { return Id_Ghabz; }
    RetailCorrection& correction() { return m_correction; }
    ReviewLines* lines() const { return m_lines; }
    bool hasLines() const;

    // The payment window of a save (asynchronous: `done` gets what the cashier did); by
    // default TFR_VajhFactor on the working copy in the correction's kind.
    std::function<void(TFRetail_NE&, std::function<void(const CorrectionPayment&)> done)>
        paymentWindow;
    // Prints the receipt of the shown invoice; the default prints through the station's
    // receipt printers.
    std::function<void(const QString& numberText, bool repeated, const QString& dateText)>
        printReceipt;
    // The invoice picker (asynchronous: `done` gets the chosen number); by default
    // TFSearchFactor.
    std::function<void(QWidget* owner, std::function<void(const QString&)> done)> pickInvoice;
    // A work report of several cashiers opens an invoice among all invoices.
    void setAmongAll(bool all);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool FormKeyDown(QKeyEvent* e);
    void ShowIssuedInvoice(const IssuedHeader& h);
    void ResetWindow();
    void Edit1Change();
    void EnterCorrectionMode();
    void ShowCorrectionHeader(const CorrectionHeader& h);
    void payableChanged(Currency payable);
    void PreparePaymentWindow(std::function<void(const CorrectionPayment&)> done);
    void afterSaved(bool print);
    void closeWindow();
    void focusOn(ReviewFocus f);
    ReviewFilter filter() const;
    CorrectionInput correctionInput() const;
    Currency payable() const { return m_payable; }

    db::Connection& m_server;
    RetailCorrection m_correction;
    ReviewLines* m_lines = nullptr;
    std::optional<IssuedHeader> m_header;
    ReviewBuyer m_buyer;
    qint64 Id_Ghabz = 0;
    Currency SumTax, SumTakhfif;
    Currency m_payable;
    bool m_correcting = false;
    bool m_closing = false;
    bool m_shownOnce = false;
};

} // namespace tavrik::retail::ui
