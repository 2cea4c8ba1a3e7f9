/*
 * Edits one cash or cheque line of a money document in a modal form with a page for each. The
 * opener calls fillFrom before showing the dialog, because showEvent picks the page and the bank
 * from what fillFrom stored. confirm accepts only when ValidateEditedLine passes; nothing here
 * saves the line, and the edited values are handed out by cashLine and chequeEdit. Label13 holds
 * the code of the paying bank account throughout, while the combo box is only the way to change
 * it. eventFilter drives the entry: it moves the focus on Return, composes the descriptions and
 * checks dates as they are left.
 */
#include "treasury/ui/UEditVajh.h"

#include "app/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "treasury/ui/UVajhNaghd.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavrik::treasury::ui {

using tavrik::ui::MakeButton;
using tavrik::ui::MakeMoneyBox;
using tavrik::ui::MakeTextBox;
using tavrik::ui::MaskedDateEdit;

namespace {

QDate dateOf(const MaskedDateEdit* e)
{
    return SolarTextToDateTime(MaskedDateEdit::westernDate(e->text()));
}

// Takes the text through the same westernDate conversion as dateOf, so the check and the value
// read the same digits.
bool validDate(const MaskedDateEdit* e)
{
    return IsValidSolarDateText(MaskedDateEdit::westernDate(e->text()).trimmed());
}

// Hands back the same box so that it can wrap MakeTextBox in one expression. The explicit
// direction overrides the right-to-left one the box would inherit from the dialog.
QLineEdit* leftToRight(QLineEdit* e)
{
    e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

} // namespace

// Builds the fields of both pages and both directions whatever the line is; fillFrom and showEvent
// then hide what does not apply.
TFEditVajh::TFEditVajh(QWidget* owner, db::Connection& c, bool receipt)
    : QDialog(owner), m_c(c), m_receipt(receipt)
{
    setObjectName(QStringLiteral("FEditVajh"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("اصلاح وجه"));
    Pages = new QStackedWidget(this);

    PNaghdi = new QWidget(Pages);
    PNaghdi->setObjectName(QStringLiteral("PNaghdi"));
    EdTarikhNaghdi = new MaskedDateEdit(PNaghdi);
    EdTarikhNaghdi->setObjectName(QStringLiteral("EdTarikhNaghdi"));
    CxPricenaghdi = MakeMoneyBox(PNaghdi, "CxPricenaghdi", true);
    // The label and the box of the bank charge share one widget, so fillFrom hides them together,
    // and cashLine and the Return order can ask that widget whether the charge applies.
    PBCost = new QWidget(PNaghdi);
    PBCost->setObjectName(QStringLiteral("PBCost"));
    Cx_BCost = MakeMoneyBox(PBCost, "Cx_BCost");
    auto* costRow = new QHBoxLayout(PBCost);
    costRow->setContentsMargins(0, 0, 0, 0);
    costRow->addWidget(new QLabel(QStringLiteral("کارمزد بانک :"), PBCost));
    costRow->addWidget(Cx_BCost);
    CxFishNumber = leftToRight(MakeTextBox(PNaghdi, "CxFishNumber", 20));
    cxVajhDesk = MakeTextBox(PNaghdi, "cxVajhDesk", 240);
    cxVajhDesk->setMinimumWidth(420);
    auto* cashForm = new QFormLayout(PNaghdi);
    cashForm->addRow(QStringLiteral("تاريخ  :"), EdTarikhNaghdi);
    cashForm->addRow(QStringLiteral("مبلغ : "), CxPricenaghdi);
    cashForm->addRow(PBCost);
    cashForm->addRow(QStringLiteral("شماره چک يا فيش بانکي :"), CxFishNumber);
    cashForm->addRow(QStringLiteral("توضيح :"), cxVajhDesk);

    PModati = new QWidget(Pages);
    PModati->setObjectName(QStringLiteral("PModati"));
    CxCheqeNo = leftToRight(MakeTextBox(PModati, "CxCheqeNo", 22));
    Cx_Sayad = leftToRight(MakeTextBox(PModati, "Cx_Sayad", 22));
    CxPrice = MakeMoneyBox(PModati, "CxPrice", true);
    EdTarikh = new MaskedDateEdit(PModati);
    EdTarikh->setObjectName(QStringLiteral("EdTarikh"));
    CxCheqeUserCode = leftToRight(MakeTextBox(PModati, "CxCheqeUserCode", 22));
    // P_D_Check holds the fields of a received cheque and P_P_Check those of a paid one; showEvent
    // leaves one of them visible, by m_receipt.
    P_D_Check = new QWidget(PModati);
    P_D_Check->setObjectName(QStringLiteral("P_D_Check"));
    CxBankName = MakeTextBox(P_D_Check, "CxBankName", 20);
    CxJary = leftToRight(MakeTextBox(P_D_Check, "CxJary", 22));
    auto* received = new QFormLayout(P_D_Check);
    received->setContentsMargins(0, 0, 0, 0);
    received->addRow(QStringLiteral("نـام بـــانک :"), CxBankName);
    received->addRow(QStringLiteral("جاري چک :"), CxJary);
    P_P_Check = new QWidget(PModati);
    P_P_Check->setObjectName(QStringLiteral("P_P_Check"));
    cxExtLookupComboBox1 = new QComboBox(P_P_Check);
    cxExtLookupComboBox1->setObjectName(QStringLiteral("cxExtLookupComboBox1"));
    Label13 = new QLabel(P_P_Check);
    Label13->setObjectName(QStringLiteral("Label13"));
    auto* paid = new QFormLayout(P_P_Check);
    paid->setContentsMargins(0, 0, 0, 0);
    auto* bankRow = new QHBoxLayout;
    bankRow->addWidget(cxExtLookupComboBox1, 1);
    bankRow->addWidget(Label13);
    paid->addRow(QStringLiteral("حساب بانک :"), bankRow);
    cxCheqeDesk = MakeTextBox(PModati, "cxCheqeDesk", 240);
    cxCheqeDesk->setMinimumWidth(420);
    auto* chequeForm = new QFormLayout(PModati);
    chequeForm->addRow(QStringLiteral("شماره چک :"), CxCheqeNo);
    chequeForm->addRow(QStringLiteral("شناسه صیادی :"), Cx_Sayad);
    chequeForm->addRow(QStringLiteral("مبلغ چک :"), CxPrice);
    chequeForm->addRow(QStringLiteral("تاريخ چــک :"), EdTarikh);
    chequeForm->addRow(QStringLiteral("شماره پيش نويس :"), CxCheqeUserCode);
    chequeForm->addRow(P_D_Check);
    chequeForm->addRow(P_P_Check);
    chequeForm->addRow(QStringLiteral("شــرح چک :"), cxCheqeDesk);
    Pages->addWidget(PNaghdi);
    Pages->addWidget(PModati);

    dxButton2 = MakeButton(this, "dxButton2", QStringLiteral("تاييد  Ctrl+S"));
    dxButton1 = MakeButton(this, "dxButton1", QStringLiteral("انصراف  Esc"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dxButton2);
    buttons->addWidget(dxButton1);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Pages);
    lay->addLayout(buttons);

    // A field left out of this list gets neither the Return order nor the focus handling of
    // eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{
             EdTarikhNaghdi, CxPricenaghdi, Cx_BCost, CxFishNumber, cxVajhDesk, CxCheqeNo, Cx_Sayad,
             CxPrice, EdTarikh, CxCheqeUserCode, CxBankName, CxJary, cxExtLookupComboBox1,
             cxCheqeDesk})
        w->installEventFilter(this);
    connect(dxButton2, &QPushButton::clicked, this, &TFEditVajh::confirm);
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes from the user's choice only, not from setCurrentIndex, so filling the list
    // in showEvent neither overwrites Label13 nor moves the focus.
    connect(cxExtLookupComboBox1, &QComboBox::activated, this, [this] {
        bankLeft();
        cxCheqeDesk->setFocus();
    });
}

