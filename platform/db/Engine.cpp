/*
 * Translates between engine names and the Engine value, and derives from the settings where a
 * logical database lives: a file path on SQLite, a schema name on PostgreSQL.
 */
#include "platform/db/Engine.h"
#include "platform/db/ConnectionSettings.h"

#include <QDir>
#include <QRegularExpression>

namespace tavrik::db {

QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

std::optional<Engine> parseEngine(const QString& text)
{
    // Trimming and lower-casing come first, so " QPSQL " is accepted as PostgreSQL.
    const QString t = text.trimmed().toLower();
    if (t == u"sqlite" || t == u"qsqlite" || t == u"sqlite3")
        return Engine::SQLite;
    if (t == u"postgresql" || t == u"postgres" || t == u"pg" || t == u"qpsql")
        return Engine::PostgreSQL;
    return std::nullopt;
}

QString ConnectionSettings::describe() const
{
    if (engine == Engine::SQLite)
        return QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(sqliteFile(database)));
    QString where = host.isEmpty() ? QStringLiteral("local socket") : host;
    return QStringLiteral("PostgreSQL %1:%2 database %3 schema %4 user %5")
        .arg(where)
        .arg(port)
        .arg(pgDatabase, schemaName(database), user.isEmpty() ? QStringLiteral("(default)") : user);
}

QString ConnectionSettings::schemaName(const QString& logical)
{
    // Lower-casing has to precede the replacement, which would otherwise turn capitals into
    // underscores. "Shop-1" becomes "shop_1", and so does "Shop 1", so logical names must differ
    // in more than case or punctuation.
    QString s = logical.toLower();
    static const QRegularExpression bad(QStringLiteral("[^a-z0-9_]"));
    s.replace(bad, QStringLiteral("_"));
    return s;
}

QString ConnectionSettings::sqliteFile(const QString& logical) const
{
    // The logical name is used as it stands, without the folding that schemaName applies.
    return QDir(dataFolder).filePath(logical + QStringLiteral(".db"));
}

} // namespace tavrik::db
