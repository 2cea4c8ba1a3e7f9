#pragma once

// The lines panel of the sales-return window: the scan box, the line grid with its key bar
// and sums, and the aggregate-barcode box. The window embeds the panel, lays the scan box out
// where it wants it and tells the panel the invoice, the warehouse, the party and the date;
// the panel writes every change to the server's working invoice at once and says so with
// linesChanged(), after which the window re-reads the header.

#include "platform/db/Connection.h"
#include "retail/ReturnLines.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <memory>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavrik::retail::ui {

class PosBfoLines : public QWidget
{
    Q_OBJECT
public:
    explicit PosBfoLines(db::Connection& year, QWidget* parent = nullptr);
    ~PosBfoLines() override;

    QLineEdit* scanBox();
    void setInvoice(qint64 tmpId);            // opens the lines of TmpHFactor.Id = tmpId
    void setWarehouse(const QString& A_Code); // SelectedAnbarCode; empty: none chosen
    void setParty(const QString& guyCode, qint64 groupId);
    void setInvoiceDate(const QDate& d);
    bool hasLines() const;
    // Every commission goods of the lines has its personnel; otherwise the grid moves to the
    // first that lacks one, the message names it, and the answer is false.
    bool CheckPersonnelCodes();
    bool handleKey(QKeyEvent* e); // F2 F3 F4, Shift+F5..F8; true when used
    void focusLines();

    // The rules behind the panel (settings, hooks), for the window and the tests.
    ReturnLines& lines() { return *m_lines; }
    // The warehouse's name as the window's box shows it (the dialogs show it).
    void setWarehouseName(const QString& name) { m_anbarName = name; }

signals:
    void linesChanged();       // the window re-reads the header (AssighHeadTemp)
    void partyRequested();     // Ctrl+Space in the scan box
    void warehouseRequested(); // a goods was named with no warehouse chosen
    // The line being edited lies in another warehouse than the chosen one: the panel took it
    // as its warehouse, the window shows it in its box.
    void warehouseSwitched(const QString& A_Code);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refreshLines(qint64 positionOn);
    // kept: the goods tracks serials, expiry dates, models.
    void trackingButtons(int row, qint64 rowId, std::array<bool, 3> kept);
    qint64 currentRowId() const;
    QString currentName() const;
    bool warehouseChosen();
    bool goodsLineDialog(const GoodsRow& g, DialogLine& d);
    void applyBox(const AddResult& r);
    void guarded(const std::function<void()>& work);
    void changed(qint64 rowId);

    void Ed_SearchKalaKeyDown();
    bool scanKey(QKeyEvent* e);
    void searchGoods(const QString& letter);
    void changeQuantity(const QuantityChange& change);
    void cxHeader1SectionClick(int section);
    void EditCurrentLine();
    void DeleteCurrentLine();
    void ShowTracking(int section);
    void ShowAggregateBox();
    void AggregateEntered();
    void ShowLineStock();

    db::Connection& m_year;
    std::unique_ptr<WorkingInvoiceStore> m_store;
    std::unique_ptr<ReturnLines> m_lines;
    QString m_anbarName;
    QDate m_date;

    QLineEdit* Ed_SearchKala = nullptr;
    QTableWidget* TvKala = nullptr;
    QWidget* cxHeader1 = nullptr;
    QPushButton* m_sections[7] = {};
    QLabel* lblSumPrice = nullptr;
    QLabel* lblSumTax = nullptr;
    QLabel* lblSumQty = nullptr;
    QGroupBox* GroupBoxBarcode = nullptr;
    QLineEdit* cxTextEdit4 = nullptr;
    QLineEdit* CxQuantity = nullptr;
};

} // namespace tavrik::retail::ui
