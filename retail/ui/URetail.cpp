/*
 * Runs the counter's sale window around one working invoice, kept in a server or local store and
 * known by TmpFaktorID. Scans, touch goods, line buttons and dialogs change lines through the
 * store; refreshLines then redraws the grid and AssighHeadTemp recomputes the totals, in that
 * order, because the footer sums the grid's cells. Keys and on-screen buttons meet in FormKeyDown.
 * IssueAction hands invoice, customer and payment to the issue object, by way of the payment
 * window unless automatic, and afterIssued starts the next invoice. Closing, recalling or
 * destroying the window deletes the working invoice it held.
 */
#include "retail/ui/URetail.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UNCAction.h"
#include "app/ui/UShareForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "common/ui/Teardown.h"
#include "documents/ui/ULessMojodi.h"
#include "persons/sms/SmsMessaging.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/report/ReceiptPrint.h"
#include "retail/ui/CustomerDisplay.h"
#include "retail/ui/CustomerStrip.h"
#include "retail/ui/LinesPanel.h"
#include "retail/ui/ScanBoxController.h"
#include "retail/ui/TouchPanel.h"
#include "retail/ui/UR_SelectKala.h"
#include "retail/ui/UR_VajhFactor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The category is off below warnings by default, so the info lines in this code appear only when
// logging rules turn tavrik.retail on.
Q_LOGGING_CATEGORY(lcRetail, "tavrik.retail", QtWarningMsg)

