/*
 * Links goods items to warehouses and sets the shelf a goods item has in a warehouse. The caller
 * sets KA_FormOption, and for a single goods item Selected_KCode, before showing the dialog; in
 * the mode of all goods the current row of the goods list supplies the code instead.
 * Selected_KCode is the shared state that the lists and the link actions work on. Each action
 * calls a stored procedure or SetShelf for one warehouse at a time, and OpenWarehouseLists then
 * builds both warehouse lists again. The buttons, the keys in eventFilter and the button columns
 * in the linked list lead to the same click methods.
 */
#include "goods/ui/warehouses/UKala_Anbar.h"

#include "app/AppGlobals.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/KalaLookupQueries.h"
#include "goods/ui/warehouses/U_AnbarPart.h"
#include "goods/warehouses/GoodsWarehouseLinks.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

// Info lines of this category are off by default; a logging rule for its name brings them out.
Q_LOGGING_CATEGORY(lcLinks, "tavrik.goods.links", QtWarningMsg)

namespace tavrik::goods::ui {

using tavrik::ui::GridView;
using tavrik::ui::MakeButton;
using tavrik::ui::PagedTableModel;

namespace {
const QString kKalaAnbarSource = QStringLiteral("FKala_Anbar");
const QString kAssignShelf = QStringLiteral("ايجاد ارتباط");
const QString kRemoveShelf = QStringLiteral("حذف ارتباط");

// A column of buttons, one on each row: painted as a push button with its text, the text again
// as its hint; a click on it reports the row.
class ButtonColumn : public QStyledItemDelegate
{
public:
    // The callback gets only a row number. The parent owns the delegate, because a view does not
    // take ownership of the delegates set on it.
    ButtonColumn(const QString& text, std::function<void(int row)> clicked, QObject* parent)
        : QStyledItemDelegate(parent), m_text(text), m_clicked(std::move(clicked))
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The cell is drawn in two layers: first its panel without text, which keeps the grid's
        // selection and background colours, then the button on top.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        cell.text.clear();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, p, w);
        QStyleOptionButton b;
        // Leaves two pixels free on each side, so a column 76 pixels wide gets a button of 72.
        b.rect = option.rect.adjusted(2, 2, -2, -2);
        b.text = m_text;
        b.direction = option.direction;
        b.fontMetrics = option.fontMetrics;
        b.palette = option.palette;
        b.state = QStyle::State_Raised;
        // Only the enabled and focus states are carried over; the button is otherwise always drawn
        // raised, with no pressed look.
        if (option.state & QStyle::State_Enabled)
            b.state |= QStyle::State_Enabled;
        if (option.state & QStyle::State_HasFocus)
            b.state |= QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_PushButton, &b, p, w);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Room for the text plus a margin: a text 60 pixels wide in a font 16 high asks for 84 by
        // 24.
        return {option.fontMetrics.horizontalAdvance(m_text) + 24, option.fontMetrics.height() + 8};
    }

    // Acts on the release of the left button inside the cell, so a press that is dragged out of it
    // does nothing. Other events answer false and go on to the view's usual handling.
    bool editorEvent(QEvent* e, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
            option.rect.contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            // The callback can end in OpenWarehouseLists, which deletes the model this index
            // belongs to. Do not use index after this call.
            m_clicked(index.row());
            return true;
        }
        return false;
    }

    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem&,
                   const QModelIndex&) override
    {
        // Shows the button's text in place of the base class's hint, which would come from the
        // model's tool tip data.
        QToolTip::showText(e->globalPos(), m_text, view);
        return true;
    }

private:
    QString m_text;
    std::function<void(int row)> m_clicked;
};

// The cell carries no data of its own, as ButtonColumn paints the label. The column exists so that
// the view has a place for the delegate, and sorting is off because its rows do not differ.
tavrik::ui::GridColumn buttonColumn(const char* name, const QString& title)
{
    tavrik::ui::GridColumn c =
        tavrik::ui::GridColumn::of(name, title, "''", tavrik::ui::ColumnKind::Text, true);
    c.sortable = false;
    c.width = 76;
    return c;
}
} // namespace

