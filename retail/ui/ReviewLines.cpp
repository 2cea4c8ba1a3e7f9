/*
 * Shows the lines of one invoice in a filterable grid, in two modes: read-only for an issued
 * invoice, or editable on its working copy. showIssued() and startCorrecting() choose the mode,
 * and both begin with clear() so that nothing of the previous invoice remains. Scans, keys and
 * key-bar clicks are turned into calls on CorrectionLines, which holds the rules and calls back
 * through hooks set in the constructor to redraw the grid, switch the warehouse or open the goods
 * dialog. A redraw of the working copy ends in totalsChanged(), which tells the owner that sums
 * may differ.
 */
#include "retail/ui/ReviewLines.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/DbHelpers.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/CorrectionLines.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/LinesPanel.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

// The threshold is warning, so the qCInfo lines below print nothing until a logging rule enables
// this category.
Q_LOGGING_CATEGORY(lcReviewLines, "tavrik.retail.review.lines", QtWarningMsg)

namespace tavrik::retail::ui {

using db::Query;

namespace {

const QString kReviewWindowName = QStringLiteral("FRetail_NE");

// Right to left: the warehouse first, the line total last.
enum ReviewColumn
{
    ReviewColWarehouse,
    ReviewColName,
    ReviewColUnit,
    ReviewColQty,
    ReviewColPrice,
    ReviewColDiscount,
    ReviewColTax,
    ReviewColDuty,
    ReviewColTotal,
    // Hidden column that carries the line's database id. currentRowId() reads it back as text, so
    // each row built must fill it.
    ReviewColRowId,
    ReviewColCount
};

// The position in this array is the section number used everywhere else: 0 to 2 open the tracking
// details, 3 edits, 4 deletes and 5 searches. Reordering the texts means changing
// sectionClickable(), handleKey(), openDetail() and the click switch with them.
const char* const kSectionTexts[6] = {
    "S+F8 = مشاهده سريال کالا", "S+F7 = مشاهده انقضا کالا", "S+F6 = مشاهده طرح کالا",
    "F4 = اصــــلاح",           " F3 = حذف کالا",           " F2 = جستجوي کالا",
};

} // namespace

// Builds the widgets first, then the hooks, then loads data. The order matters at the end: clear()
// touches the grid, the footer labels, the warehouse box and the section buttons, so all of them
// must exist by then.
ReviewLines::ReviewLines(db::Connection& year, QWidget* parent)
    : QWidget(parent), m_year(year), m_core(std::make_unique<CorrectionLines>(year))
{
    setObjectName(QStringLiteral("ReviewLines"));
    setLayoutDirection(Qt::RightToLeft);

    cxLookupAnbar = new QComboBox(this);
    cxLookupAnbar->setObjectName(QStringLiteral("cxLookupAnbar"));
    cxLookupAnbar->setToolTip(ReviewLinesTexts::Warehouse);
    auto* anbarView = new QTableView(cxLookupAnbar);
    anbarView->setSelectionBehavior(QAbstractItemView::SelectRows);
    anbarView->verticalHeader()->hide();
    anbarView->horizontalHeader()->setStretchLastSection(true);
    cxLookupAnbar->setView(anbarView);

    Ed_SearchKala = new QLineEdit(this);
    Ed_SearchKala->setObjectName(QStringLiteral("Ed_SearchKala"));
    Ed_SearchKala->setMaxLength(kScanBoxLength);
    Ed_SearchKala->setToolTip(ReviewLinesTexts::ScanBox);
    Ed_SearchKala->installEventFilter(this);

    cxGrid1 = new QTableWidget(0, ReviewColCount, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setHorizontalHeaderLabels({QStringLiteral("نام انبار"), QStringLiteral("نام كالا"),
                                        QStringLiteral("واحد كالا"), QStringLiteral("تعداد"),
                                        QStringLiteral("قيمت واحد"), QStringLiteral("تخفيف"),
                                        QStringLiteral("ماليات"), QStringLiteral("عوارض"),
                                        QStringLiteral("قيمت كل"), QStringLiteral("RowID")});
    cxGrid1->setColumnHidden(ReviewColRowId, true);
    SetUpLinesGrid(cxGrid1, ReviewColName);
    // Amounts and quantities are never cut: their columns take their texts' width, the goods
    // name what is left.
    for (int c : {ReviewColUnit, ReviewColQty, ReviewColPrice, ReviewColDiscount, ReviewColTax,
                  ReviewColDuty, ReviewColTotal})
        cxGrid1->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    cxGrid1->installEventFilter(this);

    // The filter row: goods and warehouse names by "contains".
    auto* filters = new QHBoxLayout;
    FilterKName = new QLineEdit(this);
    FilterKName->setObjectName(QStringLiteral("FilterKName"));
    FilterKName->setPlaceholderText(QStringLiteral("نام كالا"));
    FilterAName = new QLineEdit(this);
    FilterAName->setObjectName(QStringLiteral("FilterAName"));
    FilterAName->setPlaceholderText(QStringLiteral("نام انبار"));
    filters->addWidget(FilterAName);
    filters->addWidget(FilterKName);
    filters->addStretch();
    for (QLineEdit* f : {FilterKName, FilterAName})
        connect(f, &QLineEdit::textChanged, this, [this] { applyFilter(); });

    auto* footer = new QHBoxLayout;
    lblFooterTotal = new QLabel(this);
    lblFooterTotal->setObjectName(QStringLiteral("lblFooterTotal"));
    lblFooterTax = new QLabel(this);
    lblFooterTax->setObjectName(QStringLiteral("lblFooterTax"));
    lblFooterDiscount = new QLabel(this);
    lblFooterDiscount->setObjectName(QStringLiteral("lblFooterDiscount"));
    footer->addStretch();
    footer->addWidget(lblFooterDiscount);
    footer->addWidget(lblFooterTax);
    footer->addWidget(lblFooterTotal);

    // Laid out right to left in the order of the sections.
    cxHeader1 =
        MakeKeyBar(this, kSectionTexts, m_sections, [this](int s) { cxHeader1SectionClick(s); });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(filters);
    v->addWidget(cxGrid1, 1);
    v->addLayout(footer);
    v->addWidget(cxHeader1);

    // The rules of the lines, and the windows they open.
    CorrectionLines& c = *m_core;
    // The hooks capture this panel. They live inside m_core, which the panel owns, so the core
    // must not be handed to anything that outlives the panel.
    c.refresh = [this](qint64 rowId) { refresh(rowId); };
    c.chooseWarehouse = [this] {
        // Outside correction the box is disabled, and a request for a warehouse then leaves focus
        // and popup alone.
        if (cxLookupAnbar->isEnabled()) {
            cxLookupAnbar->setFocus();
            cxLookupAnbar->showPopup();
        }
    };
    // setWarehouse() moves the box with its signals blocked, so a switch that comes from the core
    // does not return through cxLookupAnbarChanged().
    c.warehouseChanged = [this](const QString& A_Code) { setWarehouse(A_Code); };
    c.goodsLineDialog = [this](const GoodsRow& g, DialogLine& d, bool selectionsCorrect) {
        GoodsLineRequest r;
        r.owner = this;
        r.server = &m_year;
        r.TmpFactorId = m_ctx.tmpId;
        r.GroupID = m_ctx.groupId;
        r.TarafeFactorCode = m_ctx.guyCode;
        r.priceEnabled = app::HasCapability(3);
        r.descriptionVisible = !app::UseLocalTmpDB;
        r.DateOfFactor =
            m_ctx.invoiceDate.isValid() ? DateTimeToSolarText(m_ctx.invoiceDate) : QString();
        // Passed through from the core untouched; the panel only adds the invoice, party, date and
        // rights that the dialog needs.
        r.selectionsCorrect = selectionsCorrect;
        r.S_AName = warehouseName(g.A_Code);
        return GoodsLineDialog()(r, g, d);
    };

    // A panel made before the company-year database is open (the window registry's check)
    // starts without warehouses.
    try {
        loadWarehouses();
    } catch (const db::DbError& e) {
        app::LogFormError(kReviewWindowName, e);
    }
    // Connected after the first load, so filling the box is not taken for a choice.
    connect(cxLookupAnbar, &QComboBox::currentIndexChanged, this,
            [this] { cxLookupAnbarChanged(); });
    // activated comes only from the user's own choice, unlike currentIndexChanged, so setting the
    // warehouse from code does not pull the focus into the scan box. Choosing the empty row leaves
    // the focus where it is.
    connect(cxLookupAnbar, &QComboBox::activated, this, [this] {
        if (!SelectedAnbarCode().isEmpty())
            Ed_SearchKala->setFocus();
    });

    // The rule in force now decides the discount column in view mode too.
    DiscountRule rule;
    // A failed read of the rule or of the server time is logged and the construction goes on,
    // because the rule is needed here only for the discount column.
    try {
        LoadActiveRetailDiscounts(m_year, app::ServerNow(m_year), rule);
    } catch (const std::exception& e) {
        app::LogFormError(kReviewWindowName, e);
    }
    m_ruleActive = rule.active();
    m_ruleWhole = rule.wholeInvoice();
    clear();
}

// Defined here because destroying the owned CorrectionLines needs its complete type, which this
// file includes.
ReviewLines::~ReviewLines() = default;

QWidget* ReviewLines::warehouseBox()
{
    return cxLookupAnbar;
}

QLineEdit* ReviewLines::scanBox()
{
    return Ed_SearchKala;
}

QWidget* ReviewLines::functionBar()
{
    return cxHeader1;
}

// Fills the box with three columns: control tick, name, code. Row 0 is left blank and means that
// no warehouse is chosen, which is why the other methods search from row 1 and treat an index
// above 0 as a real choice.
void ReviewLines::loadWarehouses()
{
    auto* model = new QStandardItemModel(0, 3, cxLookupAnbar);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("کنترل"), QStringLiteral("نام انبار"), QStringLiteral("کد انبار")});
    model->appendRow({new QStandardItem, new QStandardItem, new QStandardItem});
    Query q(m_year, QStringLiteral("SELECT A_Code, A_Name, COALESCE(CtrlMojodi, 0) FROM AnbarId "
                                   "ORDER BY A_Code"));
    q.exec();
    while (q.next()) {
        auto* ctrl = new QStandardItem;
        // Setting a check state without making the item checkable draws the tick but does not let
        // the user toggle it.
        ctrl->setCheckState(q.at(2).toBool() ? Qt::Checked : Qt::Unchecked);
        ctrl->setEditable(false);
        model->appendRow(
            {ctrl, new QStandardItem(q.at(1).toString()), new QStandardItem(q.at(0).toString())});
    }
    // Replacing the model moves the current index by itself; blocking keeps that from being
    // reported as a choice.
    const QSignalBlocker block(cxLookupAnbar);
    cxLookupAnbar->setModel(model);
    cxLookupAnbar->setModelColumn(1);
}

