/*
 * Runs the entry of one cash line: picking fund or bank fills the account box, the chosen account
 * is copied into two labels, and line() gathers labels and fields into a CashLine. Save passes
 * that value to the host only after ValidateCashLine accepts it. An event filter on the input
 * fields drives most of the flow, moving focus on Enter and Up and loading accounts, checking the
 * date or composing the description when a field loses focus. The entry last loaded is remembered,
 * so leaving the fund or bank list reloads only when that is needed.
 */
#include "treasury/ui/UVajhNaghd.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/ui/ShareFormPages.h"
#include "app/ui/UShareForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/widgets/MaskedDateEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::treasury::ui {

using tavrik::ui::MakeButton;
using tavrik::ui::MakeMoneyBox;

namespace {

// Qt reports the main Enter key and the keypad one as different keys, so both are tested.
bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// The answers of New_Sandogh.
QString fundAnswer(int rv)
{
    // Maps the procedure's return value to a message: 1 is success and the negative values are
    // refusals. A value not listed gives an empty text, on which newFund shows nothing.
    switch (rv) {
    case 1:
        return QStringLiteral("صندوق جديد به درستي ايجاد شد");
    case -1:
        return QStringLiteral("سند افتتاحيه صادر شده است براي ثبت موجودي افتتاحيه داخل صندوق "
                              "ابتدا بايد سند افتتاحيه به صورت غير قطعي در آيد");
    case -2:
        return QStringLiteral("براي ثبت موجودي افتتاحيه صندوق ابتدا بايد کد حساب سرمايه افتتاحيه "
                              "شرکت را به سيستم معرفي نمائيد");
    case -3:
        return QStringLiteral("کد صندوق قبلاً استفاده شده است");
    case -4:
        return QStringLiteral("نام صندوق نمي توان تکراري باشد");
    case -5:
        return QStringLiteral("ابتدا بايد سرفصل صندوقها را به سيستم معرفي نمائيد");
    case -10:
        return QStringLiteral("در ايجاد صندوق جديد اشکالي بوجود آمده است");
    default:
        return {};
    }
}

} // namespace

