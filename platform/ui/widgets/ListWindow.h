#pragma once

// The list window every master list is made of: a search box over a paged grid, the bar of
// its commands (Select, New, Edit, Delete, Back) and the keys the lists share, so that a list
// declares its source, its texts and what its commands do instead of wiring them.
//
// Keys (wherever the focus is, a window's own keys first through listKey): F2 new, F3 delete,
// F4 edit, Esc closes (mrCancel); with a Select button Ctrl+S and Enter on the grid select. In
// the search box Enter and Down go to the grid, Delete empties the box, F6 applies it again.
// While changes are not allowed (a branch's copy, a closed year) New, Edit and Delete are
// disabled and their keys do nothing.
//
// A window builds its parts in its constructor in the order it shows them: the search row
// (searchRow(), makeSearchBox()), the grid (makeGrid()), anything between (body()), the bar
// (makeBar(), into buttonRow()); then, when it knows its source, setSource(). The layout of
// the grid's columns is kept in a folder with setLayoutFolder(); showFilterRow() gives the grid
// its row of column filters (GridFilterRow).

#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridLayout.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrik::ui {

class GridView;
class PagedTableModel;

// A command of the bar: its object name and caption.
struct ListButton
{
    const char* name = nullptr; // none: the list has no such command
    QString text;
};

struct ListBar
{
    ListButton select;
    ListButton create;
    ListButton edit;
    ListButton remove;
    ListButton back;
};

// The commands a right may grant.
enum class ListAction
{
    Create,
    Edit,
    Delete,
};

// How the search box narrows the list.
enum class ListSearch
{
    Contains, // a bound "contains" on the search column
    Words,    // the grid's word search (GridView::setSearch)
};

class ListWindow : public QDialog
{
    Q_OBJECT
public:
    ListWindow(QWidget* parent, db::Connection& connection);
    ~ListWindow() override;

    GridView* grid() const { return m_grid; }
    PagedTableModel* model() const { return m_model; }
    QLineEdit* searchBox() const { return m_search; }
    // The key of the current row; none on an empty list.
    std::optional<qint64> currentKey() const;
    bool changesAllowed() const { return m_changesAllowed; }
    // Whether a command may run now: never while changes are not allowed (nothing said), nor
    // without its right (after the no-right message).
    bool mayDo(ListAction action) const;

public Q_SLOTS:
    virtual void NewClick() {}
    virtual void EditClick() {}
    virtual void DeleteClick() {}
    // Closes with mrOk when a row is current; otherwise says `nothingPicked`.
    virtual void SelectClick();
    // The entry panel's OK (Enter in its box) and cancel (Esc).
    virtual void EntryOkClick() {}
    virtual void EntryCancelClick() { closeEntry(); }

protected:
    QHBoxLayout* searchRow() const { return m_searchRow; }
    QVBoxLayout* body() const { return m_body; }
    QHBoxLayout* buttonRow() const { return m_buttonRow; }

    // The search box after its label in the search row; `column` is the model's column the
    // box narrows (Contains) or the row it puts first (Words).
    QLineEdit* makeSearchBox(const QString& label, const char* name, int maxLength, int column = 0,
                             ListSearch how = ListSearch::Contains);
    GridView* makeGrid(const char* name, int stretch = 1);
    // Buttons in the order given, into buttonRow(); answers them in the ListBar's order (null
    // for a command without a name).
    struct Buttons
    {
        QPushButton* select = nullptr;
        QPushButton* create = nullptr;
        QPushButton* edit = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* back = nullptr;
    };
    Buttons makeBar(const ListBar& bar);
    // The panel under the grid where a list of names takes a new or changed name: a caption,
    // the box after `label`, OK and cancel. While it is open the bar and the grid are
    // disabled and only its own keys act.
    struct EntryPanel
    {
        QWidget* panel = nullptr;
        QLabel* caption = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
    };
    EntryPanel makeEntryPanel(const QString& label, const char* boxName, int maxLength);
    // Empties the search box (the whole list shows) and opens the panel with `text`.
    void openEntry(const QString& caption, const QString& text);
    void closeEntry();
    bool entryOpen() const;

    // Select's message when no row is current.
    void setNothingPickedText(const QString& text) { m_nothingPicked = text; }

    // A new model over `source`, sorted by `sortColumn` ascending (none: the source's order),
    // replacing the grid's; `firstColumn` is where the cursor stands on a row. With a sort or
    // `readNow` the first page is read before: a source that cannot be read throws and leaves
    // the list as it was.
    PagedTableModel* setSource(const GridSource& source, std::optional<int> sortColumn,
                               int firstColumn = 0, bool readNow = false);
    // What Esc and Back close the window with (mrCancel unless set).
    void setCloseResult(int result) { m_closeResult = result; }
    void setLayoutFolder(const QString& folder);
    void showFilterRow();
    void setChangesAllowed(bool allowed);
    // The user's right to each command, asked each time one runs; none: every command.
    void setRights(std::function<bool(ListAction)> granted, const QString& noRightText);

    // What the search box holds applied again; the first row current.
    void applySearch();
    // The list read again with `keep` current when it is still there, else the first row.
    void refreshKeeping(std::optional<qint64> keep);
    void goFirstRow();

    // A window's own keys, before the shared ones; true when handled.
    virtual bool listKey(QObject* watched, QKeyEvent* key);

    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    db::Connection& m_conn;

private:
    void watchKeys();

    GridView* m_grid = nullptr;
    PagedTableModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    int m_searchColumn = 0;
    ListSearch m_searchHow = ListSearch::Contains;
    int m_firstColumn = 0;
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_searchRow = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    Buttons m_buttons;
    EntryPanel m_entry;
    QString m_nothingPicked;
    std::unique_ptr<GridLayoutStore> m_layouts;
    bool m_changesAllowed = true;
    std::function<bool(ListAction)> m_rights;
    QString m_noRight;
    int m_closeResult;
    bool m_watching = false;
};

} // namespace tavrik::ui
