/*
 * Builds the touch counter's cards, the paged goods list of a warehouse and the floating pads, and
 * links them to the sale window. A warehouse change enters at SalePanels::warehouseChanged, which
 * reopens the goods list and, when there is a touch panel, reads its goods cards again. TouchPanel
 * keeps the rows it read apart from the buttons, so a group filter rebuilds the buttons without
 * another query. A press on a goods or basket card travels as a signal through SalePanels to the
 * window. The goods list has two readers: a grid on its model, and Rows, which walks the same
 * query with statements of its own.
 */
#include "retail/ui/TouchPanel.h"

#include "app/AppGlobals.h"
#include "goods/KalaLookupQueries.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "retail/ui/KeyboardPanel.h"
#include "retail/ui/NumberPanel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <limits>

namespace tavrik::retail::ui {

namespace {

Q_LOGGING_CATEGORY(lcTouch, "tavrik.retail.touch", QtWarningMsg)

constexpr int kCardColumns = 6;

// The columns of the warehouse goods list, in this order.
enum GoodsListColumn
{
    // goodsListRow reads the fields by these positions, so GoodsListSource must push its columns
    // in exactly this order; a change here needs the same change in both.
    GlA_Code,
    GlK_Code,
    GlK_UserCode,
    GlBarcode,
    GlK_Name1,
    GlMojodi,
    GlPrice,
    GlColumnCount
};

// The counter's goods lookup of the warehouse cut to the list's columns, in name order: the
// stored name (kept NOT NULL by the condition, so that the name index serves the order) and
// the sale price of the station's price list (the retail price where the business kind has
// no station price).
tavrik::ui::GridSource GoodsListSource(db::Connection& c, const QString& A_Code)
{
    goods::KalaLookupRequest request;
    request.A_Code = A_Code;
    goods::KalaLookupSettings settings =
        goods::ReadKalaLookupSettings(c, app::Installation.BusinessKind);
    std::optional<goods::KalaLookupQuery> q =
        goods::BuildKalaLookup(goods::KalaLookup::MsKalaExits, settings, request);
    if (!q) {
        // A kind the setting cannot hold: the list is the plain one.
        settings.BusinessKind = 8;
        q = goods::BuildKalaLookup(goods::KalaLookup::MsKalaExits, settings, request);
    }
    // The installation's own business kind is tested, not settings.BusinessKind, so the switch to
    // 8 above does not change the price column: an installation of kind 3 shows List_PrRe even
    // when its lookup was built as kind 8.
    const QString price = app::Installation.BusinessKind == 8
                              ? goods::KalaPriceColumn(*q, app::PosPriceField)
                              : QStringLiteral("List_PrRe");
    tavrik::ui::GridSource s;
    s.from = q->source.from;
    s.where = q->source.where + db::SqlFragment(" AND K.K_Name1 IS NOT NULL");
    s.key = q->source.key;
    s.params = q->source.params;
    // These four come first to match GlA_Code to GlBarcode; the name, Mojodi and the price follow
    // in the enum's order.
    for (const QString& name : {QStringLiteral("A_Code"), QStringLiteral("K_Code"),
                                QStringLiteral("K_UserCode"), QStringLiteral("Barcode")})
        s.columns.push_back(q->source.columns[size_t(q->column(name))]);
    s.columns.push_back(tavrik::ui::GridColumn::of(
        "K_Name1", QStringLiteral("K_Name1"), "K.K_Name1", tavrik::ui::ColumnKind::Text, true));
    s.columns.push_back(q->source.columns[size_t(q->column(QStringLiteral("Mojodi")))]);
    tavrik::ui::GridColumn p = q->source.columns[size_t(q->column(price))];
    s.columns.push_back(p);
    return s;
}

GoodsListRow goodsListRow(const db::Query& q)
{
    // Each row of a grid statement also carries the sort value and the key in fields of their own,
    // so a list column is found by adding its position to kFirstColumnField.
    auto at = [&q](int column) { return q.at(tavrik::ui::GridQuery::kFirstColumnField + column); };
    GoodsListRow r;
    r.A_Code = at(GlA_Code).toString();
    r.K_Code = at(GlK_Code).toString();
    r.K_UserCode = at(GlK_UserCode).toString();
    r.Barcode = at(GlBarcode).toString();
    r.K_Name1 = at(GlK_Name1).toString();
    r.Mojodi = at(GlMojodi).toQuantity();
    r.Price = at(GlPrice).toCurrency();
    return r;
}

QPushButton* card(QWidget* parent, const QString& text, const char* kind)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(kind));
    // In a dialog a push button is auto-default, and Enter could then click a card instead of
    // serving the box being typed in.
    b->setAutoDefault(false);
    b->setMinimumSize(96, 48);
    return b;
}

