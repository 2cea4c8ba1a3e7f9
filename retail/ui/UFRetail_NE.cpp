/*
 * Shows an issued invoice looked up by its number and lets the cashier reprint it, delete it or
 * correct it. Edit1KeyDown loads the header and ShowIssuedInvoice spreads it over the boxes,
 * m_buyer and m_correction; EditExecute needs that header before it can open a working copy on the
 * server. While correcting, the lines panel signals each change of the totals, and payableChanged
 * opens saving once the payable amount moves. Saving goes through the payment window, or straight
 * to cash when printing, and afterSaved then closes the window. An unsaved working copy is removed
 * on closing, or in the destructor if the window never closed.
 */
#include "retail/ui/UFRetail_NE.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM_POS.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "common/ui/Teardown.h"
#include "common/ui/WidgetFactory.h"
#include "documents/ui/ULessMojodi.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/IssueInvoice.h"
#include "retail/ScanBox.h"
#include "retail/report/ReceiptPrint.h"
#include "retail/ui/ReviewLines.h"
#include "retail/ui/UR_VajhFactor.h"
#include "retail/ui/USearchFactor.h"
#include "rules/WorkingInvoice.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The category starts at warning level, so the qCInfo traces in this window stay silent until a
// logging rule enables them.
Q_LOGGING_CATEGORY(lcReview, "tavrik.retail.review", QtWarningMsg)

namespace tavrik::retail::ui {

using db::Query;
using db::Value;

using tavrik::ui::ButtonKeys;
using tavrik::ui::MakeButton;
using tavrik::ui::MakeShownBox;

namespace {

const QString kSource = QStringLiteral("FRetail_NE");
const QString kEmptyDate = QStringLiteral("1300/00/00");

} // namespace

TFRetail_NE::TFRetail_NE(QWidget* parent, db::Connection& server)
    : QWidget(parent), m_server(server), m_correction(server)
{
    setObjectName(QStringLiteral("FRetail_NE"));
    setWindowTitle(ReviewTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(800, 600);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    Btn_Exit = MakeButton(this, "Btn_Exit", QStringLiteral("بازگشت"), {}, {}, ButtonKeys::NoFocus);
    Btn_Print = MakeButton(this, "Btn_Print", QStringLiteral("چاپ"), {},
                           QStringLiteral("صدور همراه با چاپ"), ButtonKeys::NoFocus);
    Btn_Delete =
        MakeButton(this, "Btn_Delete", QStringLiteral("حذف فاكتور"), {}, {}, ButtonKeys::NoFocus);
    Btn_Edit =
        MakeButton(this, "Btn_Edit", QStringLiteral("اصلاح    Ins"), {}, {}, ButtonKeys::NoFocus);
    Btn_Save =
        MakeButton(this, "Btn_Save", QStringLiteral("ذخيره    F6"), {}, {}, ButtonKeys::NoFocus);
    for (QPushButton* b : {Btn_Save, Btn_Edit, Btn_Delete, Btn_Print, Btn_Exit})
        toolbar->addWidget(b);
    connect(Btn_Exit, &QPushButton::clicked, this, [this] { Exit_FactorExecute(); });
    connect(Btn_Print, &QPushButton::clicked, this, [this] { Sodor_ChapExecute(); });
    connect(Btn_Delete, &QPushButton::clicked, this, [this] { Delete_FactorExecute(); });
    connect(Btn_Edit, &QPushButton::clicked, this, [this] { EditExecute(); });
    connect(Btn_Save, &QPushButton::clicked, this, [this] { SaveExecute(); });
    // All four stay disabled until ShowIssuedInvoice or payableChanged opens them. The key
    // handlers and the Execute methods test these same enabled states, so a button's state is also
    // the permission for its shortcut.
    Btn_Print->setEnabled(false);
    Btn_Delete->setEnabled(false);
    Btn_Edit->setEnabled(false);
    Btn_Save->setEnabled(false);

    // The panel has to exist before the header and footer are laid out, because its warehouse box
    // and scan box are placed among this window's own fields.
    m_lines = new ReviewLines(server, this);
    connect(m_lines, &ReviewLines::totalsChanged, this, [this] { RefreshCorrectionTotals(); });

    // Header.
    auto* head = new QGridLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(10);
    Ed_Date = MakeShownBox(this, "Ed_Date");
    Ed_Cashier = MakeShownBox(this, "Ed_Cashier", false);
    Ed_Cash = MakeShownBox(this, "Ed_Cash");
    Ed_Buyer = MakeShownBox(this, "Ed_Buyer", false);
    Ed_Havaleh = MakeShownBox(this, "Ed_Havaleh");
    RB_All = new QRadioButton(QStringLiteral("همه فاکتورها"), this);
    RB_All->setObjectName(QStringLiteral("RB_All"));
    RB_Own = new QRadioButton(QStringLiteral("فاکتورهاي خودم"), this);
    RB_Own->setObjectName(QStringLiteral("RB_Own"));
    RB_Own->setChecked(true);
    cxButton1 = MakeButton(this, "cxButton1", QStringLiteral("..."), {}, {}, ButtonKeys::NoFocus);
    cxButton1->setToolTip(QStringLiteral("جستجو پیشرفته"));
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    cxHeader2 = new QWidget(this);
    cxHeader2->setObjectName(QStringLiteral("cxHeader2"));
    auto* nav = new QHBoxLayout(cxHeader2);
    nav->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, NavMove> moves[] = {{"اولين", NavMove::First},
                                                     {"قبلي", NavMove::Prior},
                                                     {"بعدي", NavMove::Next},
                                                     {"آخرين", NavMove::Last}};
    // The init capture copies the move into each lambda, so every button keeps its own value after
    // the loop ends. A structured binding itself cannot be captured directly before C++20.
    for (const auto& [text, move] : moves) {
        QPushButton* b =
            MakeButton(cxHeader2, "", QString::fromUtf8(text), {}, {}, ButtonKeys::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, m = move] { cxHeader2SectionClick(m); });
        nav->addWidget(b);
    }
    int row = 0;
    // Places a label and its box as a pair: logical column 2 lands in grid columns 4 and 5. The
    // row is captured by reference, so the ++row between the calls moves the next pairs down.
    auto add = [&](const QString& label, QWidget* w, int col) {
        head->addWidget(new QLabel(label, this), row, col * 2);
        head->addWidget(w, row, col * 2 + 1);
    };
    add(QStringLiteral("شماره توالي فاکتور :"), Edit1, 0);
    add(QStringLiteral("تاريـــخ فاکتور :"), Ed_Date, 1);
    add(QStringLiteral("نـام صندوقدار :"), Ed_Cashier, 2);
    ++row;
    add(QStringLiteral("كــــد صندوق :"), Ed_Cash, 0);
    add(QStringLiteral("نام خريدار :"), Ed_Buyer, 1);
    add(QStringLiteral("شماره حواله :"), Ed_Havaleh, 2);
    ++row;
    add(QStringLiteral("انتخاب انبار :"), m_lines->warehouseBox(), 0);
    head->addWidget(RB_All, row, 2);
    head->addWidget(RB_Own, row, 3);
    head->addWidget(cxButton1, row, 4);
    head->addWidget(cxHeader2, row, 5);
    // The buyer's name needs the room more than the numbers beside it.
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 2);
    head->setColumnStretch(5, 2);

