#pragma once

// TFSpalsh: the splash window with its progress bar, shown while the start-up creates the
// data modules.

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

namespace tavrik::app::ui {

class TFSpalsh : public QWidget
{
    Q_OBJECT
public:
    explicit TFSpalsh(QWidget* parent = nullptr);

    QFrame* dxContainer1 = nullptr;
    QProgressBar* PBar1 = nullptr;
    QLabel* cxLabel1 = nullptr;

    void setPosition(int position);
    // "<title> (<process id in hexadecimal>) 111004".
    static QString captionFor(const QString& title, qint64 pid);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void FormShow();
};

inline TFSpalsh* FSpalsh = nullptr;

} // namespace tavrik::app::ui
