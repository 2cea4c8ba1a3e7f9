/*
 * Lets the user pick one account, either from a tree of the chart or from a flat, filtered list of
 * final accounts. Each show event loads the tree if it is not loaded yet and reads the list
 * afresh, then sets the focus. The search boxes only move the tree's current row, while the two
 * list filters hide grid rows. Whichever view is used, a taken row ends in AccCode, AccName and
 * AccDesc followed by accept(), so callers read these fields after the dialog closes. Grid rows
 * and m_listRows share one index, and the event filter ties the keyboard to all of this.
 */
#include "accounting/ui/UFindCode.h"

#include "app/AppGlobals.h"
#include "app/UDM0.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "platform/db/DbError.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>

Q_LOGGING_CATEGORY(lcFindCode, "tavrik.accounting.findcode")

namespace tavrik::accounting::ui {

namespace {

bool isEnter(const QKeyEvent* k)
{
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter, so both must be
    // tested.
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// What a typed code filter compares: Persian or Arabic digits read as Western ones.
QString codeText(const QString& typed)
{
    return NormalizeNumberText(typed);
}

} // namespace

// The first call settles the answer for the rest of the process. Periodic is stored before the
// read is tried, so it stands when no connection is open or when the read throws, and the read is
// not tried again.
AccountingKind CompanyAccountingKind()
{
    static std::optional<AccountingKind> kind;
    if (!kind) {
        kind = AccountingKind::Periodic;
        if (app::FDM0 && app::FDM0->MDB_Connection.isOpen()) {
            try {
                kind = ReadAccountingKind(app::FDM0->MDB_Connection, app::FDM0->AcitveDbName);
            } catch (const db::DbError& e) {
                qCWarning(lcFindCode).noquote() << "accounting kind not read:" << e.what();
            }
        }
    }
    return *kind;
}

// The accounting kind and the user code start from the application's current values;
// setAccountingKind() and setUserCode() replace them for the reads that follow.
TFFindCode::TFFindCode(QWidget* owner, db::Connection& c)
    : QDialog(owner), m_conn(c), m_kind(CompanyAccountingKind()), m_userCode(app::ActiveUserCode)
{
    setObjectName(QStringLiteral("FFindCode"));
    setWindowTitle(QStringLiteral("انتخاب کد"));
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);

    Panel4 = new QGroupBox(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* sw = new QHBoxLayout(Panel4);
    auto* group = new QButtonGroup(Panel4);
    const QString items[] = {QStringLiteral("انتخاب بصورت درختي Ctrl+T"),
                             QStringLiteral("انتخاب از تمام کدهاي حسابداري Ctrl+A")};
    for (int i = 0; i < 2; ++i) {
        RzRadioGroup2[i] = new QRadioButton(items[i], Panel4);
        RzRadioGroup2[i]->setObjectName(QStringLiteral("RzRadioGroup2_%1").arg(i));
        // The button's id is its index, and switchView() receives it: 0 for the tree, 1 for the
        // list.
        group->addButton(RzRadioGroup2[i], i);
        sw->addWidget(RzRadioGroup2[i]);
    }
    sw->addStretch(1);
    RzRadioGroup2[0]->setChecked(true);
    lay->addWidget(Panel4);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("cxPageControl1"));

