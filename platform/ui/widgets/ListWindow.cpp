/*
 * Frame of a list dialog: a search row, one grid, a bar of buttons and a hidden one-line entry
 * panel, stacked in a single column layout. The make functions build these parts; setSource() then
 * gives the grid its model and may be called again to swap the list. Buttons, grid signals and
 * keys caught by the event filter all end in the same click functions. Whether the list may be
 * changed is held in m_changesAllowed, which the buttons, signals and F2 to F4 follow. While the
 * entry panel is open, it takes the keys first and the rest is disabled.
 */
#include "platform/ui/widgets/ListWindow.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrik::ui {

ListWindow::ListWindow(QWidget* parent, db::Connection& connection)
    : QDialog(parent), m_conn(connection), m_closeResult(mrCancel)
{
    setLayoutDirection(Qt::RightToLeft);
    m_body = new QVBoxLayout(this);
    m_searchRow = new QHBoxLayout;
    m_body->addLayout(m_searchRow);
    // Joins the body only in makeBar(), so the buttons land below whatever was added before that
    // call.
    m_buttonRow = new QHBoxLayout;
}

ListWindow::~ListWindow() = default;

QLineEdit* ListWindow::makeSearchBox(const QString& label, const char* name, int maxLength,
                                     int column, ListSearch how)
{
    m_searchRow->addWidget(new QLabel(label, this));
    m_search = MakeTextBox(this, name, maxLength);
    m_searchRow->addWidget(m_search, 1);
    m_searchColumn = column;
    m_searchHow = how;
    // textChanged also fires when code changes the text, so clear() in openEntry() or on Delete
    // runs the search again. Before setSource() there is no model, and typing does nothing.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        if (m_model)
            applySearch();
    });
    return m_search;
}

GridView* ListWindow::makeGrid(const char* name, int stretch)
{
    m_grid = new GridView(this);
    m_grid->setObjectName(QString::fromLatin1(name));
    m_body->addWidget(m_grid, stretch);
    connect(m_grid, &GridView::addRequested, this, [this] {
        if (m_changesAllowed)
            NewClick();
    });
    connect(m_grid, &GridView::changeRequested, this, [this] {
        if (m_changesAllowed)
            EditClick();
    });
    connect(m_grid, &GridView::deleteRequested, this, [this] {
        if (m_changesAllowed)
            DeleteClick();
    });
    return m_grid;
}

// Call after makeGrid(): picking by Enter or double click is connected only when the grid exists
// and the bar has a select button. A ListButton with a null name leaves its pointer null, which
// the other functions test for.
ListWindow::Buttons ListWindow::makeBar(const ListBar& bar)
{
    auto make = [this](const ListButton& b) -> QPushButton* {
        if (!b.name)
            return nullptr;
        QPushButton* p = MakeButton(this, b.name, b.text);
        m_buttonRow->addWidget(p);
        return p;
    };
    m_buttons.select = make(bar.select);
    m_buttons.create = make(bar.create);
    m_buttons.edit = make(bar.edit);
    m_buttons.remove = make(bar.remove);
    m_buttons.back = make(bar.back);
    m_body->addLayout(m_buttonRow);
    if (m_buttons.select)
        connect(m_buttons.select, &QPushButton::clicked, this, [this] { SelectClick(); });
    if (m_buttons.create)
        connect(m_buttons.create, &QPushButton::clicked, this, [this] { NewClick(); });
    if (m_buttons.edit)
        connect(m_buttons.edit, &QPushButton::clicked, this, [this] { EditClick(); });
    if (m_buttons.remove)
        connect(m_buttons.remove, &QPushButton::clicked, this, [this] { DeleteClick(); });
    if (m_buttons.back)
        connect(m_buttons.back, &QPushButton::clicked, this, [this] { done(m_closeResult); });
    if (m_buttons.select && m_grid) {
        connect(m_grid, &GridView::rowActivated, this, [this] { SelectClick(); });
        connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { SelectClick(); });
    }
    // Buttons are created enabled, so a setChangesAllowed(false) made before the bar is applied to
    // them here.
    setChangesAllowed(m_changesAllowed);
    return m_buttons;
}