// Keeps a reference to the connection and a bare pointer to the host, so both must outlive the
// dialog. The host may be null; Save then validates and clears the fields without passing the line
// on.
TFVajhNaghd::TFVajhNaghd(QWidget* owner, db::Connection& c, bool receipt, MoneyLineHost* host)
    : QDialog(owner), m_c(c), m_receipt(receipt), m_host(host)
{
    setObjectName(QStringLiteral("FVajhNaghd"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(receipt ? QStringLiteral("دريافت وجه نقد") : QStringLiteral("پرداخت وجه نقد"));
    auto* frame = new QGroupBox(receipt ? QStringLiteral("  دريــــافت وجه نقد به  :  ")
                                        : QStringLiteral("  پــــرداخت وجه نقد از   :  "),
                                this);
    RzListBox1 = new QListWidget(frame);
    RzListBox1->setObjectName(QStringLiteral("RzListBox1"));
    // The order matters: bankChosen and the F2 and F3 keys rely on row 0 being the fund and row 1
    // the bank.
    RzListBox1->addItems({QStringLiteral("صندوق  (F2)"), QStringLiteral("بانک  (F3)")});
    RzListBox1->setMaximumHeight(52);
    L_AccSelected = new QComboBox(frame);
    L_AccSelected->setObjectName(QStringLiteral("L_AccSelected"));
    L_AccSelected->setMinimumWidth(260);
    Label4 = new QLabel(frame);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(frame);
    Label5->setObjectName(QStringLiteral("Label5"));
    SB_New = MakeButton(frame, "SB_New", QStringLiteral("+"), {}, QStringLiteral("ايجاد حساب جديد"),
                        tavrik::ui::ButtonKeys::NoFocus);
    EdTarikh = new tavrik::ui::MaskedDateEdit(frame);
    EdTarikh->setObjectName(QStringLiteral("EdTarikh"));
    CxPrice = MakeMoneyBox(frame, "CxPrice", true);
    // The label and box of the bank charge share one container, so a single show or hide switches
    // both, and line() can test its visibility to decide whether the charge counts.
    PBCost = new QWidget(frame);
    PBCost->setObjectName(QStringLiteral("PBCost"));
    Cx_BCost = MakeMoneyBox(PBCost, "Cx_BCost");
    auto* costRow = new QHBoxLayout(PBCost);
    costRow->setContentsMargins(0, 0, 0, 0);
    costRow->addWidget(new QLabel(QStringLiteral("کارمزد بانک :"), PBCost));
    costRow->addWidget(Cx_BCost);
    PBCost->hide();
    CxFishNumber = tavrik::ui::MakeTextBox(frame, "CxFishNumber", 20);
    CxFishNumber->setLayoutDirection(Qt::LeftToRight);
    cxVajhDesk = tavrik::ui::MakeTextBox(frame, "cxVajhDesk", 240);
    cxVajhDesk->setMinimumWidth(520);

    auto* form = new QFormLayout(frame);
    auto* accRow = new QHBoxLayout;
    accRow->addWidget(L_AccSelected, 1);
    accRow->addWidget(SB_New);
    form->addRow(RzListBox1);
    form->addRow(QStringLiteral("انتخاب حساب :"), accRow);
    auto* names = new QHBoxLayout;
    names->addWidget(Label4);
    names->addWidget(Label5, 1);
    form->addRow(QString(), names);
    form->addRow(QStringLiteral("تاريخ  :"), EdTarikh);
    form->addRow(QStringLiteral("مبلغ : "), CxPrice);
    form->addRow(PBCost);
    form->addRow(QStringLiteral("شماره چک يا فيش بانکي :"), CxFishNumber);
    form->addRow(QStringLiteral("توضيح :"), cxVajhDesk);

    BtnSaveInResidVajh =
        MakeButton(this, "BtnSaveInResidVajh", QStringLiteral("ذخيره"), QStringLiteral("Ctrl+S"));
    BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("&بازگشت   Esc"));
    BitBtn2->setMinimumWidth(110);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSaveInResidVajh);
    buttons->addWidget(BitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(frame);
    lay->addLayout(buttons);

    EdTarikh->setText(DateTimeToSolarText(Clock::today()));
    RzListBox1->setCurrentRow(0);
    // The focus moves, the keypad shortcut and the checks on leaving a field all live in
    // eventFilter, so a field missing from this list would get none of them.
    for (QWidget* w : std::initializer_list<QWidget*>{RzListBox1, L_AccSelected, EdTarikh, CxPrice,
                                                      Cx_BCost, CxFishNumber, cxVajhDesk})
        w->installEventFilter(this);
    connect(BtnSaveInResidVajh, &QPushButton::clicked, this, &TFVajhNaghd::Save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SB_New, &QPushButton::clicked, this, &TFVajhNaghd::newFund);
    connect(RzListBox1, &QListWidget::itemDoubleClicked, this, [this] { LoadAccounts(); });
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so
    // LoadAccounts has to call accountLeft itself when it selects an account.
    connect(L_AccSelected, &QComboBox::activated, this, [this] {
        accountLeft();
        EdTarikh->setFocus();
    });
}

void TFVajhNaghd::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The bank entry is offered first.
    RzListBox1->setCurrentRow(1);
    RzListBox1->setFocus();
}

bool TFVajhNaghd::bankChosen() const
{
    // With no current row the answer is false, so that state is handled as the fund entry.
    return RzListBox1->currentRow() == 1;
}

// Refills the account box for the current entry and drops the earlier choice. No accounts gives a
// message, a single one is taken at once and focus goes on to the date, and several open the
// drop-down for the user to choose.
void TFVajhNaghd::LoadAccounts()
{
    Label4->clear();
    Label5->clear();
    // Recorded before anything else can move the focus, because the focus-out branch of
    // eventFilter compares it with the current row to decide on a reload.
    m_loadedEntry = RzListBox1->currentRow();
    m_accounts = CashAccounts(m_c, bankChosen(), bankChosen() ? app::ViBank : app::ViSandogh);
    L_AccSelected->clear();
    // Items are added in the order of m_accounts, since accountLeft uses the box's index directly
    // as an index into that list.
    for (const CashAccount& a : m_accounts)
        L_AccSelected->addItem(a.code + QStringLiteral(" - ") + a.name, a.code);
    // A combo box selects its first item by itself when filled. Resetting to -1 forces a
    // deliberate choice, and ValidateCashLine refuses the line while the index is negative.
    L_AccSelected->setCurrentIndex(-1);
    // The charge row appears only for a bank on a payment. On a receipt it stays hidden as the
    // constructor left it.
    if (!bankChosen())
        PBCost->hide();
    else if (!m_receipt)
        PBCost->show();
    if (m_accounts.isEmpty()) {
        ShowInfoMessage(CashTexts::NoAccounts);
        return;
    }
    if (m_accounts.size() == 1) {
        L_AccSelected->setCurrentIndex(0);
        // The labels must be filled before the focus moves: if the list is losing focus while
        // Label4 is still empty, eventFilter would load the accounts again.
        accountLeft();
        EdTarikh->setFocus();
        return;
    }
    L_AccSelected->setFocus();
    L_AccSelected->showPopup();
}

