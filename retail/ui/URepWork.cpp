/*
 * Shows the work reports of cashiers and stations: a window picks the cashier, station and dates,
 * lists the matching invoices, sums them in footer boxes, and prints them or opens a single
 * invoice. One class serves the four kinds; build() makes just the boxes a kind needs, and the
 * later methods read a null box pointer as "this kind has no such choice". Compute() validates the
 * boxes and freezes them in m_last, then run() fills the list and sums from m_last, and
 * runReturns() does so for returns in the cashier kind. SetPaidState() reruns the last computation
 * with another settlement filter, without reading the boxes again. Printing and opening an invoice
 * rely on the model that run() left in m_model.
 */
#include "retail/ui/URepWork.h"

#include "retail/ui/UFRetail_NE.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "retail/report/CounterReportsPrint.h"
#include "retail/ui/URep_RVajh.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::retail::ui {

// What each computation found; off unless QT_LOGGING_RULES turns it on.
Q_LOGGING_CATEGORY(lcReports, "tavrik.retail.reports", QtWarningMsg)

namespace {

// The result becomes the window's objectName, which run() and runReturns() also put in front of
// the key of the saved grid layouts. Changing a name here makes the grids look for their layout
// under another key.
const char* formName(WorkKind k)
{
    switch (k) {
    case WorkKind::Cashier:
        return "F_RepCashierWork";
    case WorkKind::Station:
        return "F_RepCashWork";
    case WorkKind::Range:
        return "FRep_FWork";
    case WorkKind::Daily:
        break;
    }
    return "FRep_FDaily";
}

// A typed date in Western digits (the cashier may type Persian or Arabic-Indic ones).
QString dateText(const QLineEdit* box)
{
    // A null box gives an empty string, so callers may pass E_TaDate in the kinds that have no end
    // date.
    return box ? tavrik::ui::text::westernDigits(box->text().trimmed()) : QString();
}

QString amount(Currency c)
{
    return MoneyTextRial(c);
}

} // namespace

// build() comes last because it reads m_kind to decide which boxes to make. The layout store has
// to exist before the first run(), which hands it to the grid.
TRepWorkWindow::TRepWorkWindow(QWidget* owner, db::Connection& c, WorkKind kind,
                               app::TReportSupport* reports)
    : QWidget(owner), m_conn(c), m_kind(kind), m_reports(reports)
{
    setObjectName(QString::fromLatin1(formName(kind)));
    setWindowTitle(WorkCaption(kind));
    setLayoutDirection(Qt::RightToLeft);
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    build();
}

TRepWorkWindow::~TRepWorkWindow()
{
    // The boxes' signals must not reach a window half gone.
    for (QComboBox* b : {L_Cashier, L_Cash})
        if (b)
            b->disconnect(this);
}

// Fixes the window to one cashier and station. Setting an index emits currentIndexChanged, so
// lookupChanged() runs during the preset: in a kind with both boxes the first one finds the other
// still empty and stops, and the second one starts the computation.
void TRepWorkWindow::presetSession(const QString& cashierCode, const QString& stationCode)
{
    const auto preset = [](QComboBox* box, const QString& code) {
        if (!box)
            return;
        // The code is looked for in the item data first. If it is not there it is tried as the
        // shown text, which on a box that is not editable selects an item only when the text
        // matches.
        const int i = box->findData(code);
        if (i >= 0)
            box->setCurrentIndex(i);
        else
            box->setCurrentText(code);
        box->setEnabled(false);
    };
    preset(L_Cashier, cashierCode);
    preset(L_Cash, stationCode);
}

// The report support given to the constructor wins; without one the data module's is used, so
// app::FDM1 must exist by the time of the first print.
app::TReportSupport& TRepWorkWindow::reports()
{
    return m_reports ? *m_reports : app::FDM1->Reports();
}

