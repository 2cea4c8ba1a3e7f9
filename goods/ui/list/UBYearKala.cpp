/*
 * Shows one goods item's opening stock per warehouse and starts its entry, removal and inspection.
 * Refresh reads the rows into m_rows and into the grid in the same order, so a grid row number is
 * also an index into m_rows; DeleteClick and DetailClick rely on that. Header buttons, function
 * keys and the buttons painted inside the cells end in the same handlers. The enabled state of
 * HeaderBar is the shared switch, asked by the handlers, the key filter and the cell painting.
 */
#include "goods/ui/list/UBYearKala.h"

#include "app/SharedChecks.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/list/UBYearKala_NE.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <array>
#include <functional>
#include <memory>

namespace tavrik::goods::ui {

namespace StockTexts = list::StockTexts;
using tavrik::ui::MakeButton;

namespace {

// The detail column: on each row the three buttons "طرح", "انقضا" and "سريال" side by side, in
// the reading order of the list, each painted as a push button; a click on one reports the row
// and the kind.
class OpeningDetailButtons : public QStyledItemDelegate
{
public:
    // Both callbacks are kept and called later, so what they capture must live as long as the
    // delegate. The window's lambdas capture the window itself, which owns Grid, and Grid owns the
    // delegate.
    OpeningDetailButtons(std::function<void(int row, list::OpeningTracking kind)> clicked,
                         std::function<bool()> enabled, QObject* parent)
        : QStyledItemDelegate(parent), m_clicked(std::move(clicked)), m_enabled(std::move(enabled))
    {
    }

    // A caption's position is also the number of its kind: editorEvent casts the index to
    // list::OpeningTracking, and DetailClick reads its own table by the same number. Reordering
    // the captions alone would make a button open another kind.
    static const std::array<QString, 3>& texts()
    {
        static const std::array<QString, 3> t = {QStringLiteral("طرح"), QStringLiteral("انقضا"),
                                                 QStringLiteral("سريال")};
        return t;
    }

    // The buttons are drawn by the style and are not widgets, so they keep no state between
    // paints. The cell's panel goes first, to keep the selection colour behind them.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        cell.text.clear();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, p, w);
        for (int i = 0; i < 3; ++i) {
            QStyleOptionButton b;
            // The painted button is smaller than the area that takes the click: a third of 66 by
            // 30 pixels shows a button of 64 by 26.
            b.rect = buttonRect(option, i).adjusted(1, 2, -1, -2);
            b.text = texts()[size_t(i)];
            b.direction = option.direction;
            b.fontMetrics = option.fontMetrics;
            b.palette = option.palette;
            b.state = QStyle::State_Raised;
            // The cell's own state is not enough: the grid stays enabled when the header bar is
            // disabled, so m_enabled brings in the bar's state.
            if ((option.state & QStyle::State_Enabled) && m_enabled())
                b.state |= QStyle::State_Enabled;
            style->drawControl(QStyle::CE_PushButton, &b, p, w);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        int width = 0;
        // Adds up the captions with 20 pixels of padding each: widths of 20, 30 and 35 give 40 +
        // 50 + 55 = 145.
        for (const QString& t : texts())
            width += option.fontMetrics.horizontalAdvance(t) + 20;
        return {width, option.fontMetrics.height() + 8};
    }

