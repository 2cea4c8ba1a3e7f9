/*
 * Checks number text while it is typed and selects it when the keyboard brings the focus in.
 * NumberEdit installs a NumberValidator, whose verdict decides whether QLineEdit accepts a
 * keystroke.
 */
#include "common/ui/NumberEdit.h"

#include <QFocusEvent>

namespace tavrik::ui {

NumberValidator::NumberValidator(Kind kind, bool allowNegative, QObject* parent)
    : QValidator(parent), m_kind(kind), m_allowNegative(allowNegative)
{
}

QValidator::State NumberValidator::validate(QString& input, int&) const
{
    const QString t = NormalizeNumberText(input);
    bool decimal = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'-' || c == u'+') {
            // A sign may stand only at the start, and a minus only where negative values are
            // allowed.
            if (i != 0 || (c == u'-' && !m_allowNegative))
                return Invalid;
        } else if (c == u'.') {
            if (m_kind == Kind::Integer || decimal)
                return Invalid;
            decimal = true;
        } else if (!IsNumberTextChar(c)) {
            return Invalid;
        }
    }
    const bool readable = m_kind == Kind::Integer ? ParseIntegerText(input).has_value()
                                                  : ParseCurrencyText(input).has_value();
    // Intermediate lets unfinished text stand while the user types on; Invalid would refuse the
    // keystroke.
    return readable ? Acceptable : Intermediate;
}

NumberEdit::NumberEdit(QWidget* parent, NumberValidator::Kind kind, bool allowNegative)
    : QLineEdit(parent)
{
    // setValidator does not take ownership; the validator is freed as a child of the edit.
    setValidator(new NumberValidator(kind, allowNegative, this));
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool EntersByKeyboard(Qt::FocusReason reason)
{
    return reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::ActiveWindowFocusReason;
}

void NumberEdit::focusInEvent(QFocusEvent* e)
{
    // The base class goes first, so that the selection made below is the one that stays.
    QLineEdit::focusInEvent(e);
    if (EntersByKeyboard(e->reason()))
        selectAll();
}

} // namespace tavrik::ui
