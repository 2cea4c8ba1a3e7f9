/*
 * Shows one person's account statement for a date range, with tabs for totals, commitments,
 * returned cheques, reconciliation and the guarantor. SelectGuys shows the party panel,
 * dxButton6Click copies the chosen party into the header and opens the options, and dxButton4Click
 * checks the dates and calls CreateStatement. Later steps read the party from Label2 and the range
 * from AzLb and TaLb, so these labels are state as well as display. m_active is the connection the
 * statement is read from, possibly an earlier year's; saving marks, opening documents and changing
 * commitments first require activeYear(). Changed marks set m_marksChanged, for which askSaveMarks
 * offers a save.
 */
#include "persons/ui/URepSoratHesabGugs.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/ListExport.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/Teardown.h"
#include "common/ui/WidgetFactory.h"
#include "persons/GuyList.h"
#include "persons/GuyRecord.h"
#include "persons/sms/SmsMessaging.h"
#include "persons/ui/StatementModel.h"
#include "persons/ui/StatementPrint.h"
#include "persons/ui/UFutureCommiment_NE.h"
#include "platform/db/DbError.h"
#include "platform/report/TableExport.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/widgets/Balloon.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "platform/ui/widgets/ViewLayout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::persons::ui {

using tavrik::ui::MakeButton;
using tavrik::ui::MakeMoneyBox;
using tavrik::ui::MakeShownBox;
using tavrik::ui::MakeTextBox;

namespace {
Q_LOGGING_CATEGORY(lcStatement, "tavrik.persons.statement", QtInfoMsg)

const QString kSource = QStringLiteral("FRepSoratHesabGugs");

QLineEdit* shown(QWidget* p, const char* name)
{
    return MakeShownBox(p, name);
}

// The id is what the handlers read back through checkedId(), and some ids go straight into the
// statement or party filter. It has to keep its meaning even if the buttons are shown in another
// order.
QRadioButton* radio(QButtonGroup* g, QWidget* p, const QString& text, int id)
{
    auto* b = new QRadioButton(text, p);
    g->addButton(b, id);
    return b;
}

// The table takes ownership of the item and deletes the one that was in the cell before. The
// editable flag is removed, so the cell's text cannot be typed over.
void setCell(QTableWidget* t, int row, int col, const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    t->setItem(row, col, it);
}

// The editor window of a class that is open, wherever it was opened: in the main window's
// frame or on its own.
QWidget* openWindowNamed(const QString& name)
{
    // The main window is asked first, because a window inside its frame is not a top-level widget.
    // Among the top-level ones a hidden window with the same name does not count as open.
    if (app::MainForm)
        if (QWidget* w = app::MainForm->findChildWindow(name))
            return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Whether an open editor holds a working copy that closing it would throw away.
bool holdsUnsavedWork(QWidget* w)
{
    // Text in either label counts as work in progress. The search goes through all descendants,
    // and an editor that has neither label is taken to hold nothing.
    for (const char* label : {"L_TmpId", "Label4"})
        if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(label)))
            if (!l->text().trimmed().isEmpty())
                return true;
    return false;
}

} // namespace

// Builds the header, the grid, the tabs and the two panels first, then fills the years and the
// default range, which need the option controls to exist. The statement itself is not built here;
// that waits until a party and a range are accepted.
TFRepSoratHesabGugs::TFRepSoratHesabGugs(QWidget* owner, db::Connection& year,
                                         db::Connection* master)
    : QWidget(owner), m_year(year), m_master(master), m_active(&year)
{
    setObjectName(kSource);
    setWindowTitle(StatementTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    // A master connection that is passed in wins over the one of FDM0. With neither, m_master
    // stays null and LoadFiscalYears reads no years.
    if (!m_master && app::FDM0)
        m_master = &app::FDM0->MDB_Connection;

    auto* outer = new QVBoxLayout(this);
    // Holds everything except the party and option panels, which are children of the window
    // itself. setWorkEnabled can therefore disable the work area while a panel over it stays
    // usable.
    m_work = new QWidget(this);
    outer->addWidget(m_work);
    auto* v = new QVBoxLayout(m_work);
    v->setContentsMargins(4, 4, 4, 4);
    // Needs the layout of m_work to be in place, because buildHeader adds its rows to
    // host->layout().
    buildHeader(m_work);

    m_model = new StatementModel(this);
    View1 = new QTableView(m_work);
    View1->setObjectName(QStringLiteral("View1"));
    View1->setModel(m_model);
    View1->setSelectionBehavior(QAbstractItemView::SelectRows);
    View1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    View1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A grid row number is used directly as an index into the statement's rows by the sums, the
    // filter, the drill-down and the saving of marks. Sorting in the view is therefore kept off.
    View1->setSortingEnabled(false);
    View1->verticalHeader()->setDefaultSectionSize(22);
    View1->verticalHeader()->hide();
    View1->horizontalHeader()->setSectionsMovable(false);
    // Stays hidden until the user has the reconciliation right, or ticks cxCheckBox1 and passes
    // its check. Space in the grid also changes a mark only while this column is visible.
    View1->setColumnHidden(StatementModel::ColCheck, true);
    for (int c :
         {StatementModel::ColRefShDate, StatementModel::ColRefNote, StatementModel::ColRefNu})
        View1->setColumnHidden(c, true);
    View1->setColumnWidth(StatementModel::ColNote, 260);
    View1->setColumnWidth(StatementModel::ColMandeh, 110);
    View1->setColumnWidth(StatementModel::ColBedeh, 110);
    View1->setColumnWidth(StatementModel::ColBestan, 110);
    View1->setColumnWidth(StatementModel::ColDate, 80);
    View1->setColumnWidth(StatementModel::ColTashkis, 58);
    for (int c = StatementModel::ColMNum; c < StatementModel::ColumnCount; ++c)
        View1->setColumnWidth(c, 70);
    View1->installEventFilter(this);
    connect(View1, &QTableView::doubleClicked, this, [this] { ViewCell(); });
    // The connection must come after setModel, which gives the view a new selection model; one
    // made earlier would hang on the old one.
    connect(View1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SumSelectedRows(); });
    connect(m_model, &StatementModel::markChanged, this, [this] { m_marksChanged = true; });
    FilterRow = new QLineEdit(m_work);
    FilterRow->setObjectName(QStringLiteral("FilterRow"));
    FilterRow->setPlaceholderText(QStringLiteral("فيلتر شرح، تاريخ و شرح فاكتور مرجع"));
    connect(FilterRow, &QLineEdit::textChanged, this, [this] { applyFilterRow(); });
    v->addWidget(FilterRow);
    v->addWidget(View1, 1);
    v->addWidget(buildTabs());

    buildPartyPanel();
    buildOptionsPanel();

    // Saved layouts (visibility, width and order of the columns) of both grids; the check
    // column follows the reconciliation right alone.
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    QStringList names;
    for (int c = 0; c < StatementModel::ColumnCount; ++c)
        names << StatementModel::columnName(c);
    m_gridLayout =
        new tavrik::ui::ViewLayout(View1, names, m_layouts.get(), objectName() + u"cxGrid1");
    m_gridLayout->setFixedColumns({StatementModel::ColCheck});
    m_partyLayout = new tavrik::ui::ViewLayout(Grid1,
                                               {QStringLiteral("Addr"), QStringLiteral("mobile"),
                                                QStringLiteral("GyuKind"), QStringLiteral("G_Name"),
                                                QStringLiteral("Guy_Code")},
                                               m_layouts.get(), objectName() + u"cxGrid2");

    // Keys of the window, wherever its focus is.
    const auto key = [this](QKeySequence k, std::function<void()> f) {
        auto* s = new QShortcut(k, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(f));
    };
    key(Qt::Key_F2, [this] { SelectGuys(); });
    // The shortcuts belong to the window, not to m_work, so disabling the work area does not stop
    // them. F5 has to test for open panels itself.
    key(Qt::Key_F5, [this] {
        if (!PGuys->isVisible() && !PSearchOption->isVisible())
            dxButton1Click();
    });
    // With the party panel open Escape only leaves that panel; in any other state, the option
    // panel included, it closes the window.
    key(Qt::Key_Escape, [this] {
        if (PGuys->isVisible())
            dxButton5Click();
        else
            close();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { B_JAP_K->click(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_F7), [this] { CalcRasOfSelectedRows(0); });
    key(QKeySequence(Qt::CTRL | Qt::Key_F8), [this] { CalcRasOfSelectedRows(1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_F10), [this] { ShowGuySummary(); });
    // The person's note by the keyboard, as the name's double click shows it.
    key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        if (!DescGuy.trimmed().isEmpty() && !PGuys->isVisible() && !PSearchOption->isVisible())
            showNote();
    });
    // Index i is both the tab and the offset from Key_1, so Ctrl+1 opens tab 0 and Ctrl+5 tab 4.
    // Tab 3, the reconciliation, is reached only while it is visible.
    for (int i = 0; i < 5; ++i)
        key(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), [this, i] {
            if (i == 3 && !cxPageControl1->isTabVisible(3))
                return;
            cxPageControl1->setCurrentIndex(i);
        });

    // Creation.
    LoadFiscalYears();
    const QDate today = QDate::currentDate();
    // The option "BY" starts the range at the beginning of the fiscal year; any other value starts
    // it RepFinance_DayAgo days before today, so 30 gives the date thirty days back. If the
    // resulting date is invalid, today is used.
    const QDate start = app::Opt.RepFinance_BdateKind.trimmed() == u"BY"
                            ? app::YearBeginDate.date()
                            : today.addDays(-app::Opt.RepFinance_DayAgo);
    AzEdit->setText(DateTimeToSolarText(start.isValid() ? start : today));
    TaEdit->setText(
        DateTimeToSolarText(app::YearEndDate.isValid() ? app::YearEndDate.date() : today));
    const bool fax = app::Installation.BusinessKind >= 1;
    N2->setVisible(fax);
    // setChecked does not emit clicked, so the handler of cxCheckBox1 does not run here. Showing
    // the column and enabling PConfilit have to be done by hand.
    if (app::UserAccess.F_VerifyHesab) {
        cxCheckBox1->setChecked(true);
        View1->setColumnHidden(StatementModel::ColCheck, false);
        PConfilit->setEnabled(true);
    }
    if (FaxCommand().isEmpty())
        N2->setText(N2->text() + QStringLiteral(" (") + StatementTexts::NoFaxCommand +
                    QStringLiteral(")"));
    // PSearchOption is hidden but PGuys is not, so the party panel appears together with the
    // window and the work area stays disabled behind it until a panel is left.
    setWorkEnabled(false);
    PSearchOption->hide();
}

TFRepSoratHesabGugs::~TFRepSoratHesabGugs()
{
    // The child widgets are destroyed by the QWidget base after this class's own members are gone.
    // A signal from one of them at that stage would run a lambda that uses destroyed members, so
    // the connections go first.
    tavrik::ui::DisconnectChildrenFrom(this);
    // The statement's rows go before the grid and its model, the window's children.
    m_model->showRows(nullptr);
}

