/*
 * Builds a right-to-left dialog and turns what is typed into calls on an SmsSender. Buttons and
 * function keys enter through the same two send methods, which check the numbers first and the
 * trimmed text second, so refused input never reaches the sender. A single send reports only that
 * it started, and its outcome comes back later through singleFinished; a batch takes its outcome
 * from the call's return value. Status lines go to both the label and the log.
 */
#include "persons/ui/USendSms.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcSendSms, "tavrik.persons.sms.window")

namespace tavrik::persons::ui {

using namespace tavrik::persons::sms;

TFSendSms::TFSendSms(QWidget* owner, SmsSender* sender) : QDialog(owner), m_sender(sender)
{
    setObjectName(QStringLiteral("FSendSms"));
    setWindowTitle(QStringLiteral("ارسال پيامک"));
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    Ed_Mobile = new QLineEdit(this);
    Ed_Mobile->setObjectName(QStringLiteral("Ed_Mobile"));
    // Numbers read left to right, so this field and the list below opt out of the dialog's
    // right-to-left layout.
    Ed_Mobile->setLayoutDirection(Qt::LeftToRight);
    Ed_Mobile->setMaxLength(20);
    form->addRow(QStringLiteral("شماره همراه :"), Ed_Mobile);
    Memo_Text = new QPlainTextEdit(this);
    Memo_Text->setObjectName(QStringLiteral("Memo_Text"));
    // Without this, Tab would be typed into the text and the tab order set below would stop here.
    Memo_Text->setTabChangesFocus(true);
    form->addRow(QStringLiteral("متن پيامک :"), Memo_Text);
    Memo_Numbers = new QPlainTextEdit(this);
    Memo_Numbers->setObjectName(QStringLiteral("Memo_Numbers"));
    Memo_Numbers->setLayoutDirection(Qt::LeftToRight);
    Memo_Numbers->setTabChangesFocus(true);
    form->addRow(QStringLiteral("ارسال گروهي (هر سطر يک شماره) :"), Memo_Numbers);
    v->addLayout(form, 1);
    Lbl_Status = new QLabel(this);
    Lbl_Status->setObjectName(QStringLiteral("Lbl_Status"));
    Lbl_Status->setWordWrap(true);
    v->addWidget(Lbl_Status);
    auto* buttons = new QHBoxLayout();
    Btn_Send =
        tavrik::ui::MakeButton(this, "Btn_Send", QStringLiteral("ارسال"), QStringLiteral("F2"));
    Btn_SendMany = tavrik::ui::MakeButton(this, "Btn_SendMany", QStringLiteral("ارسال گروهي"),
                                          QStringLiteral("F3"));
    Btn_Close =
        tavrik::ui::MakeButton(this, "Btn_Close", QStringLiteral("خروج"), QStringLiteral("Esc"));
    buttons->addWidget(Btn_Send);
    buttons->addWidget(Btn_SendMany);
    buttons->addWidget(Btn_Close);
    buttons->addStretch();
    v->addLayout(buttons);
    setTabOrder(Ed_Mobile, Memo_Text);
    setTabOrder(Memo_Text, Memo_Numbers);
    setTabOrder(Memo_Numbers, Btn_Send);
    resize(560, 420);

    // The lambdas drop the bool results; the user learns the outcome from the message box or the
    // status line.
    connect(Btn_Send, &QPushButton::clicked, this, [this] { SendOne(); });
    connect(Btn_SendMany, &QPushButton::clicked, this, [this] { SendMany(); });
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    // A null sender still gives a usable window: both send methods test for it and report NotSent.
    if (m_sender)
        connect(m_sender, &SmsSender::singleFinished, this, &TFSendSms::finished);
    Ed_Mobile->setFocus();
}

void TFSendSms::status(const QString& text)
{
    Lbl_Status->setText(text);
    qCInfo(lcSendSms).noquote() << "status:" << text;
}

bool TFSendSms::SendOne()
{
    // The check and the send use the normalised number, while the field keeps what was typed.
    const QString number = NormaliseMobile(Ed_Mobile->text());
    if (!IsValidMobileNumber(number)) {
        ShowInfoMessage(SmsTexts::WrongNumber);
        Ed_Mobile->setFocus();
        return false;
    }
    // Trimming makes a text of only spaces or blank lines count as empty.
    const QString text = Memo_Text->toPlainText().trimmed();
    if (text.isEmpty()) {
        ShowInfoMessage(SendSmsTexts::NoText);
        Memo_Text->setFocus();
        return false;
    }
    // m_sender is a QPointer, so it reads as null once the sender is destroyed, even while this
    // window is open.
    if (!m_sender || !m_sender->SendSingleSmS(number, text)) {
        status(SmsTexts::NotSent);
        return false;
    }
    status(SmsTexts::Started);
    return true;
}

// The outcome is not matched against the number sent last, so the number in the status line tells
// which message it belongs to.
void TFSendSms::finished(const SingleOutcome& o)
{
    if (o.kind == SingleOutcome::Sent && o.recorded) {
        status(SmsTexts::Sent + QStringLiteral(" (") + o.number + QStringLiteral(")"));
        qCInfo(lcSendSms).noquote() << "sent and recorded id" << o.id;
    } else {
        status(SmsTexts::NotSent + QStringLiteral(" (") + o.number + QStringLiteral(")"));
    }
}

// The whole list is checked before anything is sent: one wrong number refuses the batch and is
// shown in the message. Repeated numbers are kept.
bool TFSendSms::SendMany()
{
    QStringList numbers;
    for (const QString& line : Memo_Numbers->toPlainText().split(u'\n', Qt::SkipEmptyParts)) {
        const QString n = NormaliseMobile(line);
        // A line that normalises to nothing is skipped, not reported as a wrong number.
        if (n.isEmpty())
            continue;
        if (!IsValidMobileNumber(n)) {
            ShowInfoMessage(SmsTexts::WrongNumber + QStringLiteral("\r") + n);
            Memo_Numbers->setFocus();
            return false;
        }
        numbers << n;
    }
    if (numbers.isEmpty()) {
        ShowInfoMessage(SendSmsTexts::NoNumbers);
        Memo_Numbers->setFocus();
        return false;
    }
    const QString text = Memo_Text->toPlainText().trimmed();
    if (text.isEmpty()) {
        ShowInfoMessage(SendSmsTexts::NoText);
        Memo_Text->setFocus();
        return false;
    }
    // The sender takes one text per number, so three numbers need three copies of the same text.
    QStringList texts;
    for (int i = 0; i < numbers.size(); ++i)
        texts << text;
    status(SmsTexts::Started);
    const bool ok = m_sender && m_sender->SendSmsToMany(numbers, texts);
    // The count is that of the numbers handed over: a batch of 3 that succeeds ends its status
    // with " (3)".
    status(ok ? SmsTexts::Sent + QStringLiteral(" (%1)").arg(numbers.size()) : SmsTexts::NotSent);
    return ok;
}

void TFSendSms::keyPressEvent(QKeyEvent* e)
{
    // Only Ctrl and Alt are excluded, because Enter on the keypad carries a keypad modifier and
    // must still count as plain.
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (e->key() == Qt::Key_F2 && plain) {
        SendOne();
        return;
    }
    if (e->key() == Qt::Key_F3 && plain) {
        SendMany();
        return;
    }
    // QLineEdit passes Enter on to the dialog, where QDialog could click a default button; here it
    // moves on to the text.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain &&
        Ed_Mobile->hasFocus()) {
        Memo_Text->setFocus();
        return;
    }
    // Other keys keep their QDialog meaning, such as Esc, which rejects the dialog.
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::persons::ui
