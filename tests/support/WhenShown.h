// For window tests (they link Qt Widgets): acting on a modal dialog from inside its exec().
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tavrik::test {

// Runs `step` on the next modal dialog of type T once it shows (the caller then blocks in its
// exec), as its user would.
template <class T> void WhenShown(std::function<void(T*)> step)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(d);
        }
    });
    timer->start(5);
}

} // namespace tavrik::test
