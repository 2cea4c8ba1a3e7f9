/*
 * Shows stock rows with their minimum and maximum in a modal list window and lets the user narrow,
 * change and print them. The radio buttons and the warehouse box are the only record of what is
 * chosen: Request turns them into a LimitsRequest, and both the list and the printed report build
 * their statement from it. A change of mode or warehouse goes through Requery, which replaces the
 * list's source. Setting a limit writes to the database and then refreshes the list. The first
 * read waits until the window is shown.
 */
#include "goods/ui/warehouses/UKalaMinMax.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/KalaLookupQueries.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/ReportModel.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

// The threshold is warning, so the qCInfo lines below stay silent until a logging rule turns this
// category on.
Q_LOGGING_CATEGORY(lcLimits, "tavrik.goods.limits", QtWarningMsg)

namespace tavrik::goods::ui {

using tavrik::ui::GridView;
using tavrik::ui::MakeButton;
using tavrik::ui::PagedTableModel;

TFKalaMinMax::TFKalaMinMax(QWidget* owner, db::Connection& c) : tavrik::ui::ListWindow(owner, c)
{
    setObjectName(QStringLiteral("FKalaMinMax"));
    setWindowTitle(LimitTexts::Caption);
    setModal(true);
    setCloseResult(QDialog::Rejected);

    // The item data holds the warehouse code and the text its name; Request reads the data, while
    // the report prints the text.
    CbAnbar = new QComboBox(this);
    CbAnbar->setObjectName(QStringLiteral("CbAnbar"));
    CbAnbar->setToolTip(QStringLiteral("Ctrl+F2"));
    CbAnbar->setMinimumWidth(200);
    searchRow()->addWidget(new QLabel(QStringLiteral("نام انبار :"), this));
    searchRow()->addWidget(CbAnbar, 1);
    // The goods' and the warehouses' names hold the typed words.
    EdSearch = makeSearchBox(QStringLiteral("جستجوي کالا :      F8"), "EdSearch", 100, 3,
                             tavrik::ui::ListSearch::Words);
    auto* modes = new QGroupBox(QStringLiteral("   نحوه نمايش کالاها   "), this);
    RbAll = new QRadioButton(QStringLiteral("تمامي کالاها = F5"), modes);
    RbAll->setObjectName(QStringLiteral("RbAll"));
    RbMin =
        new QRadioButton(QStringLiteral("فقط کالاهايي با مقدار کـــمتر از حد مينيمم = F7"), modes);
    RbMin->setObjectName(QStringLiteral("RbMin"));
    RbMax =
        new QRadioButton(QStringLiteral("فقط کالاهايي با مقدار بيشتر از حد ماکزيمم = F6"), modes);
    RbMax->setObjectName(QStringLiteral("RbMax"));
    RbAll->setChecked(true);
    {
        auto* v = new QVBoxLayout(modes);
        for (QRadioButton* r : {RbAll, RbMin, RbMax})
            v->addWidget(r);
    }
    BtnPrintMin = MakeButton(this, "BtnPrintMin",
                             QStringLiteral("چاپ گزارش کالاهايي با موجودي کمتر از حداقل"));
    BtnPrintMax = MakeButton(this, "BtnPrintMax",
                             QStringLiteral("چاپ گزارش کالاهايي با موجودي بيشتر از حداکثر"));
    // Both start disabled because the window opens in the mode of all goods; SetMode enables the
    // one that fits its mode.
    BtnPrintMin->setEnabled(false);
    BtnPrintMax->setEnabled(false);
    BtnSetMax = MakeButton(this, "BtnSetMax", QStringLiteral("F4 = تعيين حداكثر مقدار كالا"), {},
                           {}, tavrik::ui::ButtonKeys::NoFocus);
    BtnSetMin = MakeButton(this, "BtnSetMin", QStringLiteral("F3 = تعيين حداقل مقدار كالا"), {}, {},
                           tavrik::ui::ButtonKeys::NoFocus);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(BtnPrintMin);
    left->addWidget(BtnPrintMax);
    top->addLayout(left, 1);
    top->addWidget(modes, 1);
    body()->addLayout(top);
    auto* header = new QHBoxLayout;
    header->addWidget(BtnSetMax);
    header->addWidget(BtnSetMin);
    header->addStretch(1);
    body()->addLayout(header);
    cxGrid1 = makeGrid("cxGrid1");
    setLayoutFolder(app::RepositoryFolder);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BtnBack = makeBar({{}, {}, {}, {}, {"BtnBack", QStringLiteral("بازگشت    Esc")}}).back;
    BtnPrint = MakeButton(this, "BtnPrint", QStringLiteral("چاپ "), QStringLiteral(" Ctrl+P"));
    // The stretch takes index 0 and the print button index 1, so both stand ahead of the back
    // button that makeBar has already put in the row.
    buttonRow()->insertStretch(0, 1);
    buttonRow()->insertWidget(1, BtnPrint);
    resize(900, 600);

    // clicked comes only from the user, not from setChecked, so SetMode can check a button itself
    // without being called a second time.
    connect(RbAll, &QRadioButton::clicked, this, [this] { SetMode(LimitsMode::AllGoods); });
    connect(RbMin, &QRadioButton::clicked, this, [this] { SetMode(LimitsMode::BelowMin); });
    connect(RbMax, &QRadioButton::clicked, this, [this] { SetMode(LimitsMode::AboveMax); });
    // Both buttons can share one handler: only the button of the mode in force is enabled, and the
    // report takes its rows from that mode.
    connect(BtnPrintMin, &QPushButton::clicked, this, [this] { PrintClick(true); });
    connect(BtnPrintMax, &QPushButton::clicked, this, [this] { PrintClick(true); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { PrintClick(false); });
    connect(BtnSetMax, &QPushButton::clicked, this, [this] { SetLimit(LimitKind::Maximum); });
    connect(BtnSetMin, &QPushButton::clicked, this, [this] { SetLimit(LimitKind::Minimum); });
    // After the list window's own handler has narrowed the list.
    connect(EdSearch, &QLineEdit::textChanged, this,
            [this] { qCInfo(lcLimits).noquote() << "search rows" << RowCount(); });
    // Adding the first item to an empty combo box already changes its index. m_shown keeps that,
    // and the rest of the filling below, from reading the list before the window is up.
    connect(CbAnbar, &QComboBox::currentIndexChanged, this, [this] {
        if (m_shown)
            Requery();
    });

    app::ApplyDefaultGridStyle(this);

    // The warehouses the user may see; the first item is every warehouse.
    CbAnbar->addItem(QString(), QString());
    const WarehouseVisibility visible = WarehouseVisibility::parse(WarehouseListInForce());
    try {
        // Warehouses whose code is '900' or above in the database's order are not offered,
        // whatever the user may see.
        db::Query q(m_conn, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId WHERE A_Code < "
                                           "'900' ORDER BY A_Code"));
        q.exec();
        while (q.next())
            if (visible.allows(q.at(0).toString()))
                CbAnbar->addItem(q.at(1).toString(), q.at(0).toString());
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
}

TFKalaMinMax::~TFKalaMinMax() = default;

// The checked radio button is the mode; no copy is kept that could drift from it.
LimitsMode TFKalaMinMax::Mode() const
{
    return RbMin->isChecked()   ? LimitsMode::BelowMin
           : RbMax->isChecked() ? LimitsMode::AboveMax
                                : LimitsMode::AllGoods;
}

// Built anew on each call, so a print uses the warehouse and goods rights in force at that moment
// and not those of the last Requery. The search text is not part of it.
LimitsRequest TFKalaMinMax::Request() const
{
    LimitsRequest r;
    r.mode = Mode();
    r.warehouse = CbAnbar->currentData().toString();
    r.warehouses = WarehouseVisibility::parse(WarehouseListInForce());
    try {
        r.visibleGoods = VisibleGoodsOf(m_conn, app::ActiveUserCode);
    } catch (const db::DbError&) {
        r.visibleGoods = QStringList(); // unreadable: none rather than every goods item
    }
    return r;
}

// Answers 0 before the first setSource, when there is no model, so callers can use it as their
// test for rows.
int TFKalaMinMax::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}

// Reads the list on the first show only; a later show event returns early and keeps the user's row
// and search.
void TFKalaMinMax::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    Requery();
    CbAnbar->setFocus();
}

