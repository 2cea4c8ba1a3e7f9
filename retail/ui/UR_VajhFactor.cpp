/*
 * Runs the payment step of an invoice: the amounts of additions and deductions, cash box amounts,
 * discount, cheques, card and points are gathered, checked and stored. The figures live in m_f;
 * editors and keys change m_f and showFigures() redraws from it, while m_store does the reading
 * and writing. The entry functions at the end must set the ids and preset sums before the window
 * is shown, because the first showEvent() loads everything by them. Confirm() checks and then
 * saves cash rows and items; Back() saves only the items. The caller gets the result as a
 * PaymentOutcome.
 */
#include "retail/ui/UR_VajhFactor.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/SystemRoutines.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "devices/terminals/TerminalDispatcher.h"
#include "persons/sms/SmsMessaging.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/ui/UR_VajhModati.h"

#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// The category starts at warning level, so the qCInfo lines below stay silent until logging rules
// switch tavrik.payment on.
Q_LOGGING_CATEGORY(lcPayment, "tavrik.payment", QtWarningMsg)

namespace tavrik::retail::ui {

using db::Query;

namespace {

// Also handed to the card payment object, so that errors met there are logged under the same
// source as the window's own.
const QString kLogSource = QStringLiteral("FR_VajhFactor");

// Column numbers of cxGrid1, in the order of the header list given to grid() in build(). The
// amount must stay at column 0, because MoneyDelegate opens an editor for that column alone.
enum MoneyColumn
{
    ViewPrice,
    ViewSc_Name,
    ViewCsCode,
    TableViewcheck,
    MoneyColumns
};
// Column numbers of cxGrid2. The header list in build() and the texts list in refreshOUGrid()
// follow this order, and OUColumns (6) bounds the loop over that list, so a new column has to be
// added in all three places.
enum OUColumn
{
    EKPrice,
    EKName,
    EKKind,
    EKOUId,
    EKViewDefValue,
    EKViewDefKind,
    OUColumns
};

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    return tavrik::ui::MakeButton(parent, name, text, {}, {}, tavrik::ui::ButtonKeys::EnterPresses);
}

// A grid whose pending edit can be committed from outside (F5 while the editor is open).
class MoneyTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // Does nothing unless an editor is open. Committing goes through the delegate's setModelData()
    // and so reaches takeTypedAmount(); closing comes second, since a closed editor has no text
    // left to commit.
    void commitEditing()
    {
        if (state() != EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// The cast is unchecked: g has to be a table made by grid(), which is the case for cxGrid1 and
// cxGrid2.
void commitEditing(QTableWidget* g)
{
    static_cast<MoneyTable*>(g)->commitEditing();
}

// Builds an empty table; the refresh methods add the rows.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* g = new MoneyTable(0, int(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Row r of a grid is entry r of m_f.money or m_f.items. Sorting would break that match, and
    // typed amounts would land on the wrong entry.
    g->setSortingEnabled(false);
    g->horizontalHeader()->setSectionsMovable(false);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    return g;
}

// The key must come from the keypad or with Shift held; a plus that carries neither modifier is
// not taken as the command.
bool isPlus(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Plus && (k->modifiers() & (Qt::KeypadModifier | Qt::ShiftModifier));
}

// Qt reports the main Enter key and the keypad one under different codes, so both are tested.
bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// Text that cannot be parsed counts as zero, without a message.
Currency typedAmount(const QLineEdit* e)
{
    return ParseCurrencyText(e->text()).value_or(Currency());
}

} // namespace

// The amount editor of both grids: Enter commits and moves on; "+" in a money cell takes the
// remainder.
class MoneyDelegate : public QStyledItemDelegate
{
public:
    // The view is also the QObject parent. That matters because setItemDelegate() takes no
    // ownership, so the grid's destruction is what frees the delegate.
    MoneyDelegate(QTableWidget* view, TFR_VajhFactor* window)
        : QStyledItemDelegate(view), m_view(view), m_window(window)
    {
    }
    // Returning no editor keeps the name, kind and hidden columns read-only, in addition to the
    // item flags set by the refresh methods.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        if (index.column() != 0)
            return nullptr;
        auto* e = new tavrik::ui::NumberEdit(parent);
        e->setObjectName(QStringLiteral("AmountEditor"));
        e->setLayoutDirection(Qt::LeftToRight);
        return e;
    }
    // A zero opens as an empty box, so the cashier need not delete it first. Leaving the box empty
    // gives zero again, because takeTypedAmount() reads empty text as zero.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString t = index.data(Qt::DisplayRole).toString();
        auto* e = static_cast<QLineEdit*>(editor);
        e->setText(t == QStringLiteral("0") ? QString() : t);
        e->selectAll(); // a typed amount replaces the one shown
    }
    // The model is deliberately not written. The text goes to the window, which validates it,
    // stores it in m_f and refills the cell in the display format.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        m_window->takeTypedAmount(m_view, index.row(), static_cast<QLineEdit*>(editor)->text());
    }

protected:
    // Handles the keys pressed while a cell editor is open. Such editors are created after build()
    // has installed the window's event filter, so the window does not see their keys and the
    // delegate has to pass them on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(watched);
        if (!editor || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(watched, event);
        auto* k = static_cast<QKeyEvent*>(event);
        // The row is read before the commit, because the commit refreshes the grid and may move
        // the focus.
        const int row = m_view->currentRow();
        // The typed amount is committed first, so the remainder is worked out with it already in
        // m_f. In the other grid the plus falls through to the normal editor handling.
        if (isPlus(k) && m_view == m_window->cxGrid1) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_view->setFocus();
            m_window->plusOnMoneyRow(row);
            return true;
        }
        if (isEnter(k)) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            // On a real display the closed editor may leave the focus with the window.
            m_view->setFocus();
            if (m_view == m_window->cxGrid1)
                m_window->moneyEnter(row);
            else
                m_window->ouEnter(row);
            return true;
        }
        // Escape commits too, instead of dropping the text as a standard delegate would, because
        // it leads to Back(), which saves the item amounts. F5 needs the commit so that Confirm()
        // checks what is on the screen.
        if (k->key() == Qt::Key_F2 || k->key() == Qt::Key_F5 || k->key() == Qt::Key_Escape) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            return m_window->handleKey(m_view, k);
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    QTableWidget* m_view;
    TFR_VajhFactor* m_window;
};

