#include "goods/ui/list/UBYearKala.h"

#include "app/SharedChecks.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/list/UBYearKala_NE.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

namespace tavrik::goods::ui {

namespace StockTexts = list::StockTexts;
using tavrik::ui::MakeButton;

TFBYearKala::TFBYearKala(QWidget* owner, db::Connection& c, const QString& code,
                         const QString& name)
    : QDialog(owner), m_conn(c), m_code(code), m_name(name)
{
    setObjectName(QStringLiteral("FBYearKala"));
    setWindowTitle(StockTexts::ListCaption + QStringLiteral(" -- کالاي  ") + name);
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 480);
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout();
    Label6 = new QLabel(code, this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label9 = new QLabel(name, this);
    Label9->setObjectName(QStringLiteral("Label9"));
    f->addRow(QStringLiteral("کد کالا :"), Label6);
    f->addRow(QStringLiteral("نام کالا :"), Label9);
    v->addLayout(f);
    HeaderBar = new QWidget(this);
    HeaderBar->setObjectName(QStringLiteral("HeaderBar"));
    auto* h = new QHBoxLayout(HeaderBar);
    h->setContentsMargins(0, 0, 0, 0);
    BtnNew = MakeButton(HeaderBar, "BtnNew", QStringLiteral("جديد = F2"));
    BtnDelete = MakeButton(HeaderBar, "BtnDelete", QStringLiteral("حذف  =  F3 "));
    BtnSerial = MakeButton(HeaderBar, "BtnSerial", QStringLiteral("Ctrl+F7 = مشاهده سريال کالا"));
    BtnExp = MakeButton(HeaderBar, "BtnExp", QStringLiteral("F8 = مشاهده انقضا کالا"));
    BtnModel = MakeButton(HeaderBar, "BtnModel", QStringLiteral("F7 = مشاهده طرح کالا"));
    h->addWidget(BtnNew);
    h->addWidget(BtnDelete);
    h->addWidget(BtnModel);
    h->addWidget(BtnExp);
    h->addWidget(BtnSerial);
    h->addStretch();
    v->addWidget(HeaderBar);
    Grid = new QTableWidget(0, 4, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("نام انبار"), QStringLiteral("موجودي ابتدايي"),
                                     QStringLiteral("ارزش ابتدايي"), QStringLiteral("ارزش کل")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(0, 220);
    Grid->setColumnWidth(1, 140);
    Grid->setColumnWidth(2, 160);
    v->addWidget(Grid, 1);
    auto* sums = new QFormLayout();
    LblSumQty = new QLabel(this);
    LblSumQty->setObjectName(QStringLiteral("LblSumQty"));
    LblSumValue = new QLabel(this);
    LblSumValue->setObjectName(QStringLiteral("LblSumValue"));
    sums->addRow(QStringLiteral("جمع تعداد موجودي کالا در ابتداي دوره :"), LblSumQty);
    sums->addRow(QStringLiteral("جمع ارزش کالا :"), LblSumValue);
    v->addLayout(sums);
    auto* bottom = new QHBoxLayout();
    BtnBack = MakeButton(this, "BtnBack", QStringLiteral("بازگشت    Esc"));
    BtnPrint = MakeButton(this, "BtnPrint", QStringLiteral("چاپ    Ctrl+P"));
    BtnPrint->setEnabled(false);
    bottom->addWidget(BtnBack);
    bottom->addWidget(BtnPrint);
    bottom->addStretch();
    v->addLayout(bottom);
    connect(BtnNew, &QPushButton::clicked, this, &TFBYearKala::NewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFBYearKala::DeleteClick);
    connect(BtnBack, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnModel, &QPushButton::clicked, this,
            [this] { DetailClick(list::OpeningTracking::Model); });
    connect(BtnExp, &QPushButton::clicked, this,
            [this] { DetailClick(list::OpeningTracking::Exp); });
    connect(BtnSerial, &QPushButton::clicked, this,
            [this] { DetailClick(list::OpeningTracking::Serial); });
    PreviewKeys(this);
    Refresh();
}

void TFBYearKala::ApplyYear()
{
    HeaderBar->setEnabled(ThisYearIsFirst);
}

void TFBYearKala::Refresh()
{
    m_rows = list::OpeningRows(m_conn, m_code);
    Grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const list::OpeningRow& row = m_rows[r];
        const QString cells[] = {row.warehouseName, row.qty.toString(), row.unitValue.toString(),
                                 row.total.toString()};
        for (int c = 0; c < 4; ++c)
            Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    const list::OpeningTotals t = list::OpeningStockTotals(m_conn, m_code);
    LblSumQty->setText(t.qty.toString());
    LblSumValue->setText(t.value.toString());
    if (!m_rows.isEmpty() && Grid->currentRow() < 0)
        Grid->setCurrentCell(0, 0);
}

void TFBYearKala::NewClick()
{
    if (!HeaderBar->isEnabled())
        return;
    if (list::OpeningVoucherFixed(m_conn)) {
        ShowInfoMessage(StockTexts::VoucherFixed);
        return;
    }
    const std::optional<list::OpeningGoods> g = list::ReadOpeningGoods(m_conn, m_code);
    if (!g)
        return;
    TFBYearKala_NE ne(this, m_conn, *g, WarehouseVisibility);
    ne.exec();
    Refresh();
    if (Grid->rowCount() > 0)
        Grid->setCurrentCell(Grid->rowCount() - 1, 0);
}

void TFBYearKala::DeleteClick()
{
    if (!HeaderBar->isEnabled() || m_rows.isEmpty())
        return;
    const int row = std::max(0, Grid->currentRow());
    if (ShowQuestionMessage(StockTexts::SureDelete, mtWarning) != mrYes)
        return;
    const list::OpeningDeleteAnswer a =
        list::DeleteOpeningStock(m_conn, m_rows[row].warehouse, m_code, objectName());
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    Refresh();
}

void TFBYearKala::DetailClick(list::OpeningTracking kind)
{
    if (!HeaderBar->isEnabled() || m_rows.isEmpty())
        return;
    const bool tracked =
        kind == list::OpeningTracking::Model ? app::CheckModelFlag(m_conn, m_code, true)
        : kind == list::OpeningTracking::Exp ? app::CheckExpiryFlag(m_conn, m_code, true)
                                             : app::CheckSerialFlag(m_conn, m_code, true);
    if (!tracked)
        return;
    const QString className = QStringLiteral("TFSeletedKala_Detail");
    std::unique_ptr<QWidget> w(app::CreateChildWindow(className, this, true));
    auto* d = qobject_cast<QDialog*>(w.get());
    if (!d || app::IsPendingWindow(w.get())) {
        ShowInfoMessage(QStringLiteral("اين بخش از برنامه هنوز نصب نشده است: ") + className);
        return;
    }
    static const char* const kinds[] = {"SKD_By_Model_Resid", "SKD_By_Exp_Resid",
                                        "SKD_By_Serial_Resid"};
    const list::OpeningRow& row = m_rows[std::max(0, Grid->currentRow())];
    d->setProperty("SKD_FormKind", QLatin1String(kinds[int(kind)]));
    d->setProperty("K_Code", m_code);
    d->setProperty("TmpDetailRowID", qlonglong(row.lineRowId));
    d->setProperty("KalaName", m_name);
    d->setProperty("AnbarName", row.warehouseName);
    d->setProperty("Quantity", row.qty.toString());
    d->exec();
}

void TFBYearKala::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFBYearKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && HeaderBar->isEnabled()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsKey(k, Qt::Key_F2)) {
            NewClick();
            return true;
        }
        if (IsKey(k, Qt::Key_F3)) {
            DeleteClick();
            return true;
        }
        if (IsKey(k, Qt::Key_F7)) {
            DetailClick(list::OpeningTracking::Model);
            return true;
        }
        if (IsKey(k, Qt::Key_F8)) {
            DetailClick(list::OpeningTracking::Exp);
            return true;
        }
        if (IsKey(k, Qt::Key_F7, Qt::ControlModifier)) {
            DetailClick(list::OpeningTracking::Serial);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