    // The tree view.
    Cx_Tree = new QWidget;
    Cx_Tree->setObjectName(QStringLiteral("Cx_Tree"));
    auto* tl = new QVBoxLayout(Cx_Tree);
    tl->setContentsMargins(2, 2, 2, 2);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral(" جستجو در نام :"), Cx_Tree));
    RH_SEdit1 = new QLineEdit(Cx_Tree);
    RH_SEdit1->setObjectName(QStringLiteral("RH_SEdit1"));
    RH_SEdit1->setMaxLength(60);
    search->addWidget(RH_SEdit1, 2);
    search->addWidget(new QLabel(QStringLiteral(" جستجو در کد :"), Cx_Tree));
    SEdit1 = new QLineEdit(Cx_Tree);
    SEdit1->setObjectName(QStringLiteral("SEdit1"));
    SEdit1->setMaxLength(20);
    search->addWidget(SEdit1, 1);
    SpeedButton1 = new QToolButton(Cx_Tree);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("F6"));
    SpeedButton1->setToolTip(QStringLiteral("فيلتر گذاري = F6"));
    // Without focus of its own, a click on the button leaves the focus where it was until
    // findNext() moves it.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    search->addWidget(SpeedButton1);
    tl->addLayout(search);
    cxDBTreeList1 = new QTreeWidget(Cx_Tree);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setColumnCount(2);
    cxDBTreeList1->setHeaderLabels({QStringLiteral("کد حساب"), QStringLiteral("نام حساب")});
    cxDBTreeList1->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxDBTreeList1->setColumnWidth(0, 200);
    tl->addWidget(cxDBTreeList1, 1);
    auto* path = new QGroupBox(QStringLiteral("  درختواره ی حساب :  "), Cx_Tree);
    path->setObjectName(QStringLiteral("GroupPath"));
    auto* pl = new QGridLayout(path);
    const QString captions[] = {QStringLiteral("گ"), QStringLiteral("ک"), QStringLiteral("م"),
                                QStringLiteral("ت")};
    for (int k = 0; k < 4; ++k) {
        // Lays the four levels out two to a row, with the caption left in column order before its
        // value: k = 3 gives row 1, caption in column 2 and name in column 3.
        pl->addWidget(new QLabel(captions[k], path), k / 2, (k % 2) * 2);
        PathLabels[k] = new QLabel(path);
        PathLabels[k]->setObjectName(QStringLiteral("PathLabel%1").arg(k + 1));
        PathLabels[k]->setMinimumWidth(200);
        pl->addWidget(PathLabels[k], k / 2, (k % 2) * 2 + 1);
    }
    pl->setColumnStretch(1, 1);
    pl->setColumnStretch(3, 1);
    tl->addWidget(path);
    Pages->addWidget(Cx_Tree);

    // The list view.
    Cx_All = new QWidget;
    Cx_All->setObjectName(QStringLiteral("Cx_All"));
    auto* al = new QVBoxLayout(Cx_All);
    al->setContentsMargins(2, 2, 2, 2);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("نام حساب (F6):"), Cx_All));
    cxTextEdit2 = new QLineEdit(Cx_All);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->setMaxLength(60);
    filters->addWidget(cxTextEdit2, 2);
    filters->addWidget(new QLabel(QStringLiteral("کد حساب :"), Cx_All));
    cxTextEdit3 = new QLineEdit(Cx_All);
    cxTextEdit3->setObjectName(QStringLiteral("cxTextEdit3"));
    cxTextEdit3->setMaxLength(20);
    cxTextEdit3->setLayoutDirection(Qt::LeftToRight);
    filters->addWidget(cxTextEdit3, 1);
    al->addLayout(filters);
    cxGrid1 = new QTableWidget(0, 3, Cx_All);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("حساب والد"), QStringLiteral("نام حساب"), QStringLiteral("کد حساب")});
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxGrid1->setColumnWidth(0, 220);
    cxGrid1->setColumnWidth(2, 130);
    al->addWidget(cxGrid1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BtnBack = new QPushButton(QStringLiteral("بازگشت  Esc"), Cx_All);
    BtnBack->setObjectName(QStringLiteral("BtnBack"));
    // Push buttons in a QDialog are auto-default, so an Enter that reaches the dialog could
    // otherwise press this one and reject the choice.
    BtnBack->setAutoDefault(false);
    bottom->addWidget(BtnBack);
    al->addLayout(bottom);
    Pages->addWidget(Cx_All);
    Pages->setCurrentWidget(Cx_All);
    lay->addWidget(Pages, 1);
    resize(640, 520);

    // These six widgets send their key events through eventFilter() first; a new input needs to be
    // added here as well as there.
    for (QWidget* w : {static_cast<QWidget*>(RH_SEdit1), static_cast<QWidget*>(SEdit1),
                       static_cast<QWidget*>(cxDBTreeList1), static_cast<QWidget*>(cxTextEdit2),
                       static_cast<QWidget*>(cxTextEdit3), static_cast<QWidget*>(cxGrid1)})
        w->installEventFilter(this);
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFFindCode::findNext);
    // An edited name makes the next findNext() start at the top, even though locateTree() may
    // already have moved the current row.
    connect(RH_SEdit1, &QLineEdit::textChanged, this, [this] { m_newSearch = true; });
    // idClicked comes from user clicks only, so the setChecked() in setView() does not lead back
    // into switchView().
    connect(group, &QButtonGroup::idClicked, this, &TFFindCode::switchView);
    // textChanged also fires for setText(), so a filter set by code takes the same path as typing.
    // Before the first load the grid has no rows and the call merely records the box in
    // m_lastFilter, which loadList() applies later.
    connect(cxTextEdit2, &QLineEdit::textChanged, this, [this] { applyListFilter(cxTextEdit2); });
    connect(cxTextEdit3, &QLineEdit::textChanged, this, [this] { applyListFilter(cxTextEdit3); });
    connect(cxDBTreeList1, &QTreeWidget::currentItemChanged, this, &TFFindCode::showPath);
    connect(cxDBTreeList1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { takeTreeRow(item); });
    connect(cxGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row) { takeListRow(row); });
    app::ApplyDefaultGridStyle(this);
}

