// The first column of a workbook for the import of serials, through the workbook reader.
#include "documents/Tracking.h"
#include "platform/workbook/Workbook.h"

namespace tavrik::documents {

std::optional<QStringList> ReadXlsxFirstColumnBottomUp(const QString& path, int maxRows,
                                                       QString* error)
{
    workbook::Sheet sheet;
    try {
        workbook::ReadOptions options;
        options.firstColumns = 1;
        sheet = workbook::ReadSheet(path, options);
    } catch (const workbook::WorkbookError& e) {
        if (error)
            *error = e.message();
        return std::nullopt;
    }
    QStringList out;
    for (int row = sheet.rowCount() - 1; row >= 0 && out.size() < maxRows; --row)
        out << sheet.at(row, 0).text.trimmed();
    return out;
}

} // namespace tavrik::documents
