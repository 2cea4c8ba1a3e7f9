/*
 * Turns text typed or scanned into the sale window's box into work on the invoice. keyPress()
 * judges single keys before the box takes them, and enter() parses the finished text and
 * dispatches it as a command, a scale receipt or goods. Adding is done by a GoodsAdder, which
 * calls back through the functions set in the constructor for dialogs, price choice, database
 * writes and the box text. guarded() turns failures into logs and messages, apply() carries a
 * result back to the box, and sync() takes the current warehouse from the window first. ScanTrace
 * measures the time from a scan to the repainted window.
 */
#include "retail/ui/ScanBoxController.h"

#include "app/Access.h"
#include "app/Options.h"
#include "app/UDM2.h"
#include "common/ConversionError.h"
#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"
#include "retail/IssueInvoice.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/LinesPanel.h"
#include "retail/ui/USelectPriceKala.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcRetail)

namespace tavrik::retail::ui {

namespace {

const QString kWindowName = QStringLiteral("FRetail");

// The QtWarningMsg threshold keeps debug output of this category off until logging rules enable
// it, so tracing is opt-in.
Q_LOGGING_CATEGORY(lcScanTrace, "tavrik.retail.trace", QtWarningMsg)

} // namespace

// Holds one timing at a time: keyPressed() starts it and the first UpdateRequest afterwards ends
// it.
ScanTrace::ScanTrace(QWidget* window) : QObject(window), m_window(window) {}

void ScanTrace::keyPressed(const QString& text)
{
    if (!lcScanTrace().isDebugEnabled() || !m_window)
        return;
    // The window the widgets paint in: the sale window itself, or the frame it sits in.
    QWidget* top = m_window->window();
    // The top-level widget can change when the window is placed in another frame, so the filter
    // moves along with it and is never left on the old one.
    if (m_watched != top) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = top;
        top->installEventFilter(this);
    }
    qCDebug(lcScanTrace).noquote() << "trace scan key" << text;
    // Started after the log line, so the cost of writing that line is not measured.
    m_clock.start();
    m_pending = true;
}

bool ScanTrace::eventFilter(QObject* watched, QEvent* e)
{
    // A top-level widget paints its dirty regions and flushes them to the display when it
    // handles UpdateRequest; a zero timer fires once that handling is over.
    if (m_pending && watched == m_watched && e->type() == QEvent::UpdateRequest) {
        // Cleared at once, so later repaints of the same window are not counted for this scan.
        m_pending = false;
        const qint64 work = m_clock.nsecsElapsed();
        // Two readings split the time: with 12 ms at the UpdateRequest and 20 ms when the timer
        // fires, the log shows painted 20.00 and paint 8.00.
        QTimer::singleShot(0, this, [this, work] {
            const qint64 all = m_clock.nsecsElapsed();
            qCDebug(lcScanTrace).noquote()
                << "trace scan painted" << QString::number(all / 1e6, 'f', 2) << "paint"
                << QString::number((all - work) / 1e6, 'f', 2);
        });
    }
    // The event is only observed; passing it to the base class lets the window paint as usual.
    return QObject::eventFilter(watched, e);
}

