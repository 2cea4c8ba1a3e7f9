#pragma once

// The controls the windows repeat, made one way: buttons with their caption, shortcut text and
// hint; number and money boxes that read all three digit kinds (NumberEdit) and run left to
// right; read-only figure boxes; plain text boxes. Every control gets its objectName, which is
// how callers, tests and saved layouts find it.

#include "common/MoneyText.h"
#include "common/ui/NumberEdit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <algorithm>

namespace tavrik::ui {

// How a button takes the keyboard.
enum class ButtonKeys
{
    // Tab reaches it; the window routes Enter.
    Plain,
    // Tab reaches it and Enter on it presses it (the dialogs that do not route Enter).
    EnterPresses,
    // For the mouse and its own key only: Tab passes it by.
    NoFocus
};

// `shortcut` is shown after the caption, two spaces apart ("تأييد  Ctrl+S"); the key itself
// is bound by the window.
inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                               const QString& shortcut = {}, const QString& toolTip = {},
                               ButtonKeys keys = ButtonKeys::Plain)
{
    auto* b = new QPushButton(
        shortcut.isEmpty() ? caption : caption + QStringLiteral("  ") + shortcut, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(keys == ButtonKeys::EnterPresses);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    if (keys == ButtonKeys::NoFocus)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A box for a count or a number typed in any digit kind; `integer()` reads it.
inline NumberEdit* MakeNumberBox(QWidget* parent, const char* name, bool allowNegative = false,
                                 NumberValidator::Kind kind = NumberValidator::Kind::Integer)
{
    auto* e = new NumberEdit(parent, kind, allowNegative);
    e->setObjectName(QString::fromLatin1(name));
    e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

// A box for an amount typed in any digit kind; `currency()` reads it exactly.
inline NumberEdit* MakeMoneyBox(QWidget* parent, const char* name, bool allowNegative = false)
{
    return MakeNumberBox(parent, name, allowNegative, NumberValidator::Kind::Decimal);
}

// A figure the window shows and the cashier does not type into: read-only, passed by Tab, and
// for numbers left to right with the digits at the right edge.
inline QLineEdit* MakeShownBox(QWidget* parent, const char* name, bool leftToRight = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (leftToRight) {
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignRight);
    }
    return e;
}

// A right-to-left text box of at most `maxLength` characters.
inline QLineEdit* MakeTextBox(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setLayoutDirection(Qt::RightToLeft);
    return e;
}

// Shows the box's amount in the one money text (thousands separators) whenever the keyboard is
// not in it: when it is left and when the program sets it. Typing reads the separators back;
// an amount with a fraction is shown as typed.
inline void ShowAmountAsMoney(NumberEdit* e)
{
    const auto show = [e] {
        if (e->hasFocus())
            return;
        const std::optional<Currency> v = e->currency();
        if (!v || !v->isWhole())
            return;
        const QString t = MoneyText(*v);
        if (t != e->text()) {
            const QSignalBlocker quiet(e);
            e->setText(t);
        }
    };
    QObject::connect(e, &QLineEdit::editingFinished, e, show);
    QObject::connect(e, &QLineEdit::textChanged, e, show);
}

// A memo has no length of its own: what goes past `width` characters is taken back as it is
// typed or pasted, the caret kept where it was.
inline void LimitMemo(QPlainTextEdit* memo, int width)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, width] {
        const QString t = memo->toPlainText();
        if (t.size() <= width)
            return;
        QTextCursor c = memo->textCursor();
        const int at = std::min(c.position(), width);
        const QSignalBlocker quiet(memo);
        memo->setPlainText(t.left(width));
        c = memo->textCursor();
        c.setPosition(at);
        memo->setTextCursor(c);
    });
}

} // namespace tavrik::ui
