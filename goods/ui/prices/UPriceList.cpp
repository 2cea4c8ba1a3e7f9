/*
 * Shows the goods price list as a table or as cards, with filters, optional pictures, price
 * editing, the goods kardex and printing. Request gathers the state of the controls;
 * ApplyPriceListFilter turns it into a column source and a fresh PagedTableModel, which the table
 * and, when chosen, the cards display. Pictures are fetched while painting, through a cache shared
 * by both views. Printing calls Request again and builds its own statement, so it follows the
 * controls and not the rows on screen.
 */
#include "goods/ui/prices/UPriceList.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/KalaLookupQueries.h"
#include "goods/ui/prices/PriceWidgets.h"
#include "goods/ui/prices/UEditPrice.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/ReportModel.h"
#include "platform/station/StationValues.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QButtonGroup>
#include <QCache>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// The default level is warning, so the qCInfo lines below stay silent until the logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcPriceList, "tavrik.goods.pricelist", QtWarningMsg)

namespace tavrik::goods::ui {

using tavrik::ui::GridView;
using tavrik::ui::MakeButton;
using tavrik::ui::PagedTableModel;

namespace {

// The goods picture of a row, read by its goods code when the row is painted (a few at a
// time), kept for the rows seen last.
class PictureSource
{
public:
    explicit PictureSource(db::Connection& c) : m_conn(c) {}
    // Returns the cached picture or reads it now. The cache owns the pixmap, so the pointer is
    // good only until a later insert evicts it or clear is called; use it at once and do not keep
    // it.
    const QPixmap* of(const QString& code)
    {
        if (QPixmap* p = m_cache.object(code))
            return p;
        // Goods without a picture, and goods whose read failed, get an empty pixmap that is cached
        // like any other. Without that, every repaint would query the database again for them.
        auto* p = new QPixmap;
        try {
            db::Query q(m_conn, QStringLiteral("SELECT K_Pic FROM Kala_WebProp WHERE K_Code = :K"));
            q.bind(QStringLiteral("K"), code);
            if (q.first())
                p->loadFromData(q.at(0).variant().toByteArray());
        } catch (const db::DbError&) {
            // No picture then.
        }
        m_cache.insert(code, p);
        return p;
    }
    void clear() { m_cache.clear(); }

private:
    db::Connection& m_conn;
    // Each pixmap is inserted at the default cost of 1, so the limit means 200 pictures; the next
    // one pushes out the least recently used.
    QCache<QString, QPixmap> m_cache{200};
};

// Paints the picture column of the table. It ignores the cell's own value and looks the picture up
// by the goods code in m_codeColumn, an index that fits only the model it was made for.
class PictureDelegate : public QStyledItemDelegate
{
public:
    PictureDelegate(QObject* parent, PictureSource& pics, int codeColumn)
        : QStyledItemDelegate(parent), m_pics(pics), m_codeColumn(codeColumn)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // The cast relies on the view showing a PagedTableModel directly; a proxy model in between
        // would break it.
        const auto* m = static_cast<const PagedTableModel*>(i.model());
        const QPixmap* pic = m_pics.of(m->rawValue(i.row(), m_codeColumn).toString());
        if (!pic || pic->isNull())
            return;
        // Two pixels stay free on each side. A cell of 110 by 100 leaves 106 by 96, so a picture
        // of 400 by 200 is drawn at 106 by 53, centred in the cell.
        const QPixmap s =
            pic->scaled(o.rect.size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p->drawPixmap(o.rect.center() - QPoint(s.width() / 2, s.height() / 2), s);
    }

private:
    PictureSource& m_pics;
    int m_codeColumn;
};

// A card per goods: its fields one under another, the picture beside them when shown.
class CardDelegate : public QStyledItemDelegate
{
public:
    CardDelegate(QObject* parent, PictureSource& pics, const bool& pictures)
        : QStyledItemDelegate(parent), m_pics(pics), m_pictures(pictures)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The size depends on the picture switch and not on the row, which the uniform item sizes
        // set on the card view require.
        return {m_pictures ? 420 : 300, m_pictures ? 170 : 160};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const auto* m = static_cast<const PagedTableModel*>(i.model());
        const auto& src = m->source();
        auto text = [&](const char* col) {
            return m->displayText(i.row(), src.columnIndex(QString::fromLatin1(col)));
        };
        // Paired with the restore at the end, so that the pen set here does not carry over to
        // whatever the view paints next.
        p->save();
        p->setPen(QColor(160, 160, 160));
        p->drawRect(o.rect.adjusted(2, 2, -2, -2));
        p->setPen(o.palette.color(QPalette::Text));
        // These nine entries go with the division by 9 below; adding or removing one means
        // changing that number too.
        const std::pair<QString, const char*> lines[] = {
            {QStringLiteral("کد کالا"), "K_Code"},
            {QStringLiteral("کد کاربر"), "K_UserCode"},
            {QStringLiteral("نام "), "K_Name1"},
            {QStringLiteral("موجودی"), "All_Inventory"},
            {QStringLiteral("تعداد در کارتن"), "K_NuInBox"},
            {QStringLiteral("فی خرید"), "L_P_Kharid"},
            {QStringLiteral("قیمت فروش"), "L_P_Forosh"},
            {QStringLiteral("قیمت فروش خرده"), "K_PrRe"},
            {QStringLiteral("ارزش ریالی"), "KArzesh"}};
        QRect r = o.rect.adjusted(8, 6, -8, -6);
        if (m_pictures) {
            const QPixmap* pic = m_pics.of(text("K_Code"));
            // The picture takes a strip 120 pixels wide and the text starts 126 pixels in. A card
            // of 420 pixels has 404 inside its margins, so 278 remain for the text, close to the
            // 284 of a card of 300 without pictures.
            const QRect picRect(r.left(), r.top(), 120, r.height());
            if (pic && !pic->isNull())
                p->drawPixmap(picRect.topLeft(), pic->scaled(picRect.size(), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));
            r.setLeft(r.left() + 126);
        }
        // Integer division: a card 160 high has 148 inside its margins and gives lines of 16
        // pixels; one of 170 has 158 and gives 17.
        const int h = r.height() / 9;
        int y = r.top();
        for (const auto& [label, col] : lines) {
            p->drawText(QRect(r.left(), y, r.width(), h), Qt::AlignRight | Qt::AlignVCenter,
                        label + QStringLiteral(" : ") + text(col));
            y += h;
        }
        p->restore();
    }

private:
    PictureSource& m_pics;
    // A reference, so that switching the pictures on or off reaches the delegate without making a
    // new one.
    const bool& m_pictures;
};

} // namespace

