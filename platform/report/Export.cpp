/*
 * Turns a prepared report into a file on disk, in any of seven formats. exportReport picks the
 * writer: PDF and picture formats have the pages painted by renderPage or renderPageImage, HTML
 * places each item itself, and the two spreadsheet formats share buildExportGrid, which reduces
 * positioned text to rows and columns. The writers build the new content beside the target,
 * through QSaveFile or a ".part" file, and move it into place at the end. A failure leaves as a
 * ReportError made by writeError. Calls share no state beyond two constant regular expressions.
 */
#include "platform/report/Export.h"

#include "platform/report/Expression.h"
#include "platform/report/Render.h"
#include "platform/report/ReportError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <map>
#include <optional>
#include <tuple>

#include <tiffio.h>
#include <xlsxwriter.h>

namespace tavrik::report {

namespace {

// Returns the error instead of throwing it, so that the throw stays visible at the call. The
// two-argument arg() fills both places in one pass; a file name that contains "%2" is therefore
// not taken for a placeholder.
ReportError writeError(const QString& file, const QString& why)
{
    return ReportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), why));
}

// Converts report units to points, 72 to the inch: a page 8.5 * kUnitsPerInch wide gives 612 pt.
// ExactMatch keeps Qt from replacing the size by a standard one that is merely close.
QPageSize pageSizeOf(const PreparedPage& p)
{
    const QSizeF pt(p.size.width() * 72.0 / kUnitsPerInch, p.size.height() * 72.0 / kUnitsPerInch);
    return QPageSize(pt, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

// Checks the folder only, giving a clearer message than a failed open would. Missing rights or a
// locked file show up later, when the writer opens or renames the file.
void requireWritable(const QString& file)
{
    const QFileInfo fi(file);
    if (!fi.absoluteDir().exists())
        throw writeError(file, QStringLiteral("the folder does not exist"));
}

// Gives "#rrggbb", without the alpha channel; an invalid colour stands for no colour and becomes
// "transparent".
QString cssColor(const QColor& c)
{
    return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("transparent");
}

// A cell's text read as a number the way a memo shows one: "1,250,000", "-300,000.5", in
// Western, Persian or Arabic-Indic digits. `decimals` and `grouped` describe how it was shown,
// so that the sheet shows it the same way.
struct CellNumber
{
    QString plain; // "-300000.5"
    // Digits shown after the decimal point, 0 to 4, trailing zeros included: "12.50" has 2.
    int decimals = 0;
    bool grouped = false;
};
// Returns nothing for text that is not wholly a number, and the caller then keeps it as text. That
// also covers a cell into which the grid joined two texts, such as "12 34".
std::optional<CellNumber> cellNumber(const QString& text)
{
    QString t = text.trimmed();
    for (QChar& c : t) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u == 0x066C)
            c = u',';
        else if (u == 0x066B)
            c = u'.';
    }
    // The whole part is 0, or up to 15 digits either ungrouped or in correct groups of three,
    // which a double can hold exactly. Leading zeros do not match, so a code such as "007" stays
    // text and keeps its zeros; "1,25" fails for its short group.
    static const QRegularExpression re(
        QStringLiteral(R"(^-?(0|[1-9]\d{0,2}(,\d{3}){0,4}|[1-9]\d{0,14})(\.\d{1,4})?$)"));
    if (t.isEmpty() || !re.match(t).hasMatch())
        return std::nullopt;
    CellNumber n;
    // Must be read before the commas are removed below, as remove() changes t itself.
    n.grouped = t.contains(u',');
    const qsizetype dot = t.indexOf(u'.');
    // For "-300,000.5" the size is 10 and the dot is at 8, so 10 - 8 - 1 gives 1 decimal.
    n.decimals = dot < 0 ? 0 : int(t.size() - dot - 1);
    n.plain = t.remove(u',');
    return n;
}