    // Footer.
    auto* foot = new QGridLayout;
    Ed_KalasPrice = MakeShownBox(this, "Ed_KalasPrice");
    Ed_Takhfif = MakeShownBox(this, "Ed_Takhfif");
    Ed_Ezafat = MakeShownBox(this, "Ed_Ezafat");
    Ed_Kosorat = MakeShownBox(this, "Ed_Kosorat");
    Ed_TotPrice = MakeShownBox(this, "Ed_TotPrice");
    L_Items = new QLabel(this);
    L_Items->setObjectName(QStringLiteral("L_Items"));
    L_TmpId = new QLabel(this);
    L_TmpId->setObjectName(QStringLiteral("L_TmpId"));
    const std::pair<const char*, QWidget*> fields[] = {{"جمع مبلغ كالا ها :", Ed_KalasPrice},
                                                       {"تخفيف فاکتور :", Ed_Takhfif},
                                                       {"مبلغ اضــافات :", Ed_Ezafat},
                                                       {"مبلغ کسورات :", Ed_Kosorat},
                                                       {"قابل دريافت :", Ed_TotPrice},
                                                       {"جستجوي کالا :", m_lines->scanBox()},
                                                       {"تعداد :", L_Items},
                                                       {"سري فاکتور :", L_TmpId}};
    // Four label and box pairs go on each footer row. The scan box has i = 5, so it falls on row 5
    // / 4 = 1, with its label in column (5 % 4) * 2 = 2 and the box in column 3.
    int i = 0;
    for (const auto& [label, w] : fields) {
        foot->addWidget(new QLabel(QString::fromUtf8(label), this), i / 4, (i % 4) * 2);
        foot->addWidget(w, i / 4, (i % 4) * 2 + 1);
        ++i;
    }

    auto* v = new QVBoxLayout(this);
    v->addLayout(toolbar);
    v->addLayout(head);
    v->addWidget(m_lines, 1);
    v->addLayout(foot);

