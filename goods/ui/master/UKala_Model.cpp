/*
 * Runs two dialogs that link goods with models and models with colours. Both show a pair of lists
 * split by an EXISTS test on the link table, one of what may still be added and one of what is
 * linked, so a link made or removed moves a row across when the lists are read again. In
 * TFKala_Model the goods code and maker held in Selected_KCode and Sazandeh_Code drive both lists
 * and have to be set before openLists. In TFModel_Color the current model row drives the colour
 * lists through openColours. The master functions do the writes, and their results are shown
 * before the lists refresh.
 */
#include "goods/ui/master/UKala_Model.h"

#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/KalaLookupQueries.h"
#include "goods/master/GoodsModels.h"
#include "goods/ui/USearchKala.h"
#include "goods/ui/master/MasterDialogs.h"
#include "platform/db/DbError.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrik::goods::ui {

namespace ModelTexts = master::ModelTexts;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;
using tavrik::ui::PagedTableModel;

namespace {

// Models and colours have text codes: the lists page by SQLite's rowid, on PostgreSQL by the
// integer columns the schema gives them.
db::SqlFragment modelKey(const db::Connection& c)
{
    // The alias m is part of the key, so a source using it has to read "Model m", as freeSource,
    // assignedSource and modelSource do. colourKey needs "Color c" in the same way.
    return c.isSQLite() ? db::SqlFragment("m.rowid") : db::SqlFragment("m.M_RowId");
}

db::SqlFragment colourKey(const db::Connection& c)
{
    return c.isSQLite() ? db::SqlFragment("c.rowid") : db::SqlFragment("c.C_RowId");
}

// The title arrives as UTF-8 bytes and is decoded here. Set notNull just for expressions that
// can't be null, as done below for codes and flags.
GridColumn column(const char* name, const char* title, db::SqlFragment expr, ColumnKind kind,
                  int width, bool notNull = false)
{
    GridColumn g = GridColumn::of(name, QString::fromUtf8(title), expr, kind, notNull);
    g.width = width;
    return g;
}

// Column order of the goods item's two model lists: the code is the last.
constexpr int kFreeName = 1;
// These numbers are positions in the columns lists of freeSource and assignedSource, counted from
// 0. In freeSource, Has_Color is 0, M_Name 1 and M_Code 2; reordering the columns without changing
// them would make the code read a wrong field as the model code.
constexpr int kFreeCode = 2;
constexpr int kAssignedName = 1;
constexpr int kAssignedCode = 2;

// The goods of the all-goods mode: those with a maker (a model belongs to one) that the user may
// see (none listed: every goods item). Columns as the links window's goods list.
constexpr int kGoodsName = 1;
// As above, a position in goodsSource: Barcode is 0, K_Name1 is 1, K_Code is 2.
constexpr int kGoodsCode = 2;

GridSource goodsSource(const db::Connection& c, const std::optional<QStringList>& visible)
{
    GridSource s;
    s.from = db::SqlFragment("KalaId k");
    s.key = c.isSQLite() ? db::SqlFragment("k.rowid") : db::SqlFragment("k.K_RowId");
    // TRIM also drops goods whose maker code is just blanks, since no model could be offered for
    // them.
    db::SqlFragment where("k.M_Code IS NOT NULL AND TRIM(k.M_Code) <> ''");
    // An absent list sets no limit, while a list that is present but empty must show nothing. That
    // case gets "1 = 0", because PostgreSQL rejects an empty IN ().
    if (visible)
        where = visible->isEmpty()
                    ? db::SqlFragment("1 = 0")
                    : where + db::SqlFragment(" AND k.K_Code IN (") +
                          db::SqlFragment::quotedList(*visible) + db::SqlFragment(")");
    s.where = where;
    s.columns = {
        column("Barcode", "بارکد کالا", db::SqlFragment("k.Barcode"), ColumnKind::Text, 120),
        column("K_Name1", "نام کالا", db::SqlFragment("k.K_Name1"), ColumnKind::Text, 260),
        column("K_Code", "کد کالا", db::SqlFragment("k.K_Code"), ColumnKind::Text, 110, true)};
    return s;
}

// Gives the models of the goods item's maker that have no Model_Inventory row for this item. If
// the maker has models 01, 02 and 03 and the item is linked to 02, the list shows 01 and 03.
GridSource freeSource(const db::Connection& c, const QString& k, const QString& maker)
{
    GridSource s;
    s.from = db::SqlFragment("Model m");
    s.where = db::SqlFragment("m.Maker_Code = :S AND NOT EXISTS (SELECT 1 FROM Model_Inventory x "
                              "WHERE x.K_Code = :K AND x.M_Code = m.M_Code)");
    s.key = modelKey(c);
    s.params = {{QStringLiteral("S"), maker}, {QStringLiteral("K"), k}};
    s.columns = {
        column("Has_Color", "رنگ بندي", db::SqlFragment("m.Has_Color"), ColumnKind::Boolean, 70,
               true),
        column("M_Name", "نام طرح", db::SqlFragment("m.M_Name"), ColumnKind::Text, 150),
        column("M_Code", "کد طرح", db::SqlFragment("m.M_Code"), ColumnKind::Text, 60, true)};
    return s;
}

// Gives the models that have a Model_Inventory row for the item. The maker isn't tested here, so a
// linked model stays visible even if it belongs to another maker. The stock shown is the sum over
// the item's rows for that model, and COALESCE turns a sum of nulls into 0. Both uses of :K take
// the one bound value.
GridSource assignedSource(const db::Connection& c, const QString& k)
{
    GridSource s;
    s.from = db::SqlFragment("Model m");
    s.where = db::SqlFragment("EXISTS (SELECT 1 FROM Model_Inventory x WHERE x.K_Code = :K AND "
                              "x.M_Code = m.M_Code)");
    s.key = modelKey(c);
    s.params = {{QStringLiteral("K"), k}};
    s.columns = {
        column("Mojodi", "کل موجودي",
               db::SqlFragment("(SELECT COALESCE(SUM(x.Mojodi), 0) FROM Model_Inventory x "
                               "WHERE x.K_Code = :K AND x.M_Code = m.M_Code)"),
               ColumnKind::Quantity, 80),
        column("M_Name", "نام طرح", db::SqlFragment("m.M_Name"), ColumnKind::Text, 140),
        column("M_Code", "کد طرح", db::SqlFragment("m.M_Code"), ColumnKind::Text, 60, true)};
    return s;
}

// Puts a new model into the grid and stores it in held, which is a reference so that the caller's
// member never keeps the old pointer. A Qt view makes a new selection model for each model set, so
// callers that follow the current row have to connect again after this call.
PagedTableModel* replaceModel(tavrik::ui::GridView* grid, PagedTableModel*& held, db::Connection& c,
                              GridSource s, int sortColumn, QObject* parent)
{
    auto* old = held;
    held = new PagedTableModel(c, std::move(s), parent);
    held->setSort(sortColumn, Qt::AscendingOrder);
    grid->setGridModel(held);
    // Deleted only now that the grid shows the new model; deleting it earlier would leave the grid
    // on a destroyed one. On the first call old is null, which delete ignores.
    delete old;
    held->goFirst();
    // Makes the first row current, so that commands working on the current row have one at once.
    // An empty list gets no current row.
    if (held->rowCount() > 0)
        grid->setCurrentIndex(held->index(0, sortColumn));
    return held;
}

void searchList(PagedTableModel* m, tavrik::ui::GridView* grid, int column, const QString& text)
{
    // The search boxes are connected in the constructor, before the lists are opened, so text may
    // change while there is no model yet.
    if (!m)
        return;
    // Text of blanks alone counts as no search and brings the whole list back; otherwise outer
    // blanks are cut, so " ab " looks for "ab" anywhere in the column.
    if (text.trimmed().isEmpty())
        m->clearFilters();
    else
        m->setColumnFilter(column, tavrik::ui::Match::Contains, text.trimmed());
    m->goFirst();
    if (m->rowCount() > 0)
        grid->setCurrentIndex(m->index(0, column));
}

// Qt gives the same key value for the plus or minus of the main keyboard and that of the number
// pad, so the modifier has to tell them apart. The main keyboard's keys stay with the grid.
bool isKeypad(QKeyEvent* k, int key)
{
    return k->key() == key && (k->modifiers() & Qt::KeypadModifier);
}

} // namespace

