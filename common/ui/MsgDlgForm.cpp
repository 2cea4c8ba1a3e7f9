/*
 * Builds a message box by hand from a request and returns the result code of the button pressed.
 * Two tables drive it: kTypes gives title, icon and sound by message type, kButtons gives captions
 * and result by button bit. CreateMessageDialog measures the text, fixes the size and then fills
 * an upper panel with icon and text and a lower strip with buttons; ExecMessageDialog places the
 * box, plays the sound, runs it and deletes it. Each button has the form as its event filter, so
 * Escape and Ctrl+C work whichever button has the focus.
 */
#include "common/ui/MsgDlgForm.h"

#include "platform/win/Beep.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

namespace tavrik::ui {

namespace {

// What a message type brings along; when hasIcon is false the icon value is not used.
struct TypeInfo
{
    QStyle::StandardPixmap icon;
    bool hasIcon;
    const char16_t* ltrTitle;
    const char16_t* rtlTitle;
    win::SystemSound sound;
};

// Indexed by the value of MsgDlgType, so the rows must keep the order of that enum. The last row,
// without title text or icon, also serves values out of range.
const TypeInfo kTypes[5] = {
    {QStyle::SP_MessageBoxWarning, true, u"Warning", u"اخطار", win::SystemSound::Exclamation},
    {QStyle::SP_MessageBoxCritical, true, u"Error", u"اشکال", win::SystemSound::Hand},
    {QStyle::SP_MessageBoxInformation, true, u"Information", u"اطلاع",
     win::SystemSound::Exclamation},
    {QStyle::SP_MessageBoxQuestion, true, u"Confirm", u"تاييد", win::SystemSound::Question},
    {QStyle::SP_MessageBoxInformation, false, u"", u"", win::SystemSound::Default},
};

struct ButtonInfo
{
    const char16_t* ltr;
    const char16_t* rtl;
    int result;
    bool isDefault;
    bool isCancel;
};

// The row number is the bit number of the button in MsgDlgBtn, and also its place in Btns; the
// rows cannot be reordered on their own. A result of mrNone marks a button whose click leaves the
// box open.
const ButtonInfo kButtons[kMsgDlgButtonCount] = {
    {u"&Yes", u"&بله", mrYes, true, false},
    {u"&No", u"&خير", mrNo, false, true},
    {u"OK", u"بازگشت", mrOk, true, false},
    {u"Cancel", u"انصراف", mrCancel, false, true},
    {u"&Abort", u"&خاتمه", mrAbort, false, true},
    {u"&Retry", u"&تلاش مجدد", mrNone, true, false},
    {u"&Ignore", u"&چشم پوشي", mrIgnore, false, true},
    {u"&All", u"&همه", mrAll, false, false},
    {u"N&o to All", u"همگي &خير", mrNoToAll, false, true},
    {u"Yes to &All", u"همگي &بله", mrYesToAll, true, false},
    {u"&Help", u"&کمک", mrNone, false, false},
    {u"&Close", u"&بستن", mrClose, false, false},
};

constexpr int kRetryBit = 5;
// The client width a new message form starts with; the button strip spans it.
constexpr int kStartClientWidth = 184;

const TypeInfo& typeInfo(MsgDlgType t)
{
    const int i = int(t);
    return kTypes[(i >= 0 && i < 5) ? i : 4];
}

// Lines split at CR LF, CR and LF.
QStringList messageLines(const QString& msg)
{
    // CR LF has to come first in the pattern: otherwise "a\r\nb" would split at both characters
    // and yield an empty line between a and b.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return msg.split(breaks);
}

} // namespace

QString MessageDialogTitle(MsgDlgType type, bool rightToLeft, const QString& caption)
{
    const TypeInfo& t = typeInfo(type);
    QString title = QString::fromUtf16(rightToLeft ? t.rtlTitle : t.ltrTitle);
    if (!caption.isEmpty())
        title += QStringLiteral(" (") + caption + QStringLiteral(") ");
    return QStringLiteral(" .:[  ") + title + QStringLiteral("  ]:.");
}

QString MessageButtonCaption(int bit, bool rightToLeft)
{
    if (bit < 0 || bit >= kMsgDlgButtonCount)
        return {};
    return QString::fromUtf16(rightToLeft ? kButtons[bit].rtl : kButtons[bit].ltr);
}

int MessageButtonResult(int bit)
{
    return (bit >= 0 && bit < kMsgDlgButtonCount) ? kButtons[bit].result : mrNone;
}

TMsgDlgForm::TMsgDlgForm(QWidget* parent) : QDialog(parent)
{
    setFont(QApplication::font("QMessageBox"));
}

// Lays out title, message and button captions between rows of 27 dashes. The captions follow the
// bit order, not the order on screen, and lose their shortcut marks: "N&o to All" is copied as "No
// to All".
QString TMsgDlgForm::clipboardText() const
{
    const QString dashes = QString(27, u'-') + u'\n';
    QString buttons;
    for (QPushButton* b : Btns) {
        if (b)
            buttons += QString(b->text()).remove(u'&') + QStringLiteral("   ");
    }
    return dashes + windowTitle() + u'\n' + dashes + MessageText + u'\n' + dashes + buttons +
           u'\n' + dashes;
}

void TMsgDlgForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        done(mrCancel);
        return;
    }
    // The modifiers must be exactly Ctrl; Ctrl+Shift+C goes on to QDialog.
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        win::PlaySystemSound(win::SystemSound::Default);
        QApplication::clipboard()->setText(clipboardText());
        return;
    }
    QDialog::keyPressEvent(event);
}

