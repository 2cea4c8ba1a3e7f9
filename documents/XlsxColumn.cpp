// Reads the first column of a workbook's active sheet from an .xlsx file: the file is a zip of
// XML parts, read with minizip's unzip and QXmlStreamReader as data only (nothing in it is run),
// with bounds on the file, the parts and the strings so that a hostile file ends in an error.
// minizip itself, not QuaZip: QuaZip exports minizip's function names with other meanings, and
// in one program with libxlsxwriter (the list and report exports) those calls would reach it.
#include "documents/Tracking.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

#include <algorithm>

namespace tavrik::documents {

namespace {

constexpr qint64 kMaxFile = 64LL * 1024 * 1024;  // the workbook file
constexpr qint64 kMaxPart = 512LL * 1024 * 1024; // one part unpacked
constexpr qint64 kMaxStrings = 2'000'000;        // shared strings
constexpr qint64 kMaxStringChars = 64LL * 1024 * 1024;
constexpr int kMaxRow = 1'048'576; // the sheet's last row

// The current entry of an open archive as a sequential device, for the XML reader.
class UnzipEntry final : public QIODevice
{
public:
    explicit UnzipEntry(unzFile zip) : m_zip(zip) {}
    ~UnzipEntry() override
    {
        if (isOpen())
            unzCloseCurrentFile(m_zip);
    }
    bool openEntry()
    {
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        return QIODevice::open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip;
};

struct Reader
{
    unzFile zip = nullptr;
    QString error;

    explicit Reader(const QString& path) : zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Reader()
    {
        if (zip)
            unzClose(zip);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Streams part `name` into `handle`; false with `error` set when it cannot be read.
    template <class F> bool part(const QString& name, F handle, bool required = true)
    {
        if (unzLocateFile(zip, name.toUtf8().constData(), 1) != UNZ_OK) {
            if (required)
                error = QStringLiteral("part missing: ") + name;
            return !required;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
            qint64(info.uncompressed_size) > kMaxPart) {
            error = QStringLiteral("part too large: ") + name;
            return false;
        }
        UnzipEntry f(zip);
        if (!f.openEntry()) {
            error = QStringLiteral("part unreadable: ") + name;
            return false;
        }
        QXmlStreamReader x(&f);
        if (!handle(x))
            return false;
        if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            error = x.errorString();
            return false;
        }
        return true;
    }
};

// "A12" -> 12 for column A, 0 for any other column or a malformed reference.
int rowOfColumnA(QStringView ref)
{
    if (ref.size() < 2 || (ref.at(0) != u'A' && ref.at(0) != u'a'))
        return 0;
    bool ok = false;
    const int r = ref.mid(1).toInt(&ok);
    return ok ? r : 0;
}

} // namespace

std::optional<QStringList> ReadXlsxFirstColumnBottomUp(const QString& path, int maxRows,
                                                       QString* error)
{
    const auto fail = [error](const QString& e) -> std::optional<QStringList> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() > kMaxFile)
        return fail(QStringLiteral("not a workbook file of a readable size"));
    Reader r(path);
    if (!r.zip)
        return fail(QStringLiteral("not a zip file"));

    // The active sheet and its part.
    int activeTab = 0;
    QStringList sheetIds;
    if (!r.part(QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader& x) {
            while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
                if (!x.isStartElement())
                    continue;
                if (x.name() == u"workbookView")
                    activeTab = x.attributes().value(QStringLiteral("activeTab")).toInt();
                else if (x.name() == u"sheet") {
                    for (const QXmlStreamAttribute& a : x.attributes())
                        if (a.name() == u"id")
                            sheetIds << a.value().toString();
                }
            }
            return true;
        }))
        return fail(r.error);
    if (sheetIds.isEmpty())
        return fail(QStringLiteral("the workbook has no sheet"));
    const QString sheetId = sheetIds.value(activeTab, sheetIds.first());
    QString target;
    if (!r.part(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader& x) {
            while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid)
                if (x.isStartElement() && x.name() == u"Relationship" &&
                    x.attributes().value(QStringLiteral("Id")) == sheetId)
                    target = x.attributes().value(QStringLiteral("Target")).toString();
            return true;
        }))
        return fail(r.error);
    if (target.isEmpty() || target.contains(QStringLiteral("..")))
        return fail(QStringLiteral("the active sheet's part is not named"));
    const QString sheetPart =
        target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;

    // Shared strings (optional part).
    QStringList strings;
    qint64 chars = 0;
    if (!r.part(
            QStringLiteral("xl/sharedStrings.xml"),
            [&](QXmlStreamReader& x) {
                QString current;
                bool inSi = false;
                while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
                    if (x.isStartElement() && x.name() == u"si") {
                        inSi = true;
                        current.clear();
                    } else if (x.isStartElement() && x.name() == u"t" && inSi) {
                        current += x.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (x.isEndElement() && x.name() == u"si") {
                        inSi = false;
                        chars += current.size();
                        if (strings.size() >= kMaxStrings || chars > kMaxStringChars) {
                            r.error = QStringLiteral("too many shared strings");
                            return false;
                        }
                        strings << current;
                    }
                }
                return true;
            },
            false))
        return fail(r.error);

    // Column A of the sheet, and its last used row.
    QMap<int, QString> columnA;
    int lastRow = 0;
    if (!r.part(sheetPart, [&](QXmlStreamReader& x) {
            int row = 0;
            while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
                if (!x.isStartElement())
                    continue;
                if (x.name() == u"row") {
                    // A row without its number follows the one before.
                    const QStringView number = x.attributes().value(QStringLiteral("r"));
                    row = number.isEmpty() ? row + 1 : number.toInt();
                    if (row <= 0 || row > kMaxRow) {
                        r.error = QStringLiteral("a row number out of range");
                        return false;
                    }
                } else if (x.name() == u"c") {
                    lastRow = std::max(lastRow, row);
                    const int a = rowOfColumnA(x.attributes().value(QStringLiteral("r")));
                    if (a == 0)
                        continue;
                    const QString type = x.attributes().value(QStringLiteral("t")).toString();
                    QString value;
                    while (!x.atEnd() && x.readNext() != QXmlStreamReader::Invalid) {
                        if (x.isEndElement() && x.name() == u"c")
                            break;
                        if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t"))
                            value += x.readElementText(QXmlStreamReader::IncludeChildElements);
                    }
                    if (type == u"s") {
                        bool ok = false;
                        const int i = value.toInt(&ok);
                        value = ok ? strings.value(i) : QString();
                    }
                    columnA.insert(a, value);
                }
            }
            return true;
        }))
        return fail(r.error);

    QStringList out;
    for (int row = lastRow; row >= 1 && out.size() < maxRows; --row)
        out << columnA.value(row).trimmed();
    return out;
}

} // namespace tavrik::documents