ScanBoxController::ScanBoxController(QWidget* window, QLineEdit* box, LineContext& ctx,
                                     db::Connection& server, db::Connection* local, Hooks hooks)
    : QObject(window), m_window(window), m_box(box), m_ctx(ctx), m_server(server), m_local(local),
      m_hooks(std::move(hooks)), m_settings(AddSettingsFromOptions())
{
    m_adder = std::make_unique<GoodsAdder>(m_ctx, m_settings);
    m_adder->SysActionOnRepeatKala = app::Opt.SysActionOnRepeatKala;
    m_adder->currentLineName = [this] {
        return m_hooks.currentLineName ? m_hooks.currentLineName() : QString();
    };
    // The write and the refresh of the lines share one transaction, so the refresh runs before the
    // transaction ends and an exception from it also leaves through InOneTransaction. A row id of
    // 0 or less means there is no line to show, and the refresh is skipped.
    m_adder->runWrite = [this](const std::function<qint64()>& w) {
        InOneTransaction(m_ctx.store->lineConnection(), [&] {
            const qint64 row = w();
            if (row > 0 && m_hooks.refresh)
                m_hooks.refresh(row);
        });
    };
    // An empty code also brings the focus back, so the next scan lands in the box.
    m_adder->showCode = [this](const QString& code) {
        m_box->setText(code);
        if (code.isEmpty())
            m_box->setFocus();
    };
    m_adder->goodsLineDialog = [this](const GoodsRow& g, DialogLine& d) {
        return goodsLineDialog(g, d);
    };
    m_adder->pickPrice = [this](const GoodsRow& g, Currency listPrice) {
        return pickPrice(g, listPrice);
    };

    m_panel = new QWidget(window);
    m_panel->setObjectName(QStringLiteral("PanelNotFound"));
    auto* v = new QVBoxLayout(m_panel);
    v->setContentsMargins(0, 0, 0, 0);
    cxGridNotFound = new QTableWidget(0, 2, m_panel);
    cxGridNotFound->setObjectName(QStringLiteral("cxGridNotFound"));
    cxGridNotFound->setHorizontalHeaderLabels({QStringLiteral("رديف"), QStringLiteral("کد کالا")});
    cxGridNotFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list and its two buttons take no focus, otherwise a click on them would draw the
    // scanner's keystrokes away from the box.
    cxGridNotFound->setFocusPolicy(Qt::NoFocus);
    cxGridNotFound->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    v->addWidget(cxGridNotFound);
    // Opened above the lines, the list takes their room, never the window's bottom row.
    m_panel->setMaximumHeight(120);
    m_panel->hide();

    BtnShowNotFound = new QPushButton(QStringLiteral("کدهای یافت نشده"), window);
    BtnShowNotFound->setObjectName(QStringLiteral("BtnShowNotFound"));
    BtnShowNotFound->setFocusPolicy(Qt::NoFocus);
    BtnEmptyNotFound = new QPushButton(QStringLiteral("خالی کردن لیست"), window);
    BtnEmptyNotFound->setObjectName(QStringLiteral("BtnEmptyNotFound"));
    BtnEmptyNotFound->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until the list button has been clicked once, so the codes cannot be emptied
    // before the list was opened.
    BtnEmptyNotFound->setEnabled(false);
    // Read once here; a later change of the option does not show or hide the buttons of an
    // existing window.
    const bool listed = m_settings.SingleErrorOnNotFound;
    BtnShowNotFound->setVisible(listed);
    BtnEmptyNotFound->setVisible(listed);
    connect(BtnShowNotFound, &QPushButton::clicked, this, [this] {
        m_panel->setVisible(!m_panel->isVisible());
        BtnEmptyNotFound->setEnabled(true);
    });
    connect(BtnEmptyNotFound, &QPushButton::clicked, this, [this] { emptyList(); });
    m_trace = new ScanTrace(window);
}

ScanBoxController::~ScanBoxController() = default;

// Lasts only while no warehouse hook is set; with one, the next sync() overwrites this value.
void ScanBoxController::setWarehouse(const QString& A_Code)
{
    m_adder->A_Code = A_Code;
}

// Both the goods line dialog and the price dialog read the customer from these settings, so call
// this whenever the buyer changes.
void ScanBoxController::setCustomer(const QString& code, qint64 groupId)
{
    m_adder->settings().customerCode = code;
    m_adder->settings().customerGroup = groupId;
}