// Fills a box from the query: the trimmed shownColumn is the text and keyColumn the item data,
// which Compute() later reads as the code. The caller stores the returned box; the window owns it.
QComboBox* TRepWorkWindow::lookup(const char* name, const QString& sql, const QString& keyColumn,
                                  const QString& shownColumn)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(180);
    // A window made before the company-year module has opened shows empty lists.
    if (m_conn.isOpen()) {
        db::Query q(m_conn, sql);
        q.exec();
        while (q.next())
            box->addItem(q[shownColumn].toString().trimmed(), q[keyColumn].toString());
    }
    // Adding the first item makes Qt select it, so the choice is cleared here, and before the
    // connect so that clearing it does not call lookupChanged(). Index -1 is what validate() takes
    // as "nothing chosen".
    box->setCurrentIndex(-1);
    connect(box, &QComboBox::currentIndexChanged, this, &TRepWorkWindow::lookupChanged);
    return box;
}

// Makes a date box that starts on today's solar date. Enter in the start box of a range moves on
// to the end box; in the other cases it computes. An empty date leaves Enter without effect.
QLineEdit* TRepWorkWindow::dateBox(const char* name)
{
    auto* e = new tavrik::ui::MaskedDateEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(110);
    e->setText(DateTimeToSolarText(QDate::currentDate()));
    connect(e, &QLineEdit::returnPressed, this, [this, e] {
        if (dateText(e) == WorkTexts::EmptyDate)
            return;
        // E_date and E_TaDate are compared when the key is pressed, not when the box is made,
        // because build() assigns them only after this function has returned.
        if (e == E_date && E_TaDate)
            E_TaDate->setFocus();
        else
            Compute();
    });
    return e;
}

QLineEdit* TRepWorkWindow::footerBox(const char* name, const QString& caption, QWidget* parent,
                                     int row, int col)
{
    // The parent must already have a QGridLayout, since the cast does not check it. Each caption
    // and box pair takes two grid columns: col 3 puts the caption in column 6 and the box in
    // column 7.
    auto* grid = static_cast<QGridLayout*>(parent->layout());
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setText(amount(Currency()));
    grid->addWidget(new QLabel(caption, parent), row, col * 2);
    grid->addWidget(e, row, col * 2 + 1);
    return e;
}