// Builds the widgets, then sets what depends on options and on the card reader. No invoice data is
// loaded here, since the ids are assigned only after construction. The store is told at creation
// whether an existing payment is being edited.
TFR_VajhFactor::TFR_VajhFactor(QWidget* owner, db::Connection& server, WorkingInvoiceStore& invoice,
                               app::FactorActionKind kind, app::TCard* reader)
    : QDialog(owner), m_server(server), m_invoice(invoice), m_kind(kind), m_reader(reader),
      m_store(std::make_unique<PaymentStore>(server, invoice, kind == app::Fk_Edit))
{
    setObjectName(QStringLiteral("FR_VajhFactor"));
    setWindowTitle(PaymentTexts::Caption);
    build();
    // m_card exists only with a reader; the card methods return at once when it is null.
    if (m_reader) {
        m_card = std::make_unique<CardPayment>(m_server, *m_store, m_reader);
        m_card->logSource = kLogSource;
    }
    // Creation: the points tab hidden, the marketer panel by the store option, the card tab
    // when a reader exists.
    PageControl1->setTabVisible(PageControl1->indexOf(TabPoint), false);
    // Needs both the store option and feature level 2 or higher. The flag later decides whether F8
    // reacts, whether item changes recompute the commission and whether marketerCode() returns a
    // code.
    m_marketers = app::Opt.IsMarketManActiveInStore && app::FeatureLevel >= 2;
    PnlMarketMan->setVisible(m_marketers);
    if (m_marketers) {
        try {
            Query q(m_server, QStringLiteral("SELECT P_Code, P_Name, P_MarketManDefValue FROM "
                                             "Personnel WHERE P_IsActice = 1 AND P_IsMarketMan = "
                                             "1 ORDER BY P_Code"));
            q.exec();
            // The blank first entry is the initial choice and carries no data, so marketerCode()
            // returns an empty string until somebody is picked.
            Co_MarketMan->addItem(QString());
            while (q.next())
                Co_MarketMan->addItem(
                    q.at(1).toString(),
                    QStringList{q.at(0).toString(), q.at(2).toCurrency().toString()});
        } catch (const db::DbError& e) {
            logError(e);
        }
    }
    // Without a reader the whole tab control is hidden; PrepareGuyScore() shows it again if the
    // customer has points to use.
    PageControl1->setTabVisible(PageControl1->indexOf(TabCard), m_reader != nullptr);
    PageControl1->setVisible(m_reader != nullptr);
    if (m_reader)
        PageControl1->setCurrentWidget(TabCard);

    // The outside actions are held in replaceable function members, and their callers test them
    // for being empty. This one changes the row passed by reference; without FDM0 it returns and
    // leaves the row as it was.
    sendToTerminal = [this](devices::CardRow& row) {
        if (!app::FDM0)
            return;
        devices::DbTerminalSettings settings(m_server);
        devices::StandardTerminalDrivers drivers(
            devices::StandardTerminalDrivers::fromSettings(app::FDM0->settingsFile()),
            devices::unsupportedComponentFactory());
        devices::CardTerminalDispatcher dispatcher(settings, drivers, devices::currentEdition(),
                                                   app::ActiveCashCode);
        dispatcher.cxHeader1SectionClick(row);
    };
    // The dialog works on the same payments connection as this window's store, so the cheques
    // entered there are found when openCheques() reads the header again. Only the count is taken
    // from the dialog itself.
    openChequeDialog = [](TFR_VajhFactor& w) {
        TFR_VajhModati d(&w, w.m_store->payments(), w.m_server);
        d.FR_TmpVajhID = w.FR_TmpVajhID;
        d.FR_BestanCodeTarafHesab = w.FR_BestanCodeTarafHesab;
        d.setChequeAccount(w.CheqeAccCode);
        d.exec();
        w.cxTextEdit1->setText(QString::number(d.chequeCount()));
    };
    printCardReceipt = [](const QString& transaction) { PrintCardReceipt(transaction); };
    sendCardSms = [this](const QString& guy, qint64 transaction) {
        persons::sms::ComposeAutoSmsText(m_server, persons::sms::AutoSmsContextOfProcess(), 4, guy,
                                         transaction, QString(), QString());
    };
}

TFR_VajhFactor::~TFR_VajhFactor() = default;

