#pragma once

// The progress window of a report run that takes a while: it appears after a moment with
// the pages and rows so far and a Cancel button; Cancel stops the run (and the query on the
// engine) through the run's control.

#include "platform/report/RunControl.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace tavrik::report {

class RunProgress
{
public:
    RunProgress(RunControl& rc, QWidget* parent, int showAfterMs = 700);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    QProgressDialog* dialog() const { return m_dialog; }

private:
    bool progress(int pages, qint64 rows);
    RunControl& m_rc;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
    int m_showAfterMs;
};

} // namespace tavrik::report
