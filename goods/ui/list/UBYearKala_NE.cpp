/*
 * Records the opening stock of one goods item in one warehouse: the user picks the warehouse,
 * enters quantity and unit value, and fills in models, batches or serials where the item is
 * tracked. One OpeningStockEntry, m_entry, lives as long as the window and supplies the ids under
 * which the tracking windows work, so tracking can be entered before the line is saved. m_tracking
 * remembers which kinds are confirmed, and SaveClick goes on only when none is missing. Leaving
 * without saving goes through CancelClick, which cancels the entry.
 */
#include "goods/ui/list/UBYearKala_NE.h"

#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/NumberText.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/warehouses/KeyPreview.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <algorithm>
#include <memory>

namespace tavrik::goods::ui {

namespace StockTexts = list::StockTexts;
using tavrik::ui::MakeButton;
using tavrik::ui::MakeMoneyBox;

namespace {
// The threshold is warning, so the qCInfo lines below stay silent until logging rules enable the
// category.
Q_LOGGING_CATEGORY(lcOpening, "tavrik.goods.opening", QtWarningMsg)

Quantity qtyOf(const QLineEdit* e)
{
    // Empty or unreadable text counts as zero, so callers need no separate case for it: the
    // tracking check refuses it as a quantity that is not positive.
    return ParseQuantityText(e->text().trimmed()).value_or(Quantity());
}
Currency moneyOf(const QLineEdit* e)
{
    return ParseCurrencyText(e->text().trimmed()).value_or(Currency());
}
} // namespace

TFBYearKala_NE::TFBYearKala_NE(QWidget* owner, db::Connection& c, const list::OpeningGoods& goods,
                               const QString& warehouseVisibility)
    : QDialog(owner), m_conn(c), m_goods(goods), m_tracking(goods)
{
    setObjectName(QStringLiteral("FBYearKala_NE"));
    setWindowTitle(StockTexts::EntryCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout();
    Label6 = new QLabel(goods.code, this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label4 = new QLabel(goods.name, this);
    Label4->setObjectName(QStringLiteral("Label4"));
    f->addRow(QStringLiteral("کد کالا :"), Label6);
    f->addRow(QStringLiteral("نام کالا :"), Label4);
    CbAnbar = new QComboBox(this);
    CbAnbar->setObjectName(QStringLiteral("CbAnbar"));
    for (const list::OpeningWarehouse& w :
         list::OpeningWarehouses(c, goods.code, warehouseVisibility))
        CbAnbar->addItem(w.name, w.code);
    // No warehouse is proposed, so the user has to choose one; showEvent makes the exception for a
    // single one.
    CbAnbar->setCurrentIndex(-1);
    f->addRow(QStringLiteral("انتخاب انبار :"), CbAnbar);
    LblACode = new QLabel(this);
    LblACode->setObjectName(QStringLiteral("LblACode"));
    f->addRow(QStringLiteral("کد انبار انتخاي شده :"), LblACode);
    CxMojodi = tavrik::ui::MakeNumberBox(this, "CxMojodi", true,
                                         tavrik::ui::NumberValidator::Kind::Decimal);
    f->addRow(QStringLiteral("موجودي کالا در ابتداي دوره :"), CxMojodi);
    CxArzesh = MakeMoneyBox(this, "CxArzesh", true);
    // Proposes the item's purchase price. The box is not connected to updateSum yet, which is one
    // reason for the call at the end of the constructor.
    CxArzesh->setText(goods.purchase.toString());
    f->addRow(QStringLiteral("ارزش ريالي واحد کالا :"), CxArzesh);
    cxSumArzesh = tavrik::ui::MakeShownBox(this, "cxSumArzesh");
    f->addRow(QStringLiteral("کل ارزش ريالي ابتداي دوره :"), cxSumArzesh);
    v->addLayout(f);
    auto* heads = new QHBoxLayout();
    cxHeader4 = MakeButton(this, "cxHeader4", QStringLiteral("F10=ورود طــــرح کالا "));
    cxHeader3 = MakeButton(this, "cxHeader3", QStringLiteral("F11=ورود سري ساخت"));
    cxHeader2 = MakeButton(this, "cxHeader2", QStringLiteral("F12=ورود شماره سريال "));
    const std::pair<QPushButton*, list::OpeningTracking> sections[] = {
        {cxHeader4, list::OpeningTracking::Model},
        {cxHeader3, list::OpeningTracking::Exp},
        {cxHeader2, list::OpeningTracking::Serial}};
    for (const auto& [b, kind] : sections) {
        // A kind the goods item does not track keeps its button grey. The function keys do not
        // pass through the button, so TrackingSectionClick checks again.
        b->setEnabled(list::Tracks(goods, kind));
        b->setFocusPolicy(Qt::NoFocus); // reached by its key, not on the Enter path
        connect(b, &QPushButton::clicked, this, [this, k = kind] { TrackingSectionClick(k); });
        heads->addWidget(b);
    }
    v->addLayout(heads);
    auto* buttons = new QHBoxLayout();
    Btn_Save = MakeButton(this, "Btn_Save", QStringLiteral("ثبت"), QStringLiteral("Ctrl+S"));
    Btn_Cancel = MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addWidget(Btn_Save);
    buttons->addWidget(Btn_Cancel);
    buttons->addStretch();
    v->addLayout(buttons);
    K_NuInBox = goods.perBox.toDouble();
    // Must exist before the user can act: the tracking, save and cancel handlers use it without a
    // null check.
    m_entry = std::make_unique<list::OpeningStockEntry>(m_conn, m_goods);
    connect(Btn_Save, &QPushButton::clicked, this, &TFBYearKala_NE::SaveClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBYearKala_NE::CancelClick);
    connect(CxMojodi, &QLineEdit::textChanged, this, &TFBYearKala_NE::updateSum);
    // Tracking was confirmed against the old quantity, so m_tracking is told of each change.
    connect(CxMojodi, &QLineEdit::textChanged, this, [this] { m_tracking.QuantityChanged(); });
    connect(CxArzesh, &QLineEdit::textChanged, this, &TFBYearKala_NE::updateSum);
    connect(CbAnbar, &QComboBox::currentIndexChanged, this,
            [this] { LblACode->setText(chosenWarehouse()); });
    // Qt sends activated for the user's choice but not for setCurrentIndex. Browsing with the
    // arrows in eventFilter therefore updates LblACode through currentIndexChanged and leaves the
    // focus in the box.
    connect(CbAnbar, &QComboBox::activated, this, [this] { CxMojodi->setFocus(); });
    PreviewKeys(this);
    updateSum();
}

TFBYearKala_NE::~TFBYearKala_NE() = default;

qint64 TFBYearKala_NE::TmpBYearID() const
{
    return m_entry ? m_entry->TmpBYearID() : 0;
}

// Empty when nothing is chosen; the callers treat that as a missing warehouse.
QString TFBYearKala_NE::chosenWarehouse() const
{
    return CbAnbar->currentIndex() >= 0 ? CbAnbar->currentData().toString() : QString();
}

// For display alone: Save receives quantity and unit value, not this product. 4 pieces at 1500
// show 6000. HalfToEven sends an exact half to the even neighbour, as 2.5 to 2 and 3.5 to 4 when
// rounding to whole numbers.
void TFBYearKala_NE::updateSum()
{
    const Currency sum = moneyOf(CxArzesh).times(qtyOf(CxMojodi), Rounding::HalfToEven);
    cxSumArzesh->setText(MoneyText(sum));
}

void TFBYearKala_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A single warehouse leaves nothing to choose, so it is taken and the focus goes straight to
    // the quantity.
    if (CbAnbar->count() == 1) {
        CbAnbar->setCurrentIndex(0);
        CxMojodi->setFocus();
    } else {
        CbAnbar->setFocus();
    }
}

// Quantity and warehouse must be known first, since the tracking rows are stored for that
// warehouse and their total is compared with that quantity. Each refusal puts the focus on the box
// to fill in.
void TFBYearKala_NE::TrackingSectionClick(list::OpeningTracking kind)
{
    if (!list::Tracks(m_goods, kind))
        return;
    const Quantity qty = qtyOf(CxMojodi);
    if (qty <= Quantity()) {
        ShowInfoMessage(StockTexts::QtyFirst);
        CxMojodi->setFocus();
        return;
    }
    if (chosenWarehouse().isEmpty()) {
        ShowInfoMessage(StockTexts::NoWarehouse);
        CbAnbar->setFocus();
        CbAnbar->showPopup();
        return;
    }
    // The line's rows: those of the line once it is written, else of the line to come (0).
    const qint64 row = m_entry->lineRowId();
    app::TrackingArgs args;
    args.headerId = m_entry->TmpBYearID();
    args.lineRowId = row;
    args.warehouseCode = chosenWarehouse();
    args.goodsCode = m_goods.code;
    args.warehouseName = CbAnbar->currentText();
    args.goodsName = m_goods.name;
    args.request = qty;
    args.pointFlag = m_goods.pointFlag;
    args.documentKind = app::SF_KH;
    if (!list::TrackingNewPage(kind).isEmpty())
        args.page = app::TrackingArgs::Page::New;
    const QString className = list::TrackingDialogClass(kind);
    std::unique_ptr<QWidget> w(app::CreateChildWindow(className, this, true, args));
    auto* d = qobject_cast<QDialog*>(w.get());
    if (!d || app::IsPendingWindow(w.get())) {
        ShowInfoMessage(QStringLiteral("اين بخش از برنامه هنوز نصب نشده است: ") + className);
        return;
    }
    d->setWindowTitle(d->windowTitle() + u' ' + m_goods.name);
    // The old confirmation is dropped before the window opens, so it cannot outlast changes made
    // there.
    m_tracking.setConfirmed(kind, false);
    const bool ok = d->exec() == QDialog::Accepted;
    // The total is read back after the window closes, not taken from it. Both conditions count:
    // with a quantity of 10, rows adding up to 8 leave the kind unconfirmed even if the window was
    // accepted, and so does a cancelled window with a total of 10.
    const Quantity total = list::OpeningTrackedTotal(m_conn, kind, m_entry->TmpBYearID(), row,
                                                     chosenWarehouse(), m_goods.code);
    m_tracking.setConfirmed(kind, ok && total == qty);
    qCInfo(lcOpening).noquote() << "tracking" << className << m_goods.code << "total"
                                << total.toString() << "of" << qty.toString();
}

// Checks run from cheap to final: the boxes, then the tracking, then the question to the user, and
// only then the write.
void TFBYearKala_NE::SaveClick()
{
    const Quantity qty = qtyOf(CxMojodi);
    const Currency value = moneyOf(CxArzesh);
    const list::OpeningCheck check = list::CheckOpeningStock(chosenWarehouse(), qty, value);
    if (!check.ok()) {
        ShowInfoMessage(check.message);
        if (check.field == list::OpeningField::Warehouse) {
            CbAnbar->setFocus();
            CbAnbar->showPopup();
        } else {
            // Warehouse was handled above, so a fault is either in the value or, in the remaining
            // case, in the quantity.
            QLineEdit* box = check.field == list::OpeningField::Value ? CxArzesh : CxMojodi;
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    // Opens the first missing kind and stops. Saving does not resume by itself: the user saves
    // again, and a second missing kind is then found in the same way.
    if (const auto missing = m_tracking.FirstUnconfirmed()) {
        ShowInfoMessage(missing->second);
        TrackingSectionClick(missing->first);
        return;
    }
    if (ShowQuestionMessage(StockTexts::Sure, mtWarning) != mrYes)
        return;
    const list::OpeningStockEntry::Result r =
        m_entry->Save(chosenWarehouse(), qty, value, objectName());
    qCInfo(lcOpening).noquote() << "opening stock" << m_goods.code << chosenWarehouse()
                                << qty.toString() << "answer" << r.code;
    if (!r.message.isEmpty())
        ShowInfoMessage(r.message);
    // Issued and Cancelled both end the window, with different results for the caller. After
    // another outcome it stays open with the user's input.
    if (r.outcome == list::OpeningStockEntry::Outcome::Issued) {
        m_done = true;
        done(mrOk);
    } else if (r.outcome == list::OpeningStockEntry::Outcome::Cancelled) {
        m_done = true;
        done(mrCancel);
    }
}

void TFBYearKala_NE::CancelClick()
{
    // The entry is cancelled before the window closes, as closing alone would not tell it.
    m_entry->Cancel();
    m_done = true;
    done(mrCancel);
}

// QDialog sends Esc and the window's close box here, so both cancel the entry like the button.
// done does not call reject, so there is no loop.
void TFBYearKala_NE::reject()
{
    CancelClick();
}

// Sees keys before the boxes do. Ctrl+S and the tracking keys work from any box; after them come
// the warehouse box's arrows and the Enter path from warehouse to quantity, value and Save.
bool TFBYearKala_NE::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (IsKey(k, Qt::Key_S, Qt::ControlModifier)) {
            SaveClick();
            return true;
        }
        const std::pair<int, list::OpeningTracking> sectionKeys[] = {
            {Qt::Key_F10, list::OpeningTracking::Model},
            {Qt::Key_F11, list::OpeningTracking::Exp},
            {Qt::Key_F12, list::OpeningTracking::Serial}};
        for (const auto& [key, kind] : sectionKeys)
            if (IsKey(k, key)) {
                TrackingSectionClick(kind);
                return true;
            }
        // With the list open its view handles the arrows itself.
        if (o == CbAnbar && !CbAnbar->view()->isVisible() && CbAnbar->count() > 0) {
            // The arrows browse the closed box and stay on it: only Enter or a choice from
            // the list goes on to the quantity.
            const int last = CbAnbar->count() - 1;
            const int at = CbAnbar->currentIndex();
            // -2 means that the key does not browse. With nothing chosen the index is -1, so Down
            // gives min(0, last) = 0 and Up gives max(-2, 0) = 0: either key picks the first
            // warehouse. At the ends the choice stays put.
            int to = -2;
            switch (k->key()) {
            case Qt::Key_Down:
                to = std::min(at + 1, last);
                break;
            case Qt::Key_Up:
                to = std::max(at - 1, 0);
                break;
            case Qt::Key_Home:
            case Qt::Key_PageUp:
                to = 0;
                break;
            case Qt::Key_End:
            case Qt::Key_PageDown:
                to = last;
                break;
            default:
                break;
            }
            // With a modifier the key is left to the box, so Alt+Down can still open the list.
            if (to >= 0 && k->modifiers() == Qt::NoModifier) {
                CbAnbar->setCurrentIndex(to);
                return true;
            }
        }
        // Enter moves on only once a warehouse is chosen; otherwise the key falls through to
        // QDialog.
        if (enter && o == CbAnbar && !chosenWarehouse().isEmpty()) {
            CxMojodi->setFocus();
            return true;
        }
        if (enter && o == CxMojodi) {
            CxArzesh->setFocus();
            CxArzesh->selectAll();
            return true;
        }
        if (enter && o == CxArzesh) {
            Btn_Save->setFocus();
            return true;
        }
        if (enter && o == Btn_Save) {
            SaveClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
