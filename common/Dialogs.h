#pragma once

// The program's information box, question box and input boxes. Business code calls these
// routines; what shows them is one replaceable service: the Qt dialogs of common/ui in the
// application (installQtDialogs()), a scripted answerer in tests. Without any service a call
// writes the text to stderr and answers as Cancel (2) / not accepted.

#include "common/Money.h"
#include "common/TextRoutines.h" // HasNonLatinText, IsNumericText, NormalizeIPAddress

#include <QFlags>
#include <QString>
#include <cstdint>

namespace tavrik {

// The dialog type chooses icon, title and sound.
enum MsgDlgType : int
{
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4,
};

// Buttons as a 16-bit set, bit n = button n (mbYes | mbNo is the set value 3).
enum MsgDlgBtn : std::uint16_t
{
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
    mbClose = 1u << 11,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)
constexpr int kMsgDlgButtonCount = 12;

// Results a dialog closes with. Retry and Help close nothing (0).
enum ModalResult : int
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// The font of an input box, as the caller's window has it (empty family: the application's).
struct DialogFont
{
    QString family;
    int pointSize = 0; // 0: the application's
    bool bold = false;
    bool italic = false;
};

// What a message dialog shows.
struct MessageRequest
{
    QString msg;
    MsgDlgType type = mtInformation;
    MsgDlgButtons buttons;
    bool rightToLeft = true;
    bool beep = true;
    QString caption;
};

enum class InputKind
{
    Text,
    Date,
    Currency,
    Number
};

// What an input box shows. Only the fields of its kind matter.
struct InputRequest
{
    InputKind kind = InputKind::Text;
    DialogFont font;
    QString caption;
    QString prompt;
    QString defaultText;      // Text; Date: the prefilled text (today's solar date)
    Currency defaultAmount;   // Currency
    double defaultNumber = 0; // Number
    int decimals = 0;         // Number
};

// What the user did in an input box: accepted (the accept button) or went back, and the value
// the edit held. The routines below check it against bounds and validity afterwards.
struct InputAnswer
{
    bool accepted = false;
    QString text;      // Text, Date
    Currency amount;   // Currency
    double number = 0; // Number
};

// What the save dialog asks: a proposed file name and the one filter of the chosen kind
// ("Text files (*.txt)"), whose extension a name typed without one gets.
struct SaveFileRequest
{
    QString proposedName;
    QString filter;
};

// The one place dialogs are shown.
class DialogService
{
public:
    virtual ~DialogService() = default;
    // Shows a message dialog; answers the result of the button that closed it (2 for Escape).
    virtual int showMessage(const MessageRequest& request) = 0;
    // Shows an input box and answers what the user did.
    virtual InputAnswer showInput(const InputRequest& request) = 0;
    // Shows the save dialog; the chosen file's path, empty when cancelled (and when the service
    // shows none).
    virtual QString askSaveFile(const SaveFileRequest& request)
    {
        (void)request;
        return {};
    }
};

// Installs the service (not owned; nullptr removes it) and answers the previous one.
DialogService* setDialogService(DialogService* service);
DialogService* dialogService();

// Builds, shows and closes one message dialog; answers the result (table of ModalResult).
int ShowMessageDialog(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
                      bool RightToLeft, bool Beep, const QString& Caption = QString());
// Information box: one Close button, sound on, right-to-left unless HasNonLatinText is false.
void ShowInfoMessage(const QString& Msg, const QString& Caption = QString());
// Question box with the given type and buttons; answers 6 Yes, 7 No, 2 Escape, ...
int ShowQuestionMessage(const QString& Msg, MsgDlgType DlgType = mtConfirmation,
                        MsgDlgButtons Buttons = mbYes | mbNo, const QString& Caption = QString());

// The save dialog: the file chosen, with the filter's extension when none was typed; empty when
// cancelled.
QString AskSaveFileName(const QString& ProposedName, const QString& Filter);

// Input boxes ("قبول" accepts, "بازگشت" goes back; back answers false and leaves Value alone).
bool InputTextBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                  const QString& Default, QString& Value);
// Prefilled with today's solar date; an accepted text that is not a valid solar date shows
// "تاريخ وارد شده صحيح نمي باشد.لطفاً تاريخ را به صورت صحيح وارد نماييد", empties Value and
// answers false.
bool InputDateBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                  QString& Value);
// The amount must be at least Minimum and, unless Maximum is 0, at most Maximum; otherwise
// Value := -1, the message "مقدار وارد شده بايد بين کمترين و بيشترين مقدار اعلام شده باشد"
// and false.
bool InputCurrencyBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                      Currency Default, Currency Minimum, Currency Maximum, Currency& Value);
// The number must lie within Minimum..Maximum inclusive (note the order: Decimals, Minimum,
// Maximum); otherwise Value := -1, the same message and false.
bool InputNumberBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                    double Default, int Decimals, double Minimum, double Maximum, double& Value);

// The texts of the boxes.
namespace DialogTexts {
inline const QString InvalidDate =
    QStringLiteral("تاريخ وارد شده صحيح نمي باشد.لطفاً تاريخ را به صورت صحيح وارد نماييد");
inline const QString OutOfRange =
    QStringLiteral("مقدار وارد شده بايد بين کمترين و بيشترين مقدار اعلام شده باشد");
inline const QString Accept = QStringLiteral("قبول");
inline const QString Back = QStringLiteral("بازگشت");
} // namespace DialogTexts

} // namespace tavrik
