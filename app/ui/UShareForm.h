#pragma once

// TFShareForm: one small modal dialog of hidden-tab pages for the short inputs of many windows
// (the name of a new cash box, expense, income, unit or service group; voucher numbers and
// descriptions; goods labels; receipt print options; the profit of an invoice). A caller
// picks one page, sets the caption and the page's fields, shows it modally and reads the
// page's controls when the result is OK (1). Cancel (2) comes from the cancel buttons, Abort
// (3) from Esc, which asks first when the page's main text is not empty.

#include "app/ShareForm.h"
#include "app/ui/ShareFormPages.h"
#include "database/procedures/shared_lists.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class QStackedWidget;

namespace tavrik::app {

// The desktop's default grid style (`Opt.DefaultGridStyleName`): when it names one of the
// predefined sheets, every table view under `window` takes that sheet; otherwise nothing
// changes. Answers whether a sheet was applied.
bool ApplyDefaultGridStyle(QWidget* window);
// The predefined grid style sheet of that name, empty when there is none.
QString GridStyleSheet(const QString& name);

namespace SearchFactorTexts {
inline const QString Caption = QStringLiteral("جستجوي فاکتور بر اساس نام شخص");
inline const QString NoPersons =
    QStringLiteral("لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد نماييد");
inline const QString PartyLabel = QStringLiteral("کد طرف حساب :");
inline const QString SumPrice = QStringLiteral("جمع کل");
inline const QString SumTakhfif = QStringLiteral("جمع تخفيف");
inline const QString Date = QStringLiteral("تاريخ");
inline const QString NuFactor = QStringLiteral("ش.فاکتور");
} // namespace SearchFactorTexts

// What the account-party picker answers (its Selected_TH).
struct TSelectedTH
{
    int TH_SelectedKind = 0; // 0 nothing, 1 person, 2 account code, 3 personnel, 4 shareholder
    QString TH_Code;
    QString TH_Name;
    QString TH_Dem_AccCode;
};

enum class ParentFormKind
{
    FFo,
    FKh,
    FBKh,
    FBFo
};

class TFShareForm : public QDialog
{
    Q_OBJECT
public:
    // Pages by index: the keys are dispatched by these numbers.
    enum Page : int
    {
        Tb_Sandogh = 0,
        Tb_Hazineh = 1,
        Tb_Daramad = 2,
        Tb_Unit = 3,
        Tb_GroupS = 4,
        Tb_PreFactor = 5,
        Tb_FactorPrintOption = 6,
        Tb_GetSanadNumber = 7,
        Tb_NewSanadNU = 8,
        TB_ChapCheqe = 9,
        TB_SelectFactor = 10,
        Tb_NewSanadNuForGhate = 11,
        Tb_ChapBarcode = 12,
        TB_SodVaZian = 13,
        Tb_CopySanad = 14,
        Tb_GuyRegion_NE = 15,
        Tb_ResidPrintFactor = 16,
        tb_stocktacking = 17,
        Tb_SanadDesc = 18,
        Tb_SearchFactor = 22,
        PageCount = 32
    };

    // `connection`: the company-year connection (FDM1's when none is given).
    explicit TFShareForm(QWidget* AOwner, db::Connection* connection = nullptr);
    ~TFShareForm() override;

    void setActivePage(int page);
    int activePage() const;

    // Public fields.
    QString formula;
    int SanadKind = 0;
    ParentFormKind PFKind = ParentFormKind::FFo;
    bool PrintLabelForBranch = false;
    int BrCode = 0;

    // What the pages read of the rest of the system, from the modules when they exist.
    bool ThisYearIsFirst = false;        // the master module's ThisYearIsFirst
    bool NextYearCreated = false;        // the active year's Create_Next_Year flag
    bool MaySelectSanadMinusOne = false; // the user's access record grants FGM_SelectSanad
    int CoId = 0;                        // the active company

    // Page 12: the goods row the label is printed for (the goods window's current row).
    TLabelGoods KalaRow;

