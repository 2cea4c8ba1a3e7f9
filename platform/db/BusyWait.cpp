/*
 * Runs the pauses of retry loops, through an observer on the main thread and as sleeps elsewhere.
 * Each wait picks its observer once, at construction, so started() and ended() reach the same
 * object, which must outlive the wait. Separately, a scoped guard shortens SQLite's own lock wait.
 */
#include "platform/db/BusyWait.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <sqlite3.h>

namespace tavrik::db {

namespace {
std::atomic<BusyWaitObserver*> g_observer{nullptr};

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

void setBusyWaitObserver(BusyWaitObserver* observer)
{
    g_observer.store(observer);
}

BusyWait::BusyWait(BusyWaitReason reason)
    : m_reason(reason), m_observer(onMainThread() ? g_observer.load() : nullptr),
      m_start(std::chrono::steady_clock::now())
{
}

BusyWait::~BusyWait()
{
    // A loop that never paused announced nothing, so there is nothing to end.
    if (m_started)
        m_observer->ended();
}

bool BusyWait::pause(std::chrono::milliseconds pause)
{
    if (!m_observer) {
        // A negative count cast to unsigned would become a huge sleep, hence the floor of 0.
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, pause.count())));
        return true;
    }
    if (!m_started) {
        m_started = true;
        m_observer->started(m_reason);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_start);
    // The observer answers true for giving up, the caller expects true for going on.
    return !m_observer->pause(m_reason, elapsed, pause);
}

ShortEngineWait::ShortEngineWait(Connection& c, bool active)
{
    sqlite3* h = active ? c.sqliteHandle() : nullptr;
    if (!h)
        return;
    // The wait in force, to give back: a connection's open sets it.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        m_savedMs = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // With 5000 in force, 5000 is saved, 200 set and 5000 restored. At 200 or less, or when the
    // read failed (-1), m_conn stays null and the destructor does nothing.
    if (m_savedMs <= kWaitMs)
        return;
    sqlite3_busy_timeout(h, kWaitMs);
    m_conn = &c;
}

ShortEngineWait::~ShortEngineWait()
{
    // A connection opened again meanwhile has its own wait already.
    if (m_conn)
        if (sqlite3* h = m_conn->sqliteHandle())
            sqlite3_busy_timeout(h, m_savedMs);
}

} // namespace tavrik::db
