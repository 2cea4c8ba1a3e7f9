#pragma once

// The rows of a template's data sets. A data set is a read-only query on the application's
// connection with bound parameters, or rows that code handed over.

#include "platform/report/ReportModel.h"
#include "platform/report/SqlGuard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace tavrik::db {
class Connection;
class Value;
} // namespace tavrik::db

namespace tavrik::report {

class RunControl;

struct DataTable
{
    QStringList columns;
    QHash<QString, int> index; // lower-case column name -> position
    std::vector<QVariantList> rows;
    int column(const QString& name) const { return index.value(name.toLower(), -1); }
    void setColumns(const QStringList& c);
};

using ParamValues = QList<std::pair<QString, QVariant>>;

// Runs the query of a data set read-only (the engine refuses writes while it runs) and reads
// all its rows, values made engine-neutral, within the run's bounds (default bounds without
// one). Throws ReportError naming the data set; a bound met is a ReportLimitError.
DataTable runDataSetQuery(db::Connection& c, const QString& dataSet, const QString& sql,
                          const ParamValues& params, RunControl* control = nullptr);
DataTable tableFromRows(const ProvidedRows& rows);
// A value for a bound parameter.
db::Value toDbValue(const QVariant& v);

} // namespace tavrik::report
