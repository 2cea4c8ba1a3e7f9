#pragma once

// The sale window's on-screen number pad: digits, the quantity signs of the scan box, a
// backspace, a clear and Enter. Every button types into the pad's target as if the key had
// been pressed there, so the target's own key handling (the scan box's Enter) runs; the
// buttons never take the focus away from it.

#include <QFrame>
#include <QPointer>

class QPushButton;

namespace tavrik::retail::ui {

// Sends one key to `target` as a press and a release, through the target's event filters.
void SendKey(QWidget* target, int key, const QString& text = {});

// One pad button that leaves the focus where it is.
QPushButton* PadButton(QWidget* parent, const QString& face);

class NumberPanel : public QFrame
{
    Q_OBJECT
public:
    explicit NumberPanel(QWidget* parent);

    void setTarget(QWidget* target) { m_target = target; }
    QWidget* target() const { return m_target; }
    // The button showing `face` ("7", ".", "Enter", ...), for the window's tests.
    QPushButton* button(const QString& face) const;

Q_SIGNALS:
    void keySent(int key);

private:
    void press(const QString& face);
    QPointer<QWidget> m_target;
};

} // namespace tavrik::retail::ui
