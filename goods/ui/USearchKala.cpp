/*
 * Lets the user find a goods item and pick its code, from a modal dialog over one grid. A caller
 * sets Factor_Kind first and then calls SetLookup, which builds the list's query and hands it to
 * buildModel; that makes the paged model with the columns the user's rights allow. The two search
 * boxes move the current row through positionOn, while the two filter boxes and the side panel
 * narrow the rows, the latter through applyConditions. Keys pass through eventFilter to windowKey
 * and then boxKey before the focused box sees them. SelectClick stores the picked codes and closes
 * with mrOk, and PickGoods wraps the whole sequence for callers that need just the code.
 */
#include "goods/ui/USearchKala.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "common/Dialogs.h"
#include "common/ui/Teardown.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

// With the threshold at warning, the name box's info trace is silent until a logging rule turns
// this category on.
Q_LOGGING_CATEGORY(lcGoodsSearch, "tavrik.goodssearch", QtWarningMsg)

namespace tavrik::goods::ui {

using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;
using tavrik::ui::Match;

namespace {

// Decides whether buildModel puts its model into the grid. For the other kinds the model is still
// built, but the grid is not given it.
bool listsRows(F_kind k)
{
    switch (k) {
    case F_kind::FK_FO:
    case F_kind::FK_KH:
    case F_kind::FK_BFO:
    case F_kind::FK_BKH:
    case F_kind::FK_Retail:
    case F_kind::FK_GhabzAnbar:
        return true;
    default:
        return false;
    }
}

// How many property boxes and columns the window offers for a business kind.
int windowProperties(int businessKind)
{
    // The result bounds the loops over LProp and CoProp, which are filled for four entries, so it
    // must stay within 0 to 4. Business kind 3, for example, shows boxes 1 and 2 and hides 3 and
    // 4.
    switch (businessKind) {
    case 2:
    case 6:
        return 4;
    case 3:
        return 2;
    case 4:
    case 5:
        return 1;
    default:
        return 0;
    }
}

// Takes the property's number counted from 1, not an index: n = 1 reads captions[0]. There is no
// range check, so n must be 1 to 4.
QString propCaption(int n)
{
    // Pointers to the globals, so that just the one caption asked for is copied.
    const QString* captions[] = {&app::KPropCaption1, &app::KPropCaption2, &app::KPropCaption3,
                                 &app::KPropCaption4};
    return *captions[n - 1];
}

// Takes a column of the lookup with its SQL expression and gives it the grid's own name and title.
// The column must be present: an absent one has a negative index, which the cast would turn into a
// huge one. Callers therefore test optional columns such as Ctrl or A_Code first.
GridColumn from(const KalaLookupQuery& q, const QString& column, const char* name,
                const QString& title, bool visible = true)
{
    GridColumn c = q.source.columns[size_t(q.column(column))];
    c.name = QString::fromLatin1(name);
    c.title = title;
    c.visible = visible;
    return c;
}

} // namespace

// The child widgets are deleted by QWidget's destructor, after this class's own members are gone.
// A signal sent during that deletion would run a slot on dead members, so the connections are cut
// here, while the object is still whole.
TFSearchKala::~TFSearchKala()
{
    tavrik::ui::DisconnectChildrenFrom(this);
}

// Builds what does not depend on the kind of document, since Factor_Kind is set after
// construction. The grid has no model until SetLookup; the kind's effect on the panel waits for
// showEvent.
TFSearchKala::TFSearchKala(QWidget* AOwner, db::Connection& connection)
    : QDialog(AOwner), m_conn(connection), m_layouts(app::RepositoryFolder)
{
    setObjectName(QStringLiteral("FSearchKala"));
    setWindowTitle(SearchKalaTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 600);
    auto* lay = new QHBoxLayout(this);
    auto* main = new QVBoxLayout;
    lay->addLayout(main, 3);

    auto* boxes = new QGridLayout;
    auto edit = [this](const char* name, Qt::LayoutDirection d) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setLayoutDirection(d);
        e->setMaxLength(100);
        // Sends the box's keys through eventFilter first, so that Enter, the arrows and the
        // window's shortcuts work before the line edit handles them.
        e->installEventFilter(this);
        return e;
    };
    Edit1 = edit("Edit1", Qt::RightToLeft);
    Edit2 = edit("Edit2", Qt::LeftToRight);
    Ed_Filter = edit("Ed_Filter", Qt::RightToLeft);
    ED_CodeFilter = edit("ED_CodeFilter", Qt::LeftToRight);
    boxes->addWidget(new QLabel(QStringLiteral("         : (F8) جستجو          "), this), 0, 0);
    boxes->addWidget(new QLabel(QStringLiteral("نام كالا :"), this), 0, 1);
    boxes->addWidget(Edit1, 0, 2);
    // Captions with "&" are mnemonics of the box beside them (Alt and the letter).
    auto buddyLabel = [this](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(buddy);
        return l;
    };
    boxes->addWidget(buddyLabel(QStringLiteral("&كد كالا :"), Edit2), 0, 3);
    boxes->addWidget(Edit2, 0, 4);
    boxes->addWidget(new QLabel(QStringLiteral("   : (F7)  فيلتــــر         "), this), 1, 0);
    Label1 = new QLabel(QStringLiteral("نام كالا :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    boxes->addWidget(Label1, 1, 1);
    boxes->addWidget(Ed_Filter, 1, 2);
    boxes->addWidget(buddyLabel(QStringLiteral("&كد كالا :"), ED_CodeFilter), 1, 3);
    boxes->addWidget(ED_CodeFilter, 1, 4);
    main->addLayout(boxes);

    G_Factor = new tavrik::ui::GridView(this);
    G_Factor->setObjectName(QStringLiteral("G_Factor"));
    G_Factor->installEventFilter(this);
    main->addWidget(G_Factor, 1);

    auto* buttons = new QHBoxLayout;
    dxButton4 = new QPushButton(QStringLiteral("انتخاب"), this);
    dxButton4->setObjectName(QStringLiteral("dxButton4"));
    dxButton3 = new QPushButton(QStringLiteral("انصراف"), this);
    dxButton3->setObjectName(QStringLiteral("dxButton3"));
    for (QPushButton* b : {dxButton4, dxButton3}) {
        // In a QDialog, Enter in a box clicks an auto-default button. Here Enter moves from box to
        // box and on to the grid, so no button may take it.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    main->addLayout(buttons);

    // The side panel.
    RzSizePanel1 = new QGroupBox(QStringLiteral("فيلتر گذاري كالا"), this);
    RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
    auto* side = new QGridLayout(RzSizePanel1);
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->installEventFilter(this);
        return c;
    };
    CxGroup = combo("CxGroup");
    CxItem = combo("CxItem");
    // Stays disabled until a group is chosen; SideFilter reads the enabled state to know whether a
    // section counts.
    CxItem->setEnabled(false);
    cxSazande = combo("cxSazande");
    int row = 0;
    side->addWidget(buddyLabel(QStringLiteral("&گروه :"), CxGroup), row, 0);
    side->addWidget(CxGroup, row++, 1);
    side->addWidget(buddyLabel(QStringLiteral("&بخش :"), CxItem), row, 0);
    side->addWidget(CxItem, row++, 1);
    side->addWidget(buddyLabel(QStringLiteral("&سازنده :"), cxSazande), row, 0);
    side->addWidget(cxSazande, row++, 1);
    // All four pairs are made whatever the business kind, and the surplus ones are hidden below.
    // SB_DelClick can thus walk the whole array without testing for null.
    for (int i = 0; i < 4; ++i) {
        LProp[i] = new QLabel(this);
        LProp[i]->setObjectName(QStringLiteral("LProp%1").arg(i + 1));
        // The temporary byte array lives until the end of this statement, and combo copies the
        // name into a QString, so the pointer is not used after it.
        CoProp[i] = combo(QStringLiteral("CoProp%1").arg(i + 1).toLatin1().constData());
        side->addWidget(LProp[i], row, 0);
        side->addWidget(CoProp[i], row++, 1);
    }
    ED_Mojodi = edit("ED_Mojodi", Qt::LeftToRight);
    ED_Mojodi->setText(QStringLiteral("0"));
    side->addWidget(ED_Mojodi, row++, 0, 1, 2);
    auto cmp = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Checkable but in no exclusive group: a second click releases the pressed button, which
        // gives "no comparison". An exclusive group would not allow that.
        b->setCheckable(true);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b] { pickCompare(b); });
        return b;
    };
    RZ_B = cmp("RZ_B", QStringLiteral("بــزرگتر از ( > )"));
    Rz_E = cmp("Rz_E", QStringLiteral("مــساوي ( = )"));
    Rz_S = cmp("Rz_S", QStringLiteral("كوچكتر از ( < )"));
    for (QPushButton* b : {RZ_B, Rz_E, Rz_S})
        side->addWidget(b, row++, 0, 1, 2);
    // The ids are the indexes into RzCompared. Exactly one choice is held, the first to begin
    // with.
    m_compared = new QButtonGroup(this);
    const QString comparedCaptions[3] = {QStringLiteral("&موجودي كالا"), QStringLiteral("في &خريد"),
                                         QStringLiteral("في &فروش")};
    for (int i = 0; i < 3; ++i) {
        RzCompared[i] = new QRadioButton(comparedCaptions[i], this);
        RzCompared[i]->setObjectName(QStringLiteral("RzRadioGroup1_%1").arg(i));
        m_compared->addButton(RzCompared[i], i);
        side->addWidget(RzCompared[i], row++, 0, 1, 2);
    }
    RzCompared[0]->setChecked(true);
    SB_Filter = new QPushButton(QStringLiteral("فيلتر"), this);
    SB_Filter->setObjectName(QStringLiteral("SB_Filter"));
    SB_Filter->setToolTip(QStringLiteral("فيلتر گذاري = F6"));
    SB_Del = new QPushButton(QStringLiteral("حذف فيلتر"), this);
    SB_Del->setObjectName(QStringLiteral("SB_Del"));
    SB_Del->setToolTip(QStringLiteral("حذف فيلتر = F5"));
    for (QPushButton* b : {SB_Filter, SB_Del}) {
        b->setAutoDefault(false);
        side->addWidget(b, row++, 0, 1, 2);
    }
    side->setRowStretch(row, 1);
    lay->addWidget(RzSizePanel1, 1);

    // Creation: the side lists when the edition has the panel, the property boxes by kind.
    m_sideAllowed = app::FeatureLevel != 0;
    // Must be known before fillSideLists, which queries just this many property tables.
    m_propertyBoxes = windowProperties(app::Installation.BusinessKind);
    for (int i = 0; i < 4; ++i) {
        LProp[i]->setText(propCaption(i + 1));
        LProp[i]->setVisible(i < m_propertyBoxes);
        CoProp[i]->setVisible(i < m_propertyBoxes);
    }
    // Without an open connection the combo boxes stay wholly empty, without even the blank row.
    // Their current data is then invalid and SideFilter reads it as no choice.
    if (m_sideAllowed && m_conn.isOpen())
        fillSideLists();
    RzSizePanel1->setVisible(false);

    // textEdited comes from typing and not from setText, so filling the search boxes by code does
    // not move the row; Prefill calls positionOn itself for that reason.
    connect(Edit1, &QLineEdit::textEdited, this,
            [this](const QString& t) { positionOn(QStringLiteral("K_Name1"), t); });
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString& t) { qCInfo(lcGoodsSearch).noquote() << "name box:" << t; });
    connect(Edit2, &QLineEdit::textEdited, this,
            [this](const QString& t) { positionOn(QStringLiteral("K_UserCode"), t); });
    // textChanged also comes from setText and clear, so the filter boxes act the same whether the
    // text is typed, prefilled or removed with Delete.
    connect(Ed_Filter, &QLineEdit::textChanged, this, &TFSearchKala::applyWordFilter);
    connect(ED_CodeFilter, &QLineEdit::textChanged, this, &TFSearchKala::applyCodeFilter);
    // activated is sent on the user's choice and not on setCurrentIndex, so resetting the box in
    // SB_DelClick does not run groupChosen or move the focus.
    connect(CxGroup, &QComboBox::activated, this, &TFSearchKala::groupChosen);
    connect(SB_Filter, &QPushButton::clicked, this, &TFSearchKala::SB_FilterClick);
    connect(SB_Del, &QPushButton::clicked, this, &TFSearchKala::SB_DelClick);
    connect(dxButton4, &QPushButton::clicked, this, &TFSearchKala::SelectClick);
    connect(dxButton3, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(G_Factor, &tavrik::ui::GridView::rowActivated, this, &TFSearchKala::SelectClick);
    connect(G_Factor, &QAbstractItemView::doubleClicked, this, &TFSearchKala::SelectClick);
}

