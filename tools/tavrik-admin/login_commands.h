#pragma once

// tavrik-admin commands that set up the counter: stations, cashier groups and cashiers, shift
// schedules, open shifts, and resetting a cashier's login.

#include "database/Installer.h"

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

namespace tavrik::admin {

void addLoginOptions(QCommandLineParser& p);
QString loginCommandsHelp();
bool isLoginCommand(const QString& command);
// Runs one of them; answers the exit code. Throws DbError for database failures.
int runLoginCommand(const QString& command, const QCommandLineParser& p,
                    database::Installer& installer, QTextStream& out, QTextStream& err);

// After `demo`: opens today's shift of the demo schedule when it is not open yet, so that a
// demo database made on an earlier day still lets its cashier in.
void refreshDemoShift(database::Installer& installer, QTextStream& out);

} // namespace tavrik::admin