namespace tavrik::retail::ui {

using db::Query;

namespace {

// The order must match the header labels set in the constructor. Hidden columns still count:
// ColRowId carries the store's line id, which currentRowId reads back from the grid.
enum Column
{
    ColName,
    ColQty,
    ColPrice,
    ColTotal,
    ColMore,
    ColLess,
    ColCode,
    ColPackages,
    ColDiscount,
    ColTax,
    ColDuty,
    ColRowId,
    ColumnCount
};

// A read-only amount box that never takes the focus, so that neither Tab nor a click on a total
// draws the cashier out of the scan box.
QLineEdit* moneyBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setLayoutDirection(Qt::LeftToRight);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Looks up one label text. A database error is logged and gives an empty text, so a failed label
// does not stop the window from opening.
QString scalarText(db::Connection& c, const char* sql, const QString& code)
{
    try {
        return Query::scalar(c, QString::fromLatin1(sql), {{QStringLiteral("C"), code}}).toString();
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
        return {};
    }
}

} // namespace

// Builds the widgets first, then the scan controller, and only at the end fills the labels and
// warehouses and opens the first working invoice. The order matters: handlers fire while the boxes
// are being filled and use widgets made earlier. The local store is used only when it is wanted
// and a local connection was given; otherwise lines go straight to the server.
TFRetail::TFRetail(QWidget* parent, db::Connection& server, db::Connection* local, bool useLocal)
    : QWidget(parent), m_server(server)
{
    setObjectName(QStringLiteral("FRetail"));
    CreateGuyInCentre = CentreCreateGuyOn(server);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(RetailTexts::Caption);
    if (useLocal && local) {
        PrepareLocalStore(*local);
        m_store = MakeLocalStore(server, *local);
    } else {
        m_store = MakeServerStore(server);
    }
    m_issue = std::make_unique<InvoiceIssue>(*m_store, local);
    // A refusal for short stock lists the shortages of the server's working copy.
    m_issue->showShortageList = [this](const QString& kind, qint64 tempId) {
        documents::ui::ShowShortageList(this, m_server, kind, tempId);
    };
    m_display = new CustomerDisplay(this);

    auto* top = new QGridLayout;
    lblShift = new QLabel(this);
    lblShift->setObjectName(QStringLiteral("lblShift"));
    lblCashier = new QLabel(this);
    lblCashier->setObjectName(QStringLiteral("lblCashier"));
    lblCash = new QLabel(app::ActiveCashCode, this);
    lblCash->setObjectName(QStringLiteral("lblCash"));
    lblSeries = new QLabel(this);
    lblSeries->setObjectName(QStringLiteral("lblSeries"));
    // The last issued invoice of this station: its number and its amount (Ctrl+P reprints it).
    L_LastNu = new QLabel(this);
    L_LastNu->setObjectName(QStringLiteral("L_LastNu"));
    L_LastNu->setLayoutDirection(Qt::LeftToRight);
    Cx_LastPrice = moneyBox(this, "Cx_LastPrice");
    Ed_Number = new QLineEdit(this);
    Ed_Number->setObjectName(QStringLiteral("Ed_Number"));
    Ed_Number->setLayoutDirection(Qt::LeftToRight);
    Ed_Number->setEnabled(false);
    Cb_Anbar = new QComboBox(this);
    Cb_Anbar->setObjectName(QStringLiteral("Cb_Anbar"));
    // Adding the first entry to an empty combo box already changes its index and runs this
    // handler, so entries may be added only once Ed_SearchKala exists. The handler is also what
    // keeps SelectedAnbarCode and the goods panels in step when code changes the index.
    connect(Cb_Anbar, &QComboBox::currentIndexChanged, this, [this] {
        Ed_SearchKala->clear();
        SelectedAnbarCode = Cb_Anbar->currentData().toString();
        if (auto* panels = findChild<SalePanels*>())
            panels->warehouseChanged(SelectedAnbarCode);
    });
    BtnAddGuy = new QPushButton(QStringLiteral("تعریف شخص  Ctrl+F1"), this);
    BtnAddGuy->setObjectName(QStringLiteral("BtnAddGuy"));
    // FormKeyDown checks this same enabled state, so Ctrl+F1 follows the capability without a test
    // of its own.
    BtnAddGuy->setEnabled(app::HasCapability(20));
    connect(BtnAddGuy, &QPushButton::clicked, this, [this] { BtnAddGuyClick(); });
    top->addWidget(new QLabel(QStringLiteral("شیفت :"), this), 0, 0);
    top->addWidget(lblShift, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("صندوقدار :"), this), 0, 2);
    top->addWidget(lblCashier, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("صندوق :"), this), 0, 4);
    top->addWidget(lblCash, 0, 5);
    top->addWidget(new QLabel(QStringLiteral("شماره :"), this), 1, 0);
    top->addWidget(Ed_Number, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("سری :"), this), 1, 2);
    top->addWidget(lblSeries, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("انبار :"), this), 1, 4);
    top->addWidget(Cb_Anbar, 1, 5);
    top->addWidget(BtnAddGuy, 1, 6);
    top->addWidget(new QLabel(QStringLiteral("آخرین فاکتور :"), this), 0, 6);
    top->addWidget(L_LastNu, 0, 7);
    top->addWidget(new QLabel(QStringLiteral("مبلغ :"), this), 1, 7);
    top->addWidget(Cx_LastPrice, 1, 8);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    Ed_SearchKala = new QLineEdit(this);
    Ed_SearchKala->setObjectName(QStringLiteral("Ed_SearchKala"));
    Ed_SearchKala->setMaxLength(30);
    // Codes and the shorthands ("+1", "123#2") read left to right; a right-to-left box would
    // show "+1" as "1+".
    Ed_SearchKala->setLayoutDirection(Qt::LeftToRight);

    auto* sections = new QHBoxLayout;
    const char* const captions[6] = {"سریال کالا  S+F8", "انقضا کالا  S+F7",    "طرح کالا  S+F6",
                                     "اصلاح کالا   F4",  "حذف کالا         F3", "جستجوی کالا  F2"};
    // Counting down puts section 5, the goods search, first, which is the rightmost place in a
    // right-to-left window. The index is also the section number that cxHeader1SectionClick
    // expects, so captions and cases have to stay aligned.
    for (int s = 5; s >= 0; --s) {
        BtnSection[s] = new QPushButton(QString::fromUtf8(captions[s]), this);
        BtnSection[s]->setObjectName(QStringLiteral("BtnSection%1").arg(s));
        BtnSection[s]->setFocusPolicy(Qt::NoFocus);
        connect(BtnSection[s], &QPushButton::clicked, this,
                [this, s] { cxHeader1SectionClick(s); });
        sections->addWidget(BtnSection[s]);
    }

    // The keys of the window, on screen: the issue actions and the other commands. A click runs
    // what its key runs.
    auto* keysBar = new QWidget(this);
    keysBar->setObjectName(QStringLiteral("KeysBar"));
    auto* keys = new QGridLayout(keysBar);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(2);
    struct KeyButton
    {
        const char* name;
        const char* caption;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const KeyButton keyButtons[] = {
        {"SodoreAuto", "صدور اتوماتيك  F5", Qt::Key_F5, Qt::NoModifier},
        {"Sodor_Chap", "صدور و چاپ  F6", Qt::Key_F6, Qt::NoModifier},
        {"Sodor_Factor", "صدور فاکتور  F7", Qt::Key_F7, Qt::NoModifier},
        {"AutoWithOutPrint", "صدور اتوماتيک (F8)", Qt::Key_F8, Qt::NoModifier},
        {"Exit_Factor", "بازگشت  Ctrl+Esc", Qt::Key_Escape, Qt::ControlModifier},
        {"BtnKeyCustomer", "مشتری  F1", Qt::Key_F1, Qt::NoModifier},
        {"BtnKeyReprint", "چاپ مجدد آخرین فاکتور  Ctrl+P", Qt::Key_P, Qt::ControlModifier},
        {"BtnKeyRefresh", "بروزرساني  Ctrl+R", Qt::Key_R, Qt::ControlModifier},
        {"BtnKeyRecall", "فراخواني از فاکتورهاي ناتمام  Ctrl+N", Qt::Key_N, Qt::ControlModifier},
    };
    int keyIndex = 0;
    for (const KeyButton& k : keyButtons) {
        auto* b = new QPushButton(QString::fromUtf8(k.caption), keysBar);
        b->setObjectName(QString::fromLatin1(k.name));
        // Without focus on click the cursor stays in the scan box, and the next scan lands there.
        b->setFocusPolicy(Qt::NoFocus);
        const int key = k.key;
        const Qt::KeyboardModifiers modifiers = k.modifiers;
        // Builds a key event and calls FormKeyDown directly, so the button obeys the same access
        // tests and options as the key. The event lives only for this call, so FormKeyDown must
        // not keep a pointer to it.
        connect(b, &QPushButton::clicked, this, [this, key, modifiers] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            FormKeyDown(&press);
        });
        // Five buttons to a row: the eighth has index 7 and goes to row 7 / 5 = 1, column 7 % 5 =
        // 2.
        keys->addWidget(b, keyIndex / 5, keyIndex % 5);
        ++keyIndex;
    }

    cxGrid1 = new QTableWidget(0, ColumnCount, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setHorizontalHeaderLabels({QStringLiteral("نام کالا"), QStringLiteral("تعداد"),
                                        QStringLiteral("فی"), QStringLiteral("جمع مبلغ"), QString(),
                                        QString(), QStringLiteral("کد"), QStringLiteral("بسته"),
                                        QStringLiteral("تخفیف"), QStringLiteral("مالیات"),
                                        QStringLiteral("عوارض"), QStringLiteral("RowID")});
    SetUpLinesGrid(cxGrid1, ColName);
    // Fixed widths for the numbers and the buttons; the goods name takes the rest, so that at
    // 1024x768 whole names show with the tax and duty columns and no scrolling.
    const std::pair<int, int> widths[] = {{ColQty, 60},  {ColPrice, 92}, {ColTotal, 100},
                                          {ColMore, 30}, {ColLess, 30},  {ColDiscount, 84},
                                          {ColTax, 84},  {ColDuty, 84}};
    for (const auto& [column, width] : widths)
        cxGrid1->setColumnWidth(column, width);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(24);
    cxGrid1->setWordWrap(false);
    // The list gives way to a panel opened above it rather than pushing the window's bottom
    // row out of sight.
    cxGrid1->setMinimumHeight(90);
    for (int c : {ColCode, ColPackages, ColDiscount, ColRowId})
        cxGrid1->setColumnHidden(c, true);
    // The one more / one less buttons of every line, drawn by the grid.
    for (int b : {0, 1}) {
        auto* buttons =
            new RowButtonDelegate(cxGrid1, b == 0 ? QStringLiteral("+") : QStringLiteral("-"));
        // The delegate reports a grid row, which is turned into the line's id at once because
        // lineButton redraws the grid before it acts. The second argument is 0 for one more and 1
        // for one less.
        connect(buttons, &RowButtonDelegate::buttonClicked, this, [this, b](int row) {
            if (const QTableWidgetItem* id = cxGrid1->item(row, ColRowId))
                lineButton(id->text().toLongLong(), b);
        });
        buttons->setObjectName(b == 0 ? QStringLiteral("BtnOneMore")
                                      : QStringLiteral("BtnOneLess"));
        cxGrid1->setItemDelegateForColumn(b == 0 ? ColMore : ColLess, buttons);
    }

    auto* footer = new QHBoxLayout;
    lblFooterTotal = new QLabel(this);
    lblFooterTotal->setObjectName(QStringLiteral("lblFooterTotal"));
    lblFooterDiscount = new QLabel(this);
    lblFooterDiscount->setObjectName(QStringLiteral("lblFooterDiscount"));
    lblFooterTax = new QLabel(this);
    lblFooterTax->setObjectName(QStringLiteral("lblFooterTax"));
    footer->addWidget(lblFooterTotal);
    footer->addWidget(lblFooterDiscount);
    footer->addWidget(lblFooterTax);

    auto* totals = new QGridLayout;
    lblItems = new QLabel(this);
    lblItems->setObjectName(QStringLiteral("lblItems"));
    cxKalasPrice = moneyBox(this, "cxKalasPrice");
    CxTakhfif = moneyBox(this, "CxTakhfif");
    CxEzafat = moneyBox(this, "CxEzafat");
    cxKosorat = moneyBox(this, "cxKosorat");
    cxTotPrice = moneyBox(this, "cxTotPrice");
    const std::pair<const char*, QWidget*> boxes[] = {
        {"تعداد :", lblItems},         {"جمع مبلغ كالا ها :", cxKalasPrice},
        {"تخفيف فاکتور :", CxTakhfif}, {"مبلغ اضــافات :", CxEzafat},
        {"مبلغ کسورات :", cxKosorat},  {"قابل دريافت :", cxTotPrice}};
    // Under the lines, three to a row: the list keeps the window's whole width.
    int r = 0;
    for (const auto& [caption, box] : boxes) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        // applyDiscountLayout finds the caption of the discount box by this derived name,
        // lblCxTakhfif, so the prefix and the box's object name must not change on one side only.
        label->setObjectName(QStringLiteral("lbl") + box->objectName());
        // Each pair takes two columns, three pairs to a row: the fifth has r = 4, so its label
        // sits in row 1, column 2 and its box in column 3, which gets the stretch.
        totals->addWidget(label, r / 3, (r % 3) * 2);
        totals->addWidget(box, r / 3, (r % 3) * 2 + 1);
        totals->setColumnStretch((r % 3) * 2 + 1, 1);
        ++r;
    }

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(Ed_SearchKala, 1);
    left->addLayout(scanRow);
    left->addLayout(sections);
    left->addWidget(cxGrid1, 1);
    left->addLayout(footer);
    left->addLayout(totals);
    left->addWidget(keysBar);
    body->addLayout(left, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    // Creates m_strip, so it has to run before the strip is laid out here and before the tab order
    // names its boxes.
    buildCustomerStrip();
    v->addWidget(m_strip);
    v->addLayout(body, 1);

    for (QWidget* w : {static_cast<QWidget*>(Ed_SearchKala), static_cast<QWidget*>(cxGrid1),
                       static_cast<QWidget*>(Cb_Anbar)})
        w->installEventFilter(this);

    // The touch panel, the number pad and the on-screen keyboard (after the window's own key
    // handling is installed: the pads see the scan box's keys first).
    auto* panels =
        new SalePanels(this, server, Ed_SearchKala, cxGrid1, v, app::Opt.IsVisibleTouchOnPOS);
    scanRow->addWidget(panels->keyboardButton());
    connect(
        panels, &SalePanels::goodsChosen, this,
        [this](const QString&, const QString& K_Code, Quantity q) { AddTouchGoods(K_Code, q); });
    // Baskets go through the same gate as typed goods: a working invoice must exist and a
    // warehouse must be chosen.
    connect(panels, &SalePanels::basketChosen, this, [this](QChar key) {
        if (TmpFaktorID > 0 && CheckWarehouseChosen())
            m_scan->addBasket(key);
    });

    m_ctx.store = m_store.get();
    m_ctx.CalcTaxIsEnable = app::Opt.CalcTaxIsEnable;
    m_ctx.PosPriceField =
        app::PosPriceField.isEmpty() ? QStringLiteral("List_PrRe") : app::PosPriceField;
    {
        // The controller reaches the window only through these hooks. refresh redraws the lines
        // before recomputing the totals, because showTotals sums the cells that refreshLines
        // fills.
        ScanBoxController::Hooks hooks;
        hooks.currentRowId = [this] { return currentRowId(); };
        hooks.currentLineName = [this] {
            const int row = cxGrid1->currentRow();
            return row >= 0 && cxGrid1->item(row, ColName) ? cxGrid1->item(row, ColName)->text()
                                                           : QString();
        };
        hooks.refresh = [this](qint64 rowId) {
            refreshLines(rowId);
            AssighHeadTemp();
        };
        hooks.canAddGoods = [this] { return CheckWarehouseChosen(); };
        hooks.readCustomerCard = [this] { ReadCustomerCard(); };
        hooks.changeQuantity = [this](const QuantityChange& c) { changeQuantity(c); };
        hooks.focusLines = [this] { cxGrid1->setFocus(); };
        hooks.warehouse = [this] { return SelectedAnbarCode; };
        m_scan = new ScanBoxController(this, Ed_SearchKala, m_ctx, server, local, hooks);
        scanRow->addWidget(m_scan->showListButton());
        scanRow->addWidget(m_scan->emptyListButton());
        // Index 3 lies after the scan row, the section buttons and the grid, so the panel opens
        // between the lines and the footer.
        left->insertWidget(3, m_scan->notFoundPanel());
    }
    // The empty entry only stands for no warehouse chosen yet: it can never be chosen again.
    Cb_Anbar->addItem(QString(), QString());
    if (auto* m = qobject_cast<QStandardItemModel*>(Cb_Anbar->model()))
        m->item(0)->setEnabled(false);
    // Tab goes through the boxes as they show, top to bottom: the warehouse, the person
    // button, the customer's boxes, the scan box and the lines.
    {
        QWidget* const order[] = {Cb_Anbar,
                                  BtnAddGuy,
                                  m_strip->Lb_GOrgName,
                                  m_strip->Lb_GMobile,
                                  m_strip->Lb_NationalCode,
                                  m_strip->Lb_GAdd,
                                  m_strip->Lb_GTel,
                                  Ed_SearchKala,
                                  cxGrid1};
        for (size_t i = 1; i < std::size(order); ++i)
            setTabOrder(order[i - 1], order[i]);
    }
    if (!server.isOpen()) {
        // Without the company-year database there is no working invoice to make.
        qCWarning(lcRetail) << "the sale window has no database connection";
        return;
    }

    // Labels of the station and cashier.
    if (app::ActiveScheduleRowId) {
        // A failed lookup leaves the shift label empty and is logged; selling goes on without it.
        try {
            lblShift->setText(
                Query::scalar(server,
                              QStringLiteral("SELECT Ps_DName FROM D_Pos_Schedule "
                                             "WHERE Row_Id = :R"),
                              {{QStringLiteral("R"), qlonglong(app::ActiveScheduleRowId)}})
                    .toString());
        } catch (const db::DbError& e) {
            app::LogFormError(QStringLiteral("FRetail"), e);
        }
    }
    lblCashier->setText(scalarText(server, "SELECT Chr_Famil FROM Cashier WHERE Chr_Code = :C",
                                   app::ActiveCashierCode));
    showLastInvoice();

    // Warehouses.
    try {
        Query q(server, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId ORDER BY A_Code"));
        q.exec();
        while (q.next())
            Cb_Anbar->addItem(q.at(1).toString(), q.at(0).toString());
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
    }

    m_ctx.store = m_store.get();
    m_ctx.CalcTaxIsEnable = app::Opt.CalcTaxIsEnable;
    m_ctx.PosPriceField =
        app::PosPriceField.isEmpty() ? QStringLiteral("List_PrRe") : app::PosPriceField;
    // Comes after the warehouses are loaded, because applyStationDefaults looks for the station's
    // default among the entries of the box.
    NewTempInvoice();
    Ed_SearchKala->setFocus();
}

TFRetail::~TFRetail()
{
    // The child widgets are destroyed only after this body and the members are gone; a signal from
    // one of them would then run a handler on a window that no longer exists.
    tavrik::ui::DisconnectChildrenFrom(this);
    // A window freed without closing (the program ending) still takes its invoice along.
    try {
        // After a normal close m_deleted is already set and this does nothing. Exceptions are
        // caught because one leaving a destructor would end the program.
        deleteWorkingInvoice();
    } catch (const std::exception& e) {
        app::LogFormError(QStringLiteral("FRetail"), e);
    }
}

// Suggests the next number of the day: the highest one issued today plus one, or the store's
// configured start plus one when today has none. With 41 as the highest it gives 42; with no
// invoice yet and a start of 100 it gives 101. It only reads and reserves nothing, so two stations
// asking together can get the same suggestion.
int TFRetail::NextDailyNumber(db::Connection& server)
{
    const QDate today = Clock::today();
    // The range takes in today's midnight and leaves out tomorrow's, so an invoice at any time of
    // today counts and none of the next day does.
    const db::Field last =
        Query::scalar(server,
                      QStringLiteral("SELECT MAX(R_NuOnDAte) FROM H_Retail WHERE R_Date >= :D AND "
                                     "R_Date < :N"),
                      {{QStringLiteral("D"), today.startOfDay()},
                       {QStringLiteral("N"), today.addDays(1).startOfDay()}});
    std::int64_t base = 0;
    if (!last.isNull())
        base = last.toInt64();
    else
        base =
            Query::scalar(server, QStringLiteral("SELECT NuRetailDailyRefrence FROM Options_Store"))
                .toInt64();
    const std::int64_t next = base + 1;
    // The box holds an int, so a number out of range starts again at 1: after 2147483646 the next
    // would be 2147483647, which is not below the limit, and the result is 1.
    return next > 0 && next < std::numeric_limits<int>::max() ? int(next) : 1;
}

// Drops the current working invoice and starts an empty one with today's next number, the
// station's defaults, the default customer, the active discount rule and the automatic additions
// and deductions. It runs on opening, after each issue and when a recall is given up.
void TFRetail::NewTempInvoice()
{
    // Must come before the ids are reset, since it finds the invoice and its payments by them.
    // m_deleted is cleared right after so that the new invoice can be deleted in its turn.
    deleteWorkingInvoice();
    m_deleted = false;
    ShowOnCustomerDisplay(QString(), QString());
    setWindowTitle(RetailTexts::Caption);
    TmpFaktorID = TmpFactorVajhID = LastTmpFactorVajhID = -1;
    Ed_Number->setText(QString::number(NextDailyNumber(m_server)));
    qint64 id = -1;
    try {
        id = m_store->create(app::ActiveCashCode, app::ActiveCashierCode);
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
    }
    // On failure TmpFaktorID stays -1, and scanning, touch goods, issuing and the totals all do
    // nothing for such an id; the window remains open without an invoice.
    if (id <= 0) {
        ShowInfoMessage(InvoiceTexts::CreateFailed);
        return;
    }
    TmpFaktorID = id;
    m_ctx.id = id;
    Ed_SearchKala->clear();
    lblSeries->setText(QString::number(id));
    applyStationDefaults();
    DefaultInvoiceCustomer();
    LoadActiveRetailDiscounts(m_server, Clock::now(), Rule);
    m_ctx.rule = Rule;
    applyDiscountLayout();
    LoadAutoAdditionsAndDeductions(*m_store, id, Totals.TotPrice, [this](const QString& text) {
        app::LogFormError(QStringLiteral("FRetail"), text);
        ShowInfoMessage(text);
    });
    refreshLines(-1);
    AssighHeadTemp();
}

// Recalls an unfinished invoice, but only while the current one has no lines, because adopting
// another deletes the current one.
void TFRetail::N2Click()
{
    if (TmpFaktorID > 0 && !m_store->lines(TmpFaktorID).isEmpty())
        return;
    m_opened << QStringLiteral("TFNCAction");
    auto* picker = qobject_cast<app::TFNCAction*>(
        app::CreateChildWindow(QStringLiteral("TFNCAction"), this, true));
    if (!picker)
        return;
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->TypeNCA = app::TFNCAction::NCA_Factor;
    picker->SetInvoiceStore(m_store->lineConnection(), m_store->isLocal());
    picker->CashCode = app::ActiveCashCode;
    picker->CashierCode = app::ActiveCashierCode;
    // Invoices open in this program's sale windows stay with their windows.
    for (const QWidget* w : QApplication::allWidgets())
        if (const auto* sale = qobject_cast<const TFRetail*>(w); sale && sale->TmpFaktorID > 0)
            picker->ExcludeIds << sale->TmpFaktorID;
    // Runs when the picker closes, since open() returns at once. Anything but OK with a chosen id
    // ends in a fresh working invoice.
    connect(picker, &QDialog::finished, this, [this, picker](int result) {
        if (result == mrOk && picker->Action_Id > 0)
            AdoptWorkingInvoice(picker->Action_Id);
        else
            NewTempInvoice();
    });
    picker->open();
}

// Takes over a stored working invoice by its id: the lines are already in the store, so only the
// ids, the payment and the display have to follow.
void TFRetail::AdoptWorkingInvoice(qint64 id)
{
    // The empty working invoice gives way.
    deleteWorkingInvoice();
    m_deleted = false;
    TmpFaktorID = id;
    m_ctx.id = id;
    TmpFactorVajhID = LastTmpFactorVajhID = -1;
    // Its payment comes with it, card deductions included, so that the issue commits them.
    try {
        PaymentStore payments(m_server, *m_store);
        const QList<qint64> heads = PaymentHeadersOfInvoice(payments.payments(), id);
        // With several payment headers the last of the list is taken; with none, or after a
        // database error, the id stays -1 and the invoice counts as unpaid.
        if (!heads.isEmpty())
            TmpFactorVajhID = heads.last();
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e);
    }
    // Setting the issue object's invoice id here keeps IssueAction from seeing a different invoice
    // and resetting the payment ids just found.
    m_issue->TmpFaktorID = id;
    m_issue->TmpFactorVajhID = TmpFactorVajhID;
    m_issue->LastTmpFactorVajhID = m_issue->LastSErverTmpFactorID = -1;
    lblSeries->setText(QString::number(id));
    refreshLines(-1);
    AssighHeadTemp();
    qCInfo(lcRetail) << "invoice" << id << "recalled with payment" << TmpFactorVajhID;
    ShowInfoMessage(IssueTexts::Recalled);
    cxGrid1->setFocus();
}

