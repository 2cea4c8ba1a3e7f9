#include "platform/ui/widgets/SharedKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace tavrik::ui {

namespace {

const char* const kFilterName = "tavrikSharedKeys";

bool isEnter(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Push and tool buttons; a check box or radio button is a box Enter moves on from.
QAbstractButton* pressableButton(QObject* o)
{
    auto* b = qobject_cast<QAbstractButton*>(o);
    if (!b || !(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)))
        return nullptr;
    return b->isEnabled() && b->hasFocus() ? b : nullptr;
}

// A window of its own that holds the keyboard: not a menu, tooltip or splash.
bool takesKeyboard(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType t = w->windowType();
    return t == Qt::Window || t == Qt::Dialog || t == Qt::Sheet || t == Qt::Tool;
}

bool canTake(const QWidget* w, const QWidget* closed)
{
    return w && w != closed && w->isVisible() && !w->isMinimized() && takesKeyboard(w);
}

void handBack(const QPointer<QWidget>& closed, const QPointer<QWidget>& owner)
{
    if (QCoreApplication::closingDown())
        return;
    const QWidget* active = QApplication::activeWindow();
    if (active && active != closed && active->isVisible())
        return; // someone has the keyboard (a window manager gave it, or a new window took it)
    QWidget* next = QApplication::activeModalWidget();
    if (!canTake(next, closed))
        next = canTake(owner, closed) ? owner.data() : WindowAfterClose(closed);
    if (!next)
        return;
    next->raise();
    next->activateWindow();
}

class SharedKeys : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // The focused button's Enter is never taken for a shortcut of its window.
            if (isEnter(static_cast<QKeyEvent*>(event)) && pressableButton(watched)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (auto* k = static_cast<QKeyEvent*>(event); isEnter(k)) {
                if (QAbstractButton* b = pressableButton(watched)) {
                    if (!k->isAutoRepeat())
                        b->click();
                    return true;
                }
            }
            break;
        case QEvent::Hide:
            // A program's hide (a close): not a minimise by the window system.
            if (auto* w = qobject_cast<QWidget*>(watched);
                w && !event->spontaneous() && takesKeyboard(w)) {
                QWidget* parent = w->parentWidget();
                const QPointer<QWidget> closed(w);
                const QPointer<QWidget> owner(parent ? parent->window() : nullptr);
                // After the closing is done, and whatever it opened next has been shown.
                QTimer::singleShot(0, this, [closed, owner] { handBack(closed, owner); });
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

QWidget* WindowAfterClose(const QWidget* closed)
{
    if (QWidget* modal = QApplication::activeModalWidget(); canTake(modal, closed))
        return modal;
    QWidget* other = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!canTake(top, closed))
            continue;
        if (qobject_cast<QMainWindow*>(top))
            return top;
        if (!other)
            other = top;
    }
    return other;
}

void InstallSharedKeys(QApplication& app)
{
    if (app.findChild<QObject*>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    auto* keys = new SharedKeys(&app);
    keys->setObjectName(QString::fromLatin1(kFilterName));
    app.installEventFilter(keys);
}

} // namespace tavrik::ui