// The picture cache and the picture switch, held together on the heap by the window. The delegates
// keep references into this object, so it must not be replaced while they are in use.
struct PriceListPictures
{
    explicit PriceListPictures(db::Connection& c) : pics(c) {}
    PictureSource pics;
    bool on = false;
};

// Builds the controls, fills the property boxes and connects the signals. The list itself is first
// read in the callback given to PriceWindowReady, after the price mode has been chosen.
TFPriceList::TFPriceList(QWidget* owner, db::Connection& c) : QWidget(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FPriceList"));
    setWindowTitle(PriceTexts::ListCaption);
    setLayoutDirection(Qt::RightToLeft);
    m_pictures = std::make_unique<PriceListPictures>(m_conn);
    const int bk = app::Installation.BusinessKind;
    m_othersOffered = OtherPricesOffered(bk, EditionLevel);

    // Makes a titled box with two radio buttons and hands them back through the references a and
    // b. Radio buttons exclude each other within one parent, so the separate boxes keep the three
    // choices independent.
    auto radios = [&](const QString& title, const char* name, QRadioButton*& a, const QString& ta,
                      const char* na, QRadioButton*& b, const QString& tb, const char* nb) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(QString::fromLatin1(name));
        a = new QRadioButton(ta, g);
        a->setObjectName(QString::fromLatin1(na));
        b = new QRadioButton(tb, g);
        b->setObjectName(QString::fromLatin1(nb));
        auto* l = new QHBoxLayout(g);
        l->addWidget(a);
        l->addWidget(b);
        return g;
    };
    QGroupBox* mode =
        radios(QStringLiteral("نمايش قيمت"), "RgPriceMode", RbLast, QStringLiteral("آخرين قيمت ها"),
               "RbLast", RbList, QStringLiteral("طبق ليست"), "RbList");
    QGroupBox* stock =
        radios(QStringLiteral("موجودی"), "RgStock", RbAllStock, QStringLiteral(" همه کالاها"),
               "RbAllStock", RbNonZero, QStringLiteral("مخالف صفر"), "RbNonZero");
    QGroupBox* shape =
        radios(QStringLiteral(" نمایش کالاها "), "RgShape", RbTable, QStringLiteral("بصورت جدول"),
               "RbTable", RbCards, QStringLiteral("بصورت کارت"), "RbCards");
    // Set before any signal is connected, so these defaults start no query.
    RbAllStock->setChecked(true);
    RbTable->setChecked(true);
    ChPictures = new QCheckBox(QStringLiteral("نمایش تصویر کالا"), this);
    ChPictures->setObjectName(QStringLiteral("ChPictures"));
    EdName = tavrik::ui::MakeTextBox(this, "EdName", 100);
    EdCode = tavrik::ui::MakeTextBox(this, "EdCode", 30);
    Lookups = new GoodsLookups(this, m_conn);
    PanelProps = new QWidget(this);
    PanelProps->setObjectName(QStringLiteral("PanelProps"));
    {
        auto* pl = new QHBoxLayout(PanelProps);
        pl->setContentsMargins(0, 0, 0, 0);
        const QString* captions[] = {&app::KPropCaption1, &app::KPropCaption2, &app::KPropCaption3,
                                     &app::KPropCaption4};
        for (int i = 0; i < 4; ++i) {
            Props[size_t(i)] = new QComboBox(PanelProps);
            Props[size_t(i)]->setObjectName(QStringLiteral("CbProp%1").arg(i + 1));
            // The blank first entry stands for no choice; ClearFilters returns to it by index 0.
            Props[size_t(i)]->addItem(QString(), QString());
            try {
                // The number goes into both the column and the table name: for i = 0 this reads
                // KPr1_ID from Kala_Prop1.
                db::Query q(m_conn, QStringLiteral("SELECT KPr%1_ID, KPr_Name FROM Kala_Prop%1 "
                                                   "ORDER BY KPr_Name")
                                        .arg(i + 1));
                q.exec();
                while (q.next())
                    Props[size_t(i)]->addItem(q.at(1).toString(), q.at(0).toString());
            } catch (const db::DbError&) {
                // A list that cannot be read offers nothing to filter by.
            }
            auto* label = new QLabel(*captions[i], PanelProps);
            pl->addWidget(label);
            pl->addWidget(Props[size_t(i)]);
            // Business kind 3 shows the first two boxes, kinds 4 and 5 only the first, and other
            // kinds all four. The first box is therefore not hidden here for any kind, which the
            // Enter key handling counts on.
            const bool shown = !(bk == 3 && i >= 2) && !((bk == 4 || bk == 5) && i >= 1);
            label->setVisible(shown);
            Props[size_t(i)]->setVisible(shown);
        }
    }
    // The panel as a whole appears for kinds 2 to 7 and from 12 upwards.
    PanelProps->setVisible(!(bk < 2 || (bk >= 8 && bk <= 11)));
    BtnFilter = MakeButton(this, "BtnFilter", QStringLiteral("فيلتر گذاري = F6"));
    BtnCompute = MakeButton(this, "BtnCompute", QStringLiteral("محاسبه مقادیر  F5"));
    BtnClear = MakeButton(this, "BtnClear", QStringLiteral("حذف فيلتر = Delete"));
    BtnEditPrice = MakeButton(this, "BtnEditPrice", QStringLiteral(" F4 = اصلاح قيمت کالا"), {}, {},
                              tavrik::ui::ButtonKeys::NoFocus);
    BtnPrint = MakeButton(this, "BtnPrint", QStringLiteral("چاپ گزارش   Ctrl+P"));
    BtnClose = MakeButton(this, "BtnClose", QStringLiteral("بازگشت"), QStringLiteral("Esc"));
    cxGrid1 = new GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    // The key is built from the window's object name, giving FPriceListcxGrid1, so the name must
    // be set earlier. The grid gets a bare pointer, while the window keeps the store.
    cxGrid1->setLayoutStorage(m_layouts.get(), objectName() + QStringLiteral("cxGrid1"));
    Cards = new QListView(this);
    Cards->setObjectName(QStringLiteral("Cards"));
    Cards->setViewMode(QListView::IconMode);
    Cards->setResizeMode(QListView::Adjust);
    Cards->setMovement(QListView::Static);
    Cards->setUniformItemSizes(true);
    Cards->setItemDelegate(new CardDelegate(Cards, m_pictures->pics, m_pictures->on));
    Layouts = new QStackedWidget(this);
    // The order fixes the page numbers: the table is 0 and the cards are 1, as the RbTable handler
    // expects.
    Layouts->addWidget(cxGrid1);
    Layouts->addWidget(Cards);

    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(mode);
    top->addWidget(stock);
    top->addWidget(shape);
    top->addWidget(ChPictures);
    top->addStretch(1);
    lay->addLayout(top);
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("جستجوي نام کالا :"), this), 0, 0);
    filters->addWidget(EdName, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("جستجوي کد کالا :"), this), 0, 2);
    filters->addWidget(EdCode, 0, 3);
    filters->addWidget(BtnFilter, 0, 4);
    filters->addWidget(BtnCompute, 0, 5);
    filters->addWidget(BtnClear, 0, 6);
    QLabel* groupLabel = Lookups->LblGroup;
    QLabel* sectionLabel = Lookups->LblSection;
    QLabel* makerLabel = Lookups->LblMaker;
    filters->addWidget(groupLabel, 1, 0);
    filters->addWidget(Lookups->CbGroup, 1, 1);
    filters->addWidget(sectionLabel, 1, 2);
    filters->addWidget(Lookups->CbSection, 1, 3);
    filters->addWidget(makerLabel, 1, 4);
    filters->addWidget(Lookups->CbMaker, 1, 5);
    lay->addLayout(filters);
    lay->addWidget(PanelProps);
    auto* bar = new QHBoxLayout;
    bar->addWidget(BtnEditPrice);
    bar->addStretch(1);
    lay->addLayout(bar);
    lay->addWidget(Layouts, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnPrint);
    bottom->addWidget(BtnClose);
    lay->addLayout(bottom);
    // The lookup boxes are hidden here and not left out, because Request, ClearFilters and the key
    // handling still use them.
    if (EditionLevel == 0)
        for (QWidget* w :
             std::initializer_list<QWidget*>{groupLabel, sectionLabel, makerLabel, Lookups->CbGroup,
                                             Lookups->CbSection, Lookups->CbMaker})
            w->hide();

    // clicked comes from the user and not from setChecked, so choosing the start mode in code does
    // not run a query of its own.
    connect(RbLast, &QRadioButton::clicked, this, &TFPriceList::BuildPriceListQuery);
    connect(RbList, &QRadioButton::clicked, this, &TFPriceList::BuildPriceListQuery);
    connect(RbAllStock, &QRadioButton::clicked, this, &TFPriceList::ApplyPriceListFilter);
    connect(RbNonZero, &QRadioButton::clicked, this, &TFPriceList::ApplyPriceListFilter);
    connect(ChPictures, &QCheckBox::toggled, this, &TFPriceList::setPictures);
    // Connecting RbTable alone covers both directions, since choosing the cards unchecks it. The
    // card view holds the model only while it is shown; in table mode it has none.
    connect(RbTable, &QRadioButton::toggled, this, [this](bool table) {
        Layouts->setCurrentIndex(table ? 0 : 1);
        Cards->setModel(table ? nullptr : m_model);
    });
    Lookups->useTextBoxes(EdName, EdCode, [this] { ApplyPriceListFilter(); });
    connect(BtnFilter, &QPushButton::clicked, this, &TFPriceList::ApplyPriceListFilter);
    connect(BtnCompute, &QPushButton::clicked, this, &TFPriceList::ApplyPriceListFilter);
    connect(BtnClear, &QPushButton::clicked, this, &TFPriceList::ClearFilters);
    connect(BtnEditPrice, &QPushButton::clicked, this, &TFPriceList::EditPriceClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFPriceList::PrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFPriceList::closeFrame);
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this, &TFPriceList::KardexClick);
    // A mode must be checked before the query is built: both the request and the visibility of the
    // edit button depend on it.
    PriceWindowReady(this, [this] {
        (app::Opt.Fo_DefPriceList == u"LA" ? RbLast : RbList)->setChecked(true);
        BuildPriceListQuery();
        EdName->setFocus();
    });
}

