/*
 * Shows the stock of one warehouse in a paged grid, with the details of the current goods in three
 * small tables below it. The first show opens Panel3, where ChooseWarehouse takes the warehouse
 * and the all-or-in-stock choice and calls reload to build a new model. From then on a change of
 * the current row runs showLevels, and search, print and the kardex window work from that model
 * and the stored warehouse. TEST_MOD marks that the choices on the panel may differ from the list
 * shown, which Print settles before it prints.
 */
#include "retail/ui/UrepAnbar.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "retail/report/CounterReportsPrint.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::retail::ui {

Q_DECLARE_LOGGING_CATEGORY(lcReports)

namespace {

QTableWidget* level(QWidget* owner, const char* name, const QStringList& titles)
{
    auto* t = new QTableWidget(0, int(titles.size()), owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setMaximumHeight(120);
    return t;
}

// Writes the first `columns` of four cells per row, so `columns` may be 4 at most. The model table
// passes 3 and drops x.c. The table owns the items, and setItem deletes the one it replaces.
void fill(QTableWidget* t, const std::vector<TrackingRow>& rows, int columns)
{
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TrackingRow& x = rows[size_t(r)];
        const QString cells[] = {x.qty.toString(), x.a, x.b, x.c};
        for (int c = 0; c < columns; ++c)
            t->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

} // namespace

// `reports` may be null; Print and PrintChart then take the report support of app::FDM1 at the
// moment of the call. `c` is held by reference and must outlive the window.
TFRepAnbar::TFRepAnbar(QWidget* owner, db::Connection& c, app::TReportSupport* reports)
    : QWidget(owner), m_conn(c), m_reports(reports)
{
    setObjectName(QStringLiteral("FRepAnbar"));
    setWindowTitle(StockTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    // Made before any reload, which hands the raw pointer to the grid while this window keeps
    // ownership.
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    build();
}

// Defined here and not in the header, where GridLayoutStore is only declared: unique_ptr needs the
// complete type to delete it.
TFRepAnbar::~TFRepAnbar() = default;

void TFRepAnbar::build()
{
    auto* outer = new QVBoxLayout(this);
    // Holds everything except Panel3, which is a direct child of the window. Select_Anbar can so
    // disable the whole body and leave the panel usable.
    m_body = new QWidget(this);
    auto* lay = new QVBoxLayout(m_body);
    lay->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body);

    auto* head = new QHBoxLayout;
    Label2 = new QLabel(m_body);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(m_body);
    Label4->setObjectName(QStringLiteral("Label4"));
    for (QLabel* l : {Label2, Label4}) {
        l->setToolTip(QStringLiteral("F2 = انتخاب انبار"));
        l->setCursor(Qt::PointingHandCursor);
        // A QLabel has no double-click signal, so eventFilter catches the event for both labels.
        l->installEventFilter(this);
    }
    head->addWidget(new QLabel(QStringLiteral("کد انبار :"), m_body));
    head->addWidget(Label2);
    head->addWidget(new QLabel(QStringLiteral("نام انبار :"), m_body));
    head->addWidget(Label4);
    head->addStretch();
    head->addWidget(new QLabel(
        QStringLiteral("برای انتخاب یک انبار دیگر بر روی کد یا نام انبار قبلی دابل کلیک کنید."),
        m_body));
    lay->addLayout(head);
    lay->addWidget(
        new QLabel(QStringLiteral("Shift+F = جستجوي کالا      F2 = انتخاب انبار"), m_body));

    cxGrid1 = new tavrik::ui::GridView(m_body);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this, &TFRepAnbar::OpenKardex);
    lay->addWidget(cxGrid1, 1);
    auto* levels = new QHBoxLayout;
    ModelLevel = level(m_body, "ModelLevel",
                       {QStringLiteral("تعداد"), QStringLiteral("رنگ"), QStringLiteral("طرح")});
    ExpLevel = level(m_body, "ExpLevel",
                     {QStringLiteral("موجودي"), QStringLiteral("شماره بچ"),
                      QStringLiteral("تاريخ ميلادي"), QStringLiteral("تاريخ فارسي")});
    SerialLevel = level(m_body, "SerialLevel",
                        {QStringLiteral("موجودي"), QStringLiteral("تاريخ پايان گارانتي"),
                         QStringLiteral("تاريخ شروع گارانتي"), QStringLiteral("شماره سريال")});
    // Hidden until showLevels has a model to show details for.
    ModelLevel->hide();
    ExpLevel->hide();
    SerialLevel->hide();
    levels->addWidget(ModelLevel);
    levels->addWidget(ExpLevel);
    levels->addWidget(SerialLevel);
    lay->addLayout(levels);

    auto* buttons = new QHBoxLayout;
    dxButton3 = new QPushButton(QStringLiteral(" محاسبه مقادیر F5"), m_body);
    dxButton3->setObjectName(QStringLiteral("dxButton3"));
    BitBtn4 = new QToolButton(m_body);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setText(QStringLiteral("چاپ گزارش   Ctrl+P"));
    auto* menu = new QMenu(BitBtn4);
    const char* exports[] = {"Excel استخراج به فايل", "Html استخراج به فايل",
                             "Text استخراج به فايل", "Xml استخراج به فايل"};
    // `tag` is captured by value because the actions run long after the loop has ended; it follows
    // the order of `exports`.
    for (int tag = 0; tag < 4; ++tag)
        menu->addAction(QString::fromUtf8(exports[tag]), this, [this, tag] { Export(tag); });
    menu->addAction(QStringLiteral("شكل نموداري گزارش"), this, &TFRepAnbar::PrintChart)
        ->setObjectName(QStringLiteral("ChartAction"));
    BitBtn4->setMenu(menu);
    BitBtn4->setPopupMode(QToolButton::MenuButtonPopup);
    BitBtn4->setToolTip(QStringLiteral("Alt+↓"));
    BitBtn5 = new QPushButton(QStringLiteral("بازگشت  Esc"), m_body);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    connect(dxButton3, &QPushButton::clicked, this, &TFRepAnbar::Recompute);
    connect(BitBtn4, &QToolButton::clicked, this, &TFRepAnbar::Print);
    // Inside an MDI area the parent is the subwindow frame, and that is what has to close;
    // elsewhere the widget closes itself.
    connect(BitBtn5, &QPushButton::clicked, this, [this] {
        if (QWidget* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
            frame->close();
        else
            close();
    });
    buttons->addWidget(dxButton3);
    buttons->addWidget(BitBtn4);
    buttons->addStretch();
    buttons->addWidget(BitBtn5);
    lay->addLayout(buttons);

    // The warehouse panel over the list.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::Box);
    Panel3->setAutoFillBackground(true);
    auto* p = new QVBoxLayout(Panel3);
    p->addWidget(new QLabel(QStringLiteral("انتخاب انبار"), Panel3));
    AnbarList = new QTableWidget(0, 2, Panel3);
    AnbarList->setObjectName(QStringLiteral("AnbarList"));
    AnbarList->setHorizontalHeaderLabels({QStringLiteral("کد انبار"), QStringLiteral("نام انبار")});
    AnbarList->setSelectionBehavior(QAbstractItemView::SelectRows);
    AnbarList->setSelectionMode(QAbstractItemView::SingleSelection);
    AnbarList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AnbarList->verticalHeader()->hide();
    AnbarList->horizontalHeader()->setStretchLastSection(true);
    AnbarList->installEventFilter(this);
    connect(AnbarList, &QTableWidget::cellDoubleClicked, this, &TFRepAnbar::ChooseWarehouse);
    p->addWidget(AnbarList);
    auto* choice = new QGroupBox(QStringLiteral("  نحوه گزارش گيري  "), Panel3);
    auto* cl = new QVBoxLayout(choice);
    RB_AllKala = new QRadioButton(QStringLiteral("تمام کالاها"), choice);
    RB_AllKala->setObjectName(QStringLiteral("RB_AllKala"));
    RB_Mojodi = new QRadioButton(QStringLiteral("فقط کالاهايي که موجودي دارند"), choice);
    RB_Mojodi->setObjectName(QStringLiteral("RB_Mojodi"));
    RB_AllKala->setChecked(true);
    // Connected after the initial setChecked, so building the window does not set TEST_MOD. The
    // two buttons exclude each other, so this one signal reports a change in either direction.
    connect(RB_AllKala, &QRadioButton::toggled, this, [this] { TEST_MOD = true; });
    cl->addWidget(RB_AllKala);
    cl->addWidget(RB_Mojodi);
    p->addWidget(choice);
    auto* pb = new QHBoxLayout;
    dxButton2 = new QPushButton(QStringLiteral("انتخاب"), Panel3);
    dxButton2->setObjectName(QStringLiteral("dxButton2"));
    dxButton1 = new QPushButton(QStringLiteral("بازگشت"), Panel3);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    connect(dxButton2, &QPushButton::clicked, this, &TFRepAnbar::ChooseWarehouse);
    connect(dxButton1, &QPushButton::clicked, this, &TFRepAnbar::ClosePanel);
    pb->addWidget(dxButton2);
    pb->addWidget(dxButton1);
    p->addLayout(pb);
    Panel3->resize(420, 360);
    Panel3->hide();

    // Binds a key to the window and its children. The shortcuts belong to the window and not to
    // m_body, so they still work while the panel has the body disabled.
    const auto key = [this](QKeySequence k, auto f) {
        auto* s = new QShortcut(k, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, f);
    };
    // Escape closes one layer at a time: the panel first, the window on the next press. The click
    // on BitBtn5 has an effect because ClosePanel has enabled m_body again by then.
    key(QKeySequence(Qt::Key_Escape), [this] {
        if (Panel3->isVisible())
            ClosePanel();
        else
            BitBtn5->click();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Print(); });
    key(QKeySequence(Qt::Key_F5), [this] { Recompute(); });
    key(QKeySequence(Qt::Key_F2), [this] { Select_Anbar(); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F), [this] { AskSearch(); });
    key(QKeySequence(Qt::Key_F6), [this] { SearchNext(); });
    // The print button's menu (the exports and the chart) by keyboard, as a drop-down opens.
    for (const QKeySequence& k : {QKeySequence(Qt::ALT | Qt::Key_Down), QKeySequence(Qt::Key_Menu),
                                  QKeySequence(Qt::SHIFT | Qt::Key_F10)})
        key(k, [this] {
            // The button is disabled along with m_body while the warehouse panel is open, and its
            // menu must then stay shut too.
            if (BitBtn4->isEnabled())
                BitBtn4->showMenu();
        });
}

void TFRepAnbar::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show asks for a warehouse; hiding and showing the window again keeps the list
    // as it was.
    if (m_shown)
        return;
    m_shown = true;
    Select_Anbar();
}

void TFRepAnbar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    centrePanel();
}