// Creates the widgets, connects them and last installs the event filter. Object names are set for
// the widgets created directly here, while the helper functions are given theirs as an argument.
void TFR_VajhFactor::build()
{
    auto* root = new QHBoxLayout(this);
    auto* right = new QVBoxLayout;
    auto* left = new QVBoxLayout;
    root->addLayout(right, 3);
    root->addLayout(left, 2);

    cxGrid2 = grid(this, "cxGrid2",
                   {QStringLiteral("مبلغ - ريال"), QStringLiteral("اضافات و کسورات"),
                    QStringLiteral("نوع مبلغ"), QStringLiteral("EKOUId"),
                    QStringLiteral("EKViewDefValue"), QStringLiteral("EKViewDefKind")});
    // These columns are filled by refreshOUGrid() but not shown; calculations and saving use
    // m_f.items, not the cell texts.
    for (int c : {EKOUId, EKViewDefValue, EKViewDefKind})
        cxGrid2->setColumnHidden(c, true);
    cxGrid2->setItemDelegate(new MoneyDelegate(cxGrid2, this));
    right->addWidget(cxGrid2);

    cxHeader1 = button(this, "cxHeader1", devices::HeaderSectionText);
    // Without focus of its own, a click on the header button leaves the current cell of the grid
    // alone, and terminalOnFocusedRow() works on that cell's row.
    cxHeader1->setFocusPolicy(Qt::NoFocus);
    right->addWidget(cxHeader1);
    cxGrid1 = grid(this, "cxGrid1",
                   {QStringLiteral("مبلغ - ريال"), QStringLiteral("نام صندوق"),
                    QStringLiteral("ViewCsCode"), QStringLiteral("TableViewcheck")});
    cxGrid1->setColumnHidden(ViewCsCode, true);
    cxGrid1->setColumnHidden(TableViewcheck, true);
    cxGrid1->setItemDelegate(new MoneyDelegate(cxGrid1, this));
    right->addWidget(cxGrid1);
    lblMoneyFooter = new QLabel(this);
    lblMoneyFooter->setObjectName(QStringLiteral("lblMoneyFooter"));
    right->addWidget(lblMoneyFooter);

    auto* form = new QFormLayout;
    Ed_TotKalaPrice = tavrik::ui::MakeShownBox(this, "Ed_TotKalaPrice");
    form->addRow(QStringLiteral("جمع مبلغ کالاها :"), Ed_TotKalaPrice);
    auto* balance = new QHBoxLayout;
    L_SH_MANDE = new QLabel(QStringLiteral("0"), this);
    L_SH_MANDE->setObjectName(QStringLiteral("L_SH_MANDE"));
    Tashkhis = new QLabel(this);
    Tashkhis->setObjectName(QStringLiteral("Tashkhis"));
    balance->addWidget(L_SH_MANDE);
    balance->addWidget(Tashkhis);
    form->addRow(QStringLiteral("مانده حساب قبلي :"), balance);

    PnlTakhfif = new QWidget(this);
    auto* disc = new QHBoxLayout(PnlTakhfif);
    disc->setContentsMargins(0, 0, 0, 0);
    Ed_Takhfif = tavrik::ui::MakeMoneyBox(PnlTakhfif, "Ed_Takhfif");
    RzSpinEdit1 = new QDoubleSpinBox(PnlTakhfif);
    RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    // The range limits the discount to between 0 and 100 percent before any calculation sees it.
    RzSpinEdit1->setRange(0, 100);
    RzSpinEdit1->setSingleStep(0.5);
    RzSpinEdit1->setDecimals(2);
    auto* percentButton = button(PnlTakhfif, "Btn_TakhfifPercent", QStringLiteral("%"));
    disc->addWidget(Ed_Takhfif);
    disc->addWidget(RzSpinEdit1);
    disc->addWidget(percentButton);
    form->addRow(QStringLiteral("تخفيف فاکتور (F6):"), PnlTakhfif);

    Cx_Koll = tavrik::ui::MakeShownBox(this, "Cx_Koll");
    form->addRow(QStringLiteral("قابل دريافت "), Cx_Koll);
    Ed_Mandeh = tavrik::ui::MakeShownBox(this, "Ed_Mandeh");
    form->addRow(QStringLiteral("مانده تا تسويه فاکتور "), Ed_Mandeh);

    PnlCheqe = new QWidget(this);
    auto* cheq = new QHBoxLayout(PnlCheqe);
    cheq->setContentsMargins(0, 0, 0, 0);
    cxTextEdit1 = tavrik::ui::MakeShownBox(PnlCheqe, "cxTextEdit1");
    Ed_SumCheqe = tavrik::ui::MakeShownBox(PnlCheqe, "Ed_SumCheqe");
    // The count is short; the sum keeps room for a whole amount beside it.
    cxTextEdit1->setMaximumWidth(
        cxTextEdit1->fontMetrics().horizontalAdvance(QStringLiteral("9999")) + 16);
    Ed_SumCheqe->setMinimumWidth(
        Ed_SumCheqe->fontMetrics().horizontalAdvance(QStringLiteral("999,999,999,999")) + 16);
    cxButton2 = button(PnlCheqe, "cxButton2", QStringLiteral("دريافت چک  F7"));
    cheq->addWidget(new QLabel(QStringLiteral("تــــعداد :"), PnlCheqe));
    cheq->addWidget(cxTextEdit1);
    cheq->addWidget(new QLabel(QStringLiteral("فقره"), PnlCheqe));
    cheq->addWidget(new QLabel(QStringLiteral("به مبلغ کل :"), PnlCheqe));
    cheq->addWidget(Ed_SumCheqe);
    cheq->addWidget(cxButton2);
    form->addRow(PnlCheqe);

    PnlMarketMan = new QWidget(this);
    auto* mm = new QHBoxLayout(PnlMarketMan);
    mm->setContentsMargins(0, 0, 0, 0);
    Co_MarketMan = new QComboBox(PnlMarketMan);
    Co_MarketMan->setObjectName(QStringLiteral("Co_MarketMan"));
    RzSpinEdit2 = new QDoubleSpinBox(PnlMarketMan);
    RzSpinEdit2->setObjectName(QStringLiteral("RzSpinEdit2"));
    RzSpinEdit2->setRange(0, 100);
    RzSpinEdit2->setDecimals(2);
    auto* commissionButton = button(PnlMarketMan, "Btn_Porsant", QStringLiteral("F8"));
    Cx_PorsantPrice = tavrik::ui::MakeNumberBox(PnlMarketMan, "Cx_PorsantPrice");
    mm->addWidget(new QLabel(QStringLiteral("بازارياب :"), PnlMarketMan));
    mm->addWidget(Co_MarketMan);
    mm->addWidget(new QLabel(QStringLiteral("درصد :"), PnlMarketMan));
    mm->addWidget(RzSpinEdit2);
    mm->addWidget(commissionButton);
    mm->addWidget(new QLabel(QStringLiteral("مبلغ :"), PnlMarketMan));
    mm->addWidget(Cx_PorsantPrice);
    form->addRow(PnlMarketMan);
    left->addLayout(form);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Created without a parent; addTab() puts the tab under the page control, which then owns it
    // and makes its widgets reachable for the event filter loop below.
    TabCard = new TPaymentCardTab;
    PageControl1->addTab(TabCard, QStringLiteral("کسر از کارت"));
    TabPoint = new TPaymentPointTab;
    PageControl1->addTab(TabPoint, QStringLiteral("تبدیل امتیاز به تخفیف"));
    left->addWidget(PageControl1);

    auto* buttons = new QHBoxLayout;
    dxButton3 = button(this, "dxButton3", QStringLiteral("صدور فاکتور و وجه (F5)"));
    dxButton5 = button(this, "dxButton5", QStringLiteral("برگشت به فاکتور (Esc)"));
    buttons->addWidget(dxButton3);
    buttons->addWidget(dxButton5);
    left->addLayout(buttons);

    connect(dxButton3, &QPushButton::clicked, this, &TFR_VajhFactor::Confirm);
    connect(dxButton5, &QPushButton::clicked, this, &TFR_VajhFactor::Back);
    connect(cxButton2, &QPushButton::clicked, this, &TFR_VajhFactor::openCheques);
    connect(cxHeader1, &QPushButton::clicked, this, &TFR_VajhFactor::terminalOnFocusedRow);
    // The button passes true and moves the focus to the amount; a change of the spin box passes
    // false, so the focus stays put while the cashier is still typing or stepping.
    connect(percentButton, &QPushButton::clicked, this, [this] { computePercentDiscount(true); });
    connect(RzSpinEdit1, &QDoubleSpinBox::valueChanged, this,
            [this] { computePercentDiscount(false); });
    // Qt emits this on Enter and also when the box loses focus after a change. Comparing with
    // m_f.discount keeps an unchanged amount from being applied, and its messages from being
    // shown, a second time.
    connect(Ed_Takhfif, &QLineEdit::editingFinished, this, [this] {
        if (Ed_Takhfif->text().trimmed().isEmpty())
            Ed_Takhfif->setText(QStringLiteral("0"));
        const Currency d = typedAmount(Ed_Takhfif);
        if (d != m_f.discount) {
            m_f.discount = d;
            ApplyInvoiceDiscount();
        }
    });
    connect(commissionButton, &QPushButton::clicked, this, &TFR_VajhFactor::computeCommission);
    connect(Co_MarketMan, &QComboBox::activated, this, &TFR_VajhFactor::marketerChosen);
    connect(TabCard, &TPaymentCardTab::identifyRequested, this, &TFR_VajhFactor::IdentifyCard);
    connect(TabCard, &TPaymentCardTab::deductRequested, this, &TFR_VajhFactor::DeductFromCard);
    connect(TabPoint, &TPaymentPointTab::useRequested, this, &TFR_VajhFactor::UsePoints);
    connect(TabPoint, &TPaymentPointTab::dropRequested, this, &TFR_VajhFactor::DropPoints);

    // Reaches only the widgets that exist at this point, so it must stay the last step: a widget
    // created after it would not answer to the function keys.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Must run before the window is shown, because FillOURows() passes the goods sum to the store. The
// payable amount is only displayed until showFigures() replaces it with the one m_f calculates.
void TFR_VajhFactor::presetInvoice(Currency goodsSum, Currency payable)
{
    m_f.goodsSum = goodsSum;
    Ed_TotKalaPrice->setText(PaymentAmountText(goodsSum));
    Ed_Mandeh->setText(PaymentAmountText(payable));
    Cx_Koll->setText(PaymentAmountText(payable));
}

// The enabled and visible flags are parked on the amount box here; the first showEvent() carries
// them over to the whole discount panel.
void TFR_VajhFactor::presetDiscount(Currency discount, bool enabled, bool visible)
{
    m_f.discount = discount;
    Ed_Takhfif->setText(PaymentAmountText(discount));
    Ed_Takhfif->setEnabled(enabled);
    Ed_Takhfif->setVisible(visible);
}

// Empty when marketers are switched off or the blank entry is selected. The item data holds the
// code first and the default percentage second.
QString TFR_VajhFactor::marketerCode() const
{
    const QStringList d = Co_MarketMan->currentData().toStringList();
    return m_marketers && !d.isEmpty() ? d.first() : QString();
}

// Reads the box rather than the percentage, so an amount typed over the calculated one is what the
// caller receives.
Currency TFR_VajhFactor::marketerCommission() const
{
    return ParseCurrencyText(Cx_PorsantPrice->text()).value_or(Currency());
}

void TFR_VajhFactor::logError(const std::exception& e)
{
    app::LogFormError(kLogSource, e);
}

// Loads the data on the first show only; showing the window again must not overwrite what the
// cashier has typed. The order matters: header sums, items and cash rows have to be in m_f before
// the remainder is used.
void TFR_VajhFactor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    OpenPaymentHeader();
    FillOURows();
    FillCashBoxRows();
    ShowPaymentSums();
    if (!m_f.items.isEmpty()) {
        cxGrid2->show();
        cxGrid2->setFocus();
        cxGrid2->setCurrentCell(0, EKPrice);
    } else {
        // With no items to go through, the first cash row is offered the remainder at once, or
        // zero if the remainder is negative. With items present this waits until ouEnter() leaves
        // the last one.
        cxGrid2->hide();
        if (!m_f.money.isEmpty())
            m_f.money[0].ViewPrice = std::max(Currency(), m_f.remainder());
        cxGrid1->setFocus();
        cxGrid1->setCurrentCell(0, ViewPrice);
    }
    // Transfers the flags set by presetDiscount() to the panel, so the percentage box and its
    // button follow the amount box. The box itself is enabled again, leaving the panel as the
    // single switch that F6 tests.
    PnlTakhfif->setVisible(Ed_Takhfif->isVisibleTo(PnlTakhfif));
    PnlTakhfif->setEnabled(Ed_Takhfif->isEnabled());
    Ed_Takhfif->setEnabled(true);
    // The default cash customer and an empty code get neither a balance nor points.
    if (!FR_GuyCode.isEmpty() && FR_GuyCode != app::CashDefaultGuyCode) {
        ShowGuyBalance(FR_GuyCode);
        PrepareGuyScore();
    }
    showFigures();
}