// Runs work that may throw and does not rethrow the three kinds caught here; others pass through.
// Callers therefore continue after a failure. The box text is left selected, so the next scan
// replaces it instead of being appended.
void ScanBoxController::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const GoodsLookupError& e) {
        // The code could not be looked up: the database's error, not "goods not found".
        app::LogFormError(kWindowName, e);
        ShowInfoMessage(IssueTexts::InsertDbError + QStringLiteral("\r\n") + e.nativeCode() +
                        QStringLiteral("\r\n") + e.message());
        m_box->selectAll();
        m_box->setFocus();
    } catch (const ConversionError& e) {
        // A number that does not read ends the adding through the application's handler.
        app::ReportUnhandledException(e);
        m_box->selectAll();
        m_box->setFocus();
    } catch (const db::DbError& e) {
        app::LogFormError(kWindowName, e.message());
        // The id -1 names no row; the lines are reloaded before the message opens, so the user
        // sees what is stored.
        if (m_hooks.refresh)
            m_hooks.refresh(-1);
        ShowInfoMessage(m_ctx.store->isLocal() ? InvoiceTexts::LocalInsertFailed
                                               : InvoiceTexts::ServerInsertFailed);
        m_box->selectAll();
        m_box->setFocus();
    }
}

// Shows the outcome of an add or a refused quantity change. The not-found code has to be read from
// the box first, because AddNotFoundCode() and ApplyBoxAfter() may change its text.
void ScanBoxController::apply(const AddResult& r)
{
    if (r.outcome == AddOutcome::NotFoundListed)
        AddNotFoundCode(m_box->text().trimmed());
    // The line is already stored at this point; the message only warns about its large id, and
    // only for the server store.
    if (r.outcome == AddOutcome::Added && !m_ctx.store->isLocal() && r.rowId > kTrackingIdBound)
        ShowInfoMessage(InvoiceTexts::RowIdTooLarge);
    ApplyBoxAfter(m_box, r.box);
    m_box->setFocus();
}

// Fills the request from the invoice context and the current customer. The local connection is
// passed only when the invoice is kept locally; otherwise it is null and the description is shown.
bool ScanBoxController::goodsLineDialog(const GoodsRow& g, DialogLine& d)
{
    GoodsLineRequest r;
    r.owner = m_window;
    r.server = &m_server;
    r.local = m_ctx.store->isLocal() ? m_local : nullptr;
    r.TmpFactorId = m_ctx.id;
    r.GroupID = m_adder->settings().customerGroup;
    r.TarafeFactorCode = m_adder->settings().customerCode;
    r.priceEnabled = app::HasCapability(3);
    r.descriptionVisible = !m_ctx.store->isLocal();
    return GoodsLineDialog()(r, g, d);
}

// SelectedPrice goes in as the list price and comes out as the choice. Cancelling gives nullopt,
// which differs from choosing a price of zero.
std::optional<Currency> ScanBoxController::pickPrice(const GoodsRow& g, Currency listPrice)
{
    TFSelectPriceKala dlg(m_window, m_server);
    dlg.KCode = g.K_Code;
    dlg.K_Name = g.K_Name1;
    dlg.GroupID = m_adder->settings().customerGroup;
    dlg.GuyCodeTarafHesab = m_adder->settings().customerCode;
    dlg.SelectedPrice = listPrice;
    dlg.Forminit();
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.SelectedPrice;
}

// Opens the goods search and then the line dialog for the chosen code. Without a warehouse it
// returns quietly and leaves the box as it was.
void ScanBoxController::searchGoods(SearchBox box, const QString& text)
{
    sync();
    if (m_adder->A_Code.isEmpty())
        return;
    GoodsSearchRequest request;
    request.owner = m_window;
    request.server = &m_server;
    request.A_Code = m_adder->A_Code;
    request.box = box;
    request.text = text;
    request.showStock = app::HasCapability(5);
    std::optional<QString> chosen;
    // Only the search itself is covered here. Adding the chosen goods runs in guarded() below, so
    // a database error there gets its own message. After a failed search nothing is chosen and the
    // adding is skipped.
    try {
        chosen = GoodsSearch()(request);
    } catch (const std::exception&) {
        app::LogMessage(QStringLiteral("Freatl"), QStringLiteral("show Search Kala"));
        ShowInfoMessage(QStringLiteral("error in Show Search kala"));
    }
    if (chosen) {
        guarded([&] {
            if (const auto g =
                    OpenGoodsRow(m_server, m_adder->A_Code, *chosen, m_ctx.PosPriceField))
                m_adder->RunGoodsLineDialog(*g);
        });
    }
    m_box->clear();
    m_box->setFocus();
}

