#pragma once

// TFRetail: the sale window of the counter. Each window holds its own working invoice in
// the store UseLocalTmpDB chooses; several may be open at once. The rules it runs live in
// retail/ (working invoice, totals, line changes); this file holds the window.

#include "retail/InvoiceCustomer.h"
#include "retail/IssueInvoice.h"
#include "retail/LineEdit.h"
#include "retail/SaleChecks.h"
#include "rules/InvoiceTotals.h"
#include "rules/WorkingInvoice.h"

#include <QVariant>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavrik::retail::ui {

class CustomerDisplay;
class CustomerStrip;
class ScanBoxController;

class TFRetail : public QWidget
{
    Q_OBJECT
public:
    // server: the company-year connection; local: TmpDB's, used while `useLocal`.
    TFRetail(QWidget* parent, db::Connection& server, db::Connection* local, bool useLocal);
    ~TFRetail() override;

    qint64 TmpFaktorID = -1;
    qint64 TmpFactorVajhID = -1, LastTmpFactorVajhID = -1;
    QString SelectedAnbarCode;
    DiscountRule Rule;
    InvoiceTotals Totals;
    Currency CalcMyKalaTakhfif;

    void NewTempInvoice();
    // Ctrl+N: while the working invoice has no lines, the picker of unfinished invoices; the
    // picked one becomes the working invoice, Cancel starts a new one.
    void N2Click();
    // Makes a working invoice left by an earlier sale this window's own, with its payment.
    void AdoptWorkingInvoice(qint64 id);
    void AssighHeadTemp();
    bool CheckWarehouseChosen();
    void DeleteCurrentLine();
    // The scan box's Enter: a quantity shorthand on the current line, else a goods code.
    void ScanEntered();
    // A goods card of the touch panel: the goods with the card's quantity.
    void AddTouchGoods(const QString& K_Code, Quantity qty);
    // The line section of the header buttons: 5 search, 4 delete, 3 edit, 2 models,
    // 1 expiry dates, 0 serial numbers.
    void cxHeader1SectionClick(int section);
    WorkingInvoiceStore& store() { return *m_store; }
    // The daily number the window shows for a new invoice.
    static int NextDailyNumber(db::Connection& server);
    // Windows this one opened by class name (for the key table and its tests).
    const QStringList& openedWindows() const { return m_opened; }
    qint64 currentRowId() const;
    // The issue of the working invoice (F5/F8 automatic, F6/F7 by hand; print or not) and the
    // reprint of the last invoice (Ctrl+P).
    bool IssueAction(bool automatic, bool print);
    void SpeedButton2Click();
    // What follows a stored invoice in the window: the last-invoice fields, a new invoice.
    void afterIssued();
    InvoiceIssue& issue() { return *m_issue; }
    ScanBoxController& scanBox() { return *m_scan; }

    // ---- The invoice customer (URetailCustomer.cpp) ----
    InvoiceCustomer Customer;
    CT_Type CodeTarafHesabType() const { return Customer.party.CodeTarafHesabType; }
    // The invoice date the checks before issue read (today unless set).
    QDate InvoiceDate;
    // Asks the central office for a new person on a branch installation.
    CentreCreateGuy CreateGuyInCentre;
    CustomerStrip* customerStrip() const { return m_strip; }
    // The default customer of a new working invoice.
    void DefaultInvoiceCustomer();
    bool LoadInvoiceCustomer(const QString& guyCode);
    // The party picker (F1, the name box's button); its answer is applied when it closes.
    void Lb_GOrgNamePropertiesButtonClick();
    // The customer by the card on the reader; without a reader, the party picker.
    void ReadCustomerCard();
    // The quick creation of a person (Ctrl+F1, the button); the new person becomes the customer.
    void BtnAddGuyClick();
    // The checks the issue runs first; on a refusal the focus is where the cashier corrects.
    IssueCheckAnswer ChecksBeforeIssue();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool FormKeyDown(QKeyEvent* e);
    void openByClass(const QString& className,
                     std::initializer_list<std::pair<const char*, QVariant>> properties = {});
    // F4: the goods-line dialog on the line, its OK written with the totals.
    void EditCurrentLine(qint64 rowId);
    // The payment window of the working invoice (the issue keys).
    void openPayment();
    void refreshLines(qint64 positionOn);
    void showTotals();
    void lineButton(qint64 rowId, int button);
    void applyStationDefaults();
    // Discount box and line discount column by the invoice's rule.
    void applyDiscountLayout();
    void deleteWorkingInvoice();
    void ShowOnCustomerDisplay(const QString& last, const QString& total);
    // The last-invoice label and amount box from LastRetailNu and LastRetailPrice.
    void showLastInvoice();
    bool sectionClickable(int section) const;
    bool goodsFlag(const QString& K_Code, const char* column) const;
    void buildCustomerStrip();
    void showCustomer();
    void repriceForCustomer();
    void changeQuantity(const QuantityChange& change);

    db::Connection& m_server;
    std::unique_ptr<WorkingInvoiceStore> m_store;
    std::unique_ptr<InvoiceIssue> m_issue;
    LineContext m_ctx;
    CustomerDisplay* m_display = nullptr;
    ScanBoxController* m_scan = nullptr;
    bool m_deleted = false;
    QStringList m_opened;
    CustomerStrip* m_strip = nullptr;

    QLabel* lblShift = nullptr;
    QLabel* lblCashier = nullptr;
    QLabel* lblCash = nullptr;
    QLabel* lblSeries = nullptr;
    QLabel* lblItems = nullptr;
    QLabel* L_LastNu = nullptr;
    QLineEdit* Cx_LastPrice = nullptr;
    QLineEdit* Ed_Number = nullptr;
    QComboBox* Cb_Anbar = nullptr;
    QLineEdit* Ed_SearchKala = nullptr;
    QTableWidget* cxGrid1 = nullptr;
    QLabel* lblFooterTotal = nullptr;
    QLabel* lblFooterDiscount = nullptr;
    QLabel* lblFooterTax = nullptr;
    QLineEdit* cxKalasPrice = nullptr;
    QLineEdit* CxTakhfif = nullptr;
    QLineEdit* CxEzafat = nullptr;
    QLineEdit* cxKosorat = nullptr;
    QLineEdit* cxTotPrice = nullptr;
    QPushButton* BtnAddGuy = nullptr;
    QPushButton* BtnSection[6] = {};
};

namespace RetailTexts {
inline const QString Caption = QStringLiteral("ثبت فاکتور خرده فروشي");
inline const QString ChooseWarehouse = QStringLiteral("لطفا\" انبار را انتخاب نماييد.");
inline const QString AskClose = QStringLiteral("آيا واقعاً مي خواهيد از فاكتور خارج شويد؟");
// The first spelling is the system's own for a text after the sign that is not a number.
inline const QString NotANumberTypo = QStringLiteral("عدد وازد شده مقدار صحیح نمی باشد");
inline const QString NotANumber = QStringLiteral("عدد وارد شده مقدار صحیح نمی باشد");
inline const QString CodeNotFound = QStringLiteral(
    "كالاي مورد نظر يافت نشد\r\nلطفاً کالا را از ليست خريد مشتري جدا نماييد و بقيه کالاها را براي "
    "فروش اسکن نماييد\rآخرین کالای درج شده در فاکتور =");
} // namespace RetailTexts

} // namespace tavrik::retail::ui