// A Gregorian date as a memo shows it ("2024/03/20"); solar dates stay text, as a sheet
// would read them as Gregorian.
std::optional<QDate> cellDate(const QString& text)
{
    // The digits must be ASCII here: unlike cellNumber, this does no digit conversion, so a date
    // in Persian digits remains text.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{4})/(\d{2})/(\d{2})$)"));
    const auto m = re.match(text.trimmed());
    // The year limit is what tells the calendars apart: "1403/01/15" is refused as 1403 is below
    // 1900, while "2024/03/20" passes.
    if (!m.hasMatch() || m.captured(1).toInt() < 1900)
        return std::nullopt;
    // The pattern checks the shape only; "2024/02/30" matches it and is refused by isValid().
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// One character of the Arabic script, which Persian uses too, is enough to turn the whole sheet.
bool hasRightToLeftText(const ExportGrid& g)
{
    for (const ExportCell& c : g.cells)
        for (QChar ch : c.text)
            if (ch.script() == QChar::Script_Arabic)
                return true;
    return false;
}

} // namespace

// The text shown for a format. A value without a case gives an empty string, as it does in
// exportFormatSuffix.
QString exportFormatName(ExportFormat f)
{
    switch (f) {
    case ExportFormat::Pdf:
        return QStringLiteral("PDF");
    case ExportFormat::Xml:
        return QStringLiteral("XML (Excel)");
    case ExportFormat::Html:
        return QStringLiteral("HTML");
    case ExportFormat::Xlsx:
        return QStringLiteral("Excel (xlsx)");
    case ExportFormat::Jpeg:
        return QStringLiteral("JPEG");
    case ExportFormat::Png:
        return QStringLiteral("PNG");
    case ExportFormat::Tiff:
        return QStringLiteral("TIFF");
    }
    return QString();
}

// The file name ending, without the dot. It is not the name exportImages passes to Qt: JPEG has
// the suffix "jpg" but the format "JPEG".
QString exportFormatSuffix(ExportFormat f)
{
    switch (f) {
    case ExportFormat::Pdf:
        return QStringLiteral("pdf");
    case ExportFormat::Xml:
        return QStringLiteral("xml");
    case ExportFormat::Html:
        return QStringLiteral("html");
    case ExportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ExportFormat::Jpeg:
        return QStringLiteral("jpg");
    case ExportFormat::Png:
        return QStringLiteral("png");
    case ExportFormat::Tiff:
        return QStringLiteral("tif");
    }
    return QString();
}

// Paints the pages into a ".part" file in the target's folder and renames it when complete, so an
// earlier export stays whole while the new one is being made.
void exportPdf(const PreparedReport& r, const QString& fileName)
{
    // The first page's size is needed before painting starts, so a report without pages cannot go
    // on.
    if (r.pages.empty())
        throw writeError(fileName, QStringLiteral("the report has no page"));
    requireWritable(fileName);
    const QString part = fileName + QStringLiteral(".part");
    {
        // The braces around the writer matter: painter and writer must be destroyed, and the file
        // closed, before the rename below. The painter is declared after the writer and so goes
        // first.
        QPdfWriter w(part);
        w.setResolution(1200);
        w.setTitle(r.name);
        w.setCreator(QStringLiteral("Tavrik"));
        // Without margins the painter's origin is the corner of the paper, and the item positions
        // need no shift.
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The first page exists as soon as the painter begins, so its size has to be set before
        // that.
        w.setPageSize(pageSizeOf(r.pages[0]));
        QPainter p;
        if (!p.begin(&w))
            throw writeError(fileName, QStringLiteral("the file cannot be written"));
        for (size_t i = 0; i < r.pages.size(); ++i) {
            // A new size takes effect with the next newPage(), hence the order of the two calls.
            // Page 0 needs neither, having been opened by begin().
            if (i > 0) {
                w.setPageSize(pageSizeOf(r.pages[i]));
                w.newPage();
            }
            renderPage(p, r.pages[i]);
        }
        p.end();
    }
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(fileName);
    if (!QFile::rename(part, fileName)) {
        QFile::remove(part);
        throw writeError(fileName, QStringLiteral("the file cannot be written"));
    }
}