// Panel3 is in no layout, so its place is worked out by hand on each resize and each opening. The
// lower bound of 0 keeps its top corner in view in a small window: at a width of 400 the 420 wide
// panel would start at -10 and is put at 0.
void TFRepAnbar::centrePanel()
{
    Panel3->move(std::max(0, (width() - Panel3->width()) / 2),
                 std::max(0, (height() - Panel3->height()) / 2));
}

bool TFRepAnbar::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Label2 || watched == Label4) && event->type() == QEvent::MouseButtonDblClick) {
        Select_Anbar();
        return true;
    }
    // Enter on the list does the same as the choose button; returning true keeps the table from
    // handling the key as well.
    if (watched == AnbarList && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ChooseWarehouse();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the warehouse panel with a freshly read list. The stored warehouse and the grid stay
// untouched until ChooseWarehouse runs, so ClosePanel alone works as a cancel.
void TFRepAnbar::Select_Anbar()
{
    // Stays true if the panel is closed without a choice, which makes the next Print reload the
    // list.
    TEST_MOD = true;
    db::Query q(m_conn, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId ORDER BY A_Code"));
    q.exec();
    AnbarList->setRowCount(0);
    while (q.next()) {
        const int r = AnbarList->rowCount();
        AnbarList->insertRow(r);
        AnbarList->setItem(r, 0, new QTableWidgetItem(q.at(0).toString()));
        AnbarList->setItem(r, 1, new QTableWidgetItem(q.at(1).toString()));
    }
    if (AnbarList->rowCount() > 0)
        AnbarList->selectRow(0);
    centrePanel();
    Panel3->show();
    Panel3->raise();
    // Keeps the grid and buttons behind the panel out of reach; ClosePanel must run to enable them
    // again.
    m_body->setEnabled(false);
    // Each opening starts from all goods, whatever was chosen the last time.
    RB_AllKala->setChecked(true);
    AnbarList->setFocus();
}

// Takes the highlighted warehouse and the goods choice over into the members, rebuilds the list
// from them and closes the panel. Print calls it too when the panel is still open.
void TFRepAnbar::ChooseWarehouse()
{
    if (AnbarList->rowCount() == 0) {
        ShowInfoMessage(StockTexts::NoWarehouses);
        return;
    }
    // currentRow is -1 when no row is current, and the first warehouse is taken then. Both cells
    // exist, since Select_Anbar fills them for each row it inserts.
    const int row = std::max(0, AnbarList->currentRow());
    m_warehouse = AnbarList->item(row, 0)->text();
    m_warehouseName = AnbarList->item(row, 1)->text();
    m_onlyInStock = RB_Mojodi->isChecked();
    Label2->setText(m_warehouse);
    Label4->setText(m_warehouseName);
    // The members above must be set by now, because reload builds its source from them.
    reload();
    TEST_MOD = false;
    ClosePanel();
    cxGrid1->setFocus();
}

void TFRepAnbar::ClosePanel()
{
    Panel3->lower();
    Panel3->hide();
    // Has to come before setFocus, as a disabled parent would keep the grid from taking the focus.
    m_body->setEnabled(true);
    cxGrid1->setFocus();
}

// Builds a new source and model for m_warehouse and m_onlyInStock and swaps it into the grid. The
// order matters: the grid gets the new model before the old one is deleted, and m_model points to
// the new one before a row change can reach showLevels.
void TFRepAnbar::reload()
{
    tavrik::ui::GridSource s = WarehouseStockList(m_warehouse, m_onlyInStock);
    // The two price columns show only for users with this right. Visibility is set on the source
    // before the model is made from it.
    const bool prices = app::UserAccess.DeSodereSanad;
    for (tavrik::ui::GridColumn& c : s.columns) {
        if (c.name == u"L_P_Forosh" || c.name == u"L_P_Kharid")
            c.visible = prices;
        if (c.name == u"NuBox")
            c.visible = app::Opt.P_WithR2;
    }
    auto* model = new tavrik::ui::PagedTableModel(m_conn, s, this);
    model->setSort(s.columnIndex(QStringLiteral("K_Name1")), Qt::AscendingOrder);
    cxGrid1->setGridModel(model);
    // The key joins the window's object name and the grid's, giving "FRepAnbarcxGrid1"; changing
    // either name would part users from their stored layout.
    cxGrid1->setLayoutStorage(m_layouts.get(), objectName() + QStringLiteral("cxGrid1"));
    cxGrid1->restoreLayout();
    // Safe to be null on the first load, when delete does nothing. On later loads the grid has
    // already let go of this model.
    delete m_model;
    m_model = model;
    // A view gets a new selection model with each new model, so the connection has to be made
    // again after every swap.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFRepAnbar::showLevels);
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, s.columnIndex(QStringLiteral("K_Name1"))));
    // Called directly as well, because an empty list sets no current row and the tables below
    // would keep the previous goods' details.
    showLevels();
    qCInfo(lcReports).noquote() << "stock of" << m_warehouse << "goods"
                                << m_model->countRows().rows;
}