// A scrolled box of cards in rows of kCardColumns.
QWidget* cardBox(QWidget* parent, QScrollArea** scroll = nullptr)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* box = new QWidget(area);
    auto* grid = new QGridLayout(box);
    grid->setSpacing(4);
    grid->setAlignment(Qt::AlignTop);
    // setWidget moves the box under the area's viewport. The area is therefore two parents above
    // the returned box, which is why the constructor calls parentWidget() twice to reach it.
    area->setWidget(box);
    if (scroll)
        *scroll = area;
    return box;
}

void clearCards(QWidget* box, QList<QPushButton*>& cards)
{
    // Deleting a button also takes it out of its parent and its grid, so the box is empty for the
    // next addCard. The pointers must be cleared with it, because the list would otherwise hold
    // deleted buttons.
    qDeleteAll(cards);
    cards.clear();
    Q_UNUSED(box);
}

void addCard(QWidget* box, QPushButton* b, int index)
{
    // With six columns, index 5 ends row 0 and index 7 lands in row 1, column 1. The box must come
    // from cardBox, since its layout is cast to a grid unchecked.
    static_cast<QGridLayout*>(box->layout())
        ->addWidget(b, index / kCardColumns, index % kCardColumns);
}

} // namespace

// ---- TouchPanel ----

TouchPanel::TouchPanel(QWidget* parent, db::Connection& server) : QFrame(parent), m_server(server)
{
    setObjectName(QStringLiteral("TouchPanel"));
    setMinimumHeight(215);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TouchTabs"));
    lay->addWidget(m_tabs);

    m_basketBox = cardBox(this);
    m_tabs->addTab(m_basketBox->parentWidget()->parentWidget(), TouchTexts::BasketTab);

    auto* goodsTab = new QWidget(this);
    auto* goodsLay = new QVBoxLayout(goodsTab);
    auto* groupRow = new QHBoxLayout;
    m_all = card(goodsTab, TouchTexts::AllGoods, "AllGoods");
    connect(m_all, &QPushButton::clicked, this, &TouchPanel::showAllGoods);
    groupRow->addWidget(m_all);
    m_groupBox = cardBox(goodsTab, &m_groupScroll);
    m_groupScroll->setMaximumHeight(60);
    groupRow->addWidget(m_groupScroll, 1);
    goodsLay->addLayout(groupRow);
    m_goodsBox = cardBox(goodsTab);
    goodsLay->addWidget(m_goodsBox->parentWidget()->parentWidget(), 1);
    m_tabs->addTab(goodsTab, TouchTexts::GoodsTab);
}

