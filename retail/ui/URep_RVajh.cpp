/*
 * Shows what the logged-in cashier received at this station on one day, as three grids and four
 * totals, and lists the single payments behind a cash or refund row in a second dialog.
 * selection() joins the session's cashier and station with the date box into the key that Compute,
 * Print and ShowDetail share. The first show runs Compute, so the caller sets the invoice total
 * before it. ShowDetail fills the second dialog's public fields before running it modally, because
 * that dialog builds its list from them when it is first shown.
 */
#include "retail/ui/URep_RVajh.h"

#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "common/MoneyText.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "retail/report/CounterReportsPrint.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavrik::retail::ui {

namespace {

// The caller's report support wins. Without one the data module's is looked up at print time, so
// app::FDM1 must exist by then.
app::TReportSupport& supportOf(app::TReportSupport* r)
{
    return r ? *r : app::FDM1->Reports();
}

// The logged-in cashier's name as the main window shows it, the code when it has no row.
QString cashierName(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT Chr_Name, Chr_Famil FROM Cashier WHERE Chr_Code = :C"));
    q.bind(QStringLiteral("C"), app::ActiveCashierCode);
    if (!q.first())
        return app::ActiveCashierCode;
    // The outer trim drops the blank left when one part is empty: an empty name and the family
    // name "B" join to " B" and give "B". A row with both parts empty gives an empty text, not the
    // code.
    const QString name = q.at(0).toString().trimmed() + u' ' + q.at(1).toString().trimmed();
    return name.trimmed();
}

// Adds a captioned group with a grid to the layout. A null detail means a group without the detail
// button, as for the middle grid; otherwise the new button is handed back through it and named
// after the grid, for example GridNaghdDetail.
tavrik::ui::GridView* groupGrid(QWidget* owner, QVBoxLayout* lay, const char* name,
                                const QString& caption, QPushButton** detail)
{
    auto* box = new QGroupBox(caption, owner);
    auto* v = new QVBoxLayout(box);
    auto* grid = new tavrik::ui::GridView(box);
    grid->setObjectName(QString::fromLatin1(name));
    v->addWidget(grid);
    if (detail) {
        *detail = new QPushButton(QStringLiteral("ريز وجوه ..."), box);
        (*detail)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Detail"));
        v->addWidget(*detail, 0, Qt::AlignLeft);
    }
    lay->addWidget(box, 1);
    return grid;
}

QLineEdit* totalBox(QWidget* owner, QGridLayout* g, int row, const char* name,
                    const QString& caption)
{
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    g->addWidget(new QLabel(caption, owner), row, 0);
    g->addWidget(e, row, 1);
    return e;
}

// Gives the grid a fresh model over the source, so each Compute reads the database anew instead of
// refreshing the rows already loaded.
void setModel(tavrik::ui::GridView* grid, db::Connection& c, const tavrik::ui::GridSource& s,
              QObject* owner)
{
    tavrik::ui::PagedTableModel* old = grid->gridModel();
    auto* m = new tavrik::ui::PagedTableModel(c, s, owner);
    m->goFirst();
    grid->setGridModel(m);
    // Deleted only after the grid has its new model, so the grid does not point at a freed one in
    // between. On the first run old is null, which delete accepts.
    delete old;
}

} // namespace

bool PressFocusedButton(QWidget* window, QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // focusWidget() may name a child that is no button, or be null; the cast then gives null and
    // the key goes back to the caller, which passes it to QDialog. A disabled button is treated
    // the same way.
    auto* b = qobject_cast<QAbstractButton*>(window->focusWidget());
    if (!b || !b->isEnabled() || b->window() != window->window())
        return false;
    b->click();
    return true;
}