TFFindCode::~TFFindCode() = default;

// Keeps the page and the radio buttons in step. It neither reads accounts nor moves the focus;
// switchView() adds that for a user's click.
void TFFindCode::setView(View v)
{
    Pages->setCurrentWidget(v == View::Tree ? Cx_Tree : Cx_All);
    RzRadioGroup2[v == View::Tree ? 0 : 1]->setChecked(true);
}

TFFindCode::View TFFindCode::view() const
{
    return Pages->currentWidget() == Cx_Tree ? View::Tree : View::List;
}

void TFFindCode::setViewSwitchVisible(bool visible)
{
    Panel4->setVisible(visible);
}

// Before the first load the groups are just stored, and reloadTree() uses them when the window is
// shown. A loaded tree is rebuilt at once, staying on the current account if it is still among the
// rows.
void TFFindCode::setParentGroups(const QStringList& groups)
{
    m_parentGroups = groups;
    if (m_treeLoaded)
        reloadTree(currentTreeCode());
}

// Takes effect at the next loadList(), where it decides the excluded prefixes; the tree does not
// depend on it.
void TFFindCode::setAccountingKind(AccountingKind kind)
{
    m_kind = kind;
}

// Both reads use the code, but rows already loaded stay until the next reloadTree() or loadList().
void TFFindCode::setUserCode(const QString& userCode)
{
    m_userCode = userCode;
}

void TFFindCode::setNameFilterText(const QString& text)
{
    cxTextEdit2->setText(text);
}

void TFFindCode::setCodeFilterText(const QString& text)
{
    cxTextEdit3->setText(text);
}

// Numeric text goes to the code filter and other text to the name filter. The digits are
// normalized only for the test; the box keeps what was typed, and applyListFilter() normalizes it
// again when comparing. The other box is not cleared.
void TFFindCode::setStartText(const QString& typed)
{
    if (IsNumericText(NormalizeNumberText(typed)))
        setCodeFilterText(typed);
    else
        setNameFilterText(typed);
}

// Rebuilds the tree from the database and selects `code`, or the first root row if `code` is empty
// or no longer there.
void TFFindCode::reloadTree(const QString& code)
{
    m_levels = ReadAccountLevels(m_conn);
    m_treeRows = ReadTreeAccounts(m_conn, m_userCode, m_parentGroups);
    // Set only after both reads have succeeded, so a first load that throws is tried again at the
    // next show event.
    m_treeLoaded = true;
    m_names.clear();
    cxDBTreeList1->clear();
    QHash<QString, QTreeWidgetItem*> items;
    const QIcon finalIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon branchIcon = style()->standardIcon(QStyle::SP_DirIcon);
    // Codes come in order, so a parent comes before its children; a row whose parent is not
    // in the tree stands at its root.
    for (const AccountRow& r : m_treeRows) {
        m_names.insert(r.code, r.name);
        QTreeWidgetItem* parent = items.value(r.parent);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(cxDBTreeList1);
        item->setText(0, r.code);
        item->setText(1, r.name);
        item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        item->setIcon(0, r.isFinal() ? finalIcon : branchIcon);
        items.insert(r.code, item);
    }
    if (!code.isEmpty() && selectTreeCode(code))
        return;
    if (cxDBTreeList1->topLevelItemCount() > 0)
        cxDBTreeList1->setCurrentItem(cxDBTreeList1->topLevelItem(0));
    // The selection above already updates the path through currentItemChanged; this call also
    // covers an empty tree, where no row can become current and the labels must be blanked.
    showPath();
}

