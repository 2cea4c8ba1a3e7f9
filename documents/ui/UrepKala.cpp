/*
 * Shows the stock of one goods item in each warehouse, with its models, batches and serials as
 * child rows, and leads from there to the kardex, printing, a chart and file export. A picker
 * panel lying over the window chooses the goods and the report mode; its choice goes into Label2
 * and Label4, and CreateReport then fills m_rows and the tree through loadStock. The later actions
 * take the goods code from Label2. TEST_MOD marks the loaded rows as out of date: opening the
 * picker by the user or changing the mode sets it, a successful stock read clears it, and printing
 * reloads while it is set.
 */
#include "documents/ui/UrepKala.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/report/ReportSupport.h"
#include "app/ui/ListExport.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "documents/Kardex.h"
#include "documents/ui/URepkardexKala.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/TableExport.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// The category starts at warning level, so the qCInfo lines below stay silent until logging rules
// switch them on.
Q_LOGGING_CATEGORY(lcRepKala, "tavrik.documents.goodsstock", QtWarningMsg)

namespace tavrik::documents::ui {

namespace {

namespace StockReportTexts {
const QString NoGoods = QStringLiteral(
    "هنوز هيچ کالايي براي سيستم تعريف نشده است. \rلطفا\" ابتدا انبارها و کالاهاي خود را تعريف "
    "نماييد");
const QString ChooseGoods = QStringLiteral("کالای مورد نظر را انتخاب نمایید");
const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
const QString NoAccess = QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
const QString ExportName = QStringLiteral("گزارش موجودي کالاي ");
const QString ExportTail = QStringLiteral("در تمامي انبارها");
} // namespace StockReportTexts

// The captions are given to the header by position, while loadStock writes cells through the Col
// constants, so the two orders must agree. A new column needs a caption at its own index.
const char* const kStockCaptions[] = {"آخرين في فروش", "آخرين في خريد", "حداکثر",
                                      "حداقل",         "تعداد در بسته", "موجودي کالا",
                                      "نام قفسه",      "نام انبار",     "کد انبار"};

// Prices are shown in whole units with halves rounded away from zero: 1250.5 becomes 1251 and
// -1250.5 becomes -1251.
QString amount(Currency c)
{
    return c.rounded(0, Rounding::HalfAwayFromZero).toFixed(0);
}

} // namespace

// Builds the window and the hidden picker, and reads which goods the user may choose. No stock is
// read here; FormInit opens the picker, and the first report follows from the choice made there.
TFRepKala::TFRepKala(QWidget* owner, db::Connection& year) : QWidget(owner), m_year(year)
{
    setObjectName(QStringLiteral("FRepKala"));
    setWindowTitle(QStringLiteral("گزارش موجودي يک کالا در تمام انبارها"));
    setLayoutDirection(Qt::RightToLeft);

    auto* top = new QHBoxLayout;
    const auto caption = [this](const QString& t) { return new QLabel(t, this); };
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    // A QLabel has no double-click signal, so the event filter on both labels is what makes them
    // open the picker.
    for (QLabel* l : {Label2, Label4}) {
        l->setToolTip(QStringLiteral("F2 = انتخاب کالا"));
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(120);
        l->installEventFilter(this);
    }
    top->addWidget(caption(QStringLiteral("کد کالا :")));
    top->addWidget(Label2);
    top->addWidget(caption(QStringLiteral("نام کالا :")));
    top->addWidget(Label4, 1);
    auto* sections = new QHBoxLayout;
    auto* s1 = new QPushButton(QStringLiteral(" F2 = انتخاب کالا"), this);
    s1->setObjectName(QStringLiteral("cxHeader1Section0"));
    // Without focus on click, the two header buttons leave the keyboard where it was.
    s1->setFocusPolicy(Qt::NoFocus);
    auto* s2 = new QPushButton(QStringLiteral(" + = کاردکس کالا"), this);
    s2->setObjectName(QStringLiteral("cxHeader1Section1"));
    s2->setFocusPolicy(Qt::NoFocus);
    connect(s1, &QPushButton::clicked, this, [this] {
        // Marking the rows as out of date before the picker opens means that printing reads the
        // stock again even when the picker is closed without a choice.
        TEST_MOD = true;
        Select_Kala();
    });
    connect(s2, &QPushButton::clicked, this, &TFRepKala::View1DblClick);
    sections->addWidget(s1);
    sections->addWidget(s2);
    sections->addStretch(1);
    sections->addWidget(caption(
        QStringLiteral("برای انتخاب یک کالای دیگر بر روی کد یا نام کالای قبلی دابل کلیک کنید.")));

    cxGrid1 = new QTreeWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumnCount(ColumnCount);
    QStringList heads;
    for (const char* c : kStockCaptions)
        heads << QString::fromUtf8(c);
    cxGrid1->setHeaderLabels(heads);
    cxGrid1->setRootIsDecorated(true);
    cxGrid1->setUniformRowHeights(true);
    cxGrid1->setColumnHidden(ColKala_Max, true);
    cxGrid1->setColumnHidden(ColKala_Min, true);
    // The prices only for a user who may see vouchers' amounts; the boxes by the desktop
    // option.
    const bool prices = app::UserAccess.DeSodereSanad;
    // Hiding is also what keeps these columns out of an exported file, since ExportGrid takes only
    // visible columns. The rights and the option are read once, when the window is built.
    cxGrid1->setColumnHidden(ColL_P_Forosh, !prices);
    cxGrid1->setColumnHidden(ColL_P_Kharid, !prices);
    cxGrid1->setColumnHidden(ColNuBox, !app::Opt.P_WithR2);
    cxGrid1->header()->setSectionResizeMode(ColA_Name, QHeaderView::Stretch);
    cxGrid1->installEventFilter(this);
    connect(cxGrid1, &QTreeWidget::itemDoubleClicked, this, [this] { View1DblClick(); });
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("شكل نموداري گزارش"), this, &TFRepKala::ExportToChartClick)
        ->setObjectName(QStringLiteral("ExportToChart"));
    const char* names[] = {"ExportToExel", "ExoprtToHtml", "ExportToText", "ExportToXML"};
    const char* texts[] = {"Excel استخراج به فايل", "Html استخراج به فايل", "Text استخراج به فايل",
                           "Xml استخراج به فايل"};
    // The index is the tag ExportGrid receives: 0 Excel, 1 Html, 2 Text, 3 Xml. The two arrays
    // must keep that order together.
    for (int i = 0; i < 4; ++i)
        m_menu->addAction(QString::fromUtf8(texts[i]), this, [this, i] { ExportGrid(i); })
            ->setObjectName(QString::fromLatin1(names[i]));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt gives this point in the coordinates of the viewport, so it is the
    // viewport that maps it; mapping through the tree itself would shift the menu by the height of
    // the header.
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->exec(cxGrid1->viewport()->mapToGlobal(p)); });

    dxButton3 = new QPushButton(QStringLiteral(" محاسبه مقادیر    F5"), this);
    dxButton3->setObjectName(QStringLiteral("dxButton3"));
    BitBtn4 = new QPushButton(QStringLiteral("چاپ گزارش Ctrl+P"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn5 = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    connect(dxButton3, &QPushButton::clicked, this, &TFRepKala::dxButton3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFRepKala::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dxButton3);
    buttons->addWidget(BitBtn4);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn5);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(sections);
    main->addWidget(cxGrid1, 1);
    main->addLayout(buttons);

    // The picker panel, over the window while it is shown.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::Box);
    Panel3->setAutoFillBackground(true);
    // The panel belongs to no layout of the window. Its size is set here, and Select_Kala and
    // resizeEvent place it by hand.
    Panel3->resize(560, 420);
    auto* title = new QLabel(QStringLiteral("انتخاب کالا"), Panel3);
    title->setAlignment(Qt::AlignCenter);
    cxTextEdit1 = new QLineEdit(Panel3);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit2 = new QLineEdit(Panel3);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->setLayoutDirection(Qt::LeftToRight);
    cxGrid2 = new QTableWidget(0, 3, Panel3);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setHorizontalHeaderLabels(
        {QStringLiteral("نام کالا"), QStringLiteral("کد کالا"), QStringLiteral("K_Code")});
    // The hidden third column holds K_Code, the key the stock is read by. The visible code may be
    // another one, such as the barcode, and must not be used for reading.
    cxGrid2->setColumnHidden(2, true);
    cxGrid2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    cxGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* mode = new QGroupBox(QStringLiteral("  نحوه گزارش گيري  "), Panel3);
    mode->setObjectName(QStringLiteral("RadioGroup1"));
    RadioAll = new QRadioButton(QStringLiteral("نمايش کالا در تمام انبارها"), mode);
    RadioInStock =
        new QRadioButton(QStringLiteral("نمايش کالا فقط در انبارهايي که موجودي صفر نيست"), mode);
    RadioAll->setChecked(true);
    auto* modeLay = new QVBoxLayout(mode);
    modeLay->addWidget(RadioAll);
    modeLay->addWidget(RadioInStock);
    // Connected after the first setChecked, so building the window does not raise the flag. The
    // signal comes both when the button goes on and when it goes off, so this one connection
    // covers both modes.
    connect(RadioAll, &QRadioButton::toggled, this, [this] { TEST_MOD = true; });
    dxButton2 = new QPushButton(QStringLiteral("انتخاب"), Panel3);
    dxButton2->setObjectName(QStringLiteral("dxButton2"));
    dxButton1 = new QPushButton(QStringLiteral("بازگشت"), Panel3);
    dxButton1->setObjectName(QStringLiteral("dxButton1"));
    connect(dxButton2, &QPushButton::clicked, this, &TFRepKala::dxButton2Click);
    connect(dxButton1, &QPushButton::clicked, this, &TFRepKala::closePicker);
    auto* filters = new QHBoxLayout;
    filters->addWidget(cxTextEdit1, 2);
    filters->addWidget(new QLabel(QStringLiteral("<= جستجو =>"), Panel3));
    filters->addWidget(cxTextEdit2, 1);
    auto* pbuttons = new QHBoxLayout;
    pbuttons->addWidget(mode, 1);
    pbuttons->addWidget(dxButton2);
    pbuttons->addWidget(dxButton1);
    auto* plNull = new QVBoxLayout(Panel3);
    plNull->addWidget(title);
    plNull->addLayout(filters);
    plNull->addWidget(cxGrid2, 1);
    plNull->addLayout(pbuttons);
    Panel3->hide();
    // The filter gives the search boxes and the list their own keys: Enter moves from a box to the
    // list and then takes the row.
    for (QWidget* w : {static_cast<QWidget*>(cxTextEdit1), static_cast<QWidget*>(cxTextEdit2),
                       static_cast<QWidget*>(cxGrid2)})
        w->installEventFilter(this);
    // Each change of either text runs the goods query again, so both filters are applied together
    // while the user types.
    connect(cxTextEdit1, &QLineEdit::textChanged, this, &TFRepKala::fillGoods);
    connect(cxTextEdit2, &QLineEdit::textChanged, this, &TFRepKala::fillGoods);
    connect(cxGrid2, &QTableWidget::cellDoubleClicked, this, &TFRepKala::dxButton2Click);
    app::ApplyDefaultGridStyle(this);

    // The goods the logged-in user may see (all without a user code or a row of the user).
    if (!app::ActiveUserCode.isEmpty()) {
        try {
            const QString list = db::Query::scalar(m_year,
                                                   QStringLiteral("SELECT Vi_Kala FROM Users WHERE "
                                                                  "User_Code = :U"),
                                                   {{QStringLiteral("U"), app::ActiveUserCode}})
                                     .toString()
                                     .trimmed();
            // An empty list or "ALL" in any case leaves the choice of goods open. A list such as
            // "12, 15,,20" gives the codes 12, 15 and 20: empty pieces are dropped and blanks
            // trimmed.
            if (!list.isEmpty() && list.toUpper() != u"ALL") {
                m_allGoods = false;
                for (const QString& c : list.split(u',', Qt::SkipEmptyParts))
                    m_visible << c.trimmed();
            }
        } catch (const db::DbError&) {
            // A database without the column: every goods item.
        }
    }
}