// The core's A_Code is the single source for the chosen warehouse. The box only mirrors it, and
// setWarehouse() and cxLookupAnbarChanged() keep the two in step.
QString ReviewLines::SelectedAnbarCode() const
{
    return m_core->A_Code;
}

QString ReviewLines::warehouseName(const QString& A_Code) const
{
    // The cast holds even when loadWarehouses() failed: a combo box starts with a
    // QStandardItemModel of its own. That one has no rows, so the loop does not run and the name
    // comes back empty.
    auto* model = static_cast<QStandardItemModel*>(cxLookupAnbar->model());
    for (int r = 1; r < model->rowCount(); ++r)
        if (model->item(r, 2)->text() == A_Code)
            return model->item(r, 1)->text();
    return {};
}

// A code that is empty or not in the list selects row 0 and stores an empty code, so the core does
// not keep a warehouse that the box cannot show. Any half-typed scan is dropped, as it was meant
// for the previous warehouse.
void ReviewLines::setWarehouse(const QString& A_Code)
{
    auto* model = static_cast<QStandardItemModel*>(cxLookupAnbar->model());
    int row = 0;
    for (int r = 1; r < model->rowCount(); ++r)
        if (model->item(r, 2)->text() == A_Code)
            row = r;
    {
        const QSignalBlocker block(cxLookupAnbar);
        cxLookupAnbar->setCurrentIndex(row);
    }
    m_core->A_Code = row > 0 ? A_Code : QString();
    Ed_SearchKala->clear();
}