// The box is cleared after apply(), so whatever the result put there does not remain for the next
// scan.
void ScanBoxController::addCardGoods(const QString& K_Code, Quantity q)
{
    sync();
    guarded([&] { apply(m_adder->AddCardGoods(K_Code, q)); });
    m_box->clear();
    m_box->setFocus();
}

void ScanBoxController::addBasket(QChar key)
{
    sync();
    guarded([&] { m_adder->AddBasket(key); });
    m_box->clear();
    m_box->setFocus();
}

// Returns false for a combination that is no basket key, so the caller can offer it elsewhere.
bool ScanBoxController::basketShortcut(QKeyEvent* e)
{
    const auto key =
        BasketKeyOf(e->key(), e->modifiers() & Qt::ControlModifier,
                    e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::AltModifier);
    if (!key)
        return false;
    addBasket(*key);
    return true;
}

// Called at the start of each entry point that uses the warehouse, as the user may have picked
// another since. Without the hook the value from setWarehouse() stays.
void ScanBoxController::sync()
{
    if (m_hooks.warehouse)
        m_adder->A_Code = m_hooks.warehouse();
}

// Returns true when the key is used up here and must not reach the box, false when it should be
// handled as usual.
bool ScanBoxController::keyPress(QKeyEvent* e)
{
    sync();
    // Delete empties the whole box, not one character.
    if (e->key() == Qt::Key_Delete) {
        m_box->clear();
        return true;
    }
    if (e->key() == Qt::Key_Up) {
        if (m_hooks.focusLines)
            m_hooks.focusLines();
        return true;
    }
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString t = e->text();
    // Arrows, function keys and the like carry no text and are left to the usual handling.
    if (t.size() != 1)
        return false;
    const bool warehouse = !m_adder->A_Code.isEmpty();
    switch (ClassifyScanKey(t[0], app::Opt.IsVisibleTouchOnPOS, warehouse)) {
    case ScanKeyAction::Insert:
        return false;
    case ScanKeyAction::Drop:
        return true;
    case ScanKeyAction::SearchByName:
        // The pressed letter has not reached the box yet, so it is handed over as the start of the
        // name. The search by code below passes the text already in the box instead.
        searchGoods(SearchBoxFor(app::Opt.KindOfSearchKala, false), t);
        return true;
    case ScanKeyAction::SearchByCode:
        searchGoods(SearchBoxFor(app::Opt.KindOfSearchKala, true), m_box->text());
        return true;
    }
    return false;
}

