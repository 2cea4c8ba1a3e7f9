#pragma once

// The four work reports of the counter, one family: the issued sales of a selection (cashier,
// station, day or range of days) on the list grid with a footer of totals, narrowed to the
// settled or unsettled invoices, printed through the report templates. TFRep_FDaily is the
// logged-in cashier at this station today (and opens the received payments), TF_RepCashWork a
// station's day, TF_RepCashierWork a cashier's day with the returns the cashier paid out on a
// second page, TFRep_FWork a range of days.

#include "retail/CounterReports.h"

#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::ui {
class GridLayoutStore;
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::retail::ui {

class TRepWorkWindow : public QWidget
{
    Q_OBJECT
public:
    ~TRepWorkWindow() override;

    WorkKind kind() const { return m_kind; }
    // Shows only this cashier and station: each box that the window has is set and locked.
    void presetSession(const QString& cashierCode, const QString& stationCode);

    // Selection boxes (those the member has; the others are null).
    QComboBox* L_Cashier = nullptr;
    QComboBox* L_Cash = nullptr;
    QLineEdit* E_date = nullptr; // the day, or the first day of a range (E_Azdate)
    QLineEdit* E_TaDate = nullptr;
    QRadioButton* RB_All = nullptr;
    QRadioButton* RB_Paid = nullptr;
    QRadioButton* RB_NotPaid = nullptr;
    QPushButton* B_PISH_K = nullptr;
    QToolButton* B_JAP_K = nullptr;
    QPushButton* B_CLOSE_K = nullptr;
    QPushButton* B_Vajh = nullptr; // daily only
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QLineEdit *E_SumNum = nullptr, *E_SumPrice = nullptr, *E_SumT = nullptr, *E_TotPrice = nullptr,
              *E_Tax = nullptr, *E_TotEzafat = nullptr, *E_TotKosorat = nullptr;
    // The returns page of the cashier report.
    QTabWidget* Pages = nullptr;
    tavrik::ui::GridView* cxGrid2 = nullptr;
    QLineEdit *Ed_SumBNum = nullptr, *Ed_SumBTax = nullptr, *Ed_SumBKala = nullptr,
              *Ed_SumBFactor = nullptr;

    // The footer as computed (for callers and tests).
    const WorkSums& sums() const { return m_sums; }
    const ReturnSums& returnSums() const { return m_returnSums; }
    bool computed() const { return m_computed; }

public Q_SLOTS:
    // F5: validates the boxes, lists the selection and fills the footer.
    void Compute();
    // Ctrl+P; printKind is the date-range report's choice (0 plain, 1 with goods, 2 detailed).
    void Print(int printKind = 0);
    void SetPaidState(tavrik::retail::PaidState p);
    void OpenInvoice();
    void ShowReceivedPayments();

protected:
    TRepWorkWindow(QWidget* owner, db::Connection& c, WorkKind kind, app::TReportSupport* reports);
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    QComboBox* lookup(const char* name, const QString& sql, const QString& keyColumn,
                      const QString& shownColumn);
    QLineEdit* dateBox(const char* name);
    QLineEdit* footerBox(const char* name, const QString& caption, QWidget* parent, int row,
                         int col);
    bool validate();
    // The list's columns share the grid's width, so that none goes out of sight on a small
    // screen: the buyer's name gives up its width first, then every column alike.
    void fitColumns(tavrik::ui::GridView* grid, bool layoutRestored);
    void lookupChanged();
    void run();
    void runReturns();
    app::TReportSupport& reports();

    db::Connection& m_conn;
    WorkKind m_kind;
    app::TReportSupport* m_reports;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    tavrik::ui::PagedTableModel* m_returnsModel = nullptr;
    WorkSelection m_last;
    PaidState m_paid = PaidState::All;
    WorkSums m_sums;
    ReturnSums m_returnSums;
    bool m_computed = false;
    bool m_shown = false;
    bool m_building = false;
    std::vector<int> m_wanted1, m_wanted2; // the column widths the grids' layouts ask for
};

class TFRep_FDaily : public TRepWorkWindow
{
    Q_OBJECT
public:
    TFRep_FDaily(QWidget* owner, db::Connection& c, app::TReportSupport* reports = nullptr)
        : TRepWorkWindow(owner, c, WorkKind::Daily, reports)
    {
    }
};

class TF_RepCashWork : public TRepWorkWindow
{
    Q_OBJECT
public:
    TF_RepCashWork(QWidget* owner, db::Connection& c, app::TReportSupport* reports = nullptr)
        : TRepWorkWindow(owner, c, WorkKind::Station, reports)
    {
    }
};

class TF_RepCashierWork : public TRepWorkWindow
{
    Q_OBJECT
public:
    TF_RepCashierWork(QWidget* owner, db::Connection& c, app::TReportSupport* reports = nullptr)
        : TRepWorkWindow(owner, c, WorkKind::Cashier, reports)
    {
    }
};

class TFRep_FWork : public TRepWorkWindow
{
    Q_OBJECT
public:
    TFRep_FWork(QWidget* owner, db::Connection& c, app::TReportSupport* reports = nullptr)
        : TRepWorkWindow(owner, c, WorkKind::Range, reports)
    {
    }
};

namespace WorkTexts {
inline const QString NoCashier = QStringLiteral("لطفا صندوقدار مورد نظر را انتخاب كنيد");
inline const QString NoCash = QStringLiteral("لطفا صندوق مورد نظر را انتخاب كنيد");
inline const QString NoDay = QStringLiteral("لطفا تاريخ روز كاركرد را وارد كنيد");
inline const QString NoStart = QStringLiteral("لطفا تاريخ شروع را وارد كنيد");
inline const QString NoEnd = QStringLiteral("لطفا تاريخ پايان را وارد كنيد");
inline const QString NoInvoiceView =
    QStringLiteral("كاربر محترم شما مجوز مشاهده فاكتورها را دارا نمي باشيد");
inline const QString EmptyDate = QStringLiteral("1300/00/00");
} // namespace WorkTexts

} // namespace tavrik::retail::ui