// Handles a change made in the box itself. Row 0, or no row at all (-1), gives an empty code.
void ReviewLines::cxLookupAnbarChanged()
{
    Ed_SearchKala->clear();
    const int r = cxLookupAnbar->currentIndex();
    auto* model = static_cast<QStandardItemModel*>(cxLookupAnbar->model());
    m_core->A_Code = r > 0 ? model->item(r, 2)->text() : QString();
    qCInfo(lcReviewLines).noquote() << "warehouse" << m_core->A_Code;
}

// Reads m_ruleActive and m_ruleWhole, so both must be set before the call. A rule on the whole
// invoice hides the discount column even from a cashier who may give discounts; the capability
// counts only when no rule is active. Tax and duty appear or disappear together.
void ReviewLines::applyColumns()
{
    // The discount column: under a rule of lines, or without a rule for a cashier who may
    // give discounts.
    const bool discount = m_ruleActive ? !m_ruleWhole : app::HasCapability(4);
    cxGrid1->setColumnHidden(ReviewColDiscount, !discount);
    cxGrid1->setColumnHidden(ReviewColTax, !app::Opt.CalcTaxIsEnable);
    cxGrid1->setColumnHidden(ReviewColDuty, !app::Opt.CalcTaxIsEnable);
}

void ReviewLines::enableSections()
{
    for (int s = 0; s < 6; ++s)
        m_sections[s]->setEnabled(sectionClickable(s));
}

