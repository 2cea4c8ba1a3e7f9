/*
 * Shows a list of which the model holds a loaded stretch of rows, with an optional filter row
 * under the header and a line of sums below. Scrolling and cursor keys fetch more rows near either
 * end; rows added in front renumber the others, so places are carried over by record key and put
 * back by restoreTop(). Reads and exports run inside guarded(), which shows database and report
 * errors. Model resets arrive in listReset(), which chooses a current row and starts the delayed
 * sums. placeBars() divides the space among header, filter row, rows and footer after each
 * geometry update.
 */
#include "platform/ui/widgets/GridView.h"
#include "platform/win/ui/FileDialogs.h"

#include "common/Dialogs.h"
#include "common/Money.h"
#include "common/PersianWords.h"
#include "platform/report/ReportError.h"
#include "platform/ui/widgets/GridExport.h"
#include "platform/ui/widgets/GridFilterRow.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <array>

namespace tavrik::ui {

// The footer row under the rows: each sum under its column, following moves, widths and the
// horizontal scroll.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(GridView* view) : QWidget(view), m_view(view)
    {
        setObjectName(QStringLiteral("GridFooter"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    // placeBars() uses the height only; the width follows the viewport.
    QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        p.setPen(palette().color(QPalette::ButtonText));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        const QHeaderView* h = m_view->horizontalHeader();
        // The loop runs over the model's column indexes; the header supplies each one's moved and
        // scrolled position, so no order has to be kept here.
        for (int c = 0; c < h->count(); ++c) {
            const QString t = m_view->footerText(c);
            if (t.isEmpty() || h->isSectionHidden(c))
                continue;
            // Three pixels stay free on either side: a section at 200 that is 100 wide gives a
            // text area from 203, 94 wide.
            const QRect r(h->sectionViewportPosition(c) + 3, 0, h->sectionSize(c) - 6, height());
            p.drawText(r, int(Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute), t);
        }
    }

private:
    GridView* m_view;
};

// The column headers: over a filter row, each column with a box gets a drop-down button at
// its section's end that opens the list of the column's values (GridFilterRow::openValues).
class GridHeader : public QHeaderView
{
public:
    explicit GridHeader(GridView* view) : QHeaderView(Qt::Horizontal, view), m_view(view)
    {
        setObjectName(QStringLiteral("GridHeader"));
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    static constexpr int kButtonWidth = 16;

    // Widens each section with a box that is too narrow for its title beside its button.
    void fitButtons()
    {
        const GridFilterRow* row = m_view->filterRow();
        if (!row)
            return;
        // Resizing a section makes the header signal it, which moves the filter boxes and repaints
        // the footer.
        for (int c = 0; c < count(); ++c) {
            if (!row->box(c) || isSectionHidden(c))
                continue;
            const int need = sectionSizeFromContents(c).width() + kButtonWidth;
            if (sectionSize(c) < need)
                resizeSection(c, need);
        }
    }

    // Painting, mouse handling and GridView::filterButtonRect() all ask here, so a button is never
    // clickable where it is not drawn. Sections under 48 pixels (three button widths) get none;
    // Alt+Down in the box still opens their list.
    bool hasButton(int logical) const
    {
        const GridFilterRow* row = m_view->filterRow();
        return row && row->isVisibleTo(m_view) && row->box(logical) &&
               sectionSize(logical) >= 3 * kButtonWidth;
    }
    // The button's place in the viewport: at the section's end (its left in right to left).
    QRect buttonRect(int logical) const
    {
        const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
        // right() is the last pixel inside: a section over 0 to 99 gives a button over 84 to 99 in
        // left to right, and over 0 to 15 in right to left.
        return isRightToLeft()
                   ? QRect(section.left(), section.top(), kButtonWidth, section.height())
                   : QRect(section.right() - kButtonWidth + 1, section.top(), kButtonWidth,
                           section.height());
    }

protected:
    // Splits the section in two: the base class paints title and sort arrow into the part beside
    // the button, then the button is drawn in the header's own style. For a right-to-left section
    // over 0 to 99 the button takes 0 to 15 and the title 16 to 99.
    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        if (!hasButton(logical)) {
            QHeaderView::paintSection(p, rect, logical);
            return;
        }
        QRect button = rect;
        QRect rest = rect;
        if (isRightToLeft()) {
            button.setWidth(kButtonWidth);
            rest.setLeft(button.right() + 1);
        } else {
            button.setLeft(rect.right() - kButtonWidth + 1);
            rest.setRight(button.left() - 1);
        }
        // The base class may leave its own font, pen or clip on the painter; restoring keeps them
        // away from the button.
        p->save();
        QHeaderView::paintSection(p, rest, logical);
        p->restore();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = button;
        opt.section = logical;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        // A button 16 wide in a header at least as high gets an arrow of 10 by 10 pixels.
        const int side = std::min(button.width(), button.height()) - 6;
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(button.center());
        // The filter row is there for certain: hasButton() has just tested it.
        if (m_view->filterRow()->isFiltering(logical)) {
            // A column that filters the list shows it by its button.
            const QColor on = palette().color(QPalette::Highlight);
            arrow.palette.setColor(QPalette::ButtonText, on);
            arrow.palette.setColor(QPalette::WindowText, on);
            arrow.palette.setColor(QPalette::Text, on);
        }
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, p, this);
    }

    // A press on a button opens the list when it is let go there, and never sorts.
    void mousePressEvent(QMouseEvent* e) override
    {
        // Remembers the button's column until the release, or -1 for a press elsewhere, which the
        // base class handles as usual for sorting, moving and resizing.
        m_pressed = buttonAt(e);
        if (m_pressed >= 0) {
            e->accept();
            return;
        }
        QHeaderView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_pressed < 0) {
            QHeaderView::mouseReleaseEvent(e);
            return;
        }
        const int column = m_pressed;
        // Reset before the list opens, so the next press and release start from a clean state.
        m_pressed = -1;
        e->accept();
        // Letting go elsewhere, even on another column's button, cancels the press.
        if (buttonAt(e) == column && m_view->filterRow())
            m_view->filterRow()->openValues(column);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // Kept from the base class, which would otherwise report a double click on the section.
        if (buttonAt(e) >= 0) {
            e->accept();
            return;
        }
        QHeaderView::mouseDoubleClickEvent(e);
    }

private:
    int buttonAt(const QMouseEvent* e) const
    {
        // Other mouse buttons count as no button here, so a right click still reaches the header's
        // menu.
        if (e->button() != Qt::LeftButton)
            return -1;
        const QPoint at = e->position().toPoint();
        const int logical = logicalIndexAt(at);
        return logical >= 0 && hasButton(logical) && buttonRect(logical).contains(at) ? logical
                                                                                      : -1;
    }