// Each command decides what happens to the text: KeepText leaves it, a bad number clears it, and a
// quantity change leaves it to the hook. Only the paths that add goods ask canAddGoods first, and
// a refusal keeps the text.
void ScanBoxController::enter()
{
    // Placed before parsing, so the measured time covers the whole handling of the scan.
    m_trace->keyPressed(m_box->text());
    sync();
    const ScanAction a =
        ParseScanText(m_box->text(), m_hooks.currentRowId && m_hooks.currentRowId() > 0,
                      m_adder->settings().layouts);
    switch (a.command) {
    case ScanCommand::OpenSearch:
        if (!m_hooks.canAddGoods || m_hooks.canAddGoods())
            searchGoods(SearchBox::None, QString());
        return;
    case ScanCommand::ReadCustomerCard:
        if (m_hooks.readCustomerCard)
            m_hooks.readCustomerCard();
        m_box->clear();
        return;
    case ScanCommand::KeepText:
        return;
    case ScanCommand::SetSeller:
        try {
            if (SetLineSeller(*m_ctx.store, m_hooks.currentRowId(), a.sellerCode) &&
                m_hooks.refresh)
                m_hooks.refresh(m_hooks.currentRowId());
        } catch (const db::DbError& e) {
            app::LogMessage(kWindowName, InvoiceTexts::UpdateLog);
            app::LogFormError(kWindowName, e.message());
            ShowInfoMessage(InvoiceTexts::UpdateFailed);
        }
        m_box->clear();
        return;
    case ScanCommand::SellerNotANumber:
    case ScanCommand::QuantityRefused:
        ShowInfoMessage(ScanTexts::NotANumber);
        m_box->clear();
        return;
    case ScanCommand::QuantityTypo:
        ShowInfoMessage(ScanTexts::NotANumberTypo);
        m_box->clear();
        return;
    case ScanCommand::ChangeQuantity:
        if (m_hooks.changeQuantity)
            m_hooks.changeQuantity(a.change);
        return;
    case ScanCommand::ScaleReceipt:
    case ScanCommand::Goods:
        break;
    }
    if (m_hooks.canAddGoods && !m_hooks.canAddGoods())
        return;
    if (a.command == ScanCommand::ScaleReceipt) {
        // A receipt that did not parse carries its error text, which is reported through the
        // application's handler without being thrown.
        if (!a.receipt)
            app::ReportUnhandledException(ConversionError(a.error));
        else
            guarded([&] { m_adder->ImportScaleReceipt(*a.receipt); });
        m_box->clear();
        m_box->setFocus();
        return;
    }
    guarded([&] { apply(m_adder->ScanGoods(a)); });
    // Logged after a failed scan too, since guarded() does not rethrow the errors it catches; the
    // entry shows that a code was scanned, not that a line was added.
    qCInfo(lcRetail).noquote() << "scanned" << a.text;
}

bool ScanBoxController::quantityChangeAllowed(qint64 rowId, const QuantityChange& change)
{
    sync();
    AddResult r;
    bool allowed = true;
    guarded([&] { allowed = m_adder->CheckQuantityChange(rowId, change, r); });
    // The result touches the box only on a refusal; an allowed change leaves its text alone.
    if (!allowed)
        apply(r);
    return allowed;
}

// Rows are numbered from 1: with two codes listed, r is 2 and the new row shows 3. A code scanned
// twice gets two rows. The warning sign on the button shows that codes are waiting even while the
// list is closed.
void ScanBoxController::AddNotFoundCode(const QString& text)
{
    const int r = cxGridNotFound->rowCount();
    cxGridNotFound->insertRow(r);
    cxGridNotFound->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
    cxGridNotFound->setItem(r, 1, new QTableWidgetItem(text));
    BtnEmptyNotFound->setProperty("alert", true);
    BtnEmptyNotFound->setText(QStringLiteral("⚠ خالی کردن لیست"));
    m_box->clear();
}

QStringList ScanBoxController::notFoundCodes() const
{
    QStringList codes;
    // Column 1 is filled for each row AddNotFoundCode() inserts, so item() has a cell to return.
    for (int r = 0; r < cxGridNotFound->rowCount(); ++r)
        codes << cxGridNotFound->item(r, 1)->text();
    return codes;
}

void ScanBoxController::emptyList()
{
    // Removing from the last row up keeps the remaining indexes valid; going upwards from 0 would
    // skip every second row.
    for (int r = cxGridNotFound->rowCount() - 1; r >= 0; --r)
        cxGridNotFound->removeRow(r);
    m_panel->hide();
    BtnEmptyNotFound->setProperty("alert", false);
    BtnEmptyNotFound->setText(QStringLiteral("خالی کردن لیست"));
}

} // namespace tavrik::retail::ui
