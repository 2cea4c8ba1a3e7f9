#pragma once

// The retail invoice viewer: one issued counter invoice, header, lines and totals, read only,
// with its reprint. Opened modally by the windows that follow a link to a counter invoice; the
// opener sets R_Nu and opens it.

#include "documents/RetailReview.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrik::documents::ui {

class TFReviewRetail : public QDialog
{
    Q_OBJECT
public:
    TFReviewRetail(QWidget* owner, db::Connection& year);
    ~TFReviewRetail() override;

    int R_Nu = 0;
    QTableWidget* cxGrid1 = nullptr;
    QPushButton *BtnClose = nullptr, *BtnPrint = nullptr;
    const std::optional<RetailReview>& invoice() const { return m_invoice; }
    // A total's text as the viewer shows it ("49,100 ريال").
    static QString TotalText(Currency c);

public Q_SLOTS:
    // Reads the invoice of R_Nu and shows it (MSH, then MSD).
    void OpenInvoice();
    // Ctrl+P: asks, then previews the A5 template; nothing without lines.
    void Reprint();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* value(const char* name);
    db::Connection& m_year;
    std::optional<RetailReview> m_invoice;
};

} // namespace tavrik::documents::ui