// ---- TFKala_Model ----

TFKala_Model::TFKala_Model(QWidget* AOwner, db::Connection& connection)
    : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FKala_Model"));
    setWindowTitle(ModelTexts::KalaModelCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(820, 520);
    auto* lay = new QVBoxLayout(this);
    Pnl_Kala = new QWidget(this);
    Pnl_Kala->setObjectName(QStringLiteral("Pnl_Kala"));
    {
        auto* v = new QVBoxLayout(Pnl_Kala);
        v->setContentsMargins(0, 0, 0, 0);
        auto* boxes = new QHBoxLayout;
        boxes->addWidget(new QLabel(QStringLiteral("جستجوي کالا :"), Pnl_Kala));
        boxes->addWidget(new QLabel(QStringLiteral("کد کالا :"), Pnl_Kala));
        Ed_KCode = tavrik::ui::MakeTextBox(Pnl_Kala, "Ed_KCode", 15);
        Ed_KCode->setLayoutDirection(Qt::LeftToRight);
        boxes->addWidget(Ed_KCode, 1);
        boxes->addWidget(new QLabel(QStringLiteral("نام کالا :"), Pnl_Kala));
        Ed_KName = tavrik::ui::MakeTextBox(Pnl_Kala, "Ed_KName", 100);
        boxes->addWidget(Ed_KName, 2);
        v->addLayout(boxes);
        Grid_Kala = new tavrik::ui::GridView(Pnl_Kala);
        Grid_Kala->setObjectName(QStringLiteral("Grid_Kala"));
        Grid_Kala->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->addWidget(Grid_Kala, 1);
    }
    // Stays hidden unless showEvent finds the all-goods mode.
    Pnl_Kala->hide();
    lay->addWidget(Pnl_Kala, 1);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("کد کالا :"), this));
    Lbl_KCode = new QLabel(this);
    Lbl_KCode->setObjectName(QStringLiteral("Lbl_KCode"));
    head->addWidget(Lbl_KCode);
    head->addSpacing(20);
    head->addWidget(new QLabel(QStringLiteral("نام کالا :"), this));
    Lbl_KName = new QLabel(this);
    Lbl_KName->setObjectName(QStringLiteral("Lbl_KName"));
    head->addWidget(Lbl_KName, 1);
    lay->addLayout(head);

    auto* lists = new QHBoxLayout;
    // Builds one list with its search box. The box and grid are passed as references to the
    // members, so the call itself fills Ed_SearchFree, Grid_Free and the matching pair on the
    // other side.
    auto side = [this, lists](const char* title, const char* searchName, QLineEdit*& search,
                              const char* gridName, tavrik::ui::GridView*& grid) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* v = new QVBoxLayout(box);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("نام طرح :"), box));
        search = tavrik::ui::MakeTextBox(box, searchName, 100);
        row->addWidget(search, 1);
        v->addLayout(row);
        grid = new tavrik::ui::GridView(box);
        grid->setObjectName(QString::fromLatin1(gridName));
        // Several rows may be marked, which is what selectedCodes and the many-row paths of
        // AssignClick and RemoveClick work with.
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->addWidget(grid, 1);
        lists->addWidget(box, 1);
    };
    side("ليست طرح بندي موجود براي کالا ", "Ed_SearchFree", Ed_SearchFree, "Grid_Free", Grid_Free);
    auto* middle = new QVBoxLayout;
    Btn_Assign = tavrik::ui::MakeButton(this, "Btn_Assign", QStringLiteral(" تخصيص طرح به کالا +"));
    Btn_AssignAll = tavrik::ui::MakeButton(this, "Btn_AssignAll", QStringLiteral("تخصيص همه"));
    Btn_Remove = tavrik::ui::MakeButton(this, "Btn_Remove", QStringLiteral(" سلب طرح از کالا -"));
    Btn_RemoveAll = tavrik::ui::MakeButton(this, "Btn_RemoveAll", QStringLiteral("سلب همه"));
    middle->addStretch();
    for (QPushButton* b : {Btn_Assign, Btn_AssignAll, Btn_Remove, Btn_RemoveAll})
        middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle);
    side("ليست طرح بندي هاي تعيين شده براي کالا", "Ed_SearchAssigned", Ed_SearchAssigned,
         "Grid_Assigned", Grid_Assigned);
    lay->addLayout(lists, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("بازگشت   Esc"));
    bottom->addWidget(Btn_Back);
    lay->addLayout(bottom);

    connect(Btn_Assign, &QPushButton::clicked, this, &TFKala_Model::AssignClick);
    connect(Btn_AssignAll, &QPushButton::clicked, this, &TFKala_Model::AssignAllClick);
    connect(Btn_Remove, &QPushButton::clicked, this, &TFKala_Model::RemoveClick);
    connect(Btn_RemoveAll, &QPushButton::clicked, this, &TFKala_Model::RemoveAllClick);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Ed_KCode, &QLineEdit::textChanged, this,
            [this](const QString& t) { filterGoods(kGoodsCode, t); });
    connect(Ed_KName, &QLineEdit::textChanged, this,
            [this](const QString& t) { filterGoods(kGoodsName, t); });
    // followLists has to come after the search, as a text that matches nothing empties the list
    // and its buttons must go off.
    connect(Ed_SearchFree, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchList(m_free, Grid_Free, kFreeName, t);
        followLists();
    });
    connect(Ed_SearchAssigned, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchList(m_assigned, Grid_Assigned, kAssignedName, t);
        followLists();
    });
    // findChildren goes down through all levels, so this has to run after the last control is
    // made. It lets eventFilter catch Escape wherever the focus is; a control added later would be
    // left out.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
}

