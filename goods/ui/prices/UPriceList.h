#pragma once

// TFPriceList: the list or last prices of the active goods with filters, pictures, a table or
// card layout, printing through Rep_Pricelist, the price edit of one goods and the kardex.

#include "goods/prices/Prices.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tavrik::ui {
class GridLayoutStore;
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::report {
class Report;
}

namespace tavrik::goods::ui {

class GoodsLookups;
struct PriceListPictures;

// The report's data set "Price" takes the print statement, its values as report variables, and
// the memos SKala, BKala and GKala the chosen maker, section and group.
void FillPriceListReport(report::Report& rep, db::Engine engine, const PriceListRequest& r,
                         const QString& maker, const QString& section, const QString& group);

class TFPriceList : public QWidget
{
    Q_OBJECT
public:
    TFPriceList(QWidget* owner, db::Connection& c);
    ~TFPriceList() override;

    QRadioButton* RbLast = nullptr;
    QRadioButton* RbList = nullptr;
    QRadioButton* RbAllStock = nullptr;
    QRadioButton* RbNonZero = nullptr;
    QCheckBox* ChPictures = nullptr;
    QRadioButton* RbTable = nullptr;
    QRadioButton* RbCards = nullptr;
    QLineEdit* EdName = nullptr;
    QLineEdit* EdCode = nullptr;
    GoodsLookups* Lookups = nullptr;
    QWidget* PanelProps = nullptr;
    std::array<QComboBox*, 4> Props{};
    QPushButton* BtnFilter = nullptr;
    QPushButton* BtnCompute = nullptr;
    QPushButton* BtnClear = nullptr;
    QPushButton* BtnEditPrice = nullptr; // the price-edit bar
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnClose = nullptr;
    QStackedWidget* Layouts = nullptr;
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QListView* Cards = nullptr;
    int EditionLevel = 2;

    PriceListRequest Request() const;
    // The list rebuilt for the mode and pictures, then filtered.
    void BuildPriceListQuery();
    void ApplyPriceListFilter();
    void ClearFilters();
    void EditPriceClick();
    void KardexClick();
    void PrintClick();
    void closeFrame();
    int RowCount() const;
    tavrik::ui::PagedTableModel* Model() const { return m_model; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setPictures(bool on);
    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    std::unique_ptr<PriceListPictures> m_pictures;
    bool m_othersOffered = true;
    QPointer<QWidget> m_kardex; // the goods kardex opened from here
};

} // namespace tavrik::goods::ui
