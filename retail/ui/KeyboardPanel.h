#pragma once

// The sale window's full on-screen keyboard for a touch screen: the Persian letters (or the
// Latin ones), the digits, space, backspace and Enter, each typed into the panel's target as
// if pressed there. The buttons never take the focus away from the target.

#include <QFrame>
#include <QList>
#include <QPointer>

class QPushButton;

namespace tavrik::retail::ui {

class KeyboardPanel : public QFrame
{
    Q_OBJECT
public:
    explicit KeyboardPanel(QWidget* parent);

    void setTarget(QWidget* target) { m_target = target; }
    QWidget* target() const { return m_target; }
    // Persian letters (the default) or Latin ones.
    void setLatin(bool latin);
    bool isLatin() const { return m_latin; }
    // The letter or key button showing `face`, for the window's tests.
    QPushButton* button(const QString& face) const;

private:
    void press(const QString& face);
    void relabel();
    QPointer<QWidget> m_target;
    QList<QPushButton*> m_letters;
    QPushButton* m_switch = nullptr;
    bool m_latin = false;
};

} // namespace tavrik::retail::ui