ListWindow::EntryPanel ListWindow::makeEntryPanel(const QString& label, const char* boxName,
                                                  int maxLength)
{
    m_entry.panel = new QWidget(this);
    m_entry.panel->setObjectName(QStringLiteral("Panel_Entry"));
    auto* panel = new QVBoxLayout(m_entry.panel);
    m_entry.caption = new QLabel(m_entry.panel);
    m_entry.caption->setObjectName(QStringLiteral("Lbl_EntryCaption"));
    panel->addWidget(m_entry.caption);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, m_entry.panel));
    m_entry.box = MakeTextBox(m_entry.panel, boxName, maxLength);
    row->addWidget(m_entry.box, 1);
    m_entry.ok = MakeButton(m_entry.panel, "Btn_EntryOk", QStringLiteral("تاييد"));
    m_entry.cancel = MakeButton(m_entry.panel, "Btn_EntryCancel", QStringLiteral("انصراف"));
    row->addWidget(m_entry.ok);
    row->addWidget(m_entry.cancel);
    panel->addLayout(row);
    m_entry.panel->hide();
    m_body->addWidget(m_entry.panel);
    connect(m_entry.ok, &QPushButton::clicked, this, [this] { EntryOkClick(); });
    connect(m_entry.cancel, &QPushButton::clicked, this, [this] { EntryCancelClick(); });
    return m_entry;
}

// A window without a panel counts as closed. isVisible() is also false while the window itself is
// not on screen.
bool ListWindow::entryOpen() const
{
    return m_entry.panel && m_entry.panel->isVisible();
}

// Needs makeEntryPanel() and makeGrid() first. Clearing a search box that holds text reads the
// list again and moves to the first row, so a caller must take the key of the row being edited
// before this call.
void ListWindow::openEntry(const QString& caption, const QString& text)
{
    if (m_search)
        m_search->clear();
    m_entry.caption->setText(caption);
    m_entry.box->setText(text);
    m_entry.panel->show();
    for (QPushButton* b :
         {m_buttons.select, m_buttons.create, m_buttons.edit, m_buttons.remove, m_buttons.back})
        if (b)
            b->setEnabled(false);
    m_grid->setEnabled(false);
    m_entry.box->setFocus();
}

void ListWindow::closeEntry()
{
    m_entry.panel->hide();
    for (QPushButton* b : {m_buttons.select, m_buttons.back})
        if (b)
            b->setEnabled(true);
    // The change buttons go through the permission again; enabling them directly would open them
    // in a window where changes are off.
    setChangesAllowed(m_changesAllowed);
    m_grid->setEnabled(true);
    m_grid->setFocus();
}

// Builds the new model before touching the old one: if the first read throws, the unique_ptr frees
// the new model and the window keeps its list. readNow counts only when no sort column is given.
// The returned model belongs to the window and lives until the next setSource().
PagedTableModel* ListWindow::setSource(const GridSource& source, std::optional<int> sortColumn,
                                       int firstColumn, bool readNow)
{
    auto model = std::make_unique<PagedTableModel>(m_conn, source, this);
    if (sortColumn)
        model->setSort(*sortColumn, Qt::AscendingOrder);
    else if (readNow)
        model->goFirst();
    auto* old = m_model;
    // With a layout store the first list takes the saved layout and a list read again keeps
    // the columns as the user has them.
    const GridLayout columns = old && m_layouts ? m_grid->currentLayout() : GridLayout();
    m_model = model.release();
    m_firstColumn = firstColumn;
    m_grid->setGridModel(m_model);
    if (m_layouts && old)
        m_grid->applyLayout(columns);
    else if (m_layouts)
        m_grid->restoreLayout();
    // Last, because the grid shows the old model until setGridModel() replaces it.
    delete old;
    return m_model;
}

// Call after makeGrid() and once both object names are set, since they form the storage name:
// "FSearchKala" and "cxGrid1" give "FSearchKalacxGrid1". It must also precede the first
// setSource(), which restores the saved layout only when the store is there.
void ListWindow::setLayoutFolder(const QString& folder)
{
    m_layouts = std::make_unique<GridLayoutStore>(folder);
    m_grid->setLayoutStorage(m_layouts.get(), objectName() + m_grid->objectName());
}

void ListWindow::showFilterRow()
{
    m_grid->showFilterRow();
}

void ListWindow::setRights(std::function<bool(ListAction)> granted, const QString& noRightText)
{
    m_rights = std::move(granted);
    m_noRight = noRightText;
}