// Creates the party and range labels, the compute and print buttons with their menu, and the line
// of key hints, and adds them to the top of the host's layout.
void TFRepSoratHesabGugs::buildHeader(QWidget* host)
{
    auto* head = new QFrame(host);
    head->setObjectName(QStringLiteral("PHeader"));
    head->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(head);
    const auto label = [head](const char* name, int minWidth = 0) {
        auto* l = new QLabel(head);
        l->setObjectName(QString::fromLatin1(name));
        if (minWidth)
            l->setMinimumWidth(minWidth);
        return l;
    };
    Label2 = label("Label2", 60);
    Label4 = label("Label4", 160);
    Label4->setAutoFillBackground(true);
    Label16 = label("Label16", 90);
    cxLabel1 = label("cxLabel1", 90);
    Label20 = label("Label20", 120);
    AzLb = label("AzLb", 80);
    TaLb = label("TaLb", 80);
    // QLabel has no double-click signal, so the filter supplies it: the two dates open the
    // options, the name shows the note, and the code, the two telephone labels and the address
    // open the party list.
    for (QLabel* l : {Label2, Label4, Label16, cxLabel1, Label20, AzLb, TaLb})
        l->installEventFilter(this);
    g->addWidget(new QLabel(QStringLiteral("کد :"), head), 0, 0);
    g->addWidget(Label2, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("نام :"), head), 0, 2);
    g->addWidget(Label4, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("تلفن :"), head), 0, 4);
    g->addWidget(Label16, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("همراه :"), head), 0, 6);
    g->addWidget(cxLabel1, 0, 7);
    g->addWidget(new QLabel(QStringLiteral("آدرس :"), head), 1, 0);
    g->addWidget(Label20, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("از تاريخ :"), head), 1, 4);
    g->addWidget(AzLb, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("تا تاريخ :"), head), 1, 6);
    g->addWidget(TaLb, 1, 7);
    g->setColumnStretch(3, 1);

    auto* bar = new QHBoxLayout;
    dxButton1 = MakeButton(host, "dxButton1", QStringLiteral("محاسبه مقادیر F5"));
    connect(dxButton1, &QPushButton::clicked, this, [this] { dxButton1Click(); });
    B_JAP_K = new QToolButton(host);
    B_JAP_K->setObjectName(QStringLiteral("B_JAP_K"));
    B_JAP_K->setText(QStringLiteral("چاپ گزارش  Ctrl+P"));
    B_JAP_K->setPopupMode(QToolButton::MenuButtonPopup);
    ExportMenu = new QMenu(B_JAP_K);
    ExportMenu->setObjectName(QStringLiteral("ExportMenu"));
    N3 = ExportMenu->addAction(QStringLiteral("چاپ گزارش با جزئيات"), this, [this] { N3Click(); });
    N3->setObjectName(QStringLiteral("N3"));
    const char* names[] = {"ExportToExel", "ExoprtToHtml", "ExportToText", "ExportToXML"};
    const char* texts[] = {"Excel استخراج به فايل", "Html استخراج به فايل", "Text استخراج به فايل",
                           "Xml استخراج به فايل"};
    // The index is handed to ExportGrid as the format, 0 for Excel up to 3 for Xml, and also picks
    // the object name, so names and texts have to stay in the same order.
    for (int i = 0; i < 4; ++i) {
        ExportItems[i] =
            ExportMenu->addAction(QString::fromUtf8(texts[i]), this, [this, i] { ExportGrid(i); });
        ExportItems[i]->setObjectName(QString::fromLatin1(names[i]));
    }
    N2 = ExportMenu->addAction(QStringLiteral("ارسال فکس گزارش"), this,
                               [this] { PrintReport(true); });
    N2->setObjectName(QStringLiteral("N2"));
    N4 = ExportMenu->addAction(QStringLiteral("ارسال پيامک"), this, [this] { N4Click(); });
    N4->setObjectName(QStringLiteral("N4"));
    B_JAP_K->setMenu(ExportMenu);
    connect(B_JAP_K, &QToolButton::clicked, this, [this] {
        // Unsaved marks first; the reconciliation button's step follows either answer.
        askSaveMarks();
        // Tested after askSaveMarks, because answering yes saves and rebuilds the statement, and
        // the rebuilt one may have no rows under the current filter.
        if (!m_model->rows().isEmpty())
            PrintReport(false);
    });
    B_Close = MakeButton(host, "B_Close", QStringLiteral("بازگشت"), QStringLiteral("Esc"));
    connect(B_Close, &QPushButton::clicked, this, [this] { close(); });
    auto* keysBar = new QLabel(QStringLiteral("Ctrl+F10   مشاهده خلاصه صورتحساب  |  Ctrl+F8 "
                                              "رأس گيري مبالغ بستانکار  |  Ctrl+F7 رأس گيري مبالغ "
                                              "بدهکار  |   F2 = انتخاب شخص"),
                               host);
    keysBar->setObjectName(QStringLiteral("cxHeader1"));
    keysBar->setWordWrap(true);
    // Room for two lines of wrapped text. Together with the ignored horizontal size policy below,
    // the long hint wraps in the space that is left and does not force the window to be wide.
    keysBar->setMinimumHeight(keysBar->fontMetrics().height() * 2 + 4);
    keysBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(dxButton1);
    bar->addWidget(B_JAP_K);
    bar->addWidget(keysBar, 1);
    bar->addWidget(B_Close);
    // The cast relies on the host having a QVBoxLayout, which the constructor gives m_work before
    // it calls this method.
    auto* v = static_cast<QVBoxLayout*>(host->layout());
    v->addWidget(head);
    v->addLayout(bar);
}

QWidget* TFRepSoratHesabGugs::buildTabs()
{
    // The pages are created without a parent, and addTab makes the tab widget their owner. Their
    // order is fixed by use: Ctrl+1 to Ctrl+5 select by index and index 3 is tested as the
    // reconciliation page.
    cxPageControl1 = new QTabWidget(m_work);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setMaximumHeight(190);

    // Balance.
    auto* bal = new QWidget;
    auto* g = new QGridLayout(bal);
    EdBedehAzGhabl = shown(bal, "EdBedehAzGhabl");
    EdBestanAzGHabl = shown(bal, "EdBestanAzGHabl");
    EdMandeAzGhabl = shown(bal, "EdMandeAzGhabl");
    Label11 = new QLabel(bal);
    Label11->setObjectName(QStringLiteral("Label11"));
    EdBedeh = shown(bal, "EdBedeh");
    EdBestan = shown(bal, "EdBestan");
    EdMandeh = shown(bal, "EdMandeh");
    SelectedBede = shown(bal, "SelectedBede");
    SelectedBestan = shown(bal, "SelectedBestan");
    SelectedMande = shown(bal, "SelectedMande");
    g->addWidget(new QLabel(QStringLiteral("بدهکار"), bal), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("بستانکار"), bal), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("مانده :"), bal), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("نقل حساب از قبل :"), bal), 1, 0);
    g->addWidget(EdBedehAzGhabl, 1, 1);
    g->addWidget(EdBestanAzGHabl, 1, 2);
    g->addWidget(EdMandeAzGhabl, 1, 3);
    g->addWidget(Label11, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("جمع تا پايان دوره :"), bal), 2, 0);
    g->addWidget(EdBedeh, 2, 1);
    g->addWidget(EdBestan, 2, 2);
    g->addWidget(EdMandeh, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("جمع رديف هاي انتخابي "), bal), 3, 0);
    g->addWidget(SelectedBede, 3, 1);
    g->addWidget(SelectedBestan, 3, 2);
    g->addWidget(SelectedMande, 3, 3);
    cxPageControl1->addTab(bal, QStringLiteral("نمايش مانده Ctrl+1"));

    // Commitments.
    auto* com = new QWidget;
    auto* cv = new QVBoxLayout(com);
    auto* cb = new QHBoxLayout;
    auto* add = MakeButton(com, "BtnAddCommitment", QStringLiteral("اضافه"));
    auto* edit = MakeButton(com, "BtnEditCommitment", QStringLiteral("اصلاح"));
    auto* del = MakeButton(com, "BtnDelCommitment", QStringLiteral("حذف"));
    connect(add, &QPushButton::clicked, this, [this] { AddCommitment(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditCommitment(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteCommitment(); });
    cb->addWidget(add);
    cb->addWidget(edit);
    cb->addWidget(del);
    cb->addStretch(1);
    cv->addLayout(cb);
    // The nine columns are filled by LoadCommitments from an array in this same order. Columns 0
    // and 8 are hidden but still filled, so a change here has to be made in both places.
    ViewT = new QTableWidget(0, 9, com);
    ViewT->setObjectName(QStringLiteral("ViewT"));
    ViewT->setHorizontalHeaderLabels({QStringLiteral("شرح زمان اجرا"),
                                      QStringLiteral("تاريخ انجام تعهد"), QStringLiteral("وضعيت"),
                                      QStringLiteral("ماهيت تعهد"), QStringLiteral("نوع تعهد"),
                                      QStringLiteral("تاريخ اجرا"), QStringLiteral("مبلغ"),
                                      QStringLiteral("شرح"), QStringLiteral("نام طرف حساب")});
    ViewT->setColumnHidden(0, true);
    ViewT->setColumnHidden(8, true);
    ViewT->setSelectionBehavior(QAbstractItemView::SelectRows);
    ViewT->setSelectionMode(QAbstractItemView::SingleSelection);
    ViewT->verticalHeader()->hide();
    cv->addWidget(ViewT);
    cxPageControl1->addTab(com, QStringLiteral("تعهدات  Ctrl+2"));

    // Returned cheques.
    ViewChReturn = new QTableWidget(0, 6);
    ViewChReturn->setObjectName(QStringLiteral("ViewChReturn"));
    ViewChReturn->setHorizontalHeaderLabels({QStringLiteral("پشت نمره"), QStringLiteral("مبلغ چک"),
                                             QStringLiteral("تاريخ چک"), QStringLiteral("شماره چک"),
                                             QStringLiteral("ش وجه"), QStringLiteral("شرح")});
    // The description column is still written by LoadReturnedCheques; it is only not shown.
    ViewChReturn->setColumnHidden(5, true);
    ViewChReturn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ViewChReturn->verticalHeader()->hide();
    cxPageControl1->addTab(ViewChReturn, QStringLiteral(" چک هاي برگشتيCtrl+3"));

    // Reconciliation.
    auto* rec = new QWidget;
    auto* rv = new QHBoxLayout(rec);
    cxCheckBox1 = new QCheckBox(QStringLiteral("مغايرت گيري"), rec);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    // Uses clicked, which comes from the user alone, so the setChecked(false) for a missing right
    // does not start the handler again. Switching off hides the check column but keeps the marks
    // in the rows.
    connect(cxCheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        if (!on) {
            View1->setColumnHidden(StatementModel::ColCheck, true);
            PConfilit->setEnabled(false);
            return;
        }
        if (!activeYear())
            return;
        if (!app::UserAccess.F_VerifyHesab) {
            ShowNoRightMessage();
            cxCheckBox1->setChecked(false);
            return;
        }
        View1->setColumnHidden(StatementModel::ColCheck, false);
        PConfilit->setEnabled(true);
    });
    rv->addWidget(cxCheckBox1);
    PConfilit = new QWidget(rec);
    PConfilit->setObjectName(QStringLiteral("PConfilit"));
    PConfilit->setEnabled(false);
    auto* pg = new QGridLayout(PConfilit);
    RadioGroup3 = new QButtonGroup(PConfilit);
    pg->addWidget(radio(RadioGroup3, PConfilit, QStringLiteral("تمام آيتم ها"), 0), 0, 0);
    pg->addWidget(radio(RadioGroup3, PConfilit, QStringLiteral("آيتم هاي مغايرت گيري نشده"), 1), 1,
                  0);
    pg->addWidget(radio(RadioGroup3, PConfilit, QStringLiteral("آيتم هاي مغايرت گيري شده"), 2), 2,
                  0);
    RadioGroup3->button(0)->setChecked(true);
    // Only records the filter; the rows change when the statement is next built, for instance by
    // Button3. The colouring of unchecked items makes sense just for the first choice, where both
    // kinds are listed, so its box is hidden and cleared for the other two.
    connect(RadioGroup3, &QButtonGroup::idClicked, this, [this](int id) {
        ViewVerifyKind = id == 1 ? Vvk_NotVerified : id == 2 ? Vvk_Verified : Vvk_NOP;
        CheckBox1->setVisible(id == 0);
        CheckBox1->setChecked(false);
        // Needed besides the setChecked above, because toggled is not emitted when the box was
        // already off.
        m_model->setCheckItemColor(false);
    });
    CheckBox1 = new QCheckBox(QStringLiteral("نمايش آيتمهاي چك نشده با رنگ ديگر"), PConfilit);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::toggled, this,
            [this](bool on) { m_model->setCheckItemColor(on); });
    pg->addWidget(CheckBox1, 3, 0);
    RadioGroup2Done = MakeButton(PConfilit, "RadioGroup2Done",
                                 QStringLiteral("انتخاب تمام آيتمها به عنوان بدون مغايرت"));
    RadioGroup2Not = MakeButton(PConfilit, "RadioGroup2Not",
                                QStringLiteral("انتخاب تمام آيتمها به عنوان مغايـــــــــــر"));
    // The first flag applies one state to the rows in general, and the second says which state:
    // true for this button, false for the next. Button2 passes false for both and so saves the
    // marks as the user set them.
    connect(RadioGroup2Done, &QPushButton::clicked, this, [this] { SaveVerifyStatus(true, true); });
    connect(RadioGroup2Not, &QPushButton::clicked, this, [this] { SaveVerifyStatus(true, false); });
    pg->addWidget(RadioGroup2Done, 0, 1);
    pg->addWidget(RadioGroup2Not, 1, 1);
    Button3 = MakeButton(PConfilit, "Button3", QStringLiteral("بروز رساني نمايش"));
    Button2 = MakeButton(PConfilit, "Button2", QStringLiteral("ذخيره رفع مغايرت جاري"));
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    pg->addWidget(Button3, 2, 1);
    pg->addWidget(Button2, 3, 1);
    rv->addWidget(PConfilit, 1);
    cxPageControl1->addTab(rec, QStringLiteral("مغايرت گيري  Ctrl+4"));

    // Guarantor.
    auto* gua = new QWidget;
    auto* gf = new QFormLayout(gua);
    GurantName = MakeShownBox(gua, "GurantName", false);
    GurantTel = MakeShownBox(gua, "GurantTel");
    GurantMobile = MakeShownBox(gua, "GurantMobile");
    GurantAddr = MakeShownBox(gua, "GurantAddr", false);
    GurantDesc = MakeShownBox(gua, "GurantDesc", false);
    gf->addRow(QStringLiteral("نام ضامن :"), GurantName);
    gf->addRow(QStringLiteral("تلفن :"), GurantTel);
    gf->addRow(QStringLiteral("همراه :"), GurantMobile);
    gf->addRow(QStringLiteral("آدرس :"), GurantAddr);
    gf->addRow(QStringLiteral("شرح :"), GurantDesc);
    cxPageControl1->addTab(gua, QStringLiteral("مشخصات ضامن Ctrl+5"));
    return cxPageControl1;
}