// Lays the texts of all pages on one tall sheet and derives rows and columns from their top and
// left edges. Pictures, lines, shapes and barcodes are left out, as are blank texts. A report with
// no text gives a grid of 0 rows and 0 columns.
ExportGrid buildExportGrid(const PreparedReport& r)
{
    struct Item
    {
        // In report units; top counts from the start of the first page, not of the item's own
        // page.
        double top, left;
        QString text;
        bool bold;
    };
    std::vector<Item> items;
    double pageOffset = 0;
    for (const PreparedPage& p : r.pages) {
        for (const PreparedItem& it : p.items) {
            const PreparedText* t = it.text();
            if (!t || t->text.trimmed().isEmpty())
                continue;
            QString text = t->text;
            // The pair goes first: replacing the single return first would turn one "\r\n" into
            // two line breaks.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            items.push_back(
                {it.rect.top() + pageOffset, it.rect.left(), text, t->style->font.bold});
        }
        // Puts each page below the previous one, so equal heights on different pages do not share
        // a row. With pages 1000 high, a text at 20 on the second page gets the top 1020.
        pageOffset += p.size.height();
    }
    // Positions closer than this share a row or a column.
    constexpr double kSnap = 3;
    // Reduces positions to the starts of rows or columns. The distance is measured from the last
    // start, not from the last value, so a chain of close values cannot grow without limit: 10,
    // 12, 14 gives the starts 10 and 14. The vector is taken by value because it is sorted here,
    // and the distance test relies on that order.
    auto clusters = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::vector<double> starts;
        for (double x : v)
            if (starts.empty() || x - starts.back() > kSnap)
                starts.push_back(x);
        return starts;
    };
    std::vector<double> tops, lefts;
    for (const Item& i : items) {
        tops.push_back(i.top);
        lefts.push_back(i.left);
    }
    const std::vector<double> rowStarts = clusters(tops);
    const std::vector<double> colStarts = clusters(lefts);
    // Finds the last start that is not above x + kSnap: with the starts 10 and 100, 12 gives index
    // 0. The smallest start is never above x, so the result is not negative for positions that
    // went through clusters; max(0, ...) below is only a guard.
    auto indexOf = [](const std::vector<double>& starts, double x) {
        auto it = std::upper_bound(starts.begin(), starts.end(), x + kSnap);
        return int(it - starts.begin()) - 1;
    };
    std::map<std::pair<int, int>, ExportCell> cells;
    for (const Item& i : items) {
        const int row = std::max(0, indexOf(rowStarts, i.top));
        const int col = std::max(0, indexOf(colStarts, i.left));
        // The first text to reach a cell sets its content and its bold flag. Later ones are
        // appended after a space, in page order and then item order, and their bold flag is not
        // used.
        auto [it, inserted] = cells.try_emplace({row, col}, ExportCell{row, col, i.text, i.bold});
        if (!inserted)
            it->second.text += u' ' + i.text;
    }
    ExportGrid g;
    g.rows = int(rowStarts.size());
    g.columns = int(colStarts.size());
    // The map is ordered by row and then column, so the cells come out row by row. exportXml
    // depends on this.
    for (auto& [k, c] : cells)
        g.cells.push_back(c);
    return g;
}

