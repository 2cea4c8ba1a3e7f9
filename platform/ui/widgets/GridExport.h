#pragma once

// Export of a list as it is filtered and ordered, in the columns a layout shows, through the
// report engine's table outputs: a header row, every row, and the footer sums when the list
// has any. Throws report::ReportError (the file) or db::DbError (the reading).

#include "platform/report/TableExport.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"

namespace tavrik::ui {

// Answers the number of data rows written.
qint64 exportList(const PagedTableModel& model, const GridLayout& layout,
                  report::TableFormat format, const QString& fileName, const QString& title,
                  QChar textSeparator = u'\t');

} // namespace tavrik::ui