// Fills only the page of the line's kind; every kind other than Cash goes to the cheque page. It
// does not set NuVajh, ResidVajhID or AccName_Taraf, which the checks and the cash description
// read, so these have to come from the opener.
void TFEditVajh::fillFrom(const MoneyLine& l)
{
    SelectedEditRecordNumber = l.rowId;
    if (l.kind == LineKind::Cash) {
        Ed_Type = QStringLiteral("Ed_Naghdi");
        EdTarikhNaghdi->setText(l.shDate);
        CxFishNumber->setText(l.number);
        cxVajhDesk->setText(l.desc);
        CxPricenaghdi->setText(l.price.toFixed(0));
        Cx_BCost->setText(l.bankCost.toFixed(0));
        AccName_Hesab = l.sideName;
        // A bank's charge is a payment's, from a bank.
        PBCost->setVisible(!m_receipt && IsBankAccount(m_c, l.seAcc));
        return;
    }
    Ed_Type = QStringLiteral("Ed_Modati");
    CxCheqeNo->setText(l.number);
    Cx_Sayad->setText(l.sayad);
    CxPrice->setText(l.price.toFixed(0));
    EdTarikh->setText(l.shDate);
    CxCheqeUserCode->setText(l.userCode);
    cxCheqeDesk->setText(l.desc);
    CxJary->setText(l.jary);
    CxBankName->setText(l.place);
    // The bank list is not loaded yet, so the code waits here until showEvent looks it up.
    Label13->setText(l.bankAccount);
}

