#pragma once

// TFRepAnbar: the stock of every goods item in one warehouse, with each goods' models and
// colours, expiry batches and serials below the list; the warehouse is chosen on a panel over
// the list, together with all goods or only those in stock. Read only.

#include "retail/CounterReports.h"

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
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

class TFRepAnbar : public QWidget
{
    Q_OBJECT
public:
    TFRepAnbar(QWidget* owner, db::Connection& c, app::TReportSupport* reports = nullptr);
    ~TFRepAnbar() override;

    QLabel* Label2 = nullptr; // warehouse code
    QLabel* Label4 = nullptr; // warehouse name
    QFrame* Panel3 = nullptr; // the warehouse panel
    QTableWidget* AnbarList = nullptr;
    QRadioButton* RB_AllKala = nullptr;
    QRadioButton* RB_Mojodi = nullptr;
    QPushButton *dxButton2 = nullptr, *dxButton1 = nullptr; // choose / back
    QPushButton *BitBtn5 = nullptr, *dxButton3 = nullptr;   // close / recompute
    QToolButton* BitBtn4 = nullptr;                         // print and exports
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QTableWidget *ModelLevel = nullptr, *ExpLevel = nullptr, *SerialLevel = nullptr;

    bool TEST_MOD = false;
    QString FindKCode;
    bool NewSearch = false;

    tavrik::ui::PagedTableModel* model() const { return m_model; }
    QString warehouse() const { return m_warehouse; }

public Q_SLOTS:
    void Select_Anbar();
    void ChooseWarehouse();
    void ClosePanel();
    void Recompute();
    void Print();
    // The stock of the warehouse as a bar chart.
    void PrintChart();
    void AskSearch();
    void SearchNext();
    void OpenKardex();
    void Export(int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void reload();
    void showLevels();
    void centrePanel();
    QString currentGoods() const;

    db::Connection& m_conn;
    app::TReportSupport* m_reports;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    QString m_warehouse, m_warehouseName;
    bool m_onlyInStock = false;
    bool m_shown = false;
    QWidget* m_body = nullptr;
};

namespace StockTexts {
inline const QString Caption = QStringLiteral("گزارش موجودي تمام کالاها در يک انبار");
inline const QString NoWarehouses =
    QStringLiteral("هنوز هيچ انباري براي سيستم تعريف نشده است. \rلطفا\" ابتدا انبارها و کالاهاي "
                   "خود را تعريف نماييد");
inline const QString ChooseWarehouse = QStringLiteral("لطفا انبار را انتخاب كنيد.");
inline const QString SearchTitle = QStringLiteral("جستجوي کالا");
inline const QString SearchPrompt =
    QStringLiteral("نام کالاي مورد نظر را وارد نمائيد. \rپس از انتخاب کالا، براي ادامه جستجو از "
                   "کليد F6 استفاده نمائيد.");
inline const QString NothingToSearch = QStringLiteral("هيچ موردي براي جستجو وجود ندارد");
inline const QString NoMore = QStringLiteral("آيتم مورد نظر ديگر يافت نشد");
inline const QString NotFound = QStringLiteral("آيتم مورد نظر يافت نشد");
inline const QString NoAccess =
    QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
} // namespace StockTexts

} // namespace tavrik::retail::ui