TFKala_Anbar::TFKala_Anbar(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FKala_Anbar"));
    setWindowTitle(QStringLiteral("ارتباط کالا و انبار"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    // The goods panel and the header below are both built here; showEvent shows just one of them.
    PnlKala = new QWidget(this);
    PnlKala->setObjectName(QStringLiteral("PnlKala"));
    EdCode = new QLineEdit(PnlKala);
    EdCode->setObjectName(QStringLiteral("EdCode"));
    EdCode->setLayoutDirection(Qt::LeftToRight);
    EdKName = tavrik::ui::MakeTextBox(PnlKala, "EdKName", 100);
    GrdKala = new GridView(PnlKala);
    GrdKala->setObjectName(QStringLiteral("GrdKala"));
    GrdKala->setEditTriggers(QAbstractItemView::NoEditTriggers);
    {
        auto* boxes = new QHBoxLayout;
        boxes->addWidget(new QLabel(QStringLiteral("جستجوي کالا :"), PnlKala));
        boxes->addWidget(new QLabel(QStringLiteral("کد کالا :"), PnlKala));
        boxes->addWidget(EdCode, 1);
        boxes->addWidget(new QLabel(QStringLiteral("نام کالا :"), PnlKala));
        boxes->addWidget(EdKName, 2);
        auto* v = new QVBoxLayout(PnlKala);
        v->setContentsMargins(0, 0, 0, 0);
        v->addLayout(boxes);
        v->addWidget(GrdKala, 1);
    }
    PnlHeader = new QWidget(this);
    PnlHeader->setObjectName(QStringLiteral("PnlHeader"));
    LbKCode = new QLabel(PnlHeader);
    LbKCode->setObjectName(QStringLiteral("LbKCode"));
    LbKName = new QLabel(PnlHeader);
    LbKName->setObjectName(QStringLiteral("LbKName"));
    {
        auto* h = new QHBoxLayout(PnlHeader);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("کد کالا :"), PnlHeader));
        h->addWidget(LbKCode);
        h->addWidget(new QLabel(QStringLiteral("نام کالا :"), PnlHeader));
        h->addWidget(LbKName, 1);
        h->addWidget(new QLabel(QStringLiteral("انتخاب انبار هايي که کالا بايد در آنها ايجاد شود"),
                                PnlHeader));
    }

    GrdUnlinked = new GridView(this);
    GrdUnlinked->setObjectName(QStringLiteral("GrdUnlinked"));
    GrdUnlinked->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several warehouses can be picked here for one AddClick. RemoveClick works on the current row
    // of the linked list only.
    GrdUnlinked->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GrdLinked = new GridView(this);
    GrdLinked->setObjectName(QStringLiteral("GrdLinked"));
    GrdLinked->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BtnAdd = MakeButton(this, "BtnAdd", QStringLiteral("+"), {},
                        QStringLiteral("ثبت کالا در انبار +"), tavrik::ui::ButtonKeys::NoFocus);
    BtnAddAll = MakeButton(this, "BtnAddAll", QStringLiteral("++"), {}, QStringLiteral("Ctrl ,+"),
                           tavrik::ui::ButtonKeys::NoFocus);
    BtnRemove = MakeButton(this, "BtnRemove", QStringLiteral("-"), {},
                           QStringLiteral("کسر کالا ار انبار -"), tavrik::ui::ButtonKeys::NoFocus);
    BtnRemoveAll = MakeButton(this, "BtnRemoveAll", QStringLiteral("--"), {},
                              QStringLiteral("Ctrl,-"), tavrik::ui::ButtonKeys::NoFocus);
    BtnBack = MakeButton(this, "BtnBack", QStringLiteral("بازگشت"), QStringLiteral("Esc"));

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("ليست انبار هاي تعريف شده براي سيستم"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("ليست انبار هايي که کالا در آنها ايجاد شده"), this),
                     0, 2);
    lists->addWidget(GrdUnlinked, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton* b : {BtnAdd, BtnAddAll, BtnRemove, BtnRemoveAll}) {
        b->setMaximumWidth(44);
        middle->addWidget(b);
    }
    middle->addStretch(1);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(GrdLinked, 1, 2);
    // The linked list shows its columns whole, buttons included; the unlinked one takes the rest.
    GrdLinked->setMinimumWidth(560);
    lists->setColumnStretch(0, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnBack);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PnlKala, 1);
    main->addWidget(PnlHeader);
    main->addLayout(lists, 1);
    main->addLayout(bottom);
    resize(960, 640);

    connect(BtnAdd, &QPushButton::clicked, this, &TFKala_Anbar::AddClick);
    connect(BtnAddAll, &QPushButton::clicked, this, &TFKala_Anbar::AddAllClick);
    connect(BtnRemove, &QPushButton::clicked, this, &TFKala_Anbar::RemoveClick);
    connect(BtnRemoveAll, &QPushButton::clicked, this, &TFKala_Anbar::RemoveAllClick);
    // The button columns act on their row: it becomes the current one first.
    const auto onRow = [this](void (TFKala_Anbar::*act)()) {
        return [this, act](int row) {
            if (!m_linked || row < 0 || row >= m_linked->rowCount())
                return;
            GrdLinked->setCurrentIndex(m_linked->index(row, 0));
            (this->*act)();
        };
    };
    // Delegates are set by column number before any model exists. OpenWarehouseLists must
    // therefore append its two button columns in this same order, shelf assignment first.
    GrdLinked->setItemDelegateForColumn(
        AssignShelfColumn(),
        new ButtonColumn(kAssignShelf, onRow(&TFKala_Anbar::AssignShelfClick), GrdLinked));
    GrdLinked->setItemDelegateForColumn(
        RemoveShelfColumn(),
        new ButtonColumn(kRemoveShelf, onRow(&TFKala_Anbar::RemoveShelfClick), GrdLinked));
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::reject);
    // The numbers are columns of the goods list: 2 holds the code, which goodsRowChanged reads as
    // well, and 1 is the column searched by name.
    connect(EdCode, &QLineEdit::textChanged, this, [this](const QString& t) { filterGoods(2, t); });
    connect(EdKName, &QLineEdit::textChanged, this,
            [this](const QString& t) { filterGoods(1, t); });
    connect(GrdKala, &GridView::rowActivated, this, [this] { GrdUnlinked->setFocus(); });
    // The goods grid is not filtered: its Enter arrives through rowActivated, connected above.
    for (QObject* o : {static_cast<QObject*>(EdCode), static_cast<QObject*>(EdKName),
                       static_cast<QObject*>(GrdUnlinked), static_cast<QObject*>(GrdLinked)})
        o->installEventFilter(this);
    app::ApplyDefaultGridStyle(this);
    // No list is open yet, so the counts are 0 and the four link buttons start disabled.
    updateButtons();
}

