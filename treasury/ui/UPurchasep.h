#pragma once

// TFPurchasep: the average due-date calculator. Its opener chooses one of two pages (their
// tabs hidden): money items, which the user may also add, change and delete, or the goods of
// a sales invoice sold on credit, which are only deleted. "راس گيري" puts the equivalent
// single item, the total amount on the base date plus the weighted average of the days, in
// the result boxes; the computation is the shared one of rules/AverageDueDate.

#include "common/Money.h"
#include "rules/AverageDueDate.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QLineEdit;

namespace tavrik::ui {
class MaskedDateEdit;
class NumberEdit;
} // namespace tavrik::ui

namespace tavrik::treasury::ui {

namespace RasTexts {
inline const QString NoBase = QStringLiteral("تاريخ مبدا راس گيري را وارد کنيد؟");
inline const QString BadDate = QStringLiteral("يک تاريخ منطقي وارد کنيد؟");
inline const QString NoItemDate = QStringLiteral("تاريخ چک را وارد کنيد؟");
inline const QString NoAmount = QStringLiteral("مبلغ اين چک را مشخص نماييد");
inline const QString DeleteSure = QStringLiteral("مطمئن به حذف اين آيتم هستيد؟");
inline const QString EmptyDate = QStringLiteral("1400/00/00");
} // namespace RasTexts

struct RasRow
{
    QString date; // solar "yyyy/mm/dd"
    Currency price;
    QString name; // goods page
};

class TFPurchasep : public QDialog
{
    Q_OBJECT
public:
    enum Page
    {
        Tb_Cheqe = 0,
        Tb_Kala = 1
    };

    explicit TFPurchasep(QWidget* owner);

    // The opener's steps: the page, the rows, then (with at least one row) Purchasep.
    void setPage(Page page);
    Page page() const { return m_page; }
    void appendRow(const RasRow& row);
    // The goods page's two totals.
    void setGoodsTotals(Currency cash, Currency credit);

    // The computation on the rows, written into the result boxes of the page shown; the entry
    // boxes are reset after it.
    void Purchasep();
    // The checks before adding or changing an item: false with the message and the focus on
    // the box.
    bool Check_Koly();
    void Append_Purchasep();
    void Mod_Purchasep();
    void newItem();
    void modItem();
    void deleteItem();
    // "راس گيري": the base date of the page shown checked, then Purchasep.
    void computeClicked();

    QList<RasRow> rows() const { return m_rows; }
    int currentRow() const;
    void setCurrentRow(int row);

    // Cheque page.
    QTableWidget* cxGrid1 = nullptr;
    tavrik::ui::MaskedDateEdit *M_M_RAS = nullptr, *M_DATE = nullptr, *M_DATE_RAS = nullptr;
    tavrik::ui::NumberEdit* T_MABLAGH = nullptr;
    QPushButton *dxB_CREATE = nullptr, *dxB_MOD = nullptr, *dxB_DEL = nullptr, *dxButton1 = nullptr;
    QLabel *L_TEDAD = nullptr, *L_T_ROZ = nullptr, *L_MABLAGH = nullptr;
    // Goods page.
    QTableWidget* cxGrid2 = nullptr;
    tavrik::ui::MaskedDateEdit *M_Kala_Ras = nullptr, *K_Date_Ras = nullptr;
    QPushButton *K_Del = nullptr, *K_Ras = nullptr;
    QLabel *K_Tedad = nullptr, *K_T_Roz = nullptr, *K_Mablagh = nullptr, *Cx_Naghd = nullptr,
           *Cx_Oder = nullptr;
    QStackedWidget* cxPageControl1 = nullptr;
    QPushButton *dxButton5 = nullptr, *dxButton2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildChequePage();
    QWidget* buildGoodsPage();
    QTableWidget* grid() const;
    tavrik::ui::MaskedDateEdit* baseBox() const;
    bool checkBase();
    void showRows();
    void showResult(const std::optional<rules::AverageDueDate>& r);
    bool refuse(const QString& text, QWidget* box);

    Page m_page = Tb_Cheqe;
    QList<RasRow> m_rows;
};

// An empty or placeholder date box text ("0000/00/00", "1400/00/00", blanks).
bool IsEmptyDateText(const QString& text);

} // namespace tavrik::treasury::ui