// The panel floats over the window and is in no layout; centrePanels gives it size and position.
// As a child of the window and not of m_work it stays enabled while the work area is not.
void TFRepSoratHesabGugs::buildPartyPanel()
{
    PGuys = new QFrame(this);
    PGuys->setObjectName(QStringLiteral("PGuys"));
    PGuys->setFrameShape(QFrame::Box);
    PGuys->setAutoFillBackground(true);
    PGuys->resize(760, 470);
    auto* v = new QVBoxLayout(PGuys);
    auto* title = new QLabel(QStringLiteral("انتخاب شخص"), PGuys);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* filters = new QHBoxLayout;
    RzRadioGroup1 = new QButtonGroup(PGuys);
    auto* kinds = new QFrame(PGuys);
    auto* kl = new QHBoxLayout(kinds);
    kl->addWidget(radio(RzRadioGroup1, kinds, QStringLiteral("&خريــــدار"), 0));
    kl->addWidget(radio(RzRadioGroup1, kinds, QStringLiteral("&فروشنده"), 1));
    kl->addWidget(radio(RzRadioGroup1, kinds, QStringLiteral("&هــمه"), 2));
    kl->addWidget(radio(RzRadioGroup1, kinds, QStringLiteral("ه&مکار"), 3));
    RzRadioGroup1->button(2)->setChecked(true);
    filters->addWidget(kinds);
    Rz_Buyer = new QButtonGroup(PGuys);
    auto* buyers = new QFrame(PGuys);
    buyers->setObjectName(QStringLiteral("Rz_Buyer"));
    auto* bl = new QHBoxLayout(buyers);
    bl->addWidget(radio(Rz_Buyer, buyers, QStringLiteral("همــه"), 0));
    bl->addWidget(radio(Rz_Buyer, buyers, QStringLiteral("خریــدار عمــده"), 1));
    bl->addWidget(radio(Rz_Buyer, buyers, QStringLiteral("خریــدار خــرده"), 2));
    Rz_Buyer->button(0)->setChecked(true);
    filters->addWidget(buyers);
    CxGroup = new QComboBox(PGuys);
    CxGroup->setObjectName(QStringLiteral("CxGroup"));
    filters->addWidget(new QLabel(QStringLiteral("گروه :"), PGuys));
    filters->addWidget(CxGroup);
    v->addLayout(filters);
    // The two radio groups and the advertising group share one handler, so a change in any of them
    // reloads the party list with the full set of conditions.
    connect(RzRadioGroup1, &QButtonGroup::idClicked, this, [this] { RzRadioGroup1Click(); });
    connect(Rz_Buyer, &QButtonGroup::idClicked, this, [this] { RzRadioGroup1Click(); });
    connect(CxGroup, &QComboBox::currentIndexChanged, this, [this] { RzRadioGroup1Click(); });

    auto* search = new QHBoxLayout;
    cxTextEdit1 = MakeTextBox(PGuys, "cxTextEdit1", 60);
    cxTextEdit1->setFixedWidth(223);
    cxTextEdit2 = MakeTextBox(PGuys, "cxTextEdit2", 20);
    cxTextEdit2->setLayoutDirection(Qt::LeftToRight);
    CxMobile = MakeTextBox(PGuys, "CxMobile", 15);
    CxMobile->setLayoutDirection(Qt::LeftToRight);
    search->addWidget(new QLabel(QStringLiteral(" نام شرکت (F6) :"), PGuys));
    search->addWidget(cxTextEdit1);
    search->addWidget(new QLabel(QStringLiteral("کد شرکت : "), PGuys));
    search->addWidget(cxTextEdit2);
    search->addWidget(new QLabel(QStringLiteral("موبایل :"), PGuys));
    search->addWidget(CxMobile);
    Sp_RFID = MakeButton(PGuys, "Sp_RFID", QStringLiteral("خواندن از  RFID"));
    connect(Sp_RFID, &QPushButton::clicked, this, [this] { Sp_RFIDClick(); });
    search->addWidget(Sp_RFID);
    v->addLayout(search);
    for (QLineEdit* e : {cxTextEdit1, cxTextEdit2, CxMobile}) {
        // Every change of text reloads the list from the database at once. LocateParty depends on
        // this connection: it writes the code into the box and expects the list to be new when
        // setText returns.
        connect(e, &QLineEdit::textChanged, this, [this] { FilterGuyList(); });
        e->installEventFilter(this);
    }

    Grid1 = new QTableView(PGuys);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    auto* partyModel = new QStandardItemModel(0, 5, Grid1);
    // The same order is used by FilterGuyList when it appends a row: address, mobile, kind, name,
    // code. Other methods rely on 3 being the name and 0 the address.
    partyModel->setHorizontalHeaderLabels({QStringLiteral("آدرس"), QStringLiteral("ش.همراه"),
                                           QStringLiteral("نوع"), QStringLiteral("نام شخص / شرکت"),
                                           QStringLiteral("کد شخص ")});
    Grid1->setModel(partyModel);
    Grid1->setColumnWidth(0, 220);
    Grid1->setColumnWidth(3, 220);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->verticalHeader()->hide();
    Grid1->installEventFilter(this);
    connect(Grid1, &QTableView::doubleClicked, this, [this] { dxButton6Click(); });
    v->addWidget(Grid1, 1);
    auto* buttons = new QHBoxLayout;
    dxButton6 = MakeButton(PGuys, "dxButton6", QStringLiteral("انتخاب"));
    dxButton5 = MakeButton(PGuys, "dxButton5", QStringLiteral("بازگشت"));
    connect(dxButton6, &QPushButton::clicked, this, [this] { dxButton6Click(); });
    connect(dxButton5, &QPushButton::clicked, this, [this] { dxButton5Click(); });
    buttons->addStretch(1);
    buttons->addWidget(dxButton6);
    buttons->addWidget(dxButton5);
    v->addLayout(buttons);
    try {
        // The blank entry with id 0 stands for no group. Adding the first item to an empty combo
        // box makes it current and emits currentIndexChanged, which runs FilterGuyList already
        // here. The text boxes, the radio groups and Grid1 must therefore exist before this point,
        // which is why the groups are filled last.
        CxGroup->addItem(QString(), qlonglong(0));
        for (const auto& [id, name] : AdvertisingGroups(m_year))
            CxGroup->addItem(name, id);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
    }
}

