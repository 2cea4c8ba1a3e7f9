/*
 * Builds a small modal dialog around one edit whose class, mask or validator depends on the kind
 * of value asked for, and turns what was typed into an answer. ExecInputBox runs it: the
 * TInputBoxForm constructor lays out prompt, edit and buttons from top to bottom, exec waits for
 * the user, and answer reads the edit by the same request kind that chose it. CurrencyEdit serves
 * the amount kind and rewrites its own text after a user's edit, with format and value as the two
 * directions between amount and text.
 */
#include "common/ui/InputBoxes.h"

#include "common/ui/NumberEdit.h"
#include "common/ui/QtDialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <memory>

namespace tavrik::ui {

namespace {
const QString kRialSuffix = QStringLiteral("ريال");
// Fifteen digits stay well inside a qint64, so the conversion in value() cannot overflow.
constexpr int kMaxAmountDigits = 15;
} // namespace

QSize AverageCharSize(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
                          QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      52;
    return {width, fm.height()};
}

CurrencyEdit::CurrencyEdit(QWidget* parent) : QLineEdit(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    // textEdited fires for the user's edits but not for setText, so reformat can replace the text
    // without calling itself again.
    connect(this, &QLineEdit::textEdited, this, &CurrencyEdit::reformat);
}

QString CurrencyEdit::format(Currency v)
{
    const qint64 whole = v.whole();
    QString digits = QString::number(whole < 0 ? -whole : whole);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: in 1234567
        // that is before index 1 (6 left) and index 4 (3 left), giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    if (whole == 0)
        grouped.clear(); // "###" shows nothing for zero
    return (whole < 0 ? QStringLiteral("-") : QString()) + grouped + kRialSuffix;
}

void CurrencyEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (EntersByKeyboard(e->reason()))
        selectAll();
}

void CurrencyEdit::setValue(Currency v)
{
    setText(format(v));
}

// Picks the digits out of the text wherever they stand, so separators and the suffix need no
// parsing. A minus counts only ahead of the first digit, and a text without digits is a zero
// amount.
Currency CurrencyEdit::value() const
{
    QString digits;
    bool negative = false;
    for (QChar c : NormalizeNumberText(text())) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c == u'-' && digits.isEmpty())
            negative = true;
    }
    if (digits.isEmpty())
        return {};
    const Currency v = Currency::fromRials(digits.left(kMaxAmountDigits).toLongLong());
    return negative ? -v : v;
}

// Keeps the grouping and the suffix while typing; the caret stays after the same digit.
void CurrencyEdit::reformat()
{
    // The digits left of the caret are counted before setText, which moves the caret to the end.
    // isDigit also accepts Persian digits, so one just typed is counted before it is normalized.
    const QString t = text();
    int digitsBefore = 0;
    for (int i = 0; i < cursorPosition() && i < t.size(); ++i) {
        if (t[i].isDigit())
            ++digitsBefore;
    }
    const QString f = format(value());
    setText(f);
    int pos = 0;
    // Walks the new text until as many digits have passed. Typing 5 after 1,234 gives five digits
    // before the caret; in 12,345 the walk ends at position 6, just before the suffix. The size
    // check ends it when the new text has fewer digits, as after a dropped leading zero.
    for (int seen = 0; pos < f.size() && seen < digitsBefore; ++pos) {
        if (f[pos].isDigit())
            ++seen;
    }
    // With no digit before it the caret goes behind a minus sign, so that the next digit does not
    // land in front of the sign.
    if (digitsBefore == 0)
        pos = f.startsWith(u'-') ? 1 : 0;
    setCursorPosition(pos);
}

