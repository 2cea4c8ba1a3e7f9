/*
 * Reads report templates from XML into a Report and writes them back. Reading is strict: the
 * Reader walks the document once, each read method consuming its own element up to the end tag,
 * and an unknown element, attribute or stray text ends it with a ReportError; the finished report
 * then goes through ReportEngine::validate. Writing leaves out properties that equal the defaults
 * of a fresh object, and reading gets them back by starting from such an object. The two
 * directions must therefore change together.
 */
#include "platform/report/TemplateIO.h"

#include "platform/report/ReportEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tavrik::report {

namespace {

// Shared by reader and writer. Raising the version here makes the reader refuse files that carry
// the earlier number.
const QString kRoot = QStringLiteral("TavrikReport");
const QString kVersion = QStringLiteral("1");

// Shows the bare file name without its folder, followed by the detail on a second line.
ReportError fileError(const QString& file, const QString& detail)
{
    return ReportError(QStringLiteral("فايل گزارش %1 قابل استفاده نيست\r\n%2")
                           .arg(QFileInfo(file).fileName(), detail));
}

// A pull parser whose one shared state is the position of m_xml. A method is entered with its
// start tag current, must take the attributes before reading on, and returns with its end tag
// consumed.
class Reader
{
public:
    Reader(const QByteArray& data, QString file) : m_xml(data), m_file(std::move(file)) {}

    Report read()
    {
        Report r;
        nextElement();
        if (m_xml.name() != kRoot)
            fail(QStringLiteral("this is not a report template (no <%1>)").arg(kRoot));
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            if (a.name() == u"version") {
                // The version is compared as text, so "1.0" is refused as well as "2".
                if (a.value() != kVersion)
                    fail(QStringLiteral("template version %1 is not known").arg(a.value()));
            } else if (a.name() == u"name") {
                r.name = a.value().toString();
            } else {
                fail(QStringLiteral("unknown attribute \"%1\" of <%2>").arg(a.name(), kRoot));
            }
        }
        // Variables, data sets and pages may come in any order and be mixed; each kind keeps its
        // order in the file.
        while (nextChild()) {
            const QStringView n = m_xml.name();
            if (n == u"Variable")
                readVariable(r);
            else if (n == u"DataSet")
                readDataSet(r);
            else if (n == u"Page")
                readPage(r);
            else
                fail(QStringLiteral("unknown object <%1>").arg(n));
        }
        // Nothing may follow the root element.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() || (m_xml.isCharacters() && !m_xml.isWhitespace()))
                fail(QStringLiteral("text after the end of the template"));
        }
        checkXmlError();
        return r;
    }

    // Marked noreturn, so callers need no code after it and the switch in nextChild() cannot fall
    // through. The line number is the parser's present position, which for a start tag spread over
    // several lines is where the tag ends.
    [[noreturn]] void fail(const QString& why)
    {
        throw fileError(m_file, QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(why));
    }