void TRepWorkWindow::build()
{
    // lookupChanged() returns at once while this is set, so no computation can start from a window
    // whose boxes and grids are only partly made.
    m_building = true;
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The cashier kind has only the cashier box and the station kind only the station box; the
    // range and daily kinds have both. The pointer of a box that is not made stays null, and the
    // other methods test for that.
    if (m_kind != WorkKind::Station) {
        L_Cashier = lookup("L_Cashier",
                           QStringLiteral("SELECT Chr_Code, Chr_Name, Chr_Famil FROM Cashier "
                                          "ORDER BY Chr_Famil, Chr_Code"),
                           QStringLiteral("Chr_Code"), QStringLiteral("Chr_Famil"));
        top->addWidget(new QLabel(QStringLiteral("نام صندوقدار :")));
        top->addWidget(L_Cashier);
    }
    if (m_kind != WorkKind::Cashier) {
        L_Cash =
            lookup("L_Cash", QStringLiteral("SELECT Ch_Code, Ch_Name FROM Cash ORDER BY Ch_Code"),
                   QStringLiteral("Ch_Code"), QStringLiteral("Ch_Name"));
        top->addWidget(new QLabel(QStringLiteral("نـــام صندوق :")));
        top->addWidget(L_Cash);
    }
    // E_date is the start of a range or the single day of the other kinds. E_TaDate exists only
    // for a range.
    if (m_kind == WorkKind::Range) {
        E_date = dateBox("E_Azdate");
        E_TaDate = dateBox("E_TaDate");
        top->addWidget(new QLabel(QStringLiteral("از تاريخ :")));
        top->addWidget(E_date);
        top->addWidget(new QLabel(QStringLiteral("تا تاريخ :")));
        top->addWidget(E_TaDate);
    } else {
        E_date = dateBox("E_date");
        top->addWidget(new QLabel(QStringLiteral("گزارش كاركرد در تاريخ :")));
        top->addWidget(E_date);
    }
    top->addStretch();
    lay->addLayout(top);

    auto* paid = new QHBoxLayout;
    RB_All = new QRadioButton(QStringLiteral("تمام فاکتورها"), this);
    RB_All->setObjectName(QStringLiteral("RB_All"));
    RB_Paid = new QRadioButton(QStringLiteral("فاکتورهاي تسويه شده با صندوقدار"), this);
    RB_Paid->setObjectName(QStringLiteral("RB_Paid"));
    RB_NotPaid = new QRadioButton(QStringLiteral("فاکتورهاي تسويه نشده با صندوقدار"), this);
    RB_NotPaid->setObjectName(QStringLiteral("RB_NotPaid"));
    RB_All->setChecked(true);
    // The connections use clicked, which setChecked() does not emit. SetPaidState() can therefore
    // check the button itself without calling itself again.
    connect(RB_All, &QRadioButton::clicked, this, [this] { SetPaidState(PaidState::All); });
    connect(RB_Paid, &QRadioButton::clicked, this, [this] { SetPaidState(PaidState::Settled); });
    connect(RB_NotPaid, &QRadioButton::clicked, this,
            [this] { SetPaidState(PaidState::Unsettled); });
    paid->addWidget(RB_All);
    paid->addWidget(RB_Paid);
    paid->addWidget(RB_NotPaid);
    paid->addStretch();
    lay->addLayout(paid);

    cxGrid1 = new tavrik::ui::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    connect(cxGrid1, &tavrik::ui::GridView::rowActivated, this, &TRepWorkWindow::OpenInvoice);
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this, &TRepWorkWindow::OpenInvoice);

    auto* salesPage = new QWidget(this);
    auto* salesLay = new QVBoxLayout(salesPage);
    salesLay->setContentsMargins(0, 0, 0, 0);
    salesLay->addWidget(cxGrid1, 1);
    auto* footer = new QWidget(salesPage);
    // The grid layout is set before the first footerBox() call, which adds to the footer's
    // existing layout.
    footer->setLayout(new QGridLayout);
    E_SumNum = footerBox("E_SumNum", QStringLiteral("جمع اقلام :"), footer, 0, 0);
    // footerBox() starts every box with a zero amount of money; this one holds a count, so it gets
    // a plain 0.
    E_SumNum->setText(QStringLiteral("0"));
    E_SumPrice = footerBox("E_SumPrice", QStringLiteral("جمع مبلغ کالاها:"), footer, 0, 1);
    E_SumT = footerBox("E_SumT", QStringLiteral("جمع تخفيف :"), footer, 0, 2);
    E_TotPrice = footerBox("E_TotPrice",
                           m_kind == WorkKind::Range ? QStringLiteral("مبلغ کل فاکتورها :")
                                                     : QStringLiteral("جمع کل فاکتورها :"),
                           footer, 0, 3);
    E_Tax = footerBox("E_Tax", QStringLiteral("جمع ماليات :"), footer, 1, 0);
    E_TotEzafat = footerBox("E_TotEzafat", QStringLiteral("جمع اضافات :"), footer, 1, 1);
    E_TotKosorat = footerBox("E_TotKosorat", QStringLiteral("جمع کسورات :"), footer, 1, 2);
    salesLay->addWidget(footer);

    // Only the cashier kind puts the sales page in a tab beside a returns page. In the other kinds
    // Pages, cxGrid2 and the Ed_SumB boxes stay null, so code that uses them has to check the kind
    // first.
    if (m_kind == WorkKind::Cashier) {
        Pages = new QTabWidget(this);
        Pages->setObjectName(QStringLiteral("Pages"));
        Pages->addTab(salesPage, QStringLiteral("فروش"));
        auto* returnsPage = new QWidget(this);
        auto* rl = new QVBoxLayout(returnsPage);
        cxGrid2 = new tavrik::ui::GridView(returnsPage);
        cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
        // A return row opens the sales list's current invoice, as a row of the sales list does.
        connect(cxGrid2, &tavrik::ui::GridView::rowActivated, this, &TRepWorkWindow::OpenInvoice);
        rl->addWidget(cxGrid2, 1);
        auto* bf = new QWidget(returnsPage);
        bf->setLayout(new QGridLayout);
        Ed_SumBNum = footerBox("Ed_SumBNum", QStringLiteral("جمع اقلام :"), bf, 0, 0);
        Ed_SumBNum->setText(QStringLiteral("0"));
        Ed_SumBTax = footerBox("Ed_SumBTax", QStringLiteral("جمع ماليات :"), bf, 0, 1);
        Ed_SumBKala = footerBox("Ed_SumBKala", QStringLiteral("جمع مبلغ کالاها:"), bf, 0, 2);
        Ed_SumBFactor = footerBox("Ed_SumBFactor", QStringLiteral("جمع کل فاکتورها :"), bf, 0, 3);
        rl->addWidget(bf);
        Pages->addTab(returnsPage, QStringLiteral("برگشت از فروش"));
        Pages->setCurrentIndex(0);
        lay->addWidget(Pages, 1);
    } else {
        lay->addWidget(salesPage, 1);
    }

    auto* buttons = new QHBoxLayout;
    B_PISH_K = new QPushButton(QStringLiteral("محاسبه مقادیر  F5"), this);
    B_PISH_K->setObjectName(QStringLiteral("B_PISH_K"));
    connect(B_PISH_K, &QPushButton::clicked, this, &TRepWorkWindow::Compute);
    B_JAP_K = new QToolButton(this);
    B_JAP_K->setObjectName(QStringLiteral("B_JAP_K"));
    B_JAP_K->setText(QStringLiteral("چاپ گزارش   Ctrl+P"));
    B_JAP_K->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(B_JAP_K, &QToolButton::clicked, this, [this] { Print(0); });
    auto* menu = new QMenu(B_JAP_K);
    if (m_kind == WorkKind::Range) {
        menu->addAction(QStringLiteral("چاپ گزارش با جزئيات"), this, [this] { Print(2); });
        menu->addAction(QStringLiteral("چاپ گزارش همراه با ليست کالاها"), this,
                        [this] { Print(1); });
    }
    // The export entries are made in every kind, but choosing one only shows the NoAuthority
    // message.
    for (const char* item : {"Exel استخراج به فايل", "Html استخراج به فايل", "Text استخراج به فايل",
                             "Xml استخراج به فايل"})
        menu->addAction(QString::fromUtf8(item), this,
                        [] { ShowInfoMessage(CounterReportTexts::NoAuthority); });
    B_JAP_K->setMenu(menu);
    // With MenuButtonPopup a click on the button itself prints the plain report, and only its
    // arrow opens the menu.
    B_JAP_K->setPopupMode(QToolButton::MenuButtonPopup);
    B_CLOSE_K = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    B_CLOSE_K->setObjectName(QStringLiteral("B_CLOSE_K"));
    // When the window sits in an MDI frame the frame is closed; otherwise the window closes
    // itself.
    connect(B_CLOSE_K, &QPushButton::clicked, this, [this] {
        if (QWidget* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
            frame->close();
        else
            close();
    });
    buttons->addWidget(B_PISH_K);
    buttons->addWidget(B_JAP_K);
    if (m_kind == WorkKind::Daily) {
        B_Vajh = new QPushButton(QStringLiteral("مشاهده ليست وجوه دريافتي"), this);
        B_Vajh->setObjectName(QStringLiteral("B_Vajh"));
        connect(B_Vajh, &QPushButton::clicked, this, &TRepWorkWindow::ShowReceivedPayments);
        buttons->addWidget(B_Vajh);
    }
    buttons->addStretch();
    buttons->addWidget(B_CLOSE_K);
    lay->addLayout(buttons);

    const auto key = [this](QKeySequence k, auto f) {
        auto* s = new QShortcut(k, this);
        // The shortcut answers only while the focus is in this window or its children. With a
        // wider context, two report windows open in the same main window would both claim F5, and
        // Qt would treat the key as ambiguous.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, f);
    };
    key(QKeySequence(Qt::Key_F5), [this] { Compute(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Print(0); });
    // Escape goes through the button, so the MDI case is handled in one place.
    key(QKeySequence(Qt::Key_Escape), [this] { B_CLOSE_K->click(); });
    m_building = false;
}

void TRepWorkWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Once laid out at its shown size.
    QTimer::singleShot(0, this, [this] {
        // cxGrid2 is null outside the cashier kind, and a grid has no model before its first
        // computation; both are passed over.
        for (tavrik::ui::GridView* g : {cxGrid1, cxGrid2})
            if (g && g->gridModel())
                fitColumns(g, false);
    });
    // The first focus is set only once, so that showing the window again leaves the focus where
    // the user had it.
    if (m_shown)
        return;
    m_shown = true;
    QComboBox* first = L_Cashier ? L_Cashier : L_Cash;
    // After presetSession() the boxes are disabled and cannot take the focus, so the date box gets
    // it.
    if (first && first->isEnabled())
        first->setFocus();
    else if (E_date)
        E_date->setFocus();
}

void TRepWorkWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    for (tavrik::ui::GridView* g : {cxGrid1, cxGrid2})
        if (g && g->gridModel())
            fitColumns(g, false);
}

// A key that PressFocusedButton() reports as handled goes no further; the rest take the usual
// QWidget path.
void TRepWorkWindow::keyPressEvent(QKeyEvent* e)
{
    if (!PressFocusedButton(this, e))
        QWidget::keyPressEvent(e);
}

// Narrows the columns to the grid's width in three steps, each used only if the row is still too
// wide: slack of the other columns, then the Acc_Name column down to 90, then all columns in
// proportion. It never widens a column beyond its wanted width. Pass layoutRestored as true right
// after restoreLayout(), so that the restored widths become the new starting point.
void TRepWorkWindow::fitColumns(tavrik::ui::GridView* grid, bool layoutRestored)
{
    QHeaderView* h = grid->horizontalHeader();
    // The widths the layout asks for are kept, so that each fit starts from them.
    std::vector<int>& wanted = grid == cxGrid1 ? m_wanted1 : m_wanted2;
    // The widths are recorded only after a layout restore or when the column count has changed.
    // Recording them on each call would take an earlier narrowing as the wish, and columns could
    // not grow back when the window is enlarged.
    if (layoutRestored || int(wanted.size()) != h->count()) {
        wanted.assign(size_t(h->count()), 0);
        for (int i = 0; i < h->count(); ++i)
            wanted[size_t(i)] = h->sectionSize(i);
    }
    // A grid that is hidden, such as the one on the tab not showing, or not yet laid out has no
    // useful width; the fit then waits for a later call. The wanted widths have been recorded
    // above by then, so they are not lost.
    const int avail = grid->viewport()->width() - 2;
    if (!grid->isVisible() || avail < 200 || h->count() == 0)
        return;
    std::vector<int> w = wanted;
    int total = 0;
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i))
            total += w[size_t(i)];
    const int name = grid->gridModel()->source().columnIndex(QStringLiteral("Acc_Name"));
    // Too wide: the other columns give up what their header and values do not need first, so
    // that the buyer's name keeps its width.
    if (total > avail)
        for (int i = 0; i < h->count(); ++i) {
            if (i == name || h->isSectionHidden(i))
                continue;
            // The width needed is the larger of the header's and the values' hints plus 8. A
            // column wanted at 120 whose hints are 60 and 82 needs 90, so it gives up 30. A column
            // already narrower than its need stays as it is.
            const int need = std::max(h->sectionSizeHint(i),
                                      static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(i)) +
                             8;
            if (need < w[size_t(i)]) {
                total -= w[size_t(i)] - need;
                w[size_t(i)] = need;
            }
        }
    if (total > avail && name >= 0 && name < h->count() && !h->isSectionHidden(name)) {
        // The name column gives no more than the excess and does not go below 90. With total 660
        // and avail 600, a name of 200 gives min(60, 110) = 60 and becomes 140; a name of 120
        // gives only min(60, 30) = 30, leaving a total of 630 for the next step.
        const int give = std::min(total - avail, w[size_t(name)] - 90);
        if (give > 0) {
            w[size_t(name)] -= give;
            total -= give;
        }
    }
    // What is still too wide is scaled by avail / total: with 600 and 800 a column of 200 becomes
    // 150. The product is formed in 64 bits so that it cannot overflow an int. The floor of 40 can
    // leave the row slightly wider than the grid.
    if (total > avail)
        for (int i = 0; i < h->count(); ++i)
            w[size_t(i)] = std::max(40, int(qint64(w[size_t(i)]) * avail / total));
    // No sectionResized signal goes out while the fitted widths are set, so nothing connected to
    // the header reacts to each single step. The blocker restores the signals on return.
    const QSignalBlocker block(h);
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i) && h->sectionSize(i) != w[size_t(i)])
            h->resizeSection(i, w[size_t(i)]);
}