    GridView* m_view;
    int m_pressed = -1;
};

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    // Comes first: the settings and connections below have to land on this header, not on the one
    // QTableView made.
    setHorizontalHeader(new GridHeader(this));
    setLayoutDirection(Qt::RightToLeft);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the columns the model lets be written open an editor: typing or a double click.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid for the next control instead of walking through the cells.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // -1 shows no sort arrow until a model tells its order.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::customContextMenuRequested, this, &GridView::headerMenu);
    connect(h, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        if (!m_model)
            return;
        // The header has already moved its arrow when this signal comes. For a column that cannot
        // be sorted the arrow is put back to the model's order, with signals blocked, or this
        // handler would be called again by its own correction.
        if (!m_model->source().canSort(column)) {
            const QSignalBlocker block(horizontalHeader());
            const int was = m_model->query().sortColumn();
            horizontalHeader()->setSortIndicator(
                was, m_model->query().descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
            return;
        }
        // Sorting changes the row numbers, so the current record is remembered by its key and
        // looked up afterwards. If the sort fails, the current row is left alone.
        const auto key = currentKey();
        if (guarded([&] { m_model->setSort(column, order); }) && key)
            setCurrentKey(*key);
    });
    const auto redrawFooter = [this] {
        if (m_footer)
            m_footer->update();
    };
    connect(h, &QHeaderView::sectionResized, this, redrawFooter);
    connect(h, &QHeaderView::sectionMoved, this, redrawFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, redrawFooter);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &GridView::onScrolled);

    m_footer = new GridFooter(this);
    m_footer->hide();
    // Each reset restarts the wait, so a quick run of resets reads the sums once, 150 ms after the
    // last.
    m_footerTimer.setSingleShot(true);
    m_footerTimer.setInterval(150);
    connect(&m_footerTimer, &QTimer::timeout, this, &GridView::updateFooter);
}