// The layout is restored in buildModel, so call this before SetLookup for the folder to have an
// effect on the list being opened.
void TFSearchKala::SetLayoutFolder(const QString& folder)
{
    m_layouts = tavrik::ui::GridLayoutStore(folder);
}

// The query must give the code in its first column and the caption in its second. An error is
// shown to the user and not thrown on; the box then holds the blank row and whatever was read
// before the failure.
void TFSearchKala::fillCombo(QComboBox* box, const QString& sql,
                             std::vector<std::pair<QString, db::Value>> params)
{
    box->clear();
    // The blank row at index 0 carries an invalid value and stands for "no choice". SB_DelClick
    // returns to it by index, so it must stay first.
    box->addItem(QString(), QVariant());
    try {
        db::Query q(m_conn, sql);
        for (const auto& [name, value] : params)
            q.bind(name, value);
        q.exec();
        while (q.next())
            box->addItem(q.at(1).toString(), q.at(0).variant());
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
}

void TFSearchKala::fillSideLists()
{
    fillCombo(CxGroup, QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 1 "
                                      "ORDER BY GI_Code"));
    fillCombo(cxSazande, QStringLiteral("SELECT M_Code, SZ_Name FROM Sazandeh ORDER BY M_Code"));
    static const char* const props[] = {
        "SELECT KPr1_ID, KPr_Name FROM Kala_Prop1 ORDER BY KPr_Name",
        "SELECT KPr2_ID, KPr_Name FROM Kala_Prop2 ORDER BY KPr_Name",
        "SELECT KPr3_ID, KPr_Name FROM Kala_Prop3 ORDER BY KPr_Name",
        "SELECT KPr4_ID, KPr_Name FROM Kala_Prop4 ORDER BY KPr_Name"};
    // Index i goes with table number i + 1; with two boxes only Kala_Prop1 and Kala_Prop2 are
    // read.
    for (int i = 0; i < m_propertyBoxes; ++i)
        fillCombo(CoProp[i], QString::fromLatin1(props[i]));
}

