// .xlsx: a zip of XML parts, read with minizip's unzip and QXmlStreamReader. minizip itself and
// not QuaZip: QuaZip exports minizip's function names for its own patched copy, and in one
// program with libxlsxwriter (the list and report exports) those calls would reach it. A part
// is streamed, never unpacked whole; its declared size and packing ratio are checked before it
// is opened, and a part cut short or whose header lies about its size is refused as damaged.
// A document type declaration is refused (no entity is expanded).
#include "platform/workbook/Readers.h"
#include "platform/workbook/SheetBuilder.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

#include <algorithm>

namespace tavrik::workbook {

namespace {

constexpr qint64 kRatioFloor = 8LL * 1024 * 1024; // smaller parts may pack as tightly as they like

// The current entry of an open archive as a sequential device, for the XML reader. minizip
// unpacks no more than the entry's header declares, and its check of the CRC when the entry is
// closed finds a header that lied about the size or a damaged entry.
class UnzipEntry final : public QIODevice
{
public:
    explicit UnzipEntry(unzFile zip) : m_zip(zip) {}
    ~UnzipEntry() override
    {
        if (m_open)
            unzCloseCurrentFile(m_zip);
    }
    bool openEntry()
    {
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        m_open = true;
        return QIODevice::open(QIODevice::ReadOnly);
    }
    // False when the entry was damaged.
    bool finish()
    {
        m_open = false;
        return unzCloseCurrentFile(m_zip) == UNZ_OK && !m_failed;
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0)
            m_failed = true;
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip;
    bool m_open = false;
    bool m_failed = false;
};

// The tokens of one part, with its nesting bounded and no document type.
class XmlWalk
{
public:
    XmlWalk(QXmlStreamReader& x, const QString& part, int maxDepth)
        : m_x(x), m_part(part), m_maxDepth(maxDepth)
    {
    }
    bool next()
    {
        if (m_x.atEnd())
            return false;
        const QXmlStreamReader::TokenType t = m_x.readNext();
        if (t == QXmlStreamReader::Invalid)
            return false;
        if (t == QXmlStreamReader::DTD)
            throw WorkbookError(
                QStringLiteral("The workbook's part %1 declares a document type").arg(m_part));
        if (t == QXmlStreamReader::StartElement)
            m_sawRoot = true;
        if (t == QXmlStreamReader::StartElement && ++m_depth > m_maxDepth)
            throw WorkbookError(QStringLiteral("The workbook's part %1 nests deeper than %2 levels")
                                    .arg(m_part)
                                    .arg(m_maxDepth));
        if (t == QXmlStreamReader::EndElement)
            --m_depth;
        return true;
    }
    int depth() const { return m_depth; }
    bool sawRoot() const { return m_sawRoot; }
    QXmlStreamReader& x() { return m_x; }

private:
    QXmlStreamReader& m_x;
    QString m_part;
    int m_maxDepth;
    int m_depth = 0;
    bool m_sawRoot = false;
};

class XlsxZip
{
public:
    XlsxZip(const QString& path, const Limits& limits)
        : m_zip(unzOpen64(QFile::encodeName(path).constData())), m_limits(limits)
    {
        if (!m_zip)
            throw WorkbookError(
                QStringLiteral("The file is not an .xlsx workbook (no zip archive)"));
    }
    ~XlsxZip() { unzClose(m_zip); }
    XlsxZip(const XlsxZip&) = delete;
    XlsxZip& operator=(const XlsxZip&) = delete;