    // textEdited fires only for the user's typing, not for setText. The navigation and the picker
    // can therefore write a number here without disabling the buttons that the look-up is about to
    // set.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
    Edit1->installEventFilter(this);
    // The filter goes on every widget that exists at this point, so the window's shortcuts work
    // wherever the focus is. A child created later is not covered by it and reaches the shortcuts
    // only through keyPressEvent, if it leaves the key unhandled.
    for (QWidget* w : findChildren<QWidget*>())
        if (w != Edit1)
            w->installEventFilter(this);

    // The station and the discount rule active now.
    m_correction.cashCode = app::ActiveCashCode;
    m_correction.cashierCode = app::ActiveCashierCode;
    m_correction.shiftId = app::ActiveShiftId;
    m_correction.serverShDate = app::ServerSHDate;
    m_correction.serverDate = app::ServerDate;
    m_correction.yearBegin = app::YearBeginDate.date();
    m_correction.yearEnd = app::YearEndDate.date();
    m_correction.focus = [this](ReviewFocus f) { focusOn(f); };
    m_correction.showShortageList = [this](const QString& kind, qint64 tmpId) {
        documents::ui::ShowShortageList(this, m_server, kind, tmpId);
    };
    // A database error is only logged and the window still opens. Both loads share the try block,
    // so a failure of the first query also skips loading the discount rule.
    try {
        m_correction.D_Sandogh =
            Query::scalar(m_server, QStringLiteral("SELECT D_Sandogh FROM Options_Store"))
                .toString()
                .trimmed();
        LoadActiveRetailDiscounts(m_server, Clock::now(), m_correction.rule);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
    }
    app::ApplyDefaultGridStyle(this);
    ResetWindow();
    // Nothing has been looked up yet: no date at all (a failed look-up shows the empty date).
    Ed_Date->clear();
}

TFRetail_NE::~TFRetail_NE()
{
    // The child widgets are deleted by the QWidget base destructor, when this class's own members
    // are already gone. A signal reaching one of the lambdas at that moment would use destroyed
    // members, so the connections are cut first.
    tavrik::ui::DisconnectChildrenFrom(this);
    // A window destroyed without being closed (its owner went first) takes its unsaved working
    // copy along too.
    if (!m_closing) {
        // closeEvent sets m_closing and does its own clean-up, hence the test above. The exception
        // has to be caught here, because one that leaves a destructor ends the program.
        try {
            m_correction.DeleteWorkingCopy();
        } catch (const std::exception& e) {
            app::LogFormError(kSource, e);
        }
    }
}

bool TFRetail_NE::hasLines() const
{
    return m_lines->hasLines();
}

// The look-up and the navigation list use this same filter, so moving to the next number lands on
// an invoice that Edit1KeyDown can then find.
ReviewFilter TFRetail_NE::filter() const
{
    return {RB_Own->isChecked(), app::ActiveCashierCode, app::ActiveCashCode};
}

void TFRetail_NE::focusOn(ReviewFocus f)
{
    switch (f) {
    case ReviewFocus::Lines:
        m_lines->focusLines();
        break;
    case ReviewFocus::ScanBox:
        m_lines->scanBox()->setFocus();
        break;
    case ReviewFocus::NumberBox:
        Edit1->setFocus();
        break;
    case ReviewFocus::Buyer:
        Ed_Buyer->setFocus();
        break;
    case ReviewFocus::None:
        break;
    }
}

// ---- View mode ---------------------------------------------------------------------------

void TFRetail_NE::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shownOnce)
        return;
    // The rest runs only on the first show; hiding the window and showing it again neither repeats
    // the look-up nor moves the focus.
    m_shownOnce = true;
    // A caller that looked the number up already (Enter sent to the box) is not answered twice.
    const LookupNumber n = ReadLookupNumber(Edit1->text());
    // A number the opener put in the box is looked up now, unless it is already on screen. With
    // 125 in the box and m_header->R_Nu equal to 125 nothing is loaded; with no header, or another
    // number in it, the look-up runs.
    if (!Edit1->text().trimmed().isEmpty() && !(m_header && n.ok() && m_header->R_Nu == n.number))
        Edit1KeyDown();
    Edit1->setLayoutDirection(Qt::LeftToRight);
    Edit1->setFocus();
}

