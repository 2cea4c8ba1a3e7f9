#include "app/ui/TileButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <algorithm>

namespace tavrik::app {

namespace {
constexpr int kPadding = 12; // the frame and the button's margins on both sides
}

TTileButton::TTileButton(QWidget* parent, int maxWidth) : QToolButton(parent), m_maxWidth(maxWidth)
{
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::StrongFocus);
}

void TTileButton::setCaption(const QString& caption)
{
    m_caption = caption;
    setToolTip(caption);
    elide();
    updateGeometry();
}

QSize TTileButton::sizeHint() const
{
    QSize s = QToolButton::sizeHint();
    const int full = fontMetrics().horizontalAdvance(m_caption) + kPadding;
    s.setWidth(std::min(std::max(s.width(), full), m_maxWidth));
    return s;
}

void TTileButton::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        animateClick();
        e->accept();
        return;
    }
    QToolButton::keyPressEvent(e);
}

void TTileButton::resizeEvent(QResizeEvent* e)
{
    QToolButton::resizeEvent(e);
    elide();
}

void TTileButton::changeEvent(QEvent* e)
{
    QToolButton::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        elide();
}

void TTileButton::elide()
{
    // The caption keeps its beginning: the end gives way to "…".
    const QString shown =
        fontMetrics().elidedText(m_caption, Qt::ElideRight, std::max(0, width() - kPadding));
    if (shown != text())
        setText(shown);
}

} // namespace tavrik::app
