/*
 * Shows a small window with a text and a bar while a backup reports its steps.
 * InstallBackupProgressWindow() stores a factory in OpenBackupProgress; calling it shows a window
 * and returns a function that passes each step to tell(). tell() drops steps that come too soon,
 * then updates the widgets, paints and handles waiting events itself, so the window stays alive
 * without an event loop of its own.
 */
#include "app/ui/UBackupProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

Q_LOGGING_CATEGORY(lcBackupProgress, "tavrik.backup", QtWarningMsg)

namespace tavrik::app::ui {

namespace {
const QString kTitle = QStringLiteral("پشتيبان گيري خودکار");
}

// The window hints ask for a title but no close button.
TFBackupProgress::TFBackupProgress(const QString& database, QWidget* parent)
    : QWidget(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FBackupProgress"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(kTitle);
    auto* l = new QVBoxLayout(this);
    LDatabase = new QLabel(
        QStringLiteral("در حال تهيه نسخه پشتيبان از بانک اطلاعاتي %1").arg(database), this);
    LDatabase->setObjectName(QStringLiteral("LDatabase"));
    LStep = new QLabel(this);
    LStep->setObjectName(QStringLiteral("LStep"));
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setRange(0, 1000);
    PBar->setValue(0);
    PBar->setFormat(QStringLiteral("%p%"));
    PBar->setTextVisible(true);
    l->addWidget(LDatabase);
    l->addWidget(LStep);
    l->addWidget(PBar);
    setFixedSize(460, 110);
    if (const QScreen* s = screen())
        move(s->geometry().center() - rect().center());
}

// The check stage wins over the other fields; a table copy without a known total leaves the counts
// out.
QString TFBackupProgress::textOf(const TBackupProgress& p)
{
    if (p.stage == TBackupProgress::Stage::Check)
        return QStringLiteral("بررسي سلامت نسخه پشتيبان ...");
    if (p.tables)
        return p.total > 0
                   ? QStringLiteral("کپي جدول %1 (%2 از %3)").arg(p.what).arg(p.done).arg(p.total)
                   : QStringLiteral("کپي جدول %1").arg(p.what);
    return QStringLiteral("کپي صفحات اطلاعات: %1 از %2").arg(p.done).arg(p.total);
}

void TFBackupProgress::tell(const TBackupProgress& p)
{
    // A report is shown regardless of the time when the stage changes or the count reaches its
    // total. The first one also passes, as the timer is not yet valid.
    const bool stageEnd = p.stage != m_stage || (p.total > 0 && p.done >= p.total);
    if (m_sincePaint.isValid() && m_sincePaint.elapsed() < 100 && !stageEnd)
        return;
    m_stage = p.stage;
    m_sincePaint.start();
    LStep->setText(textOf(p));
    if (p.total > 0) {
        PBar->setRange(0, 1000);
        // Scaled to thousandths before dividing: 3 of 8 gives 375.
        PBar->setValue(int(p.done * 1000 / p.total));
    } else {
        PBar->setRange(0, 0); // how far is not known: the bar runs
    }
    qCInfo(lcBackupProgress).noquote()
        << "backup progress:" << (p.stage == TBackupProgress::Stage::Check ? "check" : "copy")
        << p.done << "of" << p.total;
    // Paints at once, where update() would only queue it.
    repaint();
    // Paints and keeps the window system answered; typed keys wait for the login window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void InstallBackupProgressWindow()
{
    OpenBackupProgress = [](const QString& database) -> BackupProgressFn {
        auto w = std::make_shared<TFBackupProgress>(database);
        w->show();
        w->raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The returned function shares ownership of the window, which is destroyed when the last
        // copy of the function goes.
        return [w](const TBackupProgress& p) { w->tell(p); };
    };
}

} // namespace tavrik::app::ui