TFRepKala::~TFRepKala() = default;

bool TFRepKala::onlyInStock() const
{
    return RadioInStock->isChecked();
}

void TFRepKala::FormInit()
{
    Select_Kala();
}

// Opens the picker with empty filters and the mode set back to all warehouses. If the other mode
// was active, that change raises TEST_MOD through the radio button's signal.
void TFRepKala::Select_Kala()
{
    RadioAll->setChecked(true);
    // With the signals blocked, clearing the two boxes does not start a query for each; the single
    // fillGoods call below loads the full list.
    cxTextEdit1->blockSignals(true);
    cxTextEdit2->blockSignals(true);
    cxTextEdit1->clear();
    cxTextEdit2->clear();
    cxTextEdit1->blockSignals(false);
    cxTextEdit2->blockSignals(false);
    fillGoods();
    // Only the direct children are disabled, which takes everything inside them along. The window
    // itself stays enabled, so its keyPressEvent still runs while the panel is open.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != Panel3 && !qobject_cast<QLayout*>(static_cast<QObject*>(w)))
            w->setEnabled(false);
    Panel3->move((width() - Panel3->width()) / 2, (height() - Panel3->height()) / 2);
    Panel3->show();
    Panel3->raise();
    Panel3->setEnabled(true);
    cxTextEdit1->setFocus();
    qCInfo(lcRepKala).noquote() << "picker";
}