GridView::~GridView()
{
    // Before the view is taken apart: its header still tells of geometry changes while it goes.
    delete m_filterRow;
}

void GridView::showError(const QString& message)
{
    ShowMessageDialog(message, mtError, mbOK, true, true);
}

// Runs a call that may fail and answers whether it went through. Database and report errors are
// shown here and end here; any other exception goes on to the caller. Results are passed out
// through captured variables, which keep their starting value if the call throws.
template <class F> bool GridView::guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (const db::DbError& e) {
        showError(e.message());
    } catch (const report::ReportError& e) {
        showError(e.message());
    }
    return false;
}

void GridView::setGridModel(PagedTableModel* model)
{
    // A model no longer shown must not reset this view or bring up its errors here.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    m_footerTexts.clear();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::listReset);
    connect(model, &PagedTableModel::databaseError, this, &GridView::showError);
    {
        // The model already has this order; an unblocked signal would make it sort again.
        const QSignalBlocker block(horizontalHeader());
        const int sortColumn = model->query().sortColumn();
        horizontalHeader()->setSortIndicator(
            sortColumn, model->query().descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // The order matters: the columns get their places first, the filter boxes are then made for
    // the new columns, and the footer's visibility is settled before the geometry update that
    // gives it room. listReset() is called by hand, as setting a model is no reset of it.
    applyLayout(defaultLayout(model->source()));
    if (m_filterRow)
        m_filterRow->rebuild();
    m_footer->setVisible(model->query().hasSums());
    updateGeometries();
    listReset();
}

void GridView::listReset()
{
    if (m_model && m_model->query().hasSums())
        m_footerTimer.start();
    // A reset makes the old current index invalid; the first row takes over so that the key
    // commands have a record to work on.
    if (m_model && m_model->rowCount() > 0 && !currentIndex().isValid())
        setCurrentIndex(m_model->index(0, 0));
}

// Names the current record in a way that survives a reload: row numbers shift when rows are added
// in front, keys do not.
std::optional<qint64> GridView::currentKey() const
{
    if (!m_model || !currentIndex().isValid())
        return std::nullopt;
    return m_model->keyAt(currentIndex().row());
}

bool GridView::setCurrentKey(qint64 key)
{
    if (!m_model)
        return false;
    // Stays -1 when the key is not found or the read fails, so both end in false; the failure has
    // been shown by then.
    int row = -1;
    if (!guarded([&] { row = m_model->locateKey(key); }) || row < 0)
        return false;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model->index(row, column));
    scrollTo(currentIndex());
    return true;
}

void GridView::setSearch(const QString& text)
{
    // The test for rows comes last, after the search has run, so it sees the new list. The column
    // is kept and the first hit becomes current.
    if (m_model && guarded([&] { m_model->setSearch(text); }) && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, std::max(0, currentIndex().column())));
}

bool GridView::locate(int column, const QString& value, Match match)
{
    if (!m_model)
        return false;
    int row = -1;
    if (!guarded([&] { row = m_model->locate(column, value, match); }) || row < 0)
        return false;
    setCurrentIndex(m_model->index(row, currentIndex().isValid() ? currentIndex().column() : 0));
    // Centred, so that the rows around the match can be seen too.
    scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    return true;
}

bool GridView::locatePrefix(int column, const QString& text)
{
    if (!m_model)
        return false;
    int row = -1;
    if (!guarded([&] { row = m_model->locatePrefix(column, text); }) || row < 0)
        return false;
    setCurrentIndex(m_model->index(row, currentIndex().isValid() ? currentIndex().column() : 0));
    scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
    return true;
}

void GridView::addPopupAction(QAction* action)
{
    // An action given twice appears once. The menu only borrows it; the caller keeps the
    // ownership.
    if (action && !m_popupActions.contains(action))
        m_popupActions << action;
}

