#pragma once

// The stock of one goods item in every warehouse: the goods is chosen in a picker panel of
// the window (found by name or code as it is typed), then one row per warehouse (those from
// "900" left out) with the shelf, the last prices and the boxes, and under each warehouse its
// stock by model and colour, by expiry row and by serial. A warehouse row opens the goods
// kardex three calendar months back; the stock prints, charts and exports.

#include "documents/GoodsStock.h"
#include "platform/db/Connection.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace tavrik::documents::ui {

class TFRepKala : public QWidget
{
    Q_OBJECT
public:
    TFRepKala(QWidget* owner, db::Connection& year);
    ~TFRepKala() override;

    bool TEST_MOD = false;

    QLabel* Label2 = nullptr;         // goods code
    QLabel* Label4 = nullptr;         // goods name
    QFrame* Panel3 = nullptr;         // the goods picker
    QLineEdit* cxTextEdit1 = nullptr; // name filter
    QLineEdit* cxTextEdit2 = nullptr; // code filter
    QTableWidget* cxGrid2 = nullptr;  // the goods
    QRadioButton* RadioAll = nullptr;
    QRadioButton* RadioInStock = nullptr;
    QPushButton *dxButton2 = nullptr, *dxButton1 = nullptr, *dxButton3 = nullptr,
                *BitBtn4 = nullptr, *BitBtn5 = nullptr;
    QTreeWidget* cxGrid1 = nullptr; // warehouses, their levels under them

    // The stock columns, in their order.
    enum Column
    {
        ColL_P_Forosh,
        ColL_P_Kharid,
        ColKala_Max,
        ColKala_Min,
        ColNuBox,
        ColMojodi,
        ColAP_Name,
        ColA_Name,
        ColA_Code,
        ColumnCount
    };
    const QVector<GoodsStockRow>& stockRows() const { return m_rows; }

public Q_SLOTS:
    void FormInit();
    void CreateReport();
    void Select_Kala();
    void dxButton2Click();
    void dxButton3Click();
    void BitBtn4Click();
    void ExportToChartClick();
    void View1DblClick();
    void ExportGrid(int tag);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillGoods();
    void closePicker();
    bool onlyInStock() const;
    void loadStock();

    db::Connection& m_year;
    QVector<GoodsStockRow> m_rows;
    QMenu* m_menu = nullptr;
    QStringList m_visible; // the goods the user may see; empty for all
    bool m_allGoods = true;
};

} // namespace tavrik::documents::ui