void TouchPanel::openGroups()
{
    // Reading again replaces the cards instead of adding to them. The buttons go first, then the
    // rows they were made from, so cards and rows keep the same order and count.
    clearCards(m_groupBox, m_groupCards);
    clearCards(m_basketBox, m_basketCards);
    m_groups.clear();
    m_baskets.clear();
    db::Query g(m_server, QStringLiteral("SELECT tkg_RID, tkg_GID, tkg_GName FROM TouchKeyGroup "
                                         "ORDER BY tkg_RID"));
    g.exec();
    while (g.next()) {
        TouchGroup t{g[u"tkg_RID"].toInt64(), g[u"tkg_GID"].toInt(), g[u"tkg_GName"].toString()};
        QPushButton* b = card(m_groupBox, t.tkg_GName, "GroupCard");
        const int gid = t.tkg_GID;
        connect(b, &QPushButton::clicked, this, [this, gid] { filterGroup(gid); });
        // Only group cards get this filter and the tkg_GID property; eventFilter tells them by the
        // property and filters the goods when one gets the focus.
        b->installEventFilter(this);
        b->setProperty("tkg_GID", gid);
        addCard(m_groupBox, b, int(m_groupCards.size()));
        m_groupCards.append(b);
        m_groups.append(t);
    }
    db::Query k(m_server,
                QStringLiteral("SELECT Row_Id, P_BasketName, Pos_KeyTitle FROM "
                               "Pos_Key_Redifinition WHERE Pos_Isbasket = 1 AND P_BasketName IS "
                               "NOT NULL ORDER BY Row_Id"));
    k.exec();
    while (k.next()) {
        TouchBasket t{k[u"Row_Id"].toInt64(), k[u"P_BasketName"].toString(),
                      k[u"Pos_KeyTitle"].toString()};
        QPushButton* b = card(m_basketBox, t.P_BasketName, "BasketCard");
        const QString title = t.Pos_KeyTitle;
        // The title is captured by value because the row is local to the loop. Only its first
        // character is sent, so a title "AB" gives the key A, and a card with an empty title sends
        // nothing.
        connect(b, &QPushButton::clicked, this, [this, title] {
            if (!title.isEmpty())
                Q_EMIT basketChosen(title.at(0));
        });
        addCard(m_basketBox, b, int(m_basketCards.size()));
        m_basketCards.append(b);
        m_baskets.append(t);
    }
}

void TouchPanel::openGoods(const QString& A_Code)
{
    m_goods.clear();
    // A goods item hidden from the invoice search still gets a card while its stock is above zero.
    // The join with Inventory gives one row per warehouse, so without a warehouse the same goods
    // can appear several times, each card with its own A_Code.
    QString sql = QStringLiteral(
        "SELECT I.A_Code, T.K_Code, K.K_Name1, T.K_Qty, T.Group_ID FROM TouchKeyKala T JOIN "
        "KalaId K ON K.K_Code = T.K_Code JOIN Inventory I ON I.K_Code = T.K_Code WHERE K.Active "
        "= 1 AND (K.VisibilityOnFactorSearch = 1 OR I.Mojodi > 0)");
    if (!A_Code.isEmpty())
        sql += QStringLiteral(" AND I.A_Code = :A ORDER BY T.Group_ID, K.K_Name1, T.tkk_RID");
    else
        sql += QStringLiteral(" ORDER BY I.A_Code, T.K_Code, T.tkk_RID");
    db::Query q(m_server, sql);
    if (!A_Code.isEmpty())
        q.bind(QStringLiteral("A"), A_Code);
    q.exec();
    while (q.next()) {
        // The test stands before the append, so exactly 2000 rows all fit without a warning; a row
        // 2001 writes the warning and ends the reading.
        if (m_goods.size() >= kMaxGoodsCards) {
            qCWarning(lcTouch) << "more goods cards than the panel shows; the first"
                               << kMaxGoodsCards << "are shown";
            break;
        }
        m_goods.append(TouchGoods{q[u"A_Code"].toString(), q[u"K_Code"].toString(),
                                  q[u"K_Name1"].toString(), q[u"K_Qty"].toQuantity(),
                                  q[u"Group_ID"].toInt()});
    }
    // m_filter is left as it was, so a group chosen before stays in force for the new warehouse's
    // cards.
    rebuildGoodsCards();
}

void TouchPanel::rebuildGoodsCards()
{
    clearCards(m_goodsBox, m_goodsCards);
    for (const TouchGoods& g : m_goods) {
        if (m_filter >= 0 && g.Group_ID != m_filter)
            continue;
        QPushButton* b = card(m_goodsBox, g.K_Name1, "GoodsCard");
        // The card keeps its own copy of the goods, so its signal does not depend on m_goods,
        // which openGoods empties and fills again.
        connect(b, &QPushButton::clicked, this,
                [this, g] { Q_EMIT goodsChosen(g.A_Code, g.K_Code, g.K_Qty); });
        // The position is the number of cards shown so far, not the place in m_goods, so the goods
        // the filter skips leave no gaps in the grid.
        addCard(m_goodsBox, b, int(m_goodsCards.size()));
        m_goodsCards.append(b);
    }
}