// Defined here because destroying m_pictures needs the full definition of PriceListPictures, which
// this file gives.
TFPriceList::~TFPriceList() = default;

// Collects the mode, the pictures option and the filters as the controls stand now. It changes
// nothing, and both the list and the printout start from it.
PriceListRequest TFPriceList::Request() const
{
    PriceListRequest r;
    r.mode = RbLast->isChecked() ? PriceMode::Last : PriceMode::List;
    r.pictures = ChPictures->isChecked();
    r.filter = Lookups->filter();
    GoodsFilter& f = r.filter;
    // isVisibleTo asks whether the panel would show along with the window, so the answer is right
    // even before the window itself is on screen. A panel hidden for this business kind adds no
    // property filter.
    if (PanelProps->isVisibleTo(this))
        for (int i = 0; i < 4; ++i)
            f.props[size_t(i)] = Props[size_t(i)]->currentData().toString();
    f.nonZeroStock = RbNonZero->isChecked();
    return r;
}

int TFPriceList::RowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

// Called when the price mode changes. Prices can be edited only in list mode, and hiding the
// button also turns off F4, as EditPriceClick checks its visibility.
void TFPriceList::BuildPriceListQuery()
{
    const bool last = RbLast->isChecked();
    BtnEditPrice->setVisible(!last);
    ApplyPriceListFilter();
}

