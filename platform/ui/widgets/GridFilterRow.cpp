/*
 * Keeps line edits aligned with a grid's header sections and turns their texts into filters on the
 * grid's model. Typing restarts a timer that ends in apply(), which sends only the boxes whose
 * text differs from the one last applied; the value list, clearing and the step into the grid go
 * through the same apply(). Boxes and applied texts are keyed by the model's column index, while
 * moving between boxes follows the header's visual order. rebuild() must run when the view gets
 * another model, since both maps belong to the old one's columns.
 */
#include "platform/ui/widgets/GridFilterRow.h"

#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/ui/widgets/GridView.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavrik::ui {

namespace {

bool takesBox(const GridColumn& c)
{
    return c.filterable && c.kind != ColumnKind::Boolean;
}

// The value a list row puts in its box (empty for "(همه)"); rows without it are not chosen.
constexpr int kBoxTextRole = Qt::UserRole;
constexpr int kChoosableRole = Qt::UserRole + 1;

// The wait cursor while a list of values is read.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

GridFilterRow::GridFilterRow(GridView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("GridFilterRow"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &GridFilterRow::apply);
    QHeaderView* h = view->horizontalHeader();
    // The boxes are placed by hand, not by a Qt layout, so each header change that shifts a
    // section has to reach relayout(), or the boxes drift away from their columns.
    connect(h, &QHeaderView::sectionResized, this, &GridFilterRow::relayout);
    connect(h, &QHeaderView::sectionMoved, this, &GridFilterRow::relayout);
    connect(h, &QHeaderView::geometriesChanged, this, &GridFilterRow::relayout);
    connect(h, &QHeaderView::sectionCountChanged, this, &GridFilterRow::relayout);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridFilterRow::relayout);
}

QSize GridFilterRow::sizeHint() const
{
    // Zero means not measured yet; a throwaway line edit gives the height once, and later calls
    // reuse it.
    if (m_height == 0) {
        const QLineEdit probe;
        m_height = probe.sizeHint().height();
    }
    return {100, m_height};
}

QLineEdit* GridFilterRow::box(int column) const
{
    const auto it = m_boxes.find(column);
    return it == m_boxes.end() ? nullptr : it->second;
}

bool GridFilterRow::isInvalid(int column) const
{
    const QLineEdit* b = box(column);
    // A box that was never marked has no such property, and the missing value reads as false.
    return b && b->property("invalid").toBool();
}

void GridFilterRow::rebuild()
{
    // The timer and the open list both work on the boxes about to be deleted, so they end first.
    // With no model the row is left without boxes.
    m_timer.stop();
    closeValues();
    for (auto& [column, b] : m_boxes)
        delete b;
    m_boxes.clear();
    m_applied.clear();
    PagedTableModel* model = m_view->gridModel();
    if (!model)
        return;
    const auto& cols = model->source().columns;
    for (size_t i = 0; i < cols.size(); ++i) {
        const GridColumn& c = cols[i];
        if (!takesBox(c))
            continue;
        // The key is the model's index, not the place on screen, so dragging a column elsewhere
        // leaves its box and filter attached to it.
        const int column = int(i);
        auto* b = new QLineEdit(this);
        b->setObjectName(QStringLiteral("Filter_") + c.name);
        b->setClearButtonEnabled(false);
        b->setMaxLength(100);
        b->setToolTip((c.kind == ColumnKind::Text
                           ? QStringLiteral("فيلتر «%1»: شامل متن؛ با = در آغاز: برابر همان متن")
                           : QStringLiteral("فيلتر «%1»: برابر مقدار"))
                          .arg(c.title.trimmed()) +
                      u'\n' + kValuesHint + u'\n' + kKeysHint);
        // AlignAbsolute keeps left as left; without it the right-to-left layout would mirror the
        // alignment.
        if (c.kind != ColumnKind::Text)
            b->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        b->installEventFilter(this);
        // Each key starts the wait afresh: keys at 0, 100 and 200 ms lead to one apply() at 350.
        // textEdited comes only from the user's typing, so code that sets a box's text has to call
        // apply() itself.
        connect(b, &QLineEdit::textEdited, this, [this] { m_timer.start(); });
        m_boxes[column] = b;
    }
    relayout();
    m_view->horizontalHeader()->viewport()->update(); // the header's buttons
}

