/*
 * Draws a tool button whose caption wraps between words, with an optional key text as one more
 * row. relayout() caches the wrapped lines in m_lines after a change of caption, key, size, font
 * or style, and paintEvent() draws from that cache without measuring widths again. The size
 * queries wrap anew for the width they are asked about, so they do not depend on the cache.
 * setLeastSize() turns on a further mode, in which resizeEvent() raises the minimum height as the
 * width changes.
 */
#include "app/ui/TileButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>

namespace tavrik::app {

namespace {
constexpr int kHPadding = 6; // each side: the frame and the button's margin
constexpr int kVPadding = 4;
// Limits the caption only: the key row comes on top, so a tile can draw five rows.
constexpr int kMostLines = 4;
} // namespace

// Greedy fill: a word joins the line while the result fits, and a word too wide for any line
// stands alone until it is cut. A blank caption gives an empty list. With a width of 0 or less
// nothing is cut.
QStringList WrapTileCaption(const QString& caption, const QFontMetrics& fm, int width, int maxLines)
{
    const QStringList words = caption.simplified().split(u' ', Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (line.isEmpty() || fm.horizontalAdvance(longer) <= width) {
            line = longer;
        } else {
            lines << line;
            line = word;
        }
    }
    if (!line.isEmpty())
        lines << line;
    maxLines = std::max(1, maxLines);
    if (lines.size() > maxLines) {
        // The surplus lines are joined into the last one allowed, so that the cut below shows "…".
        // With maxLines 2, "aa", "bb", "cc" become "aa" and "bb cc".
        const QString rest = lines.mid(maxLines - 1).join(u' ');
        lines = lines.mid(0, maxLines - 1);
        lines << rest;
    }
    // The beginning stays: the end gives way to "…".
    for (QString& l : lines)
        if (width > 0 && fm.horizontalAdvance(l) > width)
            l = fm.elidedText(l, Qt::ElideRight, width);
    return lines;
}

TTileButton::TTileButton(QWidget* parent, int maxWidth) : QToolButton(parent), m_maxWidth(maxWidth)
{
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::StrongFocus);
    // The height follows the lines the width leaves; a row's tiles share the tallest height.
    // A tile is no wider than its caption needs (the bar of open windows widens its own).
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TTileButton::setCaption(const QString& caption)
{
    m_caption = caption;
    setText(caption);
    setToolTip(caption);
    relayout();
    updateGeometry();
}

void TTileButton::setKeyText(const QString& key)
{
    m_key = key;
    relayout();
    updateGeometry();
}

int TTileButton::textLines(int width) const
{
    // Wraps with the same padding and line limit as relayout(), so that measured and drawn lines
    // agree.
    return int(WrapTileCaption(m_caption, fontMetrics(), width - 2 * kHPadding, kMostLines).size());
}

int TTileButton::heightForWidth(int width) const
{
    // With a font height of 16, two caption lines and a key give 2 * 4 + 3 * 16 = 56.
    const int lines = textLines(width) + (m_key.isEmpty() ? 0 : 1);
    return 2 * kVPadding + lines * fontMetrics().height();
}

QSize TTileButton::sizeHint() const
{
    // One line when the row has room.
    const QFontMetrics fm = fontMetrics();
    const int oneLine =
        std::max(fm.horizontalAdvance(m_caption.simplified()), fm.horizontalAdvance(m_key));
    // Under a cap of 240, a caption 300 wide would need 312; it gets 240, which leaves 228 for
    // text, and so it wraps.
    const int width = std::min(oneLine + 2 * kHPadding, m_maxWidth);
    return {width, heightForWidth(width)};
}

QSize TTileButton::minimumSizeHint() const
{
    // The longest word, so that a narrow row breaks captions between words.
    const QFontMetrics fm = fontMetrics();
    int word = fm.horizontalAdvance(m_key);
    for (const QString& w : m_caption.simplified().split(u' ', Qt::SkipEmptyParts))
        word = std::max(word, fm.horizontalAdvance(w));
    const int width = std::min(word + 2 * kHPadding, m_maxWidth);
    return {width, heightForWidth(width)};
}

void TTileButton::keyPressEvent(QKeyEvent* e)
{
    // A held Enter clicks once; its repeats go to the base class.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        e->accept();
        return;
    }
    QToolButton::keyPressEvent(e);
}

void TTileButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The style draws only the frame and state; text left here would appear beneath the rows drawn
    // below.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, opt);

    const int lineHeight = fontMetrics().height();
    // A copy, so that the key row never enters m_lines, which shownLines() returns as the caption
    // alone.
    QStringList rows = m_lines;
    // The key reads left to right inside the right-to-left tile.
    if (!m_key.isEmpty())
        rows << QChar(0x2066) + m_key + QChar(0x2069);
    int y = (height() - int(rows.size()) * lineHeight) / 2;
    p.setPen(opt.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                               QPalette::ButtonText));
    for (const QString& row : std::as_const(rows)) {
        p.drawText(QRect(kHPadding, y, width() - 2 * kHPadding, lineHeight),
                   Qt::AlignCenter | Qt::TextSingleLine, row);
        y += lineHeight;
    }
    if (hasFocus()) {
        // The style draws no focus mark on tool buttons: the keyboard must see where it is.
        p.setPen(QPen(opt.palette.color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        // The inset keeps the two pixel wide pen inside the tile.
        p.drawRect(rect().adjusted(2, 2, -2, -2));
    }
}

void TTileButton::setLeastSize(int width, int height)
{
    // Set before the minimum size, because that call can resize the tile at once and resizeEvent()
    // reads this value.
    m_leastHeight = height;
    setMinimumSize(width, std::max(height, heightForWidth(this->width())));
}

void TTileButton::resizeEvent(QResizeEvent* e)
{
    QToolButton::resizeEvent(e);
    // Only a new width counts: the height change made here may bring another resize event, which
    // must not start the work again.
    if (m_leastHeight > 0 && e->size().width() != e->oldSize().width()) {
        const int least = std::max(m_leastHeight, heightForWidth(width()));
        if (least != minimumHeight())
            setMinimumHeight(least);
    }
    relayout();
}

void TTileButton::changeEvent(QEvent* e)
{
    QToolButton::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        relayout();
        updateGeometry();
    }
}

void TTileButton::relayout()
{
    const int lineHeight = std::max(1, fontMetrics().height());
    // A height of 56 with lines of 16 and a key leaves (56 - 8) / 16 - 1 = 2 caption lines. A very
    // low tile gives 0 or less, which is raised to 1 below.
    const int room = (height() - 2 * kVPadding) / lineHeight - (m_key.isEmpty() ? 0 : 1);
    m_lines = WrapTileCaption(m_caption, fontMetrics(), width() - 2 * kHPadding,
                              std::min(kMostLines, std::max(1, room)));
    update();
}

} // namespace tavrik::app