void TFEditVajh::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    P_D_Check->setVisible(m_receipt);
    P_P_Check->setVisible(!m_receipt);
    // Only the page shown takes room.
    QWidget* page = cash() ? PNaghdi : PModati;
    (cash() ? PModati : PNaghdi)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Pages->setCurrentWidget(page);
    // Has to follow the size policies and the page change, since the new size is worked out from
    // them.
    adjustSize();
    if (cash()) {
        EdTarikhNaghdi->setFocus();
        return;
    }
    // Reached for a cheque line only. The list is read afresh at each showing, and each item
    // carries the bare code as its data, which is what findData and bankLeft work with.
    m_banks = CashAccounts(m_c, true, app::ViBank);
    const QString shown = Label13->text();
    cxExtLookupComboBox1->clear();
    for (const CashAccount& a : m_banks)
        cxExtLookupComboBox1->addItem(a.code + QStringLiteral(" - ") + a.name, a.code);
    // The first item added to an empty combo box becomes current by itself, so the index is always
    // set here. A code that is not in the list gives -1 and a blank box, rather than the first
    // bank shown by mistake.
    cxExtLookupComboBox1->setCurrentIndex(cxExtLookupComboBox1->findData(shown));
    CxCheqeNo->setFocus();
}

// With nothing selected the data is an invalid variant, which becomes an empty text, so Label13 is
// cleared as well.
void TFEditVajh::bankLeft()
{
    Label13->setText(cxExtLookupComboBox1->currentData().toString());
}

CashLine TFEditVajh::cashLine() const
{
    CashLine l;
    l.date = dateOf(EdTarikhNaghdi);
    // A box without a value counts as zero, which ValidateEditedLine refuses as a missing amount.
    l.price = CxPricenaghdi->currency().value_or(Currency());
    // isVisibleTo ignores whether the dialog itself is shown, so the answer still holds after
    // accept has hidden it; isVisible would then drop the charge. A charge of 500 is returned as
    // 500 for a payment from a bank account, and as zero where fillFrom hid the box.
    l.bankCost = PBCost->isVisibleTo(this) ? Cx_BCost->currency().value_or(Currency()) : Currency();
    l.number = CxFishNumber->text().trimmed();
    l.desc = cxVajhDesk->text();
    return l;
}

ChequeEdit TFEditVajh::chequeEdit() const
{
    ChequeEdit e;
    e.number = CxCheqeNo->text().trimmed();
    e.sayad = Cx_Sayad->text().trimmed();
    e.userCode = CxCheqeUserCode->text().trimmed();
    e.desc = cxCheqeDesk->text();
    e.jary = CxJary->text().trimmed();
    e.place = CxBankName->text().trimmed();
    // On a receipt the combo box stays hidden, so this is the code fillFrom put there, unchanged.
    e.bankAccount = Label13->text();
    e.price = CxPrice->currency().value_or(Currency());
    e.date = dateOf(EdTarikh);
    return e;
}

// Its result is always false, so a failed check can show its message, place the focus and return
// in one statement.
bool TFEditVajh::refuse(const QString& message, QWidget* focus)
{
    ShowInfoMessage(message);
    focus->setFocus();
    return false;
}

// Stops at the first failure, so one message is shown at a time. The lookups of used numbers come
// after the amount checks, and both receive the row id of the line being edited.
bool TFEditVajh::ValidateEditedLine()
{
    if (cash()) {
        const CashLine l = cashLine();
        if (l.price < Currency())
            return refuse(CashTexts::Negative, CxPricenaghdi);
        if (l.price.isZero())
            return refuse(CashTexts::NoAmount, CxPricenaghdi);
        if (l.desc.isEmpty())
            return refuse(CashTexts::NoDesc, cxVajhDesk);
        if (DepositNumberUsed(m_c, l.number, SelectedEditRecordNumber, NuVajh))
            return refuse(CashTexts::DepositUsed, CxFishNumber);
        return true;
    }
    const ChequeEdit e = chequeEdit();
    if (e.number.isEmpty())
        return refuse(EditTexts::NoChequeNumber, CxCheqeNo);
    if (e.price < Currency())
        return refuse(CashTexts::Negative, CxPrice);
    if (e.price.isZero())
        return refuse(CashTexts::NoAmount, CxPrice);
    // Needed although eventFilter checks the date on leaving the field: Ctrl+S confirms while the
    // focus is still in it.
    if (!validDate(EdTarikh))
        return refuse(EditTexts::BadDueDate, EdTarikh);
    if (!m_receipt) {
        // Both are tested because they can differ: a stored code missing from the bank list leaves
        // Label13 filled but the combo box blank.
        if (cxExtLookupComboBox1->currentText().isEmpty() || e.bankAccount.isEmpty()) {
            refuse(EditTexts::NoBank, cxExtLookupComboBox1);
            cxExtLookupComboBox1->showPopup();
            return false;
        }
        // The number of a paid cheque is one bank account's once, as when it was added.
        if (PaidChequeNumberUsed(m_c, ResidVajhID, e.number, e.bankAccount,
                                 SelectedEditRecordNumber))
            return refuse(EditTexts::PaidNumberUsed, CxCheqeNo);
    }
    // Moving the focus to the empty description makes eventFilter compose one, so the user finds a
    // proposed text there after the message.
    if (e.desc.isEmpty())
        return refuse(EditTexts::NoChequeDesc, cxCheqeDesk);
    return true;
}