// Like the party panel, this one is a child of the window outside any layout. Its controls are
// read by currentOptions when a statement is built, except the two date boxes, whose text first
// goes to the header labels.
void TFRepSoratHesabGugs::buildOptionsPanel()
{
    PSearchOption = new QFrame(this);
    PSearchOption->setObjectName(QStringLiteral("PSearchOption"));
    PSearchOption->setFrameShape(QFrame::Box);
    PSearchOption->setAutoFillBackground(true);
    PSearchOption->resize(520, 400);
    auto* f = new QFormLayout(PSearchOption);
    AzEdit = new tavrik::ui::MaskedDateEdit(PSearchOption);
    AzEdit->setObjectName(QStringLiteral("AzEdit"));
    TaEdit = new tavrik::ui::MaskedDateEdit(PSearchOption);
    TaEdit->setObjectName(QStringLiteral("TaEdit"));
    f->addRow(QStringLiteral("از تاريخ  :"), AzEdit);
    f->addRow(QStringLiteral("تا تاريخ  :"), TaEdit);
    RadioGroup1 = new QButtonGroup(PSearchOption);
    auto* kinds = new QFrame(PSearchOption);
    auto* kl = new QVBoxLayout(kinds);
    kl->addWidget(radio(RadioGroup1, kinds, QStringLiteral("تمامي اسناد"), 0));
    kl->addWidget(radio(RadioGroup1, kinds, QStringLiteral("فقط سندهاي تراز"), 1));
    kl->addWidget(radio(RadioGroup1, kinds, QStringLiteral("فقط سند هاي قطعي"), 2));
    RadioGroup1->button(0)->setChecked(true);
    f->addRow(QStringLiteral("  نحوه گزارش گيري  "), kinds);
    edit3 = MakeTextBox(PSearchOption, "edit3", 240);
    f->addRow(QStringLiteral("جستجو در شرح :"), edit3);
    sedit1 = MakeMoneyBox(PSearchOption, "sedit1");
    f->addRow(QStringLiteral("جستجو در مبلغ :"), sedit1);
    Cx_FieldKind = new QComboBox(PSearchOption);
    Cx_FieldKind->setObjectName(QStringLiteral("Cx_FieldKind"));
    Cx_FieldKind->addItems({QStringLiteral("تمام موارد"), QStringLiteral("خريد"),
                            QStringLiteral("فروش"), QStringLiteral("برگشت از خريد"),
                            QStringLiteral("برگشت از فروش"), QStringLiteral("خريد خدمات"),
                            QStringLiteral("فروش خدمات"), QStringLiteral("خرده فروشي"),
                            QStringLiteral("دريافت و پرداخت")});
    // The position in the list is itself the activity filter, with 0 for all of them, so the order
    // of the items above must not change. An index of -1 counts as 0.
    connect(Cx_FieldKind, &QComboBox::currentIndexChanged, this,
            [this](int i) { SelectedFieldKind = std::max(0, i); });
    f->addRow(QStringLiteral("نــوع فعاليت :"), Cx_FieldKind);
    CX_Years = new QComboBox(PSearchOption);
    CX_Years->setObjectName(QStringLiteral("CX_Years"));
    // Connected before the years are loaded, so LoadFiscalYears sets m_settingYear to keep its own
    // filling of the box from being taken as a choice.
    connect(CX_Years, &QComboBox::currentIndexChanged, this, [this](int i) { CX_YearsChanged(i); });
    f->addRow(QStringLiteral("دوره مـــالي :"), CX_Years);
    Rz_RepKind = new QButtonGroup(PSearchOption);
    auto* rk = new QFrame(PSearchOption);
    rk->setObjectName(QStringLiteral("Rz_RepKind"));
    auto* rl = new QHBoxLayout(rk);
    rl->addWidget(radio(Rz_RepKind, rk, QStringLiteral("حساب بدهکار و بستانکار"), 0));
    rl->addWidget(radio(Rz_RepKind, rk, QStringLiteral("همه حساب های شخص"), 1));
    Rz_RepKind->button(0)->setChecked(true);
    f->addRow(QStringLiteral("انتخاب کد حساب "), rk);
    Ch_Ghest = new QCheckBox(QStringLiteral("اعمال اقساط در صورتحساب"), PSearchOption);
    Ch_Ghest->setObjectName(QStringLiteral("Ch_Ghest"));
    f->addRow(Ch_Ghest);
    auto* buttons = new QHBoxLayout;
    dxButton4 = MakeButton(PSearchOption, "dxButton4", QStringLiteral("قبول"));
    dxButton3 = MakeButton(PSearchOption, "dxButton3", QStringLiteral("بازگشت"));
    connect(dxButton4, &QPushButton::clicked, this, [this] { dxButton4Click(); });
    // Leaving without accepting keeps the range in the header, because only dxButton4Click copies
    // the date boxes into AzLb and TaLb.
    connect(dxButton3, &QPushButton::clicked, this, [this] {
        PSearchOption->hide();
        setWorkEnabled(true);
    });
    buttons->addWidget(dxButton4);
    buttons->addWidget(dxButton3);
    f->addRow(buttons);
    // The casts give the braced list one element type, which the loop needs. The filter on these
    // controls provides the Enter chain and the selection inside the date boxes.
    for (QWidget* w : {static_cast<QWidget*>(AzEdit), static_cast<QWidget*>(TaEdit),
                       static_cast<QWidget*>(edit3), static_cast<QWidget*>(sedit1),
                       static_cast<QWidget*>(Cx_FieldKind), static_cast<QWidget*>(CX_Years),
                       static_cast<QWidget*>(Ch_Ghest)})
        w->installEventFilter(this);
}

// ---- fiscal years ------------------------------------------------------------------------

void TFRepSoratHesabGugs::LoadFiscalYears()
{
    // Starts from the active year and the company-year connection, whatever was chosen before.
    // Without FDM0 the id is 0 and the list is not read.
    const int active = app::FDM0 ? app::FDM0->Active_Year_Id : 0;
    SelectedYearsForReport = active;
    m_active = &m_year;
    try {
        // The master connection is used when it is open, otherwise the company-year one. A
        // database error is logged and leaves m_years as it was, so the window still works with
        // m_year.
        if (m_master && app::FDM0)
            m_years = persons::LoadFiscalYears(m_master->isOpen() ? *m_master : m_year,
                                               app::FDM0->Active_Co_Id);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
    }
    // clear() and the first addItem change the current index and would reach CX_YearsChanged,
    // which could switch the connection and overwrite the dates. The flag makes it ignore them
    // until the box is complete.
    m_settingYear = true;
    CX_Years->clear();
    // Item i has to be m_years[i], since CX_YearsChanged uses the box's index for the list. The id
    // is stored as data so the active year can be found.
    for (const FiscalYear& y : m_years)
        CX_Years->addItem(QStringLiteral("      ") + y.name, y.id);
    CX_Years->setMaxVisibleItems(std::max(1, int(m_years.size())));
    // findData gives -1 when the active year is not in the list; the box then shows no choice and
    // m_yearIndex matches no entry.
    m_yearIndex = CX_Years->findData(active);
    CX_Years->setCurrentIndex(m_yearIndex);
    // One year: nothing to choose, the statement reads the company-year connection.
    CX_Years->setEnabled(m_years.size() > 1);
    m_settingYear = false;
}

// Without FDM0 the answer is true: ConnectToYearDatabase refuses in that case, so no other year
// can have been connected.
bool TFRepSoratHesabGugs::activeYear() const
{
    return !app::FDM0 || SelectedYearsForReport == app::FDM0->Active_Year_Id;
}

// Either the company-year connection passed to the constructor or m_earlierYear; it never points
// elsewhere. Only the statement, its SMS template and the saving of marks go through it, while
// parties, cheques and commitments use m_year.
db::Connection& TFRepSoratHesabGugs::ActiveYearsConnection() const
{
    return *m_active;
}

// Returns false when the year has no database name, the catalogue does not list it or it cannot be
// opened. The new connection is opened in a local variable, so a failure leaves the former one and
// m_active untouched.
bool TFRepSoratHesabGugs::ConnectToYearDatabase(const FiscalYear& y)
{
    if (!app::FDM0 || y.dbName.trimmed().isEmpty() ||
        !app::FDM0->Is_DB_InDbCatalog(y.dbName.trimmed()))
        return false;
    try {
        auto c = std::make_unique<db::Connection>();
        c->setSettings(
            app::FDM0->connectionSettings(y.dbName.trimmed(), database::Area::CompanyYear));
        c->open();
        // Replacing m_earlierYear destroys the connection m_active may still point to, so the next
        // line has to follow at once with nothing in between that reads from it.
        m_earlierYear = std::move(c);
        m_active = m_earlierYear.get();
        return true;
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        return false;
    }
}

// Switches the connection and sets the range to the whole of the chosen year. Changes made by code
// under m_settingYear, an index outside the list and the year already chosen are ignored.
void TFRepSoratHesabGugs::CX_YearsChanged(int index)
{
    if (m_settingYear || index < 0 || index >= m_years.size() || index == m_yearIndex)
        return;
    const FiscalYear& y = m_years[index];
    const int active = app::FDM0 ? app::FDM0->Active_Year_Id : 0;
    const QString oldAz = AzEdit->text(), oldTa = TaEdit->text();
    if (y.id == active) {
        // The earlier year's connection is not closed here; it stays in m_earlierYear until
        // another year replaces it or the window is destroyed.
        m_active = &m_year;
        AzEdit->setText(DateTimeToSolarText(app::YearBeginDate.date()));
        TaEdit->setText(DateTimeToSolarText(app::YearEndDate.date()));
    } else {
        if (!ConnectToYearDatabase(y)) {
            // The choice and the range go back with the connection, so that nothing is built
            // under the label of a year it was not read from.
            ShowInfoMessage(StatementTexts::NoYearDb);
            // Guards the return to the former year, which would otherwise call this method again
            // from inside itself.
            m_settingYear = true;
            CX_Years->setCurrentIndex(m_yearIndex);
            m_settingYear = false;
            AzEdit->setText(oldAz);
            TaEdit->setText(oldTa);
            return;
        }
        AzEdit->setText(DateTimeToSolarText(y.begin));
        TaEdit->setText(DateTimeToSolarText(y.last));
    }
    // Set only after the connection succeeded, so it names the last year really in use and is the
    // entry a refused choice goes back to.
    m_yearIndex = index;
    SelectedYearsForReport = y.id;
    qCInfo(lcStatement) << "fiscal year" << y.id;
}

// ---- the party panel ---------------------------------------------------------------------

void TFRepSoratHesabGugs::SelectGuys()
{
    // Comes first, because a save rebuilds the statement from the party and range still in the
    // header. Once another party is accepted, the marked rows would be replaced.
    askSaveMarks();
    FreeBalloons();
    FilterGuyList();
    PSearchOption->hide();
    PGuys->show();
    PGuys->raise();
    centrePanels();
    setWorkEnabled(false);
    // Clearing a box emits textChanged only if it held text. The list is then loaded once more
    // without that condition; for empty boxes the load above is the only one.
    cxTextEdit1->clear();
    cxTextEdit2->clear();
    cxTextEdit1->setFocus();
    Cx_FieldKind->setCurrentIndex(0);
    // "A" selects button 0, all buyers, "M" button 1, wholesale, and any other value button 2,
    // retail. setChecked does not emit idClicked, so the choice takes part from the next loading
    // of the list.
    const QString def = app::FDM2 ? app::FDM2->BuyerKind_DefShow.trimmed() : QString();
    Rz_Buyer->button(def == u"A" ? 0 : def == u"M" ? 1 : 2)->setChecked(true);
}

void TFRepSoratHesabGugs::RzRadioGroup1Click()
{
    // The buyer kinds mean something only under button 0, so they are disabled for the others.
    // FilterGuyList ignores them then as well.
    const bool buyers = RzRadioGroup1->checkedId() == 0;
    for (QAbstractButton* b : Rz_Buyer->buttons())
        b->setEnabled(buyers);
    FilterGuyList();
    cxTextEdit1->setFocus();
}