void GridFilterRow::relayout()
{
    const QHeaderView* h = m_view->horizontalHeader();
    for (auto& [column, b] : m_boxes) {
        // The header may have fewer sections than there are boxes while the model changes, so the
        // index is checked before it is used.
        if (column >= h->count() || h->isSectionHidden(column)) {
            b->hide();
            continue;
        }
        // Section positions count from the header's viewport. They serve here unchanged because
        // GridView gives the row the same left edge and width.
        b->setGeometry(h->sectionViewportPosition(column), 0, h->sectionSize(column), height());
        b->show();
    }
}

void GridFilterRow::apply()
{
    m_timer.stop();
    PagedTableModel* model = m_view->gridModel();
    if (!model)
        return;
    bool changed = false;
    try {
        for (auto& [column, b] : m_boxes) {
            const QString text = b->text().trimmed();
            // An unseen column reads as an empty text, which is what a new box holds, so untouched
            // boxes cost no query.
            if (m_applied[column] == text)
                continue;
            const GridColumn& c = model->source().columns[size_t(column)];
            Match match = c.kind == ColumnKind::Text ? Match::Contains : Match::Equals;
            QString typed = text;
            // In a text column "ab" is searched as a part, and "= ab" becomes an exact match for
            // "ab". In other kinds a leading '=' stays in the text handed to the model.
            if (c.kind == ColumnKind::Text && typed.startsWith(u'=')) { // the whole value
                match = Match::Equals;
                typed = typed.mid(1).trimmed();
            }
            const bool read = model->setColumnFilter(column, match, typed);
            if (!read) // no value of the column: the box says so and filters nothing
                model->setColumnFilter(column, match, QString());
            // Stored only after the model call came back: a database error leaves the old text
            // here, so the box still counts as changed. A text that is no value is stored too, and
            // is not tried again until it is edited.
            m_applied[column] = text;
            b->setProperty("invalid", !read);
            b->setStyleSheet(read ? QString()
                                  : QStringLiteral("QLineEdit { color: #b00000; "
                                                   "background: #fde4e4; }"));
            changed = true;
        }
    } catch (const db::DbError& e) {
        // The box keeps its text and is applied again with the next key.
        ShowMessageDialog(e.message(), mtError, mbOK, true, true);
        return;
    }
    if (!changed)
        return;
    m_view->horizontalHeader()->viewport()->update(); // a filtering column's button
    if (model->rowCount() > 0) {
        // With no current cell the index's column is -1; max turns it into the first column.
        const int column = std::max(0, m_view->currentIndex().column());
        m_view->setCurrentIndex(model->index(0, column));
    }
    Q_EMIT applied();
}

void GridFilterRow::clear()
{
    for (auto& [column, b] : m_boxes)
        b->clear();
    // Clearing from code does not emit textEdited, so the timer would never start.
    apply();
}

bool GridFilterRow::focusBox(int column)
{
    QLineEdit* b = box(column);
    if (!b || !b->isVisible()) {
        b = nullptr;
        // -1 starts before the first section, so this finds the first shown box in visual order.
        const int first = neighbour(-1, true);
        if (first >= 0)
            b = box(first);
    }
    if (!b)
        return false;
    column = columnOf(b);
    // The column in sight, so that its box is.
    if (PagedTableModel* model = m_view->gridModel(); model && model->rowCount() > 0) {
        const QModelIndex cur = m_view->currentIndex();
        // scrollTo() needs a cell, so the current row or the first one is borrowed; an empty list
        // has none and is not scrolled.
        m_view->scrollTo(model->index(cur.isValid() ? cur.row() : 0, column));
    }
    b->setFocus(Qt::ShortcutFocusReason);
    b->selectAll();
    return true;
}

// Compares addresses only. The -1 for any other object is how eventFilter() tells that an event is
// not from a box.
int GridFilterRow::columnOf(const QObject* box) const
{
    for (const auto& [column, b] : m_boxes)
        if (b == box)
            return column;
    return -1;
}

