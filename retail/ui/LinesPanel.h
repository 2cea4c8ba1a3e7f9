#pragma once

// Pieces the line grids of the sale window, the correction copy and the sales return share:
// the money text of their cells and sums, the grid's set-up, the key bar under it and what the
// scan box does after an adding or a quantity change.

#include "common/Money.h"
#include "retail/AddGoods.h"
#include "retail/LineEdit.h"

#include <QString>
#include <functional>
#include <span>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tavrik::retail::ui {

// Whole rials with thousands separators: the money cells of the line grids.
QString MoneyText(Currency v);
// MoneyText followed by the currency word, as the money boxes and the grids' sums show them
// ("###,###.ريال": the word right after the digits).
QString MoneyTextRial(Currency v);

// A read-only grid of whole rows, one selected at a time; `stretchColumn` takes the spare width.
void SetUpLinesGrid(QTableWidget* grid, int stretchColumn);

// The key bar "cxHeader1": a button a caption, laid out in their order, named
// "cxHeader1Section<n>" and never taking the focus; a click calls onClick(n). The buttons are
// written to `buttons`, which is as long as `captions`.
QWidget* MakeKeyBar(QWidget* parent, std::span<const char* const> captions,
                    std::span<QPushButton*> buttons, const std::function<void(int)>& onClick);

// Clears, selects or keeps the text of the scan box.
void ApplyBoxAfter(QLineEdit* box, BoxAfter after);

// Gives the scan box and the messages what a quantity change answered; true when the line is
// gone (its message shown), after which the caller re-reads its lines. The focus is left alone.
bool ShowQuantityResult(QLineEdit* box, QuantityResult result);

} // namespace tavrik::retail::ui
