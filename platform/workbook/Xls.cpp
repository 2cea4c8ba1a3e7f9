// .xls (BIFF in an OLE compound file) through libfreexl, which reads cells and their stored
// values only. The sheet's size is checked against the bounds before a cell is read.
#include "platform/workbook/Readers.h"
#include "platform/workbook/SheetBuilder.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTime>
#include <freexl.h>

namespace tavrik::workbook {

namespace {

class FreexlHandle
{
public:
    explicit FreexlHandle(const QString& path)
    {
        m_status = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    }
    ~FreexlHandle()
    {
        // freexl_close is due after a failed open too.
        if (m_handle)
            freexl_close(m_handle);
    }
    FreexlHandle(const FreexlHandle&) = delete;
    FreexlHandle& operator=(const FreexlHandle&) = delete;
    bool ok() const { return m_status == FREEXL_OK && m_handle; }
    const void* get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
    int m_status = 0;
};

// A date, date-and-time or time text of freexl as the serial number a workbook stores.
Cell serialOf(const char* text, bool hasDate, bool hasTime)
{
    const QString s = QString::fromLatin1(text);
    double serial = 0;
    if (hasDate) {
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return {CellType::Text, s};
        serial = double(QDate(1899, 12, 30).daysTo(d));
    }
    if (hasTime) {
        const QTime t = QTime::fromString(hasDate ? s.mid(11) : s, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            return {CellType::Text, s};
        serial += t.msecsSinceStartOfDay() / 86'400'000.0;
    }
    return {CellType::Number, QString::number(serial, 'g', QLocale::FloatingPointShortest)};
}

} // namespace

Sheet ReadXls(const QString& path, const ReadOptions& options)
{
    const Limits& limits = options.limits;
    FreexlHandle h(path);
    if (!h.ok())
        throw WorkbookError(QStringLiteral("The file is not an .xls workbook that can be read"));
    unsigned int info = 0;
    if (freexl_get_info(h.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(QStringLiteral("The workbook is protected by a password"));
    unsigned int sheets = 0;
    if (freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw WorkbookError(QStringLiteral("The workbook has no sheet"));
    const int index = options.sheet >= 0 ? options.sheet : 0;
    if (index >= int(sheets))
        throw WorkbookError(QStringLiteral("The workbook has no sheet %1").arg(index + 1));
    Sheet sheet;
    sheet.format = Format::Xls;
    const char* name = nullptr;
    if (freexl_get_worksheet_name(h.get(), (unsigned short)index, &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(h.get(), (unsigned short)index) != FREEXL_OK ||
        freexl_worksheet_dimensions(h.get(), &rows, &columns) != FREEXL_OK)
        throw WorkbookError(QStringLiteral("The workbook's sheet cannot be read"));
    if (qint64(rows) > limits.rows)
        throw WorkbookError(QStringLiteral("The sheet has more than %1 rows").arg(limits.rows));
    if (int(columns) > limits.columns)
        throw WorkbookError(
            QStringLiteral("The sheet has more than %1 columns").arg(limits.columns));
    const int kept =
        options.firstColumns > 0 ? std::min<int>(columns, options.firstColumns) : int(columns);
    SheetBuilder b(sheet, options);
    for (unsigned int r = 0; r < rows; ++r) {
        b.touchRow(r);
        for (int c = 0; c < kept; ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(h.get(), r, (unsigned short)c, &v) != FREEXL_OK)
                throw WorkbookError(QStringLiteral("The workbook's sheet is damaged"));
            Cell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell = {CellType::Number, QString::number(v.value.int_value)};
                break;
            case FREEXL_CELL_DOUBLE:
                cell = {CellType::Number,
                        QString::number(v.value.double_value, 'g', QLocale::FloatingPointShortest)};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value && *v.value.text_value)
                    cell = {CellType::Text, QString::fromUtf8(v.value.text_value)};
                break;
            case FREEXL_CELL_DATE:
                cell = serialOf(v.value.text_value, true, false);
                break;
            case FREEXL_CELL_DATETIME:
                cell = serialOf(v.value.text_value, true, true);
                break;
            case FREEXL_CELL_TIME:
                cell = serialOf(v.value.text_value, false, true);
                break;
            default:
                break;
            }
            b.put(r, c, std::move(cell));
        }
    }
    // freexl counts the rows of the used range: rows at its end that hold nothing are no rows.
    while (!sheet.rows.isEmpty() && sheet.rows.last().isEmpty())
        sheet.rows.removeLast();
    return sheet;
}

} // namespace tavrik::workbook