TFKala_Anbar::~TFKala_Anbar() = default;

void TFKala_Anbar::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The lists are opened once, on the first show. KA_FormOption and Selected_KCode have to be
    // set by then.
    if (m_shown)
        return;
    m_shown = true;
    const bool all = KA_FormOption == KA_ShowAllKala;
    PnlKala->setVisible(all);
    PnlHeader->setVisible(!all);
    if (all) {
        // In this mode the code comes from the goods row, so a value left by the caller is dropped
        // before openGoods selects the first one.
        Selected_KCode.clear();
        openGoods();
        EdKName->setFocus();
        return;
    }
    LbKCode->setText(Selected_KCode);
    try {
        // A failed read only leaves the name empty; the warehouse lists need the code alone and
        // are opened all the same.
        LbKName->setText(db::Query::scalar(m_conn,
                                           QStringLiteral("SELECT K_Name1 FROM KalaId WHERE "
                                                          "K_Code = :K"),
                                           {{QStringLiteral("K"), Selected_KCode}})
                             .toString());
    } catch (const db::DbError& err) {
        app::ReportUnhandledException(err);
    }
    OpenWarehouseLists();
    GrdUnlinked->setFocus();
}

void TFKala_Anbar::openGoods()
{
    std::optional<QStringList> visible;
    try {
        // If the visible goods cannot be read, the error skips the model below, so no list opens
        // that would ignore the limit.
        visible = VisibleGoodsOf(m_conn, app::ActiveUserCode);
        auto* model = new PagedTableModel(m_conn, LinkGoodsSource(m_conn.engine(), visible), this);
        model->setSort(1, Qt::AscendingOrder);
        GrdKala->setGridModel(model);
        // The old model is deleted only once the grid shows the new one.
        delete m_goods;
        m_goods = model;
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    // Connected after setGridModel, because a view gets a new selection model along with its
    // model, and a connection to the earlier one would be lost.
    connect(GrdKala->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFKala_Anbar::goodsRowChanged);
    if (m_goods->rowCount() > 0)
        GrdKala->setCurrentIndex(m_goods->index(0, 1));
    // Called directly as well, since an empty goods list gives no row change that would clear the
    // code and update the buttons.
    goodsRowChanged();
}

void TFKala_Anbar::filterGoods(int column, const QString& text)
{
    // There is no goods model when the dialog was opened for a single goods item, or when reading
    // the list failed.
    if (!m_goods)
        return;
    // The last box changed is the filter in force.
    try {
        // With a name already typed, entering 12 in the code box leaves one filter, on column 2.
        // The name stays visible in its box but no longer counts until it is edited again.
        m_goods->clearFilters();
        if (!text.trimmed().isEmpty())
            m_goods->setColumnFilter(column, tavrik::ui::Match::Contains, text.trimmed());
        else
            m_goods->goFirst();
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    if (m_goods->rowCount() > 0)
        GrdKala->setCurrentIndex(m_goods->index(0, 1));
    // The first row can stay current while its content changes, or the filter can leave no row at
    // all. Neither is sure to raise a row change, so the code is taken over here.
    goodsRowChanged();
}

void TFKala_Anbar::goodsRowChanged()
{
    // Keeps the caller's Selected_KCode untouched when the dialog serves a single goods item.
    if (KA_FormOption != KA_ShowAllKala || !m_goods)
        return;
    // The row is -1 without a current cell; that, or a row beyond the loaded ones, gives an empty
    // code, which the link actions refuse.
    const int row = GrdKala->currentIndex().row();
    const QString code =
        row >= 0 && row < m_goods->rowCount() ? m_goods->rawValue(row, 2).toString() : QString();
    Selected_KCode = code;
    if (!code.isEmpty())
        OpenWarehouseLists();
    else
        updateButtons();
}

// Builds both lists for Selected_KCode from scratch. It runs after each successful link change and
// each new goods row, since one link moves a warehouse from one list to the other.
void TFKala_Anbar::OpenWarehouseLists()
{
    const WarehouseVisibility visible = WarehouseVisibility::parse(WarehouseListInForce());
    try {
        auto* unlinked =
            new PagedTableModel(m_conn, UnlinkedWarehousesSource(Selected_KCode, visible), this);
        // Both models are created and read before either grid is touched, so a database error
        // leaves the former pair in place and the two lists never show different goods items.
        unlinked->goFirst();
        tavrik::ui::GridSource linkedSource = LinkedWarehousesSource(Selected_KCode, visible);
        // These two must come last and in this order to meet the delegates set in the constructor.
        linkedSource.columns.push_back(buttonColumn("AssignShelf", kAssignShelf));
        linkedSource.columns.push_back(buttonColumn("RemoveShelf", kRemoveShelf));
        auto* linked = new PagedTableModel(m_conn, std::move(linkedSource), this);
        linked->goFirst();
        GrdUnlinked->setGridModel(unlinked);
        GrdLinked->setGridModel(linked);
        // Safe to delete only after both grids have switched to the new models; m_unlinked and
        // m_linked then follow, as the counts and click methods read them.
        delete m_unlinked;
        delete m_linked;
        m_unlinked = unlinked;
        m_linked = linked;
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    // Gives each filled list a current row, so that the keys and buttons have a warehouse to act
    // on; a current cell that the grid already has is kept.
    for (GridView* g : {GrdUnlinked, GrdLinked})
        if (g->gridModel() && g->gridModel()->rowCount() > 0 && !g->currentIndex().isValid())
            g->setCurrentIndex(g->gridModel()->index(0, 1));
    qCInfo(lcLinks).noquote() << "goods" << Selected_KCode << "unlinked" << UnlinkedCount()
                              << "linked" << LinkedCount();
    updateButtons();
}

// The list's own column count is the index of the first added column: with 4 own columns the
// buttons are 4 and 5. It is worked out once, which relies on LinkedWarehousesSource giving the
// same columns for each goods code and visibility.
int TFKala_Anbar::AssignShelfColumn() const
{
    // After the list's own columns.
    static const int n =
        int(LinkedWarehousesSource(QString(), WarehouseVisibility::parse(QStringLiteral("ALL")))
                .columns.size());
    return n;
}

int TFKala_Anbar::RemoveShelfColumn() const
{
    return AssignShelfColumn() + 1;
}

// Counts the rows read so far; readAll has to run first where the whole list matters.
int TFKala_Anbar::UnlinkedCount() const
{
    return m_unlinked ? m_unlinked->rowCount() : 0;
}

int TFKala_Anbar::LinkedCount() const
{
    return m_linked ? m_linked->rowCount() : 0;
}

// Must follow each change of the lists, because the buttons depend on the row counts alone and not
// on whether a goods item is chosen.
void TFKala_Anbar::updateButtons()
{
    BtnAdd->setEnabled(UnlinkedCount() > 0);
    BtnAddAll->setEnabled(UnlinkedCount() > 0);
    BtnRemove->setEnabled(LinkedCount() > 0);
    BtnRemoveAll->setEnabled(LinkedCount() > 0);
}

// Finds the code by column name, which both warehouse lists provide, so one method serves both.
QString TFKala_Anbar::codeAt(PagedTableModel* m, int row) const
{
    return m->rawValue(row, m->source().columnIndex(QStringLiteral("A_Code"))).toString();
}

// The second condition ends the loop if a fetch brings no rows although the model does not report
// its end.
void TFKala_Anbar::readAll(PagedTableModel* m)
{
    // A goods item is in a few warehouses at most; the loops work on every one of them.
    while (!m->atEnd() && m->fetchForward() > 0) {
    }
}

// Runs one link procedure for one warehouse and the selected goods item. It answers the
// procedure's return value, where 1 is success, or 0 after a database error. It shows refusals
// itself but stays quiet on success, so that a loop over many warehouses can close with a single
// message.
int TFKala_Anbar::callLink(const char* proc, const QString& warehouse)
{
    db::StoredProc sp(m_conn, QString::fromLatin1(proc));
    sp.param(QStringLiteral("A_Code")) = warehouse;
    sp.param(QStringLiteral("K_Code")) = Selected_KCode;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        // The error is logged and shown here and does not reach the caller, so a loop goes on with
        // the next warehouse.
        app::LogFormError(kKalaAnbarSource, e);
        ShowInfoMessage(WarehouseTexts::OperationError + e.nativeCode());
        return 0;
    }
    const int rv = sp.returnValue();
    qCInfo(lcLinks).noquote() << proc << warehouse << Selected_KCode << "answer" << rv;
    if (rv != 1) {
        // The two procedures have separate answer texts, and the procedure's name decides which
        // set applies. An answer without a text shows nothing.
        const QString text =
            QByteArray(proc).startsWith("Assign") ? AssignAnswer(rv) : RemoveAnswer(rv);
        if (!text.isEmpty())
            ShowInfoMessage(text);
    }
    return rv;
}

void TFKala_Anbar::AddClick()
{
    if (UnlinkedCount() == 0)
        return;
    // The code is empty when the goods list has no current row, for instance after a filter that
    // matches nothing.
    if (Selected_KCode.isEmpty()) {
        ShowInfoMessage(LinkTexts::Error);
        return;
    }
    // selectedRows follows the order of selection, so the rows are sorted first: picking 4, 0 and
    // 2 gives 0, 2, 4, and the calls then go 4, 2, 0.
    QList<int> rows;
    for (const QModelIndex& i : GrdUnlinked->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.size() > 1) {
        // The codes are read before the first call, so the loop no longer depends on the list
        // while messages are on the screen.
        QStringList codes;
        for (int r : rows)
            codes << codeAt(m_unlinked, r);
        // From the last selected to the first, as the rows go.
        for (qsizetype i = codes.size() - 1; i >= 0; --i)
            callLink("AssignKalaToAnbar;1", codes[i]);
        ShowInfoMessage(LinkTexts::AddedMany);
        OpenWarehouseLists();
        return;
    }
    // One selected row or none: the current row counts, and row 0 if there is no current one.
    const int row = std::max(0, GrdUnlinked->currentIndex().row());
    // The success text is shown here because callLink leaves it out; on any other answer the lists
    // stay as they are.
    if (callLink("AssignKalaToAnbar;1", codeAt(m_unlinked, row)) == 1) {
        ShowInfoMessage(AssignAnswer(1));
        OpenWarehouseLists();
    }
}

void TFKala_Anbar::AddAllClick()
{
    if (UnlinkedCount() == 0)
        return;
    if (Selected_KCode.isEmpty()) {
        ShowInfoMessage(LinkTexts::Error);
        return;
    }
    // Without this the loop would cover only the pages scrolled to so far.
    readAll(m_unlinked);
    QStringList codes;
    for (int r = 0; r < m_unlinked->rowCount(); ++r)
        codes << codeAt(m_unlinked, r);
    for (const QString& code : codes)
        callLink("AssignKalaToAnbar;1", code);
    ShowInfoMessage(LinkTexts::AddedMany);
    OpenWarehouseLists();
}

void TFKala_Anbar::RemoveClick()
{
    if (LinkedCount() == 0)
        return;
    if (Selected_KCode.isEmpty()) {
        ShowInfoMessage(LinkTexts::Error);
        return;
    }
    // The same fallback as in AddClick: no current row means the first one.
    const int row = std::max(0, GrdLinked->currentIndex().row());
    if (callLink("RemoveKalaFromAnbar;1", codeAt(m_linked, row)) == 1) {
        ShowInfoMessage(RemoveAnswer(1));
        OpenWarehouseLists();
    }
}

void TFKala_Anbar::RemoveAllClick()
{
    if (LinkedCount() == 0)
        return;
    if (Selected_KCode.isEmpty()) {
        ShowInfoMessage(LinkTexts::Error);
        return;
    }
    // Loads the remaining pages, so that warehouses not yet scrolled into view are included.
    readAll(m_linked);
    QStringList codes;
    for (int r = 0; r < m_linked->rowCount(); ++r)
        codes << codeAt(m_linked, r);
    for (const QString& code : codes)
        callLink("RemoveKalaFromAnbar;1", code);
    ShowInfoMessage(LinkTexts::RemovedMany);
    OpenWarehouseLists();
}

// Lets the user pick a place in the warehouse of the current row and stores it for the goods item.
// Leaving the picker without OK, or without a current node, changes nothing.
void TFKala_Anbar::AssignShelfClick()
{
    if (LinkedCount() == 0 || Selected_KCode.isEmpty())
        return;
    const int row = std::max(0, GrdLinked->currentIndex().row());
    // Code and name are taken before the picker opens, so the answer is stored for the warehouse
    // it was opened for.
    const QString warehouse = codeAt(m_linked, row);
    const QString name =
        m_linked->rawValue(row, m_linked->source().columnIndex(QStringLiteral("A_Name")))
            .toString();
    TF_AnbarPart parts(this, m_conn);
    // The picker is put on its selection page and told its purpose and warehouse before exec,
    // which blocks until it closes.
    parts.ShowSelectPage();
    parts.KindForm = K_Assign;
    parts.AnbarId = warehouse;
    parts.AnbarName = name;
    if (parts.exec() != mrOk)
        return;
    const std::optional<PartNode> node = parts.CurrentNode();
    if (!node)
        return;
    ShelfChange change = ShelfChange::NoRow;
    try {
        change = SetShelf(m_conn, warehouse, Selected_KCode, node->AP_ID);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    qCInfo(lcLinks).noquote() << "shelf" << warehouse << Selected_KCode << node->AP_ID << "result"
                              << int(change);
    // A node that has shelves below it is not accepted, and the user is asked to pick a shelf
    // itself. The remaining result gets no message, but the lists are read again in each case.
    if (change == ShelfChange::HasShelves)
        ShowInfoMessage(PartTexts::PickAShelf);
    else if (change == ShelfChange::Done)
        ShowInfoMessage(LinkTexts::ShelfSet);
    OpenWarehouseLists();
}

void TFKala_Anbar::RemoveShelfClick()
{
    if (LinkedCount() == 0 || Selected_KCode.isEmpty())
        return;
    if (ShowQuestionMessage(LinkTexts::AskShelfRemove, mtWarning) != mrYes)
        return;
    const int row = std::max(0, GrdLinked->currentIndex().row());
    try {
        // An empty shelf value takes the goods item off its shelf; its link to the warehouse is
        // not touched by this method.
        const ShelfChange change =
            SetShelf(m_conn, codeAt(m_linked, row), Selected_KCode, std::nullopt);
        qCInfo(lcLinks).noquote() << "shelf" << codeAt(m_linked, row) << Selected_KCode
                                  << "none result" << int(change);
        // Only a change that took place is confirmed; any other result just leads to fresh lists.
        if (change == ShelfChange::Done)
            ShowInfoMessage(LinkTexts::ShelfRemoved);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    OpenWarehouseLists();
}

// Handles the keys of the two search boxes and the two warehouse lists. Answering true keeps a key
// from the widget itself, so a handled key does not also move, edit or activate something there.
bool TFKala_Anbar::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (o == EdCode || o == EdKName) {
        // Enter and Down both lead from the search box into the goods list, and Enter stops here
        // instead of passing on to the dialog's default button.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) {
            GrdKala->setFocus();
            return true;
        }
        // Delete empties the whole box, wherever the cursor stands; the change of text then lifts
        // the filter through filterGoods.
        if (k->key() == Qt::Key_Delete) {
            static_cast<QLineEdit*>(o)->clear();
            return true;
        }
        // Other keys go on to the box for normal typing.
        return false;
    }
    if (o == GrdUnlinked) {
        // The keypad's "+" and the main one (Shift+=) alike.
        if (k->key() == Qt::Key_Plus && UnlinkedCount() > 0) {
            AddClick();
            if (ctrl)
                AddAllClick();
            return true;
        }
        if (k->key() == Qt::Key_Right) {
            GrdLinked->setFocus();
            return true;
        }
    }
    if (o == GrdLinked) {
        // Is -1 without a current cell and then matches neither button column.
        const int column = GrdLinked->currentIndex().column();
        const bool press =
            k->key() == Qt::Key_Space || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Space and Enter press the button of the current cell, as a click would, while F2 works
        // from any column of the list.
        if ((press && column == AssignShelfColumn()) || k->key() == Qt::Key_F2) {
            AssignShelfClick();
            return true;
        }
        // The same pattern for removing the shelf, with F3 as the key that ignores the column.
        if ((press && column == RemoveShelfColumn()) || k->key() == Qt::Key_F3) {
            RemoveShelfClick();
            return true;
        }
        if (k->key() == Qt::Key_Minus && LinkedCount() > 0) {
            RemoveClick();
            if (ctrl)
                RemoveAllClick();
            return true;
        }
        if (k->key() == Qt::Key_Left) {
            GrdUnlinked->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
