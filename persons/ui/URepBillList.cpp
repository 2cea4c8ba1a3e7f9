/*
 * Lists persons with their balances for the year connection it is given and lets the user act on
 * one row. dxButton1Click is the one place that refills m_rows, and the grid's model, the footer
 * sum and the export read that same list. The constructor builds the widgets, restores the column
 * layout and then computes once. From a row the user reads or edits the note, which is written to
 * Guys and followed by a new computation, or opens the person's statement window, which is driven
 * through its public methods. Print and Chart both go through showReport.
 */
#include "persons/ui/URepBillList.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/report/ReportSupport.h"
#include "app/ui/ListExport.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/WidgetFactory.h"
#include "persons/GuyRecord.h"
#include "persons/ui/GuyPrint.h"
#include "persons/ui/StatementModel.h"
#include "persons/ui/URepSoratHesabGugs.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/TableExport.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/widgets/Balloon.h"
#include "platform/ui/widgets/ViewLayout.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrik::persons::ui {

using tavrik::ui::MakeButton;
using tavrik::ui::MakeMoneyBox;
using tavrik::ui::MakeShownBox;
using tavrik::ui::MakeTextBox;

namespace {
Q_LOGGING_CATEGORY(lcList, "tavrik.persons.debtors", QtInfoMsg)
const QString kBillListSource = QStringLiteral("FRepBillList");

report::ProvidedRows listRows(const QList<database::ListHesabRow>& rows)
{
    report::ProvidedRows p;
    p.columns = {QStringLiteral("G_Code"), QStringLiteral("G_Name"), QStringLiteral("Tel"),
                 QStringLiteral("mobile"), QStringLiteral("Addr"),   QStringLiteral("mandeh"),
                 QStringLiteral("NOTE")};
    for (const auto& r : rows)
        p.rows.append(QVariantList{r.G_Code, r.G_Name, r.Tel, r.mobile, r.Addr,
                                   QVariant::fromValue(r.mandeh), r.NOTE.value_or(QString())});
    return p;
}

// The balances behind the grid, a vector read at once.
class DebtorsModel : public QAbstractTableModel
{
public:
    DebtorsModel(const QList<database::ListHesabRow>& rows, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows)
    {
    }
    // Makes the view ask for the row count and cells again after m_rows was replaced. The
    // selection and the current cell are lost with it, so a caller that needs the row must read it
    // first.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& p = {}) const override
    {
        // A table has no child rows, so a valid parent gets 0; only the root reports the list's
        // size.
        return p.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() ? 0 : TFRepBillList::ColumnCount;
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // One title for each Column value in enum order, from ColNote at 0 to ColCode at 6. The
        // bound below is ColumnCount, so a column added to the enum needs its title here too.
        static const char* const titles[] = {"شرح",        "تلفن",    "تلفن همراه ", "آدرس",
                                             "مانده حساب", "نام شخص", "کد شخص"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 &&
            s < TFRepBillList::ColumnCount)
            return QString::fromUtf8(titles[s]);
        return QAbstractTableModel::headerData(s, o, role);
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= m_rows.size())
            return {};
        const database::ListHesabRow& r = m_rows[i.row()];
        // The test is whether a note is present, not whether it has text, so an empty note also
        // colours the code cell. ViewCell is stricter and opens the balloon only for a note that
        // is not blank.
        if (i.column() == TFRepBillList::ColCode && r.NOTE) {
            if (role == Qt::BackgroundRole)
                return QColor(0xFF, 0xCB, 0xE4); // 14994175
            if (role == Qt::ForegroundRole)
                return QColor(0x80, 0, 0);
        }
        if (role != Qt::DisplayRole)
            return {};
        switch (i.column()) {
        case TFRepBillList::ColNote:
            return r.NOTE.value_or(QString());
        case TFRepBillList::ColTel:
            return r.Tel;
        case TFRepBillList::ColMobile:
            return r.mobile;
        case TFRepBillList::ColAddr:
            return r.Addr;
        case TFRepBillList::ColMandeh:
            // The formatted text is what cellText and the export get too, since they read the
            // display role.
            return PriceText(r.mandeh);
        case TFRepBillList::ColName:
            return r.G_Name;
        case TFRepBillList::ColCode:
            return r.G_Code;
        default:
            return {};
        }
    }

private:
    // Refers to the window's own list, not a copy. Assigning m_rows changes what the model returns
    // at once, so reset() has to follow each assignment.
    const QList<database::ListHesabRow>& m_rows;
};
} // namespace

