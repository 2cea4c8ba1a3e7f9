/*
 * Turns a stream of table rows into one of four file formats behind the single TableWriter
 * interface. openTableWriter picks the writer, whose constructor makes the file and writes
 * whatever precedes the rows; the caller then sends the column widths, the rows in order, and
 * finally finish(). The text, HTML and XML writers share a base class that owns a QSaveFile and
 * checks its error state, while the xlsx writer drives libxlsxwriter and manages its own side
 * file. A writer destroyed without a successful finish() discards what it wrote.
 */
#include "platform/report/TableExport.h"

#include "platform/report/ReportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <algorithm>

#include <xlsxwriter.h>

namespace tavrik::report {

namespace {

// Both values go through one arg() call, which fills them in a single pass, so a path that itself
// contains "%2" is printed as it is.
ReportError tableWriteError(const QString& file, const QString& why)
{
    return ReportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), why));
}

void requireFolder(const QString& file)
{
    if (!QFileInfo(file).absoluteDir().exists())
        throw tableWriteError(file, QStringLiteral("the folder does not exist"));
}

// The text formats stream into a QSaveFile, which replaces the target only on commit.
class SavedFileWriter : public TableWriter
{
public:
    // A throw here leaves no object behind, so the destructor below does not run; m_file's own
    // destructor discards anything begun.
    explicit SavedFileWriter(const QString& fileName) : m_file(fileName), m_name(fileName)
    {
        requireFolder(fileName);
        if (!m_file.open(QIODevice::WriteOnly))
            throw tableWriteError(fileName, m_file.errorString());
    }
    // Runs as well when a derived constructor or addRow() throws, so a half-written table never
    // replaces an existing file.
    ~SavedFileWriter() override
    {
        if (!m_done)
            m_file.cancelWriting();
    }
    // The order matters: the closing text must be in the file before the commit, and m_done is set
    // only after it, so that a failed commit still counts as unfinished in the destructor.
    void finish() override
    {
        writeEnd();
        if (m_file.error() != QFileDevice::NoError || !m_file.commit())
            throw tableWriteError(m_name, m_file.errorString());
        m_done = true;
    }

protected:
    // Writes what follows the last row. Only finish() calls it; the destructor cannot, since the
    // derived part is already gone by then.
    virtual void writeEnd() = 0;
    // QFile-style writes report failure through error(), so calling this after each row stops a
    // long export at the first failed write instead of at the end.
    void check()
    {
        if (m_file.error() != QFileDevice::NoError)
            throw tableWriteError(m_name, m_file.errorString());
    }
    QSaveFile m_file;
    QString m_name;
    bool m_done = false;
};

class TextWriter final : public SavedFileWriter
{
public:
    TextWriter(const QString& fileName, QChar separator)
        : SavedFileWriter(fileName), m_separator(separator)
    {
    }
    // One row must stay one line, so line breaks in a cell become spaces: "a\r\nb" comes out with
    // two spaces between the letters. Bold has no counterpart in text and is ignored.
    void addRow(const std::vector<TableCell>& cells, bool) override
    {
        QString line;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i)
                line += m_separator;
            QString t = cells[i].text;
            t.replace(u'\n', u' ').replace(u'\r', u' ');
            // With the tab as separator nothing is quoted; a tab inside a cell turns into a space
            // to keep the columns aligned. With ';' the cell a;b"c becomes "a;b""c", the inner
            // quote doubled.
            if (m_separator == u'\t')
                t.replace(u'\t', u' ');
            else if (t.contains(m_separator) || t.contains(u'"'))
                // Another separator is a spreadsheet's text file: a cell holding it is quoted.
                t = u'"' + t.replace(u'"', QLatin1String("\"\"")) + u'"';
            line += t;
        }
        line += u'\n';
        m_file.write(line.toUtf8());
        check();
    }

private:
    void writeEnd() override {}
    QChar m_separator;
};