// Reads the sums already stored for this payment and the account needed for cheques. A database
// error is shown but does not stop the window from opening, and the cheque rights are applied
// either way.
void TFR_VajhFactor::OpenPaymentHeader()
{
    try {
        if (const auto h = m_store->header(FR_TmpVajhID)) {
            m_f.chequeSum = h->Sum_Cheqe;
            m_f.cardSum = h->Sum_Credit;
        }
        CheqeAccCode = m_store->chequeAccount();
    } catch (const db::DbError& e) {
        logError(e);
        ShowInfoMessage(e.message());
    }
    const bool cheques = app::HasCapability(6);
    PnlCheqe->setVisible(cheques);
    cxButton2->setEnabled(cheques);
}

// Capability 7 is passed to the store as its choice of rows. If reading fails, m_f.money keeps its
// previous content and the grid is drawn from that.
void TFR_VajhFactor::FillCashBoxRows()
{
    try {
        m_f.money = m_store->cashRows(app::HasCapability(7));
    } catch (const db::DbError& e) {
        logError(e);
        ShowInfoMessage(e.message());
    }
    refreshMoneyGrid();
}

// The goods sum goes along with the invoice id, which is why presetInvoice() has to come first. An
// empty result hides the grid.
void TFR_VajhFactor::FillOURows()
{
    try {
        m_f.items = m_store->ouRows(FR_TmpHFID, m_f.goodsSum);
    } catch (const db::DbError& e) {
        logError(e);
        ShowInfoMessage(e.message());
    }
    refreshOUGrid();
    cxGrid2->setVisible(!m_f.items.isEmpty());
}

// Reads the stored cheque and card sums again. After an error the last known figures stay and are
// displayed; the error is only logged.
void TFR_VajhFactor::ShowPaymentSums()
{
    try {
        if (const auto h = m_store->header(FR_TmpVajhID)) {
            m_f.chequeSum = h->Sum_Cheqe;
            m_f.cardSum = h->Sum_Credit;
        }
        cxTextEdit1->setText(QString::number(m_store->chequeCount(FR_TmpVajhID)));
    } catch (const db::DbError& e) {
        logError(e);
    }
    Ed_SumCheqe->setText(PaymentAmountText(m_f.chequeSum));
    TabCard->showDeducted(m_f.cardSum);
}

// Shows the difference of the two sides without a sign and lets the word beside it tell the
// direction. For example, a debit of 200,000 and a credit of 500,000 show 300,000 with the
// creditor text; equal sides show 0 and no word.
void TFR_VajhFactor::ShowGuyBalance(const QString& guyCode)
{
    GuyBalance b;
    // A failed read returns early and leaves the earlier balance text standing, unlike an unknown
    // customer, for whom the fields are reset.
    try {
        b = m_store->guyBalance(guyCode);
    } catch (const db::DbError& e) {
        logError(e);
        ShowInfoMessage(PaymentTexts::BalanceError);
        return;
    }
    if (b.kind == GuyBalance::NoSuchGuy) {
        ShowInfoMessage(PaymentTexts::NoSuchGuy);
        L_SH_MANDE->setText(QStringLiteral("0"));
        Tashkhis->clear();
        return;
    }
    if (b.debit < b.credit) {
        Tashkhis->setText(PaymentTexts::Creditor);
        L_SH_MANDE->setText(QStringLiteral("ريال ") + PaymentAmountText(b.credit - b.debit));
    } else if (b.debit > b.credit) {
        Tashkhis->setText(PaymentTexts::Debtor);
        L_SH_MANDE->setText(QStringLiteral("ريال ") + PaymentAmountText(b.debit - b.credit));
    } else {
        Tashkhis->clear();
        L_SH_MANDE->setText(QStringLiteral("0"));
    }
}

// Writes m_f.money into the cells and reuses existing items, so the current cell survives a
// redraw. Rows with TableViewcheck set get a coloured background, and the others get an empty
// brush to clear an earlier colour.
void TFR_VajhFactor::refreshMoneyGrid()
{
    m_filling = true;
    cxGrid1->setRowCount(int(m_f.money.size()));
    for (int r = 0; r < m_f.money.size(); ++r) {
        const MoneyRow& m = m_f.money[r];
        auto set = [&](int col, const QString& text, bool editable) {
            auto* it = cxGrid1->item(r, col);
            if (!it) {
                it = new QTableWidgetItem;
                cxGrid1->setItem(r, col, it);
            }
            it->setText(text);
            it->setFlags(editable ? it->flags() | Qt::ItemIsEditable
                                  : it->flags() & ~Qt::ItemIsEditable);
            it->setBackground(m.TableViewcheck ? QColor(0xb6, 0xda, 0xda) : QBrush());
        };
        set(ViewPrice, PaymentAmountText(m.ViewPrice), true);
        set(ViewSc_Name, m.ViewSc_Name, false);
        set(ViewCsCode, m.ViewCsCode, false);
        set(TableViewcheck, m.TableViewcheck ? QStringLiteral("1") : QStringLiteral("0"), false);
    }
    m_filling = false;
}