// The switch is set before the list is rebuilt because the card delegate reads it for size and
// layout. Emptying the cache makes the pictures be read anew from the database.
void TFPriceList::setPictures(bool on)
{
    m_pictures->on = on;
    m_pictures->pics.clear();
    BuildPriceListQuery();
}

// Builds the columns and the model for the current request and puts them into the views. The new
// model is read first; if that fails it is deleted, and the views keep the former one.
void TFPriceList::ApplyPriceListFilter()
{
    const PriceListRequest r = Request();
    tavrik::ui::GridSource src = PriceListSource(m_conn.engine(), r);
    // The second to fifth prices only where the settings offer them, and never with the last
    // prices (not even in the column customisation); in list mode they start hidden.
    if (r.mode == PriceMode::Last || !m_othersOffered)
        for (const char* n : {"P_Fo2", "P_Fo3", "P_Fo4", "P_Fo5"})
            src.columns.erase(src.columns.begin() + src.columnIndex(QString::fromLatin1(n)));
    // The column's expression is just the goods code; the picture itself comes from
    // PictureDelegate. Inserting it in front moves the other columns by one, so indexes are looked
    // up by name in src after this point.
    if (r.pictures) {
        tavrik::ui::GridColumn pic = tavrik::ui::GridColumn::of(
            "K_Pic", QStringLiteral("تصویر کالا"), "K.K_Code", tavrik::ui::ColumnKind::Text, true);
        pic.width = 110;
        pic.sortable = false;
        src.columns.insert(src.columns.begin(), pic);
    }
    auto* model = new PagedTableModel(m_conn, src, this);
    try {
        model->goFirst();
    } catch (const db::DbError& e) {
        delete model;
        app::ReportUnhandledException(e);
        return;
    }
    // The saved layout is restored only for the first model, once the grid has columns to apply it
    // to.
    const bool first = !m_model;
    cxGrid1->setGridModel(model);
    if (first)
        cxGrid1->restoreLayout();
    // Follows restoreLayout, so these prices are hidden even where the saved layout had them
    // visible. Columns removed above give -1 and are skipped.
    for (const char* n : {"P_Fo2", "P_Fo3", "P_Fo4", "P_Fo5"})
        if (src.columnIndex(QString::fromLatin1(n)) >= 0)
            cxGrid1->setColumnHidden(src.columnIndex(QString::fromLatin1(n)), true);
    const int picColumn = src.columnIndex(QStringLiteral("K_Pic"));
    // Column delegates belong to the view and outlast a model change. Without this reset, column 0
    // would still be painted as a picture after the pictures are switched off.
    for (int i = 0; i < model->columnCount(); ++i)
        cxGrid1->setItemDelegateForColumn(i, nullptr);
    if (picColumn >= 0)
        cxGrid1->setItemDelegateForColumn(
            picColumn, new PictureDelegate(model, m_pictures->pics,
                                           src.columnIndex(QStringLiteral("K_Code"))));
    cxGrid1->verticalHeader()->setDefaultSectionSize(r.pictures ? 100 : 22);
    if (RbCards->isChecked())
        Cards->setModel(model);
    // By now the table shows the new model, and the cards show either the new one or none, so no
    // view still refers to the old one.
    delete m_model;
    m_model = model;
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, src.columnIndex(QStringLiteral("K_Name1"))));
    qCInfo(lcPriceList).noquote() << "mode" << int(r.mode) << "pictures" << r.pictures << "rows"
                                  << m_model->rowCount();
}