// Undoes what Select_Kala did. Every direct child is enabled, so a control that had been disabled
// for some other reason would not stay so.
void TFRepKala::closePicker()
{
    Panel3->hide();
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setEnabled(true);
    // The tree gets the focus back so that the keypad plus reaches it.
    cxGrid1->setFocus();
}

// Reloads the picker list for the two search texts. The inner query works out the code and name in
// the form the settings ask for, and the outer one filters on those, so the user searches what the
// list displays. Inactive goods are left out, and at most 500 rows come, the first by name.
void TFRepKala::fillGoods()
{
    const QString name = cxTextEdit1->text().trimmed();
    const QString code = cxTextEdit2->text().trimmed();
    const auto like = [](QString t) {
        // The typed words in order, anything between them; the wild cards typed are literal
        // enough to be dropped.
        t.remove(u'%').remove(u'_');
        // "red  pen" becomes "%red%pen%" and finds "Red ball pen", since both sides are lowered,
        // but not "pen red". An empty text gives "%%", though the query passes that filter by its
        // own test for an empty value.
        return QString(u'%' + t.split(u' ', Qt::SkipEmptyParts).join(u'%') + u'%');
    };
    try {
        db::Query q(m_year,
                    QStringLiteral("SELECT K_Code, K_UserCode, K_Name1 FROM (SELECT K.K_Code, CASE "
                                   "WhichKalaCode() WHEN 'AC' THEN K.K_Code WHEN 'FC' THEN "
                                   "K.K_CodeFani WHEN 'BC' THEN K.Barcode ELSE K.K_CodeUser END "
                                   "AS K_UserCode, CASE WhichKalaName() WHEN 'FN' THEN "
                                   "KalaFullName(K.K_Code) ELSE K.K_Name1 END AS K_Name1 FROM "
                                   "KalaId K WHERE (K.Active = 1 OR K.Active IS NULL) AND &V) G "
                                   "WHERE (:N = '' OR LOWER(G.K_Name1) LIKE LOWER(:NP)) AND (:C = "
                                   "'' OR LOWER(G.K_UserCode) LIKE LOWER(:CP)) ORDER BY "
                                   "G.K_Name1, G.K_Code LIMIT 500"));
        // The filter on visible goods goes in as SQL text, because a list of any length does not
        // fit one bound value; quotedList writes the codes as quoted literals. An empty list is
        // given one empty element, so the IN clause is not left without an item.
        if (m_allGoods)
            q.macro(QStringLiteral("V"), "1 = 1");
        else
            q.macro(QStringLiteral("V"),
                    db::SqlFragment("K.K_Code IN (") +
                        db::SqlFragment::quotedList(m_visible.isEmpty() ? QStringList{QString()}
                                                                        : m_visible) +
                        ")");
        q.bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("NP"), like(name))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("CP"), like(code));
        q.setReadOnly(true);
        q.exec();
        // The old rows go only after the query has run, so a database error leaves the previous
        // list standing.
        cxGrid2->setRowCount(0);
        while (q.next()) {
            const int r = cxGrid2->rowCount();
            cxGrid2->insertRow(r);
            // The query gives key, shown code and name, and the table wants them the other way
            // round: name in 0, shown code in 1, key in 2.
            cxGrid2->setItem(r, 0, new QTableWidgetItem(q.at(2).toString()));
            cxGrid2->setItem(r, 1, new QTableWidgetItem(q.at(1).toString()));
            cxGrid2->setItem(r, 2, new QTableWidgetItem(q.at(0).toString().trimmed()));
        }
        // Selecting the first row lets Enter in the list take the best placed match at once.
        if (cxGrid2->rowCount() > 0)
            cxGrid2->setCurrentCell(0, 0);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
}