// Like refreshMoneyGrid(), but showFigures() does not call it, so code that changes m_f.items has
// to call it as well.
void TFR_VajhFactor::refreshOUGrid()
{
    m_filling = true;
    cxGrid2->setRowCount(int(m_f.items.size()));
    for (int r = 0; r < m_f.items.size(); ++r) {
        const OURow& o = m_f.items[r];
        const QStringList texts = {PaymentAmountText(o.EKPrice),
                                   o.EKName,
                                   o.EKKind == 1 ? PaymentTexts::Addition : PaymentTexts::Deduction,
                                   QString::number(o.EKOUId),
                                   o.EKViewDefValue.toString(),
                                   o.EKViewDefKind};
        for (int c = 0; c < OUColumns; ++c) {
            auto* it = cxGrid2->item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                cxGrid2->setItem(r, c, it);
            }
            it->setText(texts[c]);
            it->setFlags(c == EKPrice ? it->flags() | Qt::ItemIsEditable
                                      : it->flags() & ~Qt::ItemIsEditable);
        }
    }
    m_filling = false;
}

// The single place where derived figures reach the screen. Payable and remainder are asked from
// m_f each time and not stored, so a change to m_f needs nothing more than this call. The discount
// box and the item grid are not refreshed here.
void TFR_VajhFactor::showFigures()
{
    const Currency payable = m_f.payable();
    Cx_Koll->setText(PaymentAmountText(payable));
    const Currency r = m_f.remainder();
    Ed_Mandeh->setText(PaymentAmountText(r));
    QPalette p = Ed_Mandeh->palette();
    // The text colour tells the state of the remainder: one colour for exactly zero, dark blue
    // while it is positive, gray when it is negative.
    p.setColor(QPalette::Text, r.isZero()       ? QColor(0x80, 0x00, 0x40)
                               : r > Currency() ? QColor(Qt::darkBlue)
                                                : QColor(Qt::gray));
    Ed_Mandeh->setPalette(p);
    lblMoneyFooter->setText(PaymentAmountText(m_f.sumOfAllPrice()));
    Ed_SumCheqe->setText(PaymentAmountText(m_f.chequeSum));
    TabCard->showDeducted(m_f.cardSum);
    TabPoint->showDiscount(m_f.pointsDiscount);
    refreshMoneyGrid();
    qCInfo(lcPayment).noquote() << "payable" << payable.whole() << "paid"
                                << m_f.sumOfAllPrice().whole() << "cheques" << m_f.chequeSum.whole()
                                << "remainder" << r.whole();
}

// Holds no arithmetic of its own, since m_f works out the remainder whenever it is drawn.
void TFR_VajhFactor::CalcPaymentRemainder()
{
    showFigures();
}

// Receives each amount committed from either grid. Empty text means zero. Unreadable text and
// negative amounts such as -500 show a message and are stored as zero, so this path puts no
// negative amount into m_f.
void TFR_VajhFactor::takeTypedAmount(QTableWidget* g, int row, const QString& text)
{
    std::optional<Currency> v = NormalizeNumberText(text).isEmpty()
                                    ? std::optional<Currency>(Currency())
                                    : ParseCurrencyText(text);
    if (v && *v < Currency())
        v.reset();
    if (!v)
        ShowInfoMessage(PaymentTexts::InvalidEntry);
    const Currency amount = v.value_or(Currency());
    if (g == cxGrid1) {
        // The row was noted before the commit, so it is checked against the list before it is used
        // as an index.
        if (row >= 0 && row < m_f.money.size())
            m_f.money[row].ViewPrice = amount;
        showFigures();
        return;
    }
    if (row >= 0 && row < m_f.items.size())
        m_f.items[row].EKPrice = amount;
    refreshOUGrid();
    // A negative payable is reported but the typed amount stays, so the cashier can correct it.
    // The commission is recomputed only when the payable is not negative.
    if (m_f.payable() < Currency())
        ShowInfoMessage(PaymentTexts::NegativePayable);
    else if (m_marketers)
        computeCommission();
    showFigures();
}

// The cursor goes to the row even if ApplyPlusKey() reports no change, so the key acts the same
// for the cashier in both cases.
void TFR_VajhFactor::plusOnMoneyRow(int row)
{
    if (ApplyPlusKey(m_f, row))
        showFigures();
    cxGrid1->setCurrentCell(row, ViewPrice);
}

// With three rows, Enter on row 0 goes to row 1, and on row 2 to the confirm button. An empty grid
// has row -1 and also goes to the button, since -1 is not below 0 - 1.
void TFR_VajhFactor::moneyEnter(int row)
{
    if (row >= cxGrid1->rowCount() - 1)
        dxButton3->setFocus(Qt::TabFocusReason);
    else
        cxGrid1->setCurrentCell(row + 1, ViewPrice);
}

// Enter walks down the items. After the last one it moves to the first cash row and gives it the
// remainder, which is final only once the items have been passed.
void TFR_VajhFactor::ouEnter(int row)
{
    if (row >= cxGrid2->rowCount() - 1) {
        cxGrid1->setFocus();
        cxGrid1->setCurrentCell(0, ViewPrice);
        plusOnMoneyRow(0);
        return;
    }
    cxGrid2->setCurrentCell(row + 1, EKPrice);
    // Between items, the current cash row takes the remainder again if m_f.cashRow() is positive,
    // so an amount set earlier follows the changed item. The focus stays in the item grid.
    if (m_f.cashRow() > Currency() && cxGrid1->currentRow() >= 0)
        plusOnMoneyRow(cxGrid1->currentRow());
}

// Expects the new discount in m_f.discount already. The qualified name calls the free function
// that does the calculation; without it the name would mean this method.
void TFR_VajhFactor::ApplyInvoiceDiscount()
{
    switch (retail::ApplyInvoiceDiscount(m_f)) {
    case DiscountOutcome::NegativePayable:
        // The focus returns to the box with the zero selected, so the next typed amount replaces
        // it.
        ShowInfoMessage(PaymentTexts::DiscountTooLarge);
        Ed_Takhfif->setText(QStringLiteral("0"));
        Ed_Takhfif->setFocus();
        Ed_Takhfif->selectAll();
        break;
    case DiscountOutcome::CashRowTooSmall:
        ShowInfoMessage(PaymentTexts::DiscountCashRow);
        break;
    case DiscountOutcome::Applied:
        break;
    }
    showFigures();
}

