#pragma once

// TFEditBill ("اصلاح فاکتور"): the issued goods invoice editor of the four kinds (sale,
// purchase, sales return, purchase return). One invoice is loaded by its number, viewed with its
// party, lines and totals, navigated and printed; Edit (Insert) has the kind's Create_View_*
// make a working copy on the server, in which lines are added through the goods search and the
// line dialog TFSelectKala, changed (F4) and deleted (F3), and goods baskets added (Shift+F2, or
// Ctrl+Shift and the basket's letter). At most one editor is open. The steps are logged under
// tavrik.documents.invoice.

#include "documents/Invoice.h"
#include "documents/ui/DocumentEditor.h"
#include "platform/db/Connection.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::documents::ui {

class TFSelectKala;

class TFEditBill : public DocumentEditor
{
    Q_OBJECT
public:
    TFEditBill(QWidget* owner, db::Connection& c, Type_EBill kind);

    const Type_EBill Ed_Bill_Kind;

    // Header.
    QLineEdit* Edit1 = nullptr;
    QLabel *Label9 = nullptr, *Label25 = nullptr, *Label23 = nullptr, *LNumPrint = nullptr;
    QLineEdit* cxTextEdit1 = nullptr; // note
    QLabel *Label13 = nullptr, *Label11 = nullptr, *Label12 = nullptr, *Label19 = nullptr,
           *Label32 = nullptr, *Label14 = nullptr, *Label27 = nullptr;
    QLabel* Label4 = nullptr; // the copy's id beside "سري فاکتور:"
    QComboBox* cxLookupAnbar = nullptr;
    // Pages: goods and details.
    QTabWidget* Pages = nullptr;
    LineTableView* GvKala = nullptr;
    tavrik::ui::NumberEdit *CxTAkhfif = nullptr, *RzSpinEdit1 = nullptr, *Cx_Tax = nullptr,
                           *cxHazineh = nullptr, *cxAfzayande = nullptr, *cxKahande = nullptr;
    QCheckBox* Chk_AutoTax = nullptr;
    QPlainTextEdit* cxDesc = nullptr;
    // Totals.
    QLabel *cxSumPrice = nullptr, *cxTotTakhfif = nullptr, *cxTotPrice = nullptr;
    // Command bar and buttons.
    QPushButton *SecAdd = nullptr, *SecEdit = nullptr, *SecDelete = nullptr, *SecBasket = nullptr,
                *SecModel = nullptr, *SecExp = nullptr, *SecSerial = nullptr;
    QPushButton *dxButton3 = nullptr, *BtnPrint = nullptr, *BtnReturn = nullptr;

    // The state (fields of the window as the other windows read them).
    int FID = 0;
    qint64 FactorID = 0;
    qint64& TmpNumber = m_copyId;
    qint64 SelectedFactorLinkID = 0;
    int NuVajhFactoe = 0;
    QString AccCode, PCode_Tarafe_Hesab, TarafCode, GuyMobile, GuyPrintTitle;
    int GroupId = 0, RegionId = 0;
    bool ChangeDetail = false, CanSelectGuy = false, RepeatKala = true;
    Currency ValueOfFormul;

    // The opener's steps.
    void Edit1Change();
    void LoadByNumber(); // Edit1KeyDown with Enter
    void SetFactorAccess();

    // Commands.
    void StartEdit();
    void AddGoods();
    void AddGoodsCode(const QString& K_Code);
    void ChangeLine();
    void DeleteLine();
    void AddBasketFromPicker();
    void AddBasketToBill(std::optional<QChar> letter, std::optional<qint64> basketId,
                         Quantity count);
    void ShowLineDetail(int which); // 0 models, 1 batches, 2 serials
    void PrintBill();
    void Return();

    bool editing() const override;
    bool unsaved() const { return ChangeDetail; }
    // The lines shown (the issued invoice's or the copy's).
    QList<BillLine> lines() const;

    // How the further windows are shown; the defaults open them modally. Tests replace them.
    std::function<QString(const QString& A_Code)> pickGoods;
    std::function<bool(TFSelectKala&)> runLineDialog;
    std::function<std::optional<std::pair<qint64, Quantity>>()> pickBasket;

protected:
    void numberEntered() override { LoadByNumber(); }
    bool acceptNumber(int number) override;
    bool loadStored(int number) override;
    void notFound(int number) override;
    void numberWritten() override { Edit1Change(); }
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    const BillKindInfo& m_info;
    void clearEditor();
    void showIssued(const IssuedBill& b);
    void showParty(const IssuedBill& b);
    void showLines(const QList<BillLine>& lines, qint64 keepRow = -1);
    void refreshCopy(qint64 keepRow = -1);
    // One line of the copy shown again after it was written (added at the end, or changed in
    // place) or taken out, with the copy's totals; the rest of the grid stays.
    void showCopyLine(qint64 rowId, bool added);
    void dropCopyLine(int row);
    void showTempHeader();
    void setTotals(Currency gross, Currency discounts, Currency payable);
    void setViewing(bool on);
    void enterEditMode();
    bool checkEditable();
    bool createCopy();
    bool requireWarehouse();
    QString warehouse() const;
    void prepareDialog(TFSelectKala& d);
    void fillFromGoods(TFSelectKala& d, const BillGoods& g, Quantity stockShown);
    BillLineValues valuesOf(const TFSelectKala& d, bool& ok);
    void markChanged();
    void loadWarehouses();
    QDate invoiceDate() const;
    bool m_hasLoaded = false;
    bool m_settingHeader = false;
    IssuedBill m_loaded;
    BillParty m_party;
    LineTable<BillLine>* m_lines = nullptr;
};

// The single-editor rule and the opening protocol: an open editor comes to the front with the
// message (one with unsaved work is never closed; without unsaved work it is freed when
// `freeOpen`), else a new editor of the kind opens on the number. Needs the kind's View right.
TFEditBill* OpenBillEditor(Type_EBill kind, int number, bool freeOpen);

} // namespace tavrik::documents::ui