void TouchPanel::firstGroupRow()
{
    m_groupScroll->verticalScrollBar()->setValue(0);
}

void TouchPanel::filterGroup(int tkg_GID)
{
    // A touch on a group card can arrive twice, as focus and then as a click. The second call ends
    // here and the cards are not rebuilt again.
    if (m_filter == tkg_GID)
        return;
    m_filter = tkg_GID;
    rebuildGoodsCards();
}

void TouchPanel::showAllGoods()
{
    // -1 is the value rebuildGoodsCards takes as no filter. Group numbers from 0 up filter; a
    // negative one would show all goods.
    m_filter = -1;
    rebuildGoodsCards();
}

QList<QPushButton*> TouchPanel::visibleGoodsCards() const
{
    return m_goodsCards;
}

bool TouchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A group card that gets the focus (by Tab as well as by touch) filters the goods.
    if (event->type() == QEvent::FocusIn) {
        const QVariant gid = watched->property("tkg_GID");
        if (gid.isValid())
            filterGroup(gid.toInt());
    }
    return QFrame::eventFilter(watched, event);
}

// ---- WarehouseGoodsList ----

WarehouseGoodsList::WarehouseGoodsList() = default;
// Defined here because the header only declares PagedTableModel, and the unique_ptr needs the
// complete type to delete it.
WarehouseGoodsList::~WarehouseGoodsList() = default;

void WarehouseGoodsList::open(db::Connection& c, const QString& A_Code)
{
    // The old list goes first, and the new model is kept in a local until its first page is read.
    // If a query throws, m_model is still null and m_warehouse empty, so the list counts as
    // closed.
    close();
    auto model = std::make_unique<tavrik::ui::PagedTableModel>(c, GoodsListSource(c, A_Code));
    model->setSort(GlK_Name1, Qt::AscendingOrder); // reads the first page
    m_model = std::move(model);
    m_warehouse = A_Code;
}

void WarehouseGoodsList::close()
{
    m_model.reset();
    m_warehouse.clear();
}

void WarehouseGoodsList::refresh()
{
    if (m_model)
        m_model->refresh();
}

WarehouseGoodsList::Rows WarehouseGoodsList::rows() const
{
    Rows r;
    // Rows and its iterators hold a plain pointer to the model. They must not be used after
    // close() or another open(), which destroy it.
    r.m_model = m_model.get();
    return r;
}

WarehouseGoodsList::Rows::iterator WarehouseGoodsList::Rows::begin() const
{
    iterator it;
    it.m_model = m_model;
    // The first page is read here. A closed list or an empty result leaves the page empty, which
    // is what equality with end() tests, so a range loop does not run at all.
    if (m_model)
        it.readPage();
    return it;
}

qint64 WarehouseGoodsList::Rows::size() const
{
    return m_model ? m_model->countRows(std::numeric_limits<qint64>::max() - 1).rows : 0;
}

WarehouseGoodsList::Rows::iterator& WarehouseGoodsList::Rows::iterator::operator++()
{
    // Moves within the page held; a query runs only when the page is used up. After a short page
    // the rows are cleared instead, which makes the iterator equal to end().
    if (++m_at < m_page.size())
        return *this;
    if (m_last)
        m_page.clear();
    else
        readPage();
    return *this;
}

void WarehouseGoodsList::Rows::iterator::readPage()
{
    const tavrik::ui::GridQuery& query = m_model->query();
    // The anchor is empty for the first page and afterwards marks the last row read, so each page
    // starts where the one before ended. 200 rows are asked for at a time.
    const tavrik::ui::GridStatement st = query.page(m_anchor, true, false, kRowsPerRead);
    db::Query q(m_model->connection(), st.sql);
    q.setReadOnly(true);
    for (const auto& [name, value] : st.params)
        q.bind(name, value);
    q.exec();
    m_page.clear();
    m_at = 0;
    while (q.next()) {
        m_page.push_back(goodsListRow(q));
        // The key is kept beside the sort value because two goods can have the same name, and the
        // name alone would not mark one row.
        m_anchor = tavrik::ui::GridAnchor{q.at(tavrik::ui::GridQuery::kSortField).variant(),
                                          q.at(tavrik::ui::GridQuery::kKeyField).toInt64()};
    }
    // With 450 rows the pages hold 200, 200 and 50, and the short one ends the walk without
    // another query. With exactly 400 a third read comes back empty, which ends it as well.
    m_last = int(m_page.size()) < kRowsPerRead;
}