class HtmlWriter final : public SavedFileWriter
{
public:
    HtmlWriter(const QString& fileName, const QString& title, bool rtl) : SavedFileWriter(fileName)
    {
        // Title and direction are filled in by one arg() call, so a "%1" in the title stays
        // literal. The page declares UTF-8, which must match the toUtf8() used for every write.
        QString h =
            QStringLiteral("<!DOCTYPE html>\n<html dir=\"%1\"><head><meta charset=\"utf-8\">"
                           "<title>%2</title>\n<style>table{border-collapse:collapse}"
                           "td{border:1px solid #999;padding:2px 4px}"
                           "td.n{direction:ltr;text-align:left}</style></head>"
                           "<body>\n<table>\n")
                .arg(rtl ? QStringLiteral("rtl") : QStringLiteral("ltr"), title.toHtmlEscaped());
        m_file.write(h.toUtf8());
        check();
    }
    void addRow(const std::vector<TableCell>& cells, bool bold) override
    {
        QString h = QStringLiteral("<tr>");
        for (const TableCell& c : cells) {
            // The "n" class forces left-to-right on numbers, which keeps a minus sign in front of
            // its digits on a right-to-left page.
            h += c.number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
            h += bold ? QStringLiteral("<b>") + c.text.toHtmlEscaped() + QStringLiteral("</b>")
                      : c.text.toHtmlEscaped();
            h += QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>\n");
        m_file.write(h.toUtf8());
        check();
    }

private:
    void writeEnd() override { m_file.write("</table>\n</body></html>\n"); }
};

// Excel's XML spreadsheet, as the report export writes it.
class XmlWriter final : public SavedFileWriter
{
public:
    // The base constructor has already opened m_file, so m_w can write to it at once. Workbook,
    // Worksheet and Table are left open here for the rows; writeEnd() closes them.
    XmlWriter(const QString& fileName, const QString& title, bool rtl)
        : SavedFileWriter(fileName), m_w(&m_file)
    {
        m_w.writeStartDocument();
        m_w.writeProcessingInstruction(QStringLiteral("mso-application"),
                                       QStringLiteral("progid=\"Excel.Sheet\""));
        // Namespace declarations written before an element's start belong to the next element, so
        // all three land on Workbook.
        m_w.writeDefaultNamespace(m_ns);
        m_w.writeNamespace(m_ns, QStringLiteral("ss"));
        m_w.writeNamespace(m_x, QStringLiteral("x"));
        m_w.writeStartElement(m_ns, QStringLiteral("Workbook"));
        m_w.writeStartElement(m_ns, QStringLiteral("Styles"));
        m_w.writeStartElement(m_ns, QStringLiteral("Style"));
        m_w.writeAttribute(m_ns, QStringLiteral("ID"), QStringLiteral("b"));
        m_w.writeEmptyElement(m_ns, QStringLiteral("Font"));
        m_w.writeAttribute(m_ns, QStringLiteral("Bold"), QStringLiteral("1"));
        m_w.writeEndElement();
        m_w.writeEndElement();
        m_w.writeStartElement(m_ns, QStringLiteral("Worksheet"));
        // Excel allows at most 31 characters in a sheet name, and the name may not be empty.
        m_w.writeAttribute(m_ns, QStringLiteral("Name"),
                           title.isEmpty() ? QStringLiteral("List") : title.left(31));
        m_w.writeStartElement(m_ns, QStringLiteral("Table"));
        m_rtl = rtl;
        check();
    }
    void addRow(const std::vector<TableCell>& cells, bool bold) override
    {
        m_w.writeStartElement(m_ns, QStringLiteral("Row"));
        for (const TableCell& c : cells) {
            m_w.writeStartElement(m_ns, QStringLiteral("Cell"));
            if (bold)
                m_w.writeAttribute(m_ns, QStringLiteral("StyleID"), QStringLiteral("b"));
            m_w.writeStartElement(m_ns, QStringLiteral("Data"));
            // Bold refers by the ID "b" to the style declared in the constructor; the two must
            // stay the same.
            m_w.writeAttribute(m_ns, QStringLiteral("Type"),
                               c.number ? QStringLiteral("Number") : QStringLiteral("String"));
            m_w.writeCharacters(c.text);
            m_w.writeEndElement();
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
        check();
    }

private:
    void writeEnd() override
    {
        m_w.writeEndElement(); // Table
        // WorksheetOptions has to come after Table inside Worksheet, which is why the constructor
        // only remembers the direction in m_rtl.
        if (m_rtl) {
            m_w.writeStartElement(m_x, QStringLiteral("WorksheetOptions"));
            m_w.writeEmptyElement(m_x, QStringLiteral("DisplayRightToLeft"));
            m_w.writeEndElement();
        }
        m_w.writeEndElement(); // Worksheet
        m_w.writeEndElement(); // Workbook
        m_w.writeEndDocument();
    }
    // Both namespace strings are declared ahead of m_w and are ready before the constructor body
    // uses them.
    const QString m_ns = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    const QString m_x = QStringLiteral("urn:schemas-microsoft-com:office:excel");
    QXmlStreamWriter m_w;
    bool m_rtl = true;
};

// libxlsxwriter in its constant-memory mode writes each row as it comes; the sheet is made
// under a side name and renamed into place once whole.
class XlsxWriter final : public TableWriter
{
public:
    XlsxWriter(const QString& fileName, bool rtl) : m_name(fileName)
    {
        requireFolder(fileName);
        // The side file lies in the target's folder, so the final rename stays within one file
        // system.
        m_part = fileName + QStringLiteral(".part");
        const QByteArray path = QFile::encodeName(m_part);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_wb = workbook_new_opt(path.constData(), &options);
        if (!m_wb)
            throw tableWriteError(fileName, QStringLiteral("the file cannot be written"));
        m_ws = workbook_add_worksheet(m_wb, nullptr);
        m_bold = workbook_add_format(m_wb);
        format_set_bold(m_bold);
        if (rtl)
            worksheet_right_to_left(m_ws);
    }
    // m_wb is still set only if finish() never got to close the book. workbook_close() frees the
    // book but also writes the file, so the removal has to come after it.
    ~XlsxWriter() override
    {
        if (m_wb) {
            workbook_close(m_wb);
            QFile::remove(m_part);
        }
    }
    void setColumnWidths(const std::vector<int>& characters) override
    {
        // Widths are held between 4 and 80 characters: 2 becomes 4 and 300 becomes 80.
        for (size_t i = 0; i < characters.size(); ++i)
            worksheet_set_column(m_ws, lxw_col_t(i), lxw_col_t(i), std::clamp(characters[i], 4, 80),
                                 nullptr);
    }
    void addRow(const std::vector<TableCell>& cells, bool bold) override
    {
        // m_row counts from zero, so LXW_ROW_MAX is the first index that no longer fits.
        if (m_row >= LXW_ROW_MAX)
            throw tableWriteError(m_name,
                                  QStringLiteral("the list has more rows than a sheet holds"));
        lxw_format* fmt = bold ? m_bold : nullptr;
        for (size_t i = 0; i < cells.size() && i < LXW_COL_MAX; ++i) {
            const TableCell& c = cells[i];
            lxw_error e;
            bool ok = false;
            // A cell marked as a number is written as one only if its text parses in full:
            // "-1234.5" does, while "1,234" leaves ok false and goes in as text.
            const double d = c.number ? c.text.toDouble(&ok) : 0;
            if (ok)
                e = worksheet_write_number(m_ws, m_row, lxw_col_t(i), d, fmt);
            else
                e = worksheet_write_string(m_ws, m_row, lxw_col_t(i), c.text.toUtf8().constData(),
                                           fmt);
            if (e != LXW_NO_ERROR)
                throw tableWriteError(m_name, QString::fromUtf8(lxw_strerror(e)));
        }
        ++m_row;
    }
    void finish() override
    {
        const lxw_error err = workbook_close(m_wb);
        // Cleared before the error check, because the book is freed even when closing fails and
        // the destructor would otherwise close it again. No row may be added from here on.
        m_wb = nullptr;
        if (err != LXW_NO_ERROR) {
            QFile::remove(m_part);
            throw tableWriteError(m_name, QString::fromUtf8(lxw_strerror(err)));
        }
        // QFile::rename() does not overwrite, so an earlier file of that name must be gone first.
        QFile::remove(m_name);
        if (!QFile::rename(m_part, m_name)) {
            QFile::remove(m_part);
            throw tableWriteError(m_name, QStringLiteral("the file cannot be written"));
        }
    }

private:
    QString m_name;
    QString m_part;
    lxw_workbook* m_wb = nullptr;
    lxw_worksheet* m_ws = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_row_t m_row = 0;
};

} // namespace

QString tableFormatName(TableFormat f)
{
    switch (f) {
    case TableFormat::Xlsx:
        return QStringLiteral("Excel (xlsx)");
    case TableFormat::Xml:
        return QStringLiteral("XML (Excel)");
    case TableFormat::Html:
        return QStringLiteral("HTML");
    case TableFormat::Text:
        return QStringLiteral("Text");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new format is not handled.
    return QString();
}

QString tableFormatSuffix(TableFormat f)
{
    switch (f) {
    case TableFormat::Xlsx:
        return QStringLiteral("xlsx");
    case TableFormat::Xml:
        return QStringLiteral("xml");
    case TableFormat::Html:
        return QStringLiteral("html");
    case TableFormat::Text:
        return QStringLiteral("txt");
    }
    return QString();
}

// The title is used only by XML (sheet name) and HTML (page title), the separator only by text.
// The constructors do the opening, so their errors pass straight to the caller.
std::unique_ptr<TableWriter> openTableWriter(TableFormat f, const QString& fileName,
                                             const QString& title, bool rightToLeft,
                                             QChar textSeparator)
{
    switch (f) {
    case TableFormat::Xlsx:
        return std::make_unique<XlsxWriter>(fileName, rightToLeft);
    case TableFormat::Xml:
        return std::make_unique<XmlWriter>(fileName, title, rightToLeft);
    case TableFormat::Html:
        return std::make_unique<HtmlWriter>(fileName, title, rightToLeft);
    case TableFormat::Text:
        return std::make_unique<TextWriter>(fileName, textSeparator);
    }
    throw ReportError(QStringLiteral("unknown export format"));
}

} // namespace tavrik::report
