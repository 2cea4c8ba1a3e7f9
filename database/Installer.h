#pragma once

#include "database/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tavrik::database {

// Creates and upgrades the databases of an installation on either engine.
class Installer
{
public:
    // `base` gives the engine and where it lives (data folder, or server and database).
    explicit Installer(db::ConnectionSettings base);

    // Connection settings for a logical database of an area: a company-year database reaches
    // the master and branch databases by their qualified names.
    db::ConnectionSettings settingsFor(const QString& logical, Area area) const;

    bool exists(const QString& logical) const;
    // Creates a database (file or schema), runs every step of its area and then `fill` (the
    // demo data) on it. A company-year database (every database on SQLite) is built under
    // buildingName() and renamed when whole, so the name is either absent or a whole
    // database; a rerun after an interruption rebuilds it.
    void create(const QString& logical, Area area,
                const std::function<void(db::Connection&)>& fill = {});
    // The name a database is built under until it is whole.
    static QString buildingName(const QString& logical);
    // Runs the steps not yet applied; returns how many ran. Throws DbError.
    int upgrade(db::Connection& c, Area area);
    int upgrade(const QString& logical, Area area);
    // Runs the given steps that the database has not applied yet.
    int runSteps(db::Connection& c, Area area, const std::vector<SchemaStep>& steps);
    // Removes a database (tests and the administrator's tool only).
    void drop(const QString& logical);
    // Creates QV_MDB and Branch when missing and upgrades them.
    void ensureInstallation();

    // Reports progress of long work (steps run).
    std::function<void(const QString&)> progress;

private:
    void createEmpty(const QString& logical);
    void publish(const QString& building, const QString& logical);
    db::ConnectionSettings m_base;
};

// The versions the start-up checks; the installer writes them.
inline const QString kAppVersion = QStringLiteral("4.0.4.6");
constexpr int kMasterPatch = 1;
constexpr int kCompanyYearPatch = 315;

} // namespace tavrik::database