    // Streams part `name` through `handle(XmlWalk&)`; false for a missing part that is not
    // required.
    template <class F> bool part(const QString& name, F handle, bool required = true)
    {
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 1) != UNZ_OK) {
            if (required)
                throw WorkbookError(QStringLiteral("The workbook has no part ") + name);
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw WorkbookError(QStringLiteral("The workbook's part %1 cannot be read").arg(name));
        const qint64 size = qint64(std::min<quint64>(info.uncompressed_size, quint64(1) << 62));
        if (size > m_limits.partBytes)
            throw tooLarge(name);
        if (size > kRatioFloor &&
            size / std::max<qint64>(qint64(info.compressed_size), 1) > m_limits.partRatio)
            throw WorkbookError(
                QStringLiteral("The workbook's part %1 unpacks to more than %2 times its size")
                    .arg(name)
                    .arg(m_limits.partRatio));
        UnzipEntry entry(m_zip);
        if (!entry.openEntry())
            throw WorkbookError(QStringLiteral("The workbook's part %1 cannot be read").arg(name));
        QXmlStreamReader x(&entry);
        XmlWalk walk(x, name, m_limits.xmlDepth);
        handle(walk);
        // A part cut short ends inside its root element.
        const bool whole = walk.sawRoot() && walk.depth() == 0;
        if (!entry.finish() || !whole ||
            (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError))
            throw WorkbookError(
                QStringLiteral("The workbook's part %1 is damaged%2")
                    .arg(name, x.hasError() ? u": "_qs + x.errorString() : QString()));
        return true;
    }

private:
    WorkbookError tooLarge(const QString& name) const
    {
        return WorkbookError(QStringLiteral("The workbook's part %1 unpacks to more than %2 MB")
                                 .arg(name)
                                 .arg(m_limits.partBytes / (1024 * 1024)));
    }

    unzFile m_zip;
    const Limits& m_limits;
};

// The text of the current element up to its end, the text of child elements `keep` names
// included and that of others (phonetic runs) left out; bounded by `limit` characters.
QString elementText(XmlWalk& w, const SheetBuilder& b, bool (*keep)(QStringView))
{
    QString text;
    const int depth = w.depth();
    int skipFrom = 0; // the depth of a left-out element being passed
    while (w.next()) {
        QXmlStreamReader& x = w.x();
        if (x.isEndElement() && w.depth() < depth)
            break;
        if (x.isStartElement() && skipFrom == 0 && !keep(x.name()))
            skipFrom = w.depth();
        else if (x.isEndElement() && skipFrom > 0 && w.depth() < skipFrom)
            skipFrom = 0;
        else if (x.isCharacters() && skipFrom == 0) {
            text += x.text();
            b.checkLength(text.size());
        }
    }
    return text;
}

bool keepRun(QStringView name)
{
    return name == u"r" || name == u"t";
}

// "AB12" -> 27 (from 0); -1 without letters.
qint64 columnOfRef(QStringView ref)
{
    qint64 c = 0;
    qsizetype i = 0;
    for (; i < ref.size() && i < 4; ++i) {
        const char16_t ch = ref.at(i).toUpper().unicode();
        if (ch < u'A' || ch > u'Z')
            break;
        c = c * 26 + (ch - u'A' + 1);
    }
    return i == 0 ? -1 : c - 1;
}

struct SheetEntry
{
    QString name, relationId;
};

} // namespace