// Checks the boxes in the order cashier, station, dates and stops at the first one missing: it
// shows that box's message, moves the focus there and returns false. Boxes the kind does not have
// are skipped.
bool TRepWorkWindow::validate()
{
    const auto fail = [](QWidget* box, const QString& message) {
        ShowInfoMessage(message);
        if (box)
            box->setFocus();
        return false;
    };
    if (L_Cashier && L_Cashier->currentIndex() < 0)
        return fail(L_Cashier, WorkTexts::NoCashier);
    if (L_Cash && L_Cash->currentIndex() < 0)
        return fail(L_Cash, WorkTexts::NoCash);
    if (m_kind == WorkKind::Range) {
        if (!IsValidSolarDateText(dateText(E_date)))
            return fail(E_date, WorkTexts::NoStart);
        if (!IsValidSolarDateText(dateText(E_TaDate)))
            return fail(E_TaDate, WorkTexts::NoEnd);
    } else if (!IsValidSolarDateText(dateText(E_date))) {
        return fail(E_date, WorkTexts::NoDay);
    }
    return true;
}

// Called when a choice in either lookup changes. It stays silent while something is still missing,
// where Compute() would show a message through validate().
void TRepWorkWindow::lookupChanged()
{
    if (m_building)
        return;
    // Computes as soon as every box holds a value (the daily report so for today at once).
    for (QComboBox* b : {L_Cashier, L_Cash})
        if (b && b->currentIndex() < 0)
            return;
    for (QLineEdit* d : {E_date, E_TaDate})
        if (d && dateText(d) == WorkTexts::EmptyDate)
            return;
    // sender() tells a cashier choice from a station choice: after the cashier the focus goes on
    // to the station box, unless that box is locked.
    if (L_Cashier && L_Cash && sender() == L_Cashier && L_Cash->isEnabled())
        L_Cash->setFocus();
    Compute();
}

