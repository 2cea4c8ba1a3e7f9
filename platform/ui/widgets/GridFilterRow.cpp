#include "platform/ui/widgets/GridFilterRow.h"

#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/ui/widgets/GridView.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

namespace tavrik::ui {

namespace {

bool takesBox(const GridColumn& c)
{
    return c.filterable && c.kind != ColumnKind::Boolean;
}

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
    connect(h, &QHeaderView::sectionResized, this, &GridFilterRow::relayout);
    connect(h, &QHeaderView::sectionMoved, this, &GridFilterRow::relayout);
    connect(h, &QHeaderView::geometriesChanged, this, &GridFilterRow::relayout);
    connect(h, &QHeaderView::sectionCountChanged, this, &GridFilterRow::relayout);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridFilterRow::relayout);
}

QSize GridFilterRow::sizeHint() const
{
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
    return b && b->property("invalid").toBool();
}

void GridFilterRow::rebuild()
{
    m_timer.stop();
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
        const int column = int(i);
        auto* b = new QLineEdit(this);
        b->setObjectName(QStringLiteral("Filter_") + c.name);
        b->setClearButtonEnabled(false);
        b->setMaxLength(100);
        b->setToolTip((c.kind == ColumnKind::Text ? QStringLiteral("فيلتر «%1»: شامل متن")
                                                  : QStringLiteral("فيلتر «%1»: برابر مقدار"))
                          .arg(c.title.trimmed()) +
                      u'\n' + kKeysHint);
        if (c.kind != ColumnKind::Text)
            b->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        b->installEventFilter(this);
        connect(b, &QLineEdit::textEdited, this, [this] { m_timer.start(); });
        m_boxes[column] = b;
    }
    relayout();
}

void GridFilterRow::relayout()
{
    const QHeaderView* h = m_view->horizontalHeader();
    for (auto& [column, b] : m_boxes) {
        if (column >= h->count() || h->isSectionHidden(column)) {
            b->hide();
            continue;
        }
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
            if (m_applied[column] == text)
                continue;
            const GridColumn& c = model->source().columns[size_t(column)];
            const Match match = c.kind == ColumnKind::Text ? Match::Contains : Match::Equals;
            const bool read = model->setColumnFilter(column, match, text);
            if (!read) // no value of the column: the box says so and filters nothing
                model->setColumnFilter(column, match, QString());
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
    if (model->rowCount() > 0) {
        const int column = std::max(0, m_view->currentIndex().column());
        m_view->setCurrentIndex(model->index(0, column));
    }
    Q_EMIT applied();
}

void GridFilterRow::clear()
{
    for (auto& [column, b] : m_boxes)
        b->clear();
    apply();
}

bool GridFilterRow::focusBox(int column)
{
    QLineEdit* b = box(column);
    if (!b || !b->isVisible()) {
        b = nullptr;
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
        m_view->scrollTo(model->index(cur.isValid() ? cur.row() : 0, column));
    }
    b->setFocus(Qt::ShortcutFocusReason);
    b->selectAll();
    return true;
}

int GridFilterRow::columnOf(const QObject* box) const
{
    for (const auto& [column, b] : m_boxes)
        if (b == box)
            return column;
    return -1;
}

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

bool GridFilterRow::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    const int column = columnOf(o);
    if (column < 0)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    switch (k->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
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
