// .xls (BIFF in an OLE compound file) through libfreexl, which reads cells and their stored
// values only. The sheet's size is checked against the bounds before a cell is read.
// libfreexl itself is not safe against a damaged file (a few changed bytes of a small
// workbook make freexl_open free a wild pointer), so it runs in a child process of its own,
// bounded in time, that hands the cells back through a pipe: a file that crashes it or makes
// it hang is refused, and the program goes on.
#include "platform/workbook/Readers.h"
#include "platform/workbook/SheetBuilder.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QTime>
#include <freexl.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

Sheet readWithFreexl(const QString& path, const ReadOptions& options)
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

constexpr int kChildSeconds = 60;                 // a 64 MB workbook reads in a few seconds
constexpr qint64 kMaxReply = 512LL * 1024 * 1024; // the cells as the child sends them

QByteArray refusal(const QString& message)
{
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds << qint8(1) << message;
    return out;
}

// The child's reply: 0 and the sheet (its name, then row, column, type and text of each cell,
// then the row count), or 1 and the message of the refusal.
QByteArray replyOf(const QString& path, const ReadOptions& options)
{
    try {
        const Sheet sheet = readWithFreexl(path, options);
        QByteArray out;
        QDataStream ds(&out, QIODevice::WriteOnly);
        ds << qint8(0) << sheet.name;
        for (qsizetype r = 0; r < sheet.rows.size(); ++r)
            for (qsizetype c = 0; c < sheet.rows.at(r).size(); ++c) {
                const Cell& cell = sheet.rows.at(r).at(c);
                if (cell.type != CellType::Empty)
                    ds << qint64(r) << qint64(c) << qint8(cell.type) << cell.text;
            }
        ds << qint64(-1) << qint64(sheet.rows.size());
        return out;
    } catch (const WorkbookError& e) {
        return refusal(e.message());
    } catch (...) {
        return refusal(QStringLiteral("The .xls workbook cannot be read"));
    }
}

void writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

WorkbookError damaged()
{
    return WorkbookError(QStringLiteral("The .xls workbook is damaged and cannot be read"));
}

Sheet sheetOfReply(const QByteArray& reply, const ReadOptions& options)
{
    QDataStream ds(reply);
    qint8 kind = -1;
    ds >> kind;
    if (kind == 1) {
        QString message;
        ds >> message;
        throw WorkbookError(ds.status() == QDataStream::Ok ? message : damaged().message());
    }
    if (kind != 0)
        throw damaged();
    Sheet sheet;
    sheet.format = Format::Xls;
    ds >> sheet.name;
    // The bounds again, on this side.
    SheetBuilder b(sheet, options);
    for (;;) {
        qint64 row = 0, column = 0;
        qint8 type = 0;
        QString text;
        ds >> row;
        if (ds.status() != QDataStream::Ok)
            throw damaged();
        if (row < 0)
            break;
        ds >> column >> type >> text;
        if (ds.status() != QDataStream::Ok || type <= qint8(CellType::Empty) ||
            type > qint8(CellType::Boolean))
            throw damaged();
        b.put(row, column, {CellType(type), text});
    }
    qint64 rows = 0;
    ds >> rows;
    if (ds.status() != QDataStream::Ok || rows < sheet.rows.size())
        throw damaged();
    if (rows > 0)
        b.touchRow(rows - 1);
    return sheet;
}

} // namespace

Sheet ReadXls(const QString& path, const ReadOptions& options)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw WorkbookError(QStringLiteral("The .xls workbook cannot be read: no pipe"));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw WorkbookError(QStringLiteral("The .xls workbook cannot be read: no process"));
    }
    if (pid == 0) {
        // The child: read, reply, and end without running anything of the parent's at exit.
        ::close(fds[0]);
        writeAll(fds[1], replyOf(path, options));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray reply;
    bool tooLong = false, tooMuch = false;
    QDeadlineTimer deadline(kChildSeconds * 1000);
    char buffer[1 << 16];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            tooLong = true;
            break;
        }
        const ssize_t n = ready < 0 ? -1 : ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (reply.size() + n > kMaxReply) {
            tooMuch = true;
            break;
        }
        reply.append(buffer, n);
    }
    ::close(fds[0]);
    if (tooLong || tooMuch)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (tooLong)
        throw WorkbookError(
            QStringLiteral("The .xls workbook took longer than %1 s to read").arg(kChildSeconds));
    if (tooMuch)
        throw WorkbookError(QStringLiteral("The .xls workbook holds more than the bounds allow"));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw damaged();
    return sheetOfReply(reply, options);
}

} // namespace tavrik::workbook
