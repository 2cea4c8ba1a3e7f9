/*
 * Works on rows of LinkNumberTax and on the message text stored with a report. One function
 * gathers the references still awaiting a result, one removes a failed row, and one turns stored
 * JSON into code and text pairs without touching the database.
 */
#include "exchange/tax/TaxReports.h"

#include "platform/db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavrik::exchange::tax {

QString OpenReferenceNumbers(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT SR_RefNum FROM LinkNumberTax WHERE (IQ_Status IS NULL "
                                  "OR IQ_Status = 'PENDING') AND SR_RefNum IS NOT NULL AND "
                                  "SR_RefNum <> '' ORDER BY RowId"));
    QStringList refs;
    for (q.exec(); q.next();)
        refs << q.at(0).toString().trimmed();
    return refs.join(u',');
}

bool DeleteFailedReport(db::Connection& c, qint64 rowId)
{
    // The status is checked by the statement itself: a report that an inquiry settled meanwhile
    // is not deleted.
    db::Query d(
        c, QStringLiteral("DELETE FROM LinkNumberTax WHERE RowId = :R AND IQ_Status = 'FAILED'"));
    d.bind(QStringLiteral("R"), qlonglong(rowId)).exec();
    // Zero rows means the report is gone or its status is no longer FAILED; the answer does not
    // distinguish them.
    return d.rowsAffected() > 0;
}

QList<ReportMessage> ParseReportMessages(const QString& stored)
{
    QList<ReportMessage> out;
    if (stored.trimmed().isEmpty())
        return out;
    QJsonParseError e;
    const QJsonDocument d =
        QJsonDocument::fromJson((QStringLiteral("{\"re\":") + stored + u'}').toUtf8(), &e);
    const QJsonValue re = d.object().value(QLatin1String("re"));
    // Valid JSON that is not an array, such as a lone object, also takes this path.
    if (e.error != QJsonParseError::NoError || !re.isArray())
        return {{QString(), stored.left(500)}};
    const QJsonArray a = re.toArray();
    for (const QJsonValue& v : a) {
        // An element that is not an object yields an empty object here, so its code is empty and
        // its own value becomes the text: "abc" gives ("", "abc"). A numeric code 12 becomes "12".
        const QJsonObject o = v.toObject();
        const QJsonValue code = o.value(QLatin1String("code"));
        out.append(
            {(code.isDouble() ? QString::number(code.toInteger()) : code.toString()).left(50),
             (v.isObject() ? o.value(QLatin1String("message")).toString()
                           : v.toVariant().toString())
                 .left(500)});
    }
    return out;
}

} // namespace tavrik::exchange::tax