    // The voucher picker: answers the chosen non-final voucher's M_Num as text, empty when
    // cancelled. Replaceable (tests); by default a list of the non-final vouchers.
    static std::function<QString(QWidget* owner, db::Connection& c, int sanadKind)> VoucherPicker;
    // Shows the label report (template file chosen among the variants of "LabelPrint"):
    // loads the template, runs `queue` (which refills this station's label queue) and shows
    // the preview. Replaceable (tests). Answers false when the template could not be loaded.
    struct LabelReportRequest
    {
        qint64 model = 0;
        bool name = false;
        bool top = false;
        QString topText;
        bool bottom = false;
        QString bottomText;
        QString queueKey;
    };
    static std::function<bool(QWidget* owner, const LabelReportRequest&,
                              const std::function<void()>& queue)>
        LabelReport;
    // Opens the label-sheet model editor on a model; answers true when it stored a change.
    static std::function<bool(QWidget* owner, db::Connection& c, qint64 model)> LabelModelEditor;
    // The account-party picker for persons, limited to the detail accounts under
    // `demandCode` (none when empty). Answers nullopt when cancelled. The accounting windows'
    // registration installs the account-party picker on its persons page; tests replace it.
    static std::function<std::optional<TSelectedTH>(QWidget* owner, db::Connection& c,
                                                    const QString& demandCode)>
        PersonPicker;

    // The invoice editors' search of an issued invoice by its person: page 22 with its
    // caption, shown modally; the number of the invoice to open, nullopt when nothing is
    // picked.
    static std::optional<qint64> SearchInvoiceOfPerson(QWidget* owner, ParentFormKind kind,
                                                       db::Connection* connection = nullptr);

    // ---- the pages ----
    QStackedWidget* cxPageControl1 = nullptr;
    TShareAccountPage* Sandogh = nullptr;
    TShareAccountPage* Hazineh = nullptr;
    TShareAccountPage* Daramad = nullptr;
    TShareUnitPage* Unit = nullptr;
    TShareGroupSPage* GroupS = nullptr;
    TShareGetSanadPage* GetSanad = nullptr;
    TShareNewSanadPage* NewSanad = nullptr;
    TShareChequePage* Cheque = nullptr;
    TShareGhatePage* Ghate = nullptr;
    TShareLabelPage* Label = nullptr;
    TShareProfitPage* Profit = nullptr;
    TShareResidPage* Resid = nullptr;
    TShareSanadDescPage* SanadDesc = nullptr;
    TShareSearchFactorPage* SearchFactor = nullptr;

    // Page 9: the print layouts of the cheque books of the bank with this account code
    // (MSModel).
    void OpenChequeModels(const QString& bankAccCode);
    // The chosen layout's CId, 0 when none.
    qint64 chosenChequeModel() const;

    // Page 12: fills the model list from labelprint (the caller's MSModelBarcode.Open) and
    // chooses the first model when there is one.
    void OpenModelBarcode();
    // The chosen model's Row_Id, 0 when none.
    qint64 chosenModel() const;
    // The count the model list limits the label count to.
    int labelCountLimit() const;

    // Page 22: the NuFactor of the list's current row.
    std::optional<qint64> currentInvoice() const;

    // What the pages share.
    db::Connection& connection() { return m_conn; }
    QString PickVoucherNumber();
    // Closes with `result` under the close rule (Esc's Abort asks when there is text).
    void closeWith(int result);
    // What Enter does in `w` (in place of moving on).
    void onEnter(QWidget* w, std::function<void()> action);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

public Q_SLOTS:
    // The window's close box: Cancel, as the cancel buttons.
    void reject() override;

private:
    void buildPages();
    // The page shown; nullptr for the pages no window opens.
    TSharePage* currentPage() const;
    bool handleKey(QKeyEvent* k);

    db::Connection& m_conn;
    QHash<QWidget*, std::function<void()>> m_enter;
    bool m_prepared = false;
};

inline TFShareForm* FShareForm = nullptr;

} // namespace tavrik::app