TFKala_Model::~TFKala_Model() = default;

void TFKala_Model::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Setup runs once. A later show, or one that comes while the goods is being picked, keeps the
    // lists as they are.
    if (m_shown || m_picking)
        return;
    m_shown = true;
    app::ApplyDefaultGridStyle(this);
    if (KM_FormOption == KM_ShowAllKala) {
        Pnl_Kala->show();
        resize(width(), std::max(height(), 680));
        // Whatever the opener left in these fields is cleared, because in this mode the goods row
        // alone sets them.
        Selected_KCode.clear();
        Sazandeh_Code.clear();
        openGoods();
        Ed_KName->setFocus();
        return;
    }
    if (Selected_KCode.isEmpty() && !m_picking) {
        // Opened without a goods item (from the main window): the goods is picked first.
        m_picking = true;
        // The picker waits for the next turn of the event loop, so it opens after this show event
        // has finished and can have the dialog as its owner.
        QTimer::singleShot(0, this, [this] {
            const auto code =
                PickGoods(this, F_kind::FK_Retail, KalaLookup::MsKalaExits,
                          app::CashDefaultAnbarCode, SearchBox::Name, QString(), &m_conn);
            const auto header = code ? master::ReadGoodsHeader(m_conn, *code) : std::nullopt;
            // Covers both a cancelled pick and a code for which no goods header is found; either
            // way there is nothing to show and the dialog closes.
            if (!header) {
                done(mrCancel);
                return;
            }
            // The free list is drawn from the maker's models, so an item without a maker would
            // have none to offer.
            if (header->maker.isEmpty()) {
                ShowInfoMessage(ModelTexts::NoMakerForGoods);
                done(mrCancel);
                return;
            }
            // Code and maker are stored before openLists, which reads both members to build its
            // queries.
            Selected_KCode = *code;
            Sazandeh_Code = header->maker;
            m_picking = false;
            Lbl_KCode->setText(Selected_KCode);
            Lbl_KName->setText(header->name);
            openLists();
            Grid_Free->setFocus();
        });
        return;
    }
    // Reached when the opener named the goods item. It has to set Sazandeh_Code too: the header
    // read here supplies the name only, and openLists filters the free models by that member.
    Lbl_KCode->setText(Selected_KCode);
    const auto header = master::ReadGoodsHeader(m_conn, Selected_KCode);
    Lbl_KName->setText(header ? header->name : QString());
    openLists();
    Grid_Free->setFocus();
}

