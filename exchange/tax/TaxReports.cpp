#include "exchange/tax/TaxReports.h"

#include "platform/db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavrik::exchange::tax {

QString ReportListSql(ReportFilter filter)
{
    QString sql = QStringLiteral(
        "SELECT LT.RowId AS rID, LT.InVoiceKind, LT.InVoice_RefUID, PDate(LT.SendDate) AS ShDate, "
        "L.NuFO, LT.SR_RefNum, LT.SR_Uid, "
        "CASE LT.InVoiceKind WHEN 'P' THEN 'اصلی' WHEN 'D' THEN 'ابطال شده' "
        "WHEN 'E' THEN 'ویرایش شده' ELSE '' END AS Kind, "
        "LT.InvoiceUid, LT.SendDate, LT.IQ_WarList, LT.IQ_ErrorList, LT.IQ_Conf_RefId, "
        "LT.IQ_Status, LT.IQ_Date, PDate(LT.IQ_Date) AS IQ_ShDate, "
        "CASE LT.IQ_Status WHEN 'SUCCESS' THEN 'موفق' WHEN 'FAILED' THEN 'ناموفق' "
        "WHEN 'PENDING' THEN 'در حال بررسی' ELSE 'نامشخص' END AS Status, "
        "LT.SR_ErCode, LT.SR_ErDetail, PDate(LT.SendDate) AS ErsalShDate, "
        "CASE WHEN LT.SR_ErCode IS NULL OR LT.SR_ErCode = '1' THEN 'موفق' ELSE 'ناموفق' END "
        "AS ErCode "
        "FROM LinkNumberTax LT LEFT JOIN LinkNumber L ON LT.IdLinkNumber = L.LinkId");
    // The filters are the program's own fixed texts.
    if (filter == ReportFilter::Success)
        sql += QStringLiteral(" WHERE LT.IQ_Status = 'SUCCESS'");
    else if (filter == ReportFilter::Failed)
        sql += QStringLiteral(" WHERE LT.IQ_Status = 'FAILED'");
    return sql + QStringLiteral(" ORDER BY LT.RowId");
}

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
    if (e.error != QJsonParseError::NoError || !re.isArray())
        return {{QString(), stored.left(500)}};
    const QJsonArray a = re.toArray();
    for (const QJsonValue& v : a) {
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