// Puts the view back after rows were fetched. If 50 rows came in front, the record that was on row
// 0 is now on row 50, and scrolling there keeps the picture still. A key that is not among the
// loaded rows is skipped.
void GridView::restoreTop(std::optional<qint64> topKey, std::optional<qint64> current)
{
    // The scroll bar's range has to cover the new rows first, or the value set below would be cut
    // to the old maximum.
    updateGeometries();
    if (current) {
        const int row = m_model->rowOfKey(*current);
        if (row >= 0) {
            const int column = currentIndex().isValid() ? currentIndex().column() : 0;
            selectionModel()->setCurrentIndex(m_model->index(row, column),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        }
    }
    // Done last, because changing the current cell can scroll the view by itself. Scrolling goes
    // by items, so the bar's value is a row number.
    if (topKey) {
        const int row = m_model->rowOfKey(*topKey);
        if (row >= 0)
            verticalScrollBar()->setValue(row);
    }
}

void GridView::onScrolled(int value)
{
    // restoreTop() moves the scroll bar and so comes back here; the flag stops that inner call
    // from fetching again.
    if (!m_model || m_fetching)
        return;
    const QScrollBar* bar = verticalScrollBar();
    // With a maximum of 40 the next rows are fetched from value 39 on, one step before the end.
    // When both ends are near, the forward fetch goes first.
    const bool nearEnd = value >= bar->maximum() - 1 && !m_model->atEnd();
    const bool nearStart = value <= 0 && !m_model->atStart();
    if (!nearEnd && !nearStart)
        return;
    m_fetching = true;
    const auto top = m_model->keyAt(value);
    const auto current = currentKey();
    guarded([&] {
        if (nearEnd)
            m_model->fetchForward();
        else
            m_model->fetchBackward();
    });
    restoreTop(top, current);
    m_fetching = false;
}

// Loads rows until the cell the cursor is about to reach exists, or the list ends. With 50 rows
// loaded and the cursor on row 49, one step down needs row 50, so a fetch follows; from row 48 it
// does not. Negative numbers look towards the start in the same way.
void GridView::ensureAhead(int rows)
{
    if (!m_model)
        return;
    m_fetching = true;
    // A fetch that adds nothing ends the loop too; the limit of 100 rounds holds even if the model
    // goes on adding rows without reaching the target.
    for (int guard = 0; guard < 100; ++guard) {
        // Read anew in each round, since rows added in front move the current row: from row 5, a
        // step of -20 lacks 15 rows; after 50 came in front the cursor is on 55 and 35 is
        // reachable.
        const int cur = currentIndex().isValid() ? currentIndex().row() : 0;
        const bool forward = rows > 0 && cur + rows >= m_model->rowCount() && !m_model->atEnd();
        const bool backward = rows < 0 && cur + rows < 0 && !m_model->atStart();
        if (!forward && !backward)
            break;
        const auto top = m_model->keyAt(verticalScrollBar()->value());
        const auto current = currentKey();
        int added = 0;
        if (!guarded([&] { added = forward ? m_model->fetchForward() : m_model->fetchBackward(); }))
            break;
        restoreTop(top, current);
        if (added == 0)
            break;
    }
    m_fetching = false;
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // An empty list has a row height of 0, so the inner max avoids a division by zero; the outer
    // one makes a very low viewport still move by one row. 400 pixels with rows of 20 give 20.
    const int pageRows = std::max(1, viewport()->height() / std::max(1, rowHeight(0)));
    // The Menu key comes as a context-menu event of its own (the platform makes it).
    if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
        popupAt(currentRowPoint());
        return;
    }
    switch (e->key()) {
    case Qt::Key_F2:
        Q_EMIT addRequested();
        return;
    case Qt::Key_F3:
        // Without a current record nothing is emitted, but the key is used up all the same. The
        // same holds for F4 and Enter.
        if (const auto key = currentKey())
            Q_EMIT deleteRequested(*key);
        return;
    case Qt::Key_F4:
        if (const auto key = currentKey())
            Q_EMIT changeRequested(*key);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto key = currentKey())
            Q_EMIT rowActivated(*key);
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        // The base class would stop at the edge of the loaded rows, so the model is told to go to
        // the real first or last row. Without Ctrl the base class handles the key.
        if (ctrl && m_model) {
            const bool home = e->key() == Qt::Key_Home;
            if (guarded([&] { home ? m_model->goFirst() : m_model->goLast(); }) &&
                m_model->rowCount() > 0) {
                const int row = home ? 0 : m_model->rowCount() - 1;
                setCurrentIndex(m_model->index(row, std::max(0, currentIndex().column())));
                scrollTo(currentIndex());
            }
            return;
        }
        break;
    case Qt::Key_Down:
        // Before the base class moves the cursor, or it would stop at the last loaded row. The
        // other moving keys do the same.
        ensureAhead(1);
        break;
    case Qt::Key_Up:
        // The fetch comes before the test for the first row: rows loaded in front push the current
        // one down, and Up then stays in the grid.
        ensureAhead(-1);
        // Up on the list's first row goes to the filter row, at the current column's box.
        if (m_filterRow && m_filterRow->isVisibleTo(this) && m_model && m_model->atStart() &&
            e->modifiers() == Qt::NoModifier &&
            (!currentIndex().isValid() || currentIndex().row() == 0)) {
            // -1 has no box, which makes focusBox() take the first one shown.
            m_filterRow->focusBox(currentIndex().isValid() ? currentIndex().column() : -1);
            return;
        }
        break;
    case Qt::Key_PageDown:
        ensureAhead(pageRows);
        break;
    case Qt::Key_PageUp:
        ensureAhead(-pageRows);
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(e);
}