// The one gate for the sections: it sets the buttons' enabled state and is asked again for clicks
// and shortcut keys. With an issued invoice shown and no correction running, 0 to 2 answer true
// and 3 to 5 false.
bool ReviewLines::sectionClickable(int section) const
{
    if (section < 0 || section > 5)
        return false;
    if (section <= 2)
        return m_R_Id > 0 || correcting();
    return correcting();
}

// Drops the invoice but keeps the filter texts, the rule flags and the core's settings. Callers
// that need the issued id afterwards must save it first, as startCorrecting() does.
void ReviewLines::clear()
{
    m_ctx = ReviewContext{};
    m_R_Id = 0;
    // The core holds its own copy of the working invoice's id; it is reset together with m_ctx so
    // that the two do not point at different invoices.
    m_core->ctx.id = 0;
    cxGrid1->setRowCount(0);
    lblFooterTotal->clear();
    lblFooterTax->clear();
    lblFooterDiscount->clear();
    setWarehouse(QString());
    cxLookupAnbar->setEnabled(false);
    Ed_SearchKala->clear();
    enableSections();
}

void ReviewLines::showIssued(qint64 R_Id)
{
    clear();
    m_R_Id = R_Id;
    applyColumns();
    // Goes to showLines() directly instead of refresh(), which serves only the working copy and
    // would emit totalsChanged().
    showLines(IssuedLines(m_year, R_Id), -1);
    enableSections();
}

