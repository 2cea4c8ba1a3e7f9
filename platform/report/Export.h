#pragma once

// Writing a prepared report to files. Each function writes whole files or throws ReportError.

#include "platform/report/PreparedReport.h"

#include <QString>
#include <QStringList>

namespace tavrik::report {

enum class ExportFormat
{
    Pdf,
    Xml,
    Html,
    Xlsx,
    Jpeg,
    Png,
    Tiff
};
QString exportFormatName(ExportFormat f);
QString exportFormatSuffix(ExportFormat f); // "pdf", "xml", ...

// One PDF page per report page, text kept as text.
void exportPdf(const PreparedReport& r, const QString& fileName);
// The texts as a spreadsheet (Excel XML), one row per line of the pages, columns by position.
void exportXml(const PreparedReport& r, const QString& fileName);
// One HTML file with every page, each item where the page has it, pictures inline.
void exportHtml(const PreparedReport& r, const QString& fileName);
// The texts as an xlsx sheet, laid out like the XML export.
void exportXlsx(const PreparedReport& r, const QString& fileName);
// One picture per page: the first under the name given, the next ones with ".2", ".3" before
// the suffix. Answers the files written.
QStringList exportImages(const PreparedReport& r, const QString& fileName, const char* format,
                         double dpi = 96, int quality = 90);
// All pages in one black-and-white TIFF (CCITT group 4, as fax machines take it).
void exportTiff(const PreparedReport& r, const QString& fileName, double dpi = 200);
// Any of the above by format.
QStringList exportReport(const PreparedReport& r, ExportFormat f, const QString& fileName);

// The grid the table exports use: rows by the top of the texts, columns by their left edge.
struct ExportCell
{
    int row = 0;
    int column = 0;
    QString text;
    bool bold = false;
};
struct ExportGrid
{
    int rows = 0;
    int columns = 0;
    std::vector<ExportCell> cells;
};
ExportGrid buildExportGrid(const PreparedReport& r);

} // namespace tavrik::report
