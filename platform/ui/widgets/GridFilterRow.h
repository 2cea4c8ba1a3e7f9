#pragma once

// The filter row of a grid: one box under each shown column's header, following the columns'
// widths, moves, hiding, the horizontal scroll and the right-to-left layout. What is typed
// narrows the list on the server a moment later (PagedTableModel::setColumnFilter): text
// columns hold the typed text ("contains", letter case and the Persian or Arabic spelling of
// yeh and kaf aside), number, amount and date columns equal the typed value, in Western,
// Persian or Arabic-Indic digits. A text box's text after a leading '=' is the column's whole
// value (letter case and the spelling of yeh and kaf aside), not a part of it. A text that is
// no value of its column turns its box red and filters nothing. Boolean columns and those a
// window marks not filterable get no box.
//
// Each box's column has a drop-down button in its header (GridView draws it), and Alt+Down in
// the box opens the same list: the column's distinct values under the other boxes' filters
// and the window's own (PagedTableModel::distinctValues, at most kMaxValues of them, a last
// line telling of more), and "(همه)" first. Enter or a click puts the value in the box as an
// exact value and applies it; "(همه)" empties the box; Esc closes the list.
//
// Keys: Tab and Shift+Tab move to the next and the previous box in the columns' order (past
// the last or the first into the grid), Down and Enter into the grid at the box's column, and
// Up on the grid's first row to the box of the current column (Ctrl+F is the main window's).
// GridView::showFilterRow() makes it.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>

class QFrame;
class QLineEdit;
class QListWidget;

namespace tavrik::ui {

class GridView;

class GridFilterRow : public QWidget
{
    Q_OBJECT
public:
    explicit GridFilterRow(GridView* view);

    // The box of a column (by the model's column index); null when it has none.
    QLineEdit* box(int column) const;
    // Applies what the boxes hold now (typing applies by itself after kDelayMs).
    void apply();
    // Empties every box and removes their filters.
    void clear();
    // Puts the focus in the box of `column`, or the first box shown when it has none.
    bool focusBox(int column);
    // Whether a box's text could not be read as a value of its column.
    bool isInvalid(int column) const;
    // Whether the box of `column` holds a filter now.
    bool isFiltering(int column) const;
    // Opens the list of the column's values under its box; false when the column has no box
    // or the values could not be read (the error is shown).
    bool openValues(int column);
    // The open list of values (its rows: "(همه)", the values, perhaps the line of more); null
    // when none is open.
    QListWidget* valueList() const;
    // Puts `text` in the column's box, applies it and closes the list.
    void chooseValue(int column, const QString& text);

    static constexpr int kDelayMs = 150;
    // Ends every box's tooltip: how to reach the row and leave it.
    static inline const QString kKeysHint =
        QStringLiteral("↑ در سطر اول جدول: به فيلتر ستون   ↓ يا Enter: به جدول   Tab: ستون بعد");
    static inline const QString kValuesHint =
        QStringLiteral("Alt+↓ يا دکمه سر ستون: فهرست مقدارهاي ستون");
    static inline const QString kAll = QStringLiteral("(همه)");
    // The list's last line when the column has more values than it shows.
    static inline const QString kMoreValues =
        QStringLiteral("… بيش از %1 مقدار؛ با فيلتر ستونهاي ديگر کمترش کنيد");
    static constexpr int kMaxValues = 500;

    QSize sizeHint() const override;
    // Boxes for the view's model (after it changed) and their places (after the columns moved).
    void rebuild();
    void relayout();

Q_SIGNALS:
    // The list was read again for the boxes.
    void applied();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int columnOf(const QObject* box) const;
    // The next shown box after (forward) or before `column` in the columns' visual order.
    int neighbour(int column, bool forward) const;
    void intoGrid(int column);
    void closeValues();

    GridView* m_view;
    std::map<int, QLineEdit*> m_boxes;
    std::map<int, QString> m_applied;
    QPointer<QFrame> m_values;
    QPointer<QListWidget> m_valueList;
    int m_valuesColumn = -1;
    QTimer m_timer;
    mutable int m_height = 0;
};

} // namespace tavrik::ui