// Turns the percentage into an amount of the goods sum, not of the payable, so additions and
// deductions do not affect it. The result goes the same way as a typed discount.
void TFR_VajhFactor::computePercentDiscount(bool applySteps)
{
    // The spin box holds a binary double; rounding to two decimals restores the percentage as
    // displayed before it enters exact money arithmetic.
    const Currency pct = Currency::fromDouble(RzSpinEdit1->value(), Rounding::HalfAwayFromZero)
                             .rounded(2, Rounding::HalfAwayFromZero);
    const Currency d = PercentEven(m_f.goodsSum, pct);
    Ed_Takhfif->setText(PaymentAmountText(d));
    if (d != m_f.discount) {
        m_f.discount = d;
        ApplyInvoiceDiscount();
    }
    if (applySteps)
        Ed_Takhfif->setFocus();
}

// The invoice discount is an input too, not just goods sum and percentage. With either of those
// two at zero the amount box is left as it is, which keeps an amount typed by hand.
void TFR_VajhFactor::computeCommission()
{
    const Currency pct = Currency::fromDouble(RzSpinEdit2->value(), Rounding::HalfAwayFromZero)
                             .rounded(2, Rounding::HalfAwayFromZero);
    if (m_f.goodsSum > Currency() && pct > Currency()) {
        Cx_PorsantPrice->setText(
            QString::number(MarketerCommission(m_f.goodsSum, m_f.discount, pct).whole()));
        // The focus moves only on a visible window, where the next Enter in that box confirms the
        // payment.
        if (isVisible())
            Cx_PorsantPrice->setFocus();
    }
}

// The blank entry carries no data and is ignored. A positive default percentage is filled in and
// the commission calculated; a zero or unreadable default changes nothing.
void TFR_VajhFactor::marketerChosen(int index)
{
    const QStringList d = Co_MarketMan->itemData(index).toStringList();
    if (d.size() < 2)
        return;
    const Currency def = Currency::parse(d[1]).value_or(Currency());
    if (def > Currency()) {
        RzSpinEdit2->setValue(def.toDouble());
        computeCommission();
    }
}

// Sends the current cash row to the payment terminal. The row is copied into a CardRow, and
// afterwards the check mark and the bank numbers are copied back, but not the amount. Without a
// current row or a hook nothing is sent.
void TFR_VajhFactor::terminalOnFocusedRow()
{
    const int row = cxGrid1->currentRow();
    if (row < 0 || row >= m_f.money.size() || !sendToTerminal)
        return;
    devices::CardRow cr;
    cr.ViewPrice = m_f.money[row].ViewPrice;
    cr.ViewCsCode = m_f.money[row].ViewCsCode;
    cr.TableViewcheck = m_f.money[row].TableViewcheck;
    sendToTerminal(cr);
    MoneyRow& m = m_f.money[row];
    m.TableViewcheck = cr.TableViewcheck;
    // The numbers that identify the payment at the bank go with its line; an exchange that
    // did not approve leaves the row without any.
    if (cr.terminalReceipt) {
        m.traceNumber = cr.terminalApproved ? cr.terminalReceipt->traceNumber : QString();
        m.referenceNumber = cr.terminalApproved ? cr.terminalReceipt->referenceNumber : QString();
    }
    refreshMoneyGrid();
}

// Reached from the button and from F7. The key does not care whether the button is enabled, so
// that is tested again here.
void TFR_VajhFactor::openCheques()
{
    if (!cxButton2->isEnabled())
        return;
    if (CheqeAccCode.isEmpty()) {
        ShowInfoMessage(PaymentTexts::NoChequeAccount);
        return;
    }
    if (openChequeDialog)
        openChequeDialog(*this);
    // The dialog hands back no sum, so the total is read again from the payment header. If that
    // fails, the previous sum remains in use.
    try {
        if (const auto h = m_store->header(FR_TmpVajhID))
            m_f.chequeSum = h->Sum_Cheqe;
    } catch (const db::DbError& e) {
        logError(e);
    }
    showFigures();
}

// Collects the global settings and callbacks the check needs, so that the check itself does not
// depend on the window. The haveCredit callback captures this window, so the context must not
// outlive it.
PaymentCheckContext TFR_VajhFactor::checkContext()
{
    PaymentCheckContext ctx;
    ctx.defaultCustomer = FR_GuyCode == app::CashDefaultGuyCode;
    ctx.taxSystemActive = app::TaxSystemActive;
    ctx.guyEtebar = FR_GuyEtebar;
    ctx.partyIsPerson = CodeTarafHesabType == Ct_GuyCode;
    ctx.actionOnIllegalCredit = app::Opt.P_ActionOnIllegalCreadit;
    ctx.haveCredit = [this](Currency newBedeh) {
        return m_store->haveCredit(FR_GuyCode, Clock::now().date(), newBedeh);
    };
    ctx.beep = [] { PlayBeep(3300, 50); };
    return ctx;
}

// Returns whether saving may go on. A database error, for instance from the credit lookup made
// during the check, is shown and counts as a refusal.
bool TFR_VajhFactor::CheckPaymentBeforeSave()
{
    // Taking the focus away makes a discount box still being edited emit editingFinished, so its
    // amount is in m_f before the check reads it.
    dxButton3->setFocus();
    PaymentCheck c;
    try {
        c = retail::CheckPaymentBeforeSave(m_f, checkContext());
    } catch (const db::DbError& e) {
        logError(e);
        ShowInfoMessage(PaymentTexts::InsertError + u'\r' + e.nativeCode() + u'\r' + e.message());
        return false;
    }
    showFigures();
    if (c.focus == PaymentFocus::MoneyGrid) {
        cxGrid1->setFocus();
        cxGrid1->setCurrentCell(0, ViewPrice);
    }
    return c.ok;
}

bool TFR_VajhFactor::SaveCashRows()
{
    // Editing keeps the date given to the window. A new payment uses the server date, and this
    // station's clock only when no valid server date is known.
    const QDate day = m_kind == app::Fk_Edit      ? FR_TmpVajhDate
                      : app::ServerDate.isValid() ? app::ServerDate
                                                  : Clock::now().date();
    // The store can fail in two ways: a false result gives the general message, an exception adds
    // the database's code and text. Both keep Confirm() from closing the window.
    try {
        if (!m_store->saveCashRows(FR_TmpVajhID, m_f.money, day, FR_BestanCodeTarafHesab)) {
            ShowInfoMessage(PaymentTexts::SaveFailed);
            return false;
        }
    } catch (const db::DbError& e) {
        logError(e);
        ShowInfoMessage(PaymentTexts::InsertError + u'\r' + e.nativeCode() + u'\r' + e.message());
        return false;
    }
    return true;
}

// Stores the item amounts together with the discount taken from points.
bool TFR_VajhFactor::SaveInvoiceOU()
{
    // Stays empty unless points give a discount above zero, so after DropPoints() no points row is
    // handed to the store.
    std::optional<PointDiscountRow> points;
    if (m_f.pointsDiscount > Currency())
        points = TabPoint->discountRow(m_f.pointsDiscount);
    try {
        if (!m_store->saveInvoiceOU(FR_TmpHFID, m_f.items, points)) {
            ShowInfoMessage(InvoiceTexts::ItemFailed);
            return false;
        }
    } catch (const db::DbError& e) {
        logError(e);
        // A violation of this unique index means an item is entered twice, which gets a message of
        // its own; other errors show the database text.
        if (e.isDuplicate(QStringLiteral("IX_TmpFOU_1")))
            ShowInfoMessage(InvoiceTexts::ItemDuplicate + e.nativeCode());
        else
            ShowInfoMessage(PaymentTexts::InsertError + u'\r' + e.nativeCode() + u'\r' +
                            e.message());
        return false;
    }
    return true;
}