void GridView::updateGeometries()
{
    // The base class goes first because it lays out the header and the viewport margins for
    // itself, knowing nothing of the two bars.
    QTableView::updateGeometries();
    placeBars();
}

// Makes the row on the first call and only shows it on later ones. It has to be shown before the
// geometry update, which gives room to visible bars only.
GridFilterRow* GridView::showFilterRow()
{
    if (!m_filterRow) {
        m_filterRow = new GridFilterRow(this);
        m_filterRow->rebuild();
    }
    m_filterRow->show();
    if (auto* h = dynamic_cast<GridHeader*>(horizontalHeader()))
        h->fitButtons();
    updateGeometries();
    return m_filterRow;
}

QRect GridView::filterButtonRect(int column) const
{
    const auto* h = dynamic_cast<const GridHeader*>(horizontalHeader());
    // An empty rectangle stands for no button: a column out of range, hidden, without a box or too
    // narrow.
    if (!h || column < 0 || column >= h->count() || h->isSectionHidden(column) ||
        !h->hasButton(column))
        return {};
    return h->buttonRect(column);
}

// The footer under the rows and the filter row between the header and the rows: the table
// view leaves the viewport room for its header only, so both take theirs from it here.
void GridView::placeBars()
{
    // A geometry update can come while the constructor is still running, before the footer is
    // made.
    if (!m_footer)
        return;
    // isVisibleTo() also holds before the window itself is shown, so the room is right from the
    // first paint.
    const int h = m_footer->isVisibleTo(this) ? m_footer->sizeHint().height() : 0;
    const bool filters = m_filterRow && m_filterRow->isVisibleTo(this);
    const int fh = filters ? m_filterRow->sizeHint().height() : 0;
    QHeaderView* header = horizontalHeader();
    const int headerHeight =
        header->isHidden()
            ? 0
            : std::clamp(std::max(header->minimumHeight(), header->sizeHint().height()),
                         header->minimumHeight(), header->maximumHeight());
    const QMargins m = viewportMargins();
    const int top = headerHeight + fh;
    // Set only when different: new margins cause another geometry update, which ends here again
    // and would otherwise go round without end. Without a filter row the top margin stays as the
    // base class left it.
    if (m.bottom() != h || (filters && m.top() != top))
        setViewportMargins(m.left(), filters ? top : m.top(), m.right(), h);
    // Read after the margins, which may just have moved the viewport.
    const QRect vg = viewport()->geometry();
    if (filters) {
        // Counted upwards from the rows: with a header of 24 and a filter row of 22 the viewport
        // starts at 46, the header at 0 and the filter row at 24, a frame aside.
        if (!header->isHidden())
            header->setGeometry(vg.left(), vg.top() - fh - headerHeight, vg.width(), headerHeight);
        m_filterRow->setGeometry(vg.left(), vg.top() - fh, vg.width(), fh);
        // The row's height may have changed without a signal from the header, and the boxes take
        // their height from it.
        m_filterRow->relayout();
    }
    if (h > 0) {
        // bottom() is the viewport's last pixel line, so the footer starts one below.
        m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), h);
        m_footer->raise();
    }
}