// Resets the lookups, the property boxes and the two search texts, then reads the list. The price
// mode, the stock choice, the pictures and the table or card view stay as chosen.
void TFPriceList::ClearFilters()
{
    Lookups->clear();
    for (QComboBox* p : Props)
        p->setCurrentIndex(0);
    EdName->clear();
    EdCode->clear();
    EdName->setFocus();
    ApplyPriceListFilter();
}

// Edits the prices of the current row's goods. The button and F4 both come here, so the checks on
// mode, rights, branch and editable year stand here and not in the button's state.
void TFPriceList::EditPriceClick()
{
    if (!BtnEditPrice->isVisible() || RowCount() == 0)
        return;
    if (!app::UserAccess.FR_EditInPriceList || app::Installation.IsBranch ||
        !app::ActiveYearEditable) {
        ShowInfoMessage(PriceTexts::NoAccess);
        return;
    }
    // Without a current row the index is -1, which becomes 0, the first row; RowCount was checked
    // above, so that row exists.
    const int row = std::max(0, cxGrid1->currentIndex().row());
    const auto& src = m_model->source();
    auto raw = [&](const char* n) {
        return m_model->rawValue(row, src.columnIndex(QString::fromLatin1(n)));
    };
    const QString code = raw("K_Code").toString();
    try {
        // The stored prices, also those the list does not show, which go back unchanged.
        SevenPrices p;
        // The columns are copied by position into the slots of SevenPrices, so their order here
        // must match the slot order.
        db::Query q(m_conn, QStringLiteral("SELECT K_PrKH, K_PrFo, K_PrRe, P_Fo2, P_Fo3, P_Fo4, "
                                           "P_Fo5 FROM KalaId WHERE K_Code = :K"));
        q.bind(QStringLiteral("K"), code);
        // The goods may no longer exist in KalaId although the list still shows them; then no
        // editor opens.
        if (!q.first())
            return;
        for (int i = 0; i < SlotCount; ++i)
            p[size_t(i)] = q.at(i).toCurrency();
        if (EditGoodsPrices(this, m_conn, code, raw("K_Name1").toString(), p))
            m_model->refresh();
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
    }
    cxGrid1->setFocus();
}

