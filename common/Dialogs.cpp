/*
 * Turns calls for message, input and save-file boxes into request structures and hands them to the
 * one installed service. The input routines go through ask() and check the answer themselves, so a
 * service returns what the edit held without validating it. A refused date, amount or number then
 * opens an information box through the same service, which must therefore be ready to show a
 * message straight after an input box.
 */
#include "common/Dialogs.h"

#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "common/TextRoutines.h"

#include <atomic>
#include <cstdio>

namespace tavrik {

namespace {

// Only the pointer is atomic. The service is not owned, so whoever installs it must keep it alive
// until it is replaced and no call is still using it.
std::atomic<DialogService*> g_service{nullptr};

const char* typeName(MsgDlgType t)
{
    switch (t) {
    case mtWarning:
        return "warning";
    case mtError:
        return "error";
    case mtInformation:
        return "information";
    case mtConfirmation:
        return "confirmation";
    case mtCustom:
        return "custom";
    }
    // Reached only by a value outside the enum.
    return "message";
}

// No service: the text goes to stderr so that nothing is lost, and the box counts as closed
// without an answer.
int unattendedMessage(const MessageRequest& r)
{
    std::fprintf(stderr, "tavrik: %s box (no dialog service, answered Cancel): %s\n",
                 typeName(r.type), r.msg.toUtf8().constData());
    return mrCancel;
}

// The default answer has accepted false, so the input routines return false and leave the caller's
// value alone.
InputAnswer unattendedInput(const InputRequest& r)
{
    std::fprintf(stderr, "tavrik: input box (no dialog service, answered back): %s\n",
                 r.prompt.toUtf8().constData());
    return {};
}

InputAnswer ask(const InputRequest& r)
{
    // Loaded once, so the null test and the call use the same pointer even if the service is
    // replaced in between.
    DialogService* s = g_service.load();
    return s ? s->showInput(r) : unattendedInput(r);
}

} // namespace

DialogService* setDialogService(DialogService* service)
{
    return g_service.exchange(service);
}

DialogService* dialogService()
{
    return g_service.load();
}

QString AskSaveFileName(const QString& ProposedName, const QString& Filter)
{
    DialogService* s = g_service.load();
    QString file = s ? s->askSaveFile({ProposedName, Filter}) : QString();
    if (file.isEmpty())
        return {};
    // "Text files (*.txt)": a name typed without an extension gets the filter's.
    const qsizetype star = Filter.indexOf(QLatin1String("*."));
    // For "Text files (*.txt)" star is 12 and close is 17, so four characters from 13 give ".txt".
    // A filter without "*." or without a closing bracket gives an empty suffix, and the name stays
    // as typed.
    const qsizetype close = star < 0 ? -1 : Filter.indexOf(u')', star);
    const QString suffix = close > star + 2 ? Filter.mid(star + 1, close - star - 1) : QString();
    // Only the part after the last slash is searched for a dot: "/data/v1.2/report" still gets the
    // extension. Without a slash the index is -1 and the whole name is searched.
    const qsizetype slash = file.lastIndexOf(u'/');
    if (!suffix.isEmpty() && !file.mid(slash + 1).contains(u'.'))
        file += suffix;
    return file;
}

int ShowMessageDialog(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
                      bool RightToLeft, bool Beep, const QString& Caption)
{
    const MessageRequest r{Msg, DlgType, Buttons, RightToLeft, Beep, Caption};
    DialogService* s = g_service.load();
    const int result = s ? s->showMessage(r) : unattendedMessage(r);
    return result == 4 ? mrNone : result; // Retry closes with nothing
}

void ShowInfoMessage(const QString& Msg, const QString& Caption)
{
    ShowMessageDialog(Msg, mtInformation, mbClose, HasNonLatinText(Msg), true, Caption);
}

int ShowQuestionMessage(const QString& Msg, MsgDlgType DlgType, MsgDlgButtons Buttons,
                        const QString& Caption)
{
    return ShowMessageDialog(Msg, DlgType, Buttons, HasNonLatinText(Msg), true, Caption);
}

namespace {
// Fills the fields common to the four kinds; each caller adds its own default.
InputRequest inputRequest(InputKind kind, const DialogFont& font, const QString& caption,
                          const QString& prompt)
{
    InputRequest r;
    r.kind = kind;
    r.font = font;
    r.caption = caption;
    r.prompt = prompt;
    return r;
}
} // namespace

// Accepted text is not checked, so an empty one also answers true.
bool InputTextBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                  const QString& Default, QString& Value)
{
    InputRequest r = inputRequest(InputKind::Text, Font, Caption, Prompt);
    r.defaultText = Default;
    const InputAnswer a = ask(r);
    if (!a.accepted)
        return false;
    Value = a.text;
    return true;
}

bool InputDateBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                  QString& Value)
{
    InputRequest r = inputRequest(InputKind::Date, Font, Caption, Prompt);
    // Taken from Clock, so a time fixed there also decides the prefilled date.
    r.defaultText = DateTimeToSolarText(Clock::today());
    const InputAnswer a = ask(r);
    if (!a.accepted)
        return false;
    if (IsValidSolarDateText(a.text)) {
        Value = a.text;
        return true;
    }
    ShowInfoMessage(DialogTexts::InvalidDate);
    Value.clear();
    return false;
}

bool InputCurrencyBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                      Currency Default, Currency Minimum, Currency Maximum, Currency& Value)
{
    InputRequest r = inputRequest(InputKind::Currency, Font, Caption, Prompt);
    r.defaultAmount = Default;
    const InputAnswer a = ask(r);
    if (!a.accepted)
        return false;
    // A zero Maximum means no upper bound: with Minimum 1000 and Maximum 0, an amount of 5000
    // passes and 999 is refused.
    if (a.amount >= Minimum && (Maximum.isZero() || a.amount <= Maximum)) {
        Value = a.amount;
        return true;
    }
    // The caller's earlier value is lost here, unlike when the user goes back. Test the returned
    // bool and not the -1, which is itself a legal amount when Minimum is negative enough.
    Value = Currency::fromRials(-1);
    ShowInfoMessage(DialogTexts::OutOfRange);
    return false;
}

bool InputNumberBox(const DialogFont& Font, const QString& Caption, const QString& Prompt,
                    double Default, int Decimals, double Minimum, double Maximum, double& Value)
{
    InputRequest r = inputRequest(InputKind::Number, Font, Caption, Prompt);
    r.defaultNumber = Default;
    r.decimals = Decimals;
    const InputAnswer a = ask(r);
    if (!a.accepted)
        return false;
    // Zero is an ordinary bound here, unlike in InputCurrencyBox: Minimum 0 with Maximum 0 accepts
    // only 0. A NaN fails both comparisons and is refused.
    if (a.number >= Minimum && a.number <= Maximum) {
        Value = a.number;
        return true;
    }
    Value = -1;
    ShowInfoMessage(DialogTexts::OutOfRange);
    return false;
}

} // namespace tavrik