TFRep_RVajh::TFRep_RVajh(QWidget* owner, db::Connection& c, app::TReportSupport* reports)
    : QDialog(owner), m_conn(c), m_reports(reports)
{
    setObjectName(QStringLiteral("FRep_RVajh"));
    setWindowTitle(QStringLiteral("ليست وجوه دريافتي"));
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 620);
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    E_date = new tavrik::ui::MaskedDateEdit(this);
    E_date->setObjectName(QStringLiteral("E_date"));
    // The user cannot edit the day here, but code holding the dialog can still set the text, and
    // selection() reads whatever the box holds.
    E_date->setEnabled(false);
    E_date->setFixedWidth(110);
    E_date->setText(DateTimeToSolarText(QDate::currentDate()));
    top->addWidget(new QLabel(QStringLiteral("گزارش كاركرد در تاريخ :"), this));
    top->addWidget(E_date);
    top->addStretch();
    lay->addLayout(top);
    GridNaghd = groupGrid(this, lay, "GridNaghd", QStringLiteral("وجوه نقدي"), &B_DetailNaghd);
    GridCheqe = groupGrid(this, lay, "GridCheqe", QStringLiteral("وجوه مدتي"), nullptr);
    GridBVajh = groupGrid(this, lay, "GridBVajh", QStringLiteral("وجوه برگشتي"), &B_DetailBVajh);
    // The handlers pass only the kind. ShowDetail takes the row from the grid's current index, so
    // the button and an activated row lead to the same payments.
    connect(B_DetailNaghd, &QPushButton::clicked, this, [this] { ShowDetail('N'); });
    connect(B_DetailBVajh, &QPushButton::clicked, this, [this] { ShowDetail('B'); });
    connect(GridNaghd, &tavrik::ui::GridView::rowActivated, this, [this] { ShowDetail('N'); });
    connect(GridBVajh, &tavrik::ui::GridView::rowActivated, this, [this] { ShowDetail('B'); });

    auto* totals = new QGridLayout;
    Ed_TotPrice = totalBox(this, totals, 0, "Cx_TotPrice", QStringLiteral("مبلغ کل فاکتورها :"));
    Cx_GetVajh =
        totalBox(this, totals, 1, "Cx_GetVajh", QStringLiteral("مبلغ دريافتي توسط صندوقدار :"));
    Cx_Mande =
        totalBox(this, totals, 2, "Cx_Mande", QStringLiteral("مبلغ دريافت نشده (بدهکاران ) :"));
    Cx_BVajh = totalBox(this, totals, 3, "Cx_BVajh", QStringLiteral("مبلغ فاکتورهاي برگشتي:"));
    lay->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    B_PISH_K = new QPushButton(QStringLiteral("محاسبه مقادیر   F5"), this);
    B_PISH_K->setObjectName(QStringLiteral("B_PISH_K"));
    B_JAP_K = new QPushButton(QStringLiteral("چاپ گزارش    Ctrl+P"), this);
    B_JAP_K->setObjectName(QStringLiteral("B_JAP_K"));
    B_CLOSE_K = new QPushButton(QStringLiteral("انصراف     Esc"), this);
    B_CLOSE_K->setObjectName(QStringLiteral("B_CLOSE_K"));
    // Keeps these three from becoming the dialog's default button, which QDialog presses on Enter
    // wherever the focus is.
    for (QPushButton* b : {B_PISH_K, B_JAP_K, B_CLOSE_K}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    connect(B_PISH_K, &QPushButton::clicked, this, &TFRep_RVajh::Compute);
    connect(B_JAP_K, &QPushButton::clicked, this, &TFRep_RVajh::Print);
    connect(B_CLOSE_K, &QPushButton::clicked, this, &QDialog::reject);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &TFRep_RVajh::Compute);
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(print, &QShortcut::activated, this, &TFRep_RVajh::Print);
}

TFRep_RVajh::~TFRep_RVajh() = default;

// The date goes through westernDigits because the box may hold local digits, while the queries get
// the day as text.
ReceivedSelection TFRep_RVajh::selection() const
{
    return {app::ActiveCashierCode, app::ActiveCashCode,
            tavrik::ui::text::westernDigits(E_date->text().trimmed())};
}

void TFRep_RVajh::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Computes on the first show only, when the caller's total and date are in place. Showing the
    // dialog again keeps the lists until F5.
    if (!m_shown) {
        m_shown = true;
        Compute();
    }
}

void TFRep_RVajh::keyPressEvent(QKeyEvent* e)
{
    if (!PressFocusedButton(this, e))
        QDialog::keyPressEvent(e);
}

// Replaces the three lists and then the totals, all from one selection taken at the start. The
// invoice total comes from the caller and is handed to the totals function, not read from the
// grids.
void TFRep_RVajh::Compute()
{
    const ReceivedSelection s = selection();
    setModel(GridNaghd, m_conn, ReceivedCashList(s), this);
    setModel(GridCheqe, m_conn, ReceivedOtherList(s), this);
    setModel(GridBVajh, m_conn, RefundList(s), this);
    m_totals = ComputeReceivedTotals(m_conn, s, Cx_TotPrice);
    Ed_TotPrice->setText(MoneyTextRial(Cx_TotPrice));
    Cx_BVajh->setText(MoneyTextRial(m_totals.refunds));
    Cx_GetVajh->setText(MoneyTextRial(m_totals.getVajh));
    Cx_Mande->setText(MoneyTextRial(m_totals.mande));
}

// Prints the totals of the last Compute but takes the selection anew, so a date set by code needs
// a Compute before printing for both to match.
void TFRep_RVajh::Print()
{
    ReceivedPrintTexts t;
    t.cashName = app::ActiveCashName;
    t.cashierName = cashierName(m_conn);
    t.totals = m_totals;
    t.invoicesTotal = Cx_TotPrice;
    PrintReceivedPayments(m_conn, supportOf(m_reports), selection(), t, true);
}

