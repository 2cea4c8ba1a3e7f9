#pragma once

#include "platform/db/Engine.h"

#include <QString>
#include <QStringList>

namespace tavrik::db {

// Where a connection goes. On SQLite a database is a file `<dataFolder>/<database>.db`, the
// others of the installation are attached under their own names; on PostgreSQL the
// installation is one database (`pgDatabase`) and each database of ours is a schema in it,
// chosen through search_path.
struct ConnectionSettings
{
    Engine engine = Engine::SQLite;
    QString database;   // logical database opened as main / first in search_path
    QStringList attach; // further logical databases reachable by qualified name
    // SQLite
    QString dataFolder;
    // PostgreSQL
    QString host; // host name, or a socket folder
    int port = 5432;
    QString user;
    QString password; // never logged or shown
    QString pgDatabase = QStringLiteral("tavrik");
    int connectTimeoutSeconds = 5;
    // Either engine
    bool readOnly = false;
    // How long a procedure call that meets a busy engine is run again before the error reaches
    // its caller (StoredProc::execProc), and how long opening a SQLite file that another
    // process holds locked waits for it (Connection::open). Far above any wait a shop's
    // stations cause. Read from the [Server] key BusyRetrySeconds of the settings file.
    int busyRetrySeconds = 120;

    // A one-line description without any secret, for messages and logs.
    QString describe() const;
    // A PostgreSQL schema or SQLite attach name for a logical database name.
    static QString schemaName(const QString& logical);
    // The file of a logical database on SQLite.
    QString sqliteFile(const QString& logical) const;
};

} // namespace tavrik::db