// Takes the boxes into a WorkSelection and keeps it in m_last, from which run(), runReturns() and
// Print() work. If validation fails, m_last and the results on show stay unchanged.
void TRepWorkWindow::Compute()
{
    if (!validate())
        return;
    WorkSelection s;
    s.kind = m_kind;
    // A kind without the box leaves its code empty.
    s.cashierCode = L_Cashier ? L_Cashier->currentData().toString() : QString();
    s.cashCode = L_Cash ? L_Cash->currentData().toString() : QString();
    s.from = SolarTextToDateTime(dateText(E_date));
    // Without an end box the period is a single day, so to equals from.
    s.to = E_TaDate ? SolarTextToDateTime(dateText(E_TaDate)) : s.from;
    s.paid = m_paid;
    m_last = s;
    run();
    if (m_kind == WorkKind::Cashier)
        runReturns();
}

// Rebuilds the sales list and its sums from m_last. SetPaidState() also calls it directly, so it
// must not depend on the boxes.
void TRepWorkWindow::run()
{
    // When the call comes from SetPaidState(), m_last still holds the earlier filter. It is
    // brought up to date first because the list, the sums and a later print all read m_last.
    m_last.paid = m_paid;
    auto* model = new tavrik::ui::PagedTableModel(m_conn, WorkList(m_last), this);
    // An empty fragment means no restriction, and the model then gets no condition. The condition
    // is set before goFirst() moves to the first page.
    const db::SqlFragment condition = PaidCondition(m_paid);
    if (!condition.text().isEmpty())
        model->setCondition(condition);
    model->goFirst();
    cxGrid1->setGridModel(model);
    // The key is made of the window's objectName and the grid's name, so each kind keeps a layout
    // of its own. The layout is restored after the model is set, when the grid has its columns,
    // and fitted after that.
    cxGrid1->setLayoutStorage(m_layouts.get(), objectName() + QStringLiteral("cxGrid1"));
    cxGrid1->restoreLayout();
    fitColumns(cxGrid1, true);
    // The old model is deleted only after the grid has taken the new one, so the grid never points
    // at a deleted model.
    delete m_model;
    m_model = model;
    m_sums = LoadWorkSums(m_conn, m_last);
    m_computed = true;
    E_SumNum->setText(QString::number(m_sums.num));
    E_SumPrice->setText(amount(m_sums.sump));
    E_SumT->setText(amount(m_sums.sumt));
    E_TotPrice->setText(amount(m_sums.totP));
    E_Tax->setText(amount(m_sums.sumTax));
    E_TotEzafat->setText(amount(m_sums.sumAf));
    E_TotKosorat->setText(amount(m_sums.sumKa));
    qCInfo(lcReports).noquote() << "work report" << objectName() << "invoices" << m_sums.num
                                << "total" << m_sums.totP.toString();
}