// Copies the chosen account into the labels, which are what line() and the description read
// instead of the box. An index outside the list empties them, so no stale account code can go into
// a line.
void TFVajhNaghd::accountLeft()
{
    const int i = L_AccSelected->currentIndex();
    if (i < 0 || i >= m_accounts.size()) {
        Label4->clear();
        Label5->clear();
        return;
    }
    Label4->setText(m_accounts.at(i).code);
    Label5->setText(m_accounts.at(i).name);
}

// Replaces the whole description with one built from the party name, account name, number and
// date. AccName_Taraf must therefore be set by the opener before the number field is left, and a
// text typed earlier is overwritten.
void TFVajhNaghd::writeDescription()
{
    cxVajhDesk->setText(CashDescription(m_receipt, AccName_Taraf, Label5->text(),
                                        CxFishNumber->text().trimmed(), EdTarikh->text()));
}

CashLine TFVajhNaghd::line() const
{
    CashLine l;
    l.account = Label4->text();
    l.date = SolarTextToDateTime(tavrik::ui::MaskedDateEdit::westernDate(EdTarikh->text()));
    // An empty amount becomes zero, which ValidateCashLine then refuses as a missing amount.
    l.price = CxPrice->currency().value_or(Currency());
    // The charge box keeps its text when its row is hidden, so visibility is tested: a charge
    // typed for a bank is not carried into a line after switching to a fund.
    l.bankCost = PBCost->isVisible() ? Cx_BCost->currency().value_or(Currency()) : Currency();
    l.number = CxFishNumber->text().trimmed();
    l.desc = cxVajhDesk->text();
    return l;
}

// Returns false in every case, so a check can show its message, move the focus and fail in one
// return statement.
bool TFVajhNaghd::refuse(const QString& message, QWidget* focus)
{
    ShowInfoMessage(message);
    focus->setFocus();
    return false;
}

// Stops at the first failing check, so the user sees one message at a time. The deposit number
// comes last because it is looked up through the connection, which is pointless while a plain
// field is still wrong.
bool TFVajhNaghd::ValidateCashLine()
{
    const CashLine l = line();
    if (L_AccSelected->currentIndex() < 0 || l.account.isEmpty()) {
        refuse(CashTexts::NoAccount, L_AccSelected);
        L_AccSelected->showPopup();
        return false;
    }
    if (l.price < Currency())
        return refuse(CashTexts::Negative, CxPrice);
    if (l.price.isZero())
        return refuse(CashTexts::NoAmount, CxPrice);
    if (l.desc.trimmed().isEmpty())
        return refuse(CashTexts::NoDesc, cxVajhDesk);
    if (DepositNumberUsed(m_c, l.number))
        return refuse(CashTexts::DepositUsed, CxFishNumber);
    return true;
}

void TFVajhNaghd::Save()
{
    if (!ValidateCashLine())
        return;
    if (m_host)
        m_host->saveCashLine(line());
    // The next line of the same account needs only its amount and description.
    CxPrice->clear();
    Cx_BCost->clear();
    CxFishNumber->clear();
    cxVajhDesk->clear();
    EdTarikh->setFocus();
}

