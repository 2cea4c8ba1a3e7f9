#pragma once

// The pages of TFShareForm, one widget each: a page owns its controls, its Enter chain, what
// Ctrl+S, Ctrl+P and its own keys do, and where the keyboard starts when the dialog opens on
// it. The dialog keeps what all pages share: the connection, the caller's fields, the close
// rule and the key dispatch.

#include "app/ShareForm.h"
#include "database/procedures/shared_lists.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::app {

class TFShareForm;

class TSharePage : public QWidget
{
    Q_OBJECT
public:
    TSharePage(TFShareForm& form, const char* name);

    // When the dialog opens on this page: fills what the page reads and places the keyboard.
    virtual void prepare() {}
    // Ctrl+S and Ctrl+P; the dialog takes the key on every page, a page without it ignores it.
    virtual void confirm() {}
    virtual void print() {}
    // Ctrl+F3.
    virtual void select() {}
    // The page's own keys; true when taken.
    virtual bool key(QKeyEvent*) { return false; }
    // The text whose loss Esc asks about first; empty when there is nothing to lose.
    virtual QString mainText() const { return {}; }

protected:
    void onEnter(QWidget* w, std::function<void()> action);
    void refuse(const QString& message, QWidget* focus);
    void closeWith(int result);
    db::Connection& conn();

    TFShareForm& m_form;
};

// Pages 0, 1 and 2: a new cash box, expense or income account (only the cash box has an
// opening balance).
class TShareAccountPage : public TSharePage
{
    Q_OBJECT
public:
    TShareAccountPage(TFShareForm& form, int page);
    void prepare() override;
    void confirm() override;
    bool key(QKeyEvent* k) override;
    QString mainText() const override;

    QLabel* CODE = nullptr;
    QLineEdit* NAME = nullptr;
    QLineEdit* NOTE = nullptr;
    tavrik::ui::NumberEdit* BYMOJODY = nullptr; // the cash box's page only
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Cancel = nullptr;

private:
    int m_page;
};

// Page 3: a unit of measure.
class TShareUnitPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareUnitPage(TFShareForm& form);
    void prepare() override;
    void confirm() override;
    QString mainText() const override;

    QLineEdit* NAME_UNIT = nullptr;
    QRadioButton* RzRadioButton1 = nullptr;
    QRadioButton* RzRadioButton2 = nullptr;
    QLineEdit* Cx_TaxCode = nullptr;
    QPushButton* Btn_OkUnit = nullptr;
    QPushButton* Btn_CancelUnit = nullptr;
};

// Page 4: a service group.
class TShareGroupSPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareGroupSPage(TFShareForm& form);
    void prepare() override;
    void confirm() override;
    QString mainText() const override;

    QLineEdit* Name_GroupS = nullptr;
    QPushButton* Btn_OkGroupS = nullptr;
    QPushButton* Btn_CancelGroupS = nullptr;
};

// Page 7: the number of an existing non-final voucher.
class TShareGetSanadPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareGetSanadPage(TFShareForm& form);
    void prepare() override;
    void confirm() override;
    void select() override;

    tavrik::ui::NumberEdit* CxNuSanad = nullptr;
    QPushButton* Btn_SelectSanad = nullptr;
    QPushButton* Btn_OkGetSanad = nullptr;
    QPushButton* Btn_CancelGetSanad = nullptr;

private:
    void pick();
};

// Page 8: the number of a new voucher, with the missing numbers to choose from.
class TShareNewSanadPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareNewSanadPage(TFShareForm& form);
    void prepare() override;
    void confirm() override;

    tavrik::ui::NumberEdit* CxNewSanadNumber = nullptr;
    QLabel* Label28 = nullptr;
    QComboBox* cxExtLookupComboBox1 = nullptr;
    QPushButton* Btn_OkNewSanad = nullptr;
    QPushButton* Btn_CancelNewSanad = nullptr;
};

// Page 9: the print layout of a cheque book and the cheque's description.
class TShareChequePage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareChequePage(TFShareForm& form);
    void prepare() override;
    void print() override;

    // The print layouts of the cheque books of the bank with this account code.
    void OpenChequeModels(const QString& bankAccCode);
    // The chosen layout's CId, 0 when none.
    qint64 chosenChequeModel() const;

    QComboBox* L_Cheqe = nullptr;
    QLineEdit* CheqeDesc = nullptr;
    QPushButton* Btn_PrintCheqe = nullptr;
    QPushButton* Btn_CancelCheqe = nullptr;
};

