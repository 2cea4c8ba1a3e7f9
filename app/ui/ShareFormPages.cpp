/*
 * Implements the pages of the shared input window, each a widget that builds its fields, checks
 * them and asks the form to close. A constructor creates the controls and wires the Enter order;
 * prepare() loads starting values and places the focus; confirm() or print() either refuses with a
 * message or goes on. Closing goes through closeWith(), with mrOk meaning the caller may read the
 * fields. The form supplies the database connection, the Enter handling and flags such as
 * NextYearCreated, while vouchers, labels and invoices are looked up through helpers.
 */
#include "app/ui/ShareFormPages.h"

#include "app/Options.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/NumberText.h"
#include "common/ui/WidgetFactory.h"
#include "database/procedures/shared_lists.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <numeric>

namespace tavrik::app {

using db::Query;
using tavrik::ui::MakeButton;
using tavrik::ui::MakeNumberBox;
using tavrik::ui::MakeTextBox;
namespace T = ShareTexts;

namespace {

QPushButton* confirmButton(QWidget* page, const char* name)
{
    return MakeButton(page, name, T::Confirm, QStringLiteral("Ctrl+S"));
}

QPushButton* cancelButton(QWidget* page, const char* name)
{
    return MakeButton(page, name, T::Cancel, QStringLiteral("Esc"));
}

QLabel* label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The leading stretch pushes the buttons to the end of the row. The second button may be null for
// pages that have just one.
QHBoxLayout* buttonRow(QPushButton* a, QPushButton* b = nullptr)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(a);
    if (b)
        row->addWidget(b);
    return row;
}

// Makes a read-only cell. A valid sortKey is stored under Qt::UserRole as the raw value behind the
// text; currentInvoice() reads the invoice number back from there.
QTableWidgetItem* cell(const QString& text, const QVariant& sortKey = {})
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (sortKey.isValid())
        item->setData(Qt::UserRole, sortKey);
    return item;
}

// CheckSanadNumberText() returns a refusal text or nothing. On a refusal the text is shown and the
// focus goes back to the box; the caller must stop when this returns false.
bool checkSanadBox(QLineEdit* box, qint64 lowerBound, bool absoluteText)
{
    if (const auto refusal = CheckSanadNumberText(box->text(), lowerBound, absoluteText)) {
        ShowInfoMessage(*refusal);
        box->setFocus();
        return false;
    }
    return true;
}

// Puts "1" in place of a number that cannot be read or lies outside 1 to kSanadUpperBound, so "0"
// becomes "1" after the message. An empty box is left alone, which lets confirm() report it as
// empty.
void spinRangeCheck(QLineEdit* box)
{
    const QString t = NormalizeNumberText(box->text()).trimmed();
    if (t.isEmpty())
        return;
    const auto n = ParseIntegerText(t);
    if (!n || *n < 1 || *n > kSanadUpperBound) {
        ShowInfoMessage(T::SpinRange);
        box->setText(QStringLiteral("1"));
    }
}

} // namespace

// ---- the page base ----

TSharePage::TSharePage(TFShareForm& form, const char* name) : QWidget(nullptr), m_form(form)
{
    setObjectName(QString::fromLatin1(name));
}

// The form does the Enter handling; a page hands over the widget and what Enter should do there.
void TSharePage::onEnter(QWidget* w, std::function<void()> action)
{
    m_form.onEnter(w, std::move(action));
}

// Shows why an entry was turned down and then moves the focus to the field to correct; a null
// focus leaves it where it is.
void TSharePage::refuse(const QString& message, QWidget* focus)
{
    ShowInfoMessage(message);
    if (focus)
        focus->setFocus();
}

void TSharePage::closeWith(int result)
{
    m_form.closeWith(result);
}

db::Connection& TSharePage::conn()
{
    return m_form.connection();
}

// ---- 0, 1, 2: cash box, expense, income ----

TShareAccountPage::TShareAccountPage(TFShareForm& form, int page)
    : TSharePage(form, page == TFShareForm::Tb_Sandogh   ? "Tb_Sandogh"
                       : page == TFShareForm::Tb_Hazineh ? "Tb_Hazineh"
                                                         : "Tb_Daramad"),
      m_page(page)
{
    // The three account pages share one layout and differ in object names, which start as the cash
    // box's and are replaced for expense and income.
    const char* code = "CODE_SANDOGH";
    const char* name = "NAME_SANDOGH";
    const char* note = "NOTE_SANDOGH";
    const char* ok = "Btn_OkSandogh";
    const char* cancel = "Btn_CancelSandogh";
    if (page == TFShareForm::Tb_Hazineh) {
        code = "CODE_HAZINEH", name = "NAME_HAZINEH", note = "NOTE_HAZINEH";
        ok = "Btn_OkHazineh", cancel = "Btn_CancelHazineh";
    } else if (page == TFShareForm::Tb_Daramad) {
        code = "CODE_DARAMAD", name = "NAME_DARAMAD", note = "NOTE_DARAMAD";
        ok = "Btn_OkDaramad", cancel = "Btn_CancelDaramad";
    }
    // The trailing underscore keeps this layout apart from the constructor's parameter `form`.
    auto* form_ = new QFormLayout;
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form_);
    CODE = label(this, code);
    NAME = MakeTextBox(this, name, 50);
    NOTE = MakeTextBox(this, note, 50);
    Btn_Ok = confirmButton(this, ok);
    Btn_Cancel = cancelButton(this, cancel);
    form_->addRow(QStringLiteral("کد :"), CODE);
    form_->addRow(QStringLiteral("نام :"), NAME);
    form_->addRow(QStringLiteral("شرح :"), NOTE);
    if (page == TFShareForm::Tb_Sandogh) {
        // The cash box page alone creates this field, so prepare() and key() test the pointer
        // before they use it.
        BYMOJODY = tavrik::ui::MakeMoneyBox(this, "BYMOJODY_SANDOGH");
        BYMOJODY->setText(QStringLiteral("0"));
        form_->addRow(QStringLiteral("موجودی افتتاحیه :"), BYMOJODY);
        lay->addWidget(label(this, "Lbl_OpeningNote", T::OpeningBalanceNote));
        // Never empty.
        connect(BYMOJODY, &QLineEdit::editingFinished, this, [this] {
            if (!BYMOJODY->currency())
                BYMOJODY->setText(QStringLiteral("0"));
        });
        // Enter runs from name to note to opening balance to the confirm button. The balance is
        // skipped when prepare() has disabled it, as a disabled widget cannot take the focus.
        onEnter(NOTE, [this] {
            if (BYMOJODY->isEnabled())
                BYMOJODY->setFocus();
            else
                Btn_Ok->setFocus();
        });
        onEnter(BYMOJODY, [this] { Btn_Ok->setFocus(); });
    } else {
        onEnter(NOTE, [this] { Btn_Ok->setFocus(); });
    }
    onEnter(NAME, [this] { NOTE->setFocus(); });
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_Ok, Btn_Cancel));
    connect(Btn_Ok, &QPushButton::clicked, this, &TShareAccountPage::confirm);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareAccountPage::prepare()
{
    // A cash box made in a later year starts with nothing: its balance came over with the
    // year's opening.
    if (BYMOJODY && !m_form.ThisYearIsFirst)
        BYMOJODY->setEnabled(false);
    NAME->setFocus();
}