void TFVajhNaghd::newFund()
{
    if (bankChosen()) {
        // The bank dialog is the accounting windows'; without the right nothing opens.
        if (!app::UserAccess.F_Bank.contains(app::TI_Create))
            ShowInfoMessage(CashTexts::NoRight);
        return;
    }
    if (!app::UserAccess.F_Sandogh.contains(app::TI_Create)) {
        ShowInfoMessage(CashTexts::NoRight);
        return;
    }
    app::TFShareForm f(this, &m_c);
    f.setWindowTitle(QStringLiteral("ايجاد صندوق"));
    f.ThisYearIsFirst = true;
    f.setActivePage(app::TFShareForm::Tb_Sandogh);
    const QString code = NextFundCode(m_c);
    f.Sandogh->CODE->setText(code);
    if (f.exec() == QDialog::Accepted) {
        try {
            db::StoredProc sp(m_c, QStringLiteral("New_Sandogh;1"));
            sp.param(QStringLiteral("S_CODE")) = code;
            sp.param(QStringLiteral("S_NAME")) = f.Sandogh->NAME->text().trimmed();
            sp.param(QStringLiteral("S_NOTE")) = db::textOrNull(f.Sandogh->NOTE->text().trimmed());
            // An opening balance left empty is sent as zero.
            sp.param(QStringLiteral("S_BYMOJODY")) =
                f.Sandogh->BYMOJODY->currency().value_or(Currency());
            sp.execProc();
            const QString text = fundAnswer(sp.returnValue());
            if (!text.isEmpty())
                ShowInfoMessage(text);
        } catch (const db::DbError& e) {
            app::LogFormError(objectName(), e);
            // A duplicate can also surface as a database error naming the violated constraint, not
            // only as a return value. The constraint name tells a repeated code from a repeated
            // name; other errors get the general insert message.
            ShowInfoMessage(e.message().contains(QLatin1String("PK_Sandogh"))
                                ? QStringLiteral("کد صندوق نمي توان تکراري باشد")
                            : e.message().contains(QLatin1String("IX_Sandogh"))
                                ? QStringLiteral("نام صندوق نمي توان تکراري باشد")
                                : MoneyTexts::DatabaseInsert);
        }
    }
    // Reloads when the box already holds the funds, so a new one appears; this also runs after a
    // cancelled form and clears the chosen account. If the funds were not loaded yet, leaving the
    // list will fetch them.
    if (m_loadedEntry == 0)
        LoadAccounts();
}

void TFVajhNaghd::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_F2 || e->key() == Qt::Key_F3) {
        // Changing the row in code loads nothing by itself, hence the explicit call. Pressing the
        // key of the entry already chosen reloads its accounts.
        RzListBox1->setCurrentRow(e->key() == Qt::Key_F2 ? 0 : 1);
        LoadAccounts();
        return;
    }
    if (ctrl && e->key() == Qt::Key_S) {
        Save();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFVajhNaghd::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        if (o == CxFishNumber)
            writeDescription();
        else if (o == L_AccSelected)
            accountLeft();
        else if (o == RzListBox1 &&
                 (m_loadedEntry != RzListBox1->currentRow() || Label4->text().isEmpty()))
            LoadAccounts();
        else if (o == EdTarikh &&
                 !IsValidSolarDateText(tavrik::ui::MaskedDateEdit::westernDate(EdTarikh->text()))) {
            ShowInfoMessage(CashTexts::BadDate);
            EdTarikh->setFocus();
        }
        // The field must still receive its own focus-out event, so it is not consumed here.
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Keypad plus multiplies the amount by a thousand: 25 becomes 25000, and an empty box becomes
    // zero. The key is consumed so that no plus sign reaches the box; the plus of the main
    // keyboard is left alone.
    if (o == CxPrice && k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
        CxPrice->setText((CxPrice->currency().value_or(Currency()) * 1000).toString());
        return true;
    }
    // Up steps back one field. The entry list, the account box and the charge box have no target,
    // so they keep Up for their own use, and from the number it goes to the amount, passing over
    // the charge.
    if (k->key() == Qt::Key_Up) {
        QWidget* back = o == EdTarikh       ? static_cast<QWidget*>(L_AccSelected)
                        : o == CxPrice      ? static_cast<QWidget*>(EdTarikh)
                        : o == CxFishNumber ? static_cast<QWidget*>(CxPrice)
                        : o == cxVajhDesk   ? static_cast<QWidget*>(CxFishNumber)
                                            : nullptr;
        if (back) {
            back->setFocus();
            return true;
        }
        return false;
    }
    if (!isEnter(k))
        return false;
    if (o == RzListBox1) {
        LoadAccounts();
    } else if (o == L_AccSelected) {
        // Without a chosen account, Enter leaves the focus here instead of moving on to the date.
        if (L_AccSelected->currentIndex() >= 0) {
            accountLeft();
            EdTarikh->setFocus();
        }
    } else if (o == EdTarikh) {
        CxPrice->setFocus();
    } else if (o == CxPrice) {
        if (PBCost->isVisible())
            Cx_BCost->setFocus();
        else
            CxFishNumber->setFocus();
    } else if (o == Cx_BCost) {
        CxFishNumber->setFocus();
    } else if (o == CxFishNumber) {
        cxVajhDesk->setFocus();
    } else if (o == cxVajhDesk) {
        Save();
    }
    // Enter is consumed for the watched fields even when nothing moved; otherwise it could reach
    // QDialog, which answers it by clicking the default button.
    return true;
}

} // namespace tavrik::treasury::ui
