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

bool TableExists(db::Connection& c, const QString& table)
{
    if (c.isSQLite())
        return db::Query::scalar(
                   c,
                   QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                  "AND lower(name) = lower(:N)"),
                   {{QStringLiteral("N"), table}})
                   .toInt() > 0;
    return !db::Query::scalar(c, QStringLiteral("SELECT to_regclass(:N)::text"),
                              {{QStringLiteral("N"), table.toLower()}})
                .isNull();
}

bool ColumnExists(db::Connection& c, const QString& table, const QString& column)
{
    if (c.isSQLite())
        return db::Query::scalar(c,
                                 QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:T) WHERE "
                                                "lower(name) = lower(:C)"),
                                 {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
                   .toInt() > 0;
    return db::Query::scalar(
               c,
               QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE "
                              "table_schema = ANY (current_schemas(false)) AND table_name = :T "
                              "AND column_name = :C"),
               {{QStringLiteral("T"), table.toLower()}, {QStringLiteral("C"), column.toLower()}})
               .toInt() > 0;
}

QDateTime ServerNow(db::Connection& c)
{
    if (serverClock())
        return serverClock()();
    if (c.isSQLite())
        return Clock::now();
    return db::Query::scalar(c, QStringLiteral("SELECT LOCALTIMESTAMP(0)")).toDateTime();
}

void setServerClock(std::function<QDateTime()> clock)
{
    serverClock() = std::move(clock);
}

} // namespace tavrik::app
