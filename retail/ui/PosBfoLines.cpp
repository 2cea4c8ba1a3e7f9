/*
 * Runs the line list of a sales return: scanning, searching, editing and deleting lines, their
 * tracking details, stock and aggregate barcodes. Keys arrive through eventFilter for its own
 * boxes and grid and through handleKey for the function keys; the key bar, its shortcuts and the
 * row buttons meet in cxHeader1SectionClick. Writes go to ReturnLines, which holds a callback for
 * redrawing the grid, and linesChanged tells the owner. setInvoice comes first: without an invoice
 * the grid is empty and the section actions do nothing. Line actions work on the grid's current
 * row, known by its hidden RowId.
 */
#include "retail/ui/PosBfoLines.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/LinesPanel.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReturnLines, "tavrik.retail.return", QtWarningMsg)

namespace tavrik::retail::ui {

using db::Query;

namespace {

const QString kBfoWindowName = QStringLiteral("FPosBfo");

// The order is the grid's column order, and the header captions set in the constructor must follow
// it. BfoColumnCount gives the number of columns, so a new one goes before it.
enum BfoColumn
{
    BfoColTrack,
    BfoColSumPrice,
    BfoColDuty,
    BfoColTax,
    BfoColPrice,
    BfoColQty2,
    BfoColUnit,
    BfoColQty1,
    BfoColName,
    BfoColCode,
    BfoColAnbar,
    BfoColRowId,
    BfoColumnCount
};

// The captions of the key bar, by section.
const char* const kSections[7] = {
    "Shift+F5 = جزئيات", "Shift+F8 = سريال کالا", "Shift+F7 = سري ساخت ",  "Shift+F6 = طرح کالا",
    "F4 = اصلاح",        "F3 = حذف کالا ",        "F2 = اضافه کردن کالا ",
};

} // namespace

// The editing rules live in m_lines, which calls back here for the goods dialog and for redrawing.
// refreshLines has to be the last step: it writes to the footer labels and, for a row, asks
// m_sections[0] whether to show the properties button.
PosBfoLines::PosBfoLines(db::Connection& year, QWidget* parent)
    : QWidget(parent), m_year(year), m_store(MakeServerStore(year))
{
    setObjectName(QStringLiteral("PosBfoLines"));
    m_lines = std::make_unique<ReturnLines>(*m_store, ReturnSettingsFromOptions());
    m_lines->goodsLineDialog = [this](const GoodsRow& g, DialogLine& d) {
        return goodsLineDialog(g, d);
    };
    // Inside the write's transaction: the grid shows what was written.
    m_lines->refresh = [this](qint64 rowId) { refreshLines(rowId); };

    Ed_SearchKala = new QLineEdit(this);
    Ed_SearchKala->setObjectName(QStringLiteral("Ed_SearchKala"));
    Ed_SearchKala->setMaxLength(kScanBoxLength);
    Ed_SearchKala->setPlaceholderText(QStringLiteral("جستجوي کالا :"));
    Ed_SearchKala->installEventFilter(this);

    TvKala = new QTableWidget(0, BfoColumnCount, this);
    TvKala->setObjectName(QStringLiteral("TvKala"));
    TvKala->setHorizontalHeaderLabels(
        {QStringLiteral("جزئيات"), QStringLiteral("جمع مبلغ"), QStringLiteral("عوارض"),
         QStringLiteral("ماليات"), QStringLiteral("في"), QStringLiteral("تعداد در کارتن"),
         QStringLiteral("واحد"), QStringLiteral("مقدار"), QStringLiteral("نام کالا"),
         QStringLiteral("کد کالا"), QStringLiteral("نام انبار"), QStringLiteral("RowId")});
    SetUpLinesGrid(TvKala, BfoColName);
    // Amounts and quantities are never cut: their columns take their texts' width.
    for (int c :
         {BfoColSumPrice, BfoColDuty, BfoColTax, BfoColPrice, BfoColQty2, BfoColUnit, BfoColQty1})
        TvKala->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    TvKala->setColumnHidden(BfoColCode, true);
    TvKala->setColumnHidden(BfoColRowId, true);
    TvKala->setColumnHidden(BfoColQty2, !app::Opt.P_WithR2);
    TvKala->installEventFilter(this);
    connect(TvKala, &QTableWidget::cellDoubleClicked, this, [this] { ShowLineStock(); });

    cxHeader1 =
        MakeKeyBar(this, kSections, m_sections, [this](int s) { cxHeader1SectionClick(s); });
    // The properties section serves only the business kinds that keep them.
    const int kind = app::Installation.BusinessKind;
    // Kinds 2 to 6 enable it. The same state decides whether rows get a properties button and what
    // Shift+F5 does.
    m_sections[0]->setEnabled(kind >= 2 && kind <= 6);

    auto* footer = new QHBoxLayout;
    lblSumPrice = new QLabel(this);
    lblSumPrice->setObjectName(QStringLiteral("lblSumPrice"));
    lblSumTax = new QLabel(this);
    lblSumTax->setObjectName(QStringLiteral("lblSumTax"));
    lblSumQty = new QLabel(this);
    lblSumQty->setObjectName(QStringLiteral("lblSumQty"));
    footer->addWidget(lblSumPrice);
    footer->addWidget(lblSumTax);
    footer->addWidget(lblSumQty);

    GroupBoxBarcode = new QGroupBox(ReturnTexts::AggregateCaption, this);
    GroupBoxBarcode->setObjectName(QStringLiteral("GroupBoxBarcode"));
    auto* g = new QHBoxLayout(GroupBoxBarcode);
    cxTextEdit4 = new QLineEdit(GroupBoxBarcode);
    cxTextEdit4->setObjectName(QStringLiteral("cxTextEdit4"));
    cxTextEdit4->setMaxLength(100);
    cxTextEdit4->installEventFilter(this);
    CxQuantity = new QLineEdit(GroupBoxBarcode);
    CxQuantity->setObjectName(QStringLiteral("CxQuantity"));
    CxQuantity->setMaxLength(12);
    CxQuantity->setLayoutDirection(Qt::LeftToRight);
    CxQuantity->setText(QStringLiteral("1"));
    CxQuantity->installEventFilter(this);
    g->addWidget(new QLabel(QStringLiteral("کد :"), GroupBoxBarcode));
    g->addWidget(cxTextEdit4, 1);
    g->addWidget(new QLabel(QStringLiteral("تعداد :"), GroupBoxBarcode));
    g->addWidget(CxQuantity);
    GroupBoxBarcode->hide();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(GroupBoxBarcode);
    v->addWidget(TvKala, 1);
    v->addLayout(footer);
    v->addWidget(cxHeader1);
    refreshLines(-1);
}

PosBfoLines::~PosBfoLines() = default;

QLineEdit* PosBfoLines::scanBox()
{
    return Ed_SearchKala;
}

// An id of 0 or less stands for no invoice: the grid and sums are emptied, and scanning, searching
// and the key bar do nothing until a real id is set.
void PosBfoLines::setInvoice(qint64 tmpId)
{
    m_lines->TmpFaktorID = tmpId;
    refreshLines(-1);
}

// The scan box is emptied so that text typed under the old warehouse is not looked up in the new
// one.
void PosBfoLines::setWarehouse(const QString& A_Code)
{
    Ed_SearchKala->clear();
    m_lines->SelectedAnbarCode = A_Code;
}

void PosBfoLines::setParty(const QString& guyCode, qint64 groupId)
{
    m_lines->settings().guyCode = guyCode;
    m_lines->settings().groupId = groupId;
}

void PosBfoLines::setInvoiceDate(const QDate& d)
{
    m_date = d;
}

bool PosBfoLines::hasLines() const
{
    return TvKala->rowCount() > 0;
}

void PosBfoLines::focusLines()
{
    TvKala->setFocus();
}

// Returns -1 when no row is current, so callers test for an id above 0. The id comes from the
// hidden RowId cell, because row numbers can change with a refresh.
qint64 PosBfoLines::currentRowId() const
{
    const int r = TvKala->currentRow();
    if (r < 0 || r >= TvKala->rowCount() || !TvKala->item(r, BfoColRowId))
        return -1;
    return TvKala->item(r, BfoColRowId)->text().toLongLong();
}

QString PosBfoLines::currentName() const
{
    const int r = TvKala->currentRow();
    return r >= 0 && TvKala->item(r, BfoColName) ? TvKala->item(r, BfoColName)->text() : QString();
}

// Rebuilds the whole grid and the sums from the database over m_year, the connection the store is
// also made from, so a call from inside a write sees its rows before the commit. The row with id
// positionOn becomes current; with -1, or an id that is gone, the last row does. With no rows
// nothing is selected and the sums are zero.
void PosBfoLines::refreshLines(qint64 positionOn)
{
    TvKala->setRowCount(0);
    Currency sum, tax;
    Quantity qty;
    if (m_lines->TmpFaktorID > 0) {
        // The LEFT JOINs keep a line whose goods, unit or warehouse record is missing. A null
        // K_Kind counts as 'F'. The line sum is Sum_Price less Takhfif plus K_Tax and K_Duty: 1000
        // - 100 + 60 + 30 gives 990.
        Query q(m_year,
                QStringLiteral("SELECT D.RowID, D.K_Code, K.K_Name1, U.Name, A.A_Name, D.K_Qty1, "
                               "D.K_Qty2, D.Price, D.Sum_Price - D.Takhfif + D.K_Tax + D.K_Duty, "
                               "D.K_Tax, D.K_Duty, K.Model_Flag, K.Exp_Flag, K.Serial_Flag FROM "
                               "TmpDFactor D LEFT JOIN KalaId K ON "
                               "K.K_Code = D.K_Code LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1 "
                               "LEFT JOIN AnbarId A ON A.A_Code = D.A_Code WHERE D.Id = :Id AND "
                               "COALESCE(D.K_Kind, 'F') = 'F' ORDER BY D.RowID"));
        q.bind(QStringLiteral("Id"), qlonglong(m_lines->TmpFaktorID));
        q.exec();
        int current = -1;
        while (q.next()) {
            const int r = TvKala->rowCount();
            TvKala->insertRow(r);
            const auto cell = [&](int c, const QString& text) {
                TvKala->setItem(r, c, new QTableWidgetItem(text));
            };
            const qint64 rowId = q.at(0).toInt64();
            const Currency lineSum = q.at(8).toCurrency();
            cell(BfoColRowId, QString::number(rowId));
            cell(BfoColCode, q.at(1).toString());
            cell(BfoColName, q.at(2).toString());
            cell(BfoColUnit, q.at(3).toString());
            cell(BfoColAnbar, q.at(4).toString());
            cell(BfoColQty1, q.at(5).toQuantity().toString());
            cell(BfoColQty2, q.at(6).toQuantity().toString());
            cell(BfoColPrice, MoneyText(q.at(7).toCurrency()));
            cell(BfoColSumPrice, MoneyText(lineSum));
            cell(BfoColTax, MoneyText(q.at(9).toCurrency()));
            cell(BfoColDuty, MoneyText(q.at(10).toCurrency()));
            // Serial, expiry, model: the flags are passed in the order of sections 1, 2 and 3, the
            // reverse of their order in the SELECT.
            trackingButtons(r, rowId, {q.at(13).toBool(), q.at(12).toBool(), q.at(11).toBool()});
            sum += lineSum;
            tax += q.at(9).toCurrency();
            qty += q.at(5).toQuantity();
            if (rowId == positionOn)
                current = r;
        }
        if (current < 0)
            current = TvKala->rowCount() - 1;
        if (current >= 0)
            TvKala->setCurrentCell(current, BfoColName);
    }
    lblSumPrice->setText(MoneyTextRial(sum));
    lblSumTax->setText(MoneyTextRial(tax));
    lblSumQty->setText(qty.toString());
    qCInfo(lcReturnLines).noquote() << "lines" << m_lines->TmpFaktorID << "rows"
                                    << TvKala->rowCount() << "sum" << sum.toString();
}

void PosBfoLines::trackingButtons(int row, qint64 rowId, std::array<bool, 3> kept)
{
    // Serials, expiry dates and models of the goods it tracks, and its properties where the
    // business kind keeps them: the buttons run sections 1, 2, 3 and 0 of the key bar.
    auto* cellBox = new QWidget;
    auto* h = new QHBoxLayout(cellBox);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    const std::pair<int, const char*> buttons[] = {
        {3, "طرح"}, {2, "انقضا"}, {1, "سريال"}, {0, "جزئيات"}};
    for (const auto& [section, caption] : buttons) {
        // `kept` starts at section 1, so section 3 reads kept[2]. Section 0 has no flag of its own
        // and follows the key bar's button.
        const bool shown = section == 0 ? m_sections[0]->isEnabled() : kept[section - 1];
        if (!shown)
            continue;
        auto* b = new QPushButton(QString::fromUtf8(caption), cellBox);
        b->setObjectName(QStringLiteral("BtnTrack%1").arg(section));
        b->setFocusPolicy(Qt::NoFocus);
        // A click on the button does not make its row current, and the section action works on the
        // current row, so the line is found and selected first. The id is captured, not the row
        // number, which can change.
        connect(b, &QPushButton::clicked, this, [this, rowId, s = section] {
            for (int r = 0; r < TvKala->rowCount(); ++r)
                if (TvKala->item(r, BfoColRowId)->text().toLongLong() == rowId)
                    TvKala->setCurrentCell(r, BfoColName);
            cxHeader1SectionClick(s);
        });
        h->addWidget(b);
    }
    // The grid takes ownership of cellBox, so clearing the rows deletes the buttons too.
    TvKala->setCellWidget(row, BfoColTrack, cellBox);
}

void PosBfoLines::changed(qint64 rowId)
{
    refreshLines(rowId);
    emit linesChanged();
}

// Wraps a write so that a database error is logged and shown and the grid read again; other
// exceptions pass through. Redrawing after a success is left to the refresh callback of
// ReturnLines. linesChanged goes out after a failure too, because the lines were read again.
void PosBfoLines::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const db::DbError& e) {
        // Whatever was written is rolled back: the grid shows the lines as they are.
        app::LogFormError(kBfoWindowName, e.message());
        // The refresh callback may already have shown rows that the rollback took back.
        // currentRowId is read before the grid is cleared; if its line is gone, the last row is
        // chosen.
        refreshLines(currentRowId());
        ShowInfoMessage(InvoiceTexts::ServerInsertFailed);
    }
    emit linesChanged();
}