// Decides where the discount shows. A rule for the whole invoice shows the box and hides the
// column; any other active rule does the reverse. With no rule, capability 4 shows the column and
// leaves the box as it was, and without that capability both are hidden.
void TFRetail::applyDiscountLayout()
{
    // What a rule shows stays for the later invoices of the window that set nothing.
    auto box = [this](bool visible) {
        CxTakhfif->setVisible(visible);
        if (auto* caption = findChild<QLabel*>(QStringLiteral("lblCxTakhfif")))
            caption->setVisible(visible);
    };
    if (Rule.wholeInvoice()) {
        box(true);
        cxGrid1->setColumnHidden(ColDiscount, true);
    } else if (Rule.active()) {
        box(false);
        cxGrid1->setColumnHidden(ColDiscount, false);
    } else if (app::HasCapability(4)) {
        cxGrid1->setColumnHidden(ColDiscount, false);
    } else {
        box(false);
        cxGrid1->setColumnHidden(ColDiscount, true);
    }
}

// Applies the station's default warehouse and the cashier's rights to a new invoice. With no
// default, the warehouse chosen for the previous invoice stays.
void TFRetail::applyStationDefaults()
{
    if (!app::CashDefaultAnbarCode.isEmpty()) {
        const int i = Cb_Anbar->findData(app::CashDefaultAnbarCode);
        if (i >= 0)
            Cb_Anbar->setCurrentIndex(i);
        // Set directly as well, because the box signals only when its index changes: a default
        // that is already current, or one missing from the list, would not reach SelectedAnbarCode
        // through the handler.
        SelectedAnbarCode = app::CashDefaultAnbarCode;
    }
    Cb_Anbar->setEnabled(app::CashierAccessibility[1]);
    cxGrid1->setColumnHidden(ColTax, !app::Opt.CalcTaxIsEnable);
}