void TFKala_Model::openGoods()
{
    try {
        // The list of goods the user may see is read again at each opening and goes into the query
        // itself.
        const auto visible = VisibleGoodsOf(m_conn, app::ActiveUserCode);
        replaceModel(Grid_Kala, m_goods, m_conn, goodsSource(m_conn, visible), kGoodsName, this);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    // replaceModel made the first row current before this connection existed, so that change went
    // unheard. The direct call of goodsRowChanged below loads the model lists for it.
    connect(Grid_Kala->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFKala_Model::goodsRowChanged);
    goodsRowChanged();
}

void TFKala_Model::filterGoods(int column, const QString& text)
{
    if (!m_goods)
        return;
    // The last box changed is the filter in force.
    try {
        // Drops the other box's filter although its text stays visible: after a code and then a
        // name are typed, only the name filters the goods.
        m_goods->clearFilters();
        searchList(m_goods, Grid_Kala, column, text);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    // Called directly, since a filter can leave the list with no current row. If the same goods
    // item is still current, the call returns early and costs no query.
    goodsRowChanged();
}

void TFKala_Model::goodsRowChanged()
{
    if (KM_FormOption != KM_ShowAllKala || !m_goods)
        return;
    const int row = Grid_Kala->currentIndex().row();
    // The row is checked against the model's present row count, as the index may come from a list
    // that has since become shorter. No valid row gives an empty code.
    const QString code = row >= 0 && row < m_goods->rowCount()
                             ? m_goods->rawValue(row, kGoodsCode).toString().trimmed()
                             : QString();
    // Testing m_free matters on the first call: with no goods listed the code is empty and equals
    // the cleared Selected_KCode, yet the lists must still be created. It also ensures that m_free
    // and m_assigned exist when the log line below reads them.
    if (code == Selected_KCode && m_free)
        return;
    Selected_KCode = code;
    // An empty code skips the database and clears maker and name, so the lists below open for no
    // goods item.
    const auto header = code.isEmpty() ? std::nullopt : master::ReadGoodsHeader(m_conn, code);
    Sazandeh_Code = header ? header->maker.trimmed() : QString();
    Lbl_KCode->setText(Selected_KCode);
    Lbl_KName->setText(header ? header->name : QString());
    openLists();
    qCInfo(lcGoodsMaster).noquote()
        << "models of goods" << (code.isEmpty() ? QStringLiteral("-") : code) << "free"
        << m_free->rowCount() << "assigned" << m_assigned->rowCount();
}

// Rebuilds both lists from Selected_KCode and Sazandeh_Code, so callers set these first.
void TFKala_Model::openLists()
{
    replaceModel(Grid_Free, m_free, m_conn, freeSource(m_conn, Selected_KCode, Sazandeh_Code),
                 kFreeName, this);
    replaceModel(Grid_Assigned, m_assigned, m_conn, assignedSource(m_conn, Selected_KCode),
                 kAssignedName, this);
    // The new models start without filters, so the text still standing in the search boxes is
    // applied again. Otherwise moving to another goods item would show lists that disagree with
    // their boxes.
    searchList(m_free, Grid_Free, kFreeName, Ed_SearchFree->text());
    searchList(m_assigned, Grid_Assigned, kAssignedName, Ed_SearchAssigned->text());
    followLists();
}

// Reads both lists again with the same queries, for use after a link has changed; the goods item
// is the same, so no new models are needed. Both lists must have been opened.
void TFKala_Model::refreshLists()
{
    for (auto [m, g] : {std::pair{m_free, Grid_Free}, std::pair{m_assigned, Grid_Assigned}}) {
        m->refresh();
        // Old marks are dropped, since the rows at those positions may now be other models and a
        // following command would act on them. Column 1 is the name in both lists.
        g->clearSelection();
        if (m->rowCount() > 0)
            g->setCurrentIndex(m->index(0, 1));
    }
    followLists();
}

// Sets the four buttons by whether their list has rows. It has to run after whatever may empty or
// fill a list; openLists, refreshLists and both searches end with it.
void TFKala_Model::followLists()
{
    const bool free = m_free && m_free->rowCount() > 0;
    const bool assigned = m_assigned && m_assigned->rowCount() > 0;
    Btn_Assign->setEnabled(free);
    Btn_AssignAll->setEnabled(free);
    Btn_Remove->setEnabled(assigned);
    Btn_RemoveAll->setEnabled(assigned);
}

// Returns the model codes a command acts on: the marked rows if there are two or more, otherwise
// the current row. With one row marked and another current, the current one counts. An empty or
// unopened list gives an empty result.
QStringList TFKala_Model::selectedCodes(tavrik::ui::GridView* grid) const
{
    auto* m = grid == Grid_Free ? m_free : m_assigned;
    const int code = grid == Grid_Free ? kFreeCode : kAssignedCode;
    QStringList out;
    if (!m || m->rowCount() == 0)
        return out;
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    if (rows.size() > 1) {
        for (const QModelIndex& i : rows)
            out << m->rawValue(i.row(), code).toString();
        return out;
    }
    const QModelIndex cur = grid->currentIndex();
    if (cur.isValid())
        out << m->rawValue(cur.row(), code).toString();
    return out;
}

// The codes are copied out of the grid before the first write, so the refresh that follows can't
// change what is worked on.
void TFKala_Model::AssignClick()
{
    const QStringList codes = selectedCodes(Grid_Free);
    if (codes.isEmpty())
        return;
    // A link needs both a goods item and its maker, so the command stops here before it writes
    // anything.
    if (Selected_KCode.isEmpty() || Sazandeh_Code.isEmpty()) {
        ShowInfoMessage(ModelTexts::Error);
        return;
    }
    if (codes.size() > 1) {
        // From the last row to the first; a failing row says so and the others go on.
        for (auto it = codes.crbegin(); it != codes.crend(); ++it)
            ShowMessages(master::AssignModel(m_conn, Selected_KCode, *it, objectName()));
        qCInfo(lcGoodsMaster).noquote() << "models assigned" << codes.size();
        ShowInfoMessage(ModelTexts::ManyAssigned);
        refreshLists();
        return;
    }
    const auto r = master::AssignModel(m_conn, Selected_KCode, codes.first(), objectName());
    qCInfo(lcGoodsMaster).noquote() << "model assigned" << codes.first() << r.code;
    ShowMessages(r);
    // A refused link changes nothing, so the lists keep their place and the user sees just the
    // message of the result.
    if (r.done()) {
        ShowInfoMessage(ModelTexts::OneAssigned);
        refreshLists();
    }
}

void TFKala_Model::AssignAllClick()
{
    // Reads the list again first, so that models linked elsewhere in the meantime aren't tried
    // once more.
    m_free->refresh();
    QStringList codes;
    // The codes are gathered in full before the first link is made, because linking a model takes
    // it out of this very query and would shift the rows during the walk.
    m_free->forEachRow([&codes](const QList<QVariant>& v) {
        codes << v.value(kFreeCode).toString();
        return true;
    });
    for (const QString& m : codes)
        ShowMessages(master::AssignModel(m_conn, Selected_KCode, m, objectName()));
    ShowInfoMessage(ModelTexts::ManyAssigned);
    refreshLists();
}

// Removes one model from the goods item and returns whether that was done. With single set it also
// reports success and refreshes; a caller with several models passes false and does both once at
// the end.
bool TFKala_Model::removeOne(const QString& mCode, bool single)
{
    // The question comes up only if the model has colour rows for this goods item, since && skips
    // it for a count of 0. Any answer but yes keeps the model. In a run over several models it is
    // asked for each one that has colours.
    if (master::ModelColourRows(m_conn, Selected_KCode, mCode) > 0 &&
        ShowQuestionMessage(ModelTexts::HasColours, mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    const auto r = master::RemoveModel(m_conn, Selected_KCode, mCode, objectName());
    qCInfo(lcGoodsMaster).noquote() << "model removed" << mCode << r.code;
    ShowMessages(r);
    if (r.done() && single) {
        ShowInfoMessage(ModelTexts::OneRemoved);
        refreshLists();
    }
    return r.done();
}

void TFKala_Model::RemoveClick()
{
    const QStringList codes = selectedCodes(Grid_Assigned);
    if (codes.isEmpty())
        return;
    if (Selected_KCode.isEmpty()) {
        ShowInfoMessage(ModelTexts::Error);
        return;
    }
    // One model goes through removeOne with its own message and refresh, so this path returns
    // before the shared ones below.
    if (codes.size() == 1) {
        removeOne(codes.first(), true);
        return;
    }
    // Works from the last code to the first and refreshes after the loop, so rows don't move while
    // models are being removed.
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        removeOne(*it, false);
    ShowInfoMessage(ModelTexts::ManyRemoved);
    refreshLists();
}

void TFKala_Model::RemoveAllClick()
{
    m_assigned->refresh();
    QStringList codes;
    // As in AssignAllClick, codes are gathered before anything is removed, because each removal
    // takes a row out of the list being read.
    m_assigned->forEachRow([&codes](const QList<QVariant>& v) {
        codes << v.value(kAssignedCode).toString();
        return true;
    });
    for (const QString& m : codes)
        removeOne(m, false);
    ShowInfoMessage(ModelTexts::ManyRemoved);
    refreshLists();
}

bool TFKala_Model::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Closes from any control, as the filter sits on the dialog and its children. Returning
        // true keeps the key from the control that had the focus.
        if (k->key() == Qt::Key_Escape) {
            done(mrCancel);
            return true;
        }
        // The keypad signs work only in the list they belong to: plus among the free models, minus
        // among the assigned ones.
        if (watched == Grid_Free && isKeypad(k, Qt::Key_Plus)) {
            AssignClick();
            return true;
        }
        if (watched == Grid_Assigned && isKeypad(k, Qt::Key_Minus)) {
            RemoveClick();
            return true;
        }
        if (watched == Grid_Kala && enter) {
            Grid_Free->setFocus();
            return true;
        }
        // Pairs each search box with the list it searches, so one set of rules serves all four
        // boxes.
        for (auto [box, grid] :
             {std::pair{Ed_KCode, Grid_Kala}, std::pair{Ed_KName, Grid_Kala},
              std::pair{Ed_SearchFree, Grid_Free}, std::pair{Ed_SearchAssigned, Grid_Assigned}}) {
            if (watched != box)
                continue;
            if (enter || k->key() == Qt::Key_Down) {
                grid->setFocus();
                return true;
            }
            // Delete empties the whole box, not one character. The change of text then runs the
            // box's own search, which brings back the unfiltered list.
            if (k->key() == Qt::Key_Delete) {
                box->clear();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- TFModel_Color ----

namespace {

constexpr int kModelName = 1;
// Positions in modelSource's columns, where M_Desc is 0; the colour constants below follow
// colourSource, which has the code first.
constexpr int kModelCode = 2;
constexpr int kColourCode = 0;
constexpr int kColourName = 1;

// Lists only models marked as having colours. An empty maker means all makers, and :S is bound
// just when the condition contains it, so the query and its parameters always agree.
GridSource modelSource(const db::Connection& c, const QString& maker)
{
    GridSource s;
    s.from = db::SqlFragment("Model m");
    s.where = maker.isEmpty() ? db::SqlFragment("m.Has_Color = 1")
                              : db::SqlFragment("m.Has_Color = 1 AND m.Maker_Code = :S");
    if (!maker.isEmpty())
        s.params = {{QStringLiteral("S"), maker}};
    s.key = modelKey(c);
    s.columns = {
        column("M_Desc", "شرح", db::SqlFragment("m.M_Desc"), ColumnKind::Text, 160),
        column("M_Name", "نام طرح کالا", db::SqlFragment("m.M_Name"), ColumnKind::Text, 180),
        column("M_Code", "کد طرح", db::SqlFragment("m.M_Code"), ColumnKind::Text, 70, true)};
    return s;
}

// The has flag picks EXISTS or NOT EXISTS over the same test, so the two colour lists split the
// Color table between them: of 10 colours with 3 linked to the model, one list shows 3 and the
// other 7.
GridSource colourSource(const db::Connection& c, const QString& model, bool has)
{
    GridSource s;
    s.from = db::SqlFragment("Color c");
    s.where = has ? db::SqlFragment("EXISTS (SELECT 1 FROM Color_Model_Inventory x WHERE "
                                    "x.M_Code = :M AND x.C_Code = c.C_Code)")
                  : db::SqlFragment("NOT EXISTS (SELECT 1 FROM Color_Model_Inventory x WHERE "
                                    "x.M_Code = :M AND x.C_Code = c.C_Code)");
    s.params = {{QStringLiteral("M"), model}};
    s.key = colourKey(c);
    s.columns = {
        column("C_Code", "کد رنگ", db::SqlFragment("c.C_Code"), ColumnKind::Text, 70, true),
        column("C_Name", "نام رنگ", db::SqlFragment("c.C_Name"), ColumnKind::Text, 150)};
    return s;
}

// Gives an empty string for a missing model, an empty list or no current row, so callers need a
// single isEmpty() test.
QString currentCode(PagedTableModel* m, tavrik::ui::GridView* g, int column)
{
    if (!m || m->rowCount() == 0 || !g->currentIndex().isValid())
        return {};
    return m->rawValue(g->currentIndex().row(), column).toString();
}

} // namespace

TFModel_Color::TFModel_Color(QWidget* AOwner, db::Connection& connection)
    : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FModel_Color"));
    setWindowTitle(ModelTexts::ModelColorCaption);
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 540);
    auto* lay = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* choose = new QGroupBox(QStringLiteral("   انتخاب  "), this);
    auto* cl = new QGridLayout(choose);
    RB_AllModels = new QRadioButton(QStringLiteral("همه طرح ها"), choose);
    RB_AllModels->setObjectName(QStringLiteral("RB_AllModels"));
    // Checked before the signals are connected, so that the handler below doesn't open the models
    // while the window is still being built.
    RB_AllModels->setChecked(true);
    RB_MakerModels = new QRadioButton(QStringLiteral("طرح هاي مربوط به سازنده"), choose);
    RB_MakerModels->setObjectName(QStringLiteral("RB_MakerModels"));
    LookupSazandeh = new QComboBox(choose);
    LookupSazandeh->setObjectName(QStringLiteral("LookupSazandeh"));
    LookupSazandeh->setEnabled(false);
    cl->addWidget(RB_AllModels, 0, 0);
    cl->addWidget(RB_MakerModels, 1, 0);
    cl->addWidget(LookupSazandeh, 1, 1);
    left->addWidget(choose);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("جستجوي طرح کالا:"), this));
    Ed_SearchModel = tavrik::ui::MakeTextBox(this, "Ed_SearchModel", 100);
    search->addWidget(Ed_SearchModel, 1);
    left->addLayout(search);
    Grid_Models = new tavrik::ui::GridView(this);
    Grid_Models->setObjectName(QStringLiteral("Grid_Models"));
    left->addWidget(Grid_Models, 1);
    lay->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("ليست رنگ هاي موجود براي طرح :"), this));
    Grid_FreeColours = new tavrik::ui::GridView(this);
    Grid_FreeColours->setObjectName(QStringLiteral("Grid_FreeColours"));
    right->addWidget(Grid_FreeColours, 1);
    auto* buttons = new QHBoxLayout;
    Btn_AssignColour = tavrik::ui::MakeButton(this, "Btn_AssignColour", QStringLiteral("+"), {},
                                              QStringLiteral(" تخصيص رنگ به طرح +"));
    Btn_RemoveColour = tavrik::ui::MakeButton(this, "Btn_RemoveColour", QStringLiteral("-"), {},
                                              QStringLiteral(" سلب رنگ از طرح -"));
    buttons->addWidget(Btn_AssignColour);
    buttons->addWidget(Btn_RemoveColour);
    right->addLayout(buttons);
    right->addWidget(new QLabel(QStringLiteral("ليست رنگهاي انتخاب شده براي طرح :"), this));
    Grid_Colours = new tavrik::ui::GridView(this);
    Grid_Colours->setObjectName(QStringLiteral("Grid_Colours"));
    right->addWidget(Grid_Colours, 1);
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("بازگشت"), {},
                                      QStringLiteral("Ctrl+Esc"));
    right->addWidget(Btn_Back);
    lay->addLayout(right, 2);

    if (m_conn.isOpen())
        for (const master::MakerRow& m : master::ReadMakers(m_conn))
            LookupSazandeh->addItem(m.name, m.code);
    // Undoes the choice the combo box made when its first item was added, so no maker is picked in
    // advance. It too comes before the connections.
    LookupSazandeh->setCurrentIndex(-1);

    connect(Btn_AssignColour, &QPushButton::clicked, this, &TFModel_Color::AssignColourClick);
    connect(Btn_RemoveColour, &QPushButton::clicked, this, &TFModel_Color::RemoveColourClick);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Changing from one radio button to the other sends toggled from both, so the one going off is
    // ignored. The models are not read again here; that waits until a maker is picked.
    connect(RB_MakerModels, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        LookupSazandeh->setEnabled(true);
        LookupSazandeh->setFocus();
        LookupSazandeh->showPopup();
    });
    connect(RB_AllModels, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        // With index -1, openModels finds no maker and lists the models of all of them.
        LookupSazandeh->setCurrentIndex(-1);
        LookupSazandeh->setEnabled(false);
        openModels();
    });
    // Changes of the maker count only while the box is enabled, that is, in the maker mode.
    connect(LookupSazandeh, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (LookupSazandeh->isEnabled())
            openModels();
    });
    // A choice in the drop-down goes on to the models.
    connect(LookupSazandeh->view(), &QAbstractItemView::activated, this, [this] {
        // Waits for the drop-down to close before the focus moves. An empty model list keeps the
        // focus where it is.
        QTimer::singleShot(0, this, [this] {
            if (m_models->rowCount() > 0)
                Grid_Models->setFocus();
        });
    });
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
    // Comes after the three grids exist. The models can be opened in the constructor, unlike the
    // lists of TFKala_Model, because they need no value from the opener.
    app::ApplyDefaultGridStyle(this);
    if (m_conn.isOpen())
        openModels();
}