void GridView::updateFooter()
{
    m_footerTimer.stop();
    // Emptied before the read, so a failure does not leave the sums of an earlier list standing.
    m_footerTexts.clear();
    if (!m_model || !m_model->query().hasSums())
        return;
    std::vector<QVariant> sums;
    if (!guarded([&] { sums = m_model->footerSums(); }))
        return;
    // One text per entry, an empty one where there is no sum, because footerText() looks the texts
    // up by column index.
    for (const QVariant& v : sums) {
        if (!v.isValid())
            m_footerTexts.emplace_back();
        else if (v.userType() == qMetaTypeId<Currency>())
            m_footerTexts.push_back(GroupAmountDigits(v.value<Currency>()));
        else if (v.userType() == qMetaTypeId<Quantity>())
            m_footerTexts.push_back(v.value<Quantity>().toString());
        else
            m_footerTexts.push_back(QString::number(v.toLongLong()));
    }
    m_footer->update();
}

QString GridView::footerText(int column) const
{
    // The texts are empty until the first sums are read, so the range is checked on each paint.
    return column >= 0 && column < int(m_footerTexts.size()) ? m_footerTexts[size_t(column)]
                                                             : QString();
}

QWidget* GridView::footer() const
{
    return m_footer;
}

void GridView::setLayoutStorage(const GridLayoutStore* store, const QString& storageName)
{
    // Only notes where layouts are kept; nothing is loaded before restoreLayout() is called.
    m_store = store;
    m_storageName = storageName;
}

GridLayout GridView::currentLayout() const
{
    GridLayout l;
    if (!m_model)
        return l;
    const QHeaderView* h = horizontalHeader();
    const auto& cols = m_model->source().columns;
    // Runs in visual order, so the place in the result is the column's place on screen.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= int(cols.size()))
            continue;
        const bool hidden = h->isSectionHidden(c);
        // A hidden section has no width of its own: keep the one it had.
        const int width =
            hidden ? std::max(kMinColumnWidth, m_hiddenWidths.value(c, cols[size_t(c)].width))
                   : h->sectionSize(c);
        l.columns.push_back({cols[size_t(c)].name, width, !hidden});
    }
    return l;
}

// Gives the columns the order, widths and visibility of a layout, after fitLayout() has matched it
// to the model's columns.
void GridView::applyLayout(const GridLayout& layout)
{
    if (!m_model)
        return;
    QHeaderView* h = horizontalHeader();
    const GridLayout l = fitLayout(m_model->source(), layout);
    for (int v = 0; v < int(l.columns.size()); ++v) {
        const ColumnLayout& c = l.columns[size_t(v)];
        const int logical = m_model->source().columnIndex(c.name);
        // Filled from the first place on, so a move never disturbs those already settled. From A B
        // C to C A B: C moves from 2 to 0, and A and B are then already in place.
        h->moveSection(h->visualIndex(logical), v);
        // Shown while the width is set and hidden again last, as a hidden section does not report
        // its width; the map keeps it for currentLayout() and the column menu.
        setColumnHidden(logical, false);
        setColumnWidth(logical, c.width);
        m_hiddenWidths[logical] = c.width;
        setColumnHidden(logical, !c.visible);
    }
    // After the widths, since a saved width may leave no room for title and button.
    if (auto* header = dynamic_cast<GridHeader*>(h); header && m_filterRow)
        header->fitButtons();
}

bool GridView::saveLayout() const
{
    // False without a storage as well as when saving fails.
    return m_store && m_store->save(m_storageName, currentLayout());
}