// Opens the goods kardex for the current row, on a double click or on Enter in the table. It needs
// its own access right.
void TFPriceList::KardexClick()
{
    if (RowCount() == 0)
        return;
    if (!app::UserAccess.FR_KardexKala) {
        ShowInfoMessage(PriceTexts::NoAccess);
        return;
    }
    const int row = std::max(0, cxGrid1->currentIndex().row());
    const auto& src = m_model->source();
    // The goods kardex of the documents' subsystem, by its class name, given the goods by its
    // key (the shown code may be empty or another goods' code of another kind); it asks for
    // the warehouse itself. One kardex at a time: the one opened before goes.
    if (m_kardex)
        m_kardex->close();
    // Looks for a kardex that was opened from elsewhere in the main window, which m_kardex does
    // not know about.
    if (app::MainForm)
        if (QWidget* open = app::MainForm->findChildWindow(QStringLiteral("FRepKardexKala")))
            open->close();
    app::KardexArgs args;
    args.defaultGoodsCode =
        m_model->rawValue(row, src.columnIndex(QStringLiteral("K_Code"))).toString();
    args.defaultGoodsName =
        m_model->rawValue(row, src.columnIndex(QStringLiteral("K_Name1"))).toString();
    QWidget* w =
        app::CreateChildWindow(QStringLiteral("TFRepKardexKala"), app::MainForm, false, args);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Makes it a window of its own although the main form is its parent. Changing window flags
    // hides a visible widget, so show comes last.
    w->setWindowFlag(Qt::Window);
    m_kardex = w;
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    w->show();
}

// Puts the print statement and the filter texts into a loaded report. If the report has no data
// set named Price, only the texts are filled in.
void FillPriceListReport(report::Report& rep, db::Engine engine, const PriceListRequest& r,
                         const QString& maker, const QString& section, const QString& group)
{
    const PriceListStatement st = PriceListPrintStatement(engine, r);
    report::DataSetDef* price = rep.dataSet(QStringLiteral("Price"));
    if (price) {
        price->sql = st.sql;
        // Parameters left from an earlier fill are dropped, so that they do not pile up beside the
        // new ones.
        price->params.clear();
        for (const auto& [name, v] : st.params) {
            // Each parameter takes its value from a report variable of the same name, so both
            // entries are the same name and the variable is set right after.
            price->params.push_back({name, name});
            rep.setVariable(name, v.variant());
        }
    }
    rep.setMemoText(QStringLiteral("SKala"), maker.isEmpty() ? PriceTexts::AllMakers : maker);
    rep.setMemoText(QStringLiteral("BKala"), section.isEmpty() ? PriceTexts::AllSections : section);
    rep.setMemoText(QStringLiteral("GKala"), group.isEmpty() ? PriceTexts::AllGroups : group);
}

