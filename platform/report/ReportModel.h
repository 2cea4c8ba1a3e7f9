#pragma once

// The object model of a report template: pages with bands, bands with objects, the named data
// sets and the variables. Windows change it from code (variables, texts of named memos, whole
// bands); the designer edits it through the property tables; the template reader and writer
// keep it in a file.

#include <QByteArray>
#include <QColor>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace tavrik::report {

// Report units are pixels at 96 dpi; A4 portrait is 794 x 1123 of them.
constexpr double kUnitsPerInch = 96.0;
constexpr double kA4Width = 794.0;
constexpr double kA4Height = 1123.0;
constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;
// Sizes beyond this are refused by the reader (a page of ten metres is a broken file).
constexpr double kMaxExtent = 40000.0;

// ---- properties -------------------------------------------------------------------------

enum class PropType
{
    Text,
    MultiLine,
    Number,
    Integer,
    Bool,
    Color,
    Choice,
    Flags,
    Bytes
};

// One editable, storable property of a model item. The value is a QVariant of the property's
// kind: QString (Text, MultiLine, Choice, Flags), double (Number), int (Integer), bool, QColor,
// QByteArray (Bytes).
class PropertyHolder;
struct PropertyDef
{
    QString name;
    PropType type = PropType::Text;
    QStringList choices;      // Choice and Flags
    double min = -kMaxExtent; // Number and Integer
    double max = kMaxExtent;
    std::function<QVariant(const PropertyHolder&)> get;
    std::function<void(PropertyHolder&, const QVariant&)> set;
};
using PropertyList = QList<PropertyDef>;

// Converts the text of a file attribute or an editor into a property value; false with a
// reason when the text does not fit the property.
bool parsePropertyText(const PropertyDef& def, const QString& text, QVariant& out, QString* why);
QString propertyText(const PropertyDef& def, const QVariant& value);

// Things that carry properties.
class PropertyHolder
{
public:
    virtual ~PropertyHolder() = default;
    virtual const PropertyList& properties() const = 0;
    const PropertyDef* property(const QString& name) const;
    QVariant propertyValue(const QString& name) const;
    // Checks and sets; false with a reason when the value does not fit.
    bool setPropertyValue(const QString& name, const QVariant& value, QString* why = nullptr);
    bool setPropertyText(const QString& name, const QString& text, QString* why = nullptr);
};

// ---- objects ------------------------------------------------------------------------------

enum class HAlign
{
    Left,
    Right,
    Center,
    Justify
};
enum class VAlign
{
    Top,
    Center,
    Bottom
};

// Designer restrictions of an object or band.
enum class Restriction : unsigned
{
    DontMove = 1,
    DontSize = 2,
    DontEdit = 4,
    DontDelete = 8,
    DontModify = 16,
};
Q_DECLARE_FLAGS(Restrictions, Restriction)
Q_DECLARE_OPERATORS_FOR_FLAGS(Restrictions)
inline constexpr Restrictions kAllRestrictions = Restrictions(31u);

struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = QColor(Qt::black);
    bool operator==(const FontSpec&) const = default;
};

// The six properties "font…" of the font that `font`/`fontw` find in a holder.
void AddFontProperties(PropertyList& l, std::function<const FontSpec&(const PropertyHolder&)> font,
                       std::function<FontSpec&(PropertyHolder&)> fontw);
// The same for the font member `f` of an object of type T.
template <class T> void AddFontProperties(PropertyList& l, FontSpec T::*f)
{
    AddFontProperties(
        l, [f](const PropertyHolder& h) -> const FontSpec& { return static_cast<const T&>(h).*f; },
        [f](PropertyHolder& h) -> FontSpec& { return static_cast<T&>(h).*f; });
}

// Frame lines around a memo.
enum class FrameLine : unsigned
{
    Left = 1,
    Top = 2,
    Right = 4,
    Bottom = 8
};
Q_DECLARE_FLAGS(FrameLines, FrameLine)
Q_DECLARE_OPERATORS_FOR_FLAGS(FrameLines)

struct FrameSpec
{
    FrameLines lines;
    double width = 1;
    QColor color = QColor(Qt::black);
    bool operator==(const FrameSpec&) const = default;
};

