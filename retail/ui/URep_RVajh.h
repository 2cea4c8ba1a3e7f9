#pragma once

// TFRep_RVajh: what the logged-in cashier took in at this station on a day: cash by cash box,
// the other kinds one by one, refunds of returns by cash box, and the four totals; the "..."
// of a cash or refund row opens TFDetailVajh with the single payments behind it. Both are
// modal dialogs that only read.

#include "retail/CounterReports.h"

#include <QDialog>
#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::retail::ui {

// Enter on a focused button of the counter's report windows presses it, as Space does; true
// when the key was taken.
bool PressFocusedButton(QWidget* window, QKeyEvent* e);

class TFRep_RVajh : public QDialog
{
    Q_OBJECT
public:
    TFRep_RVajh(QWidget* owner, db::Connection& c, app::TReportSupport* reports = nullptr);
    ~TFRep_RVajh() override;

    // Set by the caller before showing.
    Currency Cx_TotPrice;
    QLineEdit* E_date = nullptr;

    QLineEdit *Ed_TotPrice = nullptr, *Cx_GetVajh = nullptr, *Cx_Mande = nullptr,
              *Cx_BVajh = nullptr;
    QPushButton *B_PISH_K = nullptr, *B_JAP_K = nullptr, *B_CLOSE_K = nullptr;
    QPushButton *B_DetailNaghd = nullptr, *B_DetailBVajh = nullptr;
    tavrik::ui::GridView *GridNaghd = nullptr, *GridCheqe = nullptr, *GridBVajh = nullptr;

    const ReceivedTotals& totals() const { return m_totals; }

public Q_SLOTS:
    void Compute(); // F5
    void Print();   // Ctrl+P
    // The "..." of the current row of the cash ('N') or refunds ('B') grid.
    void ShowDetail(char kind);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    ReceivedSelection selection() const;
    db::Connection& m_conn;
    app::TReportSupport* m_reports;
    ReceivedTotals m_totals;
    bool m_shown = false;
};

class TFDetailVajh : public QDialog
{
    Q_OBJECT
public:
    TFDetailVajh(QWidget* owner, db::Connection& c, app::TReportSupport* reports = nullptr);
    ~TFDetailVajh() override;

    QString RepDate, DtAcc, ChrCode, ChCode, DtAccName, ChrName;
    char KindVajh = 'N';
    int ShiftID = 0;

    tavrik::ui::GridView* cxGrid1 = nullptr;
    QPushButton *dxButton1 = nullptr, *dxButton2 = nullptr;

    tavrik::ui::PagedTableModel* model() const { return m_model; }

public Q_SLOTS:
    void Print();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    PaymentDetailSelection selection() const;
    db::Connection& m_conn;
    app::TReportSupport* m_reports;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    QLabel *m_acc = nullptr, *m_cash = nullptr, *m_cashier = nullptr;
};

} // namespace tavrik::retail::ui