// ---- SalePanels ----

SalePanels::SalePanels(QWidget* window, db::Connection& server, QLineEdit* scanBox,
                       QWidget* lineArea, QBoxLayout* bottom, bool touchOn)
    : QObject(window), m_window(window), m_server(server), m_scanBox(scanBox), m_lineArea(lineArea)
{
    m_number = new NumberPanel(window);
    m_number->setTarget(scanBox);
    m_number->hide();
    m_keyboard = new KeyboardPanel(window);
    m_keyboard->setTarget(scanBox);
    m_keyboard->hide();
    m_button = new QToolButton(window);
    m_button->setObjectName(QStringLiteral("BtnKeyboard"));
    m_button->setText(TouchTexts::Keyboard);
    // A click on the button leaves the focus where it is, so the scan box stays the place that is
    // typed into.
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &SalePanels::toggleKeyboard);
    // Without the option or an open connection m_touch stays null, and the other methods test it
    // for that. The touch panel also decides which pad the button toggles.
    if (touchOn && server.isOpen()) {
        m_touch = new TouchPanel(window, server);
        if (bottom)
            bottom->addWidget(m_touch);
        m_touch->openGroups();
        connect(m_touch, &TouchPanel::goodsChosen, this, &SalePanels::goodsChosen);
        connect(m_touch, &TouchPanel::basketChosen, this, &SalePanels::basketChosen);
    }
    window->installEventFilter(this);
    if (scanBox)
        scanBox->installEventFilter(this);
}

void SalePanels::toggleKeyboard()
{
    QWidget* pad = m_touch ? static_cast<QWidget*>(m_keyboard) : static_cast<QWidget*>(m_number);
    pad->setVisible(!pad->isVisible());
    // The place is worked out on each showing, since the window's layout may have changed
    // meanwhile; raise() then puts the pad above the line list.
    if (pad->isVisible()) {
        placePanels();
        pad->raise();
    }
    if (m_scanBox)
        m_scanBox->setFocus();
}

void SalePanels::openGoodsList(const QString& A_Code)
{
    if (A_Code.isEmpty()) {
        m_goodsList.close();
        return;
    }
    try {
        m_goodsList.open(m_server, A_Code);
    } catch (const db::DbError& e) {
        // The sale goes on without the list: the scan box looks goods up by itself.
        m_goodsList.close();
        app::LogFormError(QStringLiteral("FRetail"), e);
    }
}

void SalePanels::warehouseChanged(const QString& A_Code)
{
    openGoodsList(A_Code);
    if (m_touch) {
        m_touch->openGoods(A_Code);
        m_touch->firstGroupRow();
    }
}

void SalePanels::windowShown()
{
    if (m_touch)
        m_touch->firstGroupRow();
}

void SalePanels::placePanels()
{
    if (!m_lineArea || !m_scanBox)
        return;
    // Beside the right edge of the line list, 120 pixels in, just under the scan box.
    const QRect lines(m_lineArea->mapTo(m_window, QPoint(0, 0)), m_lineArea->size());
    const int top = m_scanBox->mapTo(m_window, QPoint(0, m_scanBox->height())).y() + 2;
    for (QWidget* pad : {static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_keyboard)}) {
        pad->adjustSize();
        // With the line list's right edge at 799 and a pad 300 wide, x is 799 - 120 - 300 = 379.
        // The max keeps a wide pad from starting left of the window.
        const int x = std::max(0, lines.right() - 120 - pad->width());
        pad->move(x, top);
    }
}

bool SalePanels::eventFilter(QObject* watched, QEvent* event)
{
    // The event's kind first: a box being destroyed still sends events, and is no longer a
    // line edit to compare with.
    if (event->type() == QEvent::Resize && watched == m_window)
        placePanels();
    if (event->type() == QEvent::KeyPress && watched == m_scanBox) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter ends the entry, so the number pad goes away. The event is not taken here: it goes
        // on to the box and its own handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_number->hide();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrik::retail::ui