// The order is fixed: open editors are committed first so the check sees their amounts, and
// nothing is written before the check passes. A step that returns false ends the run and leaves
// the window open; done() is reached only after both saves.
void TFR_VajhFactor::Confirm()
{
    commitEditing(cxGrid1);
    commitEditing(cxGrid2);
    if (!CheckPaymentBeforeSave())
        return;
    if (!SaveCashRows())
        return;
    if (!SaveInvoiceOU())
        return;
    qCInfo(lcPayment).noquote() << "payment confirmed" << FR_TmpVajhID;
    done(mrOk);
}

// Keeps the item amounts for the return to the invoice, but does not save the cash rows. The
// result of the save is not tested, so a failure shows its message and the window still closes.
void TFR_VajhFactor::Back()
{
    commitEditing(cxGrid2);
    SaveInvoiceOU();
    qCInfo(lcPayment).noquote() << "payment left" << FR_TmpVajhID;
    done(mrCancel);
}

// Points ------------------------------------------------------------------------------------

void TFR_VajhFactor::PrepareGuyScore()
{
    try {
        if (!TabPoint->prepare(m_server, m_invoice.lineConnection(), m_kind, FR_TmpHFID, FR_GuyCode,
                               m_f.pointsDiscount))
            return;
        PageControl1->setVisible(true);
        PageControl1->setTabVisible(PageControl1->indexOf(TabPoint), true);
        PageControl1->setCurrentWidget(TabPoint);
    } catch (const db::DbError& e) {
        logError(e);
    }
}

// Replaces an earlier points discount instead of adding to it: choosing 50,000 and then 30,000
// leaves 30,000. This changes only m_f; the row is written by SaveInvoiceOU().
void TFR_VajhFactor::UsePoints()
{
    const Currency d = TabPoint->chosenDiscount();
    if (d <= Currency())
        return;
    m_f.pointsDiscount = d;
    TabPoint->takeChosen(d);
    showFigures();
    qCInfo(lcPayment).noquote() << "points used" << TabPoint->chosenPoints() << "discount"
                                << d.whole();
}

// Only m_f changes here; the points row is left out at the next save.
void TFR_VajhFactor::DropPoints()
{
    m_f.pointsDiscount = Currency();
    showFigures();
}

// Card ---------------------------------------------------------------------------------------

static CardDeductionContext cardContext(const TFR_VajhFactor& w, db::Connection& server)
{
    // Made anew for each card operation, so it carries the customer, account and date that apply
    // at that moment.
    CardDeductionContext ctx;
    ctx.vajhId = w.FR_TmpVajhID;
    ctx.seAcc = w.FR_BestanCodeTarafHesab;
    ctx.invoiceGuyCode = w.FR_GuyCode;
    ctx.serverDate = app::ServerDate.isValid() ? app::ServerDate : Clock::now().date();
    // The cashier's name is only extra information for the record: if it cannot be read, the field
    // stays empty and the card operation goes on.
    try {
        ctx.cashierFamily =
            Query::scalar(server,
                          QStringLiteral("SELECT Chr_Famil FROM Cashier WHERE Chr_Code "
                                         "= :C"),
                          {{QStringLiteral("C"), db::Value(app::ActiveCashierCode)}})
                .toString();
    } catch (const db::DbError&) {
    }
    return ctx;
}

void TFR_VajhFactor::showCardState()
{
    if (!m_card)
        return;
    TabCard->showCard(*m_card);
}

// The tab is refreshed after a database error as well, so it shows the state the card object is
// really in.
void TFR_VajhFactor::IdentifyCard()
{
    if (!m_card)
        return;
    try {
        m_card->identify(cardContext(*this, m_server));
    } catch (const db::DbError& e) {
        logError(e);
        ShowInfoMessage(e.message());
    }
    showCardState();
    TabCard->afterIdentify(*m_card);
}

// Takes the typed amount from the identified card. The tab is updated for every result, but the
// sums, receipt and message follow only when the deduction was recorded.
void TFR_VajhFactor::DeductFromCard()
{
    if (!m_card)
        return;
    const CardPayment::Result r =
        m_card->deduct(TabCard->typedAmount(), TabCard->password(), cardContext(*this, m_server));
    showCardState();
    TabCard->afterDeduction(r);
    if (!r.recorded)
        return;
    // Reads the header first so that the new card sum is in m_f, then redraws the remainder with
    // it.
    ShowPaymentSums();
    showFigures();
    if (app::Opt.DoRepGActionFraction && printCardReceipt)
        printCardReceipt(m_card->CardTAction);
    // The card deduction's text to the customer, queued.
    if (app::Opt.GCard_FractionAutoSend && CodeTarafHesabType == Ct_GuyCode && sendCardSms) {
        try {
            sendCardSms(FR_GuyCode, m_card->CardTAction.toLongLong());
        } catch (const std::exception& e) {
            app::LogFormError(QStringLiteral("FR_VajhFactor"), e);
            ShowInfoMessage(QStringLiteral("خطا در ارسال پیامک"));
        }
    }
}

// Keys ---------------------------------------------------------------------------------------

