/*
 * Fills sheets within the caller's limits, turns CSV bytes into cells and picks the reader for a
 * file. ReadSheet checks the size, asks DetectFormat for the kind and either hands the path to
 * ReadXlsx or ReadXls or reads the bytes for ReadCsv. There DecodeText gives the text,
 * sniffSeparator the separator, and a character loop sends each finished field through
 * SheetBuilder::put. The builder throws a WorkbookError at the first limit passed, so a refused
 * file yields no partial sheet.
 */
#include "platform/workbook/Workbook.h"

#include "platform/workbook/Readers.h"
#include "platform/workbook/SheetBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tavrik::workbook {

int Sheet::columnCount() const
{
    qsizetype n = 0;
    for (const QList<Cell>& r : rows)
        n = std::max(n, r.size());
    return int(n);
}

Cell Sheet::at(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return rows.at(row).at(column);
}

void SheetBuilder::checkRow(qint64 row) const
{
    if (row < 0 || row >= m_options.limits.rows)
        throw WorkbookError(
            QStringLiteral("The sheet has more than %1 rows").arg(m_options.limits.rows));
}

void SheetBuilder::touchRow(qint64 row)
{
    // Checked before the resize, so an absurd row number allocates nothing. Skipped rows are
    // created empty: row 5 put into a sheet of two rows makes it six rows long.
    checkRow(row);
    if (row >= m_sheet.rows.size())
        m_sheet.rows.resize(row + 1);
}

void SheetBuilder::checkLength(qsizetype chars) const
{
    if (chars > m_options.limits.cellChars)
        throw WorkbookError(QStringLiteral("A cell of the sheet holds more than %1 characters")
                                .arg(m_options.limits.cellChars));
}

void SheetBuilder::put(qint64 row, qint64 column, Cell cell)
{
    // The row exists even if the cell is empty or dropped below, and the column and length limits
    // apply to dropped cells too.
    touchRow(row);
    if (column < 0 || column >= m_options.limits.columns)
        throw WorkbookError(
            QStringLiteral("The sheet has more than %1 columns").arg(m_options.limits.columns));
    checkLength(cell.text.size());
    if (cell.type == CellType::Empty ||
        (m_options.firstColumns > 0 && column >= m_options.firstColumns))
        return;
    QList<Cell>& r = m_sheet.rows[row];
    if (column >= r.size()) {
        // Counts the gap cells the resize creates, before they are allocated: column 5 in a row of
        // two cells adds 5 + 1 - 2 = 4. Overwriting a held cell adds nothing.
        m_cells += column + 1 - r.size();
        if (m_cells > m_options.limits.cells)
            throw WorkbookError(
                QStringLiteral("The sheet has more than %1 cells").arg(m_options.limits.cells));
        r.resize(column + 1);
    }
    r[column] = std::move(cell);
}

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// Windows-1256 through glibc's iconv (Qt offers no such codec without ICU).
QString fromWindows1256(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP1256");
    if (cd == iconv_t(-1))
        throw WorkbookError(QStringLiteral("This system's iconv has no code page 1256"));
    // One byte of the code page becomes at most three bytes of UTF-8, so the result fits,
    // replacements included.
    QByteArray out(bytes.size() * 3 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* op = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // On a bad byte iconv stops with `in` at that byte and the earlier output kept, so the
        // loop can step over it and resume.
        if (iconv(cd, &in, &inLeft, &op, &outLeft) != size_t(-1))
            break;
        // A byte the code page leaves undefined: U+FFFD in its place.
        if (errno != EILSEQ && errno != EINVAL)
            break;
        if (outLeft < 3)
            break;
        *op++ = char(0xEF);
        *op++ = char(0xBF);
        *op++ = char(0xBD);
        outLeft -= 3;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    out.truncate(op - out.data());
    return QString::fromUtf8(out);
}

// The separator the first line uses most, outside quotes: comma, semicolon or tab.
QChar sniffSeparator(QStringView text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == u'"')
            quoted = !quoted;
        else if (!quoted && (ch == u'\n' || ch == u'\r'))
            break;
        else if (!quoted && ch == u',')
            ++comma;
        else if (!quoted && ch == u';')
            ++semicolon;
        else if (!quoted && ch == u'\t')
            ++tab;
    }
    // A tie for the most goes to comma first, then to semicolon: two semicolons, two tabs and one
    // comma give a semicolon. A line with none of the three gives a comma.
    if (semicolon > comma && semicolon >= tab)
        return u';';
    if (tab > comma && tab > semicolon)
        return u'\t';
    return u',';
}

} // namespace

QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                      : QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    // Stateless makes a sequence cut off at the end an error instead of input awaiting more bytes.
    // The decoding runs on the conversion to QString, so hasError() means something only after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1256(bytes);
}

Sheet ReadCsv(const QByteArray& bytes, const ReadOptions& options)
{
    if (bytes.size() > options.limits.fileBytes)
        throw WorkbookError(QStringLiteral("The file is larger than %1 MB")
                                .arg(megabytes(options.limits.fileBytes)));
    const QString text = DecodeText(bytes);
    Sheet sheet;
    sheet.format = Format::Csv;
    SheetBuilder b(sheet, options);
    const QChar sep = sniffSeparator(text);
    qint64 row = 0, column = 0;
    QString field;
    // fieldStarted tells an opening quote from one inside a field: ab"c keeps its quote as text.
    // rowStarted tells a line with a separator or text from a blank one.
    bool quoted = false, fieldStarted = false, rowStarted = false;
    const auto endField = [&] {
        // An empty field takes its column but stores nothing: for a,,b the put of b at column 2 is
        // what creates the empty cell at column 1.
        b.put(row, column, field.isEmpty() ? Cell{} : Cell{CellType::Text, field});
        field.clear();
        fieldStarted = false;
        ++column;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            // Checked per character, so a quote left open cannot gather more than one cell's
            // length of the remaining text.
            b.checkLength(field.size());
            continue;
        }
        if (ch == u'"' && !fieldStarted) {
            quoted = fieldStarted = rowStarted = true;
        } else if (ch == sep) {
            rowStarted = true;
            endField();
        } else if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            if (rowStarted || fieldStarted)
                endField();
            // A blank line still holds its place, so the rows after it keep their numbers.
            b.touchRow(row);
            ++row;
            column = 0;
            rowStarted = false;
        } else {
            field += ch;
            fieldStarted = rowStarted = true;
            b.checkLength(field.size());
        }
    }
    if (quoted)
        throw WorkbookError(QStringLiteral("A quoted field of the CSV text is not closed"));
    // Ends a last line that has no line break; after a final break nothing is started and no row
    // is added.
    if (rowStarted || fieldStarted) {
        endField();
        b.touchRow(row);
    }
    // Rows at the end that hold nothing are no rows.
    while (!sheet.rows.isEmpty() && sheet.rows.last().isEmpty())
        sheet.rows.removeLast();
    return sheet;
}

Format DetectFormat(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("The file cannot be opened: ") + path);
    // The content goes before the name, so a zip named .csv is still taken as .xlsx. A file
    // shorter than eight bytes just gives a shorter head.
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return Format::Xlsx;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return Format::Xls;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt")
        return Format::Csv;
    throw WorkbookError(QStringLiteral("The file is not a workbook (.xlsx, .xls or CSV)"));
}

Sheet ReadSheet(const QString& path, const ReadOptions& options)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        throw WorkbookError(QStringLiteral("The file cannot be opened: ") + path);
    if (fi.size() > options.limits.fileBytes)
        throw WorkbookError(QStringLiteral("The file is larger than %1 MB")
                                .arg(megabytes(options.limits.fileBytes)));
    switch (DetectFormat(path)) {
    case Format::Xlsx:
        return ReadXlsx(path, options);
    case Format::Xls:
        return ReadXls(path, options);
    case Format::Csv:
        break;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("The file cannot be opened: ") + path);
    // No more than the file holds, nor than the bound allows (the file may grow meanwhile).
    return ReadCsv(f.read(std::min(fi.size(), options.limits.fileBytes) + 1), options);
}

} // namespace tavrik::workbook