// Writes an XML spreadsheet with one worksheet. Numbers are stored as numbers and everything else
// as strings, dates included; bold is the one style kept.
void exportXml(const PreparedReport& r, const QString& fileName)
{
    requireWritable(fileName);
    const ExportGrid g = buildExportGrid(r);
    // Writes to a temporary file that replaces the target at commit(). If the function leaves
    // earlier, the target is untouched.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw writeError(fileName, f.errorString());
    QXmlStreamWriter w(&f);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeProcessingInstruction(QStringLiteral("mso-application"),
                                 QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ns = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    // The same namespace is declared twice on purpose: as the default for the elements, and with
    // the prefix "ss" for the attributes, as an XML attribute without a prefix belongs to no
    // namespace. Both declarations attach to the next element, Workbook.
    w.writeDefaultNamespace(ns);
    w.writeNamespace(ns, QStringLiteral("ss"));
    w.writeStartElement(ns, QStringLiteral("Workbook"));
    w.writeStartElement(ns, QStringLiteral("Styles"));
    w.writeStartElement(ns, QStringLiteral("Style"));
    w.writeAttribute(ns, QStringLiteral("ID"), QStringLiteral("b"));
    // An empty element closes itself, so the two end calls below belong to Style and Styles.
    w.writeEmptyElement(ns, QStringLiteral("Font"));
    w.writeAttribute(ns, QStringLiteral("Bold"), QStringLiteral("1"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(ns, QStringLiteral("Worksheet"));
    // Excel allows at most 31 characters in a sheet name and no empty one.
    w.writeAttribute(ns, QStringLiteral("Name"),
                     r.name.isEmpty() ? QStringLiteral("Report") : r.name.left(31));
    w.writeStartElement(ns, QStringLiteral("Table"));
    int currentRow = -1;
    for (const ExportCell& c : g.cells) {
        // Opens a Row element when the row changes. This needs the cells in row order; otherwise
        // the same Row would be opened twice.
        if (c.row != currentRow) {
            if (currentRow >= 0)
                w.writeEndElement();
            w.writeStartElement(ns, QStringLiteral("Row"));
            // Index counts from 1, and giving it makes empty rows unnecessary: grid row 4 is
            // written as 5 whatever came before. Cells do the same with their column.
            w.writeAttribute(ns, QStringLiteral("Index"), QString::number(c.row + 1));
            currentRow = c.row;
        }
        w.writeStartElement(ns, QStringLiteral("Cell"));
        w.writeAttribute(ns, QStringLiteral("Index"), QString::number(c.column + 1));
        if (c.bold)
            w.writeAttribute(ns, QStringLiteral("StyleID"), QStringLiteral("b"));
        w.writeStartElement(ns, QStringLiteral("Data"));
        // A number is written without its group commas, "1250000" for "1,250,000", as the Number
        // type requires. How it was shown is not stored in this format.
        const auto number = cellNumber(c.text);
        w.writeAttribute(ns, QStringLiteral("Type"),
                         number ? QStringLiteral("Number") : QStringLiteral("String"));
        w.writeCharacters(number ? number->plain : c.text);
        w.writeEndElement();
        w.writeEndElement();
    }
    // The last Row is still open, unless the grid had no cell at all. The three ends after it
    // close Table, Worksheet and Workbook.
    if (currentRow >= 0)
        w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // commit() also fails when an earlier write to the file failed, so the single writes are not
    // checked.
    if (!f.commit())
        throw writeError(fileName, f.errorString());
}

// Like exportXml it starts from the grid, but it also keeps the shown number format, real dates,
// the sheet direction and column widths.
void exportXlsx(const PreparedReport& r, const QString& fileName)
{
    requireWritable(fileName);
    const ExportGrid g = buildExportGrid(r);
    const QString part = fileName + QStringLiteral(".part");
    const QByteArray path = QFile::encodeName(part);
    // Sets up the workbook in memory; the file itself is written by workbook_close, which is where
    // a bad path or a full disk is reported.
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb)
        throw writeError(fileName, QStringLiteral("the file cannot be written"));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    if (hasRightToLeftText(g))
        worksheet_right_to_left(ws);
    // One format per look: bold or not, the number shape shown, dates.
    std::map<std::tuple<bool, int, bool>, lxw_format*> numberFormats;
    // Makes a format on first use and reuses it for cells that look alike. The workbook owns the
    // formats, so the map holds plain pointers and frees nothing.
    auto numberFormat = [&](bool isBold, int decimals, bool grouped) {
        // A reference into the map: a new key starts as null, and the assignment below fills the
        // entry itself.
        lxw_format*& f = numberFormats[{isBold, decimals, grouped}];
        if (!f) {
            f = workbook_add_format(wb);
            if (isBold)
                format_set_bold(f);
            // Rebuilds the look of the text: "-300,000.5" has one decimal and groups, giving
            // "#,##0.0"; "12.50" gives "0.00".
            QString mask = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
            if (decimals > 0)
                mask += u'.' + QString(decimals, u'0');
            format_set_num_format(f, mask.toLatin1().constData());
        }
        return f;
    };
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy/mm/dd");
    lxw_format* boldDate = workbook_add_format(wb);
    format_set_num_format(boldDate, "yyyy/mm/dd");
    format_set_bold(boldDate);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    // In characters, with 8 as the least. max(1, ...) keeps one column for an empty grid.
    std::vector<int> widths(size_t(std::max(1, g.columns)), 8);
    for (const ExportCell& c : g.cells) {
        // Used for strings alone. A cell takes a single format, so bold numbers and bold dates
        // need formats that carry both properties.
        lxw_format* fmt = c.bold ? bold : nullptr;
        if (const auto n = cellNumber(c.text))
            worksheet_write_number(ws, lxw_row_t(c.row), lxw_col_t(c.column), n->plain.toDouble(),
                                   numberFormat(c.bold, n->decimals, n->grouped));
        else if (const auto d = cellDate(c.text)) {
            lxw_datetime dt{d->year(), d->month(), d->day(), 0, 0, 0};
            worksheet_write_datetime(ws, lxw_row_t(c.row), lxw_col_t(c.column), &dt,
                                     c.bold ? boldDate : dateFormat);
        } else
            worksheet_write_string(ws, lxw_row_t(c.row), lxw_col_t(c.column),
                                   c.text.toUtf8().constData(), fmt);
        // The longest text plus 2, between 8 and 60: 12 characters give 14, and 100 give 60.
        widths[size_t(c.column)] =
            std::max(widths[size_t(c.column)], int(std::min<qsizetype>(60, c.text.size() + 2)));
    }
    for (size_t i = 0; i < widths.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), widths[i], nullptr);
    // Writes the file and frees the workbook with its sheet and formats, so wb, ws and the format
    // pointers must not be used after this.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(part);
        throw writeError(fileName, QString::fromUtf8(lxw_strerror(err)));
    }
    // The old file is removed first because QFile::rename refuses an existing target.
    QFile::remove(fileName);
    if (!QFile::rename(part, fileName)) {
        QFile::remove(part);
        throw writeError(fileName, QStringLiteral("the file cannot be written"));
    }
}