bool PosBfoLines::warehouseChosen()
{
    if (!m_lines->SelectedAnbarCode.isEmpty())
        return true;
    ShowInfoMessage(ReturnTexts::ChooseWarehouse);
    emit warehouseRequested();
    return false;
}

// Stops further goods while a line has no personnel code, and makes that line current, so that a
// seller code scanned next lands on it.
bool PosBfoLines::CheckPersonnelCodes()
{
    const auto missing = m_lines->FirstLineWithoutPersonnel();
    if (!missing)
        return true;
    for (int r = 0; r < TvKala->rowCount(); ++r)
        if (TvKala->item(r, BfoColRowId)->text().toLongLong() == missing->RowID)
            TvKala->setCurrentCell(r, BfoColName);
    ShowInfoMessage(ReturnTexts::PersonnelMissing + missing->K_Name1);
    return false;
}

bool PosBfoLines::goodsLineDialog(const GoodsRow& g, DialogLine& d)
{
    GoodsLineRequest r;
    r.owner = window();
    r.server = &m_year;
    r.TmpFactorId = m_lines->TmpFaktorID;
    r.GroupID = m_lines->settings().groupId;
    r.TarafeFactorCode = m_lines->settings().guyCode;
    r.priceEnabled = m_lines->settings().canChangePrice;
    r.descriptionVisible = true;
    r.saleReturn = true;
    r.S_AName = m_anbarName;
    r.DateOfFactor = m_date.isValid() ? DateTimeToSolarText(m_date) : QString();
    return GoodsLineDialog()(r, g, d);
}

