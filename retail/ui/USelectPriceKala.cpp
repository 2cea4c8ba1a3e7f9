/*
 * Shows a frameless dialog with the prices of one goods item and hands back the one picked. The
 * caller fills the public fields first and then calls Forminit, which reads the choices into
 * m_rows and draws them in the grid. Enter in the grid, a double click and the button end in
 * acceptRow, which overwrites SelectedPrice; a rejected dialog leaves the caller's price there.
 */
#include "retail/ui/USelectPriceKala.h"

#include "app/AppGlobals.h"
#include "common/MoneyText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrik::retail::ui {

namespace {

// The grid's Enter accepts the current row.
class PriceGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // While this is empty, Enter gets the table's own handling like other keys.
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Returning without the base call leaves the event accepted, so it does not travel on to
        // QDialog as a second Enter.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
            onEnter();
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
};

} // namespace

TFSelectPriceKala::TFSelectPriceKala(QWidget* owner, db::Connection& server)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_server(server)
{
    setObjectName(QStringLiteral("FSelectPriceKala"));
    setWindowTitle(QStringLiteral("انتخاب قیمت کالا"));
    setLayoutDirection(Qt::RightToLeft);
    // Replaces the header's default of 8; a caller that wants another kind must set it before
    // Forminit reads it.
    businessKind = app::Installation.BusinessKind;
    LbKalaName = new QLabel(this);
    LbKalaName->setObjectName(QStringLiteral("LbKalaName"));
    auto* grid = new PriceGrid(0, 3, this);
    grid->onEnter = [this] { acceptRow(); };
    cxGrid1 = grid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setHorizontalHeaderLabels({QStringLiteral("قیمت مصرف کننده"),
                                        QStringLiteral("قیمت فروش تکی"), QStringLiteral("شرح")});
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The amounts' columns are as wide as their headers and amounts; the text takes the rest.
    for (int c : {0, 1})
        cxGrid1->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    cxGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(cxGrid1, &QTableWidget::cellDoubleClicked, this, [this] { acceptRow(); });
    BtnOk = new QPushButton(QStringLiteral("قبول"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Keeps QDialog from making this its default button; Enter is served by the grid's onEnter.
    BtnOk->setAutoDefault(false);
    connect(BtnOk, &QPushButton::clicked, this, [this] { acceptRow(); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(LbKalaName);
    v->addWidget(cxGrid1, 1);
    v->addWidget(BtnOk);
    resize(520, 260);
}

void TFSelectPriceKala::Forminit()
{
    // SelectedPrice still holds the caller's default here, so this must run before acceptRow
    // replaces it.
    m_rows =
        PriceChoicesOf(m_server, KCode, SelectedPrice, businessKind, GroupID, GuyCodeTarafHesab);
    cxGrid1->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const PriceChoice& p = m_rows[r];
        for (const auto& [column, amount] : {std::pair{0, p.K_MPrice}, {1, p.K_FOPrice}}) {
            auto* cell = new QTableWidgetItem(MoneyText(amount));
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            cxGrid1->setItem(r, column, cell);
        }
        cxGrid1->setItem(r, 2, new QTableWidgetItem(p.P_Desc));
    }
    if (!m_rows.isEmpty())
        cxGrid1->setCurrentCell(0, 0);
    LbKalaName->setText(K_Name);
    cxGrid1->setFocus();
}

void TFSelectPriceKala::acceptRow()
{
    // The grid row is used as the index into m_rows, so the grid must stay unsorted. With no
    // choices the current row is -1 and nothing is accepted.
    const int r = cxGrid1->currentRow();
    if (r < 0 || r >= m_rows.size())
        return;
    SelectedPrice = ChosenPrice(m_rows[r]);
    accept();
}

} // namespace tavrik::retail::ui
