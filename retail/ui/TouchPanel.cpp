#include "retail/ui/TouchPanel.h"

#include "app/KalaQueries.h"
#include "app/UDM1.h"
#include "platform/db/Query.h"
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

namespace tavrik::retail::ui {

namespace {

Q_LOGGING_CATEGORY(lcTouch, "tavrik.retail.touch", QtWarningMsg)

constexpr int kCardColumns = 6;
// The sale price's place in the goods list statement.
constexpr int kPriceColumn = 10;

// The company-year module's goods list statement, or the same text built here when the module
// has not made it (a window opened without the start-up, as in tests).
QString GoodsListStatement()
{
    if (app::FDM1 && !app::FDM1->KalaQueries.MsKalaExits.isEmpty())
        return app::FDM1->KalaQueries.MsKalaExits;
    return app::BuildKalaQueryTexts().MsKalaExits;
}

QPushButton* card(QWidget* parent, const QString& text, const char* kind)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(kind));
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
    area->setWidget(box);
    if (scroll)
        *scroll = area;
    return box;
}

void clearCards(QWidget* box, QList<QPushButton*>& cards)
{
    qDeleteAll(cards);
    cards.clear();
    Q_UNUSED(box);
}

void addCard(QWidget* box, QPushButton* b, int index)
{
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
        if (m_goods.size() >= kMaxGoodsCards) {
            qCWarning(lcTouch) << "more goods cards than the panel shows; the first"
                               << kMaxGoodsCards << "are shown";
            break;
        }
        m_goods.append(TouchGoods{q[u"A_Code"].toString(), q[u"K_Code"].toString(),
                                  q[u"K_Name1"].toString(), q[u"K_Qty"].toQuantity(),
                                  q[u"Group_ID"].toInt()});
    }
    rebuildGoodsCards();
}

void TouchPanel::rebuildGoodsCards()
{
    clearCards(m_goodsBox, m_goodsCards);
    for (const TouchGoods& g : m_goods) {
        if (m_filter >= 0 && g.Group_ID != m_filter)
            continue;
        QPushButton* b = card(m_goodsBox, g.K_Name1, "GoodsCard");
        connect(b, &QPushButton::clicked, this,
                [this, g] { Q_EMIT goodsChosen(g.A_Code, g.K_Code, g.K_Qty); });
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
    if (m_filter == tkg_GID)
        return;
    m_filter = tkg_GID;
    rebuildGoodsCards();
}

void TouchPanel::showAllGoods()
{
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

void WarehouseGoodsList::open(db::Connection& c, const QString& statement, const QString& A_Code)
{
    close();
    db::Query q(c, statement);
    // The warehouse is a bound value; the other macros are the program's own clauses.
    q.macro(QStringLiteral("AnbarId"), db::SqlFragment(":AnbarCode"));
    q.macro(QStringLiteral("ViKCode"), db::SqlFragment("1 = 1"));
    q.macro(QStringLiteral("GI_Condition"), db::SqlFragment(""));
    q.macro(QStringLiteral("Filter"), db::SqlFragment(""));
    q.macro(QStringLiteral("ORDER"), db::SqlFragment("ORDER BY K.K_Name1"));
    q.bind(QStringLiteral("AnbarCode"), A_Code);
    q.exec();
    while (q.next()) {
        GoodsListRow r;
        r.A_Code = q[u"A_Code"].toString();
        r.K_Code = q[u"K_Code"].toString();
        r.K_UserCode = q[u"K_UserCode"].toString();
        r.Barcode = q[u"Barcode"].toString();
        r.K_Name1 = q[u"K_Name1"].toString();
        r.Mojodi = q[u"Mojodi"].toQuantity();
        r.Price = q.at(kPriceColumn).toCurrency(); // named after the station's price list
        m_rows.append(r);
    }
    m_warehouse = A_Code;
    m_open = true;
}

void WarehouseGoodsList::close()
{
    m_open = false;
    m_warehouse.clear();
    m_rows.clear();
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
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &SalePanels::toggleKeyboard);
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
    m_goodsList.open(m_server, GoodsListStatement(), A_Code);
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
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_number->hide();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrik::retail::ui