bool TFR_VajhFactor::handleKey(QObject* watched, QKeyEvent* k)
{
    const int key = k->key();
    // Ctrl and Alt combinations are left to other handlers. Shift is not excluded, so Shift+F5
    // also confirms.
    const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (key == Qt::Key_F5 && plain) {
        Confirm();
        return true;
    }
    if (key == Qt::Key_Escape) {
        Back();
        return true;
    }
    if (key == Qt::Key_F6 && plain) {
        // Tests the panel, not the box, for being enabled, because showEvent() moved that flag to
        // the panel. The key is consumed even when the panel is locked.
        if (Ed_Takhfif->isVisibleTo(this) && PnlTakhfif->isEnabled())
            RzSpinEdit1->setFocus();
        return true;
    }
    if (key == Qt::Key_F7 && plain) {
        if (PnlCheqe->isVisibleTo(this))
            openCheques();
        return true;
    }
    if (key == Qt::Key_F8 && plain) {
        if (m_marketers) {
            Co_MarketMan->setFocus();
            Co_MarketMan->showPopup();
        }
        return true;
    }
    // F9: the points box, when the customer has points to turn into a discount; the money
    // grid is where the window starts, and nothing else leads there by keyboard.
    if (key == Qt::Key_F9 && plain) {
        if (PageControl1->isTabVisible(PageControl1->indexOf(TabPoint))) {
            PageControl1->setCurrentWidget(TabPoint);
            TabPoint->SE_Point->setFocus();
            TabPoint->SE_Point->selectAll();
        }
        return true;
    }
    // Applies when the grid itself has the focus. With an open cell editor the same actions run
    // from MoneyDelegate, after it has committed the text.
    if (watched == cxGrid1) {
        if (key == Qt::Key_F2) {
            terminalOnFocusedRow();
            return true;
        }
        if (isPlus(k)) {
            plusOnMoneyRow(cxGrid1->currentRow());
            return true;
        }
        if (isEnter(k)) {
            moneyEnter(cxGrid1->currentRow());
            return true;
        }
    }
    if (watched == cxGrid2) {
        if (isEnter(k)) {
            ouEnter(cxGrid2->currentRow());
            return true;
        }
        // Sets the amount to zero without opening the editor; the row itself stays, because the
        // list of items comes from the store.
        if (key == Qt::Key_Delete) {
            const int row = cxGrid2->currentRow();
            if (row >= 0 && row < m_f.items.size()) {
                m_f.items[row].EKPrice = Currency();
                refreshOUGrid();
                showFigures();
            }
            return true;
        }
    }
    if (watched == Ed_Takhfif) {
        // Swallowed so that no sign gets into the discount.
        if (key == Qt::Key_Plus || key == Qt::Key_Minus)
            return true;
        if (isEnter(k)) {
            // Returning true keeps the key from the line edit, which would otherwise emit this
            // signal itself, so it is emitted here to apply the typed discount.
            Q_EMIT Ed_Takhfif->editingFinished();
            cxGrid1->setFocus();
            cxGrid1->setCurrentCell(0, ViewPrice);
            return true;
        }
    }
    if (watched == RzSpinEdit1 && isEnter(k)) {
        computePercentDiscount(true);
        return true;
    }
    if (watched == RzSpinEdit2 && isEnter(k)) {
        computeCommission();
        return true;
    }
    if (watched == Co_MarketMan && isEnter(k)) {
        RzSpinEdit2->setFocus();
        return true;
    }
    if (watched == Cx_PorsantPrice && isEnter(k)) {
        Confirm();
        return true;
    }
    // The card tab is asked first, and the points tab only if the card tab did not use the key.
    return TabCard->key(watched, k) || TabPoint->key(watched, k);
}

// Key presses count only while the window is visible, so none can confirm or save before
// showEvent() has loaded the data.
bool TFR_VajhFactor::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && isVisible()) {
        if (handleKey(watched, static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Prints through the shared report module; without that module, or if the report cannot be loaded,
// it returns without a message.
void PrintCardReceipt(const QString& transaction)
{
    if (!app::FDM1)
        return;
    app::TReportSupport& reports = app::FDM1->Reports();
    if (!reports.LoadReport(QStringLiteral("ResidGCard.fr3")))
        return;
    report::Report& r = reports.frxReport1;
    r.setVariable(QStringLiteral("TNU"), transaction.toLongLong());
    r.setVariable(QStringLiteral("Type"), 0);
    // The dataset has its own parameter of the same name. Pointing its expression at the report
    // variable set above makes the data query select this transaction.
    if (report::DataSetDef* d = r.dataSet(QStringLiteral("Tranc")))
        for (report::DataSetParam& p : d->params)
            if (p.name.compare(QStringLiteral("TNU"), Qt::CaseInsensitive) == 0)
                p.expression = QStringLiteral("TNU");
    reports.ShowMyReport(false, false);
}

// Entries --------------------------------------------------------------------------------------

TFR_VajhFactor* CreatePaymentWindow(QWidget* owner, PaymentRequest& request)
{
    if (!request.server || !request.invoice)
        return nullptr;
    auto* w = new TFR_VajhFactor(owner, *request.server, *request.invoice, request.kind,
                                 app::FDM1 ? app::FDM1->MyCreditCard.get() : nullptr);
    // An id above zero continues an existing payment. Otherwise a header is created first, because
    // cheques, card deductions and cash rows are stored under its id. The window already exists by
    // then, as its store does the writing, so a failure has to delete it.
    if (request.tmpVajhId <= 0) {
        qint64 id = -1;
        try {
            id = w->paymentStore().createHeader(request.tmpHFId, app::ActiveCashCode,
                                                app::ActiveCashierCode);
        } catch (const db::DbError& e) {
            app::LogFormError(kLogSource, e);
        }
        if (id <= 0) {
            ShowInfoMessage(InvoiceTexts::CreateFailed);
            delete w;
            return nullptr;
        }
        request.tmpVajhId = id;
    }
    w->FR_TmpVajhID = request.tmpVajhId;
    w->FR_TmpHFID = request.tmpHFId;
    w->FR_GuyCode = request.guyCode;
    w->FR_BestanCodeTarafHesab = request.guyAccCode;
    w->FR_GuyEtebar = request.guyEtebar;
    w->CodeTarafHesabType = request.partyKind;
    w->FR_TmpVajhDate = app::ServerDate;
    w->presetInvoice(request.goodsSum, request.payable);
    // The invoice discount the sale window holds (Un_Takhfif) is the window's discount.
    try {
        if (const auto h = request.invoice->header(request.tmpHFId))
            w->presetDiscount(h->Un_Takhfif, true, true);
    } catch (const db::DbError& e) {
        app::LogFormError(kLogSource, e);
    }
    // Tells the point-of-sale module, when it is loaded, which kind of action is now running.
    if (app::FDM_POS)
        app::FDM_POS->F_A_Kind = request.kind;
    return w;
}

namespace {

// Reads its values from the widgets, so the window must still exist. The payment id is passed on
// after a cancel too, so the caller can reopen the same payment; the other values are set only
// when confirmed.
PaymentOutcome outcomeOf(TFR_VajhFactor& w, int result, qint64 vajhId)
{
    PaymentOutcome o;
    o.tmpVajhId = vajhId;
    o.confirmed = result == mrOk;
    if (o.confirmed) {
        o.discount = w.invoiceDiscount();
        o.marketerCode = w.marketerCode();
        o.commission = w.marketerCommission();
    }
    return o;
}

} // namespace

// Blocks until the window closes. The request is a copy, so a newly created payment id reaches the
// caller only through the outcome.
PaymentOutcome RunPaymentWindow(QWidget* owner, PaymentRequest request)
{
    std::unique_ptr<TFR_VajhFactor> w(CreatePaymentWindow(owner, request));
    if (!w)
        return {};
    const int result = w->exec();
    return outcomeOf(*w, result, request.tmpVajhId);
}

// Returns at once and reports through the callback. If the window cannot be created, the callback
// runs immediately with a default outcome, so a waiting caller still gets its answer.
void OpenPaymentWindow(QWidget* owner, PaymentRequest request,
                       std::function<void(const PaymentOutcome&)> done)
{
    TFR_VajhFactor* w = CreatePaymentWindow(owner, request);
    if (!w) {
        if (done)
            done({});
        return;
    }
    // The window frees itself after closing. Qt defers that deletion, so the finished handler
    // below can still read the widgets.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Copied out because the request parameter is gone by the time the window finishes.
    const qint64 vajhId = request.tmpVajhId;
    QObject::connect(w, &QDialog::finished, w, [w, vajhId, done](int result) {
        if (done)
            done(outcomeOf(*w, result, vajhId));
    });
    w->open();
}

} // namespace tavrik::retail::ui