// Reads K_Code from the model by the current row, whichever column the cursor is in. The result is
// empty when there is no model or no current row, which callers take as no goods.
QString TFRepAnbar::currentGoods() const
{
    if (!m_model || !cxGrid1->currentIndex().isValid())
        return QString();
    return m_model
        ->rawValue(cxGrid1->currentIndex().row(),
                   m_model->source().columnIndex(QStringLiteral("K_Code")))
        .toString();
}

// Refills the three detail tables for the current goods in the current warehouse. It runs on each
// row change, after a reload and after Recompute.
void TFRepAnbar::showLevels()
{
    const QString goods = currentGoods();
    const auto models = ModelRows(m_conn, m_warehouse, goods);
    fill(ModelLevel, models, 3);
    // The models table appears only for goods that have such rows; the other two stay visible,
    // even empty, once a model exists.
    ModelLevel->setVisible(!models.empty());
    fill(ExpLevel, ExpiryRows(m_conn, m_warehouse, goods), 4);
    fill(SerialLevel, SerialRows(m_conn, m_warehouse, goods), 4);
    ExpLevel->setVisible(m_model != nullptr);
    SerialLevel->setVisible(m_model != nullptr);
}

// Refreshes the existing model, so the warehouse and the goods filter stay as last chosen and no
// new model is made.
void TFRepAnbar::Recompute()
{
    if (m_warehouse.isEmpty()) {
        ShowInfoMessage(StockTexts::ChooseWarehouse);
        Select_Anbar();
        return;
    }
    // m_model is set here: the warehouse code is stored only by ChooseWarehouse, which goes on to
    // reload.
    m_model->refresh();
    // Refreshing the list need not change the current row, so the details are read again
    // explicitly.
    showLevels();
}

