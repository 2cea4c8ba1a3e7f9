#pragma once

// The sale window's touch panel and on-screen pads.
//
// TouchPanel: the bottom panel of a touch counter (store option IsVisibleTouchOnPOS): a tab of
// basket cards and a tab of goods group cards over the goods cards of the chosen warehouse.
// A group card filters the goods cards to its group, "همه کالاها" shows them all again; a
// goods card or a basket card is handed to the window by a signal.
//
// WarehouseGoodsList: the goods list of the chosen warehouse (the counter's goods lookup,
// MsKalaExits, in name order) as the paged model the goods search uses: a page is read at a
// time, never the warehouse's goods whole. Reopened when the warehouse changes.
//
// SalePanels: what the sale window holds of all this: the touch panel when the option is on,
// the number pad and the full keyboard floating over the line list, the keyboard button that
// toggles one of them, and the goods list.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridQuery.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace tavrik::ui {
class PagedTableModel;
}

namespace tavrik::retail::ui {

class KeyboardPanel;
class NumberPanel;

namespace TouchTexts {
inline const QString BasketTab = QStringLiteral("سبد کالا");
inline const QString GoodsTab = QStringLiteral("جستجوی کالا");
inline const QString AllGoods = QStringLiteral("همه کالاها");
inline const QString Keyboard = QStringLiteral("صفحه کلید");
} // namespace TouchTexts

struct TouchGroup
{
    qint64 tkg_RID = 0;
    int tkg_GID = 0;
    QString tkg_GName;
};

struct TouchGoods
{
    QString A_Code;
    QString K_Code;
    QString K_Name1;
    Quantity K_Qty;
    int Group_ID = 0;
};

struct TouchBasket
{
    qint64 Row_Id = 0;
    QString P_BasketName;
    QString Pos_KeyTitle;
};

class TouchPanel : public QFrame
{
    Q_OBJECT
public:
    TouchPanel(QWidget* parent, db::Connection& server);

    // Reads the group and basket cards.
    void openGroups();
    // The goods cards of a warehouse (every warehouse when empty).
    void openGoods(const QString& A_Code);
    // Back to the first row of group cards.
    void firstGroupRow();
    // Only the goods cards of this group; showAllGoods() lifts the filter.
    void filterGroup(int tkg_GID);
    void showAllGoods();

    const QList<TouchGroup>& groups() const { return m_groups; }
    const QList<TouchGoods>& goods() const { return m_goods; }
    const QList<TouchBasket>& baskets() const { return m_baskets; }
    // The goods cards now shown, in order.
    QList<QPushButton*> visibleGoodsCards() const;
    QList<QPushButton*> groupCards() const { return m_groupCards; }
    QList<QPushButton*> basketCards() const { return m_basketCards; }
    QPushButton* allGoodsButton() const { return m_all; }
    QTabWidget* tabs() const { return m_tabs; }
    int groupFilter() const { return m_filter; }

    // The most goods cards one warehouse shows.
    static constexpr int kMaxGoodsCards = 2000;

Q_SIGNALS:
    void goodsChosen(const QString& A_Code, const QString& K_Code, tavrik::Quantity qty);
    void basketChosen(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildGoodsCards();
    db::Connection& m_server;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_basketBox = nullptr;
    QWidget* m_groupBox = nullptr;
    QWidget* m_goodsBox = nullptr;
    QScrollArea* m_groupScroll = nullptr;
    QPushButton* m_all = nullptr;
    QList<TouchGroup> m_groups;
    QList<TouchGoods> m_goods;
    QList<TouchBasket> m_baskets;
    QList<QPushButton*> m_groupCards, m_goodsCards, m_basketCards;
    int m_filter = -1; // no group filter
};

struct GoodsListRow
{
    QString A_Code;
    QString K_Code;
    QString K_UserCode;
    QString Barcode;
    QString K_Name1;
    Quantity Mojodi;
    Currency Price;
};

class WarehouseGoodsList
{
public:
    WarehouseGoodsList();
    ~WarehouseGoodsList();
    WarehouseGoodsList(const WarehouseGoodsList&) = delete;
    WarehouseGoodsList& operator=(const WarehouseGoodsList&) = delete;