// Switches from viewing to correcting the same invoice. The core is given its context and settings
// before the default warehouse is set and the lines are read.
void ReviewLines::startCorrecting(const ReviewContext& ctx)
{
    // clear() zeroes m_R_Id, so the issued invoice's id is carried across it.
    const qint64 issued = m_R_Id;
    clear();
    m_R_Id = issued;
    m_ctx = ctx;
    CorrectionLines& c = *m_core;
    c.ctx.id = ctx.tmpId;
    // The discount rule comes from the invoice's context, not from the rule the constructor loaded
    // for the present moment.
    c.ctx.rule.DisCount_ID = ctx.DisCount_ID;
    c.ctx.rule.Dis_KindOfKala = ctx.Dis_KindOfKala;
    c.ctx.rule.Dis_FreeKind = ctx.Dis_FreeKind;
    c.ctx.rule.Dis_FreeQt = ctx.Dis_FreeQt;
    c.ctx.CalcTaxIsEnable = app::Opt.CalcTaxIsEnable;
    c.ctx.PosPriceField =
        app::PosPriceField.isEmpty() ? QStringLiteral("List_PrRe") : app::PosPriceField;
    // Replaces the whole settings object, so the customer's code and group have to be written
    // after it.
    c.settings = AddSettingsFromOptions();
    c.settings.customerCode = ctx.guyCode;
    c.settings.customerGroup = ctx.groupId;
    c.SysActionOnRepeatKala = app::Opt.SysActionOnRepeatKala;
    // The server is asked for its time only when the application holds no valid server date.
    c.serverDate = app::ServerDate.isValid() ? app::ServerDate : app::ServerNow(m_year).date();
    c.DateOfFactor = ctx.invoiceDate.isValid() ? DateTimeToSolarText(ctx.invoiceDate) : QString();
    // Taken from the invoice's rule before applyColumns() runs, otherwise the discount column
    // would follow the rule that was set earlier.
    m_ruleActive = c.ctx.rule.active();
    m_ruleWhole = c.ctx.rule.wholeInvoice();
    applyColumns();
    cxLookupAnbar->setEnabled(true);
    if (!ctx.defaultAnbar.isEmpty())
        setWarehouse(ctx.defaultAnbar);
    // No line is asked for by id, and clear() has emptied the grid, so the first line becomes
    // current.
    refresh(-1);
    enableSections();
}

bool ReviewLines::hasLines() const
{
    return cxGrid1->rowCount() > 0;
}

// Counts the grid's rows, including those the filter hides.
int ReviewLines::itemCount() const
{
    return cxGrid1->rowCount();
}

// Returns 0 when there is no current line; callers test for an id above 0 before acting on it.
qint64 ReviewLines::currentRowId() const
{
    const int r = cxGrid1->currentRow();
    if (r < 0 || r >= cxGrid1->rowCount() || !cxGrid1->item(r, ReviewColRowId))
        return 0;
    return cxGrid1->item(r, ReviewColRowId)->text().toLongLong();
}

void ReviewLines::focusLines()
{
    cxGrid1->setFocus();
}

// Rebuilds the grid from scratch and picks the current row in three steps: the line whose id is
// positionOn, else the row number that was current before, else the first row. With row 2 current
// and 4 lines left after a deletion, row 2 stays current and now shows the next line; if the old
// number was 4, it no longer fits and row 0 is taken.
void ReviewLines::showLines(const QList<ReviewLine>& lines, qint64 positionOn)
{
    // Must be read before the rows are removed, since emptying the grid also loses its current
    // row.
    const int before = cxGrid1->currentRow();
    cxGrid1->setRowCount(0);
    cxGrid1->setRowCount(int(lines.size()));
    int current = -1;
    Currency total, tax, discount;
    for (int r = 0; r < lines.size(); ++r) {
        const ReviewLine& l = lines[r];
        auto cell = [&](int c, const QString& text) {
            cxGrid1->setItem(r, c, new QTableWidgetItem(text));
        };
        cell(ReviewColWarehouse, l.A_Name);
        cell(ReviewColName, l.K_Name1);
        cell(ReviewColUnit, l.UnitName);
        cell(ReviewColQty, l.K_Qty1.toString());
        cell(ReviewColPrice, MoneyText(l.Price));
        cell(ReviewColDiscount, MoneyText(l.Takhfif));
        cell(ReviewColTax, MoneyText(l.Tax));
        cell(ReviewColDuty, MoneyText(l.Duty));
        cell(ReviewColTotal, MoneyText(l.Sum_Price));
        cell(ReviewColRowId, QString::number(l.RowID));
        total += l.Sum_Price;
        tax += l.Tax;
        discount += l.Takhfif;
        if (l.RowID == positionOn)
            current = r;
    }
    if (current < 0 && !lines.isEmpty())
        current = before >= 0 && before < lines.size() ? before : 0;
    if (current >= 0)
        cxGrid1->setCurrentCell(current, ReviewColName);
    // The sums are taken over all the lines passed in, so filtering the grid does not change the
    // footer.
    lblFooterTotal->setText(MoneyTextRial(total));
    lblFooterTax->setText(MoneyText(tax));
    lblFooterDiscount->setText(MoneyText(discount));
    // The rows are new and therefore visible; the filter texts still in the boxes have to be
    // applied to them again.
    applyFilter();
}

