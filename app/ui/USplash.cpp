/*
 * Shows a small fixed-size window with a progress bar and a notice while the program starts. The
 * constructor builds the controls and sets the title; each show sets the title again and centres
 * the window. The start-up code then moves the bar through setPosition, which paints without
 * needing a running event loop.
 */
#include "app/ui/USplash.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrik::app::ui {

TFSpalsh::TFSpalsh(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FSpalsh"));
    setLayoutDirection(Qt::RightToLeft);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    dxContainer1 = new QFrame(this);
    dxContainer1->setObjectName(QStringLiteral("dxContainer1"));
    dxContainer1->setFrameShape(QFrame::StyledPanel);
    dxContainer1->setStyleSheet(QStringLiteral("#dxContainer1 { background: silver; }"));
    outer->addWidget(dxContainer1);
    auto* inner = new QVBoxLayout(dxContainer1);
    PBar1 = new QProgressBar(dxContainer1);
    PBar1->setObjectName(QStringLiteral("PBar1"));
    PBar1->setRange(0, 100);
    PBar1->setValue(0);
    PBar1->setTextVisible(false);
    cxLabel1 = new QLabel(
        QStringLiteral("نرم افزار در حال آماده سازي اطلاعات و بررسي وجود خطا در داده ها  مي باشد"),
        dxContainer1);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setFrameShape(QFrame::Panel);
    cxLabel1->setFrameShadow(QFrame::Raised);
    inner->addWidget(PBar1);
    inner->addWidget(cxLabel1);
    setFixedSize(425, 64);
    FormCreate();
}

QString TFSpalsh::captionFor(const QString& title, qint64 pid)
{
    // Title "X" and process id 6699 give "X (1A2B) 111004". Both values go into one arg call, so a
    // "%2" inside the title is not replaced.
    return QStringLiteral("%1 (%2)").arg(title, QString::number(pid, 16).toUpper()) +
           QStringLiteral(" 111004");
}

void TFSpalsh::FormCreate()
{
    setWindowTitle(captionFor(QApplication::applicationName(), QApplication::applicationPid()));
}

void TFSpalsh::FormShow()
{
    setWindowTitle(captionFor(QApplication::applicationName(), QApplication::applicationPid()));
    // No main window exists yet: the centre of the screen.
    if (const QScreen* s = screen())
        move(s->geometry().center() - rect().center());
}

void TFSpalsh::showEvent(QShowEvent* e)
{
    FormShow();
    QWidget::showEvent(e);
}

void TFSpalsh::setPosition(int position)
{
    PBar1->setValue(position);
    // A plain update would wait for the event loop; repaint draws at once while start-up blocks
    // it.
    PBar1->repaint();
}

} // namespace tavrik::app::ui
