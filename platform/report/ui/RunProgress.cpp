#include "platform/report/ui/RunProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace tavrik::report {

RunProgress::RunProgress(RunControl& rc, QWidget* parent, int showAfterMs)
    : m_rc(rc), m_showAfterMs(showAfterMs)
{
    m_dialog = new QProgressDialog(parent);
    m_dialog->setObjectName(QStringLiteral("ReportRunProgress"));
    m_dialog->setWindowTitle(QStringLiteral("تهیه گزارش"));
    m_dialog->setLabelText(QStringLiteral("در حال تهیه گزارش ..."));
    m_dialog->setCancelButtonText(QStringLiteral("انصراف"));
    m_dialog->setLayoutDirection(Qt::RightToLeft);
    m_dialog->setRange(0, 0);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // The dialog shows itself only when told to below.
    m_dialog->setMinimumDuration(24 * 3600 * 1000);
    m_dialog->hide();
    m_clock.start();
    m_rc.onProgress = [this](int pages, qint64 rows) { return progress(pages, rows); };
}

RunProgress::~RunProgress()
{
    m_rc.onProgress = nullptr;
    delete m_dialog.data();
}

bool RunProgress::progress(int pages, qint64 rows)
{
    if (!m_dialog)
        return true;
    if (!m_dialog->isVisible() && m_clock.elapsed() >= m_showAfterMs)
        m_dialog->show();
    if (m_dialog->isVisible())
        m_dialog->setLabelText(
            QStringLiteral("در حال تهیه گزارش ...\nصفحه: %1    سطر: %2").arg(pages).arg(rows));
    // Inside a statement on the engine only the window's own input and painting are served:
    // the program's timers and sockets wait, as its statements on the connection must.
    if (m_rc.insideStatement())
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
    else
        QCoreApplication::processEvents();
    return !m_dialog || m_dialog->wasCanceled();
}

} // namespace tavrik::report