// The order matters at the end: dxButton1Click reads the radio group and the check box and writes
// to the model and the footer, so it can run only after they have been created.
TFRepBillList::TFRepBillList(QWidget* owner, db::Connection& year) : QWidget(owner), m_year(year)
{
    setObjectName(kBillListSource);
    setWindowTitle(BillListTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    v->addWidget(Label7);
    auto* bar = new QHBoxLayout;
    Rz_RepKind = new QButtonGroup(this);
    auto* a = new QRadioButton(QStringLiteral("حساب بدهکار و بستانکار"), this);
    auto* b = new QRadioButton(QStringLiteral("همه حساب های شخص"), this);
    // The ids are what dxButton1Click and showReport test: 1 asks for every account of the person,
    // anything else for the debtor and creditor accounts.
    Rz_RepKind->addButton(a, 0);
    Rz_RepKind->addButton(b, 1);
    a->setChecked(true);
    bar->addWidget(new QLabel(QStringLiteral("انتخاب کد حساب "), this));
    bar->addWidget(a);
    bar->addWidget(b);
    Ch_Ghest = new QCheckBox(QStringLiteral("اعمال اقساط در صورتحساب"), this);
    Ch_Ghest->setObjectName(QStringLiteral("Ch_Ghest"));
    bar->addWidget(Ch_Ghest);
    dxButton1 =
        MakeButton(this, "dxButton1", QStringLiteral("محاسبه مقادیر"), QStringLiteral(" F5"));
    connect(dxButton1, &QPushButton::clicked, this, [this] { dxButton1Click(); });
    bar->addWidget(dxButton1);
    B_JAP_MOGHAESE = new QToolButton(this);
    B_JAP_MOGHAESE->setObjectName(QStringLiteral("B_JAP_MOGHAESE"));
    B_JAP_MOGHAESE->setText(QStringLiteral("چاپ گزارش  Ctrl+P"));
    // A click on the button itself prints; the arrow beside it opens the export menu.
    B_JAP_MOGHAESE->setPopupMode(QToolButton::MenuButtonPopup);
    ExportMenu = new QMenu(B_JAP_MOGHAESE);
    const char* texts[] = {"Excel استخراج به فايل", "Html استخراج به فايل", "Text استخراج به فايل",
                           "Xml استخراج به فايل"};
    // The position in texts becomes the tag passed to ExportGrid, 0 for Excel up to 3 for Xml, so
    // reordering the texts changes which format is written.
    for (int i = 0; i < 4; ++i)
        ExportMenu->addAction(QString::fromUtf8(texts[i]), this, [this, i] { ExportGrid(i); });
    ExportMenu->addAction(QStringLiteral("نمايش نموداري گزارش"), this, [this] { Chart(); })
        ->setObjectName(QStringLiteral("ExportToChart"));
    B_JAP_MOGHAESE->setMenu(ExportMenu);
    connect(B_JAP_MOGHAESE, &QToolButton::clicked, this, [this] { Print(); });
    bar->addWidget(B_JAP_MOGHAESE);
    dxButton4 = MakeButton(this, "dxButton4", QStringLiteral("بازگشت"), QStringLiteral("Esc"));
    connect(dxButton4, &QPushButton::clicked, this, [this] { close(); });
    bar->addStretch(1);
    bar->addWidget(dxButton4);
    v->addLayout(bar);
    m_model = new DebtorsModel(m_rows, this);
    View1 = new QTableView(this);
    View1->setObjectName(QStringLiteral("View1"));
    View1->setModel(m_model);
    View1->setSelectionBehavior(QAbstractItemView::SelectRows);
    View1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    View1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View1->verticalHeader()->hide();
    View1->verticalHeader()->setDefaultSectionSize(22);
    View1->setColumnWidth(ColName, 220);
    View1->setColumnWidth(ColAddr, 200);
    View1->setColumnWidth(ColMandeh, 120);
    View1->installEventFilter(this);
    connect(View1, &QTableView::doubleClicked, this, [this] { ViewCell(); });
    v->addWidget(View1, 1);
    Footer = new QLabel(this);
    Footer->setObjectName(QStringLiteral("Footer"));
    v->addWidget(Footer);
    const auto key = [this](QKeySequence k, std::function<void()> f) {
        auto* s = new QShortcut(k, this);
        // The key works only while the focus is in this window or one of its children, so another
        // open window can use F5 or Escape for itself.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(f));
    };
    key(Qt::Key_F5, [this] { dxButton1Click(); });
    key(Qt::Key_Escape, [this] { close(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Print(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { EditNote(View1->currentIndex().row()); });
    // The layout saved for the list's mode (this program runs the one that is not the debtors').
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    // The names stand for the grid's columns in Column order. The layout object gets a plain
    // pointer to m_layouts, which therefore has to stay alive as long as it is used.
    m_gridLayout = new tavrik::ui::ViewLayout(
        View1,
        {QStringLiteral("Grid3Note"), QStringLiteral("View1Tel"), QStringLiteral("View1mobile"),
         QStringLiteral("View1Addr"), QStringLiteral("View1mandeh"), QStringLiteral("View1G_Name"),
         QStringLiteral("View1Guy_Code")},
        m_layouts.get(), objectName() + u"cxGrid3_False");
    m_gridLayout->restore();
    // Opening computes at once, with the debtor-creditor accounts and no instalments.
    dxButton1Click();
}

// Runs the procedure with the chosen account kind and instalment switch, then refreshes grid and
// footer. m_rows is assigned only when the call returns, so after a database error the former list
// and its sum stay on screen.
void TFRepBillList::dxButton1Click()
{
    try {
        m_rows = database::usp_List_Hesab(m_year, listKind(),
                                          Rz_RepKind->checkedId() == 1 ? QStringLiteral("All")
                                                                       : QStringLiteral("ACC"),
                                          Ch_Ghest->isChecked());
    } catch (const db::DbError& e) {
        app::LogFormError(kBillListSource, e);
        ShowInfoMessage(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي") + QChar(13) +
                        e.message());
        return;
    }
    static_cast<DebtorsModel*>(m_model)->reset();
    Currency sum;
    for (const auto& r : m_rows)
        sum += r.mandeh;
    Footer->setText(PriceText(sum) + QStringLiteral(".ريال"));
    qCInfo(lcList) << "computed" << m_rows.size() << "persons";
}

// Asks for the new text and stores it for the person of that row. A row of -1, which the grid
// gives when no cell is current, is ignored. After the update the whole list is computed again, so
// the grid shows what was stored and the current cell is lost.
void TFRepBillList::EditNote(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (!MayEditGuy()) {
        ShowNoRightMessage();
        return;
    }
    QString text = m_rows[row].NOTE.value_or(QString());
    if (!InputTextBox(DialogFont{}, BillListTexts::NoteCaption, BillListTexts::NotePrompt, text,
                      text))
        return;
    try {
        // The text is cut to 250 characters before it is bound; of a note of 260 the last 10 are
        // dropped without a message.
        db::Query(m_year, QStringLiteral("UPDATE Guys SET Note = :N WHERE Guy_Code = :G"))
            .bind(QStringLiteral("N"), text.left(250))
            .bind(QStringLiteral("G"), m_rows[row].G_Code)
            .exec();
    } catch (const db::DbError& e) {
        app::LogFormError(kBillListSource, e);
        ShowInfoMessage(e.message());
        return;
    }
    dxButton1Click();
}

// The column decides. The code cell of a person with a non-blank note shows the balloon, the note
// cell opens the editor, and any other cell opens the statement. A code cell without a note
// therefore also leads to the statement.
void TFRepBillList::ViewCell()
{
    const int row = View1->currentIndex().row();
    const int column = View1->currentIndex().column();
    if (row >= 0 && row < m_rows.size() && column == ColCode &&
        !m_rows[row].NOTE.value_or(QString()).trimmed().isEmpty()) {
        ShowGuyDesc(*m_rows[row].NOTE, QStringLiteral("يادآوري :"), View1);
        return;
    }
    if (m_rows.isEmpty() || row < 0)
        return;
    if (column == ColNote) {
        EditNote(row);
        return;
    }
    // One statement window at a time: an open one goes first (asking for its unsaved marks).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"FRepSoratHesabGugs" && w->isVisible())
            w->close();
    // A window held in the main window's frame is not found among the top-level widgets above, so
    // it is looked up separately.
    if (app::MainForm)
        if (QWidget* w = app::MainForm->findChildWindow(QStringLiteral("FRepSoratHesabGugs")))
            w->close();
    // With a main window as owner the statement outlives this list; without one it is a child of
    // the list and is destroyed with it.
    auto* s = new TFRepSoratHesabGugs(app::MainForm ? static_cast<QWidget*>(app::MainForm) : this,
                                      m_year);
    s->setWindowFlag(Qt::Window);
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(s);
    s->Label2->setText(m_rows[row].G_Code);
    s->Label4->setText(m_rows[row].G_Name);
    // Showing comes before LocateParty because the statement's showEvent loads the party list if
    // it is still empty. dxButton6Click then takes the located party into the header and opens the
    // options, and dxButton4Click accepts them and builds, so these steps cannot change places.
    s->show();
    s->LocateParty(m_rows[row].G_Code);
    s->dxButton6Click();
    s->AzLb->setText(DateTimeToSolarText(app::YearBeginDate.date()));
    s->TaLb->setText(DateTimeToSolarText(app::YearEndDate.date()));
    s->dxButton4Click();
    s->View1->setFocus();
    s->raise();
    s->activateWindow();
}

TFRepBillList::~TFRepBillList() = default;

// Null when no balloon was shown or the last one has been destroyed, since m_balloon is a
// QPointer.
tavrik::ui::Balloon* TFRepBillList::balloon() const
{
    return m_balloon.data();
}

// Closes the former balloon first, so there is one at a time. For the grid the anchor is the
// current cell's rectangle, which visualRect gives in viewport coordinates; that is why the owner
// becomes the viewport.
void TFRepBillList::ShowGuyDesc(const QString& Desc, const QString& Title, QWidget* Com)
{
    if (m_balloon)
        m_balloon->close();
    // By the row's cell when the control is the grid.
    QWidget* owner = Com ? Com : this;
    QRect anchor;
    if (Com == View1 && View1->currentIndex().isValid()) {
        owner = View1->viewport();
        anchor = View1->visualRect(View1->currentIndex());
    }
    QFont f = Footer->font();
    f.setBold(true);
    m_balloon = tavrik::ui::Balloon::showBy(owner, Title, Desc, anchor, &f);
}

// Returns false when there is no report object, no variant was chosen or the report does not load.
// With chooseVariant the name is given to the chooser, which answers with the file; otherwise the
// name is the file.
bool TFRepBillList::showReport(const QString& name, bool chooseVariant)
{
    app::TReportSupport* r = GuyReports();
    if (!r)
        return false;
    const QString file = chooseVariant ? r->CreateSelectReport(name) : name;
    if (file.isEmpty() || !r->LoadReport(file))
        return false;
    const QString ds = QStringLiteral("MS_ListKind");
    r->frxReport1.setParamValue(ds, QStringLiteral("List_Kind"), QStringLiteral("1"));
    r->frxReport1.setParamValue(ds, QStringLiteral("List"), QStringLiteral("1"));
    r->frxReport1.setParamValue(ds, QStringLiteral("repkind"),
                                Rz_RepKind->checkedId() == 1 ? QStringLiteral("ALL")
                                                             : QStringLiteral("Acc"));
    r->frxReport1.setParamValue(ds, QStringLiteral("billwithaghsat"),
                                Ch_Ghest->isChecked() ? 1 : 0);
    // A dataset with its own SQL is left to query with the parameters set above. One that is
    // absent or has blank SQL gets the rows already in the grid.
    const report::DataSetDef* d = r->frxReport1.dataSet(ds);
    if (!d || d->sql.trimmed().isEmpty())
        r->frxReport1.setDataRows(ds, listRows(m_rows));
    r->ShowMyReport(app::Opt.Co_HeaderV, false);
    return true;
}

void TFRepBillList::Print()
{
    if (m_rows.isEmpty()) {
        ShowInfoMessage(BillListTexts::NothingToPrint);
        return;
    }
    showReport(QStringLiteral("RepList"), true);
}

void TFRepBillList::Chart()
{
    showReport(QStringLiteral("CH_List.fr3"), false);
}

// Writes every row and every column in enum order, including columns hidden in the grid, as the
// text the cells show. A null writer ends it quietly, and finish() is reached only after all rows
// were added.
void TFRepBillList::ExportGrid(int tag)
{
    try {
        auto w = app::ui::OpenReportExport(tag, BillListTexts::ExportName, windowTitle());
        if (!w)
            return;
        std::vector<report::TableCell> head;
        for (int c = 0; c < ColumnCount; ++c)
            head.push_back({m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
        w->addRow(head, true);
        for (int r = 0; r < m_rows.size(); ++r) {
            std::vector<report::TableCell> cells;
            for (int c = 0; c < ColumnCount; ++c)
                cells.push_back({cellText(r, c)});
            w->addRow(cells);
        }
        w->finish();
    } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
}

// A row or column outside the model gives an empty string, because index() is then invalid and
// data() answers with nothing.
QString TFRepBillList::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

// Enter on either part of the keyboard and the keypad plus open the row. Returning true keeps the
// key from the grid; the plus of the main keys lacks KeypadModifier and passes on.
bool TFRepBillList::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == View1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) ||
            k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ViewCell();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFRepBillList::closeEvent(QCloseEvent* e)
{
    if (m_balloon)
        m_balloon->close();
    if (app::MainForm)
        app::MainForm->DelTileBtn(app::TagRepBillList);
    QWidget::closeEvent(e);
}

} // namespace tavrik::persons::ui
