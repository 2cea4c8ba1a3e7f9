#pragma once

// TFPosBfo: the sales-return window of the counter. Each window keeps its return under entry
// as a working invoice on the server (TmpHFactor/TmpDFactor); several may be open at once. The
// header (date, number, warehouse, party, note) and the issue belong to this window; the lines,
// the scan box and the goods-line dialog to the lines panel it embeds (PosBfoLines). The rules it
// runs live in retail/SalesReturn.h.

#include "platform/db/Connection.h"
#include "retail/InvoiceCustomer.h"
#include "retail/SalesReturn.h"

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::retail::ui {

class PosBfoLines;

class TFPosBfo : public QWidget
{
    Q_OBJECT
public:
    // `reports`: the report support the print uses; null takes the company-year module's.
    TFPosBfo(QWidget* parent, db::Connection& year, app::TReportSupport* reports = nullptr);
    ~TFPosBfo() override;

    // Window state.
    QString SelectedAnbarCode;
    qint64 TmpFaktorID = 0;
    QString DescGuy;
    QString GuyCodeTarafHesab, AccCodeTarafHesab, PCode_Tarafe_Hesab, NameTarafHesab;
    int GroupId = 0;
    CT_Type CodeTarafHesabType = Ct_NonSelected;
    QString Chr_Code, Ch_Code;
    qint64 ActiveShiftID = 0;

    // Header controls.
    QLineEdit* EdTarikh = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* cxLookupAnbar = nullptr;
    QLineEdit* cxTextEdit2 = nullptr; // note
    QPushButton* dxButton6 = nullptr; // party
    QLineEdit* Label12 = nullptr;     // party name
    QLineEdit* Label19 = nullptr;     // phone
    QLabel* Label23 = nullptr;        // credit
    QLabel* L_SH_MANDE = nullptr;     // balance
    QLabel* Tashkhis = nullptr;       // balance kind
    QWidget* PAdd = nullptr;
    QLineEdit* cxTextEdit3 = nullptr; // address
    QLabel* Label21 = nullptr;        // person code
    QLabel* Label50 = nullptr;        // document kind
    QPushButton* cxButton1 = nullptr; // copy an issued invoice
    // Footer.
    QLabel* cxSumPrice = nullptr;
    QLabel* cxTotTakhfif = nullptr;
    QLabel* CxTax = nullptr;
    QLabel* cxTotPrice = nullptr;
    QLabel* Label16 = nullptr;             // item count
    QLabel* Label4 = nullptr;              // working invoice id
    QPushButton* dxButton4 = nullptr;      // issue
    QPushButton* AdvGlowButton1 = nullptr; // issue and print
    QPushButton* dxButton1 = nullptr;      // close
    PosBfoLines* linesPanel() const { return m_lines; }

    // Pickers, replaceable in tests: the issued invoice (its number text, nullopt on cancel)
    // and the party (nullopt on cancel).
    std::function<std::optional<QString>(QWidget*)> pickInvoice;
    std::function<std::optional<TSelectedTH>(QWidget*)> pickParty;
    // The stock-shortage list of a refusal, by its kind.
    std::function<void(const QString& kind, qint64 tmpId)> showShortage;

    void NewReturn();
    void AssighHeadTemp();
    void dxButton6Click();
    void cxButton1Click();
    // Ctrl+S (print false) and Ctrl+P (print true).
    void Sodor_FactorExecute();
    void Sodor_ChapExecute();
    bool SodorBfo(bool print);
    void Exit_FactorExecute();
    // The party preset of the station's default person (the main window fills it).
    void FillFromPropertyFactor();
    int itemCount() const { return m_items; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void clearHeader();
    void showBalance(const QString& guyCode);
    // F9: the statement of the return's party, in a window of its own.
    void OpenPartyStatement();
    void setGuyEditable(bool editable);
    void chooseWarehouse(const QString& code);
    void warehouseChanged(int index);
    void deleteWorkingInvoice();
    void closeWindow();
    void focusNextReturn();
    bool runIssue(bool print);
    void linesChangedTo(qint64 tmpId);
    app::TReportSupport& reports();

    db::Connection& m_year;
    app::TReportSupport* m_reports = nullptr;
    PosBfoLines* m_lines = nullptr;
    QLineEdit* m_scan = nullptr;
    int m_items = 0;
    bool m_shown = false;
    bool m_closing = false;
};

} // namespace tavrik::retail::ui