// The warning is for a newly added line alone and does not undo it. The focus is set last, since a
// message box takes it away.
void PosBfoLines::applyBox(const AddResult& r)
{
    if (r.outcome == AddOutcome::Added && r.rowId > kTrackingIdBound)
        ShowInfoMessage(InvoiceTexts::RowIdTooLarge);
    ApplyBoxAfter(Ed_SearchKala, r.box);
    Ed_SearchKala->setFocus();
}

void PosBfoLines::searchGoods(const QString& letter)
{
    if (m_lines->TmpFaktorID <= 0 || !warehouseChosen())
        return;
    GoodsSearchRequest request;
    request.owner = window();
    request.server = &m_year;
    request.A_Code = m_lines->SelectedAnbarCode;
    request.box =
        letter.isEmpty() ? SearchBox::None : SearchBoxFor(app::Opt.KindOfSearchKala, false);
    request.text = letter;
    // An exception in the search is logged and leaves `chosen` empty, so nothing is added; the
    // scan box is still cleared and focused.
    std::optional<QString> chosen;
    try {
        chosen = GoodsSearch()(request);
    } catch (const std::exception& e) {
        app::LogFormError(kBfoWindowName, e);
    }
    if (chosen) {
        guarded([&] {
            if (const auto g = m_lines->goodsRow(m_lines->SelectedAnbarCode, *chosen))
                m_lines->RunGoodsLineDialog(*g);
        });
    }
    Ed_SearchKala->clear();
    Ed_SearchKala->setFocus();
}