void TFRepSoratHesabGugs::FilterGuyList()
{
    PartyFilter f;
    f.visibility = GuyVisibility(m_year, app::ActiveUserCode);
    f.kind = RzRadioGroup1->checkedId();
    // With another kind chosen the buyer group sends 0, no matter what is checked in it: sellers
    // with retail still checked gives kind 1 and buyer 0.
    f.buyer = f.kind == 0 ? Rz_Buyer->checkedId() : 0;
    f.groupId = CxGroup->currentData().toLongLong();
    f.words = cxTextEdit1->text();
    f.code = cxTextEdit2->text();
    f.mobile = CxMobile->text();
    try {
        m_parties = StatementParties(m_year, f);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        // Emptied on failure so that the grid and m_parties still agree. Row i of Grid1 is always
        // taken to be m_parties[i].
        m_parties.clear();
    }
    // The rows go and come; the columns (and the layout the user gave them) stay.
    auto* m = static_cast<QStandardItemModel*>(Grid1->model());
    m->removeRows(0, m->rowCount());
    for (const PartyRow& p : m_parties) {
        QList<QStandardItem*> row;
        for (const QString& t : {p.Addr, p.mobile, p.GyuKind(), p.G_Name, p.Guy_Code})
            row << new QStandardItem(t);
        m->appendRow(row);
    }
    // The first match becomes current, so Enter in a search box followed by Enter in the grid
    // takes it without moving the cursor.
    if (!m_parties.isEmpty())
        Grid1->setCurrentIndex(m->index(0, 3));
}

// Gives -1 when no cell is current or the row lies beyond the list, which callers have to test
// before they index m_parties.
int TFRepSoratHesabGugs::currentPartyRow() const
{
    const QModelIndex i = Grid1->currentIndex();
    return i.isValid() && i.row() < m_parties.size() ? i.row() : -1;
}

// Looks for the code in the loaded list first and only then asks the database through the code
// box. The kind, buyer, group and mobile conditions stay in force for the second search, so a
// person outside them is not found and the result is false.
bool TFRepSoratHesabGugs::LocateParty(const QString& code)
{
    for (int i = 0; i < m_parties.size(); ++i)
        if (m_parties[i].Guy_Code == code) {
            Grid1->setCurrentIndex(Grid1->model()->index(i, 3));
            return true;
        }
    // Not on the list's first rows: looked up by its code.
    cxTextEdit1->blockSignals(true);
    // With its signals blocked the name box is emptied without a reload of its own. The setText
    // below then does the one load that is needed, and m_parties is already new when the loop
    // starts.
    cxTextEdit1->clear();
    cxTextEdit1->blockSignals(false);
    cxTextEdit2->setText(code);
    for (int i = 0; i < m_parties.size(); ++i)
        if (m_parties[i].Guy_Code == code) {
            Grid1->setCurrentIndex(Grid1->model()->index(i, 3));
            return true;
        }
    return false;
}

// Does by code what the user does by hand: finds the party, takes it, and accepts the options as
// SearchOption leaves them. For an unknown code it returns false and the header keeps its party.
bool TFRepSoratHesabGugs::OpenForGuy(const QString& code)
{
    if (!LocateParty(code.trimmed()))
        return false;
    dxButton6Click();
    dxButton4Click();
    View1->setFocus();
    return true;
}

// Copies the current party into the header, the guarantor tab and the fields used later: GuyEtebar
// for the summary, GMobile and GPrintName for the SMS. With no party to take it says so and leaves
// the panel.
void TFRepSoratHesabGugs::dxButton6Click()
{
    const int row = currentPartyRow();
    if (row < 0) {
        ShowInfoMessage(StatementTexts::NoPersons);
        dxButton5Click();
        return;
    }
    // A reference into m_parties, so nothing before its last use may call FilterGuyList, which
    // replaces that list.
    const PartyRow& p = m_parties[row];
    Label2->setText(p.Guy_Code);
    Label4->setText(p.G_Name);
    GuyEtebar = p.G_Credit;
    Label16->setText(p.Tel);
    GMobile = p.mobile;
    cxLabel1->setText(p.mobile);
    GPrintName = p.Print_Title;
    GurantName->setText(p.GurantName.left(62));
    GurantTel->setText(p.GurantTel);
    GurantAddr->setText(p.GurantAddr);
    GurantMobile->setText(p.GurantMobile);
    GurantDesc->setText(p.GurantDesc);
    try {
        Label20->setText(PartyAddress(m_year, p.Guy_Code));
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
    }
    QPalette pal = Label4->palette();
    // A party with a note gets a coloured name and a hand cursor. DescGuy is emptied for one
    // without, because showNote and Ctrl+N decide by it and would otherwise show the former
    // party's note.
    if (!p.Note.trimmed().isEmpty()) {
        pal.setColor(QPalette::Window, QColor(0xFF, 0xCA, 0xE4));
        Label4->setCursor(Qt::PointingHandCursor);
        DescGuy = p.Note;
    } else {
        pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xF2));
        Label4->setCursor(Qt::ArrowCursor);
        DescGuy.clear();
    }
    Label4->setPalette(pal);
    qCInfo(lcStatement).noquote() << "party" << p.Guy_Code;
    // The options follow at once; SearchOption hides this panel and shows the other, while the
    // work area stays disabled.
    SearchOption();
}

// Leaves the panel without taking a party. The header and the statement below remain those of the
// party chosen before.
void TFRepSoratHesabGugs::dxButton5Click()
{
    PGuys->hide();
    setWorkEnabled(true);
    View1->setFocus();
}

void TFRepSoratHesabGugs::Sp_RFIDClick()
{
    // The card is compared with the parties now in the list, so one hidden by the filters is
    // reported as unknown. A match only moves the cursor to that party; Enter or the button still
    // has to take it.
    if (!app::FDM1 || !app::FDM1->MyCreditCard)
        return;
    const QString id = app::FDM1->MyCreditCard->GetCardID().trimmed();
    if (id.isEmpty()) {
        ShowInfoMessage(StatementTexts::NoCard);
        return;
    }
    for (int i = 0; i < m_parties.size(); ++i)
        if (m_parties[i].G_RFIDCode == id) {
            Grid1->setCurrentIndex(Grid1->model()->index(i, 3));
            Grid1->setFocus();
            return;
        }
    ShowInfoMessage(StatementTexts::BadCard);
}

// ---- options and the build ---------------------------------------------------------------

void TFRepSoratHesabGugs::SearchOption()
{
    // Opens the options with the search texts empty and all documents selected, while the account
    // kind, the instalment box and the activity kind keep their last values.
    PGuys->hide();
    PSearchOption->show();
    PSearchOption->raise();
    centrePanels();
    setWorkEnabled(false);
    if (app::FDM0) {
        const int i = CX_Years->findData(app::FDM0->Active_Year_Id);
        // Going back to the active year runs CX_YearsChanged, which also restores its connection
        // and its full range. If the active year is already chosen nothing fires, and the date
        // boxes keep what the user last entered.
        if (i >= 0 && i != CX_Years->currentIndex())
            CX_Years->setCurrentIndex(i);
    }
    edit3->clear();
    sedit1->clear();
    RadioGroup1->button(0)->setChecked(true);
    AzEdit->setFocus();
}

// Takes the range from the header labels and not from the date boxes, so F5 repeats the accepted
// range even if the boxes were changed and the panel then left. A group with nothing checked gives
// -1, which counts as 0.
StatementOptions TFRepSoratHesabGugs::currentOptions() const
{
    StatementOptions o;
    o.guyCode = Label2->text().trimmed();
    o.azText = AzLb->text();
    o.taText = TaLb->text();
    o.sKind = std::max(0, RadioGroup1->checkedId());
    o.searchText = edit3->text();
    o.searchAmountText = sedit1->text();
    o.fieldKind = SelectedFieldKind;
    o.repKind = Rz_RepKind->checkedId() == 1 ? 1 : 0;
    o.withInstalments = Ch_Ghest->isChecked();
    o.verify = ViewVerifyKind;
    return o;
}

// Both dates are checked before either label is written, so a wrong end date does not leave a new
// start in the header. The labels have to be set before CreateStatement, which reads its range
// from them.
void TFRepSoratHesabGugs::dxButton4Click()
{
    if (!IsValidSolarDateText(AzEdit->text().trimmed())) {
        ShowInfoMessage(StatementTexts::BadStart);
        AzEdit->setFocus();
        return;
    }
    if (!IsValidSolarDateText(TaEdit->text().trimmed())) {
        ShowInfoMessage(StatementTexts::BadEnd);
        TaEdit->setFocus();
        return;
    }
    AzLb->setText(AzEdit->text().trimmed());
    TaLb->setText(TaEdit->text().trimmed());
    PSearchOption->hide();
    CreateStatement();
    setWorkEnabled(true);
    View1->setFocus();
}

void TFRepSoratHesabGugs::CreateStatement()
{
    m_lastOptions = currentOptions();
    // The statement is built beside the one on display. If the build throws, m_statement and the
    // grid keep the former rows and the user gets the message.
    Statement built;
    try {
        built = BuildStatement(
            ActiveYearsConnection(), m_lastOptions,
            [](const std::exception& e) { app::LogFormError(kSource, e); }, std::move(m_spareRows));
    } catch (const std::exception& e) {
        app::LogFormError(kSource, e);
        ShowInfoMessage(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي") + QChar(13) +
                        QString::fromUtf8(e.what()));
        return;
    }
    // The new rows carry the marks as stored, so nothing is left to save. This is done after the
    // build succeeded; after a failure the changed marks are still on screen and still count.
    m_marksChanged = false;
    // The grid shows the statement's own rows; the last build's are kept for the next one.
    m_model->showRows(&m_statement.rows, [&] {
        m_spareRows = std::move(m_statement.rows);
        m_statement = std::move(built);
    });
    m_rowsHidden = false; // a reset shows every row again
    // The filter text outlives a rebuild, so it is applied again to the new rows. It must follow
    // the reset of m_rowsHidden, which tells it that no row is hidden yet.
    applyFilterRow();
    showTotals();
    LoadCommitments();
    LoadReturnedCheques();
    if (!m_statement.rows.isEmpty()) {
        // The cursor goes to the last row, whose balance is the closing one, so the view opens at
        // the end of the statement.
        const QModelIndex last =
            m_model->index(int(m_statement.rows.size()) - 1, StatementModel::ColNote);
        View1->setCurrentIndex(last);
        View1->scrollTo(last);
    }
    qCInfo(lcStatement).noquote() << "built" << m_lastOptions.guyCode << m_statement.rows.size()
                                  << "rows, last balance"
                                  << (m_statement.rows.isEmpty()
                                          ? QString()
                                          : m_statement.rows.constLast().Mandeh.toString() + u' ' +
                                                m_statement.rows.constLast().Tashkis)
                                  << "totals" << m_statement.totBedeh.toString()
                                  << m_statement.totBestan.toString();
}

void TFRepSoratHesabGugs::showTotals()
{
    EdBedehAzGhabl->setText(PriceText(m_statement.openBedeh));
    EdBestanAzGHabl->setText(PriceText(m_statement.openBestan));
    EdMandeAzGhabl->setText(PriceText(m_statement.openMandeh()));
    Label11->setText(m_statement.openSide);
    if (m_statement.totalsRead) {
        EdBedeh->setText(PriceText(m_statement.totBedeh));
        EdBestan->setText(PriceText(m_statement.totBestan));
        EdMandeh->setText(PriceText(m_statement.totMandeh()));
        QPalette p = EdMandeh->palette();
        // Red or dark blue is decided by the statement itself. The same answer is kept as the
        // property totalsRed, where it can be read without comparing colours.
        p.setColor(QPalette::Text, m_statement.totalsRed() ? QColor(Qt::red) : QColor(0, 0, 0x80));
        EdMandeh->setPalette(p);
        EdMandeh->setProperty("totalsRed", m_statement.totalsRed());
    }
    // The new rows have no selection yet, so this sets the boxes for selected rows back to zero
    // along with the new totals.
    SumSelectedRows();
}

