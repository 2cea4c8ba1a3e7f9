#pragma once

// The grid every list window shows: a table view over a PagedTableModel, right to left, with
// a footer row of the exact sums, saved column layouts and export of the filtered list.
// Keys: F2 asks to add, F3 to delete the current row, F4 to change it, Enter picks it; the
// arrows, Page Up/Down and Ctrl+Home/End move, reading pages as the window needs them; Up on
// the first row goes to the filter row, when the window shows one.
// Database errors are shown through common/Dialogs and change nothing.

#include "platform/report/TableExport.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"

#include <QHash>
#include <QList>
#include <QTableView>
#include <QTimer>
#include <optional>

class QAction;
class QMenu;

namespace tavrik::ui {

class GridFilterRow;
class GridFooter;

class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void setGridModel(PagedTableModel* model);
    PagedTableModel* gridModel() const { return m_model; }

    std::optional<qint64> currentKey() const;
    // Makes the row of the key current, reading its page when it is not held.
    bool setCurrentKey(qint64 key);
    // The model's word search, for a search box's textEdited (an error is shown, not thrown).
    void setSearch(const QString& text);
    // Puts the first row whose column matches the typed value under the cursor.
    bool locate(int column, const QString& value, Match match = Match::Equals);
    // Puts the first row whose text column begins with the typed text under the cursor
    // (PagedTableModel::locatePrefix).
    bool locatePrefix(int column, const QString& text);

    // The window's own items of the popup menu over the rows, shown before the columns, the
    // layout's save and the export. The Menu key and Shift+F10 open the menu at the current
    // row.
    void addPopupAction(QAction* action);
    QList<QAction*> popupActions() const { return m_popupActions; }

    // Saved layouts: `storageName` is the window's name and the grid's ("FSearchKalacxGrid1").
    void setLayoutStorage(const GridLayoutStore* store, const QString& storageName);
    GridLayout currentLayout() const;
    void applyLayout(const GridLayout& layout);
    bool saveLayout() const;
    bool restoreLayout();

    // Export of the filtered list in the columns shown (for users who hold the export right).
    void setExportAllowed(bool allowed) { m_exportAllowed = allowed; }
    bool exportAllowed() const { return m_exportAllowed; }
    qint64 exportList(report::TableFormat format, const QString& fileName, const QString& title,
                      QChar textSeparator = u'\t');

    // The filter row under the header (GridFilterRow), made on the first call; null until then.
    GridFilterRow* showFilterRow();
    GridFilterRow* filterRow() const { return m_filterRow; }
    // Where the drop-down button of a column's header sits (in the header's viewport): each
    // column with a box in the shown filter row has one, which opens the list of its values
    // (GridFilterRow::openValues). Empty when the column has none.
    QRect filterButtonRect(int column) const;

    // Footer: the sums are read a moment after the list changed; updateFooter() reads them now.
    void updateFooter();
    QString footerText(int column) const;
    QWidget* footer() const;

Q_SIGNALS:
    void addRequested();
    void deleteRequested(qint64 key);
    void changeRequested(qint64 key);
    void rowActivated(qint64 key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    template <class F> bool guarded(F&& f);
    void showError(const QString& message);
    void onScrolled(int value);
    // Reads pages so that `rows` rows after (before when negative) the current one are held.
    void ensureAhead(int rows);
    void restoreTop(std::optional<qint64> topKey, std::optional<qint64> current);
    void listReset();
    void placeBars();
    void headerMenu(const QPoint& pos);
    void fillMenu(QMenu& menu);
    void popupAt(const QPoint& globalPos);
    QPoint currentRowPoint() const;
    void exportWithDialog();

    PagedTableModel* m_model = nullptr;
    GridFooter* m_footer = nullptr;
    GridFilterRow* m_filterRow = nullptr;
    QTimer m_footerTimer;
    std::vector<QString> m_footerTexts;
    QHash<int, int> m_hiddenWidths; // last width of each column, kept while it is hidden
    const GridLayoutStore* m_store = nullptr;
    QString m_storageName;
    bool m_exportAllowed = false;
    QList<QAction*> m_popupActions;
    bool m_fetching = false;
};

} // namespace tavrik::ui
