/*
 * Creates the report role if pg_roles lacks it, then grants it read access schema by schema and
 * makes the program's login a member. The role must exist before a grant can name it, so creation
 * comes first. Only the creation is guarded: the grants are issued again on each run, which also
 * covers tables added since the last one.
 */
#include "database/ReportReader.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace tavrik::database {

namespace {

// Identifiers can't be bound as parameters, so they go into the SQL text quoted: a"b becomes
// "a""b".
QString quoted(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

void grantReportReader(db::Connection& c, const char* memberRole)
{
    if (!c.isPostgreSQL())
        return;
    const QString role = quoted(QString::fromLatin1(kReportReaderRole));
    {
        db::Query q(c, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = :Role"));
        q.bind(QStringLiteral("Role"), QString::fromLatin1(kReportReaderRole));
        // NOINHERIT: membership in PUBLIC's defaults aside it holds nothing it did not get here.
        if (!q.first())
            c.execute(QStringLiteral("CREATE ROLE %1 NOLOGIN NOINHERIT NOSUPERUSER NOCREATEDB "
                                     "NOCREATEROLE NOREPLICATION NOBYPASSRLS")
                          .arg(role));
    }
    QStringList schemas;
    {
        // The escaped underscore matches only itself, so a schema named pgdata is kept while
        // pg_catalog is left out.
        db::Query q(c, QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE "
                                      "'pg\\_%' AND nspname <> 'information_schema' ORDER BY 1"));
        q.exec();
        while (q.next())
            schemas << q.at(0).toString();
    }
    for (const QString& s : schemas) {
        c.execute(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(quoted(s), role));
        c.execute(
            QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(quoted(s), role));
        // Tables this login makes later are readable too.
        c.execute(
            QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT ON TABLES TO %2")
                .arg(quoted(s), role));
    }
    // CURRENT_USER stays unquoted because in quotes it would name a role of that spelling.
    const QString member = memberRole && *memberRole ? quoted(QString::fromUtf8(memberRole))
                                                     : QStringLiteral("CURRENT_USER");
    c.execute(QStringLiteral("GRANT %1 TO %2").arg(role, member));
}

} // namespace tavrik::database