void TFModel_Color::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Grid_Models->setFocus();
}

TFModel_Color::~TFModel_Color() = default;

QString TFModel_Color::currentModel() const
{
    return currentCode(m_models, Grid_Models, kModelCode);
}

void TFModel_Color::openModels()
{
    // Choosing the maker mode is not enough: until a maker is picked, the query still covers all
    // models.
    const QString maker = RB_MakerModels->isChecked() && LookupSazandeh->currentIndex() >= 0
                              ? LookupSazandeh->currentData().toString()
                              : QString();
    replaceModel(Grid_Models, m_models, m_conn, modelSource(m_conn, maker), kModelName, this);
    // Connected anew at each opening, since the new list brings its own selection model.
    // UniqueConnection keeps openColours from running twice per move should the selection model be
    // one already connected.
    connect(Grid_Models->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFModel_Color::openColours, Qt::UniqueConnection);
    // Sets a marker that differs from the empty string. Without it, a first opening with no models
    // would find the empty model equal to the empty m_openFor and would never create the colour
    // lists.
    m_openFor = QStringLiteral("\x01");
    openColours();
}

void TFModel_Color::openColours()
{
    const QString model = currentModel();
    // currentChanged also fires when the cursor moves between columns of one row; the model is
    // then the same and the colour lists need no new query.
    if (model == m_openFor)
        return;
    m_openFor = model;
    // With no current model both colour lists are empty.
    replaceModel(Grid_FreeColours, m_freeColours, m_conn,
                 colourSource(m_conn, model.isEmpty() ? QStringLiteral("\x01") : model, false),
                 kColourName, this);
    // For a code that no link uses, NOT EXISTS holds for each colour and the list would show them
    // all, so an extra false condition empties it. The other list uses EXISTS and finds no links
    // by itself.
    if (model.isEmpty())
        m_freeColours->setCondition(db::SqlFragment("1 = 0"));
    replaceModel(Grid_Colours, m_colours, m_conn, colourSource(m_conn, model, true), kColourName,
                 this);
}

