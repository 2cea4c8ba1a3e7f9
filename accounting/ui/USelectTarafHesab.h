#pragma once

// TFSelectTarafHesab: the account-party picker through which the documents choose their other
// party. Three tabs: the persons (paged, with optional balances, filtered by kind, buyer kind,
// advertising group and the user's visibility list, searched by name words, code and mobile),
// the accounts (the last-level accounts as one list, or the chart as a four-level tree) and
// the active personnel. Taking a person looks its detail account up under the debtors' or the
// creditors' heading by its kind, a personnel member under the heading the caller demands;
// Select refuses a pick without the demanded detail account and, on a branch installation, the
// centre's own code. F2, F3 and F4 create, delete and edit persons and personnel through the
// persons' own editors and saves (PartyRecords).
//
// Callers set TH_ViewKind, Demand_Code_On and the person kind (setPartyFilter), or hand a
// PartyPickerArgs (setArgs, also through CreateChildWindow by class name), run exec() and on
// OK read Selected_TH; a caller that knows only the class reads it through
// app::PartyPickerResult.

#include "accounting/AccountCodes.h"
#include "app/TarafHesab.h"
#include "app/ui/WindowArgs.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QDialog>
#include <QList>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::app::ui {

using app::SK_AccCode;
using app::SK_GuyCode;
using app::SK_NonSelected;
using app::Sk_Personnel;
using app::Sk_Sahamdaran;
using app::TTarafHesabValue;

enum THViewKind
{
    THVK_Guys,
    THVK_AccCode,
    THVK_Personnel
};

// ---- What the window reads, apart from it (tested on both engines) ----

// The persons list's conditions: kind item (0 buyers and colleagues, 1 sellers and
// colleagues, 2 all, 3 colleagues), buyer kind (0 all, 1 wholesale, 2 retail; buyers only),
// advertising group, the user's visibility list ("ALL" or codes) and whether the balance
// column is read.
struct GuyListFilter
{
    int kind = 2;
    int buyer = 0;
    std::optional<qint64> group;
    QString visibility = QStringLiteral("ALL");
    bool balances = false;
};
tavrik::ui::GridSource PickerGuySource(db::Engine engine, const GuyListFilter& f);

// The user's visibility list of a column of Users ("Vi_Guys", "Vi_Acc"): "ALL" without a user
// code, a row or a list.
QString UserVisibility(db::Connection& c, const char* column, const QString& userCode);
// Whether `code` is in a visibility list ("ALL" holds every code).
bool InVisibility(const QString& list, const QString& code);

// The typed search words (split at blanks, "+" and "-") all found in `text`, letter case and
// the Persian and Arabic spellings aside, compared literally.
bool WordsMatch(const QString& text, const QString& typed);

// The accounts tab's rows: the accounts the user may see, without the purchase and sale
// accounts of the accounting kind (accounting/AccountCodes.h). `parent` empty: the final
// accounts in code order with their parent's name; "0": the groups; else the children of
// that account.
using AccRow = accounting::AccountRow;
QList<AccRow> ReadPickerAccounts(db::Connection& c, const QString& parent, const QString& userCode,
                                 accounting::AccountingKind kind);

struct PersonnelRow
{
    QString code, name, fatherName, tel, addr, mobile;
};
// The active personnel by name.
QList<PersonnelRow> ReadPickerPersonnel(db::Connection& c);

// The heading a person's detail account is looked up under: the debtors' for buyers and
// colleagues, the creditors' for sellers, the caller's for anything else.
QString GuyDemandHeading(int gKind, const QString& demand, const QString& accBedeh,
                         const QString& accBestan);

struct PickOutcome
{
    bool complete = false;
    QString message; // shown by the window; empty for none
};
// Takes the person into `th` (the fields a person sets) and looks its detail account up under
// GuyDemandHeading, which replaces `demand`.
PickOutcome PickGuyInto(db::Connection& c, const QString& guyCode, QString& demand,
                        TTarafHesabValue& th, const QString& accBedeh, const QString& accBestan);
// Takes the member into `th`; its detail account is looked up under `demand` unchanged.
PickOutcome PickPersonnelInto(db::Connection& c, const PersonnelRow& p, const QString& demand,
                              TTarafHesabValue& th);
// Takes a final account into `th`.
void PickAccInto(const AccRow& a, TTarafHesabValue& th);
// The refusal of Select for what was taken, empty when it passes: nothing taken or no code or
// name, a demanded detail account missing, the centre's own code on a branch installation.
QString CheckPickRefusal(const TTarafHesabValue& th, const QString& demand, bool branch,
                         const QString& centreCode);