void TShareAccountPage::confirm()
{
    const QString& msg = m_page == TFShareForm::Tb_Sandogh   ? T::NoSandoghName
                         : m_page == TFShareForm::Tb_Hazineh ? T::NoHazinehName
                                                             : T::NoDaramadName;
    // A name made of blanks counts as missing. The text itself is not trimmed, so mainText()
    // returns it as typed.
    if (NAME->text().trimmed().isEmpty()) {
        refuse(msg, NAME);
        return;
    }
    // Once the next year exists, the window closes as cancelled even with a valid name, so the
    // caller gets no mrOk to act on. The name is checked first, so an empty one is still reported
    // as such.
    if (m_form.NextYearCreated) {
        ShowInfoMessage(T::NextYearExists);
        closeWith(mrCancel);
        return;
    }
    closeWith(mrOk);
}

bool TShareAccountPage::key(QKeyEvent* k)
{
    // "+" in the opening balance adds three zeros.
    if (!BYMOJODY || k->key() != Qt::Key_Plus || m_form.focusWidget() != BYMOJODY)
        return false;
    // A box without a readable amount counts as zero: 25 becomes 25000, while an empty box becomes
    // 0. Returning true reports the key as handled, so that the "+" is not typed as well.
    const auto v = BYMOJODY->currency();
    const Currency c = v ? *v : Currency();
    BYMOJODY->setText((c * 1000).toString());
    return true;
}

QString TShareAccountPage::mainText() const
{
    return NAME->text();
}

// ---- 3: unit ----

