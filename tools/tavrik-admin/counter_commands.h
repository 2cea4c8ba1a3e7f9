#pragma once

// tavrik-admin commands for what the sale counter needs and no window of this edition sets:
// the banks of the cheque dialog, keeping anonymous buyers' names and mobiles, the loyalty
// scheme with its deduction item and a customer's points, and production formulas.

#include "database/Installer.h"
#include "platform/db/Connection.h"

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

namespace tavrik::admin {

QString counterCommandsHelp();
void addCounterOptions(QCommandLineParser& p);
bool isCounterCommand(const QString& command);
// Runs one of them; answers the exit code. Throws DbError for database failures.
int runCounterCommand(const QString& command, const QCommandLineParser& p,
                      database::Installer& installer, QTextStream& out, QTextStream& err);

// A bank the cheque dialog offers; throws SetupError for an empty, too long or listed name.
void AddBank(db::Connection& year, const QString& name);

} // namespace tavrik::admin