// Recomputes the invoice head from the stored lines and shows the result. Call it after
// refreshLines whenever lines change, since showTotals reads the grid.
void TFRetail::AssighHeadTemp()
{
    if (TmpFaktorID <= 0)
        return;
    // The customer display is written only when the goods sum changed and is not zero. A new
    // discount that leaves the goods at 5000 does not touch it, and neither does a new empty
    // invoice.
    const Currency before = Totals.KalasPrice;
    Totals = retail::AssighHeadTemp(*m_store, TmpFaktorID, Rule);
    showTotals();
    if (!Totals.KalasPrice.isZero() && Totals.KalasPrice != before) {
        const auto line = m_store->line(TmpFaktorID, currentRowId());
        ShowOnCustomerDisplay(line ? line->Price.toString() : QString(),
                              Totals.KalasPrice.toString());
    }
}

void TFRetail::showTotals()
{
    lblItems->setText(QString::number(Totals.Items));
    cxKalasPrice->setText(MoneyTextRial(Totals.KalasPrice));
    CxTakhfif->setText(MoneyTextRial(Totals.Takhfif));
    CxEzafat->setText(MoneyTextRial(Totals.Ezafat));
    cxKosorat->setText(MoneyTextRial(Totals.Kosorat));
    cxTotPrice->setText(MoneyTextRial(Totals.TotPrice));
    // Summed from the exact amounts kept in Qt::UserRole, not from the formatted texts. parse is
    // dereferenced unchecked, so every row must have been filled by refreshLines first.
    Currency total, discount, tax;
    for (int r = 0; r < cxGrid1->rowCount(); ++r) {
        total += *Currency::parse(cxGrid1->item(r, ColTotal)->data(Qt::UserRole).toString());
        discount += *Currency::parse(cxGrid1->item(r, ColDiscount)->data(Qt::UserRole).toString());
        tax += *Currency::parse(cxGrid1->item(r, ColTax)->data(Qt::UserRole).toString());
    }
    lblFooterTotal->setText(MoneyTextRial(total));
    lblFooterDiscount->setText(MoneyTextRial(discount));
    lblFooterTax->setText(MoneyTextRial(tax));
    qCInfo(lcRetail).noquote() << "invoice" << TmpFaktorID << "items" << Totals.Items << "qty"
                               << (cxGrid1->rowCount()
                                       ? cxGrid1->item(cxGrid1->rowCount() - 1, ColQty)->text()
                                       : QStringLiteral("-"))
                               << "payable" << Totals.TotPrice.toString() << "footer"
                               << total.toString();
}

