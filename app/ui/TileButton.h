#pragma once

// A tile of the main window: shows its caption cut at the end when it does not fit (the whole
// caption is its tooltip) and is pressed by Enter as well as Space when it has the focus.

#include <QToolButton>

namespace tavrik::app {

class TTileButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TTileButton(QWidget* parent = nullptr, int maxWidth = 160);
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void elide();
    QString m_caption;
    int m_maxWidth;
};

} // namespace tavrik::app
