/*
 * Sets up the grid and key bar that line lists share, draws a push button inside grid cells, and
 * tells the scan box and the user how an adding or a quantity change ended. The delegate works
 * without cell widgets: editorEvent remembers the pressed cell in m_pressed and asks for a
 * repaint, paint draws that cell sunken, and a release on the same cell goes through click to the
 * buttonClicked signal. The free functions keep no state of their own.
 */
#include "retail/ui/LinesPanel.h"

#include "common/Dialogs.h"
#include "rules/WorkingInvoice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace tavrik::retail::ui {

void SetUpLinesGrid(QTableWidget* grid, int stretchColumn)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
}

QWidget* MakeKeyBar(QWidget* parent, std::span<const char* const> captions,
                    std::span<QPushButton*> buttons, const std::function<void(int)>& onClick)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("cxHeader1"));
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(0, 0, 0, 0);
    // Stops at the shorter of the two spans, so a caption without a slot in `buttons` gets no
    // button and nothing is written past the end.
    for (int s = 0; s < int(captions.size()) && s < int(buttons.size()); ++s) {
        auto* b = new QPushButton(QString::fromUtf8(captions[s]), header);
        b->setObjectName(QStringLiteral("cxHeader1Section%1").arg(s));
        b->setFocusPolicy(Qt::NoFocus);
        // The lambda keeps its own copy of onClick, because the caller's function object may be
        // gone by the first click. With header as the context, the connection ends with the bar.
        QObject::connect(b, &QPushButton::clicked, header, [onClick, s] { onClick(s); });
        bar->addWidget(b);
        buttons[s] = b;
    }
    return header;
}

RowButtonDelegate::RowButtonDelegate(QTableWidget* grid, QString caption)
    : QStyledItemDelegate(grid), m_grid(grid), m_caption(std::move(caption))
{
}

void RowButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    // The button where a button widget in the cell stood: the text area of the cell's visual
    // rectangle (right to left, the view paints cells a pixel off that rectangle).
    QStyleOptionViewItem cell = option;
    cell.rect = m_grid->visualRect(index);
    initStyleOption(&cell, index);
    QStyle* style = m_grid->style();
    cell.showDecorationSelected =
        style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, m_grid);
    QStyleOptionButton button;
    button.initFrom(m_grid);
    button.rect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, m_grid);
    button.text = m_caption;
    // initFrom has copied the grid's own state, its focus and hover included, so the state is
    // built anew here; otherwise each row would look focused whenever the grid is.
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.state.setFlag(QStyle::State_HasFocus, false);
    if (index == m_pressed)
        button.state = (button.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
    else if (option.state & QStyle::State_MouseOver)
        button.state |= QStyle::State_MouseOver;
    style->drawControl(QStyle::CE_PushButton, &button, painter, m_grid);
}

bool RowButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !option.rect.contains(e->position().toPoint()))
            return false;
        m_pressed = index;
        m_grid->viewport()->update(option.rect);
        // Taken here, as a button takes it: the press neither selects nor moves the current cell.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        // A press the view kept to itself leaves nothing pressed: the release on the cell clicks.
        const bool clicked = index.isValid() && (!m_pressed.isValid() || index == m_pressed) &&
                             option.rect.contains(e->position().toPoint());
        // The answer is already in `clicked`, so the press is forgotten before the signal goes
        // out, and a slot that rebuilds the rows finds no cell pressed. A release that arrives for
        // row 3 after a press on row 2 clicks nothing.
        m_pressed = QPersistentModelIndex();
        m_grid->viewport()->update(option.rect);
        if (clicked)
            click(index.row());
        return true;
    }
    default:
        return false;
    }
}

void RowButtonDelegate::click(int row)
{
    // click is public, so a row outside the grid, such as -1, is dropped here instead of reaching
    // the slots.
    if (row >= 0 && row < m_grid->rowCount())
        Q_EMIT buttonClicked(row);
}

void ApplyBoxAfter(QLineEdit* box, BoxAfter after)
{
    switch (after) {
    case BoxAfter::Clear:
        box->clear();
        break;
    case BoxAfter::Select:
        box->selectAll();
        break;
    case BoxAfter::Keep:
        break;
    }
}

// The result picks both the box's text and the message: a done change empties the box, a refusal
// with a message selects the text so that typing replaces it, and NotANumber leaves everything as
// it is. LineVanished alone returns true, and the box keeps its text then.
bool ShowQuantityResult(QLineEdit* box, QuantityResult result)
{
    switch (result) {
    case QuantityResult::Changed:
        box->clear();
        break;
    case QuantityResult::Tracked:
        ShowInfoMessage(LineTexts::Tracked);
        box->selectAll();
        break;
    case QuantityResult::NotPositive:
        ShowInfoMessage(LineTexts::NotPositive);
        box->selectAll();
        break;
    case QuantityResult::LineVanished:
        ShowInfoMessage(InvoiceTexts::LineVanished);
        return true;
    case QuantityResult::NotANumber:
        break;
    }
    return false;
}

} // namespace tavrik::retail::ui
