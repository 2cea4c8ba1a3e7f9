#pragma once

// TFEditBill_S: the service invoice editor. One issued service invoice of the editor's kind
// (a sale or a purchase of services) is loaded by its number, viewed, navigated and printed
// with its voucher; its note, reference data and date change in place. Edit (Insert) makes a
// working copy on the server in which lines are added through the service picker and the line
// dialog, changed and deleted, and the invoice discount, the tax switch, the party, the cost
// centre and a sale's marketer commission are set; Save (Ctrl+S) hands the copy to
// Correction_F_S, Cancel (Del) has Del_F_S cancel the invoice. The steps are logged under
// tavrik.documents.service.

#include "documents/ServiceInvoice.h"
#include "documents/ui/DocumentEditor.h"
#include "platform/db/Connection.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QGroupBox;
class QDoubleSpinBox;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::documents::ui {

class TFSearchKalaS;
class TFSelectKalaS;

class TFEditBill_S : public DocumentEditor
{
    Q_OBJECT
public:
    TFEditBill_S(QWidget* owner, db::Connection& c, EditBillSKind kind);

    EditBillSKind kind() const { return m_kind; }

    // Header.
    QLineEdit* Edit1 = nullptr;
    QLabel* Label9 = nullptr; // date
    QPushButton* BtnChangeDate = nullptr;
    QLabel* Label23 = nullptr; // voucher number
    QPushButton* BtnVoucherPrint = nullptr;
    QLineEdit* cxTextEdit1 = nullptr; // note
    QPushButton* BtnNote = nullptr;
    // Party.
    QLabel *Label13 = nullptr, *Label12 = nullptr, *Label11 = nullptr, *Label27 = nullptr,
           *Label19 = nullptr, *Label32 = nullptr, *Label14 = nullptr;
    // Totals.
    QLineEdit *cxSumPrice = nullptr, *cxSumTakhfif = nullptr, *cxTotPrice = nullptr;
    // Pages.
    QTabWidget* Pages = nullptr;
    LineTableView* Tv_S = nullptr;
    tavrik::ui::NumberEdit* CxPersentTakhfif = nullptr;
    tavrik::ui::NumberEdit* cxFactorTakhfif = nullptr;
    QLineEdit* Cx_Tax = nullptr;
    QCheckBox* Chk_AutoCalcTax = nullptr;
    QGroupBox *GrpTakhfif = nullptr, *GrpTax = nullptr, *GrpRef = nullptr, *GrpMarket = nullptr;
    QLineEdit* cx_RefNu = nullptr;
    QLineEdit* Cx_RefDate = nullptr;
    QLineEdit* cx_RefNote = nullptr;
    QPushButton* BtnRef = nullptr;
    QComboBox* Co_MarketMan = nullptr;
    tavrik::ui::NumberEdit* RzSpinEdit2 = nullptr;
    QPushButton* BtnCalcPorsant = nullptr;
    tavrik::ui::NumberEdit* Cx_PorsantPrice = nullptr;
    QLineEdit* Cx_MarketManDesc = nullptr;
    QPlainTextEdit* cxDesc = nullptr;
    // Lower panel.
    QStackedWidget* LowerPanel = nullptr;
    QLineEdit* cxTextEdit2 = nullptr;
    QLabel* Label16 = nullptr; // item count
    QLabel* Label4 = nullptr;  // temporary id
    QComboBox* LookupMH = nullptr;
    // Commands.
    QPushButton *BtnAdd = nullptr, *BtnDelLine = nullptr, *BtnEditLine = nullptr;
    QPushButton *dxButton3 = nullptr, *BtnCancel = nullptr, *BtnSave = nullptr, *BtnPrint = nullptr,
                *BtnReturn = nullptr;

    // The opener's steps.
    void Edit1Change();
    void LoadByNumber(); // Edit1KeyDown with Enter
    void SetFactorAccess();

    // Commands.
    void PrintServiceBill();
    void PrintVoucher();
    void UpdateServiceBillNote();
    void UpdateServiceBillReference();
    void ChangeDate();
    void StartEdit();
    void AddLine();
    void AddLineFromSearch(const QString& code);
    void ChangeLine();
    void DeleteLine();
    void ChangeParty();
    // The voucher articles the loaded invoice posted.
    void ShowVoucherArticles();
    void SaveEditedServiceBill(bool print);
    void CancelInvoice();
    void Return();

    // The state, for the opener and tests.
    qint64& TmpID_Edit_FS = m_copyId;
    bool CanSelectGuy = false;
    bool editing() const override;

    // The hooks of the dialogs: they build the dialog and show it; the defaults show them
    // modally. Tests replace them to drive the dialogs.
    std::function<bool(TFSearchKalaS&)> runPicker;
    std::function<bool(TFSelectKalaS&)> runLineDialog;

protected:
    void numberEntered() override { LoadByNumber(); }
    bool acceptNumber(int number) override;
    bool loadStored(int number) override;
    void notFound(int number) override;
    void numberWritten() override { Edit1Change(); }
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void loadServiceBill(const ServiceInvoiceHeader& h);
    void showParty(const QString& account);
    void showLines(const QList<ServiceLine>& lines);
    void refreshLines(qint64 keepRow = 0);
    void clearEditor();
    void showTempHeader();
    void setTotals(Currency gross, Currency discounts, Currency tax, Currency payable);
    void applyTax(bool on);
    void discountAmountChanged();
    void discountPercentChanged();
    void writeMarketer();
    void calcCommission();
    bool validateForSave();
    bool creditOk();
    void lineFromItem(const ServiceItem& s);
    void setLineCommands();
    void setEditingControls(bool on);
    qint64 currentRowId() const;
    bool mayChangeIssued(app::TypeAmaliat right);
    bool voucherFixedShown();
    // The call, unless the voucher is fixed (said to the user) or a database error was shown.
    std::optional<int> unlessVoucherFixed(const std::function<int()>& call);
    int number() const;
    Currency payableShown() const;
    void payableChanged(Currency before);

    EditBillSKind m_kind;
    const ServiceKindInfo& m_info;
    ServiceInvoiceHeader m_loaded;
    bool m_hasLoaded = false;
    QString AccCode;
    QString m_personCode;
    qint64 SelectedFactorSLinkID = 0;
    LineTable<ServiceLine>* m_lines = nullptr;
    bool t_darsad = false;
    bool m_settingHeader = false;
    bool m_marketSeeded = false;
};

// Which kind the next editor made by class name opens (the opener's Ed_Bill_S_Kind).
void SetNextServiceEditorKind(EditBillSKind k);
EditBillSKind TakeNextServiceEditorKind();

} // namespace tavrik::documents::ui
