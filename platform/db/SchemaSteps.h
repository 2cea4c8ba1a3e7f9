#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <functional>
#include <vector>

namespace tavrik::database {

// The databases of an installation. On PostgreSQL each is a schema of the installation's
// database; on SQLite each is a file of the data folder.
inline const QString kMasterDb = QStringLiteral("QV_MDB");
inline const QString kBranchDb = QStringLiteral("Branch");

enum class Area
{
    Master,
    CompanyYear,
    Branch
};
QString areaName(Area a);

// One numbered schema step. Steps of an area run once each, in ascending number, in one
// transaction per step. Numbers are grouped by subsystem: 100-999 the foundation, then
// N000-N999 for subsystem N (2000-2999 start-up and data modules, 3000-3999 retail, ...).
struct SchemaStep
{
    int number = 0;
    Area area = Area::Master;
    QString name;
    QString sql;                               // DDL with the tokens of ddl()
    std::function<void(db::Connection&)> code; // or code, for what SQL cannot say portably
};

class SchemaRegistry
{
public:
    static bool add(SchemaStep step);
    static std::vector<SchemaStep> steps(Area area);
};

// DDL tokens that differ between the engines:
//   @ID        a 64-bit identity primary key column type
//   @MONEY     NUMERIC(19,4)          @QTY      NUMERIC(18,3)
//   @BIT       SMALLINT (0/1, compared with 1 as the callers do)
//   @DATETIME  a timestamp            @BLOB     bytes
//   @TEXT      unbounded text
QString ddl(const QString& sql, db::Engine engine);

// Adds each column (name, DDL type with the tokens above) that `table` does not have yet; for
// steps that must fit databases whichever earlier steps made the table.
void addColumnsIfMissing(db::Connection& c, const QString& table,
                         const QList<std::pair<const char*, const char*>>& columns);

// Runs `sql` (DDL with the tokens above) when `table` does not exist yet; for steps whose table
// an earlier step of another area may have made.
void createTableIfMissing(db::Connection& c, const char* table, const char* sql);

// Each step defines a function of its own, named for its area and number
// (tavrik_schema_step_CompanyYear_5000), which the owning library's register call names in its
// list (database/Registration.cpp, accounting/Registration.cpp …): the steps are registered
// explicitly, never from static initialisers, so a library needs no whole-archive link.
#define TAVRIK_SCHEMA_STEP_FN(area, number) tavrik_schema_step_##area##_##number
#define REGISTER_SCHEMA_STEP(number, area, name, sql)                                              \
    extern "C" void TAVRIK_SCHEMA_STEP_FN(area, number)()                                          \
    {                                                                                              \
        ::tavrik::database::SchemaRegistry::add({number,                                           \
                                                 ::tavrik::database::Area::area,                   \
                                                 QStringLiteral(name),                             \
                                                 QStringLiteral(sql),                              \
                                                 {}});                                             \
    }                                                                                              \
    static_assert(true)
#define REGISTER_SCHEMA_CODE(number, area, name, ...)                                              \
    extern "C" void TAVRIK_SCHEMA_STEP_FN(area, number)()                                          \
    {                                                                                              \
        ::tavrik::database::SchemaRegistry::add({number, ::tavrik::database::Area::area,           \
                                                 QStringLiteral(name), QString(), __VA_ARGS__});   \
    }                                                                                              \
    static_assert(true)

} // namespace tavrik::database