TShareUnitPage::TShareUnitPage(TFShareForm& form) : TSharePage(form, "Tb_Unit")
{
    auto* lay = new QVBoxLayout(this);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    NAME_UNIT = MakeTextBox(this, "NAME_UNIT", 50);
    form_->addRow(QStringLiteral("نام واحد :"), NAME_UNIT);
    // Both radio buttons have this page as parent, which makes Qt treat them as exclusive. The
    // first starts checked, so one of the two is chosen from the start.
    RzRadioButton1 = new QRadioButton(T::UnitNoDecimals, this);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton1->setChecked(true);
    RzRadioButton2 = new QRadioButton(T::UnitDecimals, this);
    RzRadioButton2->setObjectName(QStringLiteral("RzRadioButton2"));
    form_->addRow(RzRadioButton1);
    form_->addRow(RzRadioButton2);
    Cx_TaxCode = MakeTextBox(this, "Cx_TaxCode", 100);
    Cx_TaxCode->setLayoutDirection(Qt::LeftToRight);
    form_->addRow(QStringLiteral("شناسه مالیاتی :"), Cx_TaxCode);
    Btn_OkUnit = confirmButton(this, "Btn_OkUnit");
    Btn_CancelUnit = cancelButton(this, "Btn_CancelUnit");
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkUnit, Btn_CancelUnit));
    // With the tax code disabled, Enter leaves the focus on the name.
    onEnter(NAME_UNIT, [this] {
        if (Cx_TaxCode->isEnabled())
            Cx_TaxCode->setFocus();
    });
    onEnter(Cx_TaxCode, [this] { Btn_OkUnit->setFocus(); });
    connect(Btn_OkUnit, &QPushButton::clicked, this, &TShareUnitPage::confirm);
    connect(Btn_CancelUnit, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareUnitPage::prepare()
{
    NAME_UNIT->setFocus();
}

void TShareUnitPage::confirm()
{
    // The name is the one required field; the tax code may stay empty.
    if (NAME_UNIT->text().trimmed().isEmpty()) {
        refuse(T::NoUnitName, NAME_UNIT);
        return;
    }
    closeWith(mrOk);
}

QString TShareUnitPage::mainText() const
{
    return NAME_UNIT->text();
}

// ---- 4: service group ----

TShareGroupSPage::TShareGroupSPage(TFShareForm& form) : TSharePage(form, "Tb_GroupS")
{
    auto* lay = new QVBoxLayout(this);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    Name_GroupS = MakeTextBox(this, "Name_GroupS", 60);
    form_->addRow(QStringLiteral("نام گروه :"), Name_GroupS);
    Btn_OkGroupS = confirmButton(this, "Btn_OkGroupS");
    Btn_CancelGroupS = cancelButton(this, "Btn_CancelGroupS");
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkGroupS, Btn_CancelGroupS));
    // There is a single field, so Enter confirms directly instead of moving to the button.
    onEnter(Name_GroupS, [this] { confirm(); });
    connect(Btn_OkGroupS, &QPushButton::clicked, this, &TShareGroupSPage::confirm);
    connect(Btn_CancelGroupS, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareGroupSPage::prepare()
{
    Name_GroupS->setFocus();
}

void TShareGroupSPage::confirm()
{
    if (Name_GroupS->text().trimmed().isEmpty()) {
        refuse(T::NoGroupSName, Name_GroupS);
        return;
    }
    closeWith(mrOk);
}

QString TShareGroupSPage::mainText() const
{
    return Name_GroupS->text();
}

// ---- 7: an existing voucher ----

TShareGetSanadPage::TShareGetSanadPage(TFShareForm& form) : TSharePage(form, "Tb_GetSanadNumber")
{
    auto* lay = new QVBoxLayout(this);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    CxNuSanad = MakeNumberBox(this, "CxNuSanad", true);
    // Zero stands for "no voucher chosen yet"; the Enter handler below tests for it.
    CxNuSanad->setText(QStringLiteral("0"));
    form_->addRow(QStringLiteral("شماره سند :"), CxNuSanad);
    Btn_SelectSanad = MakeButton(this, "Btn_SelectSanad", T::BtnSelectSanad);
    form_->addRow(Btn_SelectSanad);
    Btn_OkGetSanad = confirmButton(this, "Btn_OkGetSanad");
    Btn_CancelGetSanad = cancelButton(this, "Btn_CancelGetSanad");
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkGetSanad, Btn_CancelGetSanad));
    connect(Btn_SelectSanad, &QPushButton::clicked, this, &TShareGetSanadPage::pick);
    // Enter confirms a number that was typed and otherwise opens the picker: "125" goes to
    // confirm(), while "0" or an empty box goes to pick().
    onEnter(CxNuSanad, [this] {
        const qint64 n = SanadNumberOf(CxNuSanad->text());
        if (!NormalizeNumberText(CxNuSanad->text()).trimmed().isEmpty() && n != 0)
            confirm();
        else
            pick();
    });
    connect(Btn_OkGetSanad, &QPushButton::clicked, this, &TShareGetSanadPage::confirm);
    connect(Btn_CancelGetSanad, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareGetSanadPage::pick()
{
    // The kind is set on the form before the voucher picker is called, and it keeps the value 1
    // afterwards.
    m_form.SanadKind = 1;
    CxNuSanad->setText(m_form.PickVoucherNumber());
}

void TShareGetSanadPage::prepare()
{
    CxNuSanad->setFocus();
}

void TShareGetSanadPage::select()
{
    // Goes through the button rather than calling pick(), so a disabled button makes this do
    // nothing.
    Btn_SelectSanad->click();
}

void TShareGetSanadPage::confirm()
{
    // The lower bound is normally 1; when the form allows it, the bound drops to -1.
    if (!checkSanadBox(CxNuSanad, m_form.MaySelectSanadMinusOne ? -1 : 1, true))
        return;
    const qint64 n = SanadNumberOf(CxNuSanad->text());
    // The answer has three states: true for a final voucher, false for one that is still open, and
    // no value when the number does not exist. Just the open one gets past the two tests below.
    const std::optional<bool> final = SanadIsFinal(conn(), n);
    if (final && *final) {
        refuse(T::SanadFinal, CxNuSanad);
        return;
    }
    if (!final) {
        refuse(T::SanadMissing, CxNuSanad);
        return;
    }
    // Answering no keeps the window open and returns to the number, so another voucher can be
    // entered.
    if (ShowQuestionMessage(T::SanadSure, mtConfirmation, mbYes | mbNo) == mrYes)
        closeWith(mrOk);
    else
        CxNuSanad->setFocus();
}

// ---- 8: a new voucher ----

TShareNewSanadPage::TShareNewSanadPage(TFShareForm& form) : TSharePage(form, "Tb_NewSanadNU")
{
    auto* lay = new QVBoxLayout(this);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    Label28 = label(this, "Label28", QStringLiteral("0"));
    form_->addRow(QStringLiteral("آخرین شماره سند :"), Label28);
    CxNewSanadNumber = MakeNumberBox(this, "CxNewSanadNumber");
    form_->addRow(QStringLiteral("شماره سند جدید :"), CxNewSanadNumber);
    cxExtLookupComboBox1 = new QComboBox(this);
    cxExtLookupComboBox1->setObjectName(QStringLiteral("cxExtLookupComboBox1"));
    cxExtLookupComboBox1->setToolTip(QStringLiteral("شماره سند"));
    form_->addRow(QStringLiteral("شماره هاي مفقود :"), cxExtLookupComboBox1);
    Btn_OkNewSanad = confirmButton(this, "Btn_OkNewSanad");
    Btn_CancelNewSanad = cancelButton(this, "Btn_CancelNewSanad");
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkNewSanad, Btn_CancelNewSanad));
    // The range is checked when editing ends, not at each key, so the box may be empty for a
    // moment while a new number is typed.
    connect(CxNewSanadNumber, &QLineEdit::editingFinished, this,
            [this] { spinRangeCheck(CxNewSanadNumber); });
    onEnter(CxNewSanadNumber, [this] { confirm(); });
    // Choosing a missing number moves on to the confirm button and puts it into the box.
    connect(cxExtLookupComboBox1, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        // `activated` comes from the person's choice and not from code, so filling the list in
        // prepare() does not overwrite the proposed number.
        if (i >= 0) {
            CxNewSanadNumber->setText(cxExtLookupComboBox1->itemText(i));
            Btn_OkNewSanad->setFocus();
        }
    });
    // Enter on the list takes over the number already selected, and does nothing while none is.
    onEnter(cxExtLookupComboBox1, [this] {
        if (cxExtLookupComboBox1->currentIndex() >= 0) {
            CxNewSanadNumber->setText(cxExtLookupComboBox1->currentText());
            Btn_OkNewSanad->setFocus();
        }
    });
    connect(Btn_OkNewSanad, &QPushButton::clicked, this, &TShareNewSanadPage::confirm);
    connect(Btn_CancelNewSanad, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareNewSanadPage::prepare()
{
    // Cleared first, so that preparing the page again does not list the missing numbers twice.
    cxExtLookupComboBox1->clear();
    const int last = HighestSanadNumber(conn(), false);
    Label28->setText(QString::number(last));
    // Proposes the next number, so a highest number of 41 gives 42. The value is widened before
    // adding, so the largest int does not overflow.
    CxNewSanadNumber->setText(QString::number(qint64(last) + 1));
    for (int n : database::FindMissSanad(conn(), false))
        cxExtLookupComboBox1->addItem(QString::number(n));
    // A combo box selects its first item when items are added to an empty list; -1 undoes that, so
    // no missing number looks chosen.
    cxExtLookupComboBox1->setCurrentIndex(-1);
    CxNewSanadNumber->setFocus();
}

void TShareNewSanadPage::confirm()
{
    if (!checkSanadBox(CxNewSanadNumber, 1, false))
        return;
    // Answering no leaves the window open with the number unchanged.
    if (ShowQuestionMessage(T::NewSanadSure, mtConfirmation, mbYes | mbNo) == mrYes)
        closeWith(mrOk);
}

// ---- 9: cheque print ----

TShareChequePage::TShareChequePage(TFShareForm& form) : TSharePage(form, "TB_ChapCheqe")
{
    auto* lay = new QVBoxLayout(this);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    L_Cheqe = new QComboBox(this);
    L_Cheqe->setObjectName(QStringLiteral("L_Cheqe"));
    form_->addRow(QStringLiteral("مدل چاپي دسته چک :"), L_Cheqe);
    CheqeDesc = MakeTextBox(this, "CheqeDesc", 254);
    form_->addRow(QStringLiteral("توضيـــــحات وجه چک :"), CheqeDesc);
    Btn_PrintCheqe = MakeButton(this, "Btn_PrintCheqe", QStringLiteral("چاپ"));
    Btn_CancelCheqe = MakeButton(this, "Btn_CancelCheqe", T::Cancel);
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_PrintCheqe, Btn_CancelCheqe));
    connect(Btn_PrintCheqe, &QPushButton::clicked, this, &TShareChequePage::print);
    connect(Btn_CancelCheqe, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareChequePage::prepare()
{
    L_Cheqe->setFocus();
}

void TShareChequePage::OpenChequeModels(const QString& bankAccCode)
{
    // Lists the print models of the bank that has this account code, in CId order. The visible
    // text is the name and the item's data is the CId, which chosenChequeModel() returns.
    L_Cheqe->clear();
    Query q(conn(), QStringLiteral("SELECT c.C_Name, b.B_Acc_Code, c.CId FROM Bank b JOIN "
                                   "H_CheqeChap c ON c.B_Code = b.B_Code WHERE b.B_Acc_Code = "
                                   ":Acc ORDER BY c.CId"));
    q.bind(QStringLiteral("Acc"), bankAccCode).exec();
    while (q.next())
        L_Cheqe->addItem(q[u"C_Name"].toString(), QVariant::fromValue(q[u"CId"].toInt64()));
    // Nothing is preselected, so print() refuses until a model has been picked. With no model for
    // the account the list stays empty and cancelling is the way out.
    L_Cheqe->setCurrentIndex(-1);
}

qint64 TShareChequePage::chosenChequeModel() const
{
    // Zero means that no model is chosen.
    return L_Cheqe->currentIndex() >= 0 ? L_Cheqe->currentData().toLongLong() : 0;
}

void TShareChequePage::print()
{
    // An index of -1 gives an empty text, so this catches both an empty list and a list with no
    // choice made.
    if (L_Cheqe->currentText().isEmpty()) {
        L_Cheqe->setFocus();
        ShowInfoMessage(QStringLiteral("لطفا مدل چاپ چك را انتخاب كنيد"));
        return;
    }
    closeWith(mrOk);
}

// ---- 11: voucher of the final entries ----

TShareGhatePage::TShareGhatePage(TFShareForm& form) : TSharePage(form, "Tb_NewSanadNuForGhate")
{
    auto* lay = new QVBoxLayout(this);
    Rz_NewSanad = new QRadioButton(T::RzNewSanad, this);
    Rz_NewSanad->setObjectName(QStringLiteral("Rz_NewSanad"));
    Rz_NewSanad->setChecked(true);
    lay->addWidget(Rz_NewSanad);
    CX_NewSanadForGhate = MakeNumberBox(this, "CX_NewSanadForGhate");
    lay->addWidget(CX_NewSanadForGhate);
    Rz_GheireGhate = new QRadioButton(T::RzGheireGhate, this);
    Rz_GheireGhate->setObjectName(QStringLiteral("Rz_GheireGhate"));
    lay->addWidget(Rz_GheireGhate);
    auto* row = new QHBoxLayout;
    Btn_SelectSanadGGhate = MakeButton(this, "Btn_SelectSanadGGhate", T::BtnSelectSanadF2);
    CXNUGGhate = new QLineEdit(this);
    CXNUGGhate->setObjectName(QStringLiteral("CXNUGGhate"));
    CXNUGGhate->setReadOnly(true);
    CXNUGGhate->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(Btn_SelectSanadGGhate);
    row->addWidget(CXNUGGhate);
    lay->addLayout(row);
    Btn_OkGhate = confirmButton(this, "Btn_OkGhate");
    Btn_CancelGhate = cancelButton(this, "Btn_CancelGhate");
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_OkGhate, Btn_CancelGhate));
    // Set by hand because Rz_NewSanad was checked before its signal was connected, so
    // choiceChanged() has not run yet.
    Btn_SelectSanadGGhate->setEnabled(false);
    // The two radio buttons are exclusive, so a change of this one covers both directions and the
    // other needs no connection.
    connect(Rz_NewSanad, &QRadioButton::toggled, this, &TShareGhatePage::choiceChanged);
    connect(Btn_SelectSanadGGhate, &QPushButton::clicked, this, &TShareGhatePage::pick);
    onEnter(Rz_NewSanad, [this] { CX_NewSanadForGhate->setFocus(); });
    onEnter(Rz_GheireGhate, [this] { pick(); });
    onEnter(Btn_SelectSanadGGhate, [this] { pick(); });
    connect(CX_NewSanadForGhate, &QLineEdit::editingFinished, this,
            [this] { spinRangeCheck(CX_NewSanadForGhate); });
    onEnter(CX_NewSanadForGhate, [this] { confirm(); });
    connect(Btn_OkGhate, &QPushButton::clicked, this, &TShareGhatePage::confirm);
    connect(Btn_CancelGhate, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareGhatePage::pick()
{
    CXNUGGhate->setText(m_form.PickVoucherNumber());
}

void TShareGhatePage::prepare()
{
    // The flag passed is false for SanadKind 1, as on the new-voucher page, and true for the other
    // kinds. The box then gets the highest number plus one, widened first against overflow.
    CX_NewSanadForGhate->setText(
        QString::number(qint64(HighestSanadNumber(conn(), m_form.SanadKind != 1)) + 1));
    CX_NewSanadForGhate->setFocus();
}

void TShareGhatePage::choiceChanged()
{
    // Keeps just the controls of the current choice enabled: the number box for a new voucher, the
    // pick button for an existing one. The focus moves when the new voucher is chosen.
    const bool fresh = Rz_NewSanad->isChecked();
    CX_NewSanadForGhate->setEnabled(fresh);
    Btn_SelectSanadGGhate->setEnabled(!fresh);
    if (fresh)
        CX_NewSanadForGhate->setFocus();
}

bool TShareGhatePage::key(QKeyEvent* k)
{
    // F2 opens the picker just while the existing-voucher choice is on, and Ctrl+F2 is not taken.
    // Returning false leaves the key to others.
    if (k->key() != Qt::Key_F2 || (k->modifiers() & Qt::ControlModifier) ||
        !Rz_GheireGhate->isChecked())
        return false;
    pick();
    return true;
}

void TShareGhatePage::confirm()
{
    // The order is: an empty number for a new voucher, then the number's form and range, then a
    // missing existing voucher, and last the question.
    const bool fresh = Rz_NewSanad->isChecked();
    if (fresh && NormalizeNumberText(CX_NewSanadForGhate->text()).trimmed().isEmpty()) {
        refuse(T::SanadEmpty, CX_NewSanadForGhate);
        return;
    }
    if (!NormalizeNumberText(CX_NewSanadForGhate->text()).trimmed().isEmpty() &&
        !checkSanadBox(CX_NewSanadForGhate, 1, false))
        return;
    // With no voucher picked yet, the picker opens straight away, but the confirmation is not
    // carried on; the person has to confirm again after picking.
    if (!fresh && CXNUGGhate->text().trimmed().isEmpty()) {
        ShowInfoMessage(T::PickSanad);
        pick();
        return;
    }
    if (ShowQuestionMessage(T::OperationSure, mtConfirmation, mbYes | mbNo) == mrYes)
        closeWith(mrOk);
}

// ---- 12: labels ----

TShareLabelPage::TShareLabelPage(TFShareForm& form) : TSharePage(form, "Tb_ChapBarcode")
{
    auto* lay = new QVBoxLayout(this);
    Lb_KalaName = label(this, "Lb_KalaName");
    lay->addWidget(Lb_KalaName);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    auto* modelRow = new QHBoxLayout;
    C_Model = new QComboBox(this);
    C_Model->setObjectName(QStringLiteral("C_Model"));
    S_ITEMS = MakeButton(this, "S_ITEMS", QStringLiteral("..."), {}, T::ModelHint);
    modelRow->addWidget(C_Model, 1);
    modelRow->addWidget(S_ITEMS);
    form_->addRow(QStringLiteral("مدل :"), modelRow);
    cx_Num = MakeNumberBox(this, "cx_Num");
    form_->addRow(QStringLiteral("تعداد چاپ :"), cx_Num);
    Rz_Name = new QCheckBox(T::RzName, this);
    Rz_Name->setObjectName(QStringLiteral("Rz_Name"));
    Rz_Name->setChecked(true);
    form_->addRow(Rz_Name);
    Rz_Top = new QCheckBox(T::RzTop, this);
    Rz_Top->setObjectName(QStringLiteral("Rz_Top"));
    Cx_Top = MakeTextBox(this, "Cx_Top", 100);
    // Disabled to match the unticked box above it; prepare() later sets both from the stored
    // descriptions.
    Cx_Top->setEnabled(false);
    form_->addRow(Rz_Top, Cx_Top);
    Rz_Desc = new QCheckBox(T::RzDesc, this);
    Rz_Desc->setObjectName(QStringLiteral("Rz_Desc"));
    cx_Desc = MakeTextBox(this, "cx_Desc", 100);
    cx_Desc->setEnabled(false);
    form_->addRow(Rz_Desc, cx_Desc);
    Btn_PrintLabel =
        MakeButton(this, "Btn_PrintLabel", QStringLiteral("چاپ"), QStringLiteral("Ctrl+P"));
    Btn_CancelLabel = cancelButton(this, "Btn_CancelLabel");
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_PrintLabel, Btn_CancelLabel));

    // Ties a description to its tick box. Ticking enables the text and moves the focus there;
    // unticking disables and empties it, so the old text does not come back on the next tick.
    auto tick = [](QCheckBox* box, QLineEdit* text) {
        QObject::connect(box, &QCheckBox::toggled, text, [text](bool on) {
            text->setEnabled(on);
            if (on)
                text->setFocus();
            else
                text->clear();
        });
    };
    tick(Rz_Top, Cx_Top);
    tick(Rz_Desc, cx_Desc);
    connect(C_Model, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TShareLabelPage::modelChosen);
    // The count stays within the model's labels per row.
    connect(cx_Num, &QLineEdit::textEdited, this, [this] {
        // `textEdited` fires for typing and not for setText(), so these corrections do not call
        // the handler again. With a limit of 3, typing 7 gives 3 and 0 gives 1; an empty box is
        // left for print() to refuse.
        const auto n = cx_Num->integer();
        if (n && *n > m_labelLimit)
            cx_Num->setText(QString::number(m_labelLimit));
        else if (n && *n < 1)
            cx_Num->setText(QStringLiteral("1"));
    });
    onEnter(Cx_Top, [this] { C_Model->showPopup(); });
    onEnter(cx_Desc, [this] { C_Model->showPopup(); });
    // Enter goes on to the count once a model is chosen; until then it opens the list.
    onEnter(C_Model, [this] {
        if (chosenModel() != 0)
            cx_Num->setFocus();
        else
            C_Model->showPopup();
    });
    onEnter(cx_Num, [this] {
        if (!cx_Num->text().trimmed().isEmpty())
            Btn_PrintLabel->setFocus();
    });
    connect(S_ITEMS, &QPushButton::clicked, this, &TShareLabelPage::openModelEditor);
    connect(Btn_PrintLabel, &QPushButton::clicked, this, &TShareLabelPage::print);
    connect(Btn_CancelLabel, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareLabelPage::prepare()
{
    // The order matters. setChecked() may run the tick handler, which moves the focus or empties
    // the text, so the stored text is written after it and the final focus is set last. The fields
    // are also enabled explicitly, because no signal comes when a tick box already has the wanted
    // state.
    const TLabelDescriptions d = ReadLabelDescriptions(conn(), m_form.CoId);
    Rz_Top->setChecked(d.topVisible);
    Cx_Top->setEnabled(d.topVisible);
    Cx_Top->setText(d.topText);
    Rz_Desc->setChecked(d.bottomVisible);
    cx_Desc->setEnabled(d.bottomVisible);
    cx_Desc->setText(d.bottomText);
    if (chosenModel() != 0) {
        cx_Num->setFocus();
    } else {
        // Without a model the list is opened at once, since printing is refused until one is
        // chosen.
        C_Model->setFocus();
        C_Model->showPopup();
    }
}

void TShareLabelPage::OpenModelBarcode()
{
    // The choice is remembered by the model's id, as its position may change when the list is read
    // again.
    const qint64 current = chosenModel();
    // Clearing and filling would otherwise run modelChosen() for passing selections. With the
    // signals blocked, it is called once by hand at the end.
    const QSignalBlocker block(C_Model);
    C_Model->clear();
    for (const TLabelModel& m : ReadLabelModels(conn()))
        C_Model->addItem(m.L_Name + QStringLiteral("  (") + QString::number(m.Row_Id) +
                             QStringLiteral(")"),
                         QVariant::fromValue(m.Row_Id));
    // Returns to the earlier model if it is still listed, else takes the first one; an empty list
    // leaves the index at -1.
    int at = current ? C_Model->findData(QVariant::fromValue(current)) : -1;
    if (at < 0 && C_Model->count() > 0)
        at = 0;
    C_Model->setCurrentIndex(at);
    modelChosen();
}

qint64 TShareLabelPage::chosenModel() const
{
    // Zero means that no model is chosen; the callers test for it before reading a model.
    return C_Model->currentIndex() >= 0 ? C_Model->currentData().toLongLong() : 0;
}

void TShareLabelPage::modelChosen()
{
    const qint64 id = chosenModel();
    if (id == 0)
        return;
    if (const auto m = ReadLabelModel(conn(), id)) {
        // The limit is the model's labels per row, held within 1 to 100, and the count is reset to
        // it. A model with 3 columns gives a limit and a count of 3, and one with 0 columns gives
        // 1. If the model cannot be read, the former limit stays.
        m_labelLimit = std::clamp<int>(int(WholeValue(m->L_ColumnNo)), 1, 100);
        cx_Num->setText(QString::number(m_labelLimit));
    }
}

void TShareLabelPage::openModelEditor()
{
    const qint64 id = chosenModel();
    if (id == 0 || !TFShareForm::LabelModelEditor)
        return;
    // The list is read again when the editor returns true. OpenModelBarcode() keeps the selected
    // model and also refreshes the limit, which an edit of the columns may have changed.
    if (TFShareForm::LabelModelEditor(&m_form, conn(), id))
        OpenModelBarcode();
}

void TShareLabelPage::print()
{
    // CheckLabelPrintInput
    if (Rz_Top->isChecked() && Cx_Top->text().trimmed().isEmpty()) {
        refuse(T::NoTopDesc, Cx_Top);
        return;
    }
    if (Rz_Desc->isChecked() && cx_Desc->text().trimmed().isEmpty()) {
        refuse(T::NoBottomDesc, cx_Desc);
        return;
    }
    if (chosenModel() == 0) {
        refuse(T::NoLabelModel, C_Model);
        return;
    }
    // No value is kept apart from a number: an empty or unreadable count is refused instead of
    // being printed as 1.
    const auto count = cx_Num->integer();
    if (!count || cx_Num->text().trimmed().isEmpty()) {
        refuse(T::NoLabelCount, cx_Num);
        return;
    }
    // The descriptions are stored once all checks have passed and before the report starts, so
    // prepare() offers them next time even if the report does not open.
    SaveLabelDescriptions(
        conn(), m_form.CoId,
        {Rz_Top->isChecked(), Cx_Top->text(), Rz_Desc->isChecked(), cx_Desc->text()});
    TFShareForm::LabelReportRequest r;
    r.model = chosenModel();
    r.name = Rz_Name->isChecked();
    r.top = Rz_Top->isChecked();
    r.topText = Cx_Top->text();
    r.bottom = Rz_Desc->isChecked();
    r.bottomText = cx_Desc->text();
    // The same key goes to the queue and to the report, which uses it to find this station's rows.
    r.queueKey = LabelQueueKey();
    const int labels = int(std::clamp<qint64>(*count, 1, 100));
    // The queue is refilled once the template is loaded, just before the report reads it.
    auto queue = [this, &r, labels] {
        // `r` is captured by reference and lives in print(), so the callback has to run before
        // print() returns and must not be stored.
        PrintKalaLabels(conn(), r.queueKey, m_form.KalaRow, labels);
    };
    // The report decides when to run the callback. Where no report function is set, the queue is
    // still filled.
    if (TFShareForm::LabelReport)
        TFShareForm::LabelReport(&m_form, r, queue);
    else
        queue();
}

// ---- 13: profit ----

TShareProfitPage::TShareProfitPage(TFShareForm& form) : TSharePage(form, "TB_SodVaZian")
{
    auto* lay = new QVBoxLayout(this);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    // Makes the result boxes alike: read-only, so they can be selected and copied but not changed,
    // and left to right for figures.
    auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setLayoutDirection(Qt::LeftToRight);
        return e;
    };
    F_Profit = box("F_Profit");
    Profit = box("Profit");
    F_Mandeh = box("F_Mandeh");
    last_Tashkhis = box("last_Tashkhis");
    // Overrides the helper's direction, so this box reads right to left beside the balance.
    last_Tashkhis->setLayoutDirection(Qt::RightToLeft);
    Lbl_FProfit = label(this, "Lbl_FProfit", QStringLiteral("سود ناخالص:"));
    Lbl_Profit = label(this, "Lbl_Profit", QStringLiteral("سود خالص:"));
    form_->addRow(Lbl_FProfit, F_Profit);
    form_->addRow(Lbl_Profit, Profit);
    auto* balance = new QHBoxLayout;
    balance->addWidget(F_Mandeh);
    balance->addWidget(last_Tashkhis);
    form_->addRow(QStringLiteral("مانده نهايي با احتساب اين فاکتور:"), balance);
    Btn_BackProfit = MakeButton(this, "Btn_BackProfit", QStringLiteral("بازگشت"));
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_BackProfit));
    // The page just shows figures, so its one button closes with mrCancel and gives the caller
    // nothing to act on.
    connect(Btn_BackProfit, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

// ---- 16: receipt print options ----

TShareResidPage::TShareResidPage(TFShareForm& form) : TSharePage(form, "Tb_ResidPrintFactor")
{
    auto* lay = new QVBoxLayout(this);
    Ch_RChapHeader = new QCheckBox(T::RChapHeader, this);
    Ch_RChapHeader->setObjectName(QStringLiteral("Ch_RChapHeader"));
    Ch_RChapHeader->setChecked(true);
    Ch_RChapRaas = new QCheckBox(T::RChapRaas, this);
    Ch_RChapRaas->setObjectName(QStringLiteral("Ch_RChapRaas"));
    Ch_RChapRaas->setChecked(true);
    lay->addWidget(Ch_RChapHeader);
    lay->addWidget(Ch_RChapRaas);
    Btn_ResidPrint = MakeButton(this, "Btn_ResidPrint", QStringLiteral("صدور و چاپ"));
    Btn_CancelResid = MakeButton(this, "Btn_CancelResid", T::Cancel);
    lay->addStretch();
    lay->addLayout(buttonRow(Btn_ResidPrint, Btn_CancelResid));
    // Nothing is checked here, as any combination of the two ticks is valid.
    connect(Btn_ResidPrint, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    connect(Btn_CancelResid, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

// ---- 18: voucher description ----

TShareSanadDescPage::TShareSanadDescPage(TFShareForm& form) : TSharePage(form, "Tb_SanadDesc")
{
    auto* lay = new QVBoxLayout(this);
    auto* form_ = new QFormLayout;
    lay->addLayout(form_);
    cxTextEdit5 = MakeTextBox(this, "cxTextEdit5", 100);
    CxSanadDesc = new QPlainTextEdit(this);
    CxSanadDesc->setObjectName(QStringLiteral("CxSanadDesc"));
    form_->addRow(QStringLiteral("تنظیم کننده سند :"), cxTextEdit5);
    form_->addRow(QStringLiteral("توضیحات سند :"), CxSanadDesc);
    Btn_OkSanadDesc = MakeButton(this, "Btn_OkSanadDesc", T::Confirm);
    lay->addLayout(buttonRow(Btn_OkSanadDesc));
    onEnter(cxTextEdit5, [this] { CxSanadDesc->setFocus(); });
    // The page has no cancel button of its own, and both fields may be left empty.
    connect(Btn_OkSanadDesc, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
}

void TShareSanadDescPage::prepare()
{
    cxTextEdit5->setFocus();
}

// ---- 22: invoices of a person ----

TShareSearchFactorPage::TShareSearchFactorPage(TFShareForm& form)
    : TSharePage(form, "Tb_SearchFactor")
{
    namespace S = SearchFactorTexts;
    auto* lay = new QVBoxLayout(this);
    auto* party = new QHBoxLayout;
    BE_GCode = new QLineEdit(this);
    BE_GCode->setObjectName(QStringLiteral("BE_GCode"));
    // Read-only, so the code cannot be typed: SelectPerson() fills it, and the invoice search
    // relies on it.
    BE_GCode->setReadOnly(true);
    BE_GCode->setToolTip(QStringLiteral("F2"));
    BE_GCode->setLayoutDirection(Qt::LeftToRight);
    BE_GCodeButton =
        MakeButton(this, "BE_GCodeButton", QStringLiteral("+"), {}, QStringLiteral("F2"));
    Cx_GName = MakeTextBox(this, "Cx_GName", 150);
    Cx_GName->setEnabled(false);
    party->addWidget(label(this, nullptr, S::PartyLabel));
    party->addWidget(BE_GCode);
    party->addWidget(BE_GCodeButton);
    party->addWidget(Cx_GName, 1);
    lay->addLayout(party);
    // RefreshInvoiceSearch() fills the columns by position and currentInvoice() reads column 3, so
    // the header order and those indexes have to change together.
    View1 = new QTableWidget(0, 4, this);
    View1->setObjectName(QStringLiteral("View1"));
    View1->setHorizontalHeaderLabels({S::SumPrice, S::SumTakhfif, S::Date, S::NuFactor});
    View1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View1->setSelectionBehavior(QAbstractItemView::SelectRows);
    View1->setSelectionMode(QAbstractItemView::SingleSelection);
    View1->verticalHeader()->hide();
    View1->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(View1, 1);
    auto* footer = new QHBoxLayout;
    Lbl_SumPrice = label(this, "Lbl_SumPrice");
    Lbl_SumTakhfif = label(this, "Lbl_SumTakhfif");
    footer->addWidget(Lbl_SumPrice);
    footer->addWidget(Lbl_SumTakhfif);
    footer->addStretch();
    lay->addLayout(footer);
    Btn_OkSearchFactor = MakeButton(this, "Btn_OkSearchFactor", T::Confirm);
    Btn_CancelSearchFactor = MakeButton(this, "Btn_CancelSearchFactor", T::Cancel);
    lay->addLayout(buttonRow(Btn_OkSearchFactor, Btn_CancelSearchFactor));
    connect(BE_GCodeButton, &QPushButton::clicked, this, &TShareSearchFactorPage::SelectPerson);
    // Enter, a double click and the confirm button all close with mrOk without looking at the
    // selection. currentInvoice() returns no value when there is no current row.
    onEnter(View1, [this] { closeWith(mrOk); });
    connect(View1, &QTableWidget::cellDoubleClicked, this, [this] { closeWith(mrOk); });
    connect(Btn_OkSearchFactor, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    connect(Btn_CancelSearchFactor, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TShareSearchFactorPage::prepare()
{
    BE_GCode->setFocus();
}

bool TShareSearchFactorPage::key(QKeyEvent* k)
{
    // While the focus is in the code box, F2 without Ctrl or the plus of the number pad opens the
    // person choice. The plus of the main keyboard is not taken.
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (m_form.focusWidget() != BE_GCode ||
        !((!ctrl && k->key() == Qt::Key_F2) ||
          (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier))))
        return false;
    SelectPerson();
    return true;
}

void TShareSearchFactorPage::SelectPerson()
{
    // Sales are made to debtors, purchases from creditors; a return goes back to the party
    // of the invoice it returns.
    QString demand;
    switch (m_form.PFKind) {
    case ParentFormKind::FFo:
    case ParentFormKind::FBFo:
        demand = Opt.Acc_Bedeh;
        break;
    case ParentFormKind::FKh:
    case ParentFormKind::FBKh:
        demand = Opt.Acc_Bestan;
        break;
    }
    // When no picker is installed the result is the same as picking nobody, and the code and name
    // are cleared.
    const std::optional<TSelectedTH> picked =
        TFShareForm::PersonPicker ? TFShareForm::PersonPicker(&m_form, conn(), demand)
                                  : std::nullopt;
    if (!picked) {
        BE_GCode->clear();
        Cx_GName->clear();
    } else if (picked->TH_SelectedKind >= 1 && picked->TH_SelectedKind <= 4) {
        BE_GCode->setText(picked->TH_Dem_AccCode);
        Cx_GName->setText(picked->TH_Name);
        // The search reads the code from BE_GCode, so that box has to be filled first.
        RefreshInvoiceSearch();
    } else {
        ShowInfoMessage(SearchFactorTexts::NoPersons);
        BE_GCode->clear();
        Cx_GName->clear();
    }
    View1->setFocus();
}

void TShareSearchFactorPage::RefreshInvoiceSearch()
{
    using namespace database;
    int kind = RF_Sale;
    switch (m_form.PFKind) {
    case ParentFormKind::FFo:
        kind = RF_Sale;
        break;
    case ParentFormKind::FKh:
        kind = RF_Purchase;
        break;
    case ParentFormKind::FBKh:
        kind = RF_PurchaseReturn;
        break;
    case ParentFormKind::FBFo:
        kind = RF_SalesReturn;
        break;
    }
    // The party comes from the code box, and the kind follows the window that opened the form: a
    // sale or purchase, or the return of either.
    QList<RepFactorRow> rows = usp_RepFactor(conn(), kind, {}, {}, BE_GCode->text());
    if (m_form.PFKind == ParentFormKind::FFo)
        rows.removeIf([](const RepFactorRow& r) { return r.kind != RepFactorKindText::Wholesale; });
    // Kept in the query's order, which differs from the table's, so a table row number is not an
    // index into this list.
    m_invoices = rows;

    View1->setUpdatesEnabled(false);
    // Dropping all rows first also drops the former cells and the current row, so an empty result
    // leaves nothing selected.
    View1->setRowCount(0);
    // Shown by number, highest first; the current row is the last invoice of the list.
    QList<int> order(rows.size());
    // Positions are sorted, not the invoices, so that the last invoice of the query can still be
    // recognised. Numbers 12, 15, 13 give the order 1, 2, 0; the last one, 13, has position 2 and
    // becomes current in table row 1. Equal numbers keep the query's order.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rows[a].NuFactor > rows[b].NuFactor; });
    Currency sumPrice, sumTakhfif;
    View1->setRowCount(int(rows.size()));
    int current = -1;
    for (int r = 0; r < order.size(); ++r) {
        const RepFactorRow& row = rows[order[r]];
        View1->setItem(r, 0, cell(MoneyText(row.SumPrice)));
        View1->setItem(r, 1, cell(MoneyText(row.SumTakhfif)));
        View1->setItem(r, 2, cell(row.ShDate));
        // The number is also stored as raw data, so currentInvoice() does not have to parse the
        // text.
        View1->setItem(r, 3, cell(QString::number(row.NuFactor), row.NuFactor));
        sumPrice += row.SumPrice;
        sumTakhfif += row.SumTakhfif;
        if (order[r] == rows.size() - 1)
            current = r;
    }
    Lbl_SumPrice->setText(MoneyTextRial(sumPrice));
    Lbl_SumTakhfif->setText(MoneyTextRial(sumTakhfif));
    // With no invoices `current` stays -1, the sums show zero and no cell is selected.
    if (current >= 0)
        View1->setCurrentCell(current, 3);
    View1->setUpdatesEnabled(true);
}

std::optional<qint64> TShareSearchFactorPage::currentInvoice() const
{
    const int r = View1->currentRow();
    // The item test covers a row whose number cell has not been set; in that case, or with no
    // current row, the result is empty rather than 0.
    if (r < 0 || r >= View1->rowCount() || !View1->item(r, 3))
        return std::nullopt;
    return View1->item(r, 3)->data(Qt::UserRole).toLongLong();
}

} // namespace tavrik::app