// Looks up the typed number. An empty box, a text that is not a number and a refused number all
// return early and leave the shown invoice as it is; only a valid number that is not found clears
// the window. The read-only test keeps a running correction from being replaced by another
// invoice, since EnterCorrectionMode locks the box.
void TFRetail_NE::Edit1KeyDown()
{
    if (Edit1->isReadOnly() || Edit1->text().trimmed().isEmpty())
        return;
    const LookupNumber n = ReadLookupNumber(Edit1->text());
    if (n.notANumber) {
        ShowInfoMessage(ScanTexts::NotAnInteger.arg(Edit1->text()));
        return;
    }
    if (!n.refusal.isEmpty()) {
        ShowInfoMessage(n.refusal);
        return;
    }
    const std::optional<IssuedHeader> h = LoadIssuedHeader(m_server, n.number, filter());
    if (!h) {
        qCInfo(lcReview).noquote() << "not found" << n.number;
        ShowInfoMessage(ReviewTexts::NotFound);
        ResetWindow();
    } else {
        ShowIssuedInvoice(*h);
    }
    m_lines->scanBox()->setFocus();
}

// Fills the window from an issued header and prepares m_correction for a later correction or
// deletion. The buyer is loaded before its account is copied to m_correction, and the lines before
// their count is read. Btn_Save is left alone here, because saving opens only through
// payableChanged.
void TFRetail_NE::ShowIssuedInvoice(const IssuedHeader& h)
{
    m_header = h;
    Btn_Edit->setEnabled(app::HasCapability(11));
    Btn_Print->setEnabled(app::HasCapability(9));
    Btn_Delete->setEnabled(app::HasCapability(10));
    Ed_KalasPrice->setText(MoneyTextRial(h.goodsSum()));
    Ed_Takhfif->setText(MoneyTextRial(h.UnTakhfif));
    Ed_Ezafat->setText(MoneyTextRial(h.Tot_Af));
    Ed_Kosorat->setText(MoneyTextRial(h.Tot_Ka));
    // Kept as an amount besides the text in the box, because payableChanged compares the next
    // total with it.
    m_payable = h.payable();
    Ed_TotPrice->setText(MoneyTextRial(m_payable));
    Ed_Havaleh->setText(h.Hv_Nu > 0 ? QString::number(h.Hv_Nu) : QString());
    Ed_Date->setText(h.R_FDate);
    Ed_Buyer->setText(h.Acc_Name);
    Ed_Buyer->setCursorPosition(0); // a long name shows its beginning
    Ed_Cash->setText(h.Ch_Code);
    Ed_Cashier->setText(h.cashierName);
    SumTax = h.Sum_Tax;
    SumTakhfif = h.SumTakhfif;

    // A buyer without an account brings up a message, but the invoice is still shown and its empty
    // account is passed on to m_correction.
    m_buyer = LoadReviewBuyer(m_server, h.G_Code);
    if (m_buyer.accCode.isEmpty())
        ShowInfoMessage(ReviewTexts::NoAccount);

    m_correction.R_Nu = h.R_Nu;
    m_correction.invoiceDate = h.R_Date;
    m_correction.buyerAcc = m_buyer.accCode;
    m_lines->showIssued(h.R_Id);
    L_Items->setText(QString::number(m_lines->itemCount()));
    Id_Ghabz = IssueDocumentId(m_server, h);
    qCInfo(lcReview).noquote() << "shown" << h.R_Nu << "payable" << m_payable.toString() << "lines"
                               << m_lines->itemCount();
}

// Returns the window to the state without an invoice. Clearing m_header makes EditExecute refuse,
// and the empty L_TmpId tells closeEvent that there is no working copy to delete. The number in
// Edit1 stays, so the user can see what was looked up.
void TFRetail_NE::ResetWindow()
{
    m_header.reset();
    m_lines->clear();
    Ed_Date->setText(kEmptyDate);
    Ed_Havaleh->clear();
    L_Items->clear();
    L_TmpId->clear();
    for (QLineEdit* e : {Ed_KalasPrice, Ed_Ezafat, Ed_Kosorat, Ed_TotPrice})
        e->setText(MoneyTextRial(Currency()));
    m_payable = Currency();
    SumTakhfif = Currency();
}

// Once the number is edited it may no longer belong to the invoice on screen, so these actions
// close until the next look-up. EditExecute calls this too, to disable the edit button that
// payableChanged tests.
void TFRetail_NE::Edit1Change()
{
    Btn_Edit->setEnabled(false);
    Btn_Print->setEnabled(false);
    Btn_Save->setEnabled(false);
}

void TFRetail_NE::cxHeader2SectionClick(NavMove move)
{
    if (!cxHeader2->isEnabled())
        return;
    // The list is read from the server on each move, so it follows the invoices and the own/all
    // choice of the moment. An unreadable number in the box leaves current empty, and
    // NavigateNumber then chooses without a starting point.
    const QList<int> numbers = SequenceNumbers(m_server, filter());
    std::optional<int> current;
    const LookupNumber n = ReadLookupNumber(Edit1->text());
    if (n.ok())
        current = n.number;
    const std::optional<int> to = NavigateNumber(numbers, current, move);
    if (!to)
        return;
    Edit1->setText(QString::number(*to));
    Edit1KeyDown();
}