QTreeWidgetItem* TFFindCode::itemOfCode(const QString& code) const
{
    for (QTreeWidgetItem* item : treeOrder())
        if (item->text(0) == code)
            return item;
    return nullptr;
}

// Lists the rows depth first, each parent before its children, including those in collapsed
// branches, so searches reach rows that are not expanded.
QList<QTreeWidgetItem*> TFFindCode::treeOrder() const
{
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(cxDBTreeList1); *it; ++it)
        out << *it;
    return out;
}

QString TFFindCode::currentTreeCode() const
{
    const QTreeWidgetItem* item = cxDBTreeList1->currentItem();
    return item ? item->text(0) : QString();
}

// Surrounding blanks are ignored, but the rest must match a whole code. On a miss it answers false
// and leaves the current row alone.
bool TFFindCode::selectTreeCode(const QString& code)
{
    QTreeWidgetItem* item = itemOfCode(code.trimmed());
    if (!item)
        return false;
    cxDBTreeList1->setCurrentItem(item);
    cxDBTreeList1->scrollToItem(item);
    return true;
}

// Relies on grid row r showing m_listRows[r]; sorting the grid by itself would break this, as well
// as the filter and takeListRow().
QStringList TFFindCode::shownListCodes() const
{
    QStringList out;
    for (int r = 0; r < cxGrid1->rowCount(); ++r)
        if (!cxGrid1->isRowHidden(r))
            out << m_listRows.value(r).code;
    return out;
}

QStringList TFFindCode::hierarchyNames() const
{
    QStringList out;
    for (const QLabel* l : PathLabels)
        out << l->text();
    return out;
}

// Finds the ancestors by cutting the code, not by walking the tree: length(k + 1) is used as the
// total length of a code down to that level. With lengths 2, 4 and 7, code 1103 gives the names of
// 11 and 1103 and leaves the third label empty, since the code is too short. A level of length 0
// also stays empty, as does a prefix that is not among the tree's rows.
void TFFindCode::showPath()
{
    const QString code = currentTreeCode();
    for (int k = 0; k < 4; ++k) {
        const int n = m_levels.length(k + 1);
        PathLabels[k]->setText(n > 0 && code.size() >= n ? m_names.value(code.left(n)) : QString());
    }
}

// Reads the final accounts again and refills the grid. The row count must equal m_listRows.size()
// before filtering, because applyListFilter() indexes the list by grid row.
void TFFindCode::loadList()
{
    m_listRows = ReadFinalAccounts(m_conn, m_userCode, ExcludedPrefixes(m_conn, m_kind));
    cxGrid1->setRowCount(int(m_listRows.size()));
    for (int r = 0; r < m_listRows.size(); ++r) {
        const AccountRow& a = m_listRows[r];
        const QString cells[] = {a.parentName, a.name, a.code};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col == 2)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            cxGrid1->setItem(r, col, item);
        }
    }
    // New contents need the filter run again to set which rows are hidden; it is the box used
    // last, or the name box if neither has been used.
    applyListFilter(m_lastFilter ? m_lastFilter : cxTextEdit2);
}

// Only one box filters at a time, the one passed last. After a name is typed and then code 11, the
// code alone decides which rows show, though the name stays in its box.
void TFFindCode::applyListFilter(QLineEdit* box)
{
    m_lastFilter = box;
    const bool byName = box == cxTextEdit2;
    const QString text = byName ? box->text() : codeText(box->text());
    int first = -1;
    for (int r = 0; r < cxGrid1->rowCount(); ++r) {
        const AccountRow& a = m_listRows.at(r);
        const bool shown = ContainsAllWords(byName ? a.name : a.code, text);
        cxGrid1->setRowHidden(r, !shown);
        if (shown && first < 0)
            first = r;
    }
    // The first visible row becomes current, so Enter in the grid can take it at once. With no
    // match the current cell is left as it was, possibly on a hidden row, which takeListRow()
    // refuses.
    if (first >= 0)
        cxGrid1->setCurrentCell(first, 1);
}

