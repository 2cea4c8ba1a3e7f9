#pragma once

// Pieces the line grids of the sale window, the correction copy and the sales return share:
// the money text of their cells and sums, the grid's set-up, the key bar under it and what the
// scan box does after an adding or a quantity change.

#include "common/Money.h"
#include "common/MoneyText.h"
#include "retail/AddGoods.h"
#include "retail/LineEdit.h"

#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <span>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tavrik::retail::ui {

// A read-only grid of whole rows, one selected at a time; `stretchColumn` takes the spare width.
void SetUpLinesGrid(QTableWidget* grid, int stretchColumn);

// The key bar "cxHeader1": a button a caption, laid out in their order, named
// "cxHeader1Section<n>" and never taking the focus; a click calls onClick(n). The buttons are
// written to `buttons`, which is as long as `captions`.
QWidget* MakeKeyBar(QWidget* parent, std::span<const char* const> captions,
                    std::span<QPushButton*> buttons, const std::function<void(int)>& onClick);

// A column of push buttons drawn by the grid itself: one caption for every row. Cell widgets
// would be a real widget a row, each laid out and painted again whenever the list repaints,
// so a long invoice made every scan slower. A click on the cell (press and release on it)
// emits buttonClicked with the row; the buttons never take the focus, as before.
class RowButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    RowButtonDelegate(QTableWidget* grid, QString caption);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // What a click on the row's button does.
    void click(int row);

Q_SIGNALS:
    void buttonClicked(int row);

private:
    QTableWidget* m_grid;
    QString m_caption;
    QPersistentModelIndex m_pressed;
};

// Clears, selects or keeps the text of the scan box.
void ApplyBoxAfter(QLineEdit* box, BoxAfter after);

// Gives the scan box and the messages what a quantity change answered; true when the line is
// gone (its message shown), after which the caller re-reads its lines. The focus is left alone.
bool ShowQuantityResult(QLineEdit* box, QuantityResult result);

} // namespace tavrik::retail::ui
