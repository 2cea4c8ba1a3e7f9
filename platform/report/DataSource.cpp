/*
 * Supplies the rows of a data set, either by running its query on the engine behind the connection
 * or by copying rows that code provides. Both ways end in a DataTable whose values went through
 * normaliseValue.
 */
#include "platform/report/DataSource.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Value.h"
#include "platform/report/EngineQuery.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"
#include "platform/report/RunControl.h"

namespace tavrik::report {

// Rebuilds the lower-case index together with the list, so columns should not be assigned on its
// own. If two names differ only in case, the later one wins: with Id and ID, column("id") gives 1.
void DataTable::setColumns(const QStringList& c)
{
    columns = c;
    index.clear();
    for (int i = 0; i < c.size(); ++i)
        index.insert(c[i].toLower(), i);
}

db::Value toDbValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return db::Value();
    // Currency is tested by metatype because its id is no constant that a case label could use. A
    // whole amount such as 5 goes as an integer, while 5.25 stays Currency.
    if (v.metaType() == QMetaType::fromType<Currency>()) {
        const Currency c = v.value<Currency>();
        if (c.isWhole())
            return db::Value(static_cast<long long>(c.whole()));
        return db::Value(c);
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return db::Value(static_cast<long long>(v.toLongLong()));
    case QMetaType::Double:
        return db::Value(v.toDouble());
    case QMetaType::Bool:
        return db::Value(v.toBool());
    case QMetaType::QDate:
        return db::Value(v.toDate());
    case QMetaType::QDateTime:
        return db::Value(v.toDateTime());
    case QMetaType::QByteArray:
        return db::Value(v.toByteArray());
    default:
        return db::Value(v.toString());
    }
}

DataTable runDataSetQuery(db::Connection& c, const QString& dataSet, const QString& sql,
                          const ParamValues& params, RunControl* control)
{
    RunControl own;
    RunControl& rc = control ? *control : own;
    try {
        if (c.isSQLite())
            return runSqliteReportQuery(c, sql, params, rc);
        return runPostgresReportQuery(c, sql, params, rc);
    } catch (const ReportLimitError&) {
        // A limit passes through unchanged, so the caller can tell it from a failed query; the
        // other errors get the data set's name in front.
        throw;
    } catch (const ReportError& e) {
        throw ReportError(QStringLiteral("data set \"%1\": %2").arg(dataSet, e.message()));
    } catch (const db::DbError& e) {
        throw ReportError(QStringLiteral("data set \"%1\": %2").arg(dataSet, e.message()));
    }
}

DataTable tableFromRows(const ProvidedRows& rows)
{
    DataTable t;
    t.setColumns(rows.columns);
    t.rows.reserve(rows.rows.size());
    for (const QVariantList& r : rows.rows) {
        QVariantList row;
        row.reserve(r.size());
        for (const QVariant& v : r)
            row << normaliseValue(v);
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace tavrik::report