bool TFRepSoratHesabGugs::CHeck_Con() const
{
    return !Label2->text().trimmed().isEmpty() && !AzLb->text().trimmed().isEmpty();
}

// Rebuilds with the party and range in the header. If the party is missing it goes to the party
// list, and if the start is missing to the options; accepting there builds the statement, so this
// call ends without one.
void TFRepSoratHesabGugs::dxButton1Click()
{
    askSaveMarks();
    if (Label2->text().trimmed().isEmpty()) {
        ShowInfoMessage(StatementTexts::NoParty);
        SelectGuys();
        return;
    }
    if (AzLb->text().trimmed().isEmpty()) {
        ShowInfoMessage(StatementTexts::NoStart);
        SearchOption();
        return;
    }
    CreateStatement();
    View1->setFocus();
}

void TFRepSoratHesabGugs::LoadReturnedCheques()
{
    // Emptied before the read, so an error leaves an empty table and not the cheques of the party
    // shown before.
    ViewChReturn->setRowCount(0);
    try {
        const auto rows = database::Rep_ReturnCheqe(m_year, Label2->text().trimmed(), {}, {}, 0);
        ViewChReturn->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            setCell(ViewChReturn, i, 0, r.Ch_UserCode);
            setCell(ViewChReturn, i, 1, PriceText(r.Ch_Price));
            setCell(ViewChReturn, i, 2, r.Ch_ShDate);
            setCell(ViewChReturn, i, 3, r.Ch_No);
            // A number of 0 means there is none and is shown as an empty cell.
            setCell(ViewChReturn, i, 4, r.Nu_Vajh ? QString::number(r.Nu_Vajh) : QString());
            setCell(ViewChReturn, i, 5, r.Ch_Desc);
        }
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
    }
}

// Adds up debit and credit of the selected rows. The balance is shown without a sign, the larger
// minus the smaller: 500 debit and 800 credit give 300.
void TFRepSoratHesabGugs::SumSelectedRows()
{
    Currency d, c;
    const auto& rows = m_model->rows();
    // The selection can change while the rows are being replaced, so a row number past the end is
    // left out and not read.
    for (const QModelIndex& i : View1->selectionModel()->selectedRows())
        if (i.row() < rows.size()) {
            d += rows[i.row()].Bedeh;
            c += rows[i.row()].Bestan;
        }
    SelectedBede->setText(PriceText(d));
    SelectedBestan->setText(PriceText(c));
    SelectedMande->setText(PriceText(d > c ? d - c : c - d));
}

// Shows the rows whose note, date or reference note contains the text, in either letter case for
// the two notes. Updates are switched off during the loop so the grid is painted once.
void TFRepSoratHesabGugs::applyFilterRow()
{
    const QString t = FilterRow->text().trimmed();
    // Hiding rows one by one costs the view a relayout each: without a filter and with no row
    // hidden before, nothing is touched.
    if (t.isEmpty() && !m_rowsHidden)
        return;
    const auto& rows = m_model->rows();
    View1->setUpdatesEnabled(false);
    for (int i = 0; i < rows.size(); ++i)
        View1->setRowHidden(i, !t.isEmpty() && !rows[i].Note.contains(t, Qt::CaseInsensitive) &&
                                   !rows[i].ShDate.contains(t) &&
                                   !rows[i].RefNote.contains(t, Qt::CaseInsensitive));
    View1->setUpdatesEnabled(true);
    m_rowsHidden = !t.isEmpty();
}

// ---- drill-down --------------------------------------------------------------------------

void TFRepSoratHesabGugs::openDocument(const QString& className, const QString& name,
                                       const QString& number,
                                       const std::function<void(QWidget*)>& before)
{
    // className is the key in the window registry, name the object name the finished window
    // carries. The registry is asked first, so an open editor is not closed for a window that
    // cannot be created.
    if (!app::RegisteredChildWindows().contains(className)) {
        ShowInfoMessage(StatementTexts::NotBuilt);
        return;
    }
    if (QWidget* open = openWindowNamed(name)) {
        // One editor of a kind at a time; one holding unsaved work is never thrown away.
        if (holdsUnsavedWork(open)) {
            open->raise();
            open->activateWindow();
            ShowInfoMessage(StatementTexts::EditorBusy);
            return;
        }
        open->close();
    }
    QWidget* w = app::CreateChildWindow(className, app::MainForm ? app::MainForm : window(), false);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    // Runs before the number is entered, because the editor may need a setting such as the kind of
    // service bill in FDM1 by the time it loads the document.
    if (before)
        before(w);
    // Enters the number as a user would: it is written into Edit1 and a Return key follows.
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the editor has handled the number before it is shown. A window without such a box opens
    // without a number.
    if (auto* box = w->findChild<QLineEdit*>(QStringLiteral("Edit1"))) {
        box->setText(number);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
    }
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    w->show();
    w->raise();
    w->activateWindow();
    m_openEditor = w;
    qCInfo(lcStatement).noquote() << "opened" << className << number;
}

void TFRepSoratHesabGugs::openRetailViewer(int rNu)
{
    const QString className = QStringLiteral("TFReviewRetail");
    if (!app::RegisteredChildWindows().contains(className)) {
        ShowInfoMessage(StatementTexts::NotBuilt);
        return;
    }
    // Read only and modal, owned by the statement: nothing to replace or keep.
    std::unique_ptr<QWidget> w(
        app::CreateChildWindow(className, this, true, app::InvoiceArgs{.number = rNu}));
    // A window that is not a QDialog cannot be run modally; it is then destroyed by the unique_ptr
    // without being shown.
    auto* viewer = qobject_cast<QDialog*>(w.get());
    if (!viewer)
        return;
    // Called by name, since only the registry knows the class. It has to come before exec(), which
    // returns only when the viewer is closed.
    QMetaObject::invokeMethod(viewer, "OpenInvoice");
    qCInfo(lcStatement).noquote() << "opened" << className << rNu;
    viewer->exec();
}

// Opens the document behind the current cell. A cell in a number column offers only that number;
// any other cell offers all of them except the voucher, and the first that is not 0 in the chain
// below wins. A double click on the note of a row with NuFO 0 and NuKH 57 opens the bill editor
// with 57, while one on its NuFO cell opens nothing.
void TFRepSoratHesabGugs::ViewCell()
{
    if (!activeYear() || m_model->rows().isEmpty())
        return;
    const QModelIndex cur = View1->currentIndex();
    if (!cur.isValid())
        return;
    // Under the program name tested here only the retail column opens a document; the print input
    // gets the same test.
    const QString appName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const int col = cur.column();
    if (appName.toUpper() == u"SUNDAL" && col != StatementModel::ColNuRetail)
        return;
    const StatementRow& r = m_model->rows().at(cur.row());
    const auto n = [](int v) { return QString::number(v); };
    QString fo = QStringLiteral("0"), kh = fo, bfo = fo, bkh = fo, khs = fo, fos = fo, ret = fo,
            money = fo, sanad = fo, csc = fo;
    Currency bed, bes;
    switch (col) {
    case StatementModel::ColMNum:
        sanad = n(r.M_Num);
        break;
    case StatementModel::ColNuBFO:
        bfo = n(r.NuBFO);
        break;
    case StatementModel::ColNuBKH:
        bkh = n(r.NuBKH);
        break;
    case StatementModel::ColNuFO:
        fo = n(r.NuFO);
        break;
    case StatementModel::ColNuKH:
        kh = n(r.NuKH);
        break;
    case StatementModel::ColNuMoney:
        money = n(r.NuMoney);
        // The amounts are needed only with a money document, where they tell a payment from a
        // receipt.
        bed = r.Bedeh;
        bes = r.Bestan;
        break;
    case StatementModel::ColNuKhS:
        khs = n(r.NuKhS);
        break;
    case StatementModel::ColNuFoS:
        fos = n(r.NuFoS);
        break;
    case StatementModel::ColNuRetail:
        ret = n(r.NuRetail);
        break;
    case StatementModel::ColCsc:
        csc = n(r.Nucsc);
        break;
    default:
        // The voucher number is not among these, so a voucher opens from its own column alone.
        fo = n(r.NuFO), kh = n(r.NuKH), bfo = n(r.NuBFO), bkh = n(r.NuBKH), khs = n(r.NuKhS),
        fos = n(r.NuFoS), ret = n(r.NuRetail), money = n(r.NuMoney), csc = n(r.Nucsc);
        bed = r.Bedeh;
        bes = r.Bestan;
        break;
    }
    const auto none = [](const QString& s) { return s == u"0"; };
    // Returns true when the right is missing and has then already told the user. Standing first in
    // a condition, it also keeps the account check from running for a user who may not view the
    // document.
    const auto refused = [](bool right) {
        if (!right)
            ShowInfoMessage(app::MainTexts::NoAccess);
        return !right;
    };
    using namespace app;
    // The active year was required at the top, so m_year is also the connection the rows came
    // from.
    db::Connection& c = m_year;
    if (!none(fo)) {
        if (!refused(UserAccess.F_FO_Access.contains(FA_View)) && CheckTradeAccounts(c))
            openDocument(QStringLiteral("TFEditBill"), QStringLiteral("FEditBill"), fo);
    } else if (!none(kh)) {
        if (!refused(UserAccess.F_KH_Access.contains(FA_View)) && CheckTradeAccounts(c))
            openDocument(QStringLiteral("TFEditBill"), QStringLiteral("FEditBill"), kh);
    } else if (!none(bfo)) {
        if (!refused(UserAccess.F_BFO_Access.contains(FA_View)) && CheckTradeAccounts(c))
            openDocument(QStringLiteral("TFEditBill"), QStringLiteral("FEditBill"), bfo);
    } else if (!none(bkh)) {
        if (!refused(UserAccess.F_BKH_Access.contains(FA_View)) && CheckTradeAccounts(c))
            openDocument(QStringLiteral("TFEditBill"), QStringLiteral("FEditBill"), bkh);
    } else if (!none(khs) || !none(fos)) {
        // A service purchase number goes first: if both are set, sale is false and the purchase
        // opens. The kind is written to FDM1 in the callback, just before the editor gets the
        // number.
        const bool sale = none(khs);
        const bool right = sale ? UserAccess.F_FO_Services.contains(FA_View)
                                : UserAccess.F_KH_Services.contains(FA_View);
        if (!refused(right) && CheckServiceAccounts(c))
            openDocument(QStringLiteral("TFEditBill_S"), QStringLiteral("FEditBill_S"),
                         sale ? fos : khs, [sale](QWidget*) {
                             if (FDM1)
                                 FDM1->Ed_Bill_S_Kind = sale ? EBS_FO : EBS_KH;
                         });
    } else if (!none(money) && (!bed.isZero() || !bes.isZero())) {
        // A debit amount on the row means a payment, otherwise it is a receipt; the condition
        // above excludes a row with both at zero. With Bedeh 0 and Bestan 200 the right for
        // receipts is asked and E_R_DV is set.
        const bool payment = !bed.isZero();
        if (CheckReceiptAccounts(c) &&
            !refused(payment ? UserAccess.F_ResidVajh_P.contains(FA_View)
                             : UserAccess.F_ResidVajh_D.contains(FA_View)))
            openDocument(QStringLiteral("TFEditResidVajh"), QStringLiteral("FEditResidVajh"), money,
                         [payment](QWidget*) {
                             if (FDM1)
                                 FDM1->Selected_Edit_ResidVajh = payment ? E_R_PV : E_R_DV;
                         });
    } else if (!none(sanad)) {
        // The voucher window read-only through the main window (an open one loads the
        // number); without it, the document opening says the window is not there.
        if (UserAccess.FSanad != NoAccess) {
            if (app::MainForm && RegisteredChildWindows().contains(QStringLiteral("TFSanad")))
                app::MainForm->ShowVoucher(sanad.toInt());
            else
                openDocument(QStringLiteral("TFSanad"), QStringLiteral("FSanad"), sanad);
        }
    } else if (!none(ret)) {
        openRetailViewer(ret.toInt());
    } else if (!none(csc)) {
        if (UserAccess.F_ViewCheqe.contains(FA_View))
            openDocument(QStringLiteral("TFViewCheqe"), QStringLiteral("FViewCheqe"), csc);
    }
}

