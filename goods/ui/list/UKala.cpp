/*
 * Shows the goods in a paged grid and starts from there what can be done with them: create, edit,
 * delete, mark, regroup, print, and open the windows of one goods item. The filter boxes write
 * into m_filter and applyFilter turns the whole of it into one condition for the model, while the
 * name text goes to the grid's own search. Marks live in the model by goods code and feed the
 * group operations, which are open only in mark mode. Keys reach handleKey from the event filter
 * on the child widgets or from keyPressEvent. What may be enabled follows from m_locks, so the
 * operations menu and the locks must exist before setMarkMode is first called.
 */
#include "goods/ui/list/UKala.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/ListExport.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/list/GoodsOperations.h"
#include "goods/list/OpeningStock.h"
#include "goods/master/GoodsGroups.h"
#include "goods/sector/Conversion.h"
#include "goods/ui/entry/UKalaDialogs.h"
#include "goods/ui/entry/UKala_NE.h"
#include "goods/ui/list/UBYearKala.h"
#include "goods/ui/list/UBYearKala_NE.h"
#include "goods/ui/list/UChangeGIKala.h"
#include "goods/ui/list/UKalaOCode.h"
#include "goods/ui/master/UKala_Model.h"
#include "goods/ui/warehouses/UKalaMinMax.h"
#include "goods/ui/warehouses/UKala_Anbar.h"
#include "goods/warehouses/Warehouses.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/ReportModel.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridFilterRow.h"
#include "platform/ui/widgets/GridView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace tavrik::goods::ui {

namespace L = list::ListTexts;
namespace O = list::OpTexts;
namespace S = list::StockTexts;
using app::UserAccess;
using tavrik::ui::MakeButton;

namespace {
// The category's default level is warning, so the info lines written throughout stay silent until
// a logging rule switches them on.
Q_LOGGING_CATEGORY(lcGoodsList, "tavrik.goods.list", QtWarningMsg)

const QString kNoRight = QStringLiteral(
    "کاربر محترم ، شما اختيار انجام اين عمل را نداريد\rلطفاً براي بررسي اختيارات خود با مدير "
    "برنامه تماس بگيريد");
const QString kNoAccess = QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");

// Only tests the flag and says nothing; callers pass the answer through right(), which tells the
// user about a refusal.
bool hasKala(app::TypeKalaForm r)
{
    return UserAccess.F_Kala.contains(r);
}

// The list with its mark column in front: a check per goods code, kept while the window lives.
tavrik::ui::GridSource withMarks(tavrik::ui::GridSource s)
{
    // What the user sees in this column is not a value of the row: the model answers it from its
    // set of marks.
    auto mark = tavrik::ui::GridColumn::of("Grid1Select", QStringLiteral("انتخاب"), "0",
                                           tavrik::ui::ColumnKind::Integer, true);
    // Marks exist only in this window, so the server could neither sort nor filter by them.
    mark.sortable = false;
    mark.filterable = false;
    mark.width = 45;
    mark.visible = false;
    // Putting the column in front moves every other column up by one: a column at index 3 of the
    // plain list is at index 4 here. Code must therefore find columns by name through columnIndex,
    // and may take column 0 to be the mark.
    s.columns.insert(s.columns.begin(), mark);
    return s;
}

} // namespace

// The goods list with check marks on top of the paged rows. It overrides only what column 0 and
// the highlight need and leaves the rest to the base class. Marks are kept by code and not by row
// number, so a refresh, a new sort or a filter cannot move them to another goods item.
class TKalaListModel : public tavrik::ui::PagedTableModel
{
public:
    TKalaListModel(db::Connection& c, tavrik::ui::GridSource s, QObject* parent)
        : PagedTableModel(c, withMarks(std::move(s)), parent)
    {
        // Looked up after the base class took the source, so the indexes already count the mark
        // column in front.
        m_code = source().columnIndex(list::GoodsCols::Code);
        m_provider = source().columnIndex(list::GoodsCols::Provider);
    }
    QSet<QString> marks;
    // Switched by setMarkMode; while it is false the checks can be neither clicked nor set.
    bool markable = false;
    // Called after a check was changed through the view, so that the window can update its count.
    // It may be empty.
    std::function<void()> marksChanged;

    QString codeAt(int row) const { return rawValue(row, m_code).toString(); }

    QVariant data(const QModelIndex& i, int role) const override
    {
        // Column 0 gives a check state and an empty text, so that its raw value is not drawn
        // beside the box. Other roles fall through to the highlight and the base class.
        if (i.column() == 0) {
            if (role == Qt::CheckStateRole)
                return marks.contains(codeAt(i.row())) ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::DisplayRole)
                return {};
        }
        // Goods of external supply are drawn highlighted.
        if (role == Qt::BackgroundRole && m_provider >= 0 &&
            rawValue(i.row(), m_provider).toString().trimmed() == u"E")
            return QColor(255, 242, 204);
        return PagedTableModel::data(i, role);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = PagedTableModel::flags(i);
        // Without this flag the view draws the box but does not let the user toggle it.
        if (i.column() == 0 && markable)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        // Marking is the only change this model accepts; any other column, role or moment is
        // refused.
        if (i.column() != 0 || role != Qt::CheckStateRole || !markable)
            return false;
        const QString code = codeAt(i.row());
        if (v.toInt() == Qt::Checked)
            marks.insert(code);
        else
            marks.remove(code);
        // One cell is enough here, as only this row's check changed; TFKala::SetMarked repaints
        // the whole column because it knows a code and not a row.
        Q_EMIT dataChanged(i, i);
        if (marksChanged)
            marksChanged();
        return true;
    }

private:
    // Both stay -1 if the source lacks the column; data() tests m_provider for that before it
    // reads the supply value.
    int m_code = -1;
    int m_provider = -1;
};