// Page 11: a new voucher for the final entries, or an existing non-final one.
class TShareGhatePage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareGhatePage(TFShareForm& form);
    void prepare() override;
    void confirm() override;
    bool key(QKeyEvent* k) override;

    QRadioButton* Rz_NewSanad = nullptr;
    QRadioButton* Rz_GheireGhate = nullptr;
    tavrik::ui::NumberEdit* CX_NewSanadForGhate = nullptr;
    QPushButton* Btn_SelectSanadGGhate = nullptr;
    QLineEdit* CXNUGGhate = nullptr;
    QPushButton* Btn_OkGhate = nullptr;
    QPushButton* Btn_CancelGhate = nullptr;

private:
    void choiceChanged();
    void pick();
};

// Page 12: goods labels of a label-sheet model.
class TShareLabelPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareLabelPage(TFShareForm& form);
    void prepare() override;
    void print() override;

    // Fills the model list from labelprint and chooses the first model when there is one.
    void OpenModelBarcode();
    // The chosen model's Row_Id, 0 when none.
    qint64 chosenModel() const;
    // The count the model list limits the label count to.
    int labelCountLimit() const { return m_labelLimit; }

    QLabel* Lb_KalaName = nullptr;
    QComboBox* C_Model = nullptr;
    QPushButton* S_ITEMS = nullptr;
    tavrik::ui::NumberEdit* cx_Num = nullptr;
    QCheckBox* Rz_Name = nullptr;
    QCheckBox* Rz_Top = nullptr;
    QLineEdit* Cx_Top = nullptr;
    QCheckBox* Rz_Desc = nullptr;
    QLineEdit* cx_Desc = nullptr;
    QPushButton* Btn_PrintLabel = nullptr;
    QPushButton* Btn_CancelLabel = nullptr;

private:
    void modelChosen();
    void openModelEditor();

    int m_labelLimit = 100;
};

// Page 13: the profit of an invoice and the party's balance after it.
class TShareProfitPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareProfitPage(TFShareForm& form);

    QLineEdit* F_Profit = nullptr;
    QLineEdit* Profit = nullptr;
    QLineEdit* F_Mandeh = nullptr;
    QLineEdit* last_Tashkhis = nullptr;
    QLabel* Lbl_FProfit = nullptr;
    QLabel* Lbl_Profit = nullptr;
    QPushButton* Btn_BackProfit = nullptr;
};

// Page 16: the receipt's print options.
class TShareResidPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareResidPage(TFShareForm& form);

    QCheckBox* Ch_RChapHeader = nullptr;
    QCheckBox* Ch_RChapRaas = nullptr;
    QPushButton* Btn_ResidPrint = nullptr;
    QPushButton* Btn_CancelResid = nullptr;
};

// Page 18: who drew up a voucher and its description.
class TShareSanadDescPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareSanadDescPage(TFShareForm& form);
    void prepare() override;

    QLineEdit* cxTextEdit5 = nullptr;
    QPlainTextEdit* CxSanadDesc = nullptr;
    QPushButton* Btn_OkSanadDesc = nullptr;
};

// Page 22: the issued invoices of one person.
class TShareSearchFactorPage : public TSharePage
{
    Q_OBJECT
public:
    explicit TShareSearchFactorPage(TFShareForm& form);
    void prepare() override;
    bool key(QKeyEvent* k) override;

    // The person picker and the invoice list of the chosen person.
    void SelectPerson();
    void RefreshInvoiceSearch();
    // The rows the list shows (MSRep after the page's own filter).
    const QList<database::RepFactorRow>& invoiceRows() const { return m_invoices; }
    // The NuFactor of the list's current row.
    std::optional<qint64> currentInvoice() const;

    QLineEdit* BE_GCode = nullptr;
    QPushButton* BE_GCodeButton = nullptr;
    QLineEdit* Cx_GName = nullptr;
    QTableWidget* View1 = nullptr;
    QLabel* Lbl_SumPrice = nullptr;
    QLabel* Lbl_SumTakhfif = nullptr;
    QPushButton* Btn_OkSearchFactor = nullptr;
    QPushButton* Btn_CancelSearchFactor = nullptr;

private:
    QList<database::RepFactorRow> m_invoices;
};

} // namespace tavrik::app