void TFRetail_NE::cxButton1Click()
{
    // Both pickers report back through this callback, since neither is assumed to block. The
    // dialog is opened with open(), which returns at once; its number is read in the finished
    // handler, and cancelling leaves the box unchanged.
    auto done = [this](const QString& number) {
        Edit1->setText(number);
        Edit1KeyDown();
    };
    if (pickInvoice) {
        pickInvoice(this, done);
        return;
    }
    auto* picker = new TFSearchFactor(this, m_server);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::finished, this, [picker, done](int result) {
        if (result == QDialog::Accepted)
            done(picker->Edit1->text());
    });
    picker->open();
}

// Prints the invoice after a confirmation, and does nothing when no lines are shown. View mode
// passes repeated as true, a freshly saved correction as false. The date comes from the issued
// header and is empty without one; a set printReceipt replaces the real printing.
void TFRetail_NE::ReprintInvoice(const QString& numberText, bool repeated)
{
    if (!hasLines())
        return;
    const int answer = ShowQuestionMessage(ReviewTexts::AskReprint, mtConfirmation, mbYes | mbNo);
    if (answer == mrNo || answer == mrCancel)
        return;
    const QString date = m_header ? m_header->R_FDate : QString();
    if (printReceipt) {
        printReceipt(numberText, repeated, date);
        return;
    }
    if (app::FDM1)
        PrintInvoice(app::FDM1->Reports(), ReceiptStationFromLogin(), numberText, repeated, date);
}

// ---- Correction --------------------------------------------------------------------------

void TFRetail_NE::EditExecute()
{
    if (!Btn_Edit->isEnabled() || !m_header)
        return;
    m_correction.numberText = Edit1->text();
    bool reset = false;
    // StartCorrection can refuse, and reset then tells whether the shown invoice has to be dropped
    // too. Without it the window stays in view mode with the invoice still on screen.
    if (!m_correction.StartCorrection(hasLines(), m_header->IS_Paid, reset)) {
        if (reset) {
            ResetWindow();
            Edit1->setFocus();
        }
        return;
    }
    // Set before the panel starts correcting, because RefreshCorrectionTotals ignores the panel's
    // totals signal while this is false.
    m_correcting = true;
    L_TmpId->setText(QString::number(m_correction.TmpNumber));
    Btn_Print->setText(ReviewTexts::SaveAndPrint);
    if (const std::optional<CorrectionHeader> h =
            LoadCorrectionHeader(m_server, m_correction.TmpNumber))
        ShowCorrectionHeader(*h);
    // This has to follow ShowCorrectionHeader. While the edit button is still enabled,
    // payableChanged only takes the copy's total as its new starting amount; once the button is
    // disabled here, the next change of the total opens saving.
    Edit1Change();
    ReviewContext ctx;
    ctx.tmpId = m_correction.TmpNumber;
    ctx.invoiceDate = m_correction.invoiceDate.date();
    ctx.guyCode = m_buyer.guyCode;
    ctx.groupId = m_buyer.groupId;
    ctx.defaultAnbar = app::CashDefaultAnbarCode;
    const DiscountRule& rule = m_correction.rule;
    ctx.DisCount_ID = rule.DisCount_ID;
    ctx.Dis_KindOfKala = rule.Dis_KindOfKala;
    ctx.Dis_FreeKind = rule.Dis_FreeKind;
    ctx.Dis_FreeQt = rule.Dis_FreeQt;
    m_lines->startCorrecting(ctx);
    qCInfo(lcReview).noquote() << "correcting" << m_correction.R_Nu << "copy"
                               << m_correction.TmpNumber;
    EnterCorrectionMode();
}

void TFRetail_NE::EnterCorrectionMode()
{
    ShowInfoMessage(ReviewTexts::CorrectionMode);
    // The station's default warehouse is chosen by the panel; a list of one warehouse (after
    // its empty entry) chooses that one.
    m_lines->warehouseBox()->setEnabled(true);
    if (auto* box = qobject_cast<QComboBox*>(m_lines->warehouseBox()))
        if (m_lines->SelectedAnbarCode().isEmpty() && box->count() == 2)
            box->setCurrentIndex(1);
    // Navigation and the number box are locked so that the window stays on the invoice whose
    // working copy is open. Edit1KeyDown tests the read-only state, and FormKeyDown skips the
    // navigation keys while cxHeader2 is disabled.
    cxHeader2->setEnabled(false);
    Edit1->setReadOnly(true);
    Btn_Edit->setEnabled(false);
    m_lines->scanBox()->setFocus();
}

