/*
 * Shows a note in a frameless tool-tip window that closes itself. showBy() builds it, fills the
 * labels, measures them, picks a place and shows it; from then on an event filter on the whole
 * application decides when to close it. Closing also frees it, so a caller that keeps the returned
 * pointer must allow for the balloon being gone after the next key or click.
 */
#include "platform/ui/widgets/Balloon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrik::ui {

Balloon::Balloon(QWidget* owner)
    : QFrame(owner->window(), Qt::ToolTip | Qt::FramelessWindowHint), m_owner(owner)
{
    setObjectName(QStringLiteral("Balloon"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("tavrik--ui--Balloon, QFrame#Balloon { background: #FFFFE1; "
                                 "border: 1px solid #808080; border-radius: 6px; }"
                                 "QLabel { background: transparent; color: black; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 8, 10, 8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("BalloonTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("BalloonText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMaximumWidth(380);
    v->addWidget(m_title);
    v->addWidget(m_text);
    // The balloon has no focus, so keys go to other widgets; only a filter on the application sees
    // them. Qt drops the filter by itself when the balloon is destroyed.
    qApp->installEventFilter(this);
}

Balloon* Balloon::showBy(QWidget* owner, const QString& title, const QString& text,
                         const QRect& anchor, const QFont* font)
{
    auto* b = new Balloon(owner);
    if (font) {
        b->m_text->setFont(*font);
        QFont f = *font;
        f.setBold(true);
        b->m_title->setFont(f);
    }
    b->m_title->setText(title);
    b->m_title->setVisible(!title.isEmpty());
    // Carriage returns of a note are its line breaks.
    QString shown = text;
    // The pair goes first: replacing single carriage returns first would turn one "\r\n" into two
    // line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    b->m_text->setText(shown);
    // As wide as the longest line up to 380 pixels; a longer note wraps within that.
    const QFontMetrics fm(b->m_text->font());
    int widest = fm.horizontalAdvance(title) + 4;
    for (const QString& line : shown.split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line) + 4);
    // A longest line of 200 pixels gives a minimum of 204; one of 900 gives 380, the label's
    // maximum too.
    b->m_text->setMinimumWidth(std::min(widest, 380));
    b->adjustSize();
    const QRect r = anchor.isEmpty() ? owner->rect() : anchor;
    // Under the anchor, its right edges aligned (the window is right to left), within the screen.
    QPoint at = owner->mapToGlobal(QPoint(r.right() - b->width() + 1, r.bottom() + 4));
    if (const QScreen* s = owner->screen()) {
        const QRect g = s->availableGeometry();
        if (at.y() + b->height() > g.bottom())
            at.setY(owner->mapToGlobal(r.topLeft()).y() - b->height() - 4);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow, when the balloon is wider than the screen.
        at.setX(std::clamp(at.x(), g.left(), std::max(g.left(), g.right() - b->width())));
        at.setY(std::max(at.y(), g.top()));
    }
    b->move(at);
    b->show();
    b->raise();
    return b;
}

QString Balloon::title() const
{
    return m_title->text();
}

QString Balloon::text() const
{
    return m_text->text();
}

bool Balloon::eventFilter(QObject* watched, QEvent* e)
{
    // Deletion after close() is deferred, so events can still arrive here once the balloon is
    // hidden.
    if (!isVisible())
        return QFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Esc is the balloon's: the window's own Esc (close, go back) waits for the next one.
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            // Accepting the override keeps Qt from running a shortcut; Esc then arrives as a
            // KeyPress, which closes the balloon below.
            e->accept();
            return true;
        }
        close(); // another key's shortcut moves on
        break;
    case QEvent::KeyPress: {
        close();
        // Only Esc is swallowed; another key closes the balloon and still reaches its widget.
        return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched != this && !isAncestorOf(qobject_cast<QWidget*>(watched)))
            close();
        break;
    case QEvent::WindowDeactivate:
        // The balloon's parent is the window, so the control may be destroyed first; the weak
        // pointer is null then.
        if (m_owner && watched == m_owner->window())
            close();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, e);
}

} // namespace tavrik::ui