// Builds the window in an order that matters: widgets, model, combo contents, operations menu,
// locks, mark mode, and the signals last. Because the handlers are connected after the boxes are
// filled, opening the window runs no filter. Failed reads in the guarded blocks are reported and
// leave the window usable.
TFKala::TFKala(QWidget* owner, db::Connection& c) : QWidget(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FKala"));
    setWindowTitle(L::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(800, 560);
    auto* v = new QVBoxLayout(this);

    // The top: marks, print, export, import, sub-codes; supply; search; groups.
    auto* top = new QHBoxLayout();
    auto* supply = new QGroupBox(QStringLiteral(" تامین کننده "), this);
    auto* sl = new QHBoxLayout(supply);
    RbAll = new QRadioButton(QStringLiteral("همــــه"), supply);
    RbAll->setObjectName(QStringLiteral("RbAll"));
    RbExternal = new QRadioButton(QStringLiteral("خارجی"), supply);
    RbExternal->setObjectName(QStringLiteral("RbExternal"));
    RbInternal = new QRadioButton(QStringLiteral("داخـلی"), supply);
    RbInternal->setObjectName(QStringLiteral("RbInternal"));
    RbAll->setChecked(true);
    CxBoExh = new QComboBox(supply);
    CxBoExh->setObjectName(QStringLiteral("CxBoExh"));
    CxBoExh->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(RbAll), static_cast<QWidget*>(RbExternal),
                       static_cast<QWidget*>(CxBoExh), static_cast<QWidget*>(RbInternal)})
        sl->addWidget(w);
    top->addWidget(supply);
    auto* search = new QGroupBox(QStringLiteral("جستجوي کالا   F8"), this);
    auto* srl = new QHBoxLayout(search);
    srl->addWidget(new QLabel(QStringLiteral("نام :"), search));
    EdName = new QLineEdit(search);
    EdName->setObjectName(QStringLiteral("EdName"));
    srl->addWidget(EdName, 2);
    srl->addWidget(new QLabel(QStringLiteral("کد :"), search));
    EdCode = new QLineEdit(search);
    EdCode->setObjectName(QStringLiteral("EdCode"));
    // The window runs right to left; the code box is turned round so that codes are typed and read
    // from the left.
    EdCode->setLayoutDirection(Qt::LeftToRight);
    srl->addWidget(EdCode, 1);
    top->addWidget(search, 1);
    auto* groups = new QGroupBox(this);
    groups->setObjectName(QStringLiteral("PnlGroups"));
    auto* gl = new QHBoxLayout(groups);
    auto* groupLabel = new QLabel(QStringLiteral("&گروه کالا :"), groups);
    gl->addWidget(groupLabel);
    CxGroup = new QComboBox(groups);
    CxGroup->setObjectName(QStringLiteral("CxGroup"));
    CxGroup->setMinimumWidth(220);
    groupLabel->setBuddy(CxGroup);
    gl->addWidget(CxGroup, 1);
    BtnClearGroup = MakeButton(groups, "BtnClearGroup", QStringLiteral("×"), {},
                               QStringLiteral(" حذف فيلتر گروه کالا = Delete"),
                               tavrik::ui::ButtonKeys::NoFocus);
    gl->addWidget(BtnClearGroup);
    auto* itemLabel = new QLabel(QStringLiteral("&بخش کالا :"), groups);
    gl->addWidget(itemLabel);
    CxItem = new QComboBox(groups);
    CxItem->setObjectName(QStringLiteral("CxItem"));
    CxItem->setMinimumWidth(220);
    itemLabel->setBuddy(CxItem);
    // Stays disabled until ApplyGroup has a group whose sections can be offered.
    CxItem->setEnabled(false);
    gl->addWidget(CxItem, 1);
    BtnClearItem =
        MakeButton(groups, "BtnClearItem", QStringLiteral("×"), {},
                   QStringLiteral("حذف فيلتر بخش کالا = Delete"), tavrik::ui::ButtonKeys::NoFocus);
    gl->addWidget(BtnClearItem);
    v->addLayout(top);
    v->addWidget(groups);
    auto* second = new QHBoxLayout();
    LblMarked = new QLabel(QStringLiteral("(0)"), this);
    LblMarked->setObjectName(QStringLiteral("LblMarked"));
    BtnPrint =
        MakeButton(this, "BtnPrint", QStringLiteral("چاپ"), {}, QStringLiteral("چاپ لیست کالاها"));
    BtnImport = MakeButton(this, "BtnImport", QStringLiteral("اکسل"), {},
                           QStringLiteral("فراخواني ليست کالاها از فايل اکسل"));
    BtnSubCodes = MakeButton(this, "BtnSubCodes", QStringLiteral("کدهاي فرعي"), {},
                             QStringLiteral("ليست کدهاي فرعي"));
    BtnRowLabel =
        MakeButton(this, "BtnRowLabel", QStringLiteral("چاپ اتيکت"), QStringLiteral("Ctrl+E"));
    BtnBarcodeLabel =
        MakeButton(this, "BtnBarcodeLabel", QStringLiteral("چاپ باركد"), QStringLiteral("Ctrl+L"));
    ChSelectAll = new QCheckBox(QStringLiteral("انتخاب همه"), this);
    ChSelectAll->setObjectName(QStringLiteral("ChSelectAll"));
    ChSelectAll->setEnabled(false);
    // An empty place held in the row of buttons: the export button needs Grid1, which is created
    // further down, and is put in here afterwards.
    auto* exportAt = new QHBoxLayout();
    for (QWidget* w : {static_cast<QWidget*>(ChSelectAll), static_cast<QWidget*>(BtnSubCodes),
                       static_cast<QWidget*>(BtnImport), static_cast<QWidget*>(BtnRowLabel),
                       static_cast<QWidget*>(BtnBarcodeLabel)})
        second->addWidget(w);
    second->addLayout(exportAt);
    second->addWidget(BtnPrint);
    second->addWidget(LblMarked);
    second->addStretch();
    v->addLayout(second);

    Grid1 = new tavrik::ui::GridView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    v->addWidget(Grid1, 1);

    auto* bottom = new QHBoxLayout();
    BtnNew = MakeButton(this, "BtnNew", QStringLiteral("F2  جديد "));
    auto* newMenu = new QMenu(BtnNew);
    newMenu->addAction(QStringLiteral("ايجاد يک کالاي جديد   F2"), this, &TFKala::NewKala);
    newMenu->addAction(QStringLiteral("ايجاد کالا بصورت متوالي   Ctrl+F2"), this,
                       &TFKala::NewKalaContinuous);
    // A button with a menu opens the menu when it is pressed, so no clicked handler is connected;
    // F2 and Ctrl+F2 go through handleKey to the same two methods.
    BtnNew->setMenu(newMenu);
    BtnEdit = MakeButton(this, "BtnEdit", QStringLiteral("F4    اصلاح "));
    BtnDelete = MakeButton(this, "BtnDelete", QStringLiteral("F3     حذف"));
    BtnOperations = MakeButton(this, "BtnOperations", QStringLiteral("عمليات کالا"));
    BtnBack = MakeButton(this, "BtnBack", QStringLiteral("Esc  بازگشت"));
    for (QPushButton* b : {BtnNew, BtnEdit, BtnDelete, BtnOperations, BtnBack})
        bottom->addWidget(b);
    bottom->addStretch();
    v->addLayout(bottom);

    // The data: visibility, groups, suppliers, the list.
    try {
        m_visibility = list::GoodsVisibility(m_conn, app::ActiveUserCode);
    } catch (const db::DbError&) {
        m_visibility = std::nullopt;
    }
    // A database that cannot be read leaves the window open and empty, with the error said once.
    bool readFailed = false;
    // Takes readFailed by reference, so the reads below share it. If all three guarded reads that
    // use it fail, the log gets three entries and the user sees one message.
    const auto readError = [&](const db::DbError& e) {
        app::LogFormError(objectName(), e);
        if (!readFailed)
            ShowInfoMessage(e.message());
        readFailed = true;
    };
    // Stays false when the table is missing or could not be looked up. The list source is told so,
    // and the supplier box is then left empty instead of querying a table that may not exist.
    bool suppliers = false;
    try {
        suppliers = db::tableExists(m_conn, QStringLiteral("BoExhibitors"));
    } catch (const db::DbError& e) {
        readError(e);
    }
    // With kind 0 the goods groups are not read and the whole group panel is hidden.
    const int kind = app::Installation.BusinessKind;
    // The window is the model's parent and so deletes it; the grid and the handlers only borrow
    // the pointer.
    m_model = new TKalaListModel(
        m_conn, list::GoodsListSource(m_conn.engine(), m_visibility, suppliers, kind), this);
    m_model->marksChanged = [this] { updateMarkedCount(); };
    try {
        // The first order is by goods code. This can reach the database and throw, hence its own
        // guard, so that a failure does not stop the rest of the window from being built.
        m_model->setSort(m_model->source().columnIndex(list::GoodsCols::Code), Qt::AscendingOrder);
    } catch (const db::DbError& e) {
        readError(e);
    }
    Grid1->setGridModel(m_model);
    Grid1->setColumnHidden(0, true);
    // The filter row under the headings narrows the list on the server as the user types.
    connect(Grid1->showFilterRow(), &tavrik::ui::GridFilterRow::applied, this, [this] {
        qCInfo(lcGoodsList).noquote()
            << "filter row rows" << m_model->rowCount() << "first" << CurrentCode();
    });
    // The column layout is kept under the repository folder, the mark column's too.
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    // The key is the object name with a fixed ending, FKalacxGrid1. Renaming the window object or
    // the ending would lose the layouts users have already saved.
    Grid1->setLayoutStorage(m_layouts.get(), objectName() + QStringLiteral("cxGrid1"));
    Grid1->setExportAllowed(app::HasExportRight());
    BtnExport = app::ui::MakeListExportButton(this, Grid1, L::ExportName, true);
    // Fills the place that was kept for it in the button row above.
    exportAt->addWidget(BtnExport);
    try {
        if (kind != 0) {
            // The text shows name and code together, but the filter uses only the code kept as
            // item data, so the text can change freely.
            for (const master::GroupRow& g : master::ReadGroups(m_conn))
                CxGroup->addItem(g.name + QStringLiteral("  ") + g.code, g.code);
        } else {
            groups->hide();
        }
        if (suppliers) {
            db::Query q(m_conn, QStringLiteral("SELECT ExhCode, ExhName FROM BoExhibitors "
                                               "ORDER BY ExhName"));
            q.exec();
            // The supplier's code is stored as a 64-bit number, which is how ApplySupply reads it
            // back.
            while (q.next())
                CxBoExh->addItem(q.at(1).toString() + QStringLiteral("  ") + q.at(0).toString(),
                                 qlonglong(q.at(0).toInt64()));
        }
    } catch (const db::DbError& e) {
        readError(e);
    }
    // Filling has selected the first entry of each box. Both are emptied before their signals are
    // connected, so the list opens without a group or a supplier filter.
    CxGroup->setCurrentIndex(-1);
    CxBoExh->setCurrentIndex(-1);

    // Must come before the locks, which go over the menu's actions, and before setMarkMode, which
    // uses action pointers set while the menu is built.
    buildOperationsMenu();
    // The locks of the year and the installation, once.
    m_locks = list::LocksFor(app::ActiveYearEditable,
                             app::ActiveYearFlags.testFlag(app::Create_Next_Year),
                             app::Installation.IsBranch);
    BtnNew->setEnabled(m_locks.newEnabled);
    BtnEdit->setEnabled(m_locks.editEnabled);
    BtnDelete->setEnabled(m_locks.deleteEnabled);
    BtnImport->setEnabled(m_locks.importEnabled);
    BtnOperations->setEnabled(m_locks.operationsButton);
    // actions() holds the top level only, including the entries that open submenus. The items
    // inside the submenus are not touched here.
    for (QAction* a : OperationsMenu->actions())
        a->setEnabled(m_locks.operationsItems);
    // Must follow the loop above, which has just given the scales entry the general lock; this
    // replaces it with the scales' own.
    if (ScalesMenu)
        ScalesMenu->menuAction()->setEnabled(m_locks.scales);
    // Brings the buttons, the mark column and the actions on marked goods into the normal state.
    // It reads m_locks, so it cannot run earlier.
    setMarkMode(false);

    connect(BtnEdit, &QPushButton::clicked, this, &TFKala::EditKala);
    connect(BtnDelete, &QPushButton::clicked, this, &TFKala::DeleteKala);
    connect(BtnBack, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnPrint, &QPushButton::clicked, this, &TFKala::PrintList);
    connect(BtnSubCodes, &QPushButton::clicked, this, &TFKala::SubCodeList);
    connect(BtnRowLabel, &QPushButton::clicked, this, &TFKala::PrintRowLabel);
    connect(BtnBarcodeLabel, &QPushButton::clicked, this, &TFKala::PrintBarcodeLabel);
    connect(BtnImport, &QPushButton::clicked, this, [this] {
        if (right(UserAccess.Kala_ImportFromExcel))
            OpenRegistered(QStringLiteral("TFImportExcel"),
                           app::ImportArgs{.page = app::ImportArgs::Page::Goods});
        RefreshList();
    });
    connect(ChSelectAll, &QCheckBox::toggled, this, &TFKala::SelectAll);
    connect(CxGroup, &QComboBox::currentIndexChanged, this, &TFKala::ApplyGroup);
    connect(CxItem, &QComboBox::currentIndexChanged, this, &TFKala::ApplySection);
    // Emptying the box is enough: its index change runs ApplySection, which drops the filter and
    // reloads. Nothing happens if no section was chosen.
    connect(BtnClearItem, &QPushButton::clicked, this, [this] { CxItem->setCurrentIndex(-1); });
    connect(BtnClearGroup, &QPushButton::clicked, this, [this] {
        // The section goes first, then the group, each through its own change signal. With both
        // chosen the list is filtered twice, and the second pass leaves neither in force.
        CxItem->setCurrentIndex(-1);
        CxGroup->setCurrentIndex(-1);
    });
    // Switching from one radio button to another raises toggled twice, once for the button going
    // off and once for the one going on. Acting on the second only gives one reload per choice.
    for (QRadioButton* r : {RbAll, RbExternal, RbInternal})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ApplySupply();
        });
    connect(CxBoExh, &QComboBox::currentIndexChanged, this, &TFKala::ApplySupply);
    // textEdited is raised by the user's typing and not by clear() or setText(). ApplyName and
    // ApplyCode can therefore empty each other's box without calling one another in a circle, but
    // code that clears a box must apply the empty text itself.
    connect(EdName, &QLineEdit::textEdited, this, &TFKala::ApplyName);
    connect(EdCode, &QLineEdit::textEdited, this, &TFKala::ApplyCode);
    // Activating a row switches its mark in mark mode and does nothing otherwise. The row is taken
    // from the current index, so the id that comes with the signal is not needed.
    connect(Grid1, &tavrik::ui::GridView::rowActivated, this, [this](qint64) {
        if (m_markMode) {
            const QModelIndex i = Grid1->currentIndex();
            if (i.isValid())
                SetMarked(m_model->codeAt(i.row()),
                          !m_model->marks.contains(m_model->codeAt(i.row())));
        }
    });
    // Must stay at the end: only widgets that exist now get the filter, and one created later
    // would not pass its keys to handleKey first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    qCInfo(lcGoodsList) << "goods list opened rows" << m_model->rowCount();
}