void TFRetail_NE::ShowCorrectionHeader(const CorrectionHeader& h)
{
    L_Items->setText(QString::number(h.Items));
    Ed_Takhfif->setText(MoneyTextRial(h.Un_Takhfif));
    // Without a valid date on the copy, the box keeps the date of the issued invoice.
    if (h.Tarikh_faktor.isValid())
        Ed_Date->setText(DateTimeToSolarText(h.Tarikh_faktor));
    SumTax = h.Sum_Tax;
    Ed_Ezafat->setText(MoneyTextRial(h.Sum_Afzayandeh));
    Ed_Kosorat->setText(MoneyTextRial(h.Sum_Kahandeh));
    Ed_KalasPrice->setText(MoneyTextRial(h.Sum_Price + SumTax - SumTakhfif));
    Ed_TotPrice->setText(MoneyTextRial(h.Tot_Price));
    payableChanged(h.Tot_Price);
}

// Remembers the new total and opens saving when it differs from the last one. If 500,000 was shown
// and removing a line gives 450,000, Btn_Save is enabled; a refresh that gives 450,000 again
// changes nothing. Going back to 500,000 does not close it, as nothing here disables a button.
// Printing needs capability 9 on top of 11.
void TFRetail_NE::payableChanged(Currency payable)
{
    const bool changed = payable != m_payable;
    m_payable = payable;
    // Saving opens only while correcting: the correct button is then disabled.
    if (changed && !Btn_Edit->isEnabled() && m_correcting && app::HasCapability(11)) {
        Btn_Save->setEnabled(true);
        if (app::HasCapability(9))
            Btn_Print->setEnabled(true);
    }
}

// Reads the totals back from the server's working copy instead of adding them up here. It runs
// after each totals signal and after a cancelled or failed save; if the copy's header cannot be
// found, the old figures stay.
void TFRetail_NE::RefreshCorrectionTotals()
{
    if (!m_correcting)
        return;
    const std::optional<CorrectionHeader> h =
        LoadCorrectionHeader(m_server, m_correction.TmpNumber);
    if (!h)
        return;
    L_Items->setText(QString::number(h->Items));
    SumTax = h->Sum_Tax;
    SumTakhfif = h->Sum_Takhfif;
    Ed_Takhfif->setText(MoneyTextRial(h->Un_Takhfif));
    // Tax is added and the total of the discounts taken off: a price sum of 1,000,000 with tax of
    // 90,000 and discounts of 50,000 shows 1,040,000. The invoice discount Un_Takhfif has its own
    // box and is not subtracted here.
    Ed_KalasPrice->setText(MoneyTextRial(h->Sum_Price + SumTax - SumTakhfif));
    Ed_Ezafat->setText(MoneyTextRial(h->Sum_Afzayandeh));
    Ed_Kosorat->setText(MoneyTextRial(h->Sum_Kahandeh));
    Ed_TotPrice->setText(MoneyTextRial(h->Tot_Price));
    payableChanged(h->Tot_Price);
    qCInfo(lcReview).noquote() << "totals" << m_correction.TmpNumber << "payable"
                               << h->Tot_Price.toString() << "items" << h->Items;
}

CorrectionInput TFRetail_NE::correctionInput() const
{
    return {m_correction.invoiceDate.date(), hasLines(), Ed_Buyer->text(), Edit1->text()};
}