// Key preview: the form sees Escape and Ctrl+C before the focused button does.
bool TMsgDlgForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape ||
            (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier)) {
            keyPressEvent(key);
            // The key ends here; passed on, it could travel from the button up to the form and be
            // handled twice.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The new form belongs to the parent if there is one; otherwise the caller has to delete it.
TMsgDlgForm* CreateMessageDialog(const MessageRequest& request, QWidget* parent)
{
    const bool rtl = request.rightToLeft;
    auto* form = new TMsgDlgForm(parent);
    form->setObjectName(QStringLiteral("TMsgDlgForm"));
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint);
    QFont font = form->font();
    font.setFamily(QStringLiteral("Tahoma"));
    form->setFont(font);
    form->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    form->setWindowTitle(MessageDialogTitle(request.type, rtl, request.caption));

    // This copy keeps the blanks at the line ends and feeds the clipboard, while the label gets
    // the trimmed text.
    form->MessageText = messageLines(request.msg).join(u'\n');
    // A blank that ends a line goes to the line's left end in right-to-left text, yet the
    // text engine still counts it at the right: the line would be drawn a blank's width too
    // far right, its first letter cut off. Nobody sees those blanks; they are not drawn.
    QStringList shown = messageLines(request.msg);
    for (QString& line : shown) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
    }
    const QString display = shown.join(u'\n');
    const QFontMetrics fm(font);
    // The buttons are counted before any is made, as both the width of the box and the
    // right-to-left positions depend on the total.
    int requested = 0;
    for (int bit = 0; bit < kMsgDlgButtonCount; ++bit)
        requested += request.buttons.testFlag(MsgDlgBtn(1u << bit)) ? 1 : 0;

    // Size: the widest line, the starting strip and (so none is cut) the buttons.
    int widest = 0;
    // Measured with the trailing blanks still there, so the box is never narrower than the trimmed
    // text needs.
    for (const QString& line : messageLines(request.msg))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // A button takes 83 pixels, 75 for itself and 8 for the gap. Three buttons with a text 150
    // wide compare 214, 200 and 257, and the buttons decide.
    const int clientWidth = std::max({widest + 64, kStartClientWidth + 16, requested * 83 + 8});
    // Every line break counts (CR LF, CR or LF alone).
    const int lines = int(messageLines(request.msg).size());
    // Two lines with ascent 13 and descent 3 give 36, hence a client height of 101: 36 for the
    // strip and 65 for the upper panel, where the label gets 44.
    const int textHeight = lines * (fm.ascent() + fm.descent()) + 4;
    const int clientHeight = textHeight + 65;
    form->setFixedSize(clientWidth, clientHeight);

    form->BtnHolder = new QWidget(form);
    form->BtnHolder->setObjectName(QStringLiteral("BtnHolder"));
    form->BtnHolder->setGeometry(0, clientHeight - 36, clientWidth, 36);
    form->MsgHolder = new QWidget(form);
    form->MsgHolder->setObjectName(QStringLiteral("MsgHolder"));
    form->MsgHolder->setGeometry(0, 0, clientWidth, clientHeight - 36);
    form->MsgHolder->setAutoFillBackground(true);
    QPalette pal = form->MsgHolder->palette();
    pal.setColor(QPalette::Window, Qt::white);
    form->MsgHolder->setPalette(pal);

    const TypeInfo& info = typeInfo(request.type);
    form->Img = new QLabel(form->MsgHolder);
    form->Img->setObjectName(QStringLiteral("Img"));
    // Right to left mirrors the panel: the icon goes to the right edge, 8 pixels in, and the text
    // starts at 8 instead of 48. Either way 8 pixels separate the two.
    form->Img->setGeometry(rtl ? clientWidth - 40 : 8, 8, 32, 32);
    if (info.hasIcon)
        form->Img->setPixmap(form->style()->standardIcon(info.icon).pixmap(32, 32));

    form->Txt = new QLabel(display, form->MsgHolder);
    form->Txt->setObjectName(QStringLiteral("Txt"));
    // Markup in a message is shown as typed, which also keeps the text in step with the line
    // widths measured above.
    form->Txt->setTextFormat(Qt::PlainText);
    form->Txt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->Txt->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    form->Txt->setGeometry(rtl ? 8 : 48, 8, clientWidth - 56, clientHeight - 57);

    int n = 0;
    QPushButton* retry = nullptr;
    QPushButton* first = nullptr;
    for (int bit = 0; bit < kMsgDlgButtonCount; ++bit) {
        if (!request.buttons.testFlag(MsgDlgBtn(1u << bit)))
            continue;
        ++n;
        const ButtonInfo& b = kButtons[bit];
        auto* button = new QPushButton(MessageButtonCaption(bit, rtl), form->BtnHolder);
        button->setObjectName(QStringLiteral("Btn%1").arg(bit));
        button->setCursor(Qt::PointingHandCursor);
        // With three buttons the first stands at x = 8 left to right and at 174 right to left; the
        // following ones step by 83 in the reading direction.
        button->setGeometry(rtl ? (requested - n) * 83 + 8 : (n - 1) * 83 + 8, 5, 75, 25);
        button->setProperty("modalResult", b.result);
        button->setProperty("cancelButton", b.isCancel);
        // Retry is kept from becoming the default button here, although its table row is marked as
        // one.
        button->setDefault(b.isDefault && bit != kRetryBit);
        button->installEventFilter(form);
        const int result = b.result;
        QObject::connect(button, &QPushButton::clicked, form, [form, result] {
            // Only a real result closes the box; Retry and Help carry mrNone.
            if (result != mrNone)
                form->done(result);
        });
        form->Btns[size_t(bit)] = button;
        if (bit == kRetryBit)
            retry = button;
        // The button with the lowest requested bit, which gets the focus when there is no Retry.
        if (!first)
            first = button;
    }
    // Retry takes the first tab position (and so the focus): Enter there closes nothing.
    QPushButton* focus = retry ? retry : first;
    if (retry && first && retry != first)
        QWidget::setTabOrder(retry, first);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    return form;
}

int ExecMessageDialog(const MessageRequest& request)
{
    QWidget* owner = QApplication::activeWindow();
    // The box belongs to the active window; should that window go while the box is open (a
    // timer, a peer's reply), it takes the box with it: never delete it a second time.
    const QPointer<TMsgDlgForm> form = CreateMessageDialog(request, owner);
    if (owner) {
        const QRect r = owner->frameGeometry();
        form->move(r.center() - form->rect().center());
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        form->move(s->availableGeometry().center() - form->rect().center());
    }
    // Played before exec, which does not return until the box is closed.
    if (request.beep)
        win::PlaySystemSound(typeInfo(request.type).sound);
    const int r = form->exec();
    if (!form)
        return mrCancel;
    delete form.data();
    // The platform's Retry result closes nothing; every other result passes through.
    return r == 4 ? mrNone : r;
}

} // namespace tavrik::ui