    // Acts on the release of the left button. Qt offers mouse events to the delegate before it
    // looks at the edit triggers, so the grid's NoEditTriggers does not block these clicks. The
    // enabled state is not asked here; DetailClick turns the click away when the header bar is
    // disabled.
    bool editorEvent(QEvent* e, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (e->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        for (int i = 0; i < 3; ++i)
            if (buttonRect(option, i).contains(at)) {
                m_clicked(index.row(), list::OpeningTracking(i));
                return true;
            }
        return false;
    }

    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex&) override
    {
        // The same rectangles as for the clicks, so the tip names the button that a click at this
        // point would hit.
        for (int i = 0; i < 3; ++i)
            if (buttonRect(option, i).contains(e->pos())) {
                QToolTip::showText(e->globalPos(), texts()[size_t(i)], view);
                return true;
            }
        return false;
    }

private:
    // The i-th button's third of the cell, the first at the reading side.
    static QRect buttonRect(const QStyleOptionViewItem& option, int i)
    {
        const QRect r = option.rect;
        const int w = r.width() / 3;
        // Slots count from the left edge, buttons from the reading side: right to left, button 0
        // gets slot 2, the rightmost; left to right it gets slot 0.
        const int slot = option.direction == Qt::RightToLeft ? 2 - i : i;
        // The last slot takes what the division leaves over: a cell 200 wide is split into 66, 66
        // and 68, so no strip at the right edge is left without a button.
        return {r.left() + slot * w, r.top(), slot == 2 ? r.width() - 2 * w : w, r.height()};
    }