    // The saleable goods of the warehouse that have a name, by name, with the station's sale
    // price; the first page is read. Throws DbError (the list is then closed).
    void open(db::Connection& c, const QString& A_Code);
    void close();
    bool isOpen() const { return m_model != nullptr; }
    const QString& warehouse() const { return m_warehouse; }
    // The paged model of the list (null when closed), for a grid to show.
    tavrik::ui::PagedTableModel* model() const { return m_model.get(); }
    // Reads the pages held again (Ctrl+R): prices and stock changed since are shown.
    void refresh();

    // The whole list in its order, walked a page at a time: a page is read when the walk
    // reaches it and let go after, so memory stays one page however long the list is.
    class Rows
    {
    public:
        class iterator
        {
        public:
            using value_type = GoodsListRow;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            const GoodsListRow& operator*() const { return m_page[m_at]; }
            const GoodsListRow* operator->() const { return &m_page[m_at]; }
            iterator& operator++();
            bool operator==(const iterator& o) const { return m_page.empty() && o.m_page.empty(); }

        private:
            friend class Rows;
            void readPage();
            const tavrik::ui::PagedTableModel* m_model = nullptr;
            std::vector<GoodsListRow> m_page;
            std::optional<tavrik::ui::GridAnchor> m_anchor;
            size_t m_at = 0;
            bool m_last = false;
        };
        iterator begin() const;
        iterator end() const { return {}; }
        // The number of rows, counted by the database.
        qint64 size() const;

    private:
        friend class WarehouseGoodsList;
        const tavrik::ui::PagedTableModel* m_model = nullptr;
    };
    Rows rows() const;

    // Rows read per page while walking.
    static constexpr int kRowsPerRead = 200;

private:
    QString m_warehouse;
    std::unique_ptr<tavrik::ui::PagedTableModel> m_model;
};

class SalePanels : public QObject
{
    Q_OBJECT
public:
    // `window`: the sale window; `scanBox` the box the pads type into; `lineArea` the line
    // list the pads float over; `bottom` the layout the touch panel goes to when `touchOn`.
    SalePanels(QWidget* window, db::Connection& server, QLineEdit* scanBox, QWidget* lineArea,
               QBoxLayout* bottom, bool touchOn);

    TouchPanel* touch() const { return m_touch; }
    NumberPanel* numberPad() const { return m_number; }
    KeyboardPanel* keyboard() const { return m_keyboard; }
    QToolButton* keyboardButton() const { return m_button; }
    WarehouseGoodsList& goodsList() { return m_goodsList; }

    // The keyboard button: the full keyboard on a touch counter, else the number pad.
    void toggleKeyboard();
    // A new warehouse choice: the goods list and the goods cards are reopened for it (the
    // list closed when there is none), the group cards back on their first row.
    void warehouseChanged(const QString& A_Code);
    // The goods list opened again for the chosen warehouse.
    void openGoodsList(const QString& A_Code);
    // The window is shown: the group cards on their first row.
    void windowShown();
    // Puts the floating pads over the line list, beside the scan box.
    void placePanels();

Q_SIGNALS:
    void goodsChosen(const QString& A_Code, const QString& K_Code, tavrik::Quantity qty);
    void basketChosen(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    db::Connection& m_server;
    QPointer<QLineEdit> m_scanBox;
    QPointer<QWidget> m_lineArea;
    TouchPanel* m_touch = nullptr;
    NumberPanel* m_number = nullptr;
    KeyboardPanel* m_keyboard = nullptr;
    QToolButton* m_button = nullptr;
    WarehouseGoodsList m_goodsList;
};

} // namespace tavrik::retail::ui