// Steps through visual positions and answers a model index. With the columns shown in the order 2,
// 0, 1 and no box on 0, the next box after 2 is that of 1. A negative column starts outside the
// row, on the side the search comes from; -1 means the end was reached.
int GridFilterRow::neighbour(int column, bool forward) const
{
    const QHeaderView* h = m_view->horizontalHeader();
    const int count = h->count();
    int v = column < 0 ? (forward ? -1 : count) : h->visualIndex(column);
    for (v += forward ? 1 : -1; v >= 0 && v < count; v += forward ? 1 : -1) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical) && box(logical))
            return logical;
    }
    return -1;
}

void GridFilterRow::intoGrid(int column)
{
    // Applied before the indexes are read: the list may be loaded again, and an index taken
    // earlier would point into the old rows. Focus moves to the grid even if no row is left.
    apply();
    m_view->setFocus(Qt::OtherFocusReason);
    PagedTableModel* model = m_view->gridModel();
    if (!model || model->rowCount() == 0)
        return;
    const QModelIndex cur = m_view->currentIndex();
    const QModelIndex to = model->index(cur.isValid() ? cur.row() : 0,
                                        column >= 0 ? column : std::max(0, cur.column()));
    m_view->setCurrentIndex(to);
    m_view->scrollTo(to);
}

// Asks the model, not the box: a text that is still waiting for the timer or was refused does not
// count as a filter.
bool GridFilterRow::isFiltering(int column) const
{
    const PagedTableModel* model = m_view->gridModel();
    if (!model)
        return false;
    for (const ColumnFilter& f : model->query().columnFilters())
        if (f.column == column)
            return true;
    return false;
}

QListWidget* GridFilterRow::valueList() const
{
    // A popup may also be closed by Qt on a click outside and is deleted a little later, so being
    // visible is checked besides the pointer.
    return m_values && m_values->isVisible() ? m_valueList.data() : nullptr;
}

void GridFilterRow::closeValues()
{
    if (m_values)
        m_values->close(); // deleted on close
    // Deletion follows later, so the pointers are dropped now and the old list is not taken for an
    // open one.
    m_values = nullptr;
    m_valueList = nullptr;
    m_valuesColumn = -1;
}