// ---- print, export, SMS ------------------------------------------------------------------

void TFRepSoratHesabGugs::PrintReport(bool SendFax)
{
    // Paints at once and not on the next pass of the event loop, so the window is up to date
    // before the printing starts.
    repaint();
    StatementPrintInput in;
    // The options of the last build and not the present controls, so the printed party and range
    // are those the rows were built with. The statement goes over by pointer, without copying its
    // rows.
    in.options = m_lastOptions;
    in.guyName = Label4->text();
    in.statement = &m_statement;
    in.sundal = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper() ==
                u"SUNDAL";
    PrintStatement(in, SendFax ? PrintKind::Fax : PrintKind::Plain);
}

void TFRepSoratHesabGugs::N3Click()
{
    // Prints the same statement with its details. Like the plain print it uses m_lastOptions, so
    // changed but unaccepted options do not appear in the heading.
    StatementPrintInput in;
    in.options = m_lastOptions;
    in.guyName = Label4->text();
    in.statement = &m_statement;
    PrintStatement(in, PrintKind::Detail);
}

// Writes what the grid shows: hidden columns and rows the filter has hidden are left out, and so
// is the check column even when visible. The columns come in the model's order. A null writer ends
// it quietly.
void TFRepSoratHesabGugs::ExportGrid(int tag)
{
    try {
        auto w = app::ui::OpenReportExport(tag, StatementTexts::ExportName + Label4->text(),
                                           windowTitle());
        if (!w)
            return;
        QList<int> cols;
        for (int c = 0; c < StatementModel::ColumnCount; ++c)
            if (!View1->isColumnHidden(c) && c != StatementModel::ColCheck)
                cols << c;
        std::vector<report::TableCell> head;
        for (int c : cols)
            head.push_back({m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
        w->addRow(head, true);
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (View1->isRowHidden(r))
                continue;
            std::vector<report::TableCell> cells;
            for (int c : cols)
                cells.push_back({m_model->data(m_model->index(r, c), Qt::DisplayRole).toString()});
            w->addRow(cells);
        }
        w->finish();
    } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
}

// Fills the stored template with the party's name, the movement lines and the statement's balance
// and sends it to GMobile. The checks run in order: active year, template, rows, then the number
// after it was normalised.
void TFRepSoratHesabGugs::N4Click()
{
    if (!activeYear())
        return;
    QString tpl;
    try {
        tpl = sms::ReadSmsTemplate(ActiveYearsConnection(), QStringLiteral("Rpt_BillGuys_SmsText"));
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        return;
    }
    if (tpl.isEmpty()) {
        ShowInfoMessage(StatementTexts::NoSmsTemplate);
        return;
    }
    const auto& rows = m_model->rows();
    if (rows.isEmpty()) {
        ShowInfoMessage(StatementTexts::NothingToSms);
        return;
    }
    // The movement lines are made around the current row. Without a current cell the last row is
    // taken, so of 12 rows index 11.
    const int current =
        View1->currentIndex().isValid() ? View1->currentIndex().row() : int(rows.size()) - 1;
    const QString lines = SmsMovementLines(rows, current);
    const QString mobile = sms::NormaliseMobile(GMobile);
    if (!sms::IsValidMobileNumber(mobile))
        return;
    // The print title is preferred as the name, and the header's name stands in when it is blank.
    const QString text = FillBillSmsTemplate(
        tpl, GPrintName.trimmed().isEmpty() ? Label4->text() : GPrintName,
        DateTimeToSolarText(QDate::currentDate()), lines, sms::SmsAmount(m_statement.totMandeh()),
        QString(), app::FDM0 ? app::FDM0->Co_Name : QString(),
        app::FDM0 ? app::FDM0->Co_Tel : QString());
    if (sms::ProcessSmsSender()->SendSingleSmS(mobile, text))
        ShowInfoMessage(StatementTexts::SmsSent);
}

// ---- reconciliation ----------------------------------------------------------------------

bool TFRepSoratHesabGugs::askSaveMarks()
{
    // True only if the user chose to save. Any answer but 6 gives up the marks: the flag is
    // cleared, so the question does not return, while the ticks stay visible until the next build.
    if (!m_marksChanged)
        return false;
    if (ShowQuestionMessage(StatementTexts::SaveMarks, mtConfirmation, mbYes | mbNo) == 6) {
        Button2Click();
        return true;
    }
    m_marksChanged = false;
    return false;
}

void TFRepSoratHesabGugs::Button2Click()
{
    // Cleared before the save, because SaveVerifyStatus ends in dxButton1Click, which asks about
    // unsaved marks and would put the question a second time.
    m_marksChanged = false;
    SaveVerifyStatus(false, false);
}

// Applies the chosen filter by building again. Changed marks are offered for saving first, since
// the rebuild reads the marks from the database and would lose them.
void TFRepSoratHesabGugs::Button3Click()
{
    askSaveMarks();
    const int id = RadioGroup3->checkedId();
    ViewVerifyKind = id == 1 ? Vvk_NotVerified : id == 2 ? Vvk_Verified : Vvk_NOP;
    dxButton1Click();
}

// Saves the marks, either as set or with one state forced on the rows, then rebuilds so the grid
// shows what was stored. With no rows or outside the active year it does nothing.
void TFRepSoratHesabGugs::SaveVerifyStatus(bool ForceDone, bool ForceKind)
{
    if (!activeYear() || m_model->rows().isEmpty())
        return;
    const QModelIndex cur = View1->currentIndex();
    // Kept by value, because the rebuild replaces the rows and the row number may then belong to
    // another entry. 0 stands for no current row.
    const qint64 rid = cur.isValid() ? m_model->rows().at(cur.row()).RID : 0;
    try {
        // The namespace is needed: the member of the same name would hide the free function.
        persons::SaveVerifyStatus(ActiveYearsConnection(), m_model->rows(), ForceDone, ForceKind);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        ShowInfoMessage(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي") + QChar(13) +
                        e.message());
        return;
    }
    m_marksChanged = false;
    dxButton1Click();
    // The row may be gone, for instance when it was just verified while only unverified items are
    // listed. The cursor then stays on the last row, where CreateStatement put it.
    const auto& rows = m_model->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].RID == rid) {
            View1->setCurrentIndex(m_model->index(i, StatementModel::ColNote));
            break;
        }
}

// ---- summary, averaging, note ------------------------------------------------------------

void TFRepSoratHesabGugs::CalcRasOfSelectedRows(int side)
{
    // side is 0 for the debit amounts, from Ctrl+F7, and 1 for the credit amounts, from Ctrl+F8.
    // AveragingItems turns the selected rows into dated amounts for that side.
    if (!activeYear())
        return;
    QList<int> selected;
    for (const QModelIndex& i : View1->selectionModel()->selectedRows())
        selected << i.row();
    const QList<AveragingItem> items = AveragingItems(m_model->rows(), selected, side);
    // If this callback is set it takes over the items completely and the message below is not
    // shown.
    if (AveragingWindow) {
        AveragingWindow(this, items);
        return;
    }
    // Until the treasury's averaging window lands: the weighted average date of the rows.
    Currency total;
    // Each date counts as a day number times its amount, and the sum is divided by the total. With
    // 100 on one day and 300 eight days later the result is 2400 / 400, six days after the first.
    // The division drops part of a day, and a total that is not positive gives no date.
    qint64 weighted = 0;
    for (const AveragingItem& it : items) {
        total += it.PRICE_CH;
        weighted += SolarTextToDateTime(it.DATE_CH).toJulianDay() * it.PRICE_CH.whole();
    }
    const QString date = total.whole() > 0
                             ? DateTimeToSolarText(QDate::fromJulianDay(weighted / total.whole()))
                             : QString();
    ShowInfoMessage(StatementTexts::AveragingStandIn.arg(items.size()).arg(PriceText(total), date));
}

// Shows the party's balance as read afresh for the code, independent of the range and filters of
// the statement. If no party is in the header, it asks for one and takes the current row of the
// party list.
void TFRepSoratHesabGugs::ShowGuySummary()
{
    if (Label2->text().trimmed().isEmpty()) {
        ShowInfoMessage(StatementTexts::ChooseParty);
        dxButton6Click();
        return;
    }
    const auto b = sms::ReadPersonBalance(m_year, Label2->text().trimmed());
    // The strings are passed in one call to arg(), which fills the places in a single pass. With
    // one call after another, a name or address containing something like %5 would itself be
    // filled in.
    ShowInfoMessage(QStringLiteral("کد : %1\rنام : %2\rآدرس : %3\rاعتبار : %4\rمانده : %5 %6")
                        .arg(Label2->text(), Label4->text(), Label20->text(), PriceText(GuyEtebar),
                             PriceText(b.mandeh), b.tash));
}

void TFRepSoratHesabGugs::showNote()
{
    // Without a note the double click on the name does the same as on the other party labels and
    // opens the party list.
    if (DescGuy.trimmed().isEmpty()) {
        SelectGuys();
        return;
    }
    ShowGuyDesc(DescGuy, StatementTexts::Reminder, Label4);
}

// Removes the balloon on display first, so there is one at a time. Without a control to point at,
// the window itself is used.
void TFRepSoratHesabGugs::ShowGuyDesc(const QString& Desc, const QString& Title, QWidget* Com)
{
    FreeBalloons();
    // In the font of the balance caption, bold.
    QFont f = EdMandeh->font();
    f.setBold(true);
    m_balloon = tavrik::ui::Balloon::showBy(Com ? Com : this, Title, Desc, {}, &f);
    qCInfo(lcStatement) << "note shown";
}

tavrik::ui::Balloon* TFRepSoratHesabGugs::balloon() const
{
    return m_balloon.data();
}