enum class ObjectKind
{
    Memo,
    Picture,
    Line,
    Shape,
    Barcode,
    Chart // ChartObject.h
};
QString objectKindName(ObjectKind k); // the element name in a template file

class ReportObject : public PropertyHolder
{
public:
    ~ReportObject() override = default;
    virtual ObjectKind kind() const = 0;
    virtual std::unique_ptr<ReportObject> clone() const = 0;
    static std::unique_ptr<ReportObject> create(ObjectKind kind);

    QString name;
    double left = 0;
    double top = 0;
    double width = 100;
    double height = 20;
    bool visible = true;
    Restrictions restrictions;

protected:
    static PropertyList baseProperties();
};

// Text with embedded expressions in brackets: "Total: [SUM([Lines."Price"], MasterData1)]".
class MemoObject : public ReportObject
{
public:
    ObjectKind kind() const override { return ObjectKind::Memo; }
    std::unique_ptr<ReportObject> clone() const override;
    const PropertyList& properties() const override;

    QString text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool rightToLeft = false;
    bool stretch = false;         // grows with its text
    int rotation = 0;             // 0, 90, 180 or 270 degrees, counter-clockwise
    bool allowExpressions = true; // brackets hold expressions
    QString dataSet;              // the data set of references without one: [."Field"]
    QString displayFormat;        // number mask for numeric values ("#,##0")
    FrameSpec frame;
    QColor fill; // invalid: transparent
};

// A picture from a data set field or embedded in the template.
class PictureObject : public ReportObject
{
public:
    ObjectKind kind() const override { return ObjectKind::Picture; }
    std::unique_ptr<ReportObject> clone() const override;
    const PropertyList& properties() const override;

    QString dataSet;
    QString dataField;
    QByteArray imageData; // PNG/JPEG bytes when embedded
    bool keepAspect = true;
    bool center = true;
};

// A line from (left, top) to (left + width, top + height): width 0 is vertical, height 0
// horizontal.
class LineObject : public ReportObject
{
public:
    LineObject() { height = 0; }
    ObjectKind kind() const override { return ObjectKind::Line; }
    std::unique_ptr<ReportObject> clone() const override;
    const PropertyList& properties() const override;

    double penWidth = 1;
    QColor color = QColor(Qt::black);
};

enum class ShapeKind
{
    Rectangle,
    RoundRectangle,
    Ellipse
};

class ShapeObject : public ReportObject
{
public:
    ObjectKind kind() const override { return ObjectKind::Shape; }
    std::unique_ptr<ReportObject> clone() const override;
    const PropertyList& properties() const override;

    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 10; // corner radius of a round rectangle
    double penWidth = 1;
    QColor color = QColor(Qt::black);
    QColor fill;
};

enum class BarcodeType
{
    EAN13,
    Code128
};

class BarcodeObject : public ReportObject
{
public:
    BarcodeObject()
    {
        height = 60;
        width = 150;
    }
    ObjectKind kind() const override { return ObjectKind::Barcode; }
    std::unique_ptr<ReportObject> clone() const override;
    const PropertyList& properties() const override;

    BarcodeType type = BarcodeType::Code128;
    QString text; // with expressions in brackets, like a memo
    bool showText = true;
    FontSpec font;
    QColor color = QColor(Qt::black);
};

// ---- bands --------------------------------------------------------------------------------

enum class BandType
{
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    MasterData,
    DetailData,
    GroupFooter,
    ColumnFooter,
    PageFooter,
    ReportSummary,
    Child,
};
QString bandTypeName(BandType t);
bool bandTypeFromName(const QString& name, BandType& out);
inline bool isDataBand(BandType t)
{
    return t == BandType::MasterData || t == BandType::DetailData;
}

class Band : public PropertyHolder
{
public:
    Band() = default;
    explicit Band(BandType t, QString n = {}, double h = 20)
        : type(t), name(std::move(n)), height(h)
    {
    }
    std::unique_ptr<Band> clone() const;
    const PropertyList& properties() const override;

    BandType type = BandType::MasterData;
    QString name;
    double height = 20;
    bool stretch = false; // grows with its stretching objects
    bool visible = true;
    QString dataSet;     // data bands: the rows to print
    int rowCount = 1;    // a data band without data set prints this many times
    QString dataBand;    // group header: the data band it groups; detail: its master band
    QString condition;   // group header: a new group starts when this value changes
    QString groupHeader; // group footer: its header
    QString child;       // a child band printed right after this one
    Restrictions restrictions;