// Refills the section box for the chosen group. The blank group empties and disables it, so that a
// section left from an earlier group cannot reach SideFilter, and the focus skips on to the maker.
void TFSearchKala::groupChosen()
{
    const QString group = CxGroup->currentData().toString();
    if (group.isEmpty()) {
        CxItem->clear();
        CxItem->setEnabled(false);
        cxSazande->setFocus();
        return;
    }
    // Sections are the level 2 rows whose GI_PCode is the chosen level 1 row's code.
    fillCombo(CxItem,
              QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 2 AND "
                             "GI_PCode = :G ORDER BY GI_Code"),
              {{QStringLiteral("G"), group}});
    CxItem->setEnabled(true);
    CxItem->setFocus();
}

// Factor_Kind must be set before this call, because buildModel chooses the columns by it. The one
// code given serves as A_Code, S_Code and D_Code alike; which of them counts depends on the
// lookup.
void TFSearchKala::SetLookup(KalaLookup which, const QString& A_Code,
                             std::optional<QStringList> visibleGoods)
{
    KalaLookupRequest r;
    m_warehouse = A_Code;
    r.A_Code = A_Code;
    r.S_Code = A_Code;
    r.D_Code = A_Code;
    r.visibleGoods = std::move(visibleGoods);
    try {
        m_lookup = BuildKalaLookup(
            which, ReadKalaLookupSettings(m_conn, app::Installation.BusinessKind), r);
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
        // With no lookup buildModel returns at once, so the error leaves the grid as it was
        // instead of querying with half-made settings.
        m_lookup.reset();
    }
    buildModel();
}