bool GridView::restoreLayout()
{
    if (!m_store || !m_model)
        return false;
    // With nothing saved, the present layout stays as it is.
    const auto saved = m_store->load(m_storageName);
    if (!saved)
        return false;
    applyLayout(*saved);
    return true;
}

qint64 GridView::exportList(report::TableFormat format, const QString& fileName,
                            const QString& title, QChar textSeparator)
{
    if (!m_model || !m_exportAllowed)
        return -1;
    // -1 is kept when the export is not allowed or fails; 0 is a true count, that of an empty
    // list.
    qint64 rows = -1;
    guarded([&] {
        // The ui:: is needed: inside the class the plain name means this method, not the free
        // function.
        rows = ui::exportList(*m_model, currentLayout(), format, fileName, title, textSeparator);
    });
    return rows;
}

void GridView::exportWithDialog()
{
    // The filters below are made in this same order, so a filter's position is also its format's.
    const std::array formats{report::TableFormat::Xlsx, report::TableFormat::Html,
                             report::TableFormat::Text, report::TableFormat::Xml};
    QStringList filters;
    for (auto f : formats)
        filters << QStringLiteral("%1 (*.%2)")
                       .arg(report::tableFormatName(f), report::tableFormatSuffix(f));
    QString chosen;
    const QString file = win::ui::GetSaveFileName(this, QString(), QString(),
                                                  filters.join(QStringLiteral(";;")), &chosen);
    if (file.isEmpty())
        return;
    // If the chosen filter is not found, indexOf() gives -1 and max falls back to the first
    // format.
    const auto format = formats[size_t(std::max<qsizetype>(0, filters.indexOf(chosen)))];
    exportList(format, file, windowTitle());
}

void GridView::headerMenu(const QPoint& pos)
{
    if (!m_model)
        return;
    QMenu menu(this);
    fillMenu(menu);
    menu.exec(horizontalHeader()->viewport()->mapToGlobal(pos));
}

// Adds a tick for each column in visual order, then the layout and export commands. Both callers
// check that there is a model; it is used here without a test.
void GridView::fillMenu(QMenu& menu)
{
    QHeaderView* h = horizontalHeader();
    const auto& cols = m_model->source().columns;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        QAction* a = menu.addAction(cols[size_t(c)].title);
        a->setCheckable(true);
        // Set before the signal is connected, so the first tick does not count as the user's
        // change.
        a->setChecked(!h->isSectionHidden(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            // Noted while the column is still shown; once hidden its width reads as 0.
            if (!on)
                m_hiddenWidths[c] = columnWidth(c);
            setColumnHidden(c, !on);
            // A column that comes back too narrow to see or grab gets its noted width, or 100 if
            // none was noted.
            if (on && columnWidth(c) < kMinColumnWidth)
                setColumnWidth(c, m_hiddenWidths.value(c, 100));
        });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("ذخيره تنظيمات نمايش اطلاعات"), this, [this] { saveLayout(); });
    if (m_exportAllowed)
        menu.addAction(QStringLiteral("صدور اطلاعات به فایل"), this,
                       [this] { exportWithDialog(); });
}

void GridView::contextMenuEvent(QContextMenuEvent* e)
{
    // The keyboard gives no useful mouse position, so the menu opens at the current row instead.
    popupAt(e->reason() == QContextMenuEvent::Keyboard ? currentRowPoint() : e->globalPos());
}

QPoint GridView::currentRowPoint() const
{
    const QRect cell = currentIndex().isValid() ? visualRect(currentIndex()) : QRect();
    // With no current cell the menu opens at the viewport's top left corner.
    return viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0));
}

void GridView::popupAt(const QPoint& globalPos)
{
    if (!m_model)
        return;
    // Lives on the stack: exec() returns once the menu is closed, and the column ticks go with it,
    // while the callers' actions remain.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("GridPopup"));
    for (QAction* a : std::as_const(m_popupActions))
        menu.addAction(a);
    if (!m_popupActions.isEmpty())
        menu.addSeparator();
    fillMenu(menu);
    menu.exec(globalPos);
}

} // namespace tavrik::ui