// Fills the returns page for the cashier and day in m_last. It needs cxGrid2 and the Ed_SumB
// boxes, so only the cashier kind may call it. The settlement filter plays no part here.
void TRepWorkWindow::runReturns()
{
    auto* model =
        new tavrik::ui::PagedTableModel(m_conn, ReturnsList(m_last.cashierCode, m_last.from), this);
    model->goFirst();
    cxGrid2->setGridModel(model);
    cxGrid2->setLayoutStorage(m_layouts.get(), objectName() + QStringLiteral("cxGrid2"));
    cxGrid2->restoreLayout();
    fitColumns(cxGrid2, true);
    delete m_returnsModel;
    m_returnsModel = model;
    m_returnSums = LoadReturnSums(m_conn, m_last.cashierCode, m_last.from);
    Ed_SumBNum->setText(QString::number(m_returnSums.num));
    Ed_SumBTax->setText(amount(m_returnSums.sumTax));
    Ed_SumBKala->setText(amount(m_returnSums.sumP));
    Ed_SumBFactor->setText(amount(m_returnSums.totPrice));
    qCInfo(lcReports).noquote() << "returns of" << m_last.cashierCode << m_returnSums.num << "total"
                                << m_returnSums.totPrice.toString();
}

// Stores the settlement filter and, once something has been computed, runs the sales list again
// with it. Before the first computation only the choice is kept, and Compute() picks it up from
// m_paid.
void TRepWorkWindow::SetPaidState(PaidState p)
{
    m_paid = p;
    (p == PaidState::All       ? RB_All
     : p == PaidState::Settled ? RB_Paid
                               : RB_NotPaid)
        ->setChecked(true);
    if (m_kind != WorkKind::Daily) {
        if (!validate())
            return;
        // On the returns tab the sales list is not rerun; the filter takes effect at the next
        // computation.
        if (m_kind == WorkKind::Cashier && Pages->currentIndex() == 1)
            return;
    }
    // The last computation's selection, not the boxes as they stand now.
    if (m_computed)
        run();
}

