#pragma once

// The reports of invoices to the taxpayers' system as the program sees them: the rows the tax
// middleware keeps in LinkNumberTax, read, inquired and, for a failed one, deleted so that the
// invoice can be reported again. The program never inserts or updates these rows.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::exchange::tax {

enum class ReportFilter
{
    All,
    Success,
    Failed
};

// The reference numbers of the reports still open (no status yet, or "PENDING"), whatever the
// filter, joined by "," with no blanks; empty when there is none.
QString OpenReferenceNumbers(db::Connection& c);

// Deletes report `rowId` when its status is "FAILED"; answers whether it did.
bool DeleteFailedReport(db::Connection& c, qint64 rowId);

struct ReportMessage
{
    QString code; // at most 50 characters
    QString desc; // at most 500 characters
};

// A report's error or warning list, a JSON array of {code, message}. A text that is not one
// gives a single row holding the text itself, so that what the system said is never hidden.
QList<ReportMessage> ParseReportMessages(const QString& stored);

} // namespace tavrik::exchange::tax
