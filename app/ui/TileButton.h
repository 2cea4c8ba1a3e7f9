#pragma once

// A tile of the main window: its caption on as many lines as its width needs (broken between
// words; cut at the end, with the whole caption as tooltip, only where even that does not fit),
// the key that presses it under the caption, and a focus mark. Enter presses it as Space does.

#include <QToolButton>

namespace tavrik::app {

class TTileButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TTileButton(QWidget* parent = nullptr, int maxWidth = 240);
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    // The key of the tile's action, shown under the caption; empty for none.
    void setKeyText(const QString& key);
    QString keyText() const { return m_key; }
    // The caption's lines as drawn at the current size.
    QStringList shownLines() const { return m_lines; }
    // The least size (height above 0); the tile then grows taller where its width needs more
    // lines (a scrolling bar gives no room for a height that follows the width).
    void setLeastSize(int width, int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void relayout();
    int textLines(int width) const;
    QString m_caption;
    QString m_key;
    QStringList m_lines;
    int m_maxWidth;
    int m_leastHeight = 0;
};

// The caption broken into lines of at most `width` pixels between words, at most `maxLines`
// of them; a line that still does not fit is cut at its end with "…".
QStringList WrapTileCaption(const QString& caption, const QFontMetrics& fm, int width,
                            int maxLines);

} // namespace tavrik::app
