#pragma once

// TFRepSoratHesabGugs: a trading person's statement of account. The party is chosen on the
// floating party panel, the options on the options panel; the statement's rows (a vector
// behind StatementModel) carry the running balance and its side, the balance tab the balance
// carried in, the totals and the sums of the selected rows, the other tabs the commitments, the
// returned cheques, the reconciliation tools and the guarantor. A row's document opens by a
// double click or the keypad's plus. The rules live in persons/Statement.h,
// persons/StatementParties.h and persons/Commitments.h.

#include "persons/Commitments.h"
#include "persons/Statement.h"
#include "persons/StatementParties.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class QAction;

namespace tavrik::ui {
class GridLayoutStore;
class MaskedDateEdit;
class NumberEdit;
class ViewLayout;
class Balloon;
} // namespace tavrik::ui

namespace tavrik::persons::ui {

class StatementModel;

class TFRepSoratHesabGugs : public QWidget
{
    Q_OBJECT
public:
    // `year` the company-year connection; `master` QV_MDB's (the fiscal years), FDM0's when
    // none is given.
    TFRepSoratHesabGugs(QWidget* owner, db::Connection& year, db::Connection* master = nullptr);
    ~TFRepSoratHesabGugs() override;

    // Header.
    QLabel *Label2 = nullptr, *Label4 = nullptr, *Label16 = nullptr, *cxLabel1 = nullptr,
           *Label20 = nullptr, *AzLb = nullptr, *TaLb = nullptr;
    QString GMobile, GPrintName, DescGuy;
    Currency GuyEtebar;

    // The statement.
    QTableView* View1 = nullptr;
    QLineEdit* FilterRow = nullptr;   // contains-filter on description, date and reference
    QPushButton* dxButton1 = nullptr; // recompute F5
    QToolButton* B_JAP_K = nullptr;   // print, with ExportMenu
    QMenu* ExportMenu = nullptr;
    QAction *N3 = nullptr, *N2 = nullptr, *N4 = nullptr;
    QAction* ExportItems[4] = {};
    QPushButton* B_Close = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    QLineEdit *EdBedehAzGhabl = nullptr, *EdBestanAzGHabl = nullptr, *EdMandeAzGhabl = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit *EdBedeh = nullptr, *EdBestan = nullptr, *EdMandeh = nullptr;
    QLineEdit *SelectedBede = nullptr, *SelectedBestan = nullptr, *SelectedMande = nullptr;
    QTableWidget* ViewT = nullptr;        // commitments
    QTableWidget* ViewChReturn = nullptr; // returned cheques
    QCheckBox* cxCheckBox1 = nullptr;     // reconciliation on
    QWidget* PConfilit = nullptr;
    QButtonGroup* RadioGroup3 = nullptr;                               // rows to show
    QCheckBox* CheckBox1 = nullptr;                                    // colour unmarked rows
    QPushButton *RadioGroup2Done = nullptr, *RadioGroup2Not = nullptr; // mark all
    QPushButton *Button3 = nullptr, *Button2 = nullptr;
    QLineEdit *GurantName = nullptr, *GurantTel = nullptr, *GurantMobile = nullptr,
              *GurantAddr = nullptr, *GurantDesc = nullptr;

    // The party panel.
    QFrame* PGuys = nullptr;
    QLineEdit *cxTextEdit1 = nullptr, *cxTextEdit2 = nullptr, *CxMobile = nullptr;
    QButtonGroup* RzRadioGroup1 = nullptr;
    QButtonGroup* Rz_Buyer = nullptr;
    QComboBox* CxGroup = nullptr;
    QTableView* Grid1 = nullptr;
    QPushButton *dxButton6 = nullptr, *dxButton5 = nullptr, *Sp_RFID = nullptr;

    // The options panel.
    QFrame* PSearchOption = nullptr;
    tavrik::ui::MaskedDateEdit *AzEdit = nullptr, *TaEdit = nullptr;
    QButtonGroup* RadioGroup1 = nullptr;
    QLineEdit* edit3 = nullptr;
    tavrik::ui::NumberEdit* sedit1 = nullptr;
    QComboBox* Cx_FieldKind = nullptr;
    QComboBox* CX_Years = nullptr;
    QButtonGroup* Rz_RepKind = nullptr;
    QCheckBox* Ch_Ghest = nullptr;
    QPushButton *dxButton4 = nullptr, *dxButton3 = nullptr;

    int SelectedFieldKind = 0;
    int SelectedYearsForReport = 0;
    TViewVerifyKind ViewVerifyKind = Vvk_NOP;