    std::function<void(int, list::OpeningTracking)> m_clicked;
    std::function<bool()> m_enabled;
};

} // namespace

// Loads the rows at once for the given code. ThisYearIsFirst and WarehouseVisibility still have
// their defaults here: after changing the first a caller must call ApplyYear, while the second is
// read at each NewClick.
TFBYearKala::TFBYearKala(QWidget* owner, db::Connection& c, const QString& code,
                         const QString& name)
    : QDialog(owner), m_conn(c), m_code(code), m_name(name)
{
    setObjectName(QStringLiteral("FBYearKala"));
    setWindowTitle(StockTexts::ListCaption + QStringLiteral(" -- کالاي  ") + name);
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 480);
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout();
    Label6 = new QLabel(code, this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label9 = new QLabel(name, this);
    Label9->setObjectName(QStringLiteral("Label9"));
    f->addRow(QStringLiteral("کد کالا :"), Label6);
    f->addRow(QStringLiteral("نام کالا :"), Label9);
    v->addLayout(f);
    HeaderBar = new QWidget(this);
    HeaderBar->setObjectName(QStringLiteral("HeaderBar"));
    auto* h = new QHBoxLayout(HeaderBar);
    h->setContentsMargins(0, 0, 0, 0);
    BtnNew = MakeButton(HeaderBar, "BtnNew", QStringLiteral("جديد = F2"));
    BtnDelete = MakeButton(HeaderBar, "BtnDelete", QStringLiteral("حذف  =  F3 "));
    BtnSerial = MakeButton(HeaderBar, "BtnSerial", QStringLiteral("Ctrl+F7 = مشاهده سريال کالا"));
    BtnExp = MakeButton(HeaderBar, "BtnExp", QStringLiteral("F8 = مشاهده انقضا کالا"));
    BtnModel = MakeButton(HeaderBar, "BtnModel", QStringLiteral("F7 = مشاهده طرح کالا"));
    h->addWidget(BtnNew);
    h->addWidget(BtnDelete);
    h->addWidget(BtnModel);
    h->addWidget(BtnExp);
    h->addWidget(BtnSerial);
    h->addStretch();
    v->addWidget(HeaderBar);
    Grid = new QTableWidget(0, 5, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("نام انبار"), QStringLiteral("موجودي ابتدايي"),
                                     QStringLiteral("ارزش ابتدايي"), QStringLiteral("ارزش کل"),
                                     QStringLiteral("جزئيات کالا")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setStretchLastSection(true);
    // Room for the detail buttons whole beside the values in the window's width.
    Grid->setColumnWidth(0, 190);
    Grid->setColumnWidth(1, 110);
    Grid->setColumnWidth(2, 120);
    Grid->setColumnWidth(3, 120);
    // The detail buttons act on their row: it becomes the current one first.
    Grid->setItemDelegateForColumn(DetailColumn,
                                   new OpeningDetailButtons(
                                       [this](int row, list::OpeningTracking kind) {
                                           if (row < 0 || row >= Grid->rowCount())
                                               return;
                                           Grid->setCurrentCell(row, 0);
                                           DetailClick(kind);
                                       },
                                       [this] { return HeaderBar->isEnabled(); }, Grid));
    v->addWidget(Grid, 1);
    auto* sums = new QFormLayout();
    LblSumQty = new QLabel(this);
    LblSumQty->setObjectName(QStringLiteral("LblSumQty"));
    LblSumValue = new QLabel(this);
    LblSumValue->setObjectName(QStringLiteral("LblSumValue"));
    sums->addRow(QStringLiteral("جمع تعداد موجودي کالا در ابتداي دوره :"), LblSumQty);
    sums->addRow(QStringLiteral("جمع ارزش کالا :"), LblSumValue);
    v->addLayout(sums);
    auto* bottom = new QHBoxLayout();
    BtnBack = MakeButton(this, "BtnBack", QStringLiteral("بازگشت    Esc"));
    BtnPrint = MakeButton(this, "BtnPrint", QStringLiteral("چاپ    Ctrl+P"));
    BtnPrint->setEnabled(false);
    bottom->addWidget(BtnBack);
    bottom->addWidget(BtnPrint);
    bottom->addStretch();
    v->addLayout(bottom);
    connect(BtnNew, &QPushButton::clicked, this, &TFBYearKala::NewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFBYearKala::DeleteClick);
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnModel, &QPushButton::clicked, this,
            [this] { DetailClick(list::OpeningTracking::Model); });
    connect(BtnExp, &QPushButton::clicked, this,
            [this] { DetailClick(list::OpeningTracking::Exp); });
    connect(BtnSerial, &QPushButton::clicked, this,
            [this] { DetailClick(list::OpeningTracking::Serial); });
    PreviewKeys(this);
    // Writes to the grid and the sum labels, so it must come after they are created.
    Refresh();
}

// Qt passes the disabled state on to the buttons inside the bar, and the handlers and function
// keys ask the bar, so none of them needs to know the year. BtnBack lies outside the bar and keeps
// working.
void TFBYearKala::ApplyYear()
{
    HeaderBar->setEnabled(ThisYearIsFirst);
}

void TFBYearKala::Refresh()
{
    m_rows = list::OpeningRows(m_conn, m_code);
    Grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const list::OpeningRow& row = m_rows[r];
        const QString cells[] = {row.warehouseName, row.qty.toString(), MoneyText(row.unitValue),
                                 MoneyText(row.total)};
        for (int c = 0; c < 4; ++c)
            Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
        // Left without text, as OpeningDetailButtons paints this column.
        Grid->setItem(r, DetailColumn, new QTableWidgetItem());
    }
    // The totals are asked for separately and not added up from the rows above.
    const list::OpeningTotals t = list::OpeningStockTotals(m_conn, m_code);
    LblSumQty->setText(t.qty.toString());
    LblSumValue->setText(MoneyText(t.value));
    // Chooses the first row only when no row is current, so a refresh does not throw away the
    // user's place. With no rows the current row stays unset.
    if (!m_rows.isEmpty() && Grid->currentRow() < 0)
        Grid->setCurrentCell(0, 0);
}

// Entry stops at a fixed opening voucher before the goods item is even read. The new window then
// gets the item's data as read at this moment, not as it was when the list opened.
void TFBYearKala::NewClick()
{
    if (!HeaderBar->isEnabled())
        return;
    if (list::OpeningVoucherFixed(m_conn)) {
        ShowInfoMessage(StockTexts::VoucherFixed);
        return;
    }
    const std::optional<list::OpeningGoods> g = list::ReadOpeningGoods(m_conn, m_code);
    if (!g)
        return;
    TFBYearKala_NE ne(this, m_conn, *g, WarehouseVisibility);
    ne.exec();
    // Runs whatever the entry window answered, so the grid shows what is stored now. The last row
    // then becomes the current one, after a cancelled entry too.
    Refresh();
    if (Grid->rowCount() > 0)
        Grid->setCurrentCell(Grid->rowCount() - 1, 0);
}

