#pragma once

// TFSelectTarafHesab: the account-party picker of the documents. Three pages: the persons with
// their detail account (filtered by nature: buyers, sellers or all), the personnel with theirs,
// and the detail accounts of the chart. Only accounts under Demand_Code_On are offered when it
// is set, and only the persons the user's visibility list shows. Typing in the search box
// filters the page on the server (code, name or mobile, bound values); Down goes to the list,
// Enter or a double click chooses, Esc cancels.
//
// Callers set the fields before showing it, or, when they make it by class name, the dynamic
// properties of the same names (THVK_Kind, Demand_Code_On, PartyFilter as the radio group's
// index, HidePersonnel, HideAccCode). On OK Selected_TH holds the choice and the properties
// TH_SelectedKind, TH_Code, TH_Name and TH_Dem_AccCode carry it too.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace tavrik::app::ui {

enum TH_SelectedKindValue
{
    SK_NonSelected = 0,
    SK_GuyCode = 1,
    SK_AccCode = 2,
    Sk_Personnel = 3,
    Sk_Sahamdaran = 4
};

enum THViewKind
{
    THVK_Guys,
    THVK_All
};

struct TTarafHesabValue
{
    int TH_SelectedKind = SK_NonSelected;
    QString TH_Code, TH_Name, TH_Tell, TH_Addr, TH_Dem_AccCode;
    Currency TH_Credit;
};

// One row of a page.
struct PartyRow
{
    TTarafHesabValue value;
    QString mobile;
};

enum class PartyPage
{
    Persons,
    Personnel,
    Accounts
};

// The rows of a page: at most `limit`, in code order. `filter` 0 buyers (nature buyer or
// colleague), 1 sellers (seller or colleague), anything else all; `visible` the user's
// persons visibility list ("ALL" or empty: every person).
QList<PartyRow> ReadPartyRows(db::Connection& c, PartyPage page, const QString& demandCode,
                              int filter, const QString& search, const QString& visible,
                              int limit = 500);

class TFSelectTarafHesab : public QDialog
{
    Q_OBJECT
public:
    TFSelectTarafHesab(QWidget* owner, db::Connection& c);
    ~TFSelectTarafHesab() override;

    THViewKind TH_ViewKind = THVK_Guys;
    QString Demand_Code_On;
    TTarafHesabValue Selected_TH;

    QTabWidget* Pages = nullptr;
    QWidget *TabGuys = nullptr, *TabPersonnel = nullptr, *TabAccCode = nullptr;
    QRadioButton* RzRadioGroup1[3] = {};
    QLineEdit* Ed_Search = nullptr;

    // Hides a page (TabPersonnel or TabAccCode).
    void hidePage(QWidget* page);
    // The radio group's item: 0 buyers, 1 sellers, 2 all.
    void setPartyFilter(int item);
    QTableWidget* grid(PartyPage page) const;
    void refresh();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    PartyPage currentPage() const;
    void choose();
    void readProperties();

    db::Connection& m_conn;
    QTableWidget* m_grids[3] = {};
    QList<PartyRow> m_rows[3];
    bool m_shown = false;
};

} // namespace tavrik::app::ui