bool PosBfoLines::scanKey(QKeyEvent* e)
{
    const int key = e->key();
    // The keypad flag is masked out, so Enter on the keypad counts as a plain Enter.
    const Qt::KeyboardModifiers m =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m == Qt::NoModifier || m == Qt::KeypadModifier) {
            Ed_SearchKalaKeyDown();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Up && m == Qt::NoModifier) {
        focusLines();
        return true;
    }
    if (key == Qt::Key_Space && m == Qt::ControlModifier) {
        Ed_SearchKala->selectAll();
        emit partyRequested();
        return true;
    }
    if (m & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString t = e->text();
    if (t.size() != 1)
        return false;
    const bool warehouse = !m_lines->SelectedAnbarCode.isEmpty();
    // The character decides, together with whether a warehouse is chosen: a dropped key and
    // SearchByCode are both swallowed, SearchByName opens the goods search with that letter, and
    // Insert returns false so that the box takes the key itself.
    switch (ClassifyScanKey(t[0], false, warehouse, ReturnScanSyntax())) {
    case ScanKeyAction::Drop:
        return true;
    case ScanKeyAction::SearchByName:
        searchGoods(t);
        return true;
    case ScanKeyAction::SearchByCode:
        return true;
    case ScanKeyAction::Insert:
        if (t[0].isLetter() && !warehouse)
            warehouseChosen(); // the letter still goes into the box
        return false;
    }
    return false;
}