private:
    // The cut-off file is told apart first because it deserves a clearer message than the parser's
    // own. Does nothing when there is no error, so callers that know the input is unusable follow
    // it with fail().
    void checkXmlError()
    {
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            fail(QStringLiteral("the file ends too early (is it cut off?)"));
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    // Moves to the next start element at any depth (the root).
    void nextElement()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            // A document type would come before the root, so this is where it is met and refused,
            // before entities it declares can be used.
            if (m_xml.tokenType() == QXmlStreamReader::DTD ||
                m_xml.tokenType() == QXmlStreamReader::EntityReference)
                fail(QStringLiteral("document type declarations are not allowed"));
            if (m_xml.isStartElement())
                return;
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                fail(QStringLiteral("text outside the template"));
        }
        checkXmlError();
        fail(QStringLiteral("the file is empty"));
    }

    // The next child element of the current element; false at its end.
    bool nextChild()
    {
        for (;;) {
            m_xml.readNext();
            switch (m_xml.tokenType()) {
            case QXmlStreamReader::StartElement:
                // Counts over the whole document, without the root: element 200000 passes and the
                // next one fails. This bounds the objects built from a file that is within the
                // size limit.
                if (++m_elements > 200000)
                    fail(QStringLiteral("too many objects"));
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                // Whitespace between elements is the indentation that the writer itself produces,
                // so it has to pass; other text is quoted in the error, cut to 40 characters.
                if (!m_xml.isWhitespace())
                    fail(QStringLiteral("unexpected text \"%1\"").arg(m_xml.text().left(40)));
                break;
            case QXmlStreamReader::Comment:
                break;
            case QXmlStreamReader::Invalid:
                checkXmlError();
                fail(QStringLiteral("the file ends too early"));
            case QXmlStreamReader::EndDocument:
                fail(QStringLiteral("the file ends too early"));
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("document type declarations are not allowed"));
            default:
                break;
            }
        }
    }

    // Every element without children needs this call even when it is written as an empty tag,
    // because it is also what consumes the end tag.
    void noChildren()
    {
        if (nextChild())
            fail(QStringLiteral("unknown object <%1>").arg(m_xml.name()));
    }

    void setProperties(PropertyHolder& h, const QString& element, const QStringList& skip = {})
    {
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            const QString name = a.name().toString();
            if (skip.contains(name))
                continue;
            // The property is looked up first so that a misspelt name and a bad value give
            // different messages; for the latter, setPropertyText supplies the reason.
            if (!h.property(name))
                fail(QStringLiteral("unknown attribute \"%1\" of <%2>").arg(name, element));
            QString why;
            if (!h.setPropertyText(name, a.value().toString(), &why))
                fail(QStringLiteral("<%1> %2: %3").arg(element, name, why));
        }
    }

    void readVariable(Report& r)
    {
        Variable v;
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            if (a.name() == u"name")
                v.name = a.value().toString();
            else if (a.name() == u"value")
                v.value = a.value().toString();
            else
                fail(QStringLiteral("unknown attribute \"%1\" of <Variable>").arg(a.name()));
        }
        // Trimming serves the test only: a name of blanks is refused, but " a " is kept with its
        // spaces.
        if (v.name.trimmed().isEmpty())
            fail(QStringLiteral("a variable has no name"));
        if (r.hasVariable(v.name))
            fail(QStringLiteral("the variable \"%1\" is defined twice").arg(v.name));
        r.variables.push_back(v);
        // Comes last because reading on replaces the current token and with it the attributes.
        noChildren();
    }

    void readDataSet(Report& r)
    {
        DataSetDef d;
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            if (a.name() == u"name")
                d.name = a.value().toString();
            else
                fail(QStringLiteral("unknown attribute \"%1\" of <DataSet>").arg(a.name()));
        }
        if (d.name.trimmed().isEmpty())
            fail(QStringLiteral("a data set has no name"));
        while (nextChild()) {
            if (m_xml.name() == u"Sql") {
                if (!m_xml.attributes().isEmpty())
                    fail(QStringLiteral("<Sql> takes no attribute"));
                // readElementText() moves to the end tag of Sql, so no noChildren() is needed. A
                // nested element sets the parser's error, which the next line turns into a
                // failure.
                d.sql = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                checkXmlError();
            } else if (m_xml.name() == u"Param") {
                DataSetParam p;
                for (const QXmlStreamAttribute& a : m_xml.attributes()) {
                    if (a.name() == u"name")
                        p.name = a.value().toString();
                    else if (a.name() == u"expression")
                        p.expression = a.value().toString();
                    else
                        fail(QStringLiteral("unknown attribute \"%1\" of <Param>").arg(a.name()));
                }
                if (p.name.trimmed().isEmpty())
                    fail(QStringLiteral("a parameter of \"%1\" has no name").arg(d.name));
                d.params << p;
                noChildren();
            } else {
                fail(QStringLiteral("unknown object <%1>").arg(m_xml.name()));
            }
        }
        // Checked once the children are read, so the reported line is that of the data set's end
        // tag.
        if (r.dataSet(d.name))
            fail(QStringLiteral("the data set \"%1\" is defined twice").arg(d.name));
        r.dataSets.push_back(d);
    }

    void readPage(Report& r)
    {
        // Each page, band and object is owned by a unique_ptr and joins its parent only when fully
        // read; a failure midway frees whatever was built.
        auto page = std::make_unique<ReportPage>();
        setProperties(*page, QStringLiteral("Page"));
        while (nextChild()) {
            if (m_xml.name() != u"Band")
                fail(QStringLiteral("unknown object <%1>").arg(m_xml.name()));
            page->bands.push_back(readBand());
        }
        r.pages.push_back(std::move(page));
    }

    std::unique_ptr<Band> readBand()
    {
        auto band = std::make_unique<Band>();
        // The type is taken out ahead of the other attributes to give a missing or unknown one its
        // own message. setProperties() meets it again, so "type" has to remain a property of Band.
        const QString type = m_xml.attributes().value(QStringLiteral("type")).toString();
        if (type.isEmpty())
            fail(QStringLiteral("a band has no type"));
        if (!bandTypeFromName(type, band->type))
            fail(QStringLiteral("unknown band type \"%1\"").arg(type));
        setProperties(*band, QStringLiteral("Band"));
        while (nextChild()) {
            const QStringView n = m_xml.name();
            std::unique_ptr<ReportObject> o;
            // Element names are compared with objectKindName(), the same function the writer uses.
            // A new kind has to be added to this list, or templates containing it can be written
            // but not read.
            for (ObjectKind k : {ObjectKind::Memo, ObjectKind::Picture, ObjectKind::Line,
                                 ObjectKind::Shape, ObjectKind::Barcode, ObjectKind::Chart})
                if (n == objectKindName(k))
                    o = ReportObject::create(k);
            if (!o)
                fail(QStringLiteral("unknown object <%1>").arg(n));
            // n is a view into the parser's current token and must be used before noChildren()
            // reads on.
            setProperties(*o, n.toString());
            noChildren();
            band->objects.push_back(std::move(o));
        }
        return band;
    }

    QXmlStreamReader m_xml;
    QString m_file;
    int m_elements = 0;
};