    std::vector<std::unique_ptr<ReportObject>> objects;

    ReportObject* addObject(std::unique_ptr<ReportObject> o);
    ReportObject* object(const QString& name) const;
    bool removeObject(const ReportObject* o);
};

class ReportPage : public PropertyHolder
{
public:
    std::unique_ptr<ReportPage> clone() const;
    const PropertyList& properties() const override;

    QString name;
    double width = kA4Width;
    double height = kA4Height;
    double marginLeft = 10 * kUnitsPerMm;
    double marginTop = 10 * kUnitsPerMm;
    double marginRight = 10 * kUnitsPerMm;
    double marginBottom = 10 * kUnitsPerMm;

    std::vector<std::unique_ptr<Band>> bands;

    double printableWidth() const { return width - marginLeft - marginRight; }
    Band* addBand(std::unique_ptr<Band> b, int index = -1);
    Band* band(const QString& name) const;
    bool removeBand(const Band* b);
};

// ---- data sets and variables ----------------------------------------------------------------

// A parameter of a data set's query; its value is the expression computed when the data set
// opens (a variable name, or a field of a master data set), unless code set it directly.
struct DataSetParam
{
    QString name;
    QString expression;
    bool operator==(const DataSetParam&) const = default;
};

// A named, read-only query with bound parameters. Without SQL the rows come from code.
struct DataSetDef
{
    QString name;
    QString sql;
    QList<DataSetParam> params;
    bool operator==(const DataSetDef&) const = default;
};

struct Variable
{
    QString name;
    QVariant value;
};

// Rows handed to a data set by code instead of a query.
struct ProvidedRows
{
    QStringList columns;
    QList<QVariantList> rows;
};

class Report
{
public:
    Report();
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    Report clone() const;

    // Empties the report: no page, data set, variable or code-side value.
    void clear();
    // A new report: one A4 portrait page, nothing on it.
    static Report newReport();

    QString fileName; // the file it was loaded from or saved to
    QString name;
    std::vector<std::unique_ptr<ReportPage>> pages;
    std::vector<DataSetDef> dataSets;
    std::vector<Variable> variables;

    // Finding things by name (names are unique across the report, not case-sensitive).
    ReportObject* findObject(const QString& name) const;
    template <class T> T* find(const QString& objectName) const
    {
        return dynamic_cast<T*>(findObject(objectName));
    }
    Band* findBand(const QString& name) const;
    ReportPage* findPage(const QString& name) const;
    // The band holding an object.
    Band* bandOf(const ReportObject* o) const;
    ReportPage* pageOf(const Band* b) const;
    bool nameInUse(const QString& name) const;
    // A free name "Memo1", "Memo2", ... for a prefix.
    QString uniqueName(const QString& prefix) const;

    // Variables: set adds a missing one.
    void setVariable(const QString& name, const QVariant& value);
    bool hasVariable(const QString& name) const;
    QVariant variable(const QString& name) const;
    bool removeVariable(const QString& name);

    DataSetDef* dataSet(const QString& name);
    const DataSetDef* dataSet(const QString& name) const;
    bool removeDataSet(const QString& name);

    // The text of a named memo; false when there is no such memo.
    bool setMemoText(const QString& memoName, const QString& text);

    // Values set by code for this print only; they are not saved in the template.
    void setParamValue(const QString& dataSet, const QString& param, const QVariant& value);
    bool hasParamValue(const QString& dataSet, const QString& param) const;
    QVariant paramValue(const QString& dataSet, const QString& param) const;
    void setDataRows(const QString& dataSet, ProvidedRows rows);
    const ProvidedRows* dataRows(const QString& dataSet) const;

    // Visits every band and every object.
    void forEachBand(const std::function<void(ReportPage&, Band&)>& f) const;
    void forEachObject(const std::function<void(Band&, ReportObject&)>& f) const;

private:
    QHash<QString, QHash<QString, QVariant>> m_paramValues; // lower-case names
    QHash<QString, ProvidedRows> m_dataRows;
};

} // namespace tavrik::report