// Brings the grid in line with the store and moves the current row to the line with the given id.
// An id that matches no line, such as -1, selects the last line; an empty invoice selects none.
void TFRetail::refreshLines(qint64 positionOn)
{
    const QList<InvoiceLine> lines =
        TmpFaktorID > 0 ? m_store->lines(TmpFaktorID) : QList<InvoiceLine>();
    // The rows that show the same lines in the same places stay: a scan adds one row or
    // changes one, and rebuilding every row each time cost more than the rest of the scan.
    // Only texts that changed are set, so only their cells repaint.
    const int count = int(lines.size());
    int kept = 0;
    // Counts the leading rows whose ids still match. If the grid shows 11, 12, 13 and 12 was
    // deleted, only the first matches, so kept is 1.
    while (kept < count && kept < cxGrid1->rowCount() && cxGrid1->item(kept, ColRowId) &&
           cxGrid1->item(kept, ColRowId)->text() == QString::number(lines[kept].RowID))
        ++kept;
    // Shrinking first throws away the rows after the match with their items; growing again gives
    // empty rows that the loop fills. Going straight to count would leave the old items in place
    // to be rewritten one by one.
    cxGrid1->setRowCount(kept);
    cxGrid1->setRowCount(count);
    int current = count - 1;
    for (int r = 0; r < count; ++r) {
        const InvoiceLine& l = lines[r];
        // What the customer pays for the line: a sum of 1000 less a discount of 100, plus a tax of
        // 60 and a duty of 30, gives 990.
        const Currency lineTotal = l.Sum_Price - l.Takhfif + l.K_Tax + l.K_Duty;
        auto cell = [&](int c, const QString& text) {
            QTableWidgetItem* item = cxGrid1->item(r, c);
            if (!item) {
                item = new QTableWidgetItem(text);
                cxGrid1->setItem(r, c, item);
            } else if (item->text() != text) {
                item->setText(text);
            }
            return item;
        };
        // Money cells show one text; the exact amount stays with the cell for the sums.
        auto money = [&](int c, Currency amount) {
            QTableWidgetItem* item = cell(c, MoneyText(amount));
            const QString exact = amount.toString();
            if (item->data(Qt::UserRole).toString() != exact)
                item->setData(Qt::UserRole, exact);
        };
        cell(ColName, l.K_Name1);
        cell(ColQty, l.K_Qty1.toString());
        cell(ColPrice, MoneyText(l.Price));
        money(ColTotal, lineTotal);
        cell(ColCode, l.K_Code);
        cell(ColPackages, l.K_Qty2.toString());
        money(ColDiscount, l.Takhfif);
        money(ColTax, l.K_Tax);
        money(ColDuty, l.K_Duty);
        cell(ColRowId, QString::number(l.RowID));
        if (l.RowID == positionOn)
            current = r;
    }
    if (current >= 0 && (cxGrid1->currentRow() != current || cxGrid1->currentColumn() != ColName))
        cxGrid1->setCurrentCell(current, ColName);
}

// The store's id of the selected line, or -1 without a selection or before the row is filled.
// Callers treat values of 0 and below as no line.
qint64 TFRetail::currentRowId() const
{
    const int r = cxGrid1->currentRow();
    if (r < 0 || r >= cxGrid1->rowCount() || !cxGrid1->item(r, ColRowId))
        return -1;
    return cxGrid1->item(r, ColRowId)->text().toLongLong();
}

// Runs the plus or minus button of a line by typing the matching shorthand into the scan box, so
// the change passes the same tests as one typed by hand.
void TFRetail::lineButton(qint64 rowId, int button)
{
    const auto line = m_store->line(TmpFaktorID, rowId);
    if (!line)
        return;
    // Makes the clicked line the current one, because the quantity shorthand acts on the current
    // line and the click may have been on another.
    refreshLines(rowId);
    const QString text = LineButtonText(button, line->K_Qty1);
    // An empty text means that the button is refused for the present quantity; nothing was
    // changed, so a message is enough.
    if (text.isEmpty()) {
        ShowInfoMessage(LineTexts::OneLessRefused);
        return;
    }
    Ed_SearchKala->setText(text);
    ScanEntered();
}