void TFFindCode::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    try {
        // The tree is kept between showings, while the list is read each time. If the tree read
        // throws, the list read is skipped, the error is reported and the window still opens.
        if (!m_treeLoaded)
            reloadTree();
        loadList();
    } catch (const db::DbError& ex) {
        app::ReportUnhandledException(ex);
    }
    qCInfo(lcFindCode).noquote() << "shown tree" << m_treeRows.size() << "list" << m_listRows.size()
                                 << "view" << (view() == View::Tree ? "tree" : "list");
    placeFocus();
}

bool TFFindCode::event(QEvent* e)
{
    const bool done = QDialog::event(e);
    // Runs after the base class has handled the activation, so placeFocus() has the last word each
    // time the window becomes active again.
    if (e->type() == QEvent::WindowActivate)
        placeFocus();
    return done;
}

// With FindType "FindName" only the direction of the code box changes and the focus stays put.
// Otherwise the tree view focuses its name search, and the list view the filter box that holds
// text, the name box winning if both or neither do.
void TFFindCode::placeFocus()
{
    if (FindType == QLatin1String("FindName")) {
        SEdit1->setLayoutDirection(Qt::RightToLeft);
        return;
    }
    SEdit1->setLayoutDirection(Qt::LeftToRight);
    if (view() == View::Tree) {
        RH_SEdit1->setFocus();
        return;
    }
    QLineEdit* box = !cxTextEdit2->text().isEmpty()   ? cxTextEdit2
                     : !cxTextEdit3->text().isEmpty() ? cxTextEdit3
                                                      : cxTextEdit2;
    box->setFocus();
    // Puts the cursor behind any preset text without selecting it, so the next key extends the
    // text instead of replacing it.
    box->end(false);
}

// Handles a click on the view switch. Going to the list reads the accounts again; going to the
// tree shows the rows it already has. A failed read is reported and the list view stays open.
void TFFindCode::switchView(int item)
{
    if (item == 0) {
        setView(View::Tree);
        RH_SEdit1->setFocus();
        return;
    }
    setView(View::List);
    try {
        loadList();
    } catch (const db::DbError& ex) {
        app::ReportUnhandledException(ex);
    }
    cxTextEdit2->setFocus();
}

// Moves to the first row, in tree order, whose code or name starts with the typed text: 11 passes
// over 1 and 10 and stops at 11. Empty text matches the first row, and without a match the current
// row does not change. The code search works only when FindType is "FindCode".
void TFFindCode::locateTree(bool byCode)
{
    if (byCode && FindType != QLatin1String("FindCode"))
        return;
    const QString text = byCode ? codeText(SEdit1->text()).trimmed() : RH_SEdit1->text().trimmed();
    for (QTreeWidgetItem* item : treeOrder())
        if (item->text(byCode ? 0 : 1).startsWith(text, Qt::CaseInsensitive)) {
            cxDBTreeList1->setCurrentItem(item);
            cxDBTreeList1->scrollToItem(item);
            return;
        }
}

// Searches for the name anywhere in the text, unlike locateTree(), which wants it at the start. It
// does not wrap by itself: a miss shows a message and sets m_newSearch, so the next call begins at
// the top.
void TFFindCode::findNext()
{
    const QList<QTreeWidgetItem*> order = treeOrder();
    if (order.isEmpty()) {
        ShowInfoMessage(FindCodeTexts::EmptyTree);
        return;
    }
    const QString text = RH_SEdit1->text().trimmed();
    // Remembered because m_newSearch is overwritten before the message is chosen: a miss from the
    // top means not found, a miss further down means no more.
    const bool fromTop = m_newSearch;
    // Continues after the current row, so index 4 starts the search at 5. Without a current row
    // indexOf() gives -1 and the search starts at 0.
    const int start = fromTop ? 0 : int(order.indexOf(cxDBTreeList1->currentItem())) + 1;
    for (int i = qMax(0, start); i < order.size(); ++i)
        if (order[i]->text(1).contains(text, Qt::CaseInsensitive)) {
            cxDBTreeList1->setCurrentItem(order[i]);
            cxDBTreeList1->scrollToItem(order[i]);
            cxDBTreeList1->setFocus();
            m_newSearch = false;
            return;
        }
    m_newSearch = true;
    ShowInfoMessage(fromTop ? FindCodeTexts::NotFound : FindCodeTexts::NoMore);
    RH_SEdit1->setFocus();
    RH_SEdit1->selectAll();
}

