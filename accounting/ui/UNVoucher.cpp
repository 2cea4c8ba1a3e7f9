/*
 * Collects one voucher article in a modal box and leaves the storing to its caller. The caller
 * fills the public fields and boxes, calls prepare() to lock and prefill them, runs exec(), and on
 * acceptance reads the boxes, using amount() and creditSide() for the amount and side.
 * lookUpCode() puts the account's name into Label3, and confirm() treats an empty Label3 as a
 * refused code, so that label is state as well as display. The connection is used for the account
 * lookup.
 */
#include "accounting/ui/UNVoucher.h"

#include "accounting/Voucher.h"
#include "accounting/ui/VoucherTexts.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::accounting::ui {

TFNVoucher::TFNVoucher(QWidget* owner, db::Connection& c) : QDialog(owner), m_c(c)
{
    setObjectName(QStringLiteral("FNVoucher"));
    setWindowTitle(QStringLiteral("آرتيکل سند حسابداري"));
    setLayoutDirection(Qt::RightToLeft);
    auto* form = new QFormLayout;
    SEdit1 = tavrik::ui::MakeTextBox(this, "SEdit1", 20);
    SEdit1->setLayoutDirection(Qt::LeftToRight);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    auto* code = new QHBoxLayout;
    code->addWidget(SEdit1);
    code->addWidget(Label3, 1);
    form->addRow(QStringLiteral("کد حساب :"), code);
    ListBox1 = new QComboBox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems({QStringLiteral("بدهکار"), QStringLiteral("بستانکار")});
    form->addRow(QStringLiteral("ماهيت :"), ListBox1);
    OEdit1 = tavrik::ui::MakeMoneyBox(this, "OEdit1");
    tavrik::ui::ShowAmountAsMoney(OEdit1);
    form->addRow(QStringLiteral("مبلغ :"), OEdit1);
    Edit1 = tavrik::ui::MakeTextBox(this, "Edit1", kArticleNoteLength);
    form->addRow(QStringLiteral("شرح آرتیکل :"), Edit1);
    ExtLookup1 = tavrik::ui::MakeTextBox(this, "ExtLookup1", 5);
    form->addRow(QStringLiteral("مرکز هزينه :"), ExtLookup1);
    Edit2 = new QPlainTextEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setTabChangesFocus(true);
    Edit2->setMaximumHeight(60);
    form->addRow(QStringLiteral("توضیح :"), Edit2);
    auto* ok =
        tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("تأييد"), QStringLiteral("Ctrl+S"));
    auto* cancel =
        tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("بازگشت"), QStringLiteral("Esc"));
    connect(ok, &QPushButton::clicked, this, &TFNVoucher::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    // Enter in these boxes moves to the next control. Edit2 is left out of the list, so Enter
    // there still starts a new line.
    for (QWidget* w : {static_cast<QWidget*>(SEdit1), static_cast<QWidget*>(ListBox1),
                       static_cast<QWidget*>(OEdit1), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(ExtLookup1)})
        w->installEventFilter(this);
    installEventFilter(this);
    resize(520, 300);
}

// Reads what the caller has already put in the boxes: a text set beforehand wins over Last_Note,
// and a code set without a name is looked up here.
void TFNVoucher::prepare()
{
    const bool fixedParts = Ftype == u"Edit" && !Can_Edit_Record;
    // A caller pins the account by disabling SEdit1. Making it read-only as well sends the focus
    // choice at the end to the amount box.
    SEdit1->setReadOnly(fixedParts || !SEdit1->isEnabled());
    ListBox1->setEnabled(!fixedParts);
    OEdit1->setReadOnly(fixedParts);
    if (Edit1->text().isEmpty())
        Edit1->setText(Last_Note);
    if (Label3->text().isEmpty() && !SEdit1->text().trimmed().isEmpty())
        lookUpCode();
    (SEdit1->isReadOnly() ? static_cast<QWidget*>(OEdit1) : SEdit1)->setFocus();
}

// A box without a readable amount counts as zero, and confirm() lets zero pass; it refuses amounts
// below zero.
Currency TFNVoucher::amount() const
{
    return OEdit1->currency().value_or(Currency());
}

bool TFNVoucher::creditSide() const
{
    return ListBox1->currentIndex() == 1;
}

// An unknown code empties Label3. The account's default note goes in only when the article text is
// blank, so typed text is kept.
void TFNVoucher::lookUpCode()
{
    const auto a = ReadPostableAccount(m_c, SEdit1->text().trimmed());
    Label3->setText(a ? a->name : QString());
    if (a && Edit1->text().trimmed().isEmpty())
        Edit1->setText(a->defaultNote);
}

// Looks the code up again because it can be edited after Label3 was filled. The lookup runs before
// the note check, so a default note it brings can satisfy that check.
void TFNVoucher::confirm()
{
    lookUpCode();
    if (Label3->text().isEmpty()) {
        ShowInfoMessage(VoucherTexts::BadCode);
        SEdit1->setFocus();
        return;
    }
    if (amount() < Currency()) {
        ShowInfoMessage(VoucherTexts::Negative);
        OEdit1->setFocus();
        return;
    }
    if (Edit1->text().trimmed().isEmpty()) {
        ShowInfoMessage(VoucherTexts::NoteRequired);
        Edit1->setFocus();
        return;
    }
    accept();
}

bool TFNVoucher::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_S && k->modifiers() == Qt::ControlModifier) {
        confirm();
        return true;
    }
    // Enter that reaches the dialog itself, for instance from a button, keeps Qt's default
    // handling.
    if (o != this && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        if (o == SEdit1)
            lookUpCode();
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::accounting::ui