// Gate for adding goods: true once a warehouse is chosen. Otherwise it explains and, if the
// cashier may choose one, opens the list at once; with the box locked there is only the message.
bool TFRetail::CheckWarehouseChosen()
{
    if (!SelectedAnbarCode.isEmpty())
        return true;
    ShowInfoMessage(RetailTexts::ChooseWarehouse);
    if (Cb_Anbar->isEnabled()) {
        Cb_Anbar->setFocus();
        Cb_Anbar->showPopup();
    }
    return false;
}

void TFRetail::ScanEntered()
{
    if (TmpFaktorID > 0)
        m_scan->enter();
}

void TFRetail::changeQuantity(const QuantityChange& change)
{
    const qint64 rowId = currentRowId();
    if (!m_scan->quantityChangeAllowed(rowId, change))
        return;
    // The line and its totals are written with one commit.
    QuantityResult result = QuantityResult::NotANumber;
    InOneTransaction(m_store->lineConnection(), [&] {
        result = ChangeLineQuantity(m_ctx, rowId, change);
        if (result == QuantityResult::Changed) {
            refreshLines(rowId);
            AssighHeadTemp();
        }
    });
    if (ShowQuantityResult(Ed_SearchKala, result)) {
        refreshLines(-1);
        AssighHeadTemp();
    }
    Ed_SearchKala->setFocus();
}

void TFRetail::AddTouchGoods(const QString& K_Code, Quantity qty)
{
    if (TmpFaktorID <= 0 || !CheckWarehouseChosen())
        return;
    m_scan->addCardGoods(K_Code, qty);
}

// Deletes the current line after a question and selects the line above it.
void TFRetail::DeleteCurrentLine()
{
    const qint64 rowId = currentRowId();
    if (rowId <= 0 ||
        ShowQuestionMessage(InvoiceTexts::AskDelete, mtWarning, mbYes | mbNo) != mrYes)
        return;
    const int r = cxGrid1->currentRow();
    const qint64 before = r > 0 ? cxGrid1->item(r - 1, ColRowId)->text().toLongLong() : qint64(-1);
    m_store->deleteLine(TmpFaktorID, rowId);
    refreshLines(before);
    AssighHeadTemp();
    Ed_SearchKala->setFocus();
}

bool TFRetail::goodsFlag(const QString& K_Code, const char* column) const
{
    Query q(m_server, QStringLiteral("SELECT &Flag FROM KalaId WHERE K_Code = :K"));
    // A column name cannot be a bound value, so it goes in as an identifier fragment, while the
    // goods code is bound. Goods without a row count as not flagged.
    q.macro(QStringLiteral("Flag"), db::SqlFragment::identifier(QString::fromLatin1(column)))
        .bind(QStringLiteral("K"), K_Code);
    return q.first() && q.at(0).toBool();
}

bool TFRetail::sectionClickable(int section) const
{
    // The model, expiry and serial modules are always present.
    return section >= 0 && section <= 5;
}

// Runs a command by its section number, for the buttons and the function keys alike. Editing and
// the detail windows need a current line; without one they do nothing.
void TFRetail::cxHeader1SectionClick(int section)
{
    const qint64 rowId = currentRowId();
    switch (section) {
    case 5:
        if (CheckWarehouseChosen()) {
            m_opened << QStringLiteral("TFSearchKala");
            m_scan->searchGoods(SearchBox::None, QString());
        }
        Ed_SearchKala->clear();
        Ed_SearchKala->setFocus();
        break;
    case 4:
        DeleteCurrentLine();
        break;
    case 3:
        if (rowId > 0)
            EditCurrentLine(rowId);
        break;
    case 2:
    case 1:
    case 0: {
        if (rowId <= 0)
            break;
        const auto line = m_store->line(TmpFaktorID, rowId);
        const char* flag = section == 2 ? "Model_Flag" : section == 1 ? "Exp_Flag" : "Serial_Flag";
        // The detail window opens only for goods that carry the matching flag. For others the
        // click has no effect and shows no message.
        if (line && goodsFlag(line->K_Code, flag)) {
            // The working invoice's rows of the line: models, expiry rows or serials.
            const char* kind = section == 2   ? "SKD_TmpModel"
                               : section == 1 ? "SKD_TmpExp"
                                              : "SKD_TmpSerial";
            app::LineDetailArgs args;
            args.kind = QString::fromLatin1(kind);
            args.headerId = TmpFaktorID;
            args.lineRowId = rowId;
            args.goodsName = line->K_Name1;
            args.warehouseName = Cb_Anbar->currentText();
            args.quantity = line->K_Qty1.toString();
            openByClass(QStringLiteral("TFSeletedKala_Detail"), args);
        }
        break;
    }
    default:
        break;
    }
}

void TFRetail::EditCurrentLine(qint64 rowId)
{
    m_opened << QStringLiteral("TFR_SelectKala");
    const auto line = m_store->line(TmpFaktorID, rowId);
    // Switches the box to the line's own warehouse before the dialog opens. The box's handler then
    // updates SelectedAnbarCode and clears the scan box, and the choice stays after the dialog
    // closes. A warehouse missing from the list leaves the box as it is.
    if (line && line->A_Code != SelectedAnbarCode && Cb_Anbar->findData(line->A_Code) >= 0)
        Cb_Anbar->setCurrentIndex(Cb_Anbar->findData(line->A_Code));
    GoodsLineRequest r;
    r.owner = this;
    r.server = &m_server;
    // Null tells the dialog that the lines are on the server; otherwise it gets the local
    // connection of the store.
    r.local = m_store->isLocal() ? &m_store->lineConnection() : nullptr;
    r.TmpFactorId = TmpFaktorID;
    r.GroupID = m_scan->adder().settings().customerGroup;
    r.TarafeFactorCode = m_scan->adder().settings().customerCode;
    r.priceEnabled = app::HasCapability(3);
    r.descriptionVisible = !m_store->isLocal();
    r.S_AName = Cb_Anbar->currentText();
    EditLineInGoodsDialog(r, m_ctx, rowId, [this](qint64 row) {
        refreshLines(row);
        AssighHeadTemp();
    });
    Ed_SearchKala->setFocus();
}

// Opens a window by class name without blocking: a dialog through open(), anything else through
// show(). The window frees itself on closing, so no pointer to it may be kept.
void TFRetail::openByClass(const QString& className, const app::WindowArgs& args)
{
    m_opened << className;
    qCInfo(lcRetail).noquote() << "open" << className;
    QWidget* w = app::CreateChildWindow(className, this, true, args);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* d = qobject_cast<QDialog*>(w))
        d->open();
    else
        w->show();
}