// Builds the whole document in memory and writes it at the end. Each page is a box of fixed size
// in which items stand at their report positions, one report unit to one CSS pixel.
void exportHtml(const PreparedReport& r, const QString& fileName)
{
    requireWritable(fileName);
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n")
             .arg(r.name.toHtmlEscaped());
    // Rule .n has to stay after .t: both have the same weight, so the later white-space wins and
    // turns wrapping off. The column direction of .t is what makes justify-content act vertically,
    // and border-box keeps frames inside the item's size.
    h += QStringLiteral("<style>body{background:#888;margin:0}.page{position:relative;overflow:"
                        "hidden;background:#fff;"
                        "margin:12px auto}.t{position:absolute;box-sizing:border-box;padding:1px "
                        "2px;overflow:visible;display:flex;flex-direction:column;"
                        "white-space:pre-wrap;line-height:normal}.n{white-space:pre}svg{position:"
                        "absolute;left:0;top:"
                        "0}img{position:absolute}"
                        "</style></head><body>\n");
    for (const PreparedPage& p : r.pages) {
        const double pw = p.size.width(), ph = p.size.height();
        h += QStringLiteral("<div class=\"page\" style=\"width:%1px;height:%2px\">\n")
                 .arg(pw)
                 .arg(ph);
        // Lines, shapes and bars of the page gather here while texts and pictures go straight to
        // h; all of them use the page's coordinates.
        QString svg;
        for (const PreparedItem& it : p.items) {
            const QRectF& rc = it.rect;
            // Chooses the branch by the type of the content; a type without a branch writes
            // nothing. A return inside the lambda ends this item only, not the export.
            std::visit(
                [&](const auto& c) {
                    using T = std::decay_t<decltype(c)>;
                    if constexpr (std::is_same_v<T, PreparedText>) {
                        const TextStyle& s = *c.style;
                        const char* align = s.hAlign == HAlign::Right     ? "right"
                                            : s.hAlign == HAlign::Center  ? "center"
                                            : s.hAlign == HAlign::Justify ? "justify"
                                                                          : "left";
                        // The styles below are appended to this string, so each part must end with
                        // a semicolon.
                        QString style =
                            QStringLiteral(
                                "left:%1px;top:%2px;width:%3px;height:%4px;"
                                "font-family:'%5';font-size:%6pt;color:%7;text-align:%8;")
                                .arg(rc.left())
                                .arg(rc.top())
                                .arg(rc.width())
                                .arg(rc.height())
                                .arg(s.font.family.toHtmlEscaped())
                                .arg(s.font.size)
                                .arg(cssColor(s.font.color), QLatin1String(align));
                        // The template's vertical alignment; nothing is clipped, so the dots
                        // below a line stay ("پسته", not "بسته").
                        style += s.vAlign == VAlign::Center
                                     ? QStringLiteral("justify-content:center;")
                                 : s.vAlign == VAlign::Bottom
                                     ? QStringLiteral("justify-content:flex-end;")
                                     : QStringLiteral("justify-content:flex-start;");
                        if (s.font.bold)
                            style += QStringLiteral("font-weight:bold;");
                        if (s.font.italic)
                            style += QStringLiteral("font-style:italic;");
                        if (s.font.underline)
                            style += QStringLiteral("text-decoration:underline;");
                        if (s.fill.isValid())
                            style += QStringLiteral("background:%1;").arg(cssColor(s.fill));
                        // CSS turns clockwise for a positive angle, so the minus sign makes the
                        // rotation counter-clockwise. The box turns about its centre, the CSS
                        // default.
                        if (s.rotation)
                            style += QStringLiteral("transform:rotate(-%1deg);").arg(s.rotation);
                        // One description serves up to four sides; frame.lines is a set of bits,
                        // one for each side drawn.
                        const QString border = QStringLiteral("%1px solid %2")
                                                   .arg(s.frame.width)
                                                   .arg(cssColor(s.frame.color));
                        if (s.frame.lines & FrameLine::Left)
                            style += QStringLiteral("border-left:") + border + u';';
                        if (s.frame.lines & FrameLine::Top)
                            style += QStringLiteral("border-top:") + border + u';';
                        if (s.frame.lines & FrameLine::Right)
                            style += QStringLiteral("border-right:") + border + u';';
                        if (s.frame.lines & FrameLine::Bottom)
                            style += QStringLiteral("border-bottom:") + border + u';';
                        // Escaping comes before the line breaks, or the <br> tags would be escaped
                        // as well. Again "\r\n" is replaced first so that it gives one break, not
                        // two.
                        QString text = c.text.toHtmlEscaped();
                        text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
                            .replace(u'\r', QStringLiteral("<br>"))
                            .replace(u'\n', QStringLiteral("<br>"));
                        // All four values go into one arg() call, which fills them in a single
                        // pass. With chained calls, a report text containing "%4" would be taken
                        // for a placeholder.
                        h += QStringLiteral("<div class=\"t%1\" dir=\"%2\" "
                                            "style=\"%3\"><span>%4</span></div>\n")
                                 .arg(s.wordWrap ? QString() : QStringLiteral(" n"),
                                      s.rightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"),
                                      style, text);
                    } else if constexpr (std::is_same_v<T, PreparedImage>) {
                        if (c.image.isNull())
                            return;
                        // The picture is embedded as base64 PNG, so the HTML file needs no other
                        // file beside it.
                        QByteArray png;
                        QBuffer buf(&png);
                        buf.open(QIODevice::WriteOnly);
                        c.image.save(&buf, "PNG");
                        h += QStringLiteral("<img "
                                            "style=\"left:%1px;top:%2px;width:%3px;height:%4px;"
                                            "object-fit:%5\" src=\"data:image/png;base64,%6\">\n")
                                 .arg(rc.left())
                                 .arg(rc.top())
                                 .arg(rc.width())
                                 .arg(rc.height())
                                 .arg(c.keepAspect ? QStringLiteral("contain")
                                                   : QStringLiteral("fill"),
                                      QString::fromLatin1(png.toBase64()));
                    } else if constexpr (std::is_same_v<T, PreparedLine>) {
                        // Runs from the top left to the bottom right corner of the rectangle; a
                        // horizontal line has height 0.
                        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" "
                                              "stroke=\"%5\" stroke-width=\"%6\"/>")
                                   .arg(rc.left())
                                   .arg(rc.top())
                                   .arg(rc.right())
                                   .arg(rc.bottom())
                                   .arg(cssColor(c.color))
                                   .arg(c.penWidth);
                    } else if constexpr (std::is_same_v<T, PreparedShape>) {
                        // "none" must be written out for a missing fill, as SVG otherwise fills
                        // shapes with black. A pen width of 0 means no outline.
                        const QString common =
                            QStringLiteral("stroke=\"%1\" stroke-width=\"%2\" fill=\"%3\"")
                                .arg(c.penWidth > 0 ? cssColor(c.color) : QStringLiteral("none"))
                                .arg(c.penWidth)
                                .arg(c.fill.isValid() ? cssColor(c.fill) : QStringLiteral("none"));
                        if (c.shape == ShapeKind::Ellipse)
                            svg += QStringLiteral(
                                       "<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" %5/>")
                                       .arg(rc.center().x())
                                       .arg(rc.center().y())
                                       .arg(rc.width() / 2)
                                       .arg(rc.height() / 2)
                                       .arg(common);
                        else
                            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" "
                                                  "height=\"%4\" rx=\"%5\" %6/>")
                                       .arg(rc.left())
                                       .arg(rc.top())
                                       .arg(rc.width())
                                       .arg(rc.height())
                                       .arg(c.shape == ShapeKind::RoundRectangle ? c.curve : 0.0)
                                       .arg(common);
                    } else if constexpr (std::is_same_v<T, PreparedBarcode>) {
                        const auto& m = c.pattern.modules;
                        // Height kept free for the text under the bars: the font size converted
                        // from points to report units, times 1.25 for the line. A 72 pt font takes
                        // 1.25 * kUnitsPerInch.
                        const double textH =
                            c.showText ? c.font.size * kUnitsPerInch / 72.0 * 1.25 : 0;
                        // The width is shared by the modules and a quiet zone on each side. With
                        // 95 modules, 10 quiet modules and a width of 230, w is 230 / 115 = 2; the
                        // bars start 20 from the left and end 20 before the right edge.
                        const double w =
                            rc.width() / (double(m.size()) + 2.0 * c.pattern.quietModules);
                        const double x0 = rc.left() + w * c.pattern.quietModules;
                        // One rectangle for each dark module; light ones only advance the
                        // position. The bars keep a height of at least 1 even when the text would
                        // take the whole box.
                        for (size_t i = 0; i < m.size(); ++i)
                            if (m[i])
                                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" "
                                                      "height=\"%4\" fill=\"%5\"/>")
                                           .arg(x0 + w * double(i))
                                           .arg(rc.top())
                                           .arg(w)
                                           .arg(std::max(1.0, rc.height() - textH))
                                           .arg(cssColor(c.color));
                        if (c.showText)
                            h += QStringLiteral("<div class=\"t n\" "
                                                "style=\"left:%1px;top:%2px;width:%3px;text-align:"
                                                "center;font-size:%4pt\">%5</div>\n")
                                     .arg(rc.left())
                                     .arg(rc.bottom() - textH)
                                     .arg(rc.width())
                                     .arg(c.font.size)
                                     .arg(c.pattern.text.toHtmlEscaped());
                    }
                },
                it.content);
        }
        if (!svg.isEmpty())
            h += QStringLiteral("<svg width=\"%1\" height=\"%2\">%3</svg>\n")
                     .arg(pw)
                     .arg(ph)
                     .arg(svg);
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw writeError(fileName, f.errorString());
    // UTF-8 must match the charset named in the head. A failed write makes commit() below fail.
    f.write(h.toUtf8());
    if (!f.commit())
        throw writeError(fileName, f.errorString());
}