// Refuses silently when changes are off, and with the message when the right is missing. Without a
// function from setRights(), each action is granted.
bool ListWindow::mayDo(ListAction action) const
{
    if (!m_changesAllowed)
        return false;
    if (m_rights && !m_rights(action)) {
        ShowInfoMessage(m_noRight);
        return false;
    }
    return true;
}

void ListWindow::setChangesAllowed(bool allowed)
{
    m_changesAllowed = allowed;
    for (QPushButton* b : {m_buttons.create, m_buttons.edit, m_buttons.remove})
        if (b)
            b->setEnabled(allowed);
}

std::optional<qint64> ListWindow::currentKey() const
{
    if (!m_model || m_model->rowCount() == 0)
        return std::nullopt;
    return m_grid->currentKey();
}

void ListWindow::SelectClick()
{
    if (entryOpen())
        return;
    if (!currentKey()) {
        ShowInfoMessage(m_nothingPicked);
        return;
    }
    done(mrOk);
}

void ListWindow::goFirstRow()
{
    if (m_model && m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, m_firstColumn));
}

// The text is trimmed, so a box holding only spaces gives the whole list. Either way the cursor
// ends on the first row.
void ListWindow::applySearch()
{
    if (!m_model)
        return;
    const QString text = m_search ? m_search->text().trimmed() : QString();
    if (m_searchHow == ListSearch::Words) {
        m_grid->setSearch(text);
    } else {
        if (text.isEmpty())
            m_model->clearFilters();
        else
            m_model->setColumnFilter(m_searchColumn, Match::Contains, text);
        m_model->goFirst();
    }
    goFirstRow();
}

// Looks for the key among the rows held and asks locateKey() only if it is not there. When the key
// is null or can't be found, say after its row was deleted, the first row becomes current.
void ListWindow::refreshKeeping(std::optional<qint64> keep)
{
    m_model->refresh();
    if (keep && (m_model->rowOfKey(*keep) >= 0 || m_model->locateKey(*keep) >= 0) &&
        m_grid->setCurrentKey(*keep))
        return;
    goFirstRow();
}

// Asked before the window's own keys, so returning true takes over even F2 or Escape.
bool ListWindow::listKey(QObject*, QKeyEvent*)
{
    return false;
}

// Runs at the first show and only once, so widgets made later are not watched. findChildren()
// leaves out the window itself, hence the separate call.
void ListWindow::watchKeys()
{
    if (m_watching)
        return;
    m_watching = true;
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
}

void ListWindow::showEvent(QShowEvent* e)
{
    watchKeys();
    QDialog::showEvent(e);
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (entryOpen()) {
        if (watched == m_entry.box && enter) {
            EntryOkClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            EntryCancelClick();
            return true;
        }
        // Other keys go to the focused widget and skip the list shortcuts, so F3 can't delete a
        // row during entry.
        return QDialog::eventFilter(watched, event);
    }
    // A key press nobody accepts travels from child to parent, and both are watched, so listKey()
    // may see one press several times.
    if (listKey(watched, k))
        return true;
    // Without the keypad bit, the tests below see only real modifiers: Shift+F3 does not delete.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    if (m_buttons.select && mods == Qt::ControlModifier && k->key() == Qt::Key_S) {
        SelectClick();
        return true;
    }
    if (mods == Qt::NoModifier) {
        switch (k->key()) {
        case Qt::Key_F2:
            if (m_changesAllowed)
                NewClick();
            // Taken even when changes are off. If it went on to the grid, addRequested would call
            // NewClick() a second time.
            return true;
        case Qt::Key_F3:
            if (m_changesAllowed)
                DeleteClick();
            return true;
        case Qt::Key_F4:
            if (m_changesAllowed)
                EditClick();
            return true;
        case Qt::Key_Escape:
            done(m_closeResult);
            return true;
        default:
            break;
        }
    }
    if (m_search && watched == m_search) {
        if (enter || k->key() == Qt::Key_Down) {
            m_grid->setFocus();
            return true;
        }
        // Delete empties the whole box instead of removing one character.
        if (k->key() == Qt::Key_Delete) {
            m_search->clear();
            return true;
        }
        // Repeats the search with unchanged text, which textChanged would not do.
        if (k->key() == Qt::Key_F6) {
            applySearch();
            return true;
        }
    }
    // Taken here so that the grid's rowActivated does not run SelectClick() again.
    if (m_buttons.select && watched == m_grid && enter) {
        SelectClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::ui