// Collects the payment details and hands them to done. The call returns while the payment window
// is still open, so whatever depends on the answer belongs in the callback. A set paymentWindow
// takes the place of the real one.
void TFRetail_NE::PreparePaymentWindow(std::function<void(const CorrectionPayment&)> done)
{
    if (paymentWindow) {
        paymentWindow(*this, std::move(done));
        return;
    }
    // The payment window receives only a reference to the store. The finished handler captures
    // this shared pointer, which keeps the store alive after the method has returned.
    auto store = std::shared_ptr<WorkingInvoiceStore>(MakeServerStore(m_server));
    auto* w = new TFR_VajhFactor(this, m_server, *store, app::Fk_Edit,
                                 app::FDM1 ? app::FDM1->MyCreditCard.get() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (app::FDM_POS)
        app::FDM_POS->F_A_Kind = app::Fk_Edit;
    w->FR_TmpVajhID = m_correction.TmpFactorVajhID;
    w->FR_TmpHFID = m_correction.TmpNumber;
    w->FR_TmpVajhDate = m_correction.invoiceDate.date();
    w->FR_BestanCodeTarafHesab = m_correction.buyerAcc;
    w->FR_GuyCode = m_buyer.guyCode;
    // A blank credit leaves the window's own value untouched, while a text that cannot be parsed
    // counts as zero.
    if (!m_buyer.credit.trimmed().isEmpty())
        w->FR_GuyEtebar = ParseCurrencyText(m_buyer.credit).value_or(Currency());
    const std::optional<CorrectionHeader> h =
        LoadCorrectionHeader(m_server, m_correction.TmpNumber);
    const Currency discount = h ? h->Un_Takhfif : Currency();
    w->presetInvoice(h ? h->Sum_Price + h->Sum_Tax - h->Sum_Takhfif : Currency(), m_payable);
    const DiscountRule& rule = m_correction.rule;
    // The order of the tests matters. An inactive rule reaches the later cases only if the cashier
    // has capability 4; otherwise the copy's discount is preset with both flags off. A per-line
    // rule presets a zero discount, a whole-invoice rule the copy's discount with only the last
    // flag on, and what remains gets both flags.
    if (!rule.active() && !app::HasCapability(4))
        w->presetDiscount(discount, false, false);
    else if (rule.perLine())
        w->presetDiscount(Currency(), false, false);
    else if (rule.wholeInvoice())
        w->presetDiscount(discount, false, true);
    else
        w->presetDiscount(discount, true, true);
    // Selects the marketer stored on the copy by matching the first string of each entry's data;
    // entries without data are skipped, and no match leaves the selection alone. The commission is
    // shown in whole units, so 1250.5 becomes 1251.
    if (h && !h->PCode_MarketMan.isEmpty()) {
        for (int i = 0; i < w->Co_MarketMan->count(); ++i) {
            const QStringList d = w->Co_MarketMan->itemData(i).toStringList();
            if (!d.isEmpty() && d.first() == h->PCode_MarketMan)
                w->Co_MarketMan->setCurrentIndex(i);
        }
        w->Cx_PorsantPrice->setText(
            h->MarketManPrice.rounded(0, Rounding::HalfAwayFromZero).toString());
    }
    connect(w, &QDialog::finished, this, [w, store, done](int result) {
        // The discount, marketer and commission are read only when the window ended with OK. Any
        // other result passes ok as false, and SaveExecute then saves nothing.
        CorrectionPayment p;
        p.ok = result == mrOk;
        if (p.ok) {
            p.discount = w->invoiceDiscount();
            p.marketCode = w->marketerCode();
            p.commission = w->marketerCommission();
        }
        done(p);
    });
    w->open();
}

// Saves through the payment window. ReviewFocus::None from ValidateCorrection means that nothing
// was objected to; any other value stops the save before the payment window opens. The number text
// is refreshed just before, and the save itself runs later, in the callback.
void TFRetail_NE::SaveExecute()
{
    if (!Btn_Save->isEnabled() || !isCorrecting())
        return;
    if (!hasLines() || m_correction.ValidateCorrection(correctionInput()) != ReviewFocus::None)
        return;
    m_correction.numberText = Edit1->text();
    PreparePaymentWindow([this](const CorrectionPayment& p) {
        if (!p.ok) {
            // Nothing is saved; the payment window may have changed the additions.
            RefreshCorrectionTotals();
            return;
        }
        int voucher = 0;
        if (m_correction.SaveWithPayment(p, voucher))
            afterSaved(false);
        else
            RefreshCorrectionTotals();
    });
}

// One button serves two modes, told apart by Btn_Save. If saving is closed, this reprints the
// issued invoice; if it is open, the correction is validated, saved with the current payable
// through SaveWithAutoCash without a payment window, and then printed.
void TFRetail_NE::Sodor_ChapExecute()
{
    if (!Btn_Print->isEnabled())
        return;
    if (!Btn_Save->isEnabled()) {
        // View mode: the reprint.
        try {
            ReprintInvoice(Edit1->text(), true);
        } catch (const std::exception&) {
            app::LogMessage(kSource, QStringLiteral(" Erro in Chap "));
            ShowInfoMessage(ReceiptTexts::PrintError);
        }
        return;
    }
    if (m_correction.ValidateCorrection(correctionInput()) != ReviewFocus::None)
        return;
    m_correction.numberText = Edit1->text();
    int voucher = 0;
    if (m_correction.SaveWithAutoCash(m_payable, voucher))
        afterSaved(true);
    else
        RefreshCorrectionTotals();
}

void TFRetail_NE::afterSaved(bool print)
{
    qCInfo(lcReview).noquote() << "saved" << m_correction.R_Nu;
    if (print) {
        // The correction is already saved at this point, so a printing error is logged and
        // reported without touching the save.
        try {
            ReprintInvoice(Edit1->text().trimmed(), false);
        } catch (const std::exception&) {
            app::LogMessage(QStringLiteral("Fretail_NE"), QStringLiteral("Erro in Chap"));
            ShowInfoMessage(ReceiptTexts::PrintError);
            return;
        }
    }
    closeWindow();
}

void TFRetail_NE::Delete_FactorExecute()
{
    if (!Btn_Delete->isEnabled())
        return;
    m_correction.numberText = Edit1->text();
    // The window closes only after a successful deletion; otherwise the invoice stays on screen.
    if (m_correction.DeleteInvoice(hasLines())) {
        qCInfo(lcReview).noquote() << "deleted" << m_correction.R_Nu;
        closeWindow();
    }
}

void TFRetail_NE::Exit_FactorExecute()
{
    closeWindow();
}

void TFRetail_NE::closeWindow()
{
    // The main window takes the frame and its tile away once this window has closed.
    close();
}

void TFRetail_NE::closeEvent(QCloseEvent* e)
{
    // The flag makes the clean-up run once, even if the window is closed again, and tells the
    // destructor to skip its own. L_TmpId marks an open copy: EditExecute fills it and ResetWindow
    // empties it. A failed deletion is logged, and the window closes all the same.
    if (!m_closing) {
        m_closing = true;
        qCInfo(lcReview).noquote() << "closed" << m_correction.R_Nu;
        // A working copy that was not saved goes with the window.
        if (!L_TmpId->text().isEmpty()) {
            try {
                m_correction.DeleteWorkingCopy();
            } catch (const std::exception& err) {
                app::LogFormError(kSource, err);
            }
        }
        m_lines->clear();
    }
    e->accept();
}

void TFRetail_NE::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The five toolbar buttons share the width evenly, less 8 pixels each: a window 800 wide gives
    // 800 / 5 - 8 = 152. Below a width of 240 the minimum of 40 applies.
    const int w = std::max(40, width() / 5 - 8);
    for (QPushButton* b : {Btn_Exit, Btn_Print, Btn_Delete, Btn_Edit, Btn_Save})
        b->setFixedWidth(w);
}

