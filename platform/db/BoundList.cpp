/*
 * Packs a list of texts into one JSON parameter and builds the engine's condition that unpacks it
 * into rows.
 */
#include "platform/db/BoundList.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavrik::db {

Value BoundList(const QStringList& items)
{
    // An empty list becomes [], which yields no rows, so the condition then matches nothing.
    return Value(QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact)));
}

QString InBoundList(const Connection& c, const QString& column, const QString& param)
{
    return c.isPostgreSQL()
               ? QStringLiteral("%1 IN (SELECT json_array_elements_text(CAST(:%2 AS json)))")
                     .arg(column, param)
               : QStringLiteral("%1 IN (SELECT value FROM json_each(:%2))").arg(column, param);
}

} // namespace tavrik::db