void TFModel_Color::AssignColourClick()
{
    const QString model = currentModel();
    const QString colour = currentCode(m_freeColours, Grid_FreeColours, kColourCode);
    // Both a model and a colour must be current; with either list empty the command does nothing.
    if (model.isEmpty() || colour.isEmpty())
        return;
    const auto r = master::AssignColour(m_conn, model, colour, objectName());
    qCInfo(lcGoodsMaster).noquote() << "colour assigned" << model << colour << r.code;
    ShowMessages(r);
    // The colour moves from one list to the other, so both are read again. Calling openColours
    // would not do it, as the model is unchanged and it would return at once.
    if (r.done()) {
        m_freeColours->refresh();
        m_colours->refresh();
    }
}

void TFModel_Color::RemoveColourClick()
{
    const QString model = currentModel();
    const QString colour = currentCode(m_colours, Grid_Colours, kColourCode);
    if (model.isEmpty() || colour.isEmpty())
        return;
    const auto r = master::RemoveColour(m_conn, model, colour, objectName());
    qCInfo(lcGoodsMaster).noquote() << "colour removed" << model << colour << r.code;
    ShowMessages(r);
    // Both lists again, as the removed colour goes back among those the model may get. A refused
    // removal leaves them alone.
    if (r.done()) {
        m_freeColours->refresh();
        m_colours->refresh();
    }
}