// Brings the list in line with the panel's choices before printing. With the panel open the
// highlighted warehouse is chosen as if by its button. With the panel closed but TEST_MOD set, for
// example after opening and cancelling it, the current warehouse is reloaded with the goods choice
// now checked.
void TFRepAnbar::Print()
{
    if (TEST_MOD && Panel3->isVisible())
        ChooseWarehouse();
    else if (TEST_MOD && !m_warehouse.isEmpty()) {
        m_onlyInStock = RB_Mojodi->isChecked();
        reload();
    }
    TEST_MOD = false;
    if (!m_model || m_model->rowCount() == 0) {
        ShowInfoMessage(CounterReportTexts::NothingToPrint);
        return;
    }
    // The report gets the warehouse and filter, not the grid's rows, so m_onlyInStock must match
    // the list by now. The `false` asks for the list; PrintChart passes true for the chart.
    PrintWarehouseStock(m_reports ? *m_reports : app::FDM1->Reports(), m_warehouse, m_warehouseName,
                        m_onlyInStock, false, app::Opt.Co_HeaderV);
}

void TFRepAnbar::PrintChart()
{
    PrintWarehouseStock(m_reports ? *m_reports : app::FDM1->Reports(), m_warehouse, m_warehouseName,
                        m_onlyInStock, true, app::Opt.Co_HeaderV);
}