// The one place where the window's keys are handled, called from the event filter, from
// keyPressEvent and from the on-screen buttons. True means that the key is used up; false lets the
// focused widget have it.
bool TFRetail::FormKeyDown(QKeyEvent* e)
{
    // Other flags, such as the keypad's, are masked out so that the exact comparisons below still
    // hold.
    const Qt::KeyboardModifiers m =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = e->key();
    // The event filters are installed before the controller exists, so m_scan can still be null
    // for a key that arrives early.
    if (m_scan && m_scan->basketShortcut(e))
        return true;
    // Has to stand before the F1 test below, which ignores the modifiers and would take Ctrl+F1
    // for the customer key.
    if (key == Qt::Key_F1 && m == Qt::ControlModifier && BtnAddGuy->isEnabled()) {
        BtnAddGuyClick();
        return true;
    }
    if (key == Qt::Key_F2) {
        cxHeader1SectionClick(5);
        return true;
    }
    if (key == Qt::Key_F1) {
        // Without the right the key is still used up, so it does not reach the focused box.
        if (app::CashierAccessibility[0])
            Lb_GOrgNamePropertiesButtonClick();
        return true;
    }
    if (key == Qt::Key_F3) {
        cxHeader1SectionClick(4);
        return true;
    }
    if (key == Qt::Key_F4) {
        cxHeader1SectionClick(3);
        return true;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_R) {
        if (auto* panels = findChild<SalePanels*>())
            panels->openGoodsList(SelectedAnbarCode);
        qCInfo(lcRetail) << "goods list reopened";
        return true;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_N) {
        N2Click();
        return true;
    }
    if (m == Qt::ShiftModifier && (key == Qt::Key_F8 || key == Qt::Key_F6 || key == Qt::Key_F7)) {
        const int section = key == Qt::Key_F8 ? 0 : key == Qt::Key_F6 ? 2 : 1;
        if (sectionClickable(section))
            cxHeader1SectionClick(section);
        return true;
    }
    // The issue actions: F7 by hand, F6 by hand and print; F5 automatic and print, F8
    // automatic, both by hand without the store's EnableF5.
    if (m == Qt::NoModifier &&
        (key == Qt::Key_F5 || key == Qt::Key_F6 || key == Qt::Key_F7 || key == Qt::Key_F8)) {
        // With EnableF5 off, F8 gives false and false and so acts like F7, and F5 acts like F6.
        const bool automatic = app::Opt.EnableF5 && (key == Qt::Key_F5 || key == Qt::Key_F8);
        IssueAction(automatic, key == Qt::Key_F5 || key == Qt::Key_F6);
        return true;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_P) {
        SpeedButton2Click();
        return true;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

// Sees the keys of the scan box, the lines and the warehouse box before they do. The window's
// commands come first, then Enter as a scan, then the controller's own keys.
bool TFRetail::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (FormKeyDown(k))
            return true;
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && watched == Ed_SearchKala) {
            ScanEntered();
            return true;
        }
        if (watched == Ed_SearchKala && m_scan->keyPress(k))
            return true;
        if (enter && watched == cxGrid1) {
            Ed_SearchKala->setFocus();
            return true;
        }
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        // A key on the closed warehouse box moves the focus to the scan box. Enter and Tab keep
        // their usual meaning, and while the list is open its keys stay there. Returning false
        // lets the warehouse box still handle this one key.
        if (watched == Cb_Anbar && !Cb_Anbar->view()->isVisible() && !enter && !tab) {
            Ed_SearchKala->setFocus();
            return false;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFRetail::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyDown(e))
        QWidget::keyPressEvent(e);
}

// The last invoice is read again on every show, because app::LastRetailNu is shared by the program
// and may have changed while this window was hidden.
void TFRetail::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    showLastInvoice();
    app::ApplyDefaultGridStyle(this);
    if (auto* panels = findChild<SalePanels*>())
        panels->windowShown();
    Ed_SearchKala->setFocus();
}

// Asks only when there is something to pay. A refusal ignores the event and keeps the invoice;
// otherwise the customer display is cleared and the invoice deleted before the window goes.
void TFRetail::closeEvent(QCloseEvent* e)
{
    if (Totals.TotPrice > Currency() &&
        ShowQuestionMessage(RetailTexts::AskClose, mtConfirmation, mbYes | mbNo) != mrYes) {
        e->ignore();
        return;
    }
    CustomerDisplayPort::instance().clearAndClose();
    deleteWorkingInvoice();
    e->accept();
}

// Opens the payment window without issuing afterwards: the payment's id is kept for later and the
// totals are recomputed, whether or not it was confirmed.
void TFRetail::openPayment()
{
    m_opened << QStringLiteral("TFR_VajhFactor");
    qCInfo(lcRetail).noquote() << "open TFR_VajhFactor";
    if (TmpFaktorID <= 0)
        return;
    PaymentRequest request;
    request.server = &m_server;
    request.invoice = m_store.get();
    request.tmpHFId = TmpFaktorID;
    request.tmpVajhId = TmpFactorVajhID;
    request.goodsSum = Totals.KalasPrice;
    request.payable = Totals.TotPrice;
    // The invoice's customer; without one the station's default customer.
    const InvoiceParty& party = Customer.party;
    request.guyCode =
        party.GuyCodeTarafHesab.isEmpty() ? app::CashDefaultGuyCode : party.GuyCodeTarafHesab;
    request.guyAccCode = party.BestanCodeTarafHesab;
    // A credit text that does not parse counts as zero.
    request.guyEtebar = ParseCurrencyText(party.GuyEtebar).value_or(Currency());
    request.partyKind =
        party.CodeTarafHesabType == Ct_NonSelected ? Ct_GuyCode : party.CodeTarafHesabType;
    OpenPaymentWindow(this, request, [this](const PaymentOutcome& o) {
        if (o.tmpVajhId > 0)
            TmpFactorVajhID = o.tmpVajhId;
        qCInfo(lcRetail).noquote()
            << "payment" << (o.confirmed ? "confirmed" : "left") << TmpFactorVajhID;
        AssighHeadTemp();
    });
}

// Removes the working invoice from its store, once: m_deleted stops a second run, as when the
// destructor follows a close. TmpFaktorID keeps its old value, so the flag and not the id tells
// that the invoice is gone.
void TFRetail::deleteWorkingInvoice()
{
    if (m_deleted || TmpFaktorID <= 0)
        return;
    // Card deductions taken for this sale and not issued go back to the cards.
    try {
        PaymentStore payments(m_server, *m_store);
        for (const qint64 vajhId : PaymentHeadersOfInvoice(payments.payments(), TmpFaktorID))
            CancelPendingCardDeductions(m_server, payments.payments(), vajhId);
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e);
    }
    m_store->remove(TmpFaktorID, app::ActiveCashCode, app::ActiveCashierCode);
    // This payment header lies on the server even when the lines are in a local store, so it is
    // deleted there by its own id.
    if (LastTmpFactorVajhID > 0)
        Query(m_server, QStringLiteral("DELETE FROM TmpHVajh WHERE Id_Vajh = :Id"))
            .bind(QStringLiteral("Id"), qlonglong(LastTmpFactorVajhID))
            .exec();
    m_deleted = true;
    qCInfo(lcRetail) << "invoice" << TmpFaktorID << "deleted";
}

