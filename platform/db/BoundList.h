#pragma once

// A list of texts bound as one parameter and read by the engine as rows, so that one statement
// takes a list of any length: "<column> IN (<the rows of :param>)".

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QStringList>

namespace tavrik::db {

// The bound value: the texts as one JSON array.
Value BoundList(const QStringList& items);
// The condition on `column` (a program-built name) for the parameter `param` (without ':').
QString InBoundList(const Connection& c, const QString& column, const QString& param);

} // namespace tavrik::db
