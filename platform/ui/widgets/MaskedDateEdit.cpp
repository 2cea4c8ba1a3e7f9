#include "platform/ui/widgets/MaskedDateEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace tavrik::ui {

namespace {

QChar westernDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x06F0 && u <= 0x06F9) // Persian
        return QChar(u'0' + (u - 0x06F0));
    if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic
        return QChar(u'0' + (u - 0x0660));
    return c;
}

} // namespace

MaskedDateEdit::MaskedDateEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("9999/99/99;_"));
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString MaskedDateEdit::westernDate(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = westernDigit(c);
    return out;
}

void MaskedDateEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    const QString w = westernDate(t);
    if (!t.isEmpty() && w != t) {
        QKeyEvent western(e->type(), Qt::Key(Qt::Key_0 + (w.at(0).unicode() - u'0')),
                          e->modifiers(), w, e->isAutoRepeat(), ushort(e->count()));
        QLineEdit::keyPressEvent(&western);
        e->setAccepted(western.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void MaskedDateEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // A box entered by key is ready to take the whole date; the mask keeps the slashes. Done
    // after the event, as the line edit places the cursor itself on focus.
    if (e->reason() != Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                selectAll();
        });
}

} // namespace tavrik::ui
