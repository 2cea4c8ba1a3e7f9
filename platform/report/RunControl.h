#pragma once

// The bounds of one report run: rows read, pages laid out, time, and the user's Cancel. The
// engine asks `checkpoint()` while it reads rows and lays out bands; a query on the engine is
// interrupted through the same control (SQLite's progress handler, PostgreSQL's cancel), so a
// runaway report stops on the server too.

#include "platform/report/ReportError.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace tavrik::report {

struct RunLimits
{
    // Generous: a shop's largest real report stays far below each of them.
    qint64 maxRows = 1'000'000; // rows of all data sets together
    int maxPages = 5'000;
    int maxSeconds = 300;
};

// Thrown when a bound is met or the user cancelled; the message says which.
class ReportLimitError : public ReportError
{
public:
    enum class Kind
    {
        Rows,
        Pages,
        Time,
        Cancelled
    };
    ReportLimitError(Kind k, const QString& message) : ReportError(message), m_kind(k) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class RunControl
{
public:
    explicit RunControl(RunLimits limits = {}) : m_limits(limits) { m_clock.start(); }

    const RunLimits& limits() const { return m_limits; }
    // Called now and then while the run goes on (a progress window processes its events
    // here); answers true when the user asked to stop. `done` is the pages laid out so far.
    std::function<bool(int pages, qint64 rows)> onProgress;

    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    qint64 rows() const { return m_rows; }
    int pages() const { return m_pages; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // Milliseconds left before the time bound (at least 1).
    qint64 remainingMs() const
    {
        const qint64 left = qint64(m_limits.maxSeconds) * 1000 - m_clock.elapsed();
        return left < 1 ? 1 : left;
    }

    // Whether the run must stop now (time, cancel); polls the progress callback at most every
    // 50 ms. Safe to call from an engine's progress handler: it never throws.
    bool shouldStop()
    {
        if (m_cancelled || timeUp())
            return true;
        if (onProgress && (!m_polled.isValid() || m_polled.elapsed() >= 50)) {
            m_polled.start();
            if (onProgress(m_pages, m_rows))
                m_cancelled = true;
        }
        return m_cancelled || timeUp();
    }

    // Time and cancel only, without the callback.
    bool shouldStopQuietly() const { return m_cancelled || timeUp(); }
    // shouldStop() from inside one statement on the engine (SQLite's progress handler): the
    // callback may serve the progress window but nothing else (see insideStatement()), and
    // the caller makes the connection refuse the program's own statements meanwhile. Never
    // throws.
    bool shouldStopInStatement() noexcept
    {
        if (shouldStopQuietly())
            return true;
        if (!pollDue())
            return false;
        m_inStatement = true;
        bool stop = true;
        try {
            stop = shouldStop();
        } catch (...) {
            m_cancelled = true;
        }
        m_inStatement = false;
        return stop;
    }
    // True while the callback is called from inside a statement: a progress window then
    // takes input and paints, but runs no timers or socket work of the program.
    bool insideStatement() const { return m_inStatement; }
    // Whether shouldStop() would call the progress callback now.
    bool pollDue() const { return onProgress && (!m_polled.isValid() || m_polled.elapsed() >= 50); }

    // Throws the error of the bound that stopped the run, if any.
    void checkpoint()
    {
        if (shouldStop())
            throwStop();
    }
    [[noreturn]] void throwStop() const
    {
        if (m_cancelled)
            throw ReportLimitError(ReportLimitError::Kind::Cancelled,
                                   QStringLiteral("the report was cancelled"));
        throw ReportLimitError(
            ReportLimitError::Kind::Time,
            QStringLiteral("the report took longer than %1 seconds and was stopped")
                .arg(m_limits.maxSeconds));
    }
    void addRow()
    {
        if (++m_rows > m_limits.maxRows)
            throw ReportLimitError(
                ReportLimitError::Kind::Rows,
                QStringLiteral("the report reads more than %1 rows and was stopped")
                    .arg(m_limits.maxRows));
        if ((m_rows & 1023) == 0)
            checkpoint();
    }
    void addPage()
    {
        if (++m_pages > m_limits.maxPages)
            throw ReportLimitError(
                ReportLimitError::Kind::Pages,
                QStringLiteral("the report has more than %1 pages and was stopped")
                    .arg(m_limits.maxPages));
        checkpoint();
    }
    // A fresh count for the second layout pass (total pages): the rows are read again.
    void restartCounts()
    {
        m_rows = 0;
        m_pages = 0;
    }

private:
    bool timeUp() const { return m_clock.elapsed() >= qint64(m_limits.maxSeconds) * 1000; }
    RunLimits m_limits;
    QElapsedTimer m_clock;
    QElapsedTimer m_polled;
    qint64 m_rows = 0;
    int m_pages = 0;
    bool m_cancelled = false;
    bool m_inStatement = false;
};

} // namespace tavrik::report