// Only final accounts can be taken. A branch row, or null when no row is current, does nothing and
// leaves the dialog open.
void TFFindCode::takeTreeRow(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const AccountRow* row = nullptr;
    for (const AccountRow& r : m_treeRows)
        if (r.code == item->text(0))
            row = &r;
    if (!row || !row->isFinal())
        return;
    AccCode = row->code;
    AccName = row->name;
    AccDesc = row->desc;
    qCInfo(lcFindCode).noquote() << "taken from the tree" << AccCode;
    accept();
}

void TFFindCode::takeListRow(int row)
{
    // currentRow() is -1 when the grid has no current cell, and a filter without matches can leave
    // the current cell on a hidden row; neither may be taken.
    if (row < 0 || row >= m_listRows.size() || cxGrid1->isRowHidden(row))
        return;
    const AccountRow& r = m_listRows[row];
    AccCode = r.code;
    AccName = r.name;
    AccDesc = r.desc;
    qCInfo(lcFindCode).noquote() << "taken from the list" << AccCode;
    accept();
}

bool TFFindCode::eventFilter(QObject* o, QEvent* e)
{
    // The search waits for the key release because the box has not yet received the character when
    // the filter sees the press.
    if (e->type() == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Arrows and function keys carry no text, so releasing them does not move the tree row;
        // otherwise letting go of F6 would undo the move findNext() had just made. Backspace and
        // Delete are named so that shortening the text always searches again.
        if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
            if (o == RH_SEdit1)
                locateTree(false);
            else if (o == SEdit1)
                locateTree(true);
        }
        return QDialog::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    if (o == RH_SEdit1 || o == SEdit1) {
        // Enter only moves on to the tree, where a second Enter takes the row. Returning true
        // keeps the key from the box and the dialog.
        if (isEnter(k)) {
            cxDBTreeList1->setFocus();
            return true;
        }
        if (key == Qt::Key_Down && o == RH_SEdit1) {
            SEdit1->setFocus();
            return true;
        }
        // F6 belongs to the name box alone, since findNext() reads its text from there.
        if (key == Qt::Key_F6 && o == RH_SEdit1) {
            findNext();
            return true;
        }
        return false;
    }
    if (o == cxDBTreeList1) {
        if (isEnter(k)) {
            takeTreeRow(cxDBTreeList1->currentItem());
            return true;
        }
        if (key == Qt::Key_F6) {
            findNext();
            return true;
        }
        return false;
    }
    if (o == cxTextEdit2 || o == cxTextEdit3) {
        auto* box = static_cast<QLineEdit*>(o);
        // Delete empties the whole box, not one character. The filter is called directly because
        // clearing an already empty box emits no textChanged, and this box must still become the
        // active filter.
        if (key == Qt::Key_Delete) {
            box->clear();
            applyListFilter(box);
            return true;
        }
        if (key == Qt::Key_Down && box == cxTextEdit2) {
            cxTextEdit3->setFocus();
            return true;
        }
        if (key == Qt::Key_Up && box == cxTextEdit3) {
            cxTextEdit2->setFocus();
            return true;
        }
        // Down walks from the name box to the code box and then to the grid, while Enter jumps to
        // the grid from either box.
        if (isEnter(k) || (key == Qt::Key_Down && box == cxTextEdit3)) {
            cxGrid1->setFocus();
            return true;
        }
        return false;
    }
    if (o == cxGrid1 && isEnter(k)) {
        takeListRow(cxGrid1->currentRow());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::accounting::ui
