/*
 * Answers the time from one mutex-guarded state: the system clock while no valid time is set,
 * otherwise the set time, either frozen or moved on by an elapsed timer.
 */
#include "common/Clock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace tavrik {

namespace {
QMutex g_mutex;
QDateTime g_fixed;
bool g_running = false;
QElapsedTimer g_since;
} // namespace

QDateTime Clock::now()
{
    QMutexLocker l(&g_mutex);
    if (!g_fixed.isValid())
        return QDateTime::currentDateTime();
    if (g_running)
        return g_fixed.addMSecs(g_since.elapsed());
    return g_fixed;
}

void Clock::set(const QDateTime& t, bool running)
{
    QMutexLocker l(&g_mutex);
    g_fixed = t;
    g_running = running;
    // Restarted on each set, so elapsed time counts from the new base.
    g_since.start();
}

} // namespace tavrik