// The persons' and personnel's editors and saves as the picker runs them from F2, F3 and F4.
// The persons' windows install theirs when they register; without one the keys do nothing.
class PartyRecords
{
public:
    virtual ~PartyRecords() = default;
    // Each checks the user's right first; the create answers the new code (empty: none made).
    virtual QString createGuy(QWidget* owner, db::Connection& c) = 0;
    virtual bool editGuy(QWidget* owner, db::Connection& c, const QString& code) = 0;
    virtual bool deleteGuy(QWidget* owner, db::Connection& c, const QString& code) = 0;
    virtual QString createPersonnel(QWidget* owner, db::Connection& c) = 0;
    virtual bool editPersonnel(QWidget* owner, db::Connection& c, const QString& code) = 0;
    virtual bool deletePersonnel(QWidget* owner, db::Connection& c, const QString& code) = 0;

    static PartyRecords* installed();
    static void install(PartyRecords* records);
};

class TFSelectTarafHesab : public QDialog, public app::PartyPickerResult
{
    Q_OBJECT
public:
    TFSelectTarafHesab(QWidget* owner, db::Connection& c);
    ~TFSelectTarafHesab() override;

    THViewKind TH_ViewKind = THVK_Guys;
    QString Demand_Code_On;
    TTarafHesabValue Selected_TH;

    // The caller's choices in one: first tab, demanded heading, person kind, tabs shown.
    void setArgs(const app::PartyPickerArgs& a);
    // The person-kind item: 0 buyers, 1 sellers, 2 all, 3 colleagues (re-reads the list).
    void setPartyFilter(int item);
    void setTabState(QWidget* tab, app::PartyPickerArgs::Tab state);
    // Hides a tab (TabPersonnel or TabAccCode); kept for the callers that only hide.
    void hidePage(QWidget* page) { setTabState(page, app::PartyPickerArgs::Tab::Hidden); }
    const TTarafHesabValue& selectedParty() const override { return Selected_TH; }

    // Operations of the window (public for the tests).
    bool PickGuy();
    bool PickPersonnel();
    void PickAccCode();
    bool CheckPick();
    void Select();
    void OpenTreeLevel(int level);
    bool TakeTreeLevel(int level);
    void ChangeTreeSelection();
    void SetTreeView(bool tree);
    void FilterGuysByName();
    // The tree's "ايجاد حساب کل / معين / تفضيل جديد": level 2, 3 or 4 under the parents taken.
    void CreateAccCodeInTree(int level);
    void CreateRecord();
    void DeleteRecord();
    void EditRecord();

    QTabWidget* PageControl = nullptr;
    QWidget *TabGyys = nullptr, *TabAccCode = nullptr, *TabPersonnel = nullptr;
    QLineEdit *cxTextEdit1 = nullptr, *Ed_GuysCode = nullptr, *Ed_mobile = nullptr;
    QComboBox* CxGroup = nullptr;
    QRadioButton* RzRadioGroup1[4] = {};
    QRadioButton* Rz_Buyer[3] = {};
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QRadioButton *TreeChoice = nullptr, *AllCodesChoice = nullptr; // RzRadioGroup2
    QStackedWidget* AccPages = nullptr;                            // Cx_AllCode, Cx_Tree
    QLineEdit *cxTextEdit2 = nullptr, *cxTextEdit3 = nullptr;
    QTableWidget* CRDBGrid1 = nullptr;
    QLineEdit *cxTextEdit4 = nullptr, *cxTextEdit5 = nullptr;
    QStackedWidget* TreePanels = nullptr; // P1 to P4
    QTableWidget* G[4] = {};
    QLabel *Label9 = nullptr, *Label12 = nullptr, *Label10 = nullptr, *Label11 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton3 = nullptr, *SpeedButton5 = nullptr;
    QLineEdit* Ed_Personnel = nullptr;
    QTableWidget* cxGridPersonnel = nullptr;
    QPushButton *HeaderEdit = nullptr, *HeaderDelete = nullptr, *HeaderCreate = nullptr;
    QPushButton *dxButton1 = nullptr, *dxButton3 = nullptr, *dxButton2 = nullptr;

    tavrik::ui::PagedTableModel* guysModel() const { return m_guys; }
    const QString& treeLastCode() const { return m_treeLastCode; }
    int treeLevelShown() const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    void tabChanged();
    void applyGuyConditions();
    void filterByCode(QLineEdit* box, const QString& column);
    void fillAccGrid(QTableWidget* g, const QList<AccRow>& rows, bool withParent);
    void filterTable(QTableWidget* g, int column, const QString& typed);
    void openAllCodes();
    void openPersonnel();
    void gridActivated(QObject* grid);
    QString currentGuyCode() const;
    bool branch() const;
    bool onTab(QWidget* tab) const;

    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_guys = nullptr;
    GuyListFilter m_filter;
    QList<AccRow> m_allCodes;
    QList<AccRow> m_level[4];
    QList<PersonnelRow> m_personnel;
    QString m_treeLastCode = QStringLiteral("0");
    QString m_taken[3]; // the group, general account and subsidiary taken in the tree
    QString FilterStr;
    QString m_accBedeh, m_accBestan; // AutoCode's debtors' and creditors' headings
    accounting::AccountingKind m_kind = accounting::AccountingKind::Periodic;
    bool m_shown = false;
    bool m_guysOpen = false;
};

} // namespace tavrik::app::ui