// A row stays visible only when both texts match. An empty box matches every name, so clearing
// both shows all rows again.
void ReviewLines::applyFilter()
{
    const QString name = FilterKName->text().trimmed();
    const QString warehouse = FilterAName->text().trimmed();
    for (int r = 0; r < cxGrid1->rowCount(); ++r) {
        const bool shown =
            cxGrid1->item(r, ReviewColName)->text().contains(name, Qt::CaseInsensitive) &&
            cxGrid1->item(r, ReviewColWarehouse)->text().contains(warehouse, Qt::CaseInsensitive);
        cxGrid1->setRowHidden(r, !shown);
    }
}

// Rereads the working copy and places the cursor on rowId. Outside correction it does nothing, so
// a late call cannot replace the lines of an issued invoice.
void ReviewLines::refresh(qint64 rowId)
{
    if (!correcting())
        return;
    showLines(WorkingCopyLines(m_year, m_ctx.tmpId), rowId);
    qCInfo(lcReviewLines).noquote()
        << "working copy" << m_ctx.tmpId << "lines" << cxGrid1->rowCount();
    emit totalsChanged();
}

void ReviewLines::scanEntered()
{
    // The shorthand and the adding act only while correcting; in view mode every code
    // answers with the warehouse message.
    if (!correcting()) {
        const ScanAction a = ParseScanText(Ed_SearchKala->text(), currentRowId() > 0,
                                           m_core->settings.layouts, ReducedScanSyntax());
        if (a.command == ScanCommand::QuantityTypo)
            ShowInfoMessage(ScanTexts::NotANumberTypo);
        else if (a.command == ScanCommand::QuantityRefused)
            ShowInfoMessage(ScanTexts::NotANumber);
        else if (a.command == ScanCommand::Goods)
            m_core->CheckWarehouseChosen();
        Ed_SearchKala->clear();
        return;
    }
    // The core does the parsing and the adding; the result only says what to do with the box and
    // whether to open the search.
    const EnterResult e = m_core->Enter(Ed_SearchKala->text(), currentRowId());
    if (e.openSearch) {
        if (cxHeader1->isEnabled())
            cxHeader1SectionClick(5);
        // Returns before the box handling below, because searchGoods() does its own clearing and
        // focusing.
        return;
    }
    ApplyBoxAfter(Ed_SearchKala, e.add.box);
    // Focus stays where it is only if nothing was done and the text is to be kept.
    if (e.add.outcome != AddOutcome::Nothing || e.add.box != BoxAfter::Keep)
        Ed_SearchKala->setFocus();
    qCInfo(lcReviewLines).noquote() << "scanned" << int(e.add.outcome);
}

