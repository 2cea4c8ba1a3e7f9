/*
 * Builds a grid of push buttons and turns each click into key events for the target widget. A
 * click runs press, which maps the button's face to a Qt key and text, hands them to SendKey and
 * then emits keySent; clearing a line edit is the one case done without key events. setTarget must
 * have been given a widget that still exists, or clicks do nothing.
 */
#include "retail/ui/NumberPanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tavrik::retail::ui {

namespace {

const QString kBack = QStringLiteral("←");
const QString kClear = QStringLiteral("C");
const QString kEnter = QStringLiteral("Enter");

} // namespace

void SendKey(QWidget* target, int key, const QString& text)
{
    if (!target)
        return;
    // sendEvent delivers at once and takes no ownership, so both events can live on the stack, and
    // the key has been handled when SendKey returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

QPushButton* PadButton(QWidget* parent, const QString& face)
{
    auto* b = new QPushButton(face, parent);
    b->setObjectName(QStringLiteral("Pad_") + face);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setMinimumSize(44, 40);
    return b;
}

NumberPanel::NumberPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("NumberPanel"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    // Numbers read left to right whatever the window's direction.
    setLayoutDirection(Qt::LeftToRight);
    setFocusPolicy(Qt::NoFocus);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(3);
    const QString rows[5][4] = {
        {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), kBack},
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), kClear},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("+")},
        {QStringLiteral("0"), QStringLiteral("."), QStringLiteral("/"), QStringLiteral("-")},
        {kEnter, {}, {}, {}}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            const QString& face = rows[r][c];
            if (face.isEmpty())
                continue;
            QPushButton* b = PadButton(this, face);
            if (face == kEnter)
                grid->addWidget(b, r, 0, 1, 4);
            else
                grid->addWidget(b, r, c);
            // `face` is copied into the lambda because `rows` ends with the constructor.
            connect(b, &QPushButton::clicked, this, [this, face] { press(face); });
        }
}

QPushButton* NumberPanel::button(const QString& face) const
{
    return findChild<QPushButton*>(QStringLiteral("Pad_") + face);
}

void NumberPanel::press(const QString& face)
{
    if (!m_target)
        return;
    int key = 0;
    QString text;
    if (face == kBack) {
        key = Qt::Key_Backspace;
    } else if (face == kEnter) {
        key = Qt::Key_Return;
    } else if (face == kClear) {
        // A line edit is emptied in one go, while another kind of target gets a Delete key;
        // keySent reports Key_Delete either way.
        if (auto* e = qobject_cast<QLineEdit*>(m_target.data())) {
            e->clear();
            Q_EMIT keySent(Qt::Key_Delete);
            return;
        }
        key = Qt::Key_Delete;
    } else {
        // For these faces the character code equals the Qt key code: "7" is 0x37, which is
        // Qt::Key_7. The text goes along because a line edit inserts the text, not the key.
        key = face.at(0).unicode();
        text = face;
    }
    SendKey(m_target, key, text);
    Q_EMIT keySent(key);
}

} // namespace tavrik::retail::ui