// ---- Keys --------------------------------------------------------------------------------

bool TFRetail_NE::FormKeyDown(QKeyEvent* e)
{
    const int key = e->key();
    // Only Shift, Ctrl and Alt count. The keypad modifier is dropped, so keys from the numeric
    // keypad still match the tests without modifiers.
    const Qt::KeyboardModifiers m =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A shortcut of a disabled button is swallowed too, so the key does not pass on to the focused
    // box.
    auto click = [](QPushButton* b) {
        if (b->isEnabled())
            b->click();
        return true;
    };
    if (m == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Escape:
            Exit_FactorExecute();
            return true;
        case Qt::Key_F5:
            return click(Btn_Print);
        case Qt::Key_F6:
            return click(Btn_Save);
        case Qt::Key_Delete:
            return click(Btn_Delete);
        case Qt::Key_Insert:
            return click(Btn_Edit);
        default:
            break;
        }
    }
    if (m == Qt::ControlModifier && key == Qt::Key_P)
        return click(Btn_Print);
    if (m == Qt::ControlModifier && key == Qt::Key_S)
        return click(Btn_Save);
    if (m_lines->handleKey(e))
        return true;
    if (m == Qt::NoModifier && cxHeader2->isEnabled()) {
        switch (key) {
        case Qt::Key_Home:
            cxHeader2SectionClick(NavMove::First);
            return true;
        case Qt::Key_PageDown:
            cxHeader2SectionClick(NavMove::Prior);
            return true;
        case Qt::Key_PageUp:
            cxHeader2SectionClick(NavMove::Next);
            return true;
        case Qt::Key_End:
            cxHeader2SectionClick(NavMove::Last);
            return true;
        default:
            break;
        }
    }
    return false;
}

// Sees the keys before the focused child does. Enter starts the look-up only in Edit1; elsewhere
// it goes through FormKeyDown like any other key and reaches the child if that declines it.
bool TFRetail_NE::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (watched == Edit1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            Edit1KeyDown();
            return true;
        }
        if (FormKeyDown(k))
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

// Qt delivers the property change while setProperty is still running, so an opener can set RZ_All
// and then start a look-up that already uses the new filter.
bool TFRetail_NE::event(QEvent* e)
{
    // A work report of several cashiers opens an invoice among all invoices.
    if (e->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == "RZ_All")
        (property("RZ_All").toBool() ? RB_All : RB_Own)->setChecked(true);
    return QWidget::event(e);
}

// Catches keys pressed with the focus on the window itself, and those that a child passed up
// without using them.
void TFRetail_NE::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyDown(e))
        QWidget::keyPressEvent(e);
}

} // namespace tavrik::retail::ui
