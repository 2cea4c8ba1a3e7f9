#pragma once

// The warehouse windows see each key before the control that has the focus does, so that their
// keys (F2, F3, F4, Ctrl+S ...) act wherever the focus is, the list included, which takes
// F2-F4 for itself otherwise.

#include <QKeyEvent>
#include <QWidget>

namespace tavrik::goods::ui {

// `window` filters the events of every control it holds now.
inline void PreviewKeys(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>())
        w->installEventFilter(window);
}

// The key with exactly these modifiers (the keypad's flag ignored).
inline bool IsKey(const QKeyEvent* e, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return e->key() == key && (e->modifiers() & ~Qt::KeypadModifier) == mods;
}

} // namespace tavrik::goods::ui
