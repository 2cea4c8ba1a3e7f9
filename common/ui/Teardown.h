#pragma once

// A window's children outlive its own destructor: while QWidget deletes them, a box that loses
// the focus still emits editingFinished (and the like) into a window whose members are already
// gone. A window whose handlers read its own members calls this first in its destructor.

#include <QObject>

namespace tavrik::ui {

inline void DisconnectChildrenFrom(QObject* window)
{
    for (QObject* child : window->findChildren<QObject*>())
        QObject::disconnect(child, nullptr, window, nullptr);
}

} // namespace tavrik::ui