TInputBoxForm::TInputBoxForm(const InputRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request)
{
    setObjectName(QStringLiteral("TInputBoxForm"));
    setFont(toQFont(request.font));
    setLayoutDirection(Qt::RightToLeft);
    // CustomizeWindowHint drops the default title bar buttons, leaving a bare title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(request.caption);

    const QSize unit = AverageCharSize(font());
    const int w = unit.width();
    const int h = unit.height();
    // Widths are in quarters of the average letter width, heights in eighths of the font height.
    // With letters 6 pixels wide the left margin is 12, the edit 396 and the form 420, which
    // leaves 12 on the right as well.
    const int left = 8 * w / 4;
    const int width = 264 * w / 4;

    Prompt = new QLabel(request.prompt, this);
    Prompt->setObjectName(QStringLiteral("Prompt"));
    Prompt->setWordWrap(true);
    Prompt->setLayoutDirection(Qt::RightToLeft);
    Prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width must be fixed before adjustSize, which then finds the height of the wrapped text;
    // the edit and the buttons are placed below that height.
    Prompt->setFixedWidth(width);
    Prompt->adjustSize();
    Prompt->move(left, 8 * h / 8);

    switch (request.kind) {
    case InputKind::Text:
        Edit = new QLineEdit(request.defaultText, this);
        Edit->setLayoutDirection(Qt::RightToLeft);
        Edit->selectAll();
        break;
    case InputKind::Date:
        Edit = new QLineEdit(this);
        Edit->setLayoutDirection(Qt::LeftToRight);
        // Every position must be filled; a blank left stays in the text and fails the check.
        Edit->setInputMask(QStringLiteral("9999/99/99;_"));
        Edit->setText(request.defaultText);
        break;
    case InputKind::Currency: {
        auto* edit = new CurrencyEdit(this);
        edit->setValue(request.defaultAmount);
        // Selected here as well, because focus that comes with the activation of the window makes
        // focusInEvent select nothing.
        edit->selectAll();
        Edit = edit;
        break;
    }
    case InputKind::Number: {
        Edit = new NumberEdit(this,
                              request.decimals > 0 ? NumberValidator::Kind::Decimal
                                                   : NumberValidator::Kind::Integer,
                              true);
        // The value is written with the requested number of decimals: 3.5 with two decimals
        // appears as 3.50.
        Edit->setText(QString::number(request.defaultNumber, 'f', std::max(0, request.decimals)));
        Edit->selectAll();
        break;
    }
    }
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setGeometry(left, Prompt->y() + Prompt->height() + 5, width, Edit->sizeHint().height());

    const int buttonWidth = 50 * w / 4;
    const int buttonHeight = 14 * h / 8;
    const int buttonTop = Edit->y() + Edit->height() + 15;
    AcceptButton = new QPushButton(DialogTexts::Accept, this);
    AcceptButton->setObjectName(QStringLiteral("AcceptButton"));
    AcceptButton->setGeometry(left, buttonTop, buttonWidth, buttonHeight);
    AcceptButton->setDefault(true);
    BackButton = new QPushButton(DialogTexts::Back, this);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    BackButton->setAutoDefault(false);
    const int gap = request.kind == InputKind::Date ? 80 : 65;
    BackButton->setGeometry(left + gap, buttonTop, buttonWidth, buttonHeight);
    connect(AcceptButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BackButton, &QPushButton::clicked, this, [this] { done(mrCancel); });

    setFixedSize(280 * w / 4, BackButton->y() + BackButton->height() + 13);
    setTabOrder(Edit, AcceptButton);
    setTabOrder(AcceptButton, BackButton);
    Edit->setFocus(Qt::OtherFocusReason);
}

InputAnswer TInputBoxForm::answer() const
{
    InputAnswer a;
    a.accepted = true;
    switch (m_request.kind) {
    case InputKind::Text:
        a.text = Edit->text();
        break;
    case InputKind::Date:
        // text() would leave out the unfilled positions of the mask; displayText() keeps them as
        // "_", so an incomplete date can still be told from a full one.
        a.text = Edit->displayText();
        break;
    case InputKind::Currency:
        // The cast holds because the constructor makes a CurrencyEdit for this kind, and m_request
        // keeps the kind unchanged.
        a.amount = static_cast<const CurrencyEdit*>(Edit)->value();
        break;
    case InputKind::Number:
        // Text that does not read as a number, an empty one included, gives 0.
        a.number = QLocale::c().toDouble(NormalizeNumberText(Edit->text()).remove(u','));
        break;
    }
    return a;
}

InputAnswer ExecInputBox(const InputRequest& request)
{
    // The box belongs to the active window; should that window go while the box is open (a
    // timer, a peer's reply), it takes the box with it: never delete it a second time.
    const QPointer<TInputBoxForm> form = new TInputBoxForm(request, QApplication::activeWindow());
    if (QScreen* s = QGuiApplication::primaryScreen())
        form->move(s->availableGeometry().center() - form->rect().center());
    const int result = form->exec();
    if (!form)
        return {};
    // Takes over the form, which would otherwise stay alive after closing. The answer is read from
    // the edit before the form is destroyed on return.
    const std::unique_ptr<TInputBoxForm> done(form.data());
    if (result != mrOk)
        return {};
    return done->answer();
}

} // namespace tavrik::ui