// Lets the user pick goods in the chosen warehouse and passes the pick to the goods-line dialog.
// If the search is cancelled or the goods row is not found, no dialog opens, but the box is still
// cleared and focused. With guardedSearch an exception is logged and shown as a message here;
// without it the exception goes on to the caller.
void ReviewLines::searchGoods(int box, const QString& text, bool guardedSearch)
{
    CorrectionLines& c = *m_core;
    if (!c.CheckWarehouseChosen())
        return;
    GoodsSearchRequest request;
    request.owner = this;
    request.server = &m_year;
    request.A_Code = c.A_Code;
    request.box = SearchBox(box);
    request.text = text;
    request.showStock = app::HasCapability(5);
    const auto run = [&] {
        if (const auto chosen = GoodsSearch()(request)) {
            if (const auto g = c.goodsRow(c.A_Code, *chosen))
                c.RunGoodsLineDialog(*g);
        }
    };
    if (guardedSearch) {
        try {
            run();
        } catch (const std::exception& e) {
            app::LogFormError(kReviewWindowName, e);
            ShowInfoMessage(CorrectionTexts::SoftwareError);
        }
    } else {
        run();
    }
    Ed_SearchKala->clear();
    Ed_SearchKala->setFocus();
}

// Decides what a key does before the scan box sees it: true swallows the key, false lets the box
// handle it as usual.
bool ReviewLines::scanKey(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        scanEntered();
        return true;
    }
    if (key == Qt::Key_Up) {
        focusLines();
        return true;
    }
    // Ctrl and Alt combinations are left to the normal handling, so editing shortcuts keep working
    // in the box.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString t = e->text();
    // Keys that produce no text, such as the arrows and function keys, pass through unclassified.
    if (t.size() != 1)
        return false;
    const ScanSyntax syntax = ReducedScanSyntax();
    switch (ClassifyScanKey(t[0], false, !SelectedAnbarCode().isEmpty(), syntax)) {
    case ScanKeyAction::Insert:
        return false;
    case ScanKeyAction::Drop:
        return true;
    case ScanKeyAction::SearchByName:
        // The typed letter itself starts the search. The key is swallowed, so it does not also
        // land in the box.
        if (correcting())
            searchGoods(int(SearchBoxFor(app::Opt.KindOfSearchKala, false)), t, true);
        else
            m_core->CheckWarehouseChosen();
        return true;
    case ScanKeyAction::SearchByCode:
        // Here the search text is what the box already holds, without the key that triggered it:
        // with 12 in the box, 12 is searched.
        if (correcting())
            searchGoods(int(SearchBoxFor(app::Opt.KindOfSearchKala, true)), Ed_SearchKala->text(),
                        true);
        else
            m_core->CheckWarehouseChosen();
        return true;
    }
    return false;
}

