#pragma once

// One sheet of a workbook as rows x columns of cells, read from an .xlsx file (minizip's unzip
// and Qt's XML reader), an .xls file (libfreexl) or a CSV text. A workbook comes from outside:
// it is read as data only (no formula is evaluated, the values stored with the formulas are
// read; no external link, macro or embedded object is opened) and within bounds on the file,
// the rows, the columns, the cells, a cell's length, each zip part's size and packing ratio and
// the XML nesting, so that a damaged or hostile file ends in a WorkbookError, never a crash or
// a sheet of half the rows.

#include "platform/base/Error.h"

#include <QList>
#include <QString>

namespace tavrik::workbook {

class WorkbookError : public Error
{
public:
    using Error::Error;
};

enum class CellType
{
    Empty,
    Text,
    Number,
    Boolean,
};

struct Cell
{
    CellType type = CellType::Empty;
    // Text: the text. Number: its decimal text as stored ("12500.75"; a date or time is a
    // number of days since 1899-12-30, "45371.5"), to be read exactly. Boolean: "1" or "0".
    QString text;
    bool operator==(const Cell&) const = default;
};

struct Limits
{
    qint64 fileBytes = 64LL * 1024 * 1024;
    int rows = 1'048'576;
    int columns = 16'384;
    qint64 cells = 2'000'000; // kept cells, empty ones before a used one included
    int cellChars = 32'767;
    qint64 partBytes = 512LL * 1024 * 1024; // one part of an .xlsx unpacked
    int partRatio = 200;                    // unpacked / packed, for a part above 8 MB
    qint64 sharedChars = 64LL * 1024 * 1024;
    int xmlDepth = 64;
};

enum class Format
{
    Xlsx,
    Xls,
    Csv,
};

struct Sheet
{
    Format format = Format::Xlsx;
    QString name;
    // Row r (from 0) holds its cells up to its last used column; the list ends at the last
    // row that holds a cell.
    QList<QList<Cell>> rows;

    int rowCount() const { return int(rows.size()); }
    int columnCount() const;
    // An empty cell outside the rows and columns held.
    Cell at(int row, int column) const;
};

struct ReadOptions
{
    // The sheet by its place (from 0); -1: the active sheet of an .xlsx, the first of an .xls.
    int sheet = -1;
    // Only the first `firstColumns` columns are kept (0: all), for a reader that needs a few.
    int firstColumns = 0;
    Limits limits;
};

// The format by the file's first bytes: a zip is .xlsx, an OLE compound file .xls, and a file
// named .csv or .txt is CSV. Throws WorkbookError for anything else.
Format DetectFormat(const QString& path);

// Reads one sheet; throws WorkbookError with a message for the user.
Sheet ReadSheet(const QString& path, const ReadOptions& options = {});

// CSV from its bytes: UTF-8 with or without its byte-order mark, UTF-16 with one, else
// Windows-1256 (Arabic and Persian Windows); fields split at commas, semicolons or tabs,
// whichever the first line uses most, with "quoted" fields as RFC 4180 has them. Every
// field is text.
Sheet ReadCsv(const QByteArray& bytes, const ReadOptions& options = {});
// The decoding ReadCsv applies.
QString DecodeText(const QByteArray& bytes);

} // namespace tavrik::workbook