void TFKalaMinMax::SetMode(LimitsMode m)
{
    (m == LimitsMode::BelowMin   ? RbMin
     : m == LimitsMode::AboveMax ? RbMax
                                 : RbAll)
        ->setChecked(true);
    // At most one of the two is enabled: BelowMin gives the first, AboveMax the second, AllGoods
    // neither. Requery comes last because Request reads the radio button checked above.
    BtnPrintMin->setEnabled(m == LimitsMode::BelowMin);
    BtnPrintMax->setEnabled(m == LimitsMode::AboveMax);
    Requery();
}

void TFKalaMinMax::Requery()
{
    const LimitsRequest r = Request();
    try {
        // On a failure the method leaves here, before the search and the log line that count on a
        // new model.
        setSource(LimitsSource(m_conn.engine(), r), std::nullopt, 3, true);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    // A new source starts without the typed words, so they are applied again; blanks alone count
    // as no search.
    if (!EdSearch->text().trimmed().isEmpty())
        applySearch();
    goFirstRow();
    qCInfo(lcLimits).noquote() << "mode" << int(r.mode) << "warehouse" << r.warehouse << "rows"
                               << model()->rowCount();
}

void TFKalaMinMax::SetLimit(LimitKind kind)
{
    if (RowCount() == 0)
        return;
    // Without a current cell the row is -1, which max turns into 0, the first row. The RowCount
    // test above guarantees that this row exists.
    const int row = std::max(0, cxGrid1->currentIndex().row());
    // Looks a column up by its name, so the grid's column order can change without touching this
    // method.
    auto raw = [&](const char* name) {
        return model()->rawValue(row, model()->source().columnIndex(QString::fromLatin1(name)));
    };
    // The codes and the name are copied before the refresh below, after which the same row number
    // may belong to another goods item.
    const QString a = raw("A_Code").toString();
    const QString k = raw("K_Code").toString();
    const QString name = raw("K_Name1").toString();
    // Point_Flag 1 lets the number box take two decimals; any other value passes -1 instead of a
    // count.
    const bool decimals = raw("Point_Flag").toInt() == 1;
    const bool max = kind == LimitKind::Maximum;
    double value = 0;
    if (!InputNumberBox({}, (max ? LimitTexts::MaxCaption : LimitTexts::MinCaption) + name,
                        max ? LimitTexts::MaxPrompt : LimitTexts::MinPrompt, 0, decimals ? 2 : -1,
                        0, kMaxLimit, value))
        return;
    try {
        // A false answer ends the method with neither refresh nor message, so the saved message
        // appears only after a change that SetStockLimit confirmed.
        if (!SetStockLimit(m_conn, a, k, kind,
                           Quantity::fromDouble(value, Rounding::HalfAwayFromZero)))
            return;
        model()->refresh();
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    qCInfo(lcLimits).noquote() << (max ? "maximum" : "minimum") << a << k << value;
    ShowInfoMessage(LimitTexts::Saved);
}

// The template must be chosen and loaded before FillLimitsReport runs, because that function looks
// for its data set inside the loaded report. An empty file name or a failed load ends the print
// quietly.
void TFKalaMinMax::PrintClick(bool needRows)
{
    if (needRows && RowCount() == 0) {
        ShowInfoMessage(LimitTexts::NothingToPrint);
        return;
    }
    if (!app::FDM1 || !app::FDM1->HasReports())
        return;
    const QString file = app::FDM1->CreateSelectReport(LimitTexts::ReportName);
    if (file.isEmpty() || !app::FDM1->LoadReport(file))
        return;
    try {
        if (model())
            model()->refresh();
        // Request is read again here, so the printed rows follow the mode and warehouse now on the
        // screen.
        FillLimitsReport(app::FDM1->frxReport1(), Request(), CbAnbar->currentText());
        qCInfo(lcLimits).noquote() << "print" << file << "mode" << int(Mode());
        app::FDM1->ShowMyReport(app::Opt.Co_HeaderV, false);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
    }
}

void FillLimitsReport(report::Report& rep, const LimitsRequest& r, const QString& warehouseName)
{
    const LimitsStatement st = LimitsReportStatement(r);
    // A template without this data set is left as it is: neither statement nor warehouse name is
    // written.
    report::DataSetDef* kala = rep.dataSet(QStringLiteral("Kala"));
    if (!kala)
        return;
    // The list's statement, its values bound through variables of the report.
    kala->sql = st.sql;
    // The template's own parameters go first, so that none is left that the new statement does not
    // know.
    kala->params.clear();
    for (const auto& [name, v] : st.params) {
        // The parameter and the report variable share one name: a parameter "X" takes its value
        // from the variable "X" set on the next line.
        kala->params.push_back({name, name});
        rep.setVariable(name, v.variant());
    }
    rep.setMemoText(QStringLiteral("AName"), warehouseName);
}

// True means the key is used up. That holds for F3 and F4 on an empty list too, where SetLimit
// does nothing.
bool TFKalaMinMax::listKey(QObject* o, QKeyEvent* e)
{
    if (IsKey(e, Qt::Key_P, Qt::ControlModifier))
        PrintClick(false);
    else if (IsKey(e, Qt::Key_F5))
        SetMode(LimitsMode::AllGoods);
    else if (IsKey(e, Qt::Key_F7))
        SetMode(LimitsMode::BelowMin);
    else if (IsKey(e, Qt::Key_F6))
        SetMode(LimitsMode::AboveMax);
    else if (IsKey(e, Qt::Key_F4))
        SetLimit(LimitKind::Maximum); // acts only on rows
    else if (IsKey(e, Qt::Key_F3))
        SetLimit(LimitKind::Minimum);
    else if (IsKey(e, Qt::Key_F8)) {
        // With the old text selected, the next typed letter replaces it.
        EdSearch->setFocus();
        EdSearch->selectAll();
    } else if (IsKey(e, Qt::Key_F2, Qt::ControlModifier)) {
        CbAnbar->setFocus();
        CbAnbar->showPopup();
    } else if (o == CbAnbar && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        EdSearch->setFocus();
    else
        return false;
    return true;
}

} // namespace tavrik::goods::ui