void TFRepAnbar::Export(int)
{
    // The export right is a bit of the user's extra rights, which no login of the counter
    // grants.
    ShowInfoMessage(CounterReportTexts::NoAuthority);
}

void TFRepAnbar::AskSearch()
{
    QString text;
    // If the box returns false, FindKCode keeps the earlier text and F6 still searches for it.
    if (!InputTextBox(DialogFont{Label2->font().family(), Label2->font().pointSize()},
                      StockTexts::SearchTitle, StockTexts::SearchPrompt, QString(), text))
        return;
    FindKCode = text;
    NewSearch = true;
    SearchNext();
    NewSearch = true;
}

// Walks the model's rows in order and moves the grid to the first name that contains FindKCode,
// ignoring case. With NewSearch the walk tests from the first row; otherwise it starts testing
// after the current goods.
void TFRepAnbar::SearchNext()
{
    if (FindKCode.isEmpty())
        return;
    if (!m_model || m_model->rowCount() == 0) {
        ShowInfoMessage(StockTexts::NothingToSearch);
        return;
    }
    const int nameCol = m_model->source().columnIndex(QStringLiteral("K_Name1"));
    const int codeCol = m_model->source().columnIndex(QStringLiteral("K_Code"));
    const QString current = NewSearch ? QString() : currentGoods();
    // True at once when there is no goods to skip. Otherwise rows are passed over up to and
    // including the current one: with A, B, C and B current, testing starts at C, so the same hit
    // is not found twice.
    bool passed = current.isEmpty();
    QString found;
    m_model->forEachRow([&](const QList<QVariant>& row) {
        const QString code = row[codeCol].toString();
        if (!passed) {
            passed = code == current;
            return true;
        }
        if (row[nameCol].toString().contains(FindKCode, Qt::CaseInsensitive)) {
            found = code;
            // Returning false ends the walk at the first hit; true asks for the next row.
            return false;
        }
        return true;
    });
    if (found.isEmpty()) {
        ShowInfoMessage(NewSearch ? StockTexts::NotFound : StockTexts::NoMore);
        // After a miss the next F6 begins at the top again.
        NewSearch = true;
        return;
    }
    cxGrid1->locate(codeCol, found);
    cxGrid1->setFocus();
    NewSearch = false;
}

// Opens the kardex of the current goods for the last three months in a window of its own. An empty
// list is ignored silently; a user without the right gets a message.
void TFRepAnbar::OpenKardex()
{
    const QString goods = currentGoods();
    if (goods.isEmpty())
        return;
    if (!app::UserAccess.FR_KardexKala) {
        ShowInfoMessage(StockTexts::NoAccess);
        return;
    }
    // Stays empty when the goods has no shelf in this warehouse. The inner block ends the query
    // before the new window is created.
    QString shelf;
    {
        db::Query q(m_conn, QStringLiteral("SELECT P.AP_Name FROM AnbarPart P JOIN Inventory I ON "
                                           "I.AP_ID = P.AP_ID WHERE I.A_Code = :A AND I.K_Code = "
                                           ":K"));
        q.bind(QStringLiteral("A"), m_warehouse).bind(QStringLiteral("K"), goods);
        if (q.first())
            shelf = q.at(0).toString();
    }
    const QDate today = QDate::currentDate();
    app::KardexArgs args;
    args.toDate = DateTimeToSolarText(today);
    // The months are counted on QDate's Gregorian calendar and the result is then written as solar
    // text. addMonths falls back to the last day of a shorter month: 31 May gives 28 or 29
    // February.
    args.fromDate = DateTimeToSolarText(today.addMonths(-3));
    args.warehouseCode = m_warehouse;
    args.warehouseName = m_warehouseName;
    args.goodsCode = goods;
    args.shelf = shelf;
    QWidget* w =
        app::CreateChildWindow(QStringLiteral("TFRepKardexKala"), app::MainForm, false, args);
    // No pointer to the window is kept, so it has to free itself when closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Changing window flags hides a widget, so show must come after this.
    w->setWindowFlag(Qt::Window);
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    w->show();
}

} // namespace tavrik::retail::ui