    // Public operations (the other windows call them).
    Q_INVOKABLE void SelectGuys();
    Q_INVOKABLE void SearchOption();
    Q_INVOKABLE void dxButton6Click(); // take the party list's current person
    Q_INVOKABLE void dxButton4Click(); // accept the options and build
    Q_INVOKABLE void dxButton1Click(); // recompute
    // Opens the statement of one person with the default range, as the debtors list and the
    // sales return's F9 do; false when the person is not listed.
    Q_INVOKABLE bool OpenForGuy(const QString& code);
    // The party list's current row: the person of `code`; false when not listed.
    bool LocateParty(const QString& code);
    bool CHeck_Con() const;
    void ViewCell();
    void PrintReport(bool SendFax);
    void N3Click();
    void N4Click();
    void ExportGrid(int tag);
    void SaveVerifyStatus(bool ForceDone, bool ForceKind);
    void Button2Click();
    void Button3Click();
    void CalcRasOfSelectedRows(int side);
    void ShowGuySummary();
    void AddCommitment();
    void EditCommitment();
    void DeleteCommitment();
    void LoadCommitments();
    // The note balloon: `Desc` under `Title` by the control `Com`.
    void ShowGuyDesc(const QString& Desc, const QString& Title, QWidget* Com);
    void FreeBalloons();
    tavrik::ui::Balloon* balloon() const;

    const Statement& statement() const { return m_statement; }
    StatementModel* model() const { return m_model; }
    // The statement's current connection (the active year's or an earlier year's).
    db::Connection& ActiveYearsConnection() const;
    bool marksChanged() const { return m_marksChanged; }
    const QList<FiscalYear>& fiscalYears() const { return m_years; }
    // The saved layouts of the statement grid (cxGrid1) and of the party list (cxGrid2).
    tavrik::ui::ViewLayout* statementLayout() const { return m_gridLayout; }
    tavrik::ui::ViewLayout* partyLayout() const { return m_partyLayout; }

    // Stand-ins other subsystems replace: the due-date averaging window (treasury) gets the
    // rows; the account summary window. Installed by the program: both show a box of their
    // own until those windows land.
    static inline std::function<void(QWidget* owner, const QList<AveragingItem>& rows)>
        AveragingWindow;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildHeader(QWidget* host);
    QWidget* buildTabs();
    void buildPartyPanel();
    void buildOptionsPanel();
    void LoadFiscalYears();
    void CX_YearsChanged(int index);
    bool ConnectToYearDatabase(const FiscalYear& y);
    void RzRadioGroup1Click();
    void FilterGuyList();
    void dxButton5Click();
    void Sp_RFIDClick();
    void CreateStatement(); // step 4.3 of the accept
    void showTotals();
    void LoadReturnedCheques();
    void SumSelectedRows();
    void setWorkEnabled(bool on);
    void centrePanels();
    void applyFilterRow();
    bool askSaveMarks();
    bool activeYear() const;
    StatementOptions currentOptions() const;
    void showNote();
    int currentPartyRow() const;
    bool commitmentEditor(CommitmentFields& f, bool edit);
    void openDocument(const QString& className, const QString& name, const QString& number,
                      const std::function<void(QWidget*)>& before = {});
    // The retail invoice viewer, modal over the statement, for counter invoice `rNu`.
    void openRetailViewer(int rNu);

    db::Connection& m_year;
    db::Connection* m_master;
    std::unique_ptr<db::Connection> m_earlierYear; // the spare connection
    db::Connection* m_active = nullptr;
    StatementModel* m_model = nullptr;
    Statement m_statement;
    // The rows of the build before the last one, kept for the next build to read into: the
    // memory of a long statement is not given back and asked for again at each build.
    QVector<StatementRow> m_spareRows;
    StatementOptions m_lastOptions;
    QList<FiscalYear> m_years;
    int m_yearIndex = -1; // the choice the statement reads
    bool m_settingYear = false;
    QList<PartyRow> m_parties;
    QList<Commitment> m_commitments;
    bool m_marksChanged = false;
    bool m_rowsHidden = false;
    QWidget* m_work = nullptr; // header, tabs and grid
    QPointer<QWidget> m_openEditor;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    tavrik::ui::ViewLayout* m_gridLayout = nullptr;
    tavrik::ui::ViewLayout* m_partyLayout = nullptr;
    bool m_layoutsRestored = false;
    QPointer<tavrik::ui::Balloon> m_balloon;
};

} // namespace tavrik::persons::ui