// Reads the whole box at Enter and acts on the command found in it. Setting a seller and changing
// a quantity return before the personnel check, so a line's missing code can still be supplied;
// goods have to pass it.
void PosBfoLines::Ed_SearchKalaKeyDown()
{
    if (m_lines->TmpFaktorID <= 0)
        return;
    if (!warehouseChosen())
        return;
    const qint64 rowId = currentRowId();
    const ScanAction a =
        ParseScanText(Ed_SearchKala->text(), rowId > 0, ScanLayouts{m_lines->settings().weight, {}},
                      ReturnScanSyntax());
    qCInfo(lcReturnLines).noquote() << "scan" << a.text;
    switch (a.command) {
    case ScanCommand::OpenSearch:
        if (cxHeader1->isEnabled())
            cxHeader1SectionClick(6);
        return;
    case ScanCommand::KeepText:
        return;
    case ScanCommand::SetSeller:
        try {
            m_lines->SetPersonnel(rowId, a.sellerCode);
        } catch (const db::DbError& e) {
            app::LogMessage(kBfoWindowName, InvoiceTexts::UpdateLog);
            app::LogFormError(kBfoWindowName, e.message());
            ShowInfoMessage(InvoiceTexts::UpdateFailed);
            refreshLines(rowId);
        }
        Ed_SearchKala->clear();
        return;
    case ScanCommand::SellerNotANumber:
    case ScanCommand::QuantityRefused:
        ShowInfoMessage(ScanTexts::NotANumber);
        Ed_SearchKala->clear();
        return;
    case ScanCommand::QuantityTypo:
        ShowInfoMessage(ScanTexts::NotANumberTypo);
        Ed_SearchKala->clear();
        return;
    case ScanCommand::ChangeQuantity:
        changeQuantity(a.change);
        return;
    // These two have no action of their own here and go to ScanGoods like any goods text.
    case ScanCommand::ReadCustomerCard:
    case ScanCommand::ScaleReceipt:
    case ScanCommand::Goods:
        break;
    }
    if (!CheckPersonnelCodes())
        return;
    guarded([&] { applyBox(m_lines->ScanGoods(a)); });
}

void PosBfoLines::changeQuantity(const QuantityChange& change)
{
    const qint64 rowId = currentRowId();
    // Starts as LineVanished because guarded swallows a database error: if ChangeRowQty gives no
    // answer, the lines are still read again below.
    QuantityResult result = QuantityResult::LineVanished;
    guarded([&] { result = m_lines->ChangeRowQty(rowId, change); });
    if (ShowQuantityResult(Ed_SearchKala, result))
        refreshLines(-1);
    Ed_SearchKala->setFocus();
}