// Takes the selected goods as the subject of the window, loads its stock and closes the picker.
// Without a row to take, the panel stays open for another search.
void TFRepKala::dxButton2Click()
{
    const int r = cxGrid2->currentRow();
    if (cxGrid2->rowCount() == 0 || r < 0) {
        ShowInfoMessage(StockReportTexts::NoGoods);
        return;
    }
    // The key comes from the hidden column 2, since ReadGoodsStock and the other readers are
    // called with the text of Label2.
    Label2->setText(cxGrid2->item(r, 2)->text());
    Label4->setText(cxGrid2->item(r, 0)->text());
    // The mode is read from the radio buttons during this call. They keep their state in the
    // hidden panel, so a later F5 or print uses the same mode until the picker is opened again.
    CreateReport();
    closePicker();
}

// Reads the stock of the goods in Label2 and rebuilds the tree: one top-level row per stock row,
// then the tracking details beneath. It lets database errors pass to CreateReport, so callers
// inside the window should go through that method.
void TFRepKala::loadStock()
{
    m_rows = ReadGoodsStock(m_year, Label2->text(), onlyInStock());
    // Cleared only after the stock read has succeeded; if it throws, the flag keeps its value, and
    // printing tries again when it was set.
    TEST_MOD = false;
    cxGrid1->clear();
    QHash<QString, QTreeWidgetItem*> byWarehouse;
    for (const GoodsStockRow& r : m_rows) {
        auto* it = new QTreeWidgetItem(cxGrid1);
        it->setText(ColL_P_Forosh, amount(r.L_P_Forosh));
        it->setText(ColL_P_Kharid, amount(r.L_P_Kharid));
        it->setText(ColKala_Max, r.Kala_Max.toString());
        it->setText(ColKala_Min, r.kala_Min.toString());
        // The number in a box may be missing, and then the cell stays empty instead of showing a
        // zero.
        it->setText(ColNuBox, r.NuBox ? r.NuBox->toFixed(2) : QString());
        it->setText(ColMojodi, r.Mojodi.toString());
        it->setText(ColAP_Name, r.AP_Name);
        it->setText(ColA_Name, r.A_Name);
        it->setText(ColA_Code, r.A_Code);
        // The code is trimmed here and again at the lookup, so padding in either source does not
        // part a detail from its warehouse. Should a code come twice, the details go under the
        // later row.
        byWarehouse.insert(r.A_Code.trimmed(), it);
    }
    // The levels under each warehouse, shown only for the levels the goods has rows of.
    const struct
    {
        StockLevel level;
        const char* title;
    } levels[] = {{StockLevel::ModelColour, "طرح و رنگ"},
                  {StockLevel::Expiry, "تاريخ انقضا"},
                  {StockLevel::Serial, "شماره سريال"}};
    int details = 0;
    for (const auto& l : levels) {
        const QVector<GoodsStockDetail> rows =
            ReadGoodsStockDetail(m_year, Label2->text(), l.level);
        for (const GoodsStockDetail& d : rows) {
            // A detail whose warehouse has no row in the tree is dropped. This can happen in the
            // mode that lists only warehouses with stock, as the detail read is not told about the
            // mode.
            QTreeWidgetItem* parent = byWarehouse.value(d.A_Code.trimmed());
            if (!parent)
                continue;
            auto* it = new QTreeWidgetItem(parent);
            QString text;
            switch (l.level) {
            case StockLevel::ModelColour:
                // A model row without a colour code shows the model name alone, without an empty
                // colour label after it.
                text = QStringLiteral("نام طرح: ") + d.M_Name +
                       (d.C_Code.isEmpty() ? QString() : QStringLiteral("  نام رنگ: ") + d.C_Name);
                break;
            case StockLevel::Expiry:
                text = QStringLiteral("شماره بچ: ") + d.BatchNo + QStringLiteral("  تاريخ شمسي: ") +
                       d.Exp_ShDate + QStringLiteral("  تاريخ ميلادي: ") +
                       d.Exp_Date.toString(QStringLiteral("yyyy/MM/dd"));
                break;
            case StockLevel::Serial:
                text = QStringLiteral("شماره سريال: ") + d.SerialNu +
                       QStringLiteral("  تاريخ شروع پشتيباني: ") + d.BWar +
                       QStringLiteral("  تاريخ پايان پشتيباني: ") + d.EWar;
                break;
            }
            // The detail text goes into the warehouse name column, the one that stretches. The
            // code column stays empty, so code that needs the warehouse must climb to the
            // top-level row, as View1DblClick does.
            it->setText(ColA_Name, QString::fromUtf8(l.title) + QStringLiteral(" - ") + text);
            it->setText(ColMojodi, d.qty.toString());
            ++details;
        }
    }
    cxGrid1->collapseAll();
    // A current row is set so that the keypad plus and the kardex button work right after loading,
    // without a click in the tree.
    if (cxGrid1->topLevelItemCount() > 0)
        cxGrid1->setCurrentItem(cxGrid1->topLevelItem(0));
    qCInfo(lcRepKala).noquote() << "stock of" << Label2->text() << "rows" << m_rows.size()
                                << "details" << details;
}

