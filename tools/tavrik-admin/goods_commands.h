#pragma once

// tavrik-admin commands of the goods: adding generated goods with barcodes and stock.

#include "database/Installer.h"

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

namespace tavrik::admin {

QString goodsCommandsHelp();
bool isGoodsCommand(const QString& command);
// Runs one of them; answers the exit code. Throws DbError for database failures.
int runGoodsCommand(const QString& command, const QCommandLineParser& p,
                    database::Installer& installer, QTextStream& out, QTextStream& err);

} // namespace tavrik::admin