// Values are compared as text: a property whose text equals the default's is omitted unless its
// name is in `always`. Since a missing attribute means the default on reading, changing a default
// in the code also changes what existing templates mean.
void writeProperties(QXmlStreamWriter& w, const PropertyHolder& h, const PropertyHolder& defaults,
                     const QStringList& always)
{
    for (const PropertyDef& d : h.properties()) {
        const QString text = propertyText(d, d.get(h));
        if (always.contains(d.name) || text != propertyText(d, d.get(defaults)))
            w.writeAttribute(d.name, text);
    }
}

} // namespace

// The size is tested here too, as this function can be called with bytes that did not come through
// readTemplate(). A size exactly at the limit passes.
Report readTemplateData(const QByteArray& data, const QString& file)
{
    if (data.size() > kMaxTemplateBytes)
        throw fileError(file, QStringLiteral("the file is too large"));
    Reader reader(data, file);
    Report r = reader.read();
    r.fileName = file;
    // Only validation is inside the try, since errors from the Reader already name the file and
    // would otherwise be wrapped twice.
    try {
        ReportEngine::validate(r);
    } catch (const ReportError& e) {
        throw fileError(file, e.message());
    }
    return r;
}

Report readTemplate(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw fileError(fileName, f.errorString());
    // Tested before readAll(), so that an oversized file is not loaded into memory first.
    if (f.size() > kMaxTemplateBytes)
        throw fileError(fileName, QStringLiteral("the file is too large"));
    return readTemplateData(f.readAll(), fileName);
}

QByteArray writeTemplateData(const Report& r)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("version"), kVersion);
    if (!r.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), r.name);
    for (const Variable& v : r.variables) {
        w.writeStartElement(QStringLiteral("Variable"));
        w.writeAttribute(QStringLiteral("name"), v.name);
        // The value is saved as text and comes back as text; a variable holding the number 5 is
        // read as "5".
        w.writeAttribute(QStringLiteral("value"), v.value.toString());
        w.writeEndElement();
    }
    for (const DataSetDef& d : r.dataSets) {
        w.writeStartElement(QStringLiteral("DataSet"));
        w.writeAttribute(QStringLiteral("name"), d.name);
        // An empty query or expression is left out, and the reader then leaves the field as a new
        // object has it.
        if (!d.sql.isEmpty())
            w.writeTextElement(QStringLiteral("Sql"), d.sql);
        for (const DataSetParam& p : d.params) {
            w.writeStartElement(QStringLiteral("Param"));
            w.writeAttribute(QStringLiteral("name"), p.name);
            if (!p.expression.isEmpty())
                w.writeAttribute(QStringLiteral("expression"), p.expression);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // One default page and one default band serve the whole report, whereas objects need a default
    // of their own kind, made inside the loop.
    const ReportPage defaultPage;
    const Band defaultBand;
    for (const auto& page : r.pages) {
        w.writeStartElement(QStringLiteral("Page"));
        writeProperties(w, *page, defaultPage, {QStringLiteral("name")});
        for (const auto& band : page->bands) {
            w.writeStartElement(QStringLiteral("Band"));
            writeProperties(w, *band, defaultBand,
                            {QStringLiteral("name"), QStringLiteral("type")});
            for (const auto& o : band->objects) {
                w.writeStartElement(objectKindName(o->kind()));
                const auto defaults = ReportObject::create(o->kind());
                writeProperties(w, *o, *defaults, {QStringLiteral("name")});
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The target is replaced only by commit(), which also fails if an earlier write did, so the result
// of write() need not be checked. The report is not validated here; that happens on reading.
void writeTemplate(const Report& r, const QString& fileName)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("%1: %2").arg(fileName, f.errorString()));
    f.write(writeTemplateData(r));
    if (!f.commit())
        throw ReportError(QStringLiteral("%1: %2").arg(fileName, f.errorString()));
}

} // namespace tavrik::report