// Opens the tracking window of the current line: serials for section 0, expiry dates for 1, models
// for 2. The section indexes a three-wide table, so it must stay within 0 to 2;
// cxHeader1SectionClick() ensures this. Nothing opens if the goods code is not found or the goods
// are not tracked that way.
void ReviewLines::openDetail(int section)
{
    const qint64 rowId = currentRowId();
    if (rowId <= 0)
        return;
    const int r = cxGrid1->currentRow();
    QString K_Code;
    // The row id belongs to a different table in each mode: the working copy while correcting,
    // D_Retail for an issued invoice. The goods code has to be read from the matching one.
    if (correcting()) {
        if (const auto line = m_core->store().line(m_ctx.tmpId, rowId))
            K_Code = line->K_Code;
    } else {
        K_Code =
            Query::scalar(m_year, QStringLiteral("SELECT K_Code FROM D_Retail WHERE RowId = :R"),
                          {{QStringLiteral("R"), qlonglong(rowId)}})
                .toString();
    }
    if (K_Code.isEmpty())
        return;
    const bool tracked = section == 0   ? app::CheckSerialFlag(m_year, K_Code, true)
                         : section == 1 ? app::CheckExpiryFlag(m_year, K_Code, true)
                                        : app::CheckModelFlag(m_year, K_Code, true);
    if (!tracked)
        return;
    static const char* const kinds[2][3] = {
        {"SKD_PerSerial_Havaleh", "SKD_PerExp_Havaleh", "SKD_PerModel_Havaleh"},
        {"SKD_TmpSerial", "SKD_TmpExp", "SKD_TmpModel"},
    };
    // While correcting, the details hang on the working invoice. For an issued one they hang on
    // the H_Havaleh document that shares its Hv_Nu, and the lowest id is taken if there are
    // several.
    qint64 headerId = m_ctx.tmpId;
    if (!correcting())
        headerId =
            Query::scalar(m_year,
                          QStringLiteral("SELECT MIN(V.Hv_Id) FROM H_Havaleh V JOIN H_Retail H ON "
                                         "V.Hv_Nu = H.Hv_Nu WHERE H.R_Id = :R"),
                          {{QStringLiteral("R"), qlonglong(m_R_Id)}})
                .toInt64();
    const QString className = QStringLiteral("TFSeletedKala_Detail");
    m_opened << className;
    qCInfo(lcReviewLines).noquote() << "open" << className;
    app::LineDetailArgs args;
    args.kind = QString::fromLatin1(kinds[correcting() ? 1 : 0][section]);
    args.headerId = headerId;
    args.lineRowId = rowId;
    args.goodsName = cxGrid1->item(r, ReviewColName)->text();
    args.warehouseName = cxGrid1->item(r, ReviewColWarehouse)->text();
    args.quantity = cxGrid1->item(r, ReviewColQty)->text();
    QWidget* w = app::CreateChildWindow(className, window(), true, args);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so this method ends while the dialog is still showing; the
    // delete-on-close attribute frees it later.
    if (auto* d = qobject_cast<QDialog*>(w))
        d->open();
    else
        w->show();
}

// Common path for the key bar, the shortcut keys and a scan that asks for the search. It checks
// the gate again because not every caller has done so.
void ReviewLines::cxHeader1SectionClick(int section)
{
    if (!sectionClickable(section))
        return;
    const qint64 rowId = currentRowId();
    switch (section) {
    case 5:
        searchGoods(int(SearchBox::None), QString(), false);
        break;
    case 4:
        if (rowId > 0 && m_core->DeleteLine(rowId))
            Ed_SearchKala->setFocus();
        break;
    case 3:
        if (rowId > 0)
            m_core->EditLine(rowId);
        break;
    default:
        openDetail(section);
        break;
    }
}

// Returns false for a key it does not use, so that the owner can still act on it. A section key
// whose section is not available now also counts as not used.
bool ReviewLines::handleKey(QKeyEvent* e)
{
    // Only these three modifiers are compared, so an extra flag such as the keypad one does not
    // spoil an exact match.
    const Qt::KeyboardModifiers m =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = e->key();
    int section = -1;
    if (m == Qt::NoModifier) {
        if (key == Qt::Key_F2)
            section = 5;
        else if (key == Qt::Key_F3)
            section = 4;
        else if (key == Qt::Key_F4)
            section = 3;
    } else if (m == Qt::ShiftModifier) {
        if (key == Qt::Key_F8)
            section = 0;
        else if (key == Qt::Key_F7)
            section = 1;
        else if (key == Qt::Key_F6)
            section = 2;
    }
    if (section >= 0) {
        if (!sectionClickable(section))
            return false;
        cxHeader1SectionClick(section);
        return true;
    }
    // Reached only by keys that are not section shortcuts. Baskets add lines, hence they work only
    // while correcting.
    const auto basket =
        BasketKeyOf(key, m & Qt::ControlModifier, m & Qt::ShiftModifier, m & Qt::AltModifier);
    if (!basket || !correcting())
        return false;
    m_core->AddBasket(*basket);
    Ed_SearchKala->clear();
    Ed_SearchKala->setFocus();
    return true;
}

bool ReviewLines::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    // The cast is valid because every event other than a key press has already left above.
    auto* k = static_cast<QKeyEvent*>(e);
    if (watched == Ed_SearchKala)
        return scanKey(k);
    return QWidget::eventFilter(watched, e);
}

} // namespace tavrik::retail::ui
