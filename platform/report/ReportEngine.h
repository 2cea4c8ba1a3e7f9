#pragma once

// Lays a report out into pages: opens its data sets, repeats its data bands per row, starts
// and ends groups, grows stretching memos, breaks pages, keeps the sums of bands.

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportModel.h"

namespace tavrik::db {
class Connection;
}

namespace tavrik::report {

class RunControl;

class ReportEngine
{
public:
    // Checks that every name the report uses exists (data sets, fields' data sets, variables,
    // bands, functions), every expression compiles and every query is a read-only SELECT.
    // Throws ReportError naming the object at fault.
    static void validate(const Report& report);

    // Lays the report out. The data sets' queries run on `connection`, read-only; it may be
    // null when every data set gets its rows from code. The run stays within the bounds of
    // `control` (the default bounds without one). Throws ReportError; a bound met or a
    // cancel is a ReportLimitError.
    static PreparedReport prepare(const Report& report, db::Connection* connection,
                                  RunControl* control = nullptr);
};

} // namespace tavrik::report
