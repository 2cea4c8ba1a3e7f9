/*
 * Gives the current time from a replacement clock if one is set, otherwise from the source that
 * suits the engine.
 */
#include "app/DbHelpers.h"

#include "common/Clock.h"
#include "platform/db/Query.h"

namespace tavrik::app {

namespace {
std::function<QDateTime()>& serverClock()
{
    static std::function<QDateTime()> f;
    return f;
}
} // namespace

QDateTime ServerNow(db::Connection& c)
{
    if (serverClock())
        return serverClock()();
    if (c.isSQLite())
        return Clock::now();
    // Inside a transaction PostgreSQL answers its start time, in whole seconds.
    return db::Query::scalar(c, QStringLiteral("SELECT LOCALTIMESTAMP(0)")).toDateTime();
}

void setServerClock(std::function<QDateTime()> clock)
{
    serverClock() = std::move(clock);
}

} // namespace tavrik::app