// Closes the old list, applies the boxes, reads the values, then scrolls, builds, places and shows
// the popup. Reading comes before building, so a failure leaves nothing half open.
bool GridFilterRow::openValues(int column)
{
    QLineEdit* b = box(column);
    PagedTableModel* model = m_view->gridModel();
    if (!b || !model)
        return false;
    closeValues();
    apply(); // the other boxes as they are typed now
    const ColumnKind kind = model->source().columns[size_t(column)].kind;
    PagedTableModel::Values values;
    QString error;
    {
        // The block ends before the error box is shown, so that box appears with the normal
        // cursor.
        const WaitCursor wait;
        try {
            values = model->distinctValues(column, kMaxValues);
        } catch (const db::DbError& e) {
            error = e.message();
        }
    }
    if (!error.isEmpty()) {
        ShowMessageDialog(error, mtError, mbOK, true, true);
        return false;
    }
    // The column in sight, so that the list opens under its box.
    if (model->rowCount() > 0) {
        const QModelIndex cur = m_view->currentIndex();
        m_view->scrollTo(model->index(cur.isValid() ? cur.row() : 0, column));
        // The box's place on the screen is read further down and has to match the scrolled section
        // by then.
        relayout();
    }

    auto* frame = new QFrame(this, Qt::Popup);
    frame->setObjectName(QStringLiteral("GridValues"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* list = new QListWidget(frame);
    list->setObjectName(QStringLiteral("GridValueList"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(list);
    // All rows get this one height, which lets the popup's height be computed from the row count.
    const int rowHeight = list->fontMetrics().height() + 6;
    const auto add = [list, rowHeight](const QString& shown, const QString& boxText,
                                       bool choosable) {
        auto* it = new QListWidgetItem(shown, list);
        it->setSizeHint(QSize(list->fontMetrics().horizontalAdvance(shown) + 8, rowHeight));
        it->setData(kBoxTextRole, boxText);
        it->setData(kChoosableRole, choosable);
        if (!choosable)
            it->setFlags(Qt::NoItemFlags);
        // The list has no horizontal scroll bar and a limited width, so a long value may be cut;
        // the tooltip shows it whole.
        if (shown.size() > 40)
            it->setToolTip(shown);
        return it;
    };
    add(kAll, QString(), true);
    const QString now = b->text().trimmed();
    int current = 0;
    int widest = list->fontMetrics().horizontalAdvance(kAll);
    for (const QVariant& v : std::as_const(values.values)) {
        const QString shown = PagedTableModel::formatValue(kind, v);
        const QString boxText = PagedTableModel::filterTextFor(kind, v);
        add(shown, boxText, true);
        // The row just added is the last, so its index is count() - 1. The list thus opens on the
        // value the box holds, or on the first row if none fits.
        if (!now.isEmpty() && boxText == now)
            current = list->count() - 1;
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(shown));
    }
    if (values.more) {
        const QString more = kMoreValues.arg(kMaxValues);
        add(more, QString(), false);
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(more));
    }
    list->setCurrentRow(current);
    list->installEventFilter(this);
    connect(list, &QListWidget::itemClicked, this, [this, column](QListWidgetItem* it) {
        if (it && it->data(kChoosableRole).toBool())
            chooseValue(column, it->data(kBoxTextRole).toString());
    });

    // Under the box, its right edge on the box's (the list reads right to left), on the screen.
    const int w = std::clamp(widest + 36, std::max(160, b->width()), 420);
    // Three values and the "all" row make 4 rows; 500 values stop at 15 and the rest scrolls. The
    // last 2 pixels are the layout's margins, one above and one below.
    const int h = std::min(list->count(), 15) * rowHeight + 2 * list->frameWidth() + 2;
    const QPoint below = b->mapToGlobal(QPoint(0, b->height()));
    QRect place(below.x() + b->width() - w, below.y(), w, h);
    if (const QScreen* screen = b->screen()) {
        const QRect avail = screen->availableGeometry();
        // No room below: the popup's last pixel goes just above the box's top.
        if (place.bottom() > avail.bottom())
            place.moveBottom(b->mapToGlobal(QPoint(0, 0)).y() - 1);
        place.moveLeft(std::clamp(place.left(), avail.left(), avail.right() - w));
    }
    frame->setGeometry(place);
    // Set before the popup is shown, since eventFilter() and valueList() know the list by these
    // members.
    m_values = frame;
    m_valueList = list;
    m_valuesColumn = column;
    frame->show();
    list->setFocus(Qt::PopupFocusReason);
    list->scrollToItem(list->currentItem());
    return true;
}

void GridFilterRow::chooseValue(int column, const QString& text)
{
    QLineEdit* b = box(column);
    closeValues();
    if (!b)
        return;
    b->setText(text);
    apply();
    b->setFocus(Qt::PopupFocusReason);
    // The cursor goes to the end with nothing selected, so further typing adds to the value
    // instead of replacing it.
    b->end(false);
}

bool GridFilterRow::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    if (o == m_valueList && m_valueList) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Copied first, because closeValues() sets the member to -1 before the box is looked up.
        const int column = m_valuesColumn;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (QListWidgetItem* it = m_valueList->currentItem();
                it && it->data(kChoosableRole).toBool())
                chooseValue(column, it->data(kBoxTextRole).toString());
            // Enter is used up even on the line that cannot be chosen; the list then simply stays
            // open.
            return true;
        case Qt::Key_Escape:
            closeValues();
            if (QLineEdit* b = box(column))
                b->setFocus(Qt::PopupFocusReason);
            return true;
        default:
            return QWidget::eventFilter(o, e);
        }
    }
    const int column = columnOf(o);
    if (column < 0)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Keys of the numeric keypad carry this flag; without removing it, the keypad's Enter would
    // not count as a plain Enter.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    switch (k->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab usually arrives as Backtab, but a Tab with Shift held is taken as backward as
        // well.
        const bool forward = k->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
        apply();
        const int next = neighbour(column, forward);
        if (next >= 0)
            focusBox(next);
        else
            intoGrid(column);
        return true;
    }
    case Qt::Key_Down:
        if (mods == Qt::AltModifier) {
            openValues(column);
            return true;
        }
        // Down without a modifier does the same as Enter; with other modifiers both are left to
        // the line edit.
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            intoGrid(column);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

} // namespace tavrik::ui