void TFBYearKala::DeleteClick()
{
    if (!HeaderBar->isEnabled() || m_rows.isEmpty())
        return;
    // Without a current row Qt gives -1, which becomes row 0; m_rows is known not to be empty
    // here.
    const int row = std::max(0, Grid->currentRow());
    if (ShowQuestionMessage(StockTexts::SureDelete, mtWarning) != mrYes)
        return;
    const list::OpeningDeleteAnswer a =
        list::DeleteOpeningStock(m_conn, m_rows[row].warehouse, m_code, objectName());
    // The answer may carry a message for the user. The list is read again either way, since m_rows
    // must match what is stored before the next action.
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    Refresh();
}

// Opens the detail window for the current row, but only if the goods item is tracked in the asked
// way. The window is created by class name, so this code needs no header of it; the row's data
// travels in LineDetailArgs.
void TFBYearKala::DetailClick(list::OpeningTracking kind)
{
    if (!HeaderBar->isEnabled() || m_rows.isEmpty())
        return;
    const bool tracked =
        kind == list::OpeningTracking::Model ? app::CheckModelFlag(m_conn, m_code, true)
        : kind == list::OpeningTracking::Exp ? app::CheckExpiryFlag(m_conn, m_code, true)
                                             : app::CheckSerialFlag(m_conn, m_code, true);
    if (!tracked)
        return;
    // Read by int(kind), so the order must follow list::OpeningTracking: Model, Exp, Serial.
    static const char* const kinds[] = {"SKD_By_Model_Resid", "SKD_By_Exp_Resid",
                                        "SKD_By_Serial_Resid"};
    const list::OpeningRow& row = m_rows[std::max(0, Grid->currentRow())];
    app::LineDetailArgs args;
    args.kind = QLatin1String(kinds[int(kind)]);
    args.goodsCode = m_code;
    args.lineRowId = row.lineRowId;
    args.goodsName = m_name;
    args.warehouseName = row.warehouseName;
    args.quantity = row.qty.toString();
    const QString className = QStringLiteral("TFSeletedKala_Detail");
    // The pointer owns the window although `this` is passed along too: it is destroyed on leaving
    // this method, on the early return as well, and does not pile up under the list.
    std::unique_ptr<QWidget> w(app::CreateChildWindow(className, this, true, args));
    auto* d = qobject_cast<QDialog*>(w.get());
    if (!d || app::IsPendingWindow(w.get())) {
        ShowInfoMessage(QStringLiteral("اين بخش از برنامه هنوز نصب نشده است: ") + className);
        return;
    }
    d->exec();
}

void TFBYearKala::keyPressEvent(QKeyEvent* e)
{
    // Esc ends the list with accept, just as BtnBack does; QDialog on its own would reject.
    if (e->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// With the header bar disabled the function keys are not consumed and go on to QDialog. A handled
// key returns true, so the focused widget does not see it as well.
bool TFBYearKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && HeaderBar->isEnabled()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsKey(k, Qt::Key_F2)) {
            NewClick();
            return true;
        }
        if (IsKey(k, Qt::Key_F3)) {
            DeleteClick();
            return true;
        }
        if (IsKey(k, Qt::Key_F7)) {
            DetailClick(list::OpeningTracking::Model);
            return true;
        }
        if (IsKey(k, Qt::Key_F8)) {
            DetailClick(list::OpeningTracking::Exp);
            return true;
        }
        // Shares its key with the plain F7 test above, which comes first. Ctrl+F7 gets here only
        // as long as IsKey refuses a modifier it was not asked for.
        if (IsKey(k, Qt::Key_F7, Qt::ControlModifier)) {
            DetailClick(list::OpeningTracking::Serial);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