// Defaulted here, where the type held by m_layouts is complete.
TFKala::~TFKala() = default;

// Gives out the base type, because TKalaListModel is defined only in this source.
tavrik::ui::PagedTableModel* TFKala::model() const
{
    return m_model;
}

// Passes the answer through and shows the refusal on the way, so that one condition at the top of
// a method both tells the user and ends the call.
bool TFKala::right(bool granted)
{
    if (!granted)
        ShowInfoMessage(kNoRight);
    return granted;
}

// Builds the menu of operations and keeps pointers to the actions whose state changes later. The
// shortcuts set here also serve as the lookup table for handleKey, so changing one here changes
// the key that works in the window.
void TFKala::buildOperationsMenu()
{
    OperationsMenu = new QMenu(BtnOperations);
    OperationsMenu->setObjectName(QStringLiteral("OperationsMenu"));
    // Adds one top-level item with its key. The widget context limits Qt's own handling to the
    // menu widget's focus, so the key is shown beside the text while handleKey does the
    // triggering, without two handlers competing for it.
    const auto add = [this](const QString& text, const QKeySequence& key, auto&& fn) {
        QAction* a = OperationsMenu->addAction(text, this, fn);
        if (!key.isEmpty())
            a->setShortcut(key), a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    ActOpening = add(QStringLiteral("موجودي افتتاحيه "), QKeySequence(Qt::CTRL | Qt::Key_1),
                     [this] { OpenOpeningStock(CurrentCode()); });
    add(QStringLiteral("ارتباط کـــالا و انبار"), QKeySequence(Qt::CTRL | Qt::Key_2),
        [this] { WarehouseLinks(); });
    add(QStringLiteral("حداقل و حداکثر کالا"), QKeySequence(Qt::CTRL | Qt::Key_3),
        [this] { StockLimits(); });
    add(QStringLiteral("تعريف طرح هاي کالا"), QKeySequence(Qt::CTRL | Qt::Key_4),
        [this] { Models(); });
    add(QStringLiteral("تعريف کالاهاي جـــزء "), QKeySequence(Qt::ALT | Qt::Key_F2), [this] {
        if (!right(UserAccess.F_SectorKala.contains(app::FA_New)) || CurrentCode().isEmpty())
            return;
        // The window is asked for by class name and gets the current goods code as its master; the
        // list is read again afterwards, whatever the answer.
        OpenRegistered(QStringLiteral("TFKalaSector"), app::MasterGoodsArgs{CurrentCode()});
        RefreshList();
    });
    add(QStringLiteral("تبديل کالا به کالاهاي جزء"), QKeySequence(Qt::ALT | Qt::Key_F3), [this] {
        if (!right(UserAccess.F_ConvertKala.contains(app::FA_New)))
            return;
        // The current goods when it is a master, the master of a sector goods, else none.
        const QString master = sector::ConversionMasterOf(m_conn, CurrentCode());
        qCInfo(lcGoodsList).noquote() << "conversion of" << CurrentCode() << "master" << master;
        OpenRegistered(QStringLiteral("TFConvertUnit"), app::MasterGoodsArgs{master});
        RefreshList();
    });
    OperationsMenu->addSeparator();
    // The price windows plug in here by their class names.
    add(QStringLiteral("اصلاح قيمت كـــــــــــالا "), QKeySequence(Qt::CTRL | Qt::Key_5), [this] {
        if (!right(hasKala(app::K_EditPrice)) || CurrentCode().isEmpty())
            return;
        // The activity is logged only when the window reports success; a cancelled change, or a
        // window that is not installed, leaves no entry.
        if (OpenRegistered(QStringLiteral("TFEditPrice"),
                           app::GoodsScopeArgs{.goodsCode = CurrentCode()})) {
            RefreshList();
            list::LogGoodsActivity(2, O::ActPrice, CurrentCode());
        }
    });
    add(QStringLiteral("تغيير قيمت کالا بصورت گروهي"), QKeySequence(Qt::CTRL | Qt::Key_6), [this] {
        if (right(hasKala(app::K_GroupEdit)))
            OpenRegistered(QStringLiteral("TFGroupPriceChange"), {});
        RefreshList();
    });
    add(QStringLiteral("   تغییر قیمت کالاهای انتخابی   "), QKeySequence(Qt::CTRL | Qt::Key_7),
        [this] {
            if (right(hasKala(app::K_ChangePrice)))
                OpenRegistered(QStringLiteral("TFChangePrice"), {});
            RefreshList();
        });
    add(QStringLiteral("تعریف قیمت کالاهای خرده فروشی ( چند قیمتی )"),
        QKeySequence(Qt::CTRL | Qt::Key_8), [this] {
            OpenRegistered(QStringLiteral("TFKalaPrices"), {});
            RefreshList();
        });
    add(QStringLiteral("تعيين مشخصات کالا در وب سايت  "), QKeySequence(Qt::CTRL | Qt::Key_9),
        [this] { WebProperties(); });
    OperationsMenu->addSeparator();
    add(QStringLiteral("تعريف کد فرعي کالا"), QKeySequence(Qt::Key_F5), [this] { SubCodes(); });
    add(QStringLiteral("ليست کدهاي فرعي"), {}, [this] { SubCodeList(); });
    // Held in its own member because its entry has a lock of its own in the constructor.
    ScalesMenu = OperationsMenu->addMenu(QStringLiteral("ارتباط با ترازو"));
    ScalesMenu->addAction(QStringLiteral("ارسال ليست کالاهاي وزني براي دیبال"), this, [this] {
        if (right(hasKala(app::K_SendKala)))
            OpenRegistered(QStringLiteral("TFExportToDataTarazo"), {});
    });
    ScalesMenu->addAction(QStringLiteral("تعريف و تنظيم ترازوهاي رادين"), this,
                          [this] { OpenRegistered(QStringLiteral("TFSCale"), {}); });
    OperationsMenu->addSeparator();
    ActMarkMode = add(QStringLiteral("انتخاب کالا  جهت حذف،غير فعال کردن،تغيير گروه و بخش و چاپ "
                                     "اتیکت"),
                      {}, [this] { ToggleMarkMode(); });
    // Qt flips the check by itself when the item is triggered, before ToggleMarkMode runs;
    // setMarkMode then sets it again from m_markMode, so the check also follows when the mode ends
    // some other way, as after a group operation.
    ActMarkMode->setCheckable(true);
    add(QStringLiteral("چاپ اتیکت بصورت گروهی"), {}, [this] { PrintMarkedLabels(); });
    QMenu* deact = OperationsMenu->addMenu(QStringLiteral("غير فعال کردن کالاهاي راکد"));
    deact->addAction(QStringLiteral("تمام کالاها"), this, [this] { SetActive(true, false); });
    // The pointer is kept because setMarkMode opens and closes this item. The neighbouring one for
    // all goods needs no marks and is not tied to the mode.
    ActDeactivateMarked = deact->addAction(QStringLiteral("فقط کالاهاي انتخاب شده"), this,
                                           [this] { SetActive(false, false); });
    QMenu* act = OperationsMenu->addMenu(QStringLiteral("فعال کردن کالاهای راکد"));
    act->addAction(QStringLiteral("تمام کالاها"), this, [this] { SetActive(true, true); });
    ActActivateMarked = act->addAction(QStringLiteral("فقط کالاهای انتخاب شده"), this,
                                       [this] { SetActive(false, true); });
    QMenu* del = OperationsMenu->addMenu(QStringLiteral("حذف کالاهاي بدون کارکرد"));
    del->addAction(QStringLiteral("تمام کالاها"), this, [this] { DeleteWithoutUse(true); });
    ActDeleteMarked = del->addAction(QStringLiteral("فقط کالاهاي انتخاب شده"), this,
                                     [this] { DeleteWithoutUse(false); });
    // Works on the marked goods only, so setMarkMode controls it as well.
    ActChangeGroup = add(QStringLiteral("تغيير گروه و بخش کالا"), {}, [this] { ChangeGroup(); });
    QAction* tax = add(QStringLiteral("اختصاص شناسه کالا"), {},
                       [this] { OpenRegistered(QStringLiteral("TFListTaxKala"), {}); });
    tax->setVisible(app::Installation.TaxSystemActive);
    add(QStringLiteral("دریافت اطلاعات قیمت کالاها از فایل اکسل"), {}, [this] {
        if (!right(UserAccess.Kala_ImportFromExcel))
            return;
        OpenRegistered(QStringLiteral("TFImportExcel"),
                       app::ImportArgs{.page = app::ImportArgs::Page::CountPrices});
        RefreshList();
    });
    BtnOperations->setMenu(OperationsMenu);
    // The item the keys reach, for the log that the X tests follow.
    for (QMenu* m : {OperationsMenu, ScalesMenu})
        connect(m, &QMenu::hovered, this,
                [](QAction* a) { qCInfo(lcGoodsList).noquote() << "menu item" << a->text(); });
}

// Opens a window known only by its class name, so this list needs no link to the window's own
// type. A name that is not registered is an expected case: the user is told and the call returns
// false. Otherwise the result is that of the window, which callers may use to decide whether to
// log.
bool TFKala::OpenRegistered(const QString& className, const app::WindowArgs& args)
{
    if (!app::RegisteredChildWindows().contains(className)) {
        ShowInfoMessage(L::NotRegistered + className);
        qCInfo(lcGoodsList).noquote() << "window not installed" << className;
        return false;
    }
    return app::RunChildWindow(app::CreateChildWindow(className, this, true, args));
}

// The code all commands on one goods item work with. With no current row it falls back to the
// first, so in a list of five rows without a selection it gives the code of row 0. Only an empty
// list gives an empty string from here, and most callers stop on that.
QString TFKala::CurrentCode() const
{
    const QModelIndex i = Grid1->currentIndex();
    const int row = i.isValid() ? i.row() : (m_model->rowCount() ? 0 : -1);
    return row < 0 ? QString() : m_model->codeAt(row);
}

// Moves the cursor to a goods item. A failed read is taken as not found and stays silent, because
// only the cursor position depends on it.
bool TFKala::LocateCode(const QString& code)
{
    try {
        return Grid1->locate(m_model->source().columnIndex(list::GoodsCols::Code), code);
    } catch (const db::DbError&) {
        return false;
    }
}

// Reads the rows again after a change. Marks are left as they are, and a failure is shown without
// being passed on, so callers can go on with moving the cursor or the focus.
void TFKala::RefreshList()
{
    try {
        m_model->refresh();
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    updateMarkedCount();
}

// ---- filters ----

void TFKala::applyFilter()
{
    // The condition is always rebuilt from the whole of m_filter. Each Apply method therefore
    // changes only its own fields, and the other filters stay in force.
    const list::GoodsListCondition c = list::BuildGoodsListCondition(m_filter);
    try {
        m_model->setCondition(c.sql, c.params);
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    qCInfo(lcGoodsList).noquote() << "filter rows" << m_model->rowCount() << "first"
                                  << CurrentCode();
}

// Takes the new group, refills the sections for it and filters. A section belongs to one group, so
// the old one is dropped together with its group.
void TFKala::ApplyGroup()
{
    m_filter.group = CxGroup->currentIndex() >= 0 ? CxGroup->currentData().toString() : QString();
    {
        // Clearing, filling and resetting the box would each raise index changes and run
        // ApplySection, with a query every time. The inner block ends the silence before the
        // single applyFilter below.
        const QSignalBlocker b(CxItem);
        CxItem->clear();
        if (!m_filter.group.isEmpty())
            for (const master::GroupRow& s : master::ReadSections(m_conn, m_filter.group))
                CxItem->addItem(s.name + QStringLiteral("  ") + s.code, s.code);
        CxItem->setCurrentIndex(-1);
    }
    // Cleared by hand, because ApplySection was kept from running while the box changed.
    m_filter.section.clear();
    CxItem->setEnabled(!m_filter.group.isEmpty());
    applyFilter();
    // The section list is offered only after a group was chosen and while the window is on screen,
    // where a popup has a place to open.
    if (!m_filter.group.isEmpty() && isVisible()) {
        CxItem->setFocus();
        CxItem->showPopup();
    }
}

void TFKala::ApplySection()
{
    m_filter.section = CxItem->currentIndex() >= 0 ? CxItem->currentData().toString() : QString();
    applyFilter();
}

// Turns the radio buttons and the supplier box into two numbers: supply is 0 for all, 1 for
// external, 2 for internal, and supplier is 0 for none. External with supplier 12 gives 1 and 12;
// switching to internal empties the box and gives 2 and 0.
void TFKala::ApplySupply()
{
    m_filter.supply = RbExternal->isChecked() ? 1 : RbInternal->isChecked() ? 2 : 0;
    CxBoExh->setEnabled(m_filter.supply == 1);
    if (m_filter.supply != 1 && CxBoExh->currentIndex() >= 0) {
        // Without the blocker, emptying the box would call this method again from inside itself
        // and filter twice.
        const QSignalBlocker b(CxBoExh);
        CxBoExh->setCurrentIndex(-1);
    }
    m_filter.supplier = m_filter.supply == 1 && CxBoExh->currentIndex() >= 0
                            ? CxBoExh->currentData().toLongLong()
                            : 0;
    applyFilter();
}

void TFKala::ApplyName(const QString& text)
{
    // The name box and the code box share one filter: each replaces the other's.
    if (!m_filter.codeText.isEmpty() || !m_filter.subCodeOf.isEmpty()) {
        // All four code fields go together. Clearing the text alone would leave a prepared match
        // or a sub-code owner still narrowing the list while the code box looks empty.
        m_filter.codeText.clear();
        m_filter.codeMatch.clear();
        m_filter.codeRows.reset();
        m_filter.subCodeOf.clear();
        EdCode->clear();
        applyFilter();
    }
    // The name does not pass through m_filter but through the grid's search, so the group, section
    // and supply filters remain beside it.
    Grid1->setSearch(text.trimmed());
    qCInfo(lcGoodsList).noquote() << "name search" << text << "rows" << m_model->rowCount()
                                  << "first" << CurrentCode();
}

// Filters by code text in two steps: first as a goods code, and if that leaves no row, as the
// sub-code of some goods item, whose own code then becomes the filter.
void TFKala::ApplyCode(const QString& text)
{
    if (!EdName->text().isEmpty()) {
        // Clearing the box raises no textEdited, so the grid's search has to be emptied
        // separately; otherwise the old name would go on narrowing the list unseen.
        EdName->clear();
        Grid1->setSearch(QString());
    }
    m_filter.codeText = text.trimmed();
    // An owner found for the previous text must not survive, since each new text is first tried as
    // a goods code again.
    m_filter.subCodeOf.clear();
    try {
        list::NarrowRareCodeText(m_conn, m_filter);
    } catch (const db::DbError&) {
        m_filter.codeMatch.clear(); // the LIKEs alone
        // Both prepared fields are dropped together, so a failure halfway cannot leave one of them
        // from this text or an earlier one.
        m_filter.codeRows.reset();
    }
    applyFilter();
    // An empty text means no code filter at all, so an empty list is then no reason to look among
    // the sub-codes.
    if (m_filter.codeText.isEmpty() || m_model->rowCount() > 0)
        return;
    // No code of the list holds the text: perhaps a goods item's sub-code.
    const std::optional<list::SubCodeOwner> owner = list::FindSubCodeOwner(m_conn, text);
    if (!owner)
        return;
    // Example: if the typed text is a sub-code of goods 0101005, subCodeOf becomes 0101005 and the
    // list is filtered once more.
    m_filter.subCodeOf = owner->code;
    applyFilter();
    // The owner can still be kept out by another filter, such as the chosen group; the message
    // naming it appears only when there is a row to go with it.
    if (m_model->rowCount() > 0)
        ShowInfoMessage(L::SubCodeOf + owner->name + L::SubCodeTail);
}

// ---- marks ----

int TFKala::MarkedCount() const
{
    return int(m_model->marks.size());
}

QStringList TFKala::MarkedCodes() const
{
    // In the list's order.
    QStringList out;
    // Spares the walk over the rows when there is nothing to find.
    if (m_model->marks.isEmpty())
        return out;
    const int codeCol = m_model->source().columnIndex(list::GoodsCols::Code);
    // The callback's answer says whether to go on. With three marks, met at rows 2, 5 and 9, it
    // turns false at row 9 and the remaining rows are not visited. A marked code that the walk
    // does not meet is left out of the result.
    m_model->forEachRow([&](const QList<QVariant>& row) {
        const QString code = row.value(codeCol).toString();
        if (m_model->marks.contains(code))
            out << code;
        return out.size() < m_model->marks.size();
    });
    return out;
}

// Changes one mark by code, repaints the marks and updates the count. Setting a mark that is
// already set, or removing one that is not there, changes nothing in the set.
void TFKala::SetMarked(const QString& code, bool marked)
{
    if (marked)
        m_model->marks.insert(code);
    else
        m_model->marks.remove(code);
    // The row of the code is not known here, so the whole column is announced. The lower limit of
    // 0 keeps the last row from becoming -1 when the list is empty.
    Q_EMIT m_model->dataChanged(m_model->index(0, 0),
                                m_model->index(std::max(0, m_model->rowCount() - 1), 0));
    updateMarkedCount();
}

void TFKala::updateMarkedCount()
{
    LblMarked->setText(QStringLiteral("(") + QString::number(MarkedCount()) + u')');
}

// The one place where mark mode changes, so that the model, the menu check, the column and the
// enabled states cannot drift apart. It does not clear the marks: leaving the mode and entering it
// again shows them as they were.
void TFKala::setMarkMode(bool on)
{
    m_markMode = on;
    m_model->markable = on;
    ActMarkMode->setChecked(on);
    Grid1->setColumnHidden(0, !on);
    // The commands on a single row are closed while marking. On leaving they return to what the
    // locks allow, not simply to enabled; F3 and F4 follow, since handleKey asks these buttons.
    BtnDelete->setEnabled(!on && m_locks.deleteEnabled);
    BtnEdit->setEnabled(!on && m_locks.editEnabled);
    // The actions on marked goods need both the mode and the general lock for operations.
    const bool items = on && m_locks.operationsItems;
    for (QAction* a : {ActDeactivateMarked, ActDeleteMarked, ActActivateMarked, ActChangeGroup})
        a->setEnabled(items);
    ChSelectAll->setEnabled(on);
}

void TFKala::ToggleMarkMode()
{
    setMarkMode(!m_markMode);
}

void TFKala::SelectAll(bool on)
{
    // The check box can change only in effect while marking; outside the mode a toggle must not
    // alter marks the user cannot see.
    if (!m_markMode)
        return;
    if (!on) {
        // Removes every mark, including those set before under another filter and not only those
        // of the rows now shown.
        m_model->marks.clear();
    } else {
        const int codeCol = m_model->source().columnIndex(list::GoodsCols::Code);
        // Walks the model's rows and not just those on screen; returning true each time keeps the
        // walk going to the end.
        m_model->forEachRow([&](const QList<QVariant>& row) {
            m_model->marks.insert(row.value(codeCol).toString());
            return true;
        });
    }
    // Called for its side effects: removing an empty code takes no goods item out, but the column
    // is repainted and the count updated.
    SetMarked(QString(), false);
}

// ---- create, edit, delete ----

namespace {

void sizeEntryWindow(QDialog* ne)
{
    // A known form width below 801 is used whole, a larger one less 100, and 900 stands in when
    // none is known. So 800 gives 800, 1200 gives 1100 and 0 gives 900; the minimum width is held
    // to 900 at most.
    const int w = app::FormClassWidth > 0 && app::FormClassWidth < 801 ? app::FormClassWidth
                  : app::FormClassWidth > 0                            ? app::FormClassWidth - 100
                                                                       : 900;
    ne->setMinimumWidth(std::min(w, 900));
    ne->resize(w, std::min(640, ne->height() > 0 ? 640 : 640));
}

void setCombo(QComboBox* box, const QVariant& data)
{
    // findData gives -1 for a value that is not in the box, which leaves it empty instead of
    // showing a wrong entry.
    box->setCurrentIndex(box->findData(data));
}

} // namespace

// Creates one goods item. The window is shown again as long as the save is refused, with the same
// object and so with the user's input; a cancel ends the loop and a successful save returns from
// inside it.
void TFKala::NewKala()
{
    if (!right(hasKala(app::K_Create)))
        return;
    TFKala_NE ne(this, m_conn);
    sizeEntryWindow(&ne);
    ne.OldBarCode.clear();
    ne.FormKind = Fkala_New;
    ne.FormInit();
    while (ne.exec() == QDialog::Accepted) {
        const entry::KalaEntry e = ne.Entry();
        // Nobody is the answer unless visibility by user is active in an installation of kind
        // above 1. The question about other users is handed over as a callback, so it is asked
        // only if GrantFor calls for it.
        entry::KalaGrant grant = entry::KalaGrant::Nobody;
        if (app::Installation.BusinessKind > 1 && app::Opt.VisUserIsActive)
            grant = entry::GrantFor(app::Opt.VKalaDef, app::ActiveUserCode, [] {
                return ShowQuestionMessage(entry::EntryTexts::AskOthers, mtConfirmation) == mrYes;
            });
        const list::CreateAnswer a =
            list::CreateKala(m_conn, e, grant, app::ActiveUserCode, objectName());
        qCInfo(lcGoodsList).noquote() << "create" << e.code << "answer" << a.save.code;
        // A refusal may come without a message; the window then simply opens again.
        if (!a.save.done) {
            if (!a.save.message.isEmpty())
                ShowInfoMessage(a.save.message);
            // The window again with its input, group and section from the typed code.
            const list::CodeGroups g = list::GroupsOfCode(e.code);
            // The typed code is set aside first and put back after the two boxes, so whatever
            // their change does to the code field, the user's own text stands at the end.
            const QString typed = ne.cxKalaCode->text();
            setCombo(ne.LookupGroup, g.group);
            setCombo(ne.LookupItem, g.section);
            ne.cxKalaCode->setText(typed);
            continue;
        }
        // The goods item is already saved at this point; a message about the agreement is shown
        // beside the success and does not send the user back to the window.
        if (!a.agreementMessage.isEmpty())
            ShowInfoMessage(a.agreementMessage);
        // A name search left in force could hide the new item from the list, so it is emptied
        // before the refresh and the locating.
        EdName->clear();
        Grid1->setSearch(QString());
        RefreshList();
        LocateCode(e.code.trimmed());
        // The offer of opening stock.
        const bool firstYear =
            app::FDM0 ? list::IsFirstFiscalYear(m_conn, app::FDM0->AcitveDbName) : false;
        // The question stands last in the condition, so it is asked only when opening stock can be
        // entered at all: no models, not external, the first fiscal year, and an opening voucher
        // that is not yet fixed.
        if (!e.modelFlag && !e.external && firstYear && !list::OpeningVoucherFixed(m_conn) &&
            ShowQuestionMessage(L::Created + u'\r' + L::OfferOpening, mtConfirmation) == mrYes)
            OpenOpeningStock(e.code.trimmed());
        // Located once more because the opening stock window refreshes the list; that method also
        // leaves the focus in the name box, so the grid takes it back below.
        LocateCode(e.code.trimmed());
        Grid1->setFocus();
        return;
    }
}

// The window is told before FormInit that it creates goods in a row, and nothing is saved here
// after it closes. The list is therefore refreshed whatever the result, as a cancel says nothing
// about goods made before it.
void TFKala::NewKalaContinuous()
{
    if (!right(hasKala(app::K_Create)))
        return;
    TFKala_NE ne(this, m_conn);
    sizeEntryWindow(&ne);
    ne.CreateKalaContinuous = true;
    ne.FormKind = Fkala_New;
    ne.FormInit();
    ne.exec();
    EdName->clear();
    Grid1->setSearch(QString());
    RefreshList();
    EdName->setFocus();
}

// Loads a stored goods item into an entry window that has been through FormInit, then closes the
// fields its history no longer lets change. The order counts: values are set first and fields
// disabled after, since some of the locks depend on values just loaded. Without a row for the code
// the window is left as it was.
void TFKala::fillForEdit(TFKala_NE& ne, const QString& code)
{
    db::Query q(m_conn, QStringLiteral("SELECT * FROM KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), code);
    if (!q.first())
        return;
    // A null and an empty text look the same in the window.
    const auto s = [&q](const char* n) {
        const db::Field f = q[QString::fromLatin1(n)];
        return f.isNull() ? QString() : f.toString();
    };
    const auto b = [&q](const char* n) { return q[QString::fromLatin1(n)].toBool(); };
    // The section code begins with its group's code: 0103 belongs to group 01. The group is set
    // before the section for that reason.
    const QString gi = s("K_GI");
    setCombo(ne.LookupGroup, gi.left(2));
    setCombo(ne.LookupItem, gi);
    // The stored code is shown as it is. Input rules have no more use for this box, which is
    // disabled further down.
    ne.cxKalaCode->setValidator(nullptr);
    ne.cxKalaCode->setText(code);
    ne.cxKalaName->setText(s("K_Name1"));
    ne.CxKalaName2->setText(s("K_Name2"));
    ne.cxBarCode->setText(s("Barcode"));
    // Keeps the barcode as it was before the user's change; for a new goods item NewKala empties
    // it.
    ne.OldBarCode = s("Barcode");
    setCombo(ne.LookupUnit1, s("U_Code1"));
    setCombo(ne.LookupUnit2, s("U_Code2"));
    // A missing quantity is shown as an empty box and not as 0, so that the two can be told apart.
    ne.cxCurrencyEdit1->setText(q[u"K_NuInBox"].isNull() ? QString()
                                                         : q[u"K_NuInBox"].toQuantity().toString());
    ne.CxKalaCodeFani->setText(s("K_CodeFani"));
    ne.CxKalaCodeUser->setText(s("K_CodeUser"));
    setCombo(ne.LookupSazandeh, s("M_Code"));
    ne.cxKalaDesc->setText(s("K_Desc"));
    ne.Cx_Note->setPlainText(s("K_Note"));
    ne.PointFlag->setChecked(b("Point_Flag"));
    ne.SerialFlag->setChecked(b("Serial_Flag"));
    ne.ExpFlag->setChecked(b("Exp_Flag"));
    ne.CtrlMojodi->setChecked(b("CtrMojodi"));
    ne.ModelFlag->setChecked(b("Model_Flag"));
    (b("Active") ? ne.RbActive : ne.RbDormant)->setChecked(true);
    const bool external = s("K_ProviderKind").trimmed().toUpper() == u"E";
    (external ? ne.RbExternal : ne.RbInternal)->setChecked(true);
    // The supplier is looked at only for external goods; for others the box stays without a
    // choice.
    if (external)
        setCombo(ne.LookUp_BExh, s("K_ProviderCode"));
    // The property values, so that a change keeps them.
    for (int n = 0; n < 5; ++n) {
        const db::Field prop = q[QStringLiteral("K_PropID%1").arg(n + 1)];
        // The columns count from 1 and the boxes from 0, so CoProp[0] takes K_PropID1. The boxes
        // hold the ids as text, hence the conversion before the lookup.
        if (!prop.isNull())
            setCombo(ne.CoProp[n], QString::number(prop.toInt64()));
    }
    const QString type = s("K_Type").trimmed().toUpper();
    // PR, MA and SE select buttons 1, 2 and 3; an empty or unknown type falls back to button 0, so
    // one button always ends up checked.
    ne.R_Kind[type == u"PR" ? 1 : type == u"MA" ? 2 : type == u"SE" ? 3 : 0]->setChecked(true);
    // Unlike the text helper, this one turns a null into 0, so the price and rate boxes always
    // hold a number.
    const auto money = [&q](const char* n) {
        const db::Field f = q[QString::fromLatin1(n)];
        return f.isNull() ? QStringLiteral("0") : f.toCurrency().toString();
    };
    ne.K_PriceKh->setText(money("K_PrKH"));
    ne.K_PriceFo->setText(money("K_PrFo"));
    ne.K_PriceRetail->setText(money("K_PrRe"));
    ne.K_PriceFo2->setText(money("P_Fo2"));
    ne.K_PriceFo3->setText(money("P_Fo3"));
    ne.K_PriceFo4->setText(money("P_Fo4"));
    ne.K_PriceFo5->setText(money("P_Fo5"));
    ne.Cx_TaxCode->setText(s("K_TaxCode"));
    ne.Cx_TaxName->setText(s("K_TaxName"));
    ne.Ch_KalaHasTax->setChecked(b("HasTax"));
    ne.Ed_TaxRate->setText(money("TaxRate"));
    ne.Ed_DutyRate->setText(money("DutyRate"));
    ne.CxHasDimension->setChecked(b("K_HasDimension"));
    ne.Cx_SalePeriod->setText(s("K_SalePeriod"));
    ne.Ch_WebView->setChecked(b("K_WebView"));
    if (!q[u"K_Weight"].isNull())
        ne.Cx_KWeight->setText(q[u"K_Weight"].toQuantity().toString());
    if (!q[u"K_Thickness"].isNull())
        ne.CxThickness->setText(q[u"K_Thickness"].toQuantity().toString());
    if (!q[u"K_Pic"].isNull()) {
        master::GoodsPicture pic;
        // A picture that cannot be read costs only the picture: the user is told and the rest of
        // the goods item can still be edited.
        if (master::StoredPicture(q[u"K_Pic"].toBytes(), s("K_PicType"), pic) ==
            master::PictureFile::Ok)
            ne.SetPicture(pic);
        else
            ShowInfoMessage(master::PictureTexts::CannotLoad);
    }
    // The row is finished with. The helpers above read from this query, so none of them may be
    // called below this point.
    q.close();
    // The code, group and section stay.
    ne.cxKalaCode->setEnabled(false);
    ne.LookupGroup->setEnabled(false);
    ne.LookupItem->setEnabled(false);
    // Tracking cannot change once the goods item moved.
    const bool moved =
        db::Query::scalar(m_conn, QStringLiteral("SELECT COUNT(*) FROM Kardex WHERE K_Code = :K"),
                          {{QStringLiteral("K"), db::Value(code)}})
            .toInt() > 0;
    // These fields decide how movements are tracked, and movements already written follow the old
    // choice; one Kardex row is enough to close them.
    for (QWidget* w :
         {static_cast<QWidget*>(ne.SerialFlag), static_cast<QWidget*>(ne.ExpFlag),
          static_cast<QWidget*>(ne.ModelFlag), static_cast<QWidget*>(ne.LookupSazandeh)})
        w->setEnabled(!moved);
    const bool inWarehouse =
        db::Query::scalar(m_conn,
                          QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = :K"),
                          {{QStringLiteral("K"), db::Value(code)}})
            .toInt() > 0;
    // For internal goods a link to any warehouse closes the choice of supply, even with no stock
    // there, as this count takes every Inventory row. The check for idle goods further down counts
    // only rows whose stock is not 0.
    if (!external && inWarehouse) {
        ne.RbInternal->setEnabled(false);
        ne.RbExternal->setEnabled(false);
    }
    // An external goods item's agreement row, with its supplier, agreement and share; the
    // supply source and the supplier then stay.
    if (external && ne.RbExternal->isEnabled() &&
        db::tableExists(m_conn, QStringLiteral("BoKala"))) {
        db::Query a(m_conn,
                    QStringLiteral("SELECT ExhId, BoAg_Id, K_ShareKind, K_Share FROM BoKala "
                                   "WHERE K_Code = :K ORDER BY RowId"));
        a.bind(QStringLiteral("K"), code);
        // If several agreement rows exist, the one with the lowest RowId is shown. A null share
        // kind becomes an empty text and a null share becomes zero.
        if (a.first())
            ne.ShowAgreement(a.at(0).toInt64(), a.at(1).toInt64(),
                             a.at(2).isNull() ? QString() : a.at(2).toString(),
                             a.at(3).isNull() ? Currency() : a.at(3).toCurrency());
    }
    // An active goods item with stock cannot be made idle here.
    const bool withStock =
        db::Query::scalar(m_conn,
                          QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = :K AND "
                                         "Mojodi <> 0"),
                          {{QStringLiteral("K"), db::Value(code)}})
            .toInt() > 0;
    // Negative stock counts as stock too. Goods that are already idle keep the button, otherwise
    // their own present state would be disabled.
    ne.RbDormant->setEnabled(!(withStock && ne.RbActive->isChecked()));
    // The linked warehouses, read-only.
    QSet<QString> linked;
    db::Query w(m_conn, QStringLiteral("SELECT A_Code FROM Inventory WHERE K_Code = :K"));
    w.bind(QStringLiteral("K"), code);
    w.exec();
    while (w.next())
        linked.insert(w.at(0).toString());
    // Column 0 carries the check and column 2 the warehouse code. The check is set first and the
    // flag taken away after, so the boxes show the links but cannot be clicked.
    for (int r = 0; r < ne.Warehouses->rowCount(); ++r)
        if (QTableWidgetItem* it = ne.Warehouses->item(r, 0)) {
            it->setCheckState(linked.contains(ne.Warehouses->item(r, 2)->text()) ? Qt::Checked
                                                                                 : Qt::Unchecked);
            it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
        }
}

void TFKala::EditKala()
{
    if (!right(hasKala(app::K_Edit)))
        return;
    // Taken before the window opens and used to the end, so the save and the log refer to this
    // item even if the current row changes meanwhile.
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    TFKala_NE ne(this, m_conn);
    sizeEntryWindow(&ne);
    ne.FormKind = FKala_Edit;
    ne.FormInit();
    fillForEdit(ne, code);
    if (ne.exec() != QDialog::Accepted)
        return;
    // The window may stay open for long; by the time it is confirmed, another station may have
    // deleted the goods item, and then there is nothing to save.
    if (!list::ReadGoodsRow(m_conn, code)) {
        ShowInfoMessage(L::CodeNotInList);
        Grid1->setFocus();
        return;
    }
    entry::KalaEntry e = ne.Entry();
    // The code is the key of the row, so the one the edit began with is used and not what the
    // disabled box returns. The name is cut to its first 100 characters before saving.
    e.code = code;
    e.name = e.name.left(100);
    const entry::SaveAnswer a = entry::SaveEditedKala(m_conn, e, objectName());
    qCInfo(lcGoodsList).noquote() << "edit" << code << "answer" << a.code;
    if (!a.done) {
        if (!a.message.isEmpty())
            ShowInfoMessage(a.message);
        // A refused edit ends here, unlike in NewKala, where the window opens again with the
        // input.
        return;
    }
    RefreshList();
    LocateCode(code);
    ShowInfoMessage(L::Edited);
    // The retail price and priceFo are written into the activity text, so the log shows which
    // prices the edit left behind.
    list::LogGoodsActivity(2,
                           QStringLiteral("اصلاح کالا,NewPF=") + e.priceRetail.toString() +
                               QStringLiteral(",NewPO=") + e.priceFo.toString(),
                           code);
}

// Deletes the current goods item after a question. DeleteKala decides whether it may go, and its
// message is shown for success and refusal alike.
void TFKala::DeleteKala()
{
    if (!right(hasKala(app::K_Delete)))
        return;
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    if (ShowQuestionMessage(O::SureDelete, mtConfirmation) != mrYes)
        return;
    const list::DeleteAnswer a = list::DeleteKala(m_conn, code, objectName());
    qCInfo(lcGoodsList).noquote() << "delete" << code << "answer" << a.code;
    ShowInfoMessage(a.message);
    // After a database error a new read would probably fail as well, so the list is left alone. A
    // plain refusal still refreshes it.
    if (a.dbError)
        return;
    RefreshList();
    // Going to the last row is a convenience; if the read for it fails, the deletion already
    // reported still stands.
    try {
        m_model->goLast();
    } catch (const db::DbError&) {
    }
}

// ---- marked operations ----

void TFKala::DeleteWithoutUse(bool all)
{
    if (!right(hasKala(app::K_DelWithOut)))
        return;
    if (ShowQuestionMessage(all ? O::SureDeleteAll : O::SureDeleteMarked, mtConfirmation) != mrYes)
        return;
    // All means all goods this user may see, not the rows left by the filters on screen. Marked
    // codes come in the list's order.
    const QStringList codes = all ? list::VisibleGoodsCodes(m_conn, m_visibility) : MarkedCodes();
    QProgressDialog progress(QStringLiteral("حذف کالاهاي بدون کارکرد"), {}, 0, int(codes.size()),
                             this);
    // The empty button text above leaves the dialog without a cancel button, and the callback
    // always answers to go on, so a run is not broken off by the user.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const list::BulkDeleteAnswer r =
        list::DeleteWithoutUse(m_conn, codes, all, objectName(), [&progress](int done, int) {
            progress.setValue(done);
            return true;
        });
    qCInfo(lcGoodsList).noquote() << "deleted without use" << r.deleted << "kept" << r.kept;
    ShowInfoMessage(r.message);
    // After a stop, the marks and the mode stay as they were, so the user still has the same
    // selection.
    if (r.stopped)
        return;
    // Marks go for goods that were deleted and for goods that were kept, since the whole batch has
    // been dealt with.
    for (const QString& c : codes)
        m_model->marks.remove(c);
    // A run over all goods ends mark mode if it was on. A run over marked goods can be started
    // only in the mode, so the toggle leaves it too.
    if (!all || m_markMode)
        setMarkMode(all ? false : !m_markMode);
    RefreshList();
}

void TFKala::SetActive(bool all, bool active)
{
    if (!active && !right(hasKala(app::K_DeActive)))
        return;
    // The question names both the direction and the extent, one of four texts, so the user can
    // tell a run over all goods from one over the marked ones.
    const QString q = all ? (active ? O::SureActivateAll : O::SureDeactivateAll)
                          : (active ? O::SureActivateMarked : O::SureDeactivateMarked);
    if (ShowQuestionMessage(q, mtConfirmation) != mrYes)
        return;
    try {
        // No list stands for all goods, a list for the marked ones. Marks that are empty are still
        // passed as an empty list and so do not turn into all goods.
        list::SetGoodsActive(m_conn, all ? std::nullopt : std::optional(MarkedCodes()),
                             m_visibility, active);
    } catch (const db::DbError& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(e.message());
        return;
    }
    ShowInfoMessage(L::Success);
    // Leaves mark mode as the bulk delete does, but the marks themselves stay and show again when
    // the mode is next entered.
    if (!all || m_markMode)
        setMarkMode(all ? false : !m_markMode);
    RefreshList();
}

void TFKala::ChangeGroup()
{
    if (!right(hasKala(app::K_ChangeGroup)))
        return;
    TFChangeGIKala dlg(this, m_conn);
    if (dlg.exec() == mrOk) {
        // SelectedGiCode is set only when the dialog was confirmed, so it is read only in this
        // branch.
        list::ChangeGoodsSection(m_conn, MarkedCodes(), dlg.SelectedGiCode);
        ShowInfoMessage(L::Success);
    }
    // The menu item is enabled only in mark mode, so this switches the mode off, after a cancelled
    // dialog as well.
    setMarkMode(!m_markMode);
    RefreshList();
}

// ---- printing ----

namespace {

// Loads the report file chosen for a base name. It is false when reports are not available, when
// no file was chosen or when loading failed; callers then simply stop.
bool loadReport(const QString& base)
{
    if (!app::FDM1 || !app::FDM1->HasReports())
        return false;
    const QString file = app::FDM1->CreateSelectReport(base);
    return !file.isEmpty() && app::FDM1->LoadReport(file);
}

// Gives a data set of the loaded report another statement. It must run after loadReport and before
// ShowMyReport, because loading brings in the report's own statement and showing uses the one that
// is set. A report without that data set is left as it is.
void setStatement(report::Report& rep, const QString& dataSet, const list::PrintStatement& st)
{
    report::DataSetDef* d = rep.dataSet(dataSet);
    if (!d)
        return;
    d->sql = st.sql;
    // The parameters belonging to the report's former statement must not remain beside the new
    // ones.
    d->params.clear();
    for (const auto& [name, v] : st.params) {
        // Each parameter is tied to a report variable of the same name, and the variable then gets
        // the value. A parameter K thus takes its value from the variable K.
        d->params.push_back({name, name});
        rep.setVariable(name, v.variant());
    }
}

} // namespace

void TFKala::PrintList()
{
    if (!right(hasKala(app::K_Print)))
        return;
    // Checked before the report is loaded, so an empty list does not first make the user choose a
    // report.
    if (m_model->rowCount() == 0) {
        ShowInfoMessage(O::NothingToPrint);
        return;
    }
    if (!loadReport(O::ListReport))
        return;
    try {
        // The report reads its rows itself: the statement is built from the name text, the group,
        // the section and the user's visibility, not from the pages the grid has loaded.
        setStatement(app::FDM1->frxReport1(), QStringLiteral("Kala"),
                     list::BuildPrintStatement(EdName->text(), m_filter.group, m_filter.section,
                                               m_visibility));
        app::FDM1->ShowMyReport(app::Opt.Co_HeaderV, false);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
    }
}

// Uses the same statement and data set as the group labels, with a list of one code, so both kinds
// of label share one report.
void TFKala::PrintRowLabel()
{
    const QString code = CurrentCode();
    if (code.isEmpty() || !loadReport(O::LabelReport))
        return;
    try {
        setStatement(app::FDM1->frxReport1(), QStringLiteral("MsKala"),
                     list::BuildLabelStatement({code}));
        app::FDM1->ShowMyReport(app::Opt.Co_HeaderV, false);
    } catch (const std::exception& e) {
        // The error is reported here, so it does not leave a method that Qt calls as a slot.
        app::ReportUnhandledException(e);
    }
}

void TFKala::PrintMarkedLabels()
{
    const QStringList codes = MarkedCodes();
    // Like the empty list in PrintList, this is settled before a report file is asked for.
    if (codes.isEmpty()) {
        ShowInfoMessage(O::NoLabelGoods);
        return;
    }
    if (!loadReport(O::LabelReport))
        return;
    try {
        setStatement(app::FDM1->frxReport1(), QStringLiteral("MsKala"),
                     list::BuildLabelStatement(codes));
        app::FDM1->ShowMyReport(app::Opt.Co_HeaderV, false);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
    }
}

void TFKala::PrintBarcodeLabel()
{
    // This right lies outside the goods rights and is refused with another text, so right() is not
    // used here.
    if (!UserAccess.B_ChapBarcode) {
        ShowInfoMessage(kNoAccess);
        return;
    }
    const std::optional<list::GoodsRow> g = list::ReadGoodsRow(m_conn, CurrentCode());
    if (!g)
        return;
    // UC is the kind without a business kind; otherwise the database function says which code is
    // printed. Spaces are trimmed because the result is compared with exact two-letter texts.
    QString kind = QStringLiteral("UC");
    if (app::Installation.BusinessKind != 0)
        kind = db::Query::scalar(m_conn, QStringLiteral("SELECT WhichKalaCode()"))
                   .toString()
                   .trimmed();
    // The code to be printed must not be empty: AC and BC need the barcode, UC the user code and
    // FC the technical code. With FC and an empty techCode, for instance, the user gets that
    // message and no dialog opens.
    if ((kind == u"AC" || kind == u"BC") && g->barcode.trimmed().isEmpty()) {
        ShowInfoMessage(O::NoBarcode);
        return;
    }
    if (kind == u"UC" && g->userCode.trimmed().isEmpty()) {
        ShowInfoMessage(O::NoUserCode);
        return;
    }
    if (kind == u"FC" && g->techCode.trimmed().isEmpty()) {
        ShowInfoMessage(O::NoFani);
        return;
    }
    QWidget* owner = app::MainForm ? static_cast<QWidget*>(app::MainForm) : this;
    auto* dlg = new app::TFShareForm(owner, &m_conn);
    // The dialog is created on the heap and deletes itself when it closes, so the pointer must not
    // be used after exec().
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->KalaRow = {g->code, g->barcode, g->userCode, g->techCode, g->name};
    dlg->setWindowTitle(QStringLiteral("چاپ باركد"));
    dlg->OpenModelBarcode();
    dlg->setActivePage(app::TFShareForm::Tb_ChapBarcode);
    // The label is looked up by its object name, and the caption is skipped if the dialog has none
    // of that name.
    if (auto* name = dlg->findChild<QLabel*>(QStringLiteral("Lb_KalaName")))
        name->setText(g->name);
    qCInfo(lcGoodsList).noquote() << "barcode label of" << g->code;
    dlg->exec();
}

// ---- one goods item ----

void TFKala::SubCodes()
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    TFKalaOCode w(this, m_conn, TFKalaOCode::Tb_New);
    w.KalaCode = code;
    // If the row cannot be found any more, the window opens with an empty name; the code alone
    // identifies the goods item.
    w.KalaName = list::ReadGoodsRow(m_conn, code).value_or(list::GoodsRow()).name;
    w.exec();
}

void TFKala::SubCodeList()
{
    TFKalaOCode w(this, m_conn, TFKalaOCode::Tb_Search);
    w.exec();
}

// Opens either the list of opening entries or the entry window for one goods item, as
// DecideOpeningStock says. It is reached from the menu and from the offer after a new goods item,
// so the code comes as an argument and not from the current row.
void TFKala::OpenOpeningStock(const QString& code)
{
    if (!right(hasKala(app::K_Bym)))
        return;
    // The list is brought up to date before the checks, so they do not rest on rows read some time
    // ago.
    RefreshList();
    if (m_model->rowCount() == 0 || code.isEmpty())
        return;
    const std::optional<list::OpeningGoods> g = list::ReadOpeningGoods(m_conn, code);
    const QString visibility = goods::WarehouseListInForce();
    const bool firstYear = app::FDM0 ? app::FDM0->ThisYearIsFirst : true;
    // The goods row may be missing here. Both windows below read from it without a further test,
    // so the decision has to be Refused in that case.
    const list::OpeningDecision d = list::DecideOpeningStock(
        g, list::WarehouseCount(m_conn, visibility), firstYear, list::OpeningVoucherFixed(m_conn));
    qCInfo(lcGoodsList).noquote() << "opening stock of" << code << "opens" << int(d.open);
    if (d.open == list::OpeningOpen::Refused) {
        ShowInfoMessage(d.message);
        return;
    }
    if (d.open == list::OpeningOpen::ListWindow) {
        TFBYearKala w(this, m_conn, g->code, g->name);
        w.ThisYearIsFirst = firstYear;
        w.WarehouseVisibility = visibility;
        // Called after the year flag and the visibility have been set on the window.
        w.ApplyYear();
        w.exec();
    } else {
        TFBYearKala_NE ne(this, m_conn, *g, visibility);
        ne.exec();
    }
    // Stock may have changed in either window, so the rows are read again and the cursor returns
    // to the same goods item.
    RefreshList();
    LocateCode(code);
    EdName->setFocus();
}

void TFKala::WarehouseLinks()
{
    if (!right(hasKala(app::K_Anbar)))
        return;
    // Refreshing comes before the code is read, so that a goods item deleted elsewhere is not
    // passed on.
    RefreshList();
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    TFKala_Anbar w(this, m_conn);
    // The code and the option for one goods item are set before exec(), so the window opens on
    // that item.
    w.Selected_KCode = code;
    w.KA_FormOption = KA_ShowOneKala;
    w.exec();
    Grid1->setFocus();
}

void TFKala::StockLimits()
{
    // This is a right of its own and not one of the goods flags; the window gets no code, so it is
    // not limited to the current row.
    if (!right(UserAccess.F_MinMaxKala))
        return;
    TFKalaMinMax w(this, m_conn);
    w.setWindowTitle(QStringLiteral("حداقل و حداکثر موجودي کالا"));
    w.exec();
    Grid1->setFocus();
}

void TFKala::Models()
{
    if (!right(hasKala(app::K_Model)))
        return;
    RefreshList();
    const std::optional<list::GoodsRow> g = list::ReadGoodsRow(m_conn, CurrentCode());
    if (!g)
        return;
    // Models are kept under the goods item's maker, whose code is handed to the window below, so
    // without one there is nothing to define them for.
    if (g->maker.trimmed().isEmpty()) {
        ShowInfoMessage(L::NoModelMaker);
        return;
    }
    TFKala_Model w(this, m_conn);
    w.Selected_KCode = g->code;
    w.Sazandeh_Code = g->maker;
    w.KM_FormOption = KM_ShowOneKala;
    w.exec();
    Grid1->setFocus();
}

void TFKala::WebProperties()
{
    if (!right(hasKala(app::K_WebOption)))
        return;
    const std::optional<list::GoodsRow> g = list::ReadGoodsRow(m_conn, CurrentCode());
    if (!g)
        return;
    // The properties make sense only for goods switched to be shown on the web, a setting of the
    // goods item itself.
    if (!g->webView) {
        ShowInfoMessage(O::NotOnWeb);
        return;
    }
    TFkalaWeb_NE w(this);
    w.CX_Code->setText(g->code);
    w.Cx_Name->setText(g->name);
    try {
        // A goods item without stored properties opens an empty form. A failed read is reported,
        // and the form still opens.
        if (const auto web = list::ReadWebProperty(m_conn, g->code)) {
            w.Cx_Desc->setPlainText(web->description);
            w.Cx_Rate->setValue(web->rate);
            // Places 0, 1 and 2 are small, medium and large. The same order is used when the
            // pictures are read back for saving, so a change must be made in both.
            w.setPicture(0, web->small);
            w.setPicture(1, web->medium);
            w.setPicture(2, web->large);
        }
    } catch (const std::exception& e) {
        ShowInfoMessage(errorMessage(e));
    }
    if (w.exec() != QDialog::Accepted)
        return;
    list::WebProperty p;
    p.description = w.Cx_Desc->toPlainText();
    p.rate = w.Cx_Rate->value();
    p.small = w.Pictures[0];
    p.medium = w.Pictures[1];
    p.large = w.Pictures[2];
    try {
        // The answer can carry a message of its own, while a failure comes as an exception; either
        // way the user is told and the method simply ends.
        const list::WebAnswer a = list::WriteWebProperty(m_conn, g->code, p, objectName());
        if (!a.message.isEmpty())
            ShowInfoMessage(a.message);
    } catch (const std::exception& e) {
        ShowInfoMessage(errorMessage(e));
    }
}

// ---- keys ----

void TFKala::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first showing restores the layout and sets the focus; after the window was hidden
    // and shown again, the user's columns and focus are left alone.
    if (!m_shown) {
        m_shown = true;
        Grid1->restoreLayout();
        // A stored layout may bring the mark column back, so its state is set again from the mode,
        // after the restore and not before.
        Grid1->setColumnHidden(0, !m_markMode);
        EdName->setFocus();
    }
}

// Handles the window's keys and returns true when a key is used up, even if its command is closed
// at the moment. Callers pass the key on only after false.
bool TFKala::handleKey(QKeyEvent* k)
{
    // Digits from the keypad carry an extra modifier; without removing it, Ctrl+1 on the keypad
    // would not equal plain Ctrl.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    const int key = k->key();
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        close();
        return true;
    }
    // A branch leaves every key but Esc to the controls.
    if (app::Installation.IsBranch)
        return false;
    if (BtnOperations->isEnabled() && m_locks.operationsItems) {
        // The key codes 1 to 9 follow one another, so one range covers them, and the digit itself
        // is used to rebuild the shortcut that was given to the menu item.
        if (mods == Qt::ControlModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
            const QList<QAction*> acts = OperationsMenu->actions();
            for (QAction* a : acts)
                if (a->shortcut() == QKeySequence(Qt::CTRL | key)) {
                    if (a->isVisible() && a->isEnabled())
                        a->trigger();
                    // A key whose item is closed or hidden is used up as well, so it does not
                    // reach the control that has the focus. A digit without an item falls through.
                    return true;
                }
        }
        if (mods == Qt::AltModifier && (key == Qt::Key_F2 || key == Qt::Key_F3)) {
            for (QAction* a : OperationsMenu->actions())
                if (a->shortcut() == QKeySequence(Qt::ALT | key))
                    a->trigger();
            // Both keys belong to the menu, so they end here and cannot reach the tests for F2 and
            // F3 below.
            return true;
        }
    }
    if (key == Qt::Key_F2 && mods == Qt::ControlModifier) {
        if (BtnNew->isEnabled())
            NewKalaContinuous();
        return true;
    }
    if (key == Qt::Key_F2 && mods == Qt::NoModifier) {
        if (BtnNew->isEnabled())
            NewKala();
        return true;
    }
    if (key == Qt::Key_F3 && mods == Qt::NoModifier) {
        // The button's state stands for the locks and mark mode together, so F3 does nothing while
        // goods are being marked.
        if (BtnDelete->isEnabled())
            DeleteKala();
        return true;
    }
    if (key == Qt::Key_F4 && mods == Qt::NoModifier) {
        if (BtnEdit->isEnabled())
            EditKala();
        return true;
    }
    if (key == Qt::Key_P && mods == Qt::ControlModifier) {
        PrintList();
        return true;
    }
    // Tested without modifiers, so F8 leads to the name box in any combination.
    if (key == Qt::Key_F8) {
        EdName->setFocus();
        return true;
    }
    // The menu item shows F5 but has only a widget shortcut, so the key is served here.
    if (key == Qt::Key_F5 && BtnOperations->isEnabled() && m_locks.operationsItems) {
        SubCodes();
        return true;
    }
    // The two label buttons of the current row.
    if (key == Qt::Key_L && mods == Qt::ControlModifier) {
        PrintBarcodeLabel();
        return true;
    }
    if (key == Qt::Key_E && mods == Qt::ControlModifier) {
        PrintRowLabel();
        return true;
    }
    // Space marks only when the grid itself has the focus; in the search boxes it must remain a
    // character to type.
    if (key == Qt::Key_Space && m_markMode && Grid1->hasFocus()) {
        const QString code = CurrentCode();
        if (!code.isEmpty())
            SetMarked(code, !m_model->marks.contains(code));
        return true;
    }
    return false;
}

// Takes the keys that reach the window itself, which has no event filter of its own, as the filter
// was put on its children only.
void TFKala::keyPressEvent(QKeyEvent* e)
{
    if (!handleKey(e))
        QWidget::keyPressEvent(e);
}

// Sees key presses before the child widgets do. The moves and the Delete key of the four filter
// boxes come first, then the window's keys; what neither uses goes on to the widget.
bool TFKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == EdName) {
        if (k->key() == Qt::Key_Down) {
            EdCode->setFocus();
            return true;
        }
        if (enter) {
            Grid1->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            // clear() raises no textEdited, so the empty search has to be applied by hand. The
            // code box below needs the same.
            EdName->clear();
            ApplyName(QString());
            return true;
        }
    } else if (o == EdCode) {
        if (enter || k->key() == Qt::Key_Down) {
            Grid1->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            EdName->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            EdCode->clear();
            ApplyCode(QString());
            return true;
        }
    } else if (o == CxGroup) {
        if (k->key() == Qt::Key_Delete) {
            // Goes through the button so that key and mouse share one path, which clears the
            // section along with the group.
            BtnClearGroup->click();
            return true;
        }
        if (enter) {
            // The section box is disabled while no group is chosen and could not take the focus,
            // so Enter then goes to the grid.
            if (CxItem->isEnabled())
                CxItem->setFocus();
            else
                Grid1->setFocus();
            return true;
        }
    } else if (o == CxItem) {
        if (k->key() == Qt::Key_Delete) {
            BtnClearItem->click();
            return true;
        }
        if (enter) {
            EdName->setFocus();
            return true;
        }
    }
    // Popup menus and dialogs see their own keys.
    if (!o->isWidgetType() || static_cast<QWidget*>(o)->window() != window())
        return QWidget::eventFilter(o, e);
    // Runs before the focused widget sees the key, so a function key works even while a text box
    // or the grid has the focus.
    if (handleKey(k))
        return true;
    return QWidget::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