// The section numbers are positions in kSections, so the captions, the function keys and this
// switch must change together. Sections 0 to 3 share ShowTracking.
void PosBfoLines::cxHeader1SectionClick(int section)
{
    if (m_lines->TmpFaktorID <= 0)
        return;
    switch (section) {
    case 6:
        if (CheckPersonnelCodes())
            searchGoods(QString());
        break;
    case 5:
        DeleteCurrentLine();
        break;
    case 4:
        EditCurrentLine();
        break;
    default:
        ShowTracking(section);
        break;
    }
}

void PosBfoLines::EditCurrentLine()
{
    const qint64 rowId = currentRowId();
    if (rowId <= 0)
        return;
    const auto line = m_store->line(m_lines->TmpFaktorID, rowId);
    // The panel follows the line's warehouse before the edit: with 01 selected and a line from 02,
    // 02 becomes the selection and the owner is told through the signal. Later scans then use 02
    // as well.
    if (line && !line->A_Code.isEmpty() && line->A_Code != m_lines->SelectedAnbarCode) {
        m_lines->SelectedAnbarCode = line->A_Code;
        emit warehouseSwitched(line->A_Code);
    }
    // The flag carries the news out of guarded, so the message is shown after the write has
    // finished and not inside it.
    bool vanished = false;
    guarded([&] { m_lines->EditLine(rowId, &vanished); });
    if (vanished)
        ShowInfoMessage(ReturnTexts::EditVanished);
    TvKala->setFocus();
}

void PosBfoLines::DeleteCurrentLine()
{
    const qint64 rowId = currentRowId();
    if (rowId <= 0 ||
        ShowQuestionMessage(InvoiceTexts::AskDelete, mtWarning, mbYes | mbNo) != mrYes)
        return;
    const int r = TvKala->currentRow();
    const qint64 before =
        r > 0 ? TvKala->item(r - 1, BfoColRowId)->text().toLongLong() : qint64(-1);
    m_lines->DeleteLine(rowId);
    changed(before);
    Ed_SearchKala->setFocus();
}

void PosBfoLines::ShowTracking(int section)
{
    const qint64 rowId = currentRowId();
    if (rowId <= 0)
        return;
    const auto line = m_store->line(m_lines->TmpFaktorID, rowId);
    if (!line)
        return;
    if (section == 1 && !app::CheckSerialFlag(m_year, line->K_Code, true))
        return;
    if (section == 2 && !app::CheckExpiryFlag(m_year, line->K_Code, true))
        return;
    if (section == 3 && !app::CheckModelFlag(m_year, line->K_Code, true))
        return;
    // Indexed by section, so it keeps the order serial, expiry, model; the blank entry holds the
    // place of section 0.
    static const char* const kinds[4] = {"", "SKD_TmpSerial", "SKD_TmpExp", "SKD_TmpModel"};
    app::LineDetailArgs args;
    args.kind = section == 0 ? QString() : QString::fromLatin1(kinds[section]);
    args.goodsName = line->K_Name1;
    args.warehouseName = TvKala->item(TvKala->currentRow(), BfoColAnbar)->text();
    args.quantity = line->K_Qty1.toString();
    args.goodsCode = line->K_Code;
    args.lineRowId = rowId;
    args.headerId = m_lines->TmpFaktorID;
    QWidget* w =
        app::CreateChildWindow(QStringLiteral("TFSeletedKala_Detail"), window(), true, args);
    // The pointer is not kept here, so the window deletes itself when closed. A dialog is shown
    // with open(), which returns at once and does not block this call.
    w->setAttribute(Qt::WA_DeleteOnClose);
    qCInfo(lcReturnLines).noquote() << "open TFSeletedKala_Detail" << section;
    if (auto* d = qobject_cast<QDialog*>(w))
        d->open();
    else
        w->show();
}

void PosBfoLines::ShowAggregateBox()
{
    GroupBoxBarcode->show();
    cxTextEdit4->setFocus();
}