void TFEditVajh::confirm()
{
    if (ValidateEditedLine())
        accept();
}

void TFEditVajh::keyPressEvent(QKeyEvent* e)
{
    if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_S) {
        confirm();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Focus events return false so that the field still handles them. Return and Enter give true,
// which keeps them from reaching QDialog, where they would press the default button.
bool TFEditVajh::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && o == cxCheqeDesk) {
        // Composed anew each time the field is entered, from the values of that moment. Number
        // 1234, date 1403/02/15 and draft number 77 give 1234 in square brackets, the date in
        // parentheses and then 77; without a draft number the last part is left off.
        QString d = QStringLiteral("چ ش [ ") + CxCheqeNo->text().trimmed() +
                    QStringLiteral(" ] به تاريخ (") + EdTarikh->text() + QStringLiteral(") ");
        if (!CxCheqeUserCode->text().trimmed().isEmpty())
            d += QStringLiteral(" - پشت نويس ") + CxCheqeUserCode->text().trimmed();
        cxCheqeDesk->setText(d);
        return false;
    }
    if (e->type() == QEvent::FocusOut) {
        if (o == CxFishNumber)
            cxVajhDesk->setText(CashDescription(m_receipt, AccName_Taraf, AccName_Hesab,
                                                CxFishNumber->text().trimmed(),
                                                EdTarikhNaghdi->text()));
        else if (o == cxExtLookupComboBox1)
            bankLeft();
        else if ((o == EdTarikhNaghdi || o == EdTarikh) &&
                 !validDate(static_cast<MaskedDateEdit*>(o))) {
            ShowInfoMessage(CashTexts::BadDate);
            static_cast<QWidget*>(o)->setFocus();
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    // Return follows the order of work, not the layout: the cheque number leads straight to the
    // amount, and Cx_Sayad is passed over. The charge box is a stop only while it is shown.
    QWidget* next = nullptr;
    if (o == EdTarikhNaghdi)
        next = CxPricenaghdi;
    else if (o == CxPricenaghdi)
        next = PBCost->isVisibleTo(this) ? static_cast<QWidget*>(Cx_BCost) : CxFishNumber;
    else if (o == Cx_BCost)
        next = CxFishNumber;
    else if (o == CxFishNumber)
        next = cxVajhDesk;
    else if (o == cxVajhDesk || o == cxCheqeDesk)
        next = dxButton2;
    else if (o == CxCheqeNo || o == Cx_Sayad)
        next = CxPrice;
    else if (o == CxPrice)
        next = EdTarikh;
    else if (o == EdTarikh)
        next = CxCheqeUserCode;
    else if (o == CxCheqeUserCode) {
        next = m_receipt ? static_cast<QWidget*>(CxBankName) : cxExtLookupComboBox1;
        // A payment with no bank yet opens the list at once; with one already set, the combo box
        // only takes the focus.
        if (!m_receipt && Label13->text().isEmpty()) {
            cxExtLookupComboBox1->setFocus();
            cxExtLookupComboBox1->showPopup();
            return true;
        }
    } else if (o == CxBankName)
        next = CxJary;
    else if (o == CxJary)
        next = cxCheqeDesk;
    else if (o == cxExtLookupComboBox1) {
        // Label13 is refreshed before it is tested. While it is empty, next stays null and the
        // focus remains on the combo box.
        bankLeft();
        if (!Label13->text().isEmpty())
            next = cxCheqeDesk;
    }
    if (next)
        next->setFocus();
    return true;
}

} // namespace tavrik::treasury::ui