// Catches database errors for all its callers and reports them, so dxButton2Click still closes the
// picker and BitBtn4Click still goes on to its own check of m_rows.
void TFRepKala::CreateReport()
{
    try {
        loadStock();
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
}

// Recalculates for the goods already chosen. Without one it opens the picker, and the report then
// comes from the choice made there.
void TFRepKala::dxButton3Click()
{
    if (Label2->text().trimmed().isEmpty()) {
        ShowInfoMessage(StockReportTexts::ChooseGoods);
        Select_Kala();
        return;
    }
    CreateReport();
}

// Opens the kardex of the chosen goods for the current warehouse row, with the shelf and a date
// range ending today. It does nothing when the tree has no current row or no goods is chosen.
void TFRepKala::View1DblClick()
{
    QTreeWidgetItem* it = cxGrid1->currentItem();
    // A model, batch or serial row leads to its warehouse: the loop climbs until there is no
    // parent, since only top-level rows hold the warehouse code.
    while (it && it->parent())
        it = it->parent();
    if (!it || Label2->text().trimmed().isEmpty())
        return;
    const QString aCode = it->text(ColA_Code).trimmed();
    QString shelf;
    try {
        shelf = ShelfOf(m_year, aCode, Label2->text());
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    if (!app::UserAccess.FR_KardexKala) {
        ShowInfoMessage(StockReportTexts::NoAccess);
        return;
    }
    // A kardex window already open in the main window is closed first, so the new one takes its
    // place instead of standing beside it.
    if (app::MainForm)
        if (QWidget* open = app::MainForm->findChildWindow(QStringLiteral("FRepKardexKala")))
            open->close();
    // Without a main window this widget's own top-level window becomes the owner, so the pointer
    // used below for centring is valid in both cases.
    QWidget* owner = app::MainForm ? static_cast<QWidget*>(app::MainForm) : window();
    // The kardex of this library, on the window's own connection.
    auto* w = new TFRepKardexKala(owner, m_year);
    w->setProperty("windowClass", QStringLiteral("TFRepKardexKala"));
    // The window is created with new and not kept here; this attribute makes it delete itself when
    // the user closes it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    const QDate today = Clock::today();
    app::KardexArgs args;
    args.toDate = DateTimeToSolarText(today);
    args.fromDate = KardexFromDateOfStockRow(today);
    args.warehouseCode = aCode;
    args.warehouseName = it->text(ColA_Name);
    args.goodsName = Label4->text();
    args.goodsCode = Label2->text();
    args.shelf = shelf;
    // The arguments must be in place before B_PISH_KClick is called on the new window.
    w->setArgs(args);
    w->B_PISH_KClick();
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    // A window of its own over the main window, centred on it.
    QRect r = w->frameGeometry();
    r.moveCenter(owner->window()->geometry().center());
    w->move(r.topLeft());
    w->show();
    w->raise();
    w->activateWindow();
    qCInfo(lcRepKala).noquote() << "kardex" << aCode << Label2->text();
}

// Prints the stock of the chosen goods after reading it again if it is out of date. m_rows only
// decides whether there is something to print; the report is given the goods code, not the rows of
// the tree.
void TFRepKala::BitBtn4Click()
{
    // Catches the case where the goods or the mode was changed, or the picker opened, since the
    // last read. With fresh rows the print starts without another query.
    if (TEST_MOD && !Label2->text().trimmed().isEmpty())
        CreateReport();
    if (m_rows.isEmpty()) {
        ShowInfoMessage(StockReportTexts::NothingToPrint);
        return;
    }
    if (!app::FDM1)
        return;
    app::TReportSupport& r = app::FDM1->Reports();
    // The mode chooses the report family, so that the printed list covers the same warehouses as
    // the tree.
    const QString file =
        r.CreateSelectReport(onlyInStock() ? QStringLiteral("RepKala_AllAnbar_Moj")
                                           : QStringLiteral("RepKala_AllAnbar_Kol"));
    // Stops without a message both when no report file came back and when the file could not be
    // loaded.
    if (file.isEmpty() || !r.LoadReport(file))
        return;
    report::Report& rep = r.frxReport1;
    rep.setParamValue(QStringLiteral("Kala"), QStringLiteral("KCode"), Label2->text().trimmed());
    rep.setVariable(QStringLiteral("KCode"), Label2->text().trimmed());
    rep.setMemoText(QStringLiteral("Aname"), Label4->text());
    rep.setVariable(QStringLiteral("Basic"), 1);
    qCInfo(lcRepKala).noquote() << "print" << file << Label2->text();
    r.ShowMyReport(app::Opt.Co_HeaderV, false);
}

// Shows the chart report of the chosen goods. Its file is fixed and does not follow the mode, and
// it looks at neither TEST_MOD nor m_rows, as only the goods code and name are handed over.
void TFRepKala::ExportToChartClick()
{
    if (!app::FDM1 || Label2->text().trimmed().isEmpty())
        return;
    app::TReportSupport& r = app::FDM1->Reports();
    if (!r.LoadReport(QStringLiteral("CH_kala_AllAnbar_Kol.fr3")))
        return;
    report::Report& rep = r.frxReport1;
    rep.setParamValue(QStringLiteral("Kala"), QStringLiteral("KCode"), Label2->text().trimmed());
    rep.setVariable(QStringLiteral("KCode"), Label2->text().trimmed());
    rep.setMemoText(QStringLiteral("Kname"), Label4->text());
    r.ShowMyReport(app::Opt.Co_HeaderV, false);
}

// Writes the tree to a file in the format of the tag. Only the warehouse rows go out; the model,
// batch and serial rows below them are not exported.
void TFRepKala::ExportGrid(int tag)
{
    try {
        auto w = app::ui::OpenReportExport(
            tag, StockReportTexts::ExportName + Label4->text() + StockReportTexts::ExportTail,
            windowTitle());
        // A null writer means there is nothing to write to, so the method ends quietly; real
        // failures arrive as exceptions and are shown below.
        if (!w)
            return;
        // The columns are collected once and used for head and rows alike, which keeps them in
        // step. They follow the column index, so dragging a header to another place does not
        // change the file.
        QList<int> cols;
        for (int c = 0; c < ColumnCount; ++c)
            if (!cxGrid1->isColumnHidden(c))
                cols << c;
        std::vector<report::TableCell> head;
        for (int c : cols)
            head.push_back({cxGrid1->headerItem()->text(c)});
        w->addRow(head, true);
        for (int i = 0; i < cxGrid1->topLevelItemCount(); ++i) {
            std::vector<report::TableCell> cells;
            for (int c : cols)
                cells.push_back({cxGrid1->topLevelItem(i)->text(c)});
            w->addRow(cells);
        }
        w->finish();
    } catch (const std::exception& e) {
        // Catches std::exception and not just database errors, as the work here is writing a file;
        // the user sees the message text.
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
}

// Handles the keys and clicks that the child widgets would otherwise use themselves. Returning
// true ends the event here, and whatever is not matched goes on to the widget as usual.
bool TFRepKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick && (o == Label2 || o == Label4)) {
        TEST_MOD = true;
        Select_Kala();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only the plus of the numeric keypad counts. It has to be caught before the tree, which
        // uses plus to expand the current row; the plus of the main keyboard still does that.
        if (o == cxGrid1 && k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
            View1DblClick();
            return true;
        }
        if (o == cxTextEdit1 || o == cxTextEdit2) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                k->key() == Qt::Key_Down) {
                // Down and Enter only move to the list here, without choosing, so the user sees
                // the selected row before a second Enter takes it.
                cxGrid2->setFocus();
                return true;
            }
            // Delete empties the whole box instead of one character, and the text change reloads
            // the list.
            if (k->key() == Qt::Key_Delete) {
                static_cast<QLineEdit*>(o)->clear();
                return true;
            }
        }
        if (o == cxGrid2 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            dxButton2Click();
            return true;
        }
        // The event must be consumed here. Passed on, it could reach keyPressEvent with the panel
        // already hidden, and the same Escape would then close the whole window.
        if (Panel3->isVisible() && k->key() == Qt::Key_Escape) {
            closePicker();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Serves the keys no child has used. Escape has two steps: it closes the picker if that is open,
// otherwise the window.
void TFRepKala::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // While the picker is open, F2, F5 and Ctrl+P are left to the base class, so no report can be
    // run or printed behind the panel.
    if (Panel3->isVisible()) {
        if (e->key() == Qt::Key_Escape)
            closePicker();
        else
            QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_F2:
        TEST_MOD = true;
        Select_Kala();
        return;
    case Qt::Key_F5:
        dxButton3Click();
        return;
    case Qt::Key_P:
        // A plain P is not a shortcut and falls through to the base class.
        if (ctrl) {
            BitBtn4Click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

void TFRepKala::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps the panel centred also while it is hidden. At 560 by 420 in a window of 1000 by 700 it
    // goes to 220, 140; in a window 500 wide the left edge is at -30, so both sides are cut
    // equally.
    Panel3->move((width() - Panel3->width()) / 2, (height() - Panel3->height()) / 2);
}

void TFRepKala::closeEvent(QCloseEvent* e)
{
    // Only the main window's own child has a tile; a window opened over it by a report has
    // none to take away.
    if (app::MainForm && qobject_cast<QMdiSubWindow*>(parentWidget()))
        app::MainForm->DelTileBtn(app::TagRepKala);
    QWidget::closeEvent(e);
}

} // namespace tavrik::documents::ui