void PosBfoLines::AggregateEntered()
{
    if (m_lines->TmpFaktorID <= 0 || !warehouseChosen())
        return;
    // A quantity that cannot be read counts as 1, so a mistyped number does not stop the barcode.
    auto qty = ParseQuantityText(CxQuantity->text().trimmed());
    if (!qty)
        qty = Quantity::fromWhole(1);
    try {
        qint64 rowId = 0;
        const int answer =
            m_lines->AddAggregateBarcode(cxTextEdit4->text().trimmed(), *qty, &rowId);
        qCInfo(lcReturnLines).noquote() << "aggregate" << answer;
        const QString message = AggregateBarcodeMessage(answer);
        if (!message.isEmpty())
            ShowInfoMessage(message);
        emit linesChanged();
    } catch (const db::DbError& e) {
        // On a failure the code stays in the box and can be sent again with Enter. On the normal
        // path it is cleared, while CxQuantity keeps its value for the next code.
        app::LogFormError(kBfoWindowName, e.message());
        refreshLines(currentRowId());
        ShowInfoMessage(ReturnTexts::AggregateDbError + e.nativeCode() + QStringLiteral("\r") +
                        e.message());
        return;
    }
    cxTextEdit4->clear();
    cxTextEdit4->setFocus();
}

void PosBfoLines::ShowLineStock()
{
    const qint64 rowId = currentRowId();
    if (rowId <= 0)
        return;
    if (!app::UserAccess.FR_Anbar) {
        ShowInfoMessage(ReturnTexts::NoAccess);
        return;
    }
    if (app::MainForm) {
        if (QWidget* open = app::MainForm->findChildWindow(QStringLiteral("FRepKala"))) {
            // When the widget sits inside an MDI subwindow, raising the widget alone would change
            // its order only within that subwindow, so the subwindow is raised first.
            if (auto* sw = qobject_cast<QMdiSubWindow*>(open->parentWidget()))
                sw->raise();
            open->raise();
            open->activateWindow();
            return;
        }
    }
    const int r = TvKala->currentRow();
    QWidget* owner = app::MainForm ? static_cast<QWidget*>(app::MainForm) : window();
    QWidget* w = app::CreateChildWindow(QStringLiteral("TFRepKala"), owner, false);
    if (auto* code = w->findChild<QLabel*>(QStringLiteral("Label2")))
        code->setText(TvKala->item(r, BfoColCode)->text());
    if (auto* name = w->findChild<QLabel*>(QStringLiteral("Label4")))
        name->setText(TvKala->item(r, BfoColName)->text());
    // The window is known here only as a QWidget, so the report is started by method name; looking
    // the name up first avoids Qt's warning when there is no such method.
    if (w->metaObject()->indexOfMethod("CreateReport()") >= 0)
        QMetaObject::invokeMethod(w, "CreateReport");
    qCInfo(lcReturnLines).noquote() << "open TFRepKala";
    w->showMaximized();
}

// True means the key was used. Plain F2 and the Shift keys need an enabled key bar; with it
// disabled they return false and stay with the caller.
bool PosBfoLines::handleKey(QKeyEvent* e)
{
    const Qt::KeyboardModifiers m =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = e->key();
    if (m == Qt::NoModifier) {
        if (key == Qt::Key_F2 && cxHeader1->isEnabled()) {
            cxHeader1SectionClick(6);
            return true;
        }
        if (key == Qt::Key_F3) {
            cxHeader1SectionClick(5);
            return true;
        }
        if (key == Qt::Key_F4) {
            cxHeader1SectionClick(4);
            return true;
        }
        return false;
    }
    if (m != Qt::ShiftModifier || !cxHeader1->isEnabled())
        return false;
    switch (key) {
    case Qt::Key_F5:
        // Shift+F5 has two meanings: for business kind 4 section 0 is enabled and its properties
        // open, while for kind 1 it is disabled and the aggregate barcode box appears instead.
        if (m_sections[0]->isEnabled())
            cxHeader1SectionClick(0);
        else
            ShowAggregateBox();
        return true;
    case Qt::Key_F6:
        cxHeader1SectionClick(3);
        return true;
    case Qt::Key_F7:
        cxHeader1SectionClick(2);
        return true;
    case Qt::Key_F8:
        cxHeader1SectionClick(1);
        return true;
    default:
        return false;
    }
}

// Handles key presses alone. In the aggregate box Enter moves from the quantity to the code, and
// Enter in the code adds it. On the grid Enter edits the current line and keypad plus shows its
// stock; keys not taken go on to the base class.
bool PosBfoLines::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (watched == Ed_SearchKala)
        return scanKey(k) || QWidget::eventFilter(watched, e);
    if (watched == TvKala) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            cxHeader1SectionClick(4);
            return true;
        }
        if (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
            ShowLineStock();
            return true;
        }
    }
    if (watched == cxTextEdit4 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        AggregateEntered();
        return true;
    }
    if (watched == CxQuantity && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        cxTextEdit4->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace tavrik::retail::ui
