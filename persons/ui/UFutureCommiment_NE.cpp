/*
 * Builds the dialog in which one commitment is entered or corrected, and hands the result back as
 * a CommitmentFields value without saving it. Fill loads the boxes, the caller runs the dialog,
 * and fields() reads the boxes back after acceptance. Confirming, by button, by Ctrl+S or Ctrl+P,
 * or by Enter in the description, goes through dxButton2Click, which accepts when
 * CheckCommitmentInput passes. An event filter on the input widgets turns Enter into a walk from
 * box to box. The year's connection is used for the list of kinds and for the party picker.
 */
#include "persons/ui/UFutureCommiment_NE.h"

#include "accounting/ui/USelectTarafHesab.h"
#include "app/ui/UShareForm.h"

#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/widgets/MaskedDateEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace tavrik::persons::ui {

using tavrik::ui::MakeButton;
using tavrik::ui::MakeMoneyBox;
using tavrik::ui::MakeShownBox;
using tavrik::ui::MakeTextBox;

// The connection is kept by reference, so it must outlive the dialog.
TFFutureCommiment_NE::TFFutureCommiment_NE(QWidget* owner, db::Connection& year)
    : QDialog(owner), m_year(year)
{
    setObjectName(QStringLiteral("FFutureCommiment_NE"));
    setWindowTitle(CommitmentTexts::EditorCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* f = new QFormLayout(this);
    CX_Date = new tavrik::ui::MaskedDateEdit(this);
    CX_Date->setObjectName(QStringLiteral("CX_Date"));
    f->addRow(QStringLiteral("تاريخ ثبت :"), CX_Date);
    BE_GCode = MakeTextBox(this, "BE_GCode", 20);
    BE_GCode->setReadOnly(true);
    f->addRow(QStringLiteral("کد طرف حساب :"), BE_GCode);
    Cx_GName = MakeTextBox(this, "Cx_GName", 150);
    f->addRow(QStringLiteral("نام طرف حساب :"), Cx_GName);
    auto* side = new QHBoxLayout;
    Rz_TU = new QRadioButton(QStringLiteral("تعهد شخص به ما"), this);
    Rz_TU->setObjectName(QStringLiteral("Rz_TU"));
    RZ_TO = new QRadioButton(QStringLiteral("تعهد ما به شخص"), this);
    RZ_TO->setObjectName(QStringLiteral("RZ_TO"));
    Rz_TU->setChecked(true);
    side->addWidget(Rz_TU);
    side->addWidget(RZ_TO);
    f->addRow(QStringLiteral(" ماهييت تعهد "), side);
    Cx_RunDate = new tavrik::ui::MaskedDateEdit(this);
    Cx_RunDate->setObjectName(QStringLiteral("Cx_RunDate"));
    f->addRow(QStringLiteral("تاريخ اجرا :"), Cx_RunDate);
    L_Kind = new QComboBox(this);
    L_Kind->setObjectName(QStringLiteral("L_Kind"));
    // Index 0 carries an invalid QVariant and means "no kind": fields() leaves kindId unset for
    // it, and Fill falls back to it.
    L_Kind->addItem(QString(), QVariant());
    try {
        for (const auto& [id, note] : CommitmentKinds(year))
            L_Kind->addItem(note, qlonglong(id));
    } catch (const db::DbError& e) {
        // A failed read is logged and the dialog still opens, with the blank kind as the single
        // choice.
        app::LogFormError(objectName(), e);
    }
    f->addRow(QStringLiteral("نوع تعهد :"), L_Kind);
    Cx_Price = MakeMoneyBox(this, "Cx_Price");
    Cx_Price->setText(QStringLiteral("0"));
    f->addRow(QStringLiteral("مبلغ تعهد :"), Cx_Price);
    Cx_Desc = new QPlainTextEdit(this);
    Cx_Desc->setObjectName(QStringLiteral("Cx_Desc"));
    Cx_Desc->setMaximumHeight(70);
    f->addRow(QStringLiteral("شــــرح :"), Cx_Desc);
    auto* buttons = new QHBoxLayout;
    dxButton2 = MakeButton(this, "dxButton2", QStringLiteral("تاييد"), QStringLiteral("Ctrl+S"));
    dxButton1 = MakeButton(this, "dxButton1", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    connect(dxButton2, &QPushButton::clicked, this, [this] { dxButton2Click(); });
    connect(dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(dxButton2);
    buttons->addWidget(dxButton1);
    f->addRow(buttons);
    // Enter and the Ctrl shortcuts work in a box through eventFilter, so a new input box must be
    // added here and to the chain there.
    for (QWidget* w : {static_cast<QWidget*>(CX_Date), static_cast<QWidget*>(BE_GCode),
                       static_cast<QWidget*>(Cx_GName), static_cast<QWidget*>(Rz_TU),
                       static_cast<QWidget*>(RZ_TO), static_cast<QWidget*>(Cx_RunDate),
                       static_cast<QWidget*>(L_Kind), static_cast<QWidget*>(Cx_Price),
                       static_cast<QWidget*>(Cx_Desc)})
        w->installEventFilter(this);
    CX_Date->setText(DateTimeToSolarText(QDate::currentDate()));
    // Just the first two digits of the year are preset. The rest must be typed before the date
    // check passes.
    Cx_RunDate->setText(QStringLiteral("14  /  /  "));
    CX_Date->setFocus();
}

// For a new commitment this sets the registration date, the party and the side. The other boxes
// keep what the constructor gave them, so it expects a freshly built dialog.
void TFFutureCommiment_NE::Fill(const CommitmentFields& f, bool edit)
{
    // A correction keeps the stored registration date unless it is typed again.
    CX_Date->setText(edit && IsValidSolarDateText(f.FC_RagDate)
                         ? f.FC_RagDate
                         : DateTimeToSolarText(QDate::currentDate()));
    BE_GCode->setText(f.FC_GCode);
    Cx_GName->setText(f.FC_GName);
    // The party is fixed once it is filled in. The disabled code box also makes the picker return
    // at once and lets Enter in CX_Date skip to the side.
    BE_GCode->setEnabled(false);
    Cx_GName->setEnabled(false);
    (f.personToUs ? Rz_TU : RZ_TO)->setChecked(true);
    if (edit) {
        Cx_RunDate->setText(f.runDate);
        // Shown as a whole number: 1250.5 becomes 1251, and fields() later reads that text back.
        Cx_Price->setText(f.price.rounded(0, Rounding::HalfAwayFromZero).toFixed(0));
        Cx_Desc->setPlainText(f.desc);
        // findData gives -1 for a kind that is not in the list, for instance after the list failed
        // to load. The max below turns that into the blank entry at index 0.
        const int k = f.kindId ? L_Kind->findData(qlonglong(*f.kindId)) : 0;
        L_Kind->setCurrentIndex(std::max(0, k));
    }
}

// Reads the boxes as they stand and checks nothing, so the dates and the name are known to be
// filled in only after CheckCommitmentInput has passed.
CommitmentFields TFFutureCommiment_NE::fields() const
{
    CommitmentFields f;
    f.FC_RagDate = CX_Date->text().trimmed();
    f.FC_GCode = BE_GCode->text().trimmed();
    f.FC_GName = Cx_GName->text().trimmed();
    f.personToUs = Rz_TU->isChecked();
    const QVariant k = L_Kind->currentData();
    if (k.isValid() && !k.isNull())
        f.kindId = k.toLongLong();
    f.desc = Cx_Desc->toPlainText();
    f.runDate = Cx_RunDate->text().trimmed();
    // A text that yields no amount becomes a default Currency instead of an error.
    f.price = Cx_Price->currency().value_or(Currency());
    return f;
}

// Stops at the first failure, in the order registration date, name, run date. The code, kind,
// amount and description are not checked, so a commitment with a blank kind passes.
bool TFFutureCommiment_NE::CheckCommitmentInput()
{
    if (!IsValidSolarDateText(CX_Date->text().trimmed())) {
        ShowInfoMessage(CommitmentTexts::BadDate);
        CX_Date->setFocus();
        return false;
    }
    if (Cx_GName->text().trimmed().isEmpty()) {
        ShowInfoMessage(CommitmentTexts::NoName);
        Cx_GName->setFocus();
        return false;
    }
    if (!IsValidSolarDateText(Cx_RunDate->text().trimmed())) {
        ShowInfoMessage(CommitmentTexts::BadDate);
        Cx_RunDate->setFocus();
        return false;
    }
    return true;
}

void TFFutureCommiment_NE::dxButton2Click()
{
    if (CheckCommitmentInput())
        accept();
}

void TFFutureCommiment_NE::keyPressEvent(QKeyEvent* e)
{
    // Covers the shortcuts while the focus is on a widget without the filter, such as a button.
    // For the input boxes eventFilter has already handled them.
    if ((e->modifiers() & Qt::ControlModifier) &&
        (e->key() == Qt::Key_S || e->key() == Qt::Key_P)) {
        dxButton2Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFFutureCommiment_NE::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (watched == CX_Date || watched == Cx_RunDate)) {
        auto* d = static_cast<QLineEdit*>(watched);
        const bool run = watched == Cx_RunDate;
        // The zero timer lets the line edit finish its own focus handling first, which could
        // otherwise replace this selection. In "14  /  /  " a start of 2 selects everything after
        // the "14", and a start of 5 selects month and day. Lengths past the end are cut to the
        // text. With d as context, the call is dropped if the box is destroyed.
        QTimer::singleShot(0, d,
                           [d, run] { run ? d->setSelection(2, 10) : d->setSelection(5, 8); });
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->modifiers() & Qt::ControlModifier) &&
        (k->key() == Qt::Key_S || k->key() == Qt::Key_P)) {
        dxButton2Click();
        return true;
    }
    if (watched == BE_GCode && k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
        BE_GCodePropertiesButtonClick();
        return true;
    }
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    // Enter confirms here instead of starting a new line in the description.
    if (watched == Cx_Desc) {
        dxButton2Click();
        return true;
    }
    // The Enter order of the boxes. The code box is skipped when Fill has disabled it, because a
    // disabled widget cannot take the focus.
    QWidget* next = nullptr;
    if (watched == CX_Date)
        next = BE_GCode->isEnabled() ? static_cast<QWidget*>(BE_GCode) : Rz_TU;
    else if (watched == BE_GCode)
        next = Cx_GName;
    else if (watched == Cx_GName)
        next = Rz_TU;
    else if (watched == Rz_TU || watched == RZ_TO)
        next = Cx_RunDate;
    else if (watched == Cx_RunDate)
        next = L_Kind;
    else if (watched == L_Kind)
        next = Cx_Price;
    else if (watched == Cx_Price)
        next = Cx_Desc;
    if (!next)
        return false;
    // Leaving a date box with a text that is not a date keeps the focus there.
    if ((watched == CX_Date || watched == Cx_RunDate) &&
        !IsValidSolarDateText(static_cast<QLineEdit*>(watched)->text().trimmed())) {
        // This holds back Enter alone. A date box left by mouse or Tab is caught later by
        // CheckCommitmentInput.
        ShowInfoMessage(CommitmentTexts::BadDate);
        return true;
    }
    next->setFocus();
    return true;
}

void TFFutureCommiment_NE::BE_GCodePropertiesButtonClick()
{
    if (!BE_GCode->isEnabled())
        return;
    app::ui::TFSelectTarafHesab picker(this, m_year);
    app::PartyPickerArgs a;
    a.guyKind = 2;
    a.accounts = a.personnel = app::PartyPickerArgs::Tab::Hidden;
    picker.setArgs(a);
    if (picker.exec() != QDialog::Accepted)
        return;
    const app::TTarafHesabValue& th = picker.Selected_TH;
    // Accepting with nothing selected empties both boxes. A kind from SK_GuyCode to Sk_Sahamdaran,
    // both included, fills them, and any other kind leaves them as they were.
    if (th.TH_SelectedKind == app::SK_NonSelected) {
        ShowInfoMessage(app::SearchFactorTexts::NoPersons);
        BE_GCode->clear();
        Cx_GName->clear();
    } else if (th.TH_SelectedKind >= app::SK_GuyCode && th.TH_SelectedKind <= app::Sk_Sahamdaran) {
        BE_GCode->setText(th.TH_Code);
        Cx_GName->setText(th.TH_Name);
    }
}

} // namespace tavrik::persons::ui