// Writes one picture file per page and returns their names in page order; a report without pages
// gives an empty list and no file. Each page is committed by itself, so when one fails, the files
// of the pages before it remain.
QStringList exportImages(const PreparedReport& r, const QString& fileName, const char* format,
                         double dpi, int quality)
{
    requireWritable(fileName);
    QStringList written;
    const QFileInfo fi(fileName);
    for (size_t i = 0; i < r.pages.size(); ++i) {
        QString name = fileName;
        // The first page keeps the given name and the others get their number before the suffix:
        // "sales.png", "sales.2.png", "sales.3.png".
        if (i > 0)
            name = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".%1.").arg(i + 1) +
                                     fi.suffix());
        const QImage img = renderPageImage(r.pages[i], dpi);
        QSaveFile f(name);
        // The order counts: commit() runs only after the picture was saved completely. On a
        // failure QSaveFile drops its temporary file and the old picture stays.
        if (!f.open(QIODevice::WriteOnly) || !img.save(&f, format, quality) || !f.commit())
            throw writeError(name, QStringLiteral("the picture cannot be written"));
        written << name;
    }
    return written;
}

// Writes the pages into one multi-page black-and-white TIFF with fax group 4 compression, through
// a ".part" file as in exportPdf.
void exportTiff(const PreparedReport& r, const QString& fileName, double dpi)
{
    if (r.pages.empty())
        throw writeError(fileName, QStringLiteral("the report has no page"));
    requireWritable(fileName);
    const QString part = fileName + QStringLiteral(".part");
    TIFF* tif = TIFFOpen(QFile::encodeName(part).constData(), "w");
    if (!tif)
        throw writeError(fileName, QStringLiteral("the file cannot be written"));
    bool ok = true;
    const int n = int(r.pages.size());
    for (int i = 0; i < n && ok; ++i) {
        // One byte per pixel, which lets the loop below read a pixel as src[x].
        const QImage img =
            renderPageImage(r.pages[size_t(i)], dpi).convertToFormat(QImage::Format_Grayscale8);
        const int w = img.width(), h = img.height();
        // The tags belong to the current page and must be set before its first scanline;
        // TIFFWriteDirectory starts a new page, so they are set again for each.
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // White is 0, so a set bit means black. The packing loop below relies on this and on the
        // bit order in the next tag, where the leftmost pixel is the highest bit.
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        // The page number counts from 0, followed by the total.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(i), uint16_t(n));
        // Eight pixels to a byte, rounded up: a width of 10 needs 2 bytes.
        std::vector<unsigned char> line(size_t((w + 7) / 8));
        for (int y = 0; y < h && ok; ++y) {
            // The bits are only ever switched on below, so the previous row has to be cleared.
            std::fill(line.begin(), line.end(), 0);
            const uchar* src = img.constScanLine(y);
            // Grey values under 128 become black, the rest white. Pixel 10 goes to byte 1 with the
            // mask 0x80 >> 2, that is 0x20.
            for (int x = 0; x < w; ++x)
                if (src[x] < 128)
                    line[size_t(x / 8)] |= uchar(0x80 >> (x % 8));
            ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) >= 0;
        }
        // Ends the page. After a failed scanline it is skipped, and the loop stops through ok.
        ok = ok && TIFFWriteDirectory(tif);
    }
    // Called on failure as well: it releases the handle and closes the file, which must happen
    // before the remove or rename below.
    TIFFClose(tif);
    if (!ok) {
        QFile::remove(part);
        throw writeError(fileName, QStringLiteral("the file cannot be written"));
    }
    QFile::remove(fileName);
    if (!QFile::rename(part, fileName)) {
        QFile::remove(part);
        throw writeError(fileName, QStringLiteral("the file cannot be written"));
    }
}

// Runs the writer for the format and returns the files written. The JPEG and PNG writers return
// their own list, since they make a file per page; the others give the one name passed in.
// Resolution and quality are left to the writers' default arguments, and their errors pass through
// to the caller.
QStringList exportReport(const PreparedReport& r, ExportFormat f, const QString& fileName)
{
    switch (f) {
    case ExportFormat::Pdf:
        exportPdf(r, fileName);
        break;
    case ExportFormat::Xml:
        exportXml(r, fileName);
        break;
    case ExportFormat::Html:
        exportHtml(r, fileName);
        break;
    case ExportFormat::Xlsx:
        exportXlsx(r, fileName);
        break;
    case ExportFormat::Jpeg:
        return exportImages(r, fileName, "JPEG");
    case ExportFormat::Png:
        return exportImages(r, fileName, "PNG");
    case ExportFormat::Tiff:
        exportTiff(r, fileName);
        break;
    }
    return {fileName};
}

} // namespace tavrik::report
