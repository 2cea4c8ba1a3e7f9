#pragma once

// The batches dialog: splits a document line's quantity among production batches with their
// production and expiry dates, typed on the new-batch page (goods coming in) or picked from
// the warehouse's stock on the pick page (goods going out).

#include "documents/ui/TrackingDialog.h"

class QLineEdit;
class QStackedWidget;

namespace tavrik::ui {
class MaskedDateEdit;
}

namespace tavrik::documents::ui {

class TFFactorExp : public TrackingDialog
{
    Q_OBJECT
public:
    TFFactorExp(QWidget* owner, db::Connection& year);

    // The page shown; the pick page unless the caller asks for one.
    TrackingPage page = TrackingPage::Pick;
    qint64 AutoId_Selected_Date = 0;

    QStackedWidget* PageControl = nullptr;
    QLabel *EdRequestLabel = nullptr, *EdSelected = nullptr;
    // New-batch page.
    QLineEdit* CxBatchNo = nullptr;
    tavrik::ui::MaskedDateEdit *cxManuShDate = nullptr, *CxExpShDate = nullptr;
    QLineEdit *CxQuantity = nullptr, *cxNote = nullptr;
    QPushButton *BtnCreate = nullptr, *BtnReset = nullptr;
    // Pick page.
    QLineEdit *cxTextEdit2 = nullptr, *cxDateEdit2 = nullptr;
    QTableWidget* TvStock = nullptr;
    QTableWidget* TvSelected() const { return m_rows; }

    void BtnCreateClick();
    void ResetEntry();
    void PickStockRow();

protected:
    Quantity refresh() override;
    QString leaveQuestion() const override { return TrackingTexts::ExpLeaveQuestion; }
    void editRow() override;
    void deleteRow() override;
    void activate() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* newPage();
    QWidget* pickPage();
    void fillStock();
    void focusEntry(EntryFocus f);
    BatchMerge askMerge();
    std::optional<ExpRow> currentRow();

    QList<ExpRow> m_rowsData, m_stockData;
};

} // namespace tavrik::documents::ui
