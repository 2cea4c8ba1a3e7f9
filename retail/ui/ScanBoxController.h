#pragma once

// The scan box of a counter window: reads what is typed (retail/ScanBox.h), adds the goods it
// names (retail/AddGoods.h), opens the goods search, the goods-line dialog and the price
// picker, and keeps the list of codes not found. The window owns the box and the line list
// and tells the controller what it needs of them through a few function objects.

#include "retail/AddGoods.h"
#include "retail/ScanBox.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tavrik::retail::ui {

// The time from Enter in a scan box to the window painted after its work, for the figures:
// with the logging category tavrik.retail.trace at debug, Enter writes "trace scan key" and the
// end of the first repaint of the window after it "trace scan painted <ms>". Off (the
// default), it costs one test of the category per Enter.
class ScanTrace : public QObject
{
    Q_OBJECT
public:
    explicit ScanTrace(QWidget* window);
    // Enter: starts the clock when the category is on.
    void keyPressed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_watched;
    QElapsedTimer m_clock;
    bool m_pending = false;
};

class ScanBoxController : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<qint64()> currentRowId;
        std::function<QString()> currentLineName;
        // Shows the lines (positioned on the row, -1 the last) and the totals; runs inside the
        // write's transaction.
        std::function<void(qint64 rowId)> refresh;
        // CheckCommissionSellers and CheckWarehouseChosen.
        std::function<bool()> canAddGoods;
        std::function<void()> readCustomerCard;
        std::function<void(const QuantityChange&)> changeQuantity;
        std::function<void()> focusLines;
        std::function<QString()> warehouse; // SelectedAnbarCode
    };

    ScanBoxController(QWidget* window, QLineEdit* box, LineContext& ctx, db::Connection& server,
                      db::Connection* local, Hooks hooks);
    ~ScanBoxController() override;

    GoodsAdder& adder() { return *m_adder; }
    void setWarehouse(const QString& A_Code);
    void setCustomer(const QString& code, qint64 groupId);

    // A key in the box (from the window's event filter); true when it was taken.
    bool keyPress(QKeyEvent* e);
    // Ctrl+Shift and a letter anywhere in the window: that key's basket.
    bool basketShortcut(QKeyEvent* e);
    // Enter in the box.
    void enter();
    // The goods search, its choice through the goods-line dialog.
    void searchGoods(SearchBox box, const QString& text);
    void addBasket(QChar key);
    // A goods card of the touch panel: its goods with the card's quantity.
    void addCardGoods(const QString& K_Code, Quantity q);
    // The stock and price test before a quantity change of a line; false when it refused.
    bool quantityChangeAllowed(qint64 rowId, const QuantityChange& change);
    void AddNotFoundCode(const QString& text);
    QStringList notFoundCodes() const;

    // The list of codes not found and its two buttons, for the window's layout.
    QWidget* notFoundPanel() const { return m_panel; }
    QPushButton* showListButton() const { return BtnShowNotFound; }
    QPushButton* emptyListButton() const { return BtnEmptyNotFound; }

private:
    void sync();
    void apply(const AddResult& r);
    void guarded(const std::function<void()>& work);
    bool goodsLineDialog(const GoodsRow& g, DialogLine& d);
    std::optional<Currency> pickPrice(const GoodsRow& g, Currency listPrice);
    void emptyList();

    QWidget* m_window;
    QLineEdit* m_box;
    LineContext& m_ctx;
    db::Connection& m_server;
    db::Connection* m_local;
    Hooks m_hooks;
    AddSettings m_settings;
    std::unique_ptr<GoodsAdder> m_adder;

    QWidget* m_panel = nullptr;
    QTableWidget* cxGridNotFound = nullptr;
    QPushButton* BtnShowNotFound = nullptr;
    QPushButton* BtnEmptyNotFound = nullptr;
    ScanTrace* m_trace = nullptr;
};

} // namespace tavrik::retail::ui
