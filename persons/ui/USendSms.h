#pragma once

// TFSendSms: a text message typed by hand, to one mobile number (F2) or to the numbers of a
// list, one a line (F3), through the configured gateway. One message goes out on a worker:
// the window says the sending started and then what the worker's closing step found (sent and
// recorded, no credit, refused); a batch keeps the window as it is until the gateway answered.
// Persian and Arabic-Indic digits are read in the numbers.

#include "persons/sms/SmsMessaging.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrik::persons::ui {

class TFSendSms : public QDialog
{
    Q_OBJECT
public:
    // `sender` the process's sender, or one of the caller's (tests).
    TFSendSms(QWidget* owner, sms::SmsSender* sender);

    QLineEdit* Ed_Mobile = nullptr;
    QPlainTextEdit* Memo_Text = nullptr;
    QPlainTextEdit* Memo_Numbers = nullptr;
    QLabel* Lbl_Status = nullptr;
    QPushButton* Btn_Send = nullptr;
    QPushButton* Btn_SendMany = nullptr;
    QPushButton* Btn_Close = nullptr;

    // F2 and F3; each answers whether a send was started (F2) or went through (F3).
    bool SendOne();
    bool SendMany();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void finished(const sms::SingleOutcome& o);
    void status(const QString& text);
    QPointer<sms::SmsSender> m_sender;
};

namespace SendSmsTexts {
inline const QString NoText = QStringLiteral("متن پيامک را وارد نماييد");
inline const QString NoNumbers = QStringLiteral("شماره هاي همراه را وارد نماييد");
} // namespace SendSmsTexts

} // namespace tavrik::persons::ui
