#pragma once

#include <QString>
#include <optional>

namespace tavrik::db {

enum class Engine
{
    SQLite,
    PostgreSQL
};

QString engineName(Engine e);
// "SQLite"/"sqlite"/"QSQLITE" or "PostgreSQL"/"postgres"/"pg"/"QPSQL"; nullopt otherwise.
std::optional<Engine> parseEngine(const QString& text);

} // namespace tavrik::db