// Issues the working invoice. Automatic issue finishes here, and the result tells whether it
// succeeded. By hand it only opens the payment window, so true then means opened; the issue
// follows in the callback.
bool TFRetail::IssueAction(bool automatic, bool print)
{
    if (TmpFaktorID <= 0)
        return false;
    AssighHeadTemp();
    InvoiceIssue& is = *m_issue;
    // Payment ids belong to one invoice, so those of an earlier one are dropped. For the same
    // invoice they stay, and a second attempt goes on with the payment already entered.
    if (is.TmpFaktorID != TmpFaktorID) {
        is.TmpFactorVajhID = is.LastTmpFactorVajhID = is.LastSErverTmpFactorID = -1;
        is.TmpFaktorID = TmpFaktorID;
    }
    // Filled by position, so the order must follow the fields of the struct. It is rebuilt on
    // every call, and a changed option or login value counts from the next issue on.
    is.station = {app::ActiveCashCode,
                  app::ActiveCashierCode,
                  app::ActiveShiftId,
                  app::CashDefaultGuyCode,
                  app::Opt.D_Sandogh,
                  app::ServerSHDate,
                  app::ServerDate,
                  app::Opt.F_Store_AutoSend,
                  app::Opt.F_StorePoint_AutoSend,
                  app::Opt.SaveAnynomusGuysFactor};
    is.invoiceNumberText = Ed_Number->text();
    is.invoiceDateText = DateTimeToSolarText(Clock::today());
    is.payable = Totals.TotPrice;
    // Each callback is set only while it is empty: one installed beforehand stays, and later calls
    // do not build it again.
    if (!is.checkBeforeIssue)
        is.checkBeforeIssue = [this] { return bool(ChecksBeforeIssue()); };
    // Takes over what stands in the customer boxes now, so text typed just before the key reaches
    // the issue.
    m_strip->read(Customer);
    is.customer.type = Customer.party.CodeTarafHesabType == Ct_GuyCode   ? PartyType::GuyCode
                       : Customer.party.CodeTarafHesabType == Ct_AccCode ? PartyType::AccCode
                       : Customer.party.CodeTarafHesabType == Ct_PersonnelCode
                           ? PartyType::PersonnelCode
                           : PartyType::NonSelected;
    is.customer.guyCode = Customer.party.GuyCodeTarafHesab;
    is.customer.bestanAcc = Customer.party.BestanCodeTarafHesab;
    is.customer.beforeChangeName = Customer.party.BeforeChangeG_Name;
    is.customer.name = Customer.panel.Name;
    is.customer.mobile = Customer.panel.Mobile;
    is.customer.tel = Customer.panel.Tel;
    is.customer.addr = Customer.panel.Address;
    is.customer.nationalCode = Customer.panel.NationalCode;
    if (!is.recomputeTotals)
        is.recomputeTotals = [this] { AssighHeadTemp(); };
    if (!is.focusAfterRefusal)
        is.focusAfterRefusal = [this](bool lines) {
            (lines ? static_cast<QWidget*>(cxGrid1) : Ed_SearchKala)->setFocus();
        };
    // The return action after a refusal that no retry can mend; queued, since the refusal is
    // met inside the payment window's answer.
    if (!is.closeWindow)
        is.closeWindow = [this] {
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        };
    if (!is.suggestNumber)
        is.suggestNumber = [this](int n) { Ed_Number->setText(QString::number(n)); };
    if (!is.composeAutoSmsText)
        is.composeAutoSmsText = [this](int kind, const QString& guy, int rNu, const QString& mobile,
                                       const QString& name) {
            persons::sms::ComposeAutoSmsText(m_server, persons::sms::AutoSmsContextOfProcess(),
                                             kind, guy, rNu, name, mobile);
        };
    if (!is.printInvoice && app::FDM1)
        is.printInvoice = [](const QString& nu, bool repeated) {
            PrintInvoice(app::FDM1->Reports(), ReceiptStationFromLogin(), nu, repeated,
                         DateTimeToSolarText(Clock::today()));
        };
    if (!automatic) {
        // By hand: the payment window, without blocking; the issue follows its OK.
        if (is.checkBeforeIssue && !is.checkBeforeIssue())
            return false;
        m_opened << QStringLiteral("TFR_VajhFactor");
        PaymentRequest request;
        request.server = &m_server;
        request.invoice = m_store.get();
        request.tmpHFId = TmpFaktorID;
        // The request uses 0 for no payment yet, while the issue object uses -1.
        request.tmpVajhId = is.TmpFactorVajhID > 0 ? is.TmpFactorVajhID : 0;
        request.goodsSum = Totals.KalasPrice;
        request.payable = Totals.TotPrice;
        request.guyCode = is.customer.guyCode;
        request.guyAccCode = is.customer.bestanAcc;
        // Runs after IssueAction has returned, so it uses the member and not the local reference.
        // The payment id is kept even when the window was left without OK, so that opening it
        // again continues the same payment.
        OpenPaymentWindow(this, request, [this, print](const PaymentOutcome& o) {
            if (o.tmpVajhId > 0)
                m_issue->TmpFactorVajhID = TmpFactorVajhID = o.tmpVajhId;
            qCInfo(lcRetail).noquote()
                << "payment" << (o.confirmed ? "confirmed" : "left") << TmpFactorVajhID;
            if (!o.confirmed) {
                AssighHeadTemp();
                return;
            }
            PaymentChoice c;
            c.ok = true;
            c.discount = o.discount;
            c.marketCode = o.marketerCode;
            c.commission = o.commission;
            if (m_issue->IssueAfterPayment(c, print))
                afterIssued();
            TmpFactorVajhID = m_issue->TmpFactorVajhID;
            LastTmpFactorVajhID = m_issue->LastTmpFactorVajhID;
        });
        return true;
    }
    const bool ok = is.AutoIssue(print);
    // The ids are copied back before the result is tested, so a refused issue also leaves the
    // window knowing its payment.
    TmpFactorVajhID = is.TmpFactorVajhID;
    LastTmpFactorVajhID = is.LastTmpFactorVajhID;
    if (!ok)
        return false;
    afterIssued();
    return true;
}

// Records the number and amount for the whole program, then starts the next invoice. The customer
// is cleared first so that it does not carry over, and NewTempInvoice comes last because it
// deletes the working copy just issued.
void TFRetail::afterIssued()
{
    InvoiceIssue& is = *m_issue;
    app::LastRetailNu = QString::number(is.R_Nu);
    app::LastRetailPrice = is.totPrice;
    showLastInvoice();
    qCInfo(lcRetail).noquote() << "issued" << is.R_Nu << "daily" << is.dailyNumber << "total"
                               << is.totPrice.toString() << "last" << L_LastNu->text() << "amount"
                               << Cx_LastPrice->text();
    is.customer = {};
    NewTempInvoice();
}

// Reprints the invoice shown as the last one, marked as a repeat. Without a number or the data
// module it does nothing; a failure is logged and reported, and the sale in progress is not
// touched.
void TFRetail::SpeedButton2Click()
{
    const QString nu = L_LastNu->text().trimmed();
    if (nu.isEmpty() || !app::FDM1)
        return;
    try {
        PrintInvoice(app::FDM1->Reports(), ReceiptStationFromLogin(), nu, true,
                     DateTimeToSolarText(Clock::today()));
    } catch (const std::exception&) {
        app::LogMessage(QStringLiteral("Fretail_NE"), QStringLiteral("Erro in Chap"));
        ShowInfoMessage(ReceiptTexts::PrintError);
    }
}

void TFRetail::showLastInvoice()
{
    L_LastNu->setText(app::LastRetailNu);
    // With no invoice issued yet the amount stays blank rather than showing a zero.
    Cx_LastPrice->setText(app::LastRetailNu.isEmpty() ? QString()
                                                      : MoneyTextRial(app::LastRetailPrice));
}

void TFRetail::ShowOnCustomerDisplay(const QString& last, const QString& total)
{
    m_display->Show(last, total);
}

} // namespace tavrik::retail::ui