void TRepWorkWindow::Print(int printKind)
{
    // A report that was never computed counts as empty, just like one without rows.
    const bool empty = !m_model || m_model->rowCount() == 0;
    WorkPrintTexts t;
    t.cashName = L_Cash ? L_Cash->currentText() : QString();
    t.cashierName = L_Cashier ? L_Cashier->currentText() : QString();
    t.fromText = dateText(E_date);
    t.toText = dateText(E_TaDate);
    // Only the range kind has the detailed and goods list variants (2 and 1), so any other kind
    // always prints with 0.
    PrintWork(reports(), m_last, t, m_kind == WorkKind::Range ? printKind : 0, app::Opt.Co_HeaderV,
              empty);
}

// Opens the invoice of the sales list's current row in a retail window, by entering its number
// there as if it had been typed. Without a computed list or a current row it does nothing.
void TRepWorkWindow::OpenInvoice()
{
    if (!m_model)
        return;
    const QModelIndex current = cxGrid1->currentIndex();
    if (!current.isValid())
        return;
    const int col = m_model->source().columnIndex(QStringLiteral("R_Nu"));
    const QVariant nu = m_model->rawValue(current.row(), col);
    const QString appName =
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper();
    // The capability is asked for only when the executable's base name is TAVRIK; the name is put
    // in upper case first, so tavrik.exe matches too.
    if (appName == u"TAVRIK" && !app::HasCapability(12)) {
        ShowInfoMessage(WorkTexts::NoInvoiceView);
        return;
    }
    QWidget* w = app::CreateChildWindow(QStringLiteral("TFRetail_NE"), this, false);
    // Nothing here keeps the window after show(), so it deletes itself when closed. The Window
    // flag makes it a top-level window although it was created with this one as its parent.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    // Set before the number is entered, so that the setting is in place when the Enter below is
    // handled.
    if (auto* review = qobject_cast<TFRetail_NE*>(w))
        review->setAmongAll(m_kind != WorkKind::Daily);
    if (auto* number = w->findChild<QLineEdit*>(QStringLiteral("Edit1"))) {
        number->setText(nu.toString());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent() delivers the key at once and takes no ownership, so the event may live on
        // the stack, and the number has been handled before the window is shown.
        QCoreApplication::sendEvent(number, &enter);
    }
    if (m_kind != WorkKind::Daily && app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    w->show();
}

// Opens the list of received payments as a modal dialog, giving it the invoice total of the last
// computation and the day now in the date box. Only the daily kind has the button for it.
void TRepWorkWindow::ShowReceivedPayments()
{
    TFRep_RVajh dlg(this, m_conn, m_reports);
    dlg.Cx_TotPrice = m_sums.totP;
    dlg.E_date->setText(dateText(E_date));
    // Centres the dialog in the MDI area. For a dialog larger than the area abs() keeps the offset
    // from going negative: an area 800 wide and a dialog 1000 wide give 100, not -100.
    dlg.move(std::abs((app::MdiAreaWidth - dlg.width()) / 2),
             std::abs((app::MdiAreaHeight - dlg.height()) / 2));
    dlg.exec();
    // The keyboard comes back here, also where no window manager hands it on.
    window()->activateWindow();
}

} // namespace tavrik::retail::ui