Sheet ReadXlsx(const QString& path, const ReadOptions& options)
{
    const Limits& limits = options.limits;
    XlsxZip zip(path, limits);
    Sheet sheet;
    sheet.format = Format::Xlsx;
    SheetBuilder b(sheet, options);

    int activeTab = 0;
    QList<SheetEntry> sheets;
    zip.part(QStringLiteral("xl/workbook.xml"), [&](XmlWalk& w) {
        while (w.next()) {
            QXmlStreamReader& x = w.x();
            if (!x.isStartElement())
                continue;
            if (x.name() == u"workbookView") {
                activeTab = x.attributes().value(QStringLiteral("activeTab")).toInt();
            } else if (x.name() == u"sheet") {
                SheetEntry e;
                e.name = x.attributes().value(QStringLiteral("name")).toString();
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == u"id")
                        e.relationId = a.value().toString();
                if (sheets.size() >= 10'000)
                    throw WorkbookError(QStringLiteral("The workbook names too many sheets"));
                sheets << e;
            }
        }
    });
    if (sheets.isEmpty())
        throw WorkbookError(QStringLiteral("The workbook has no sheet"));
    int index = options.sheet >= 0 ? options.sheet : activeTab;
    if (options.sheet < 0 && (index < 0 || index >= sheets.size()))
        index = 0;
    if (index >= sheets.size())
        throw WorkbookError(QStringLiteral("The workbook has no sheet %1").arg(index + 1));
    sheet.name = sheets.at(index).name;

    QString target;
    bool external = false;
    zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](XmlWalk& w) {
        while (w.next()) {
            QXmlStreamReader& x = w.x();
            if (x.isStartElement() && x.name() == u"Relationship" &&
                x.attributes().value(QStringLiteral("Id")) == sheets.at(index).relationId) {
                target = x.attributes().value(QStringLiteral("Target")).toString();
                external = x.attributes().value(QStringLiteral("TargetMode")) == u"External";
            }
        }
    });
    // Only a part inside this archive is read: no link outside it is followed.
    if (target.isEmpty() || external || target.contains(QStringLiteral("..")) ||
        target.contains(u':') || target.contains(u'\\'))
        throw WorkbookError(
            QStringLiteral("The workbook's sheet %1 is not a part of the file").arg(sheet.name));
    const QString sheetPart =
        target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;

    QStringList strings;
    qint64 chars = 0;
    zip.part(
        QStringLiteral("xl/sharedStrings.xml"),
        [&](XmlWalk& w) {
            while (w.next()) {
                QXmlStreamReader& x = w.x();
                if (x.isStartElement() && x.name() == u"si") {
                    const QString s = elementText(w, b, keepRun);
                    chars += s.size();
                    if (strings.size() >= limits.cells)
                        throw WorkbookError(
                            QStringLiteral("The workbook has more than %1 shared texts")
                                .arg(limits.cells));
                    if (chars > limits.sharedChars)
                        throw WorkbookError(
                            QStringLiteral("The workbook's shared texts hold more than %1 "
                                           "characters")
                                .arg(limits.sharedChars));
                    strings << s;
                }
            }
        },
        false);

    zip.part(sheetPart, [&](XmlWalk& w) {
        qint64 row = -1;
        qint64 column = -1;
        while (w.next()) {
            QXmlStreamReader& x = w.x();
            if (!x.isStartElement())
                continue;
            if (x.name() == u"row") {
                // A row without its number follows the one before.
                const QStringView number = x.attributes().value(QStringLiteral("r"));
                bool ok = true;
                row = number.isEmpty() ? row + 1 : number.toLongLong(&ok) - 1;
                if (!ok || row < 0)
                    throw WorkbookError(QStringLiteral("The sheet has a row number out of range"));
                b.checkRow(row);
                column = -1;
            } else if (x.name() == u"c") {
                if (row < 0)
                    row = 0;
                const QStringView ref = x.attributes().value(QStringLiteral("r"));
                const qint64 c = ref.isEmpty() ? column + 1 : columnOfRef(ref);
                if (c < 0)
                    throw WorkbookError(
                        QStringLiteral("The sheet has a cell reference out of range"));
                column = c;
                const QString type = x.attributes().value(QStringLiteral("t")).toString();
                // The value stored with a formula is read; the formula itself is not.
                QString value;
                bool hasValue = false;
                const int depth = w.depth();
                while (w.next()) {
                    if (x.isEndElement() && w.depth() < depth)
                        break;
                    if (x.isStartElement() && x.name() == u"v") {
                        value += elementText(w, b, keepRun);
                        hasValue = true;
                    } else if (x.isStartElement() && x.name() == u"is") {
                        value += elementText(w, b, keepRun);
                        hasValue = true;
                    }
                }
                Cell cell;
                if (type == u"s") {
                    bool ok = false;
                    const qsizetype i = value.trimmed().toLongLong(&ok);
                    const QString s = ok ? strings.value(i) : QString();
                    if (!s.isEmpty())
                        cell = {CellType::Text, s};
                } else if (type == u"b") {
                    if (hasValue)
                        cell = {CellType::Boolean, value.trimmed() == u"1" ? QStringLiteral("1")
                                                                           : QStringLiteral("0")};
                } else if (type == u"inlineStr" || type == u"str" || type == u"e" || type == u"d") {
                    if (!value.isEmpty())
                        cell = {CellType::Text, value};
                } else if (!value.trimmed().isEmpty()) {
                    bool ok = false;
                    value = value.trimmed();
                    value.toDouble(&ok);
                    cell = {ok ? CellType::Number : CellType::Text, value};
                }
                b.put(row, column, std::move(cell));
            }
        }
    });
    return sheet;
}

} // namespace tavrik::workbook
