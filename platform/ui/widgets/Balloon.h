#pragma once

// A small balloon like a tooltip with a title and a text, shown by a control or a grid cell
// (the assistant's balloon of the persons' notes): right to left, it takes no focus, and it
// closes on Esc (which then does nothing else), on the next key, on a click anywhere or when
// its window loses the focus.

#include <QFrame>
#include <QPointer>

class QLabel;

namespace tavrik::ui {

class Balloon : public QFrame
{
public:
    // Shows the balloon under `anchor` (a rectangle in `owner`'s coordinates; the whole of
    // `owner` when empty). The balloon belongs to `owner`'s window and is freed on closing.
    static Balloon* showBy(QWidget* owner, const QString& title, const QString& text,
                           const QRect& anchor = {}, const QFont* font = nullptr);

    QString title() const;
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit Balloon(QWidget* owner);
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QPointer<QWidget> m_owner;
};

} // namespace tavrik::ui