// Handles the keys of the whole dialog. True means the key is used up; what isn't matched goes on
// to QDialog.
bool TFModel_Color::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (k->key() == Qt::Key_Escape) {
            done(mrCancel);
            return true;
        }
        if (watched == Grid_FreeColours && isKeypad(k, Qt::Key_Plus)) {
            AssignColourClick();
            return true;
        }
        if (watched == Grid_Colours && isKeypad(k, Qt::Key_Minus)) {
            RemoveColourClick();
            return true;
        }
        // Enter or Down leaves the search box for the list, where the row found by the search is
        // current.
        if (watched == Ed_SearchModel && (enter || k->key() == Qt::Key_Down)) {
            Grid_Models->setFocus();
            return true;
        }
        // Enter on a model goes on to the colours it may get.
        if (watched == Grid_Models && enter) {
            Grid_FreeColours->setFocus();
            return true;
        }
    }
    // Works on the release of the key, because the press is filtered before the box has taken in
    // the character and its text would lag by one. This search moves to a row and doesn't filter,
    // so the other models stay listed.
    if (event->type() == QEvent::KeyRelease && watched == Ed_SearchModel) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Positions on the first model whose name begins with the text; none leaves the list.
        if (!enter && k->key() != Qt::Key_Down && !Ed_SearchModel->text().isEmpty())
            Grid_Models->locate(kModelName, Ed_SearchModel->text(), tavrik::ui::Match::StartsWith);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::goods::ui