// Turns the lookup into a grid source, replaces the model and puts the current row on the first
// name. Each call starts again with no side condition and no typed filter.
void TFSearchKala::buildModel()
{
    if (!m_lookup)
        return;
    const KalaLookupQuery& q = *m_lookup;
    const app::TAccess& a = app::UserAccess;
    // Both columns are shown unless a right below takes one away. FK_FO has no case of its own and
    // so sees both; FK_Retail can lose the stock but not the price.
    bool stock = true, salePrice = true;
    switch (Factor_Kind) {
    case F_kind::FK_KH:
        salePrice = a.User_CanSeePriceFo_InKH;
        stock = a.User_CanSeeKalaMojodi_InKH;
        break;
    case F_kind::FK_BFO:
        salePrice = a.User_CanSeePriceFo_InBFO;
        stock = a.User_CanSeeKalaMojodi_InBFO;
        break;
    case F_kind::FK_BKH:
        salePrice = a.User_CanSeePriceFo_InBKH;
        stock = a.User_CanSeeKalaMojodi_InBKH;
        break;
    case F_kind::FK_Retail:
        stock = app::CashierCapability[4];
        break;
    default:
        break;
    }

    GridSource s;
    s.from = q.source.from;
    // The condition is appended with a bare AND, so the lookup's own where must not be empty.
    // Dropping null names here is also what lets the name column be declared not null further
    // down.
    s.where = q.source.where + db::SqlFragment(" AND K.K_Name1 IS NOT NULL");
    // The list is of one warehouse: without one there is nothing to pick.
    if (q.which != KalaLookup::MsqTransKala && q.column(QStringLiteral("A_Code")) >= 0 &&
        m_warehouse.isEmpty())
        s.where = s.where + db::SqlFragment(" AND 1 = 0");
    s.key = q.source.key;
    s.params = q.source.params;
    s.searchIndex = q.source.searchIndex;
    if (q.column(QStringLiteral("Ctrl")) >= 0)
        s.columns.push_back(
            from(q, QStringLiteral("Ctrl"), "Ctrl", QStringLiteral("کنترل"), false));
    // A column the user has no right to is left out of the source, not just hidden, so there is no
    // hidden column to turn on again.
    if (salePrice)
        s.columns.push_back(from(q, KalaPriceColumn(q, app::PosPriceField), "L_P_Omdeh",
                                 QStringLiteral("آخرين في خرده")));
    // Lookups name their stock column differently. Either way the grid's column is called Mojodi,
    // so the rest of the window needs one name.
    const QString stockColumn = q.column(QStringLiteral("Mojodi")) >= 0
                                    ? QStringLiteral("Mojodi")
                                    : QStringLiteral("S_Mojodi");
    if (stock)
        s.columns.push_back(from(q, stockColumn, "Mojodi", QStringLiteral("موجودي انبار")));
    static const char* const propNames[] = {"KPr_Name1", "KPr_Name2", "KPr_Name3", "KPr_Name4"};
    // Counts down so that property 1 stands next to the name: with two boxes the order is
    // KPr_Name2, KPr_Name1, K_Name1.
    for (int n = m_propertyBoxes; n >= 1; --n)
        if (q.column(QString::fromLatin1(propNames[n - 1])) >= 0)
            s.columns.push_back(
                from(q, QString::fromLatin1(propNames[n - 1]), propNames[n - 1], propCaption(n)));
    GridColumn name =
        from(q, QStringLiteral("K_Name1"), "K_Name1", QStringLiteral("Ctrl+2    نام کالا"));
    name.searchable = true;
    // The null test in the where clause is on K.K_Name1 itself, so the promise holds just when the
    // column is exactly that expression. positionOn relies on it for its quick search.
    name.notNull = name.expr.text() == u"K.K_Name1";
    name.width = 300;
    s.columns.push_back(name);
    s.columns.push_back(
        from(q, QStringLiteral("K_UserCode"), "K_UserCode", QStringLiteral("Ctrl+1    كد كالا")));
    s.columns.push_back(
        from(q, QStringLiteral("K_Code"), "K_Code", QStringLiteral("کد کالا"), false));
    if (q.column(QStringLiteral("A_Code")) >= 0)
        s.columns.push_back(
            from(q, QStringLiteral("A_Code"), "A_Code", QStringLiteral("کد انبار"), false));
    // With a computed name the search index is dropped together with the not-null promise.
    if (!name.notNull)
        s.searchIndex = db::SqlFragment();

    // The old model is kept until the end. For kinds that list rows the grid has by then moved to
    // the new one and no longer points at what is deleted.
    auto* old = m_model;
    m_model = new tavrik::ui::PagedTableModel(m_conn, std::move(s), this);
    // These flags and conditions describe what is set on the model, and the new model has none of
    // it yet.
    m_wordFilterOn = m_codeFilterOn = false;
    m_side = m_codeNarrowing = KalaCondition();
    try {
        // Ascending name order is what allows the indexed search in positionOn.
        m_model->setSort(gridColumn(QStringLiteral("K_Name1")), Qt::AscendingOrder);
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    if (listsRows(Factor_Kind))
        G_Factor->setGridModel(m_model);
    // The layout is stored under the window's and the grid's names joined, here
    // FSearchKalaG_Factor. Renaming the window would lose the users' saved layouts.
    G_Factor->setLayoutStorage(&m_layouts, objectName() + u"G_Factor");
    G_Factor->restoreLayout();
    if (m_model->rowCount() > 0)
        G_Factor->setCurrentIndex(m_model->index(0, gridColumn(QStringLiteral("K_Name1"))));
    delete old;
}

// Gives -1 while there is no model; callers that may run then must test for it.
int TFSearchKala::gridColumn(const QString& name) const
{
    return m_model ? m_model->source().columnIndex(name) : -1;
}

// Reads the current row by column name from the model, so hidden columns such as K_Code work too.
// With no model, no such column or no current row it gives an invalid value, which turns into an
// empty string.
QVariant TFSearchKala::currentValue(const QString& column) const
{
    if (!m_model)
        return {};
    const int c = gridColumn(column);
    const QModelIndex i = G_Factor->currentIndex();
    if (c < 0 || !i.isValid() || i.row() >= m_model->rowCount())
        return {};
    return m_model->rawValue(i.row(), c);
}

// Moves the current row to the first one whose column begins with the text, leaving the rows shown
// as they are. It has two ways: direct queries when the list is in ascending order of a not-null
// column, otherwise the grid's own locate.
void TFSearchKala::positionOn(const QString& column, const QString& text)
{
    const int c = gridColumn(column);
    if (c < 0 || text.isEmpty())
        return;
    // In name order the first name not below the text is found through the name's index, for
    // each spelling the text may be stored in (Persian or Arabic letters, digits of any
    // script); the earliest that begins with its spelling as typed is the row. None: no move.
    const auto& q = m_model->query();
    if (q.sortColumn() == c && !q.descending() && m_model->source().columns[size_t(c)].notNull) {
        try {
            std::optional<std::pair<QString, qint64>> best;
            for (const QString& spelling : tavrik::ui::text::spellings(text)) {
                const auto st = q.locate(c, spelling, Match::GreaterOrEqual);
                if (!st)
                    continue;
                db::Query find(m_conn, st->sql);
                for (const auto& [name, value] : st->params)
                    find.bind(name, value);
                if (!find.first())
                    continue;
                // Column 0 of the located row is its key and column 1 the value compared.
                const QString found = find.at(1).toString();
                // The query gives the first value not below the spelling. For "ab" a found "abc"
                // is taken; a found "ac" means no name begins with "ab", since that one would have
                // sorted earlier. Among several spellings the lowest match wins.
                if (found.startsWith(spelling) && (!best || found < best->first))
                    best = std::make_pair(found, qint64(find.at(0).toInt64()));
            }
            if (best)
                G_Factor->setCurrentKey(best->second);
        } catch (const db::DbError& e) {
            ShowInfoMessage(e.message());
        }
        // Also leaves when nothing matched: the indexed search has settled it, so the grid's
        // locate is not tried after it.
        return;
    }
    G_Factor->locate(c, text, Match::StartsWith);
}

// Plus and minus count as separators between words: "a+b -c" becomes "a b c" before it goes to the
// grid's search. Text made of nothing but separators ends up empty and sets no filter.
void TFSearchKala::applyWordFilter()
{
    if (!m_model)
        return;
    QString t = Ed_Filter->text().trimmed();
    t.replace(u'+', u' ').replace(u'-', u' ');
    t = t.simplified();
    // One typed filter at a time: the last box changed sets it.
    if (m_codeFilterOn && !t.isEmpty()) {
        m_model->setColumnFilter(gridColumn(QStringLiteral("K_UserCode")), Match::Contains, {});
        m_codeFilterOn = false;
    }
    G_Factor->setSearch(t);
    m_wordFilterOn = !t.isEmpty();
}

void TFSearchKala::applyCodeFilter()
{
    if (!m_model)
        return;
    const QString t = ED_CodeFilter->text().trimmed();
    if (m_wordFilterOn && !t.isEmpty()) {
        G_Factor->setSearch(QString());
        m_wordFilterOn = false;
    }
    try {
        KalaCondition narrowing = codeNarrowing(t);
        // Skipped when there was no narrowing and there is none now, which spares setting an
        // unchanged condition on each key. When the old one is no longer empty but the new one is,
        // it must run to lift the old.
        if (!narrowing.empty() || !m_codeNarrowing.empty()) {
            m_codeNarrowing = std::move(narrowing);
            applyConditions();
        }
        // Always set, narrowed or not, because the narrowing just cuts down the rows this test has
        // to look at.
        m_model->setColumnFilter(gridColumn(QStringLiteral("K_UserCode")), Match::Contains, t);
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    m_codeFilterOn = !t.isEmpty();
}

// Looks the typed text up in the code index and gives a condition on the matching rowids. An empty
// result means "do not narrow" and not "no rows". MATCH and rowid are SQLite's, so a PostgreSQL
// connection gets the empty result.
KalaCondition TFSearchKala::codeNarrowing(const QString& typed) const
{
    // Worth it only when few goods hold the text: a common one fills a page from the list's
    // own order sooner. The filter's LIKE still decides which rows stay.
    constexpr qint64 kNarrowedRows = 2000;
    KalaCondition c;
    if (!m_lookup || !m_conn.isOpen() || m_conn.isPostgreSQL() || m_lookup->codeColumn.isEmpty() ||
        typed.isEmpty())
        return c;
    const QStringList spellings = tavrik::ui::text::spellings(typed);
    QStringList phrases;
    for (const QString& sp : spellings) {
        // One short spelling gives up the whole narrowing. Leaving out just that spelling would
        // lose rows which the filter itself accepts.
        if (sp.size() < 3)
            return c;
        // Quoted as a phrase, so that signs in a code are not read as query operators. Inner
        // quotes are doubled: 12"5 becomes "12""5".
        phrases << u'"' + QString(sp).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    const QString match =
        m_lookup->codeColumn + QStringLiteral(" : (") + phrases.join(QStringLiteral(" OR ")) + u')';
    // The inner LIMIT stops the count at 2001 rows, so a common text costs no more than that. A
    // count of 2000 is still narrowed; 2001 means too many.
    db::Query count(m_conn, QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM "
                                           "IX_KalaId_Codes WHERE IX_KalaId_Codes MATCH :M "
                                           "LIMIT :L)"));
    count.bind(QStringLiteral("M"), match).bind(QStringLiteral("L"), kNarrowedRows + 1);
    if (!count.first() || count.at(0).toInt64() > kNarrowedRows)
        return c;
    c.sql = "K.rowid IN (SELECT rowid FROM IX_KalaId_Codes WHERE IX_KalaId_Codes MATCH :gCodes)";
    // The name gCodes joins the parameters of the list and of the side panel in one statement, so
    // none of them may use it.
    c.params.emplace_back(QStringLiteral("gCodes"), match);
    return c;
}

// Sets the side panel's condition and the code narrowing together, as "side AND codes" or
// whichever one is present. No brackets are added, so each part must hold together under AND by
// itself. It needs a model and lets a DbError through; the callers see to both.
void TFSearchKala::applyConditions()
{
    KalaCondition all = m_side;
    if (!m_codeNarrowing.empty()) {
        all.sql = all.empty() ? m_codeNarrowing.sql
                              : all.sql + db::SqlFragment(" AND ") + m_codeNarrowing.sql;
        for (const auto& p : m_codeNarrowing.params)
            all.params.push_back(p);
    }
    m_model->setCondition(all.sql, std::move(all.params));
}

// Call it after SetLookup, since there is no row to move to and nothing to filter before. The
// filter boxes need no further call, as setText already starts their filter through textChanged.
void TFSearchKala::Prefill(SearchBox box, const QString& text)
{
    switch (box) {
    case SearchBox::Name:
        Edit1->setText(text);
        positionOn(QStringLiteral("K_Name1"), text);
        break;
    case SearchBox::Code:
        Edit2->setText(text);
        positionOn(QStringLiteral("K_UserCode"), text);
        break;
    case SearchBox::WordFilter:
        Ed_Filter->setText(text);
        break;
    case SearchBox::CodeFilter:
        ED_CodeFilter->setText(text);
        break;
    }
}

// Sorts ascending and goes to the first row, because the row that was current may now be anywhere
// in the list.
void TFSearchKala::sortBy(const QString& column)
{
    if (!m_model)
        return;
    try {
        m_model->setSort(gridColumn(column), Qt::AscendingOrder);
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    if (m_model->rowCount() > 0)
        G_Factor->setCurrentIndex(m_model->index(0, gridColumn(QStringLiteral("K_Name1"))));
}

// Reads the panel as it stands without checking it. Blank choices become empty text or an unset
// property, and no pressed compare button becomes KalaCompare::None.
KalaSideFilter TFSearchKala::SideFilter() const
{
    KalaSideFilter f;
    f.group = CxGroup->currentData().toString();
    if (CxItem->isEnabled())
        f.section = CxItem->currentData().toString();
    f.maker = cxSazande->currentData().toString();
    f.compare = RZ_B->isChecked()   ? KalaCompare::Greater
                : Rz_E->isChecked() ? KalaCompare::Equal
                : Rz_S->isChecked() ? KalaCompare::Less
                                    : KalaCompare::None;
    // Some kinds fix what is compared, whatever the radio buttons say; the rest follow the
    // buttons, with stock when neither price is chosen.
    switch (Factor_Kind) {
    case F_kind::FK_TransKala:
        f.compared = KalaCompared::SourceStock;
        break;
    case F_kind::Rep_KalaList:
    case F_kind::FK_ManuFact:
        f.compared = KalaCompared::AllStock;
        break;
    default:
        f.compared = RzCompared[1]->isChecked()   ? KalaCompared::PurchasePrice
                     : RzCompared[2]->isChecked() ? KalaCompared::SalePrice
                                                  : KalaCompared::Stock;
    }
    // Kept as typed; BuildKalaSideCondition refuses a bad number and SB_FilterClick reports it.
    f.number = ED_Mojodi->text();
    for (int i = 0; i < m_propertyBoxes; ++i)
        if (const QVariant v = CoProp[i]->currentData(); v.isValid() && !v.isNull())
            f.property[i] = v.toLongLong();
    return f;
}

void TFSearchKala::SB_FilterClick()
{
    if (!m_model || Factor_Kind == F_kind::FK_Trans_MC || Factor_Kind == F_kind::FK_Award)
        return;
    // Built apart from m_side, so that a bad number leaves the condition now in force untouched.
    KalaCondition c;
    if (!BuildKalaSideCondition(SideFilter(), c)) {
        ShowInfoMessage(SearchKalaTexts::BadNumber);
        ED_Mojodi->setFocus();
        return;
    }
    m_side = std::move(c);
    try {
        applyConditions();
    } catch (const db::DbError& e) {
        ShowInfoMessage(e.message());
    }
    G_Factor->setFocus();
    if (m_model->rowCount() > 0)
        G_Factor->setCurrentIndex(m_model->index(0, gridColumn(QStringLiteral("K_Name1"))));
}

// Takes back the panel's choices but not the typed filters: a code narrowing in force is set again
// by applyConditions. The radio choice stays as well.
void TFSearchKala::SB_DelClick()
{
    CxGroup->setCurrentIndex(0);
    // Done here because setCurrentIndex does not send activated, so groupChosen does not run to
    // empty the section box.
    CxItem->clear();
    CxItem->setEnabled(false);
    cxSazande->setCurrentIndex(0);
    // Includes the hidden boxes; on a box without items index 0 changes nothing.
    for (QComboBox* p : CoProp)
        p->setCurrentIndex(0);
    ED_Mojodi->setText(QStringLiteral("0"));
    for (QPushButton* b : {RZ_B, Rz_E, Rz_S})
        b->setChecked(false);
    m_side = KalaCondition();
    if (m_model) {
        try {
            applyConditions();
        } catch (const db::DbError& e) {
            ShowInfoMessage(e.message());
        }
    }
    G_Factor->setFocus();
}

// Releases the other two and leaves b alone, so a click that released b ends with none pressed.
// setChecked does not send clicked, hence no recursion.
void TFSearchKala::pickCompare(QPushButton* b)
{
    for (QPushButton* o : {RZ_B, Rz_E, Rz_S})
        if (o != b)
            o->setChecked(false);
}

// The codes are stored before done, so they are ready when exec returns. SelectedA_Code stays
// empty for a list without an A_Code column. With no current goods the user is told and the window
// closes as cancelled.
void TFSearchKala::SelectClick()
{
    const QString code = currentValue(QStringLiteral("K_Code")).toString();
    if (!code.isEmpty()) {
        SelectedK_Code = code;
        SelectedA_Code = currentValue(QStringLiteral("A_Code")).toString();
        done(mrOk);
        return;
    }
    ShowInfoMessage(SearchKalaTexts::NothingToPick);
    done(mrCancel);
}

void TFSearchKala::openSidePanel(QWidget* focus, bool dropDown)
{
    // Shown before the focus and the popup, as a combo box in a hidden panel has nowhere to open
    // its list.
    RzSizePanel1->setVisible(true);
    focus->setFocus();
    // For a widget that is no combo box, such as ED_Mojodi, dropDown has no effect.
    if (auto* c = qobject_cast<QComboBox*>(focus); c && dropDown && isVisible())
        c->showPopup();
}

void TFSearchKala::caretAfterText(QLineEdit* box)
{
    // A dialog being shown hands its focus widget a Tab focus event after showEvent, and a line
    // edit selects its whole text on one: the letter typed before the window opened would be
    // replaced by the next key. The caret is put after the text again once that has passed.
    box->end(false);
    // The box is the timer's context, so the call is dropped if the window is gone before it
    // comes.
    QTimer::singleShot(0, box, [box] {
        box->deselect();
        box->end(false);
    });
}

// Sets up the start state on the first showing only; a window hidden and shown again keeps its
// panel and focus. Factor_Kind must have its final value by now.
void TFSearchKala::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    RzSizePanel1->setVisible(false);
    // The price and purchase comparisons are for the invoice kinds only.
    const bool invoice = Factor_Kind == F_kind::FK_FO || Factor_Kind == F_kind::FK_KH ||
                         Factor_Kind == F_kind::FK_BFO || Factor_Kind == F_kind::FK_BKH;
    RzCompared[1]->setEnabled(invoice);
    RzCompared[2]->setEnabled(invoice);
    // A price choice that has just been disabled must not stay checked, since SideFilter reads the
    // buttons without asking whether they are enabled.
    if (!invoice)
        RzCompared[0]->setChecked(true);
    // The focus for when the option below leads nowhere, for instance option 0 without the side
    // panel.
    dxButton3->setFocus();
    switch (app::Opt.KindOfSearchKala) {
    case 0:
        if (m_sideAllowed)
            openSidePanel(CxGroup, true);
        break;
    case 1:
        Edit1->setFocus();
        caretAfterText(Edit1);
        sortBy(QStringLiteral("K_Name1"));
        break;
    case 2:
        Edit2->setFocus();
        sortBy(QStringLiteral("K_Code"));
        break;
    case 3:
        Ed_Filter->setFocus();
        caretAfterText(Ed_Filter);
        break;
    default:
        break;
    }
}

// Handles the shortcuts that work from anywhere in the window and returns true when the key is
// used up. F5, F6 and Ctrl+F are used up even without the side panel; the panel's Alt keys are
// then passed on.
bool TFSearchKala::windowKey(QKeyEvent* e)
{
    // Just these three modifiers count; others, such as the keypad's, are masked out so that
    // Ctrl+1 works from the keypad too.
    const Qt::KeyboardModifiers m =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = e->key();
    // Closed here with mrCancel, before QDialog's own handling of Escape can set its result.
    if (key == Qt::Key_Escape && m == Qt::NoModifier) {
        done(mrCancel);
        return true;
    }
    if (m == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_F5:
            if (m_sideAllowed)
                SB_DelClick();
            return true;
        case Qt::Key_F6:
            if (m_sideAllowed)
                SB_FilterClick();
            return true;
        case Qt::Key_F7:
            Ed_Filter->setFocus();
            Ed_Filter->selectAll();
            return true;
        case Qt::Key_F8:
            Edit1->setFocus();
            Edit1->selectAll();
            return true;
        default:
            break;
        }
    }
    if (m == Qt::ControlModifier) {
        if (key == Qt::Key_1) {
            sortBy(QStringLiteral("K_Code"));
            return true;
        }
        if (key == Qt::Key_2) {
            sortBy(QStringLiteral("K_Name1"));
            return true;
        }
        if (key == Qt::Key_F) {
            if (m_sideAllowed)
                RzSizePanel1->setVisible(!RzSizePanel1->isVisible());
            return true;
        }
    }
    if (m == Qt::AltModifier) {
        // Goes to the code box of the row the user is in: from Edit1 to Edit2, from elsewhere to
        // ED_CodeFilter. It stands before the panel test because these boxes are there in any
        // edition.
        if (key == Qt::Key_Semicolon) {
            (focusWidget() == Edit1 ? Edit2 : ED_CodeFilter)->setFocus();
            return true;
        }
        if (!m_sideAllowed)
            return false;
        // The captions' mnemonics are Persian letters. These are the keys that carry them on a
        // Persian keyboard, for use while the layout is Latin: apostrophe for the group, S for the
        // maker, F for the section.
        switch (key) {
        case Qt::Key_Apostrophe:
            openSidePanel(CxGroup, true);
            return true;
        case Qt::Key_S:
            openSidePanel(cxSazande, true);
            return true;
        case Qt::Key_L:
            openSidePanel(ED_Mojodi, false);
            return true;
        case Qt::Key_F:
            openSidePanel(CxItem->isEnabled() && CxGroup->currentIndex() > 0 ? CxItem : CxGroup,
                          true);
            return true;
        case Qt::Key_Period:
        case Qt::Key_Comma:
        case Qt::Key_Equal: {
            QPushButton* b = key == Qt::Key_Period ? Rz_S : key == Qt::Key_Comma ? RZ_B : Rz_E;
            // setChecked does not send clicked, so pickCompare is called by hand. Unlike a click,
            // the key always presses the button and never releases it.
            b->setChecked(true);
            pickCompare(b);
            openSidePanel(ED_Mojodi, false);
            return true;
        }
        default:
            break;
        }
    }
    return false;
}

// Moves between the boxes, judged by which widget the key was meant for. Enter in the panel leads
// from group to section (if enabled), maker and number, and there applies the filter. Widgets
// without a case here, the grid among them, keep their own keys.
bool TFSearchKala::boxKey(QObject* watched, QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Returns true so that a branch can move the focus and report the key as used in one
    // statement.
    auto toGrid = [this] {
        G_Factor->setFocus();
        return true;
    };
    if (watched == Edit1) {
        if (key == Qt::Key_Down) {
            Edit2->setFocus();
            return true;
        }
        if (enter)
            return toGrid();
    } else if (watched == Edit2) {
        if (enter || key == Qt::Key_Down)
            return toGrid();
        if (key == Qt::Key_Up) {
            Edit1->setFocus();
            return true;
        }
    } else if (watched == Ed_Filter) {
        if (enter)
            return toGrid();
        if (key == Qt::Key_Down) {
            ED_CodeFilter->setFocus();
            return true;
        }
        // Delete empties the whole box instead of one character, and textChanged then passes the
        // empty text on to the filter.
        if (key == Qt::Key_Delete) {
            Ed_Filter->clear();
            return true;
        }
    } else if (watched == ED_CodeFilter) {
        if (enter || key == Qt::Key_Down)
            return toGrid();
        if (key == Qt::Key_Up) {
            Ed_Filter->setFocus();
            return true;
        }
        if (key == Qt::Key_Delete) {
            ED_CodeFilter->clear();
            return true;
        }
    } else if (enter && watched == CxGroup) {
        (CxItem->isEnabled() ? static_cast<QWidget*>(CxItem) : cxSazande)->setFocus();
        return true;
    } else if (enter && watched == CxItem) {
        cxSazande->setFocus();
        return true;
    } else if (enter && watched == cxSazande) {
        ED_Mojodi->setFocus();
        return true;
    } else if (enter && watched == ED_Mojodi) {
        SB_FilterClick();
        return true;
    }
    return false;
}

bool TFSearchKala::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The order matters: the window's shortcuts come before the box's keys. A key used by
        // either stops here and never reaches the widget.
        if (windowKey(k) || boxKey(watched, k))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Catches the shortcuts from widgets without the event filter, such as the radio and compare
// buttons. A key that windowKey already declined in eventFilter may come by again and is declined
// again.
void TFSearchKala::keyPressEvent(QKeyEvent* e)
{
    if (windowKey(e))
        return;
    QDialog::keyPressEvent(e);
}

// Tells a caller which box to prefill so that it agrees with the one showEvent gives the focus.
// Option 0 opens the side panel and has no box of its own, so it falls to the word filter like
// option 3.
SearchBox SearchBoxOfOption(int kindOfSearchKala)
{
    switch (kindOfSearchKala) {
    case 2:
        return SearchBox::Code;
    case 1:
        return SearchBox::Name;
    default:
        return SearchBox::WordFilter;
    }
}

// Runs the search modally and gives the picked code, or nothing when the user cancels or there is
// no connection to use. A connection passed in is preferred to that of the company-year module.
std::optional<QString> PickGoods(QWidget* owner, F_kind kind, KalaLookup list,
                                 const QString& A_Code, SearchBox box, const QString& prefill,
                                 db::Connection* connection)
{
    db::Connection* c = connection ? connection : (app::FDM1 ? &app::FDM1->MSConnection1 : nullptr);
    if (!c)
        return std::nullopt;
    TFSearchKala w(owner, *c);
    // The order is fixed: the kind decides the columns that SetLookup builds, and Prefill needs
    // the model SetLookup makes.
    w.Factor_Kind = kind;
    w.SetLookup(list, A_Code);
    if (!prefill.isEmpty())
        w.Prefill(box, prefill);
    if (w.exec() != mrOk || w.SelectedK_Code.isEmpty())
        return std::nullopt;
    return w.SelectedK_Code;
}

} // namespace tavrik::goods::ui