// Chooses a report file, loads it, fills it and shows it. Loading must come before filling, as the
// statement and texts are written into the loaded report. An empty file name or a failed load ends
// the printing quietly.
void TFPriceList::PrintClick()
{
    if (!app::FDM1 || !app::FDM1->HasReports())
        return;
    const QString file = app::FDM1->CreateSelectReport(PriceTexts::ReportName);
    if (file.isEmpty() || !app::FDM1->LoadReport(file))
        return;
    try {
        // Taken from the controls at this moment, so a filter changed but not yet applied to the
        // list already counts in the printout.
        const PriceListRequest r = Request();
        FillPriceListReport(
            app::FDM1->frxReport1(), m_conn.engine(), r,
            Lookups->maker().isEmpty() ? QString() : Lookups->CbMaker->currentText(),
            Lookups->section().isEmpty() ? QString() : Lookups->CbSection->currentText(),
            Lookups->group().isEmpty() ? QString() : Lookups->CbGroup->currentText());
        qCInfo(lcPriceList).noquote() << "print" << file;
        app::FDM1->ShowMyReport(app::Opt.Co_HeaderV, false);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
    }
}

// The parent is recognised by its class name. A window that does not sit in such a frame closes
// itself.
void TFPriceList::closeFrame()
{
    // Its frame in the main window, which removes the tile with it.
    if (QWidget* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        close();
}

// Routes the keys of the watched widgets. Printing, filtering, editing and clearing come first and
// do not depend on the focus; after them, Enter and Down walk through the filter boxes towards the
// list.
bool TFPriceList::eventFilter(QObject* o, QEvent* e)
{
    const PriceKey key = ReadPriceKey(e, [this] { closeFrame(); });
    if (!key.key || key.escaped)
        return key.escaped || QWidget::eventFilter(o, e);
    QKeyEvent* k = key.key;
    const bool enter = key.enter;
    if (IsKey(k, Qt::Key_P, Qt::ControlModifier)) {
        PrintClick();
        return true;
    }
    if (IsKey(k, Qt::Key_F5) || IsKey(k, Qt::Key_F6)) {
        ApplyPriceListFilter();
        cxGrid1->setFocus();
        return true;
    }
    if (IsKey(k, Qt::Key_F4)) {
        EditPriceClick(); // nothing while the bar is hidden
        return true;
    }
    // Delete clears all filters from any watched widget, also while a search text is being typed,
    // so it does not remove a single character there.
    if (IsKey(k, Qt::Key_Delete)) {
        ClearFilters();
        return true;
    }
    if (o == cxGrid1 && enter) {
        KardexClick(); // the keyboard's double click
        return true;
    }
    if ((o == EdName || o == EdCode) && enter) {
        (RbTable->isChecked() ? static_cast<QWidget*>(cxGrid1) : Cards)->setFocus();
        return true;
    }
    if (o == EdName && IsKey(k, Qt::Key_Down)) {
        EdCode->setFocus();
        return true;
    }
    if (o == EdCode && IsKey(k, Qt::Key_Down)) {
        Lookups->CbGroup->setFocus();
        return true;
    }
    // The lookups get the first chance at Enter; the step onwards from the maker box below runs
    // only when they did not take the key.
    if (enter && Lookups->enterInBox(o))
        return true;
    if (enter && o == Lookups->CbMaker) {
        (PanelProps->isVisible() ? static_cast<QWidget*>(Props[0]) : cxGrid1)->setFocus();
        return true;
    }
    for (int i = 0; i < 4; ++i)
        if (enter && o == Props[size_t(i)]) {
            // Goes to the next visible property box, or to the table when none is left. With
            // business kind 3, Enter in the second box finds the third and fourth hidden and lands
            // in the table.
            QWidget* next = cxGrid1;
            for (int j = i + 1; j < 4; ++j)
                if (Props[size_t(j)]->isVisible()) {
                    next = Props[size_t(j)];
                    break;
                }
            next->setFocus();
            return true;
        }
    return QWidget::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