// m_balloon is a QPointer and turns null by itself when the balloon is destroyed, so a balloon
// already gone is not closed again.
void TFRepSoratHesabGugs::FreeBalloons()
{
    if (m_balloon)
        m_balloon->close();
    m_balloon = nullptr;
}

// ---- commitments -------------------------------------------------------------------------

void TFRepSoratHesabGugs::LoadCommitments()
{
    // Commitments are read from m_year only. For another year the list is not loaded, and adding,
    // editing and deleting refuse there by the same test.
    if (!activeYear())
        return;
    try {
        m_commitments =
            persons::LoadCommitments(m_year, Label2->text().trimmed(), AzLb->text(), TaLb->text());
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        return;
    }
    // Table row i is m_commitments[i]; editing and deleting go from the current table row to the
    // commitment by that number.
    ViewT->setRowCount(int(m_commitments.size()));
    for (int i = 0; i < m_commitments.size(); ++i) {
        const Commitment& c = m_commitments[i];
        // Nine texts in the order of the table's headings, the two hidden columns included.
        const QString texts[] = {c.DoDesc,
                                 c.DoDate,
                                 c.State(),
                                 c.CKind(),
                                 c.Note,
                                 c.CommimentDate,
                                 PriceText(c.CommimentPrice),
                                 c.CommimentDesc,
                                 c.FC_GName};
        for (int k = 0; k < 9; ++k)
            setCell(ViewT, i, k, texts[k]);
    }
}

// Shared by adding and editing. f changes only when the dialog is accepted, so after a cancel the
// caller still has its own values and stops.
bool TFRepSoratHesabGugs::commitmentEditor(CommitmentFields& f, bool edit)
{
    TFFutureCommiment_NE dlg(this, m_year);
    dlg.Fill(f, edit);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    f = dlg.fields();
    return true;
}

void TFRepSoratHesabGugs::AddCommitment()
{
    if (!activeYear())
        return;
    if (!MayEditCommitments()) {
        ShowNoRightMessage();
        return;
    }
    CommitmentFields f;
    // The party comes from the header, so the new commitment belongs to the person whose statement
    // is shown.
    f.FC_GCode = Label2->text().trimmed();
    f.FC_GName = Label4->text();
    if (!commitmentEditor(f, false))
        return;
    try {
        if (persons::AddCommitment(m_year, f) != CommitmentAnswer::Done)
            return;
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        return;
    }
    ShowInfoMessage(CommitmentTexts::Added);
    LoadCommitments();
}

void TFRepSoratHesabGugs::EditCommitment()
{
    if (!activeYear())
        return;
    if (m_commitments.isEmpty()) {
        ShowInfoMessage(CommitmentTexts::NothingToEdit);
        return;
    }
    if (!MayEditCommitments()) {
        ShowNoRightMessage();
        return;
    }
    // No current row gives -1, which becomes 0, and a row past the end becomes the last. With
    // three commitments and nothing selected the first is edited.
    const int row = std::max(0, ViewT->currentRow());
    const Commitment& c = m_commitments[std::min(row, int(m_commitments.size()) - 1)];
    CommitmentFields f;
    f.FC_RagDate = c.FC_RagDate;
    f.FC_GCode = c.FC_GCode;
    f.FC_GName = c.FC_GName;
    f.runDate = c.CommimentDate;
    f.price = c.CommimentPrice;
    f.desc = c.CommimentDesc;
    // Any kind other than "TO" is given to the dialog as a commitment of the person to us.
    f.personToUs = c.CommimentKind != u"TO";
    f.kindId = c.CommimentType_DefValue;
    const qint64 id = c.FC_RowID;
    if (!commitmentEditor(f, true))
        return;
    try {
        if (persons::EditCommitment(m_year, id, f) != CommitmentAnswer::Done)
            return;
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        return;
    }
    ShowInfoMessage(CommitmentTexts::Edited);
    LoadCommitments();
}

void TFRepSoratHesabGugs::DeleteCommitment()
{
    if (!activeYear())
        return;
    if (m_commitments.isEmpty()) {
        ShowInfoMessage(CommitmentTexts::NothingToDelete);
        return;
    }
    if (!MayEditCommitments()) {
        ShowNoRightMessage();
        return;
    }
    // Uses the same limits as editing, so with nothing selected the question is about the first
    // commitment.
    const int row = std::min(std::max(0, ViewT->currentRow()), int(m_commitments.size()) - 1);
    if (ShowQuestionMessage(CommitmentTexts::AskDelete, mtConfirmation, mbYes | mbNo) != 6)
        return;
    CommitmentAnswer a;
    try {
        a = persons::DeleteCommitment(m_year, m_commitments[row].FC_RowID);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        return;
    }
    // Reloaded for every answer before the message appears, so the table is already current behind
    // it. A commitment that is already done is not deleted, and the user is told so; other answers
    // show no message.
    LoadCommitments();
    if (a == CommitmentAnswer::Done)
        ShowInfoMessage(CommitmentTexts::Deleted);
    else if (a == CommitmentAnswer::IsDone)
        ShowInfoMessage(CommitmentTexts::DoneNotDeleted);
}

// ---- window ------------------------------------------------------------------------------

void TFRepSoratHesabGugs::setWorkEnabled(bool on)
{
    m_work->setEnabled(on);
}

// Gives both panels their size and place, also while hidden, so they are right when shown. In a
// window of 600 by 400 the party panel becomes 592 by 392 at 4, 4. The lower limits of 240 and 200
// win in a tiny window, and the position then stays at 0 and does not turn negative.
void TFRepSoratHesabGugs::centrePanels()
{
    // Each panel keeps its own size, within the window.
    for (QFrame* p : {PGuys, PSearchOption}) {
        const QSize want = p == PGuys ? QSize(760, 470) : QSize(520, 420);
        p->resize(std::min(want.width(), std::max(240, width() - 8)),
                  std::min(want.height(), std::max(200, height() - 8)));
        p->move(std::max(0, (width() - p->width()) / 2), std::max(0, (height() - p->height()) / 2));
    }
}

void TFRepSoratHesabGugs::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    centrePanels();
    // In a wide window the last column fills the remaining space; in a narrower one it keeps its
    // own width and the grid scrolls.
    View1->horizontalHeader()->setStretchLastSection(isMaximized() || width() > 1245);
}

void TFRepSoratHesabGugs::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A window can be shown more than once. Restoring again would throw away the column changes
    // the user made since the first time.
    if (!m_layoutsRestored) {
        m_layoutsRestored = true;
        m_gridLayout->restore();
        m_partyLayout->restore();
    }
    centrePanels();
    cxPageControl1->setCurrentIndex(0);
    // A second chance for the list: the constructor already loads it while filling the groups, and
    // it is still empty if that load found nothing or failed.
    if (m_parties.isEmpty())
        RzRadioGroup1Click();
}

// The marks are offered for saving while the window and its connections still exist. Closing goes
// on with either answer.
void TFRepSoratHesabGugs::closeEvent(QCloseEvent* e)
{
    askSaveMarks();
    FreeBalloons();
    if (app::MainForm)
        app::MainForm->DelTileBtn(app::TagRepSoratHesabGugs);
    QWidget::closeEvent(e);
}

void TFRepSoratHesabGugs::keyPressEvent(QKeyEvent* e)
{
    // F7 shows or hides the address column of the party list. With Ctrl held it is a shortcut of
    // the window and averages the selected rows.
    if (PGuys->isVisible() && e->key() == Qt::Key_F7) {
        Grid1->setColumnHidden(0, !Grid1->isColumnHidden(0));
        return;
    }
    QWidget::keyPressEvent(e);
}

// Serves the header labels, both grids, the search boxes and the option controls. Returning true
// uses the key up; returning false lets the control treat it normally, as with the arrow keys in a
// grid.
bool TFRepSoratHesabGugs::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == AzLb || watched == TaLb) {
            SearchOption();
            return true;
        }
        if (watched == Label4) {
            showNote();
            return true;
        }
        if (watched == Label2 || watched == Label16 || watched == cxLabel1 || watched == Label20) {
            SelectGuys();
            return true;
        }
    }
    if (e->type() == QEvent::FocusIn && (watched == AzEdit || watched == TaEdit)) {
        auto* d = static_cast<QLineEdit*>(watched);
        // Delayed until the box has finished its own handling of the focus, which would otherwise
        // replace the selection. It starts at position 5, leaving out the first five characters.
        // With the box as context, the call is dropped if the box is destroyed first.
        QTimer::singleShot(0, d, [d] { d->setSelection(5, 8); });
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == View1) {
        if (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier) && activeYear()) {
            ViewCell();
            return true;
        }
        // Toggles the mark of the current row from any column, by going to the check column of the
        // same row. While that column is hidden Space is left to the grid.
        if (k->key() == Qt::Key_Space && View1->currentIndex().isValid() &&
            !View1->isColumnHidden(StatementModel::ColCheck)) {
            const QModelIndex i = View1->currentIndex().siblingAtColumn(StatementModel::ColCheck);
            m_model->setData(i,
                             m_model->data(i, Qt::CheckStateRole).toInt() == Qt::Checked
                                 ? Qt::Unchecked
                                 : Qt::Checked,
                             Qt::CheckStateRole);
            return true;
        }
        if (enter) {
            ViewCell();
            return true;
        }
        return false;
    }
    if (watched == Grid1) {
        if (enter) {
            dxButton6Click();
            return true;
        }
        if (k->key() == Qt::Key_F6) {
            cxTextEdit1->setFocus();
            return true;
        }
        return false;
    }
    // Enter goes to the list from any of the three boxes. Down leads from the name to the code and
    // from there or the mobile box to the list, and Up leads back to the name.
    if (watched == cxTextEdit1 || watched == cxTextEdit2 || watched == CxMobile) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (enter || (k->key() == Qt::Key_Down && watched != cxTextEdit1)) {
            Grid1->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Down) {
            cxTextEdit2->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up && watched != cxTextEdit1) {
            cxTextEdit1->setFocus();
            return true;
        }
        // Without a modifier Delete empties the whole box and not one character, which also
        // reloads the list.
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            box->clear();
            return true;
        }
        // F6 in the list goes to the name box and F6 there reads a card, so pressing it twice from
        // the list starts the reader.
        if (k->key() == Qt::Key_F6 && watched == cxTextEdit1 && Sp_RFID->isVisible()) {
            Sp_RFIDClick();
            return true;
        }
        return false;
    }
    // The start date leads to the end date and that to the accept button, so a plain range needs
    // no other field. From the search text the chain runs through amount, activity, year and
    // instalments, and its last step accepts the options itself.
    if (enter) {
        // The options' Enter chain.
        if (watched == AzEdit)
            TaEdit->setFocus();
        else if (watched == TaEdit)
            dxButton4->setFocus();
        else if (watched == edit3)
            sedit1->setFocus();
        else if (watched == sedit1)
            Cx_FieldKind->setFocus();
        else if (watched == Cx_FieldKind)
            CX_Years->setFocus();
        else if (watched == CX_Years) {
            // With the instalment box not visible, the year is the last field and Enter on it
            // accepts.
            if (Ch_Ghest->isVisible())
                Ch_Ghest->setFocus();
            else
                dxButton4Click();
        } else if (watched == Ch_Ghest)
            dxButton4Click();
        else
            return QWidget::eventFilter(watched, e);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace tavrik::persons::ui
