#pragma once

// TFFindCode: picks one account of the chart. Two views: the tree of the visible accounts
// (name and code search as typed, F6 finds the next name that holds the text, four labels show
// the names on the path of the current row; Enter takes a final account) and the list of the
// visible final accounts less the purchase and sales accounts of the accounting kind (word
// filters on the name or the code; Enter takes the row). Esc cancels.
//
// A caller makes it, sets what it needs through the setters (view, view switch, the parents
// the tree keeps, the starting filter text), shows it modally and on OK reads AccCode, AccName
// and AccDesc.

#include "accounting/AccountCodes.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <QHash>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrik::accounting::ui {

// The message boxes of the picker.
namespace FindCodeTexts {
inline const QString EmptyTree = QStringLiteral("هيچ موردي براي جستجو وجود ندارد");
inline const QString NotFound = QStringLiteral("آيتم مورد نظر يافت نشد");
inline const QString NoMore = QStringLiteral("آيتم مورد نظر ديگر يافت نشد");
} // namespace FindCodeTexts

// The accounting kind of the company of the open fiscal year, read from the master database on
// the first call and kept for the process (periodic when it cannot be read).
AccountingKind CompanyAccountingKind();

class TFFindCode : public QDialog
{
    Q_OBJECT
public:
    enum class View
    {
        Tree, // Cx_Tree
        List  // Cx_All
    };

    TFFindCode(QWidget* owner, db::Connection& c);
    ~TFFindCode() override;

    // "FindCode" (every caller) or "FindName" (the code search stays off).
    QString FindType = QStringLiteral("FindCode");
    // The account taken, trimmed code and name and the stored article description.
    QString AccCode, AccName, AccDesc;

    // The view shown (the list unless a caller chooses) and whether the switch between them
    // (Panel4) is shown.
    void setView(View view);
    View view() const;
    void setViewSwitchVisible(bool visible);
    // The tree's extra condition: only the accounts whose parent's code begins with one of
    // these texts ({"1", "2"}: the accounts under groups 1 and 2). Empty: no condition.
    void setParentGroups(const QStringList& groups);
    // The list's accounting-kind exclusion; CompanyAccountingKind() unless set.
    void setAccountingKind(AccountingKind kind);
    // The user whose visible accounts are listed; ActiveUserCode unless set.
    void setUserCode(const QString& userCode);
    // Starting texts of the list's filters.
    void setNameFilterText(const QString& text);
    void setCodeFilterText(const QString& text);
    // The voucher window's convention: a numeric text goes to the code filter, any other to
    // the name filter.
    void setStartText(const QString& typed);

    // Reloads the tree (it is loaded when the window first shows) and makes `code` current
    // when it is among its rows.
    void reloadTree(const QString& code = {});
    // The code of the current tree row, empty without one; selecting answers whether the code
    // is in the tree.
    QString currentTreeCode() const;
    bool selectTreeCode(const QString& code);
    // The codes the list shows, in order (after its filter).
    QStringList shownListCodes() const;
    // The four hierarchy labels' texts.
    QStringList hierarchyNames() const;

    QGroupBox* Panel4 = nullptr;
    QRadioButton* RzRadioGroup2[2] = {};
    QStackedWidget* Pages = nullptr;
    QWidget *Cx_Tree = nullptr, *Cx_All = nullptr;
    QLineEdit* RH_SEdit1 = nullptr; // tree: name search
    QLineEdit* SEdit1 = nullptr;    // tree: code search
    QToolButton* SpeedButton1 = nullptr;
    QTreeWidget* cxDBTreeList1 = nullptr;
    QLabel* PathLabels[4] = {};
    QLineEdit* cxTextEdit2 = nullptr; // list: name filter
    QLineEdit* cxTextEdit3 = nullptr; // list: code filter
    QTableWidget* cxGrid1 = nullptr;
    QPushButton* BtnBack = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void loadList();
    void applyListFilter(QLineEdit* box);
    void placeFocus();
    void findNext();
    void locateTree(bool byCode);
    void takeTreeRow(QTreeWidgetItem* item);
    void takeListRow(int row);
    void showPath();
    void switchView(int item);
    QTreeWidgetItem* itemOfCode(const QString& code) const;
    QList<QTreeWidgetItem*> treeOrder() const;

    db::Connection& m_conn;
    AccountLevels m_levels;
    QStringList m_parentGroups;
    AccountingKind m_kind;
    QString m_userCode;
    QList<AccountRow> m_treeRows, m_listRows;
    QHash<QString, QString> m_names;   // code -> name of the tree's accounts
    QLineEdit* m_lastFilter = nullptr; // the filter box edited last decides the list's filter
    bool m_treeLoaded = false;
    bool m_newSearch = false;
};

} // namespace tavrik::accounting::ui
