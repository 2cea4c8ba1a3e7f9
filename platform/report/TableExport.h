#pragma once

// Writing a plain table (a list of any length) to a file, row by row, so that a long list is
// never held whole: an xlsx sheet, an Excel XML sheet, an HTML table or separated text.
// The file is whole or absent: nothing is in place until finish() succeeded.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tavrik::report {

enum class TableFormat
{
    Xlsx,
    Xml,
    Html,
    Text
};
QString tableFormatName(TableFormat f);
QString tableFormatSuffix(TableFormat f); // "xlsx", "xml", "html", "txt"

struct TableCell
{
    QString text;
    bool number = false; // a plain number ("-1234.5"): written as a number where the format has one
};

class TableWriter
{
public:
    virtual ~TableWriter() = default;
    // Widths in characters, before the first row (formats without widths ignore them).
    virtual void setColumnWidths(const std::vector<int>& characters) { (void)characters; }
    // Each throws ReportError when the file cannot be written.
    virtual void addRow(const std::vector<TableCell>& cells, bool bold = false) = 0;
    virtual void finish() = 0;
};

// Opens the writer; throws ReportError when the folder does not exist or the file cannot be
// made. `rightToLeft` marks the sheet or page as right to left; `textSeparator` goes between
// the fields of a text file (with another than the tab, a field holding it is quoted).
std::unique_ptr<TableWriter> openTableWriter(TableFormat f, const QString& fileName,
                                             const QString& title, bool rightToLeft = true,
                                             QChar textSeparator = u'\t');

} // namespace tavrik::report