void TFRep_RVajh::ShowDetail(char kind)
{
    tavrik::ui::GridView* grid = kind == 'N' ? GridNaghd : GridBVajh;
    tavrik::ui::PagedTableModel* m = grid->gridModel();
    // An empty grid has no valid current index, so its button does nothing.
    if (!m || !grid->currentIndex().isValid())
        return;
    const int row = grid->currentIndex().row();
    const char* accColumn = kind == 'N' ? "PV_DtAcc" : "PBV_DtAcc";
    TFDetailVajh d(this, m_conn, m_reports);
    d.RepDate = selection().day;
    // The account goes on as the raw value because it selects the payments; the name is only
    // shown, so its display text will do.
    d.DtAcc = m->rawValue(row, m->source().columnIndex(QString::fromLatin1(accColumn))).toString();
    d.DtAccName = m->displayText(row, m->source().columnIndex(QStringLiteral("Name")));
    d.ChrCode = app::ActiveCashierCode;
    d.ChCode = app::ActiveCashCode;
    d.ShiftID = 0;
    d.ChrName = cashierName(m_conn);
    d.KindVajh = kind;
    // Centres the dialog in the main area: 1000 wide and a dialog of 560 give (1000 - 560) / 2 =
    // 220. The absolute value keeps the position from going negative in a narrower area: 500 gives
    // 30, not -30.
    d.move(std::abs((app::MdiAreaWidth - d.width()) / 2),
           std::abs((app::MdiAreaHeight - d.height()) / 2));
    d.exec();
    activateWindow();
}

TFDetailVajh::TFDetailVajh(QWidget* owner, db::Connection& c, app::TReportSupport* reports)
    : QDialog(owner), m_conn(c), m_reports(reports)
{
    setObjectName(QStringLiteral("FDetailVajh"));
    setWindowTitle(QStringLiteral("وجوه دريافتي"));
    setLayoutDirection(Qt::RightToLeft);
    resize(560, 420);
    auto* lay = new QVBoxLayout(this);
    auto* labels = new QGridLayout;
    m_acc = new QLabel(this);
    m_cash = new QLabel(this);
    m_cashier = new QLabel(this);
    labels->addWidget(new QLabel(QStringLiteral("صندوق وجه :"), this), 0, 0);
    labels->addWidget(m_acc, 0, 1);
    labels->addWidget(new QLabel(QStringLiteral("ایستگاه فروش :"), this), 1, 0);
    labels->addWidget(m_cash, 1, 1);
    labels->addWidget(new QLabel(QStringLiteral("صندوقدار :"), this), 2, 0);
    labels->addWidget(m_cashier, 2, 1);
    lay->addLayout(labels);
    cxGrid1 = new tavrik::ui::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    lay->addWidget(cxGrid1, 1);
    auto* buttons = new QHBoxLayout;
    dxButton2 = new QPushButton(QStringLiteral("چاپ   Ctrl+P"), this);
    dxButton2->setObjectName(QStringLiteral("dxButton2"));
    dxButton1 = new QPushButton(QStringLiteral("بازگشت   Esc"), this);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    for (QPushButton* b : {dxButton2, dxButton1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    connect(dxButton2, &QPushButton::clicked, this, &TFDetailVajh::Print);
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(print, &QShortcut::activated, this, &TFDetailVajh::Print);
}

TFDetailVajh::~TFDetailVajh() = default;

// Both the list and the printout are built from this, so they cover the same payments as long as
// the public fields stay unchanged after the first show.
PaymentDetailSelection TFDetailVajh::selection() const
{
    PaymentDetailSelection s;
    s.kind = KindVajh;
    s.cashierCode = ChrCode;
    s.cashCode = ChCode;
    s.account = DtAcc;
    s.day = RepDate;
    s.shiftId = ShiftID;
    return s;
}

void TFDetailVajh::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The model doubles as the mark that the dialog was shown before. Fields changed after the
    // first show therefore do not reach the list or the labels.
    if (m_model)
        return;
    m_model = new tavrik::ui::PagedTableModel(m_conn, PaymentDetailList(selection()), this);
    m_model->goFirst();
    cxGrid1->setGridModel(m_model);
    m_acc->setText(DtAcc);
    m_cash->setText(ChCode);
    m_cashier->setText(ChrCode);
}

void TFDetailVajh::keyPressEvent(QKeyEvent* e)
{
    if (!PressFocusedButton(this, e))
        QDialog::keyPressEvent(e);
}

// The two names are passed beside the selection because they only label the printout; the
// selection itself carries codes.
void TFDetailVajh::Print()
{
    PrintPaymentDetail(m_conn, supportOf(m_reports), selection(), DtAccName, ChrName,
                       app::Opt.Co_HeaderV);
}

} // namespace tavrik::retail::ui
