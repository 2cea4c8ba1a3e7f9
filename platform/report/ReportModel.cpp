/*
 * Holds a report in memory as a tree that owns its parts, pages holding bands and bands holding
 * objects, and lets the parts be read and written by property name. The page, band and object
 * classes here build a static table of property definitions on first use; a text passes through
 * parsePropertyText, which checks and types it, and then through the definition's setter into the
 * member. propertyText is the way back, and values set from code take both steps, so they meet the
 * same checks as text. Parts, variables and data sets are found by walking their lists and
 * comparing names without regard to case. Parameter values and rows given from code sit apart, in
 * maps under lower-cased names.
 */
#include "platform/report/ReportModel.h"

#include "platform/report/ChartObject.h"

#include <cmath>

namespace tavrik::report {

// ---- property text ------------------------------------------------------------------------

namespace {

// An invalid colour becomes the empty text, which parsePropertyText reads back as an invalid
// colour. The alpha is written only when it is not 255: opaque red gives #ff0000, red with alpha
// 128 gives #80ff0000, with the alpha first.
QString colorText(const QColor& c)
{
    if (!c.isValid())
        return QString();
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

} // namespace

// On success `out` holds the value in the type the setters expect, which for Choice and Flags is
// still text. On failure `out` stays as it was and `why`, when given, gets the reason. No object
// is touched here, so a refused text changes nothing.
bool parsePropertyText(const PropertyDef& def, const QString& text, QVariant& out, QString* why)
{
    auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    switch (def.type) {
    case PropType::Text:
    case PropType::MultiLine:
        out = text;
        return true;
    case PropType::Number: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(QStringLiteral("\"%1\" is not a number").arg(text));
        // Both ends belong to the range: fontSize runs from 1 to 500, so 500 passes and 500.5 is
        // refused. The text has already parsed as a number, so it holds no place marker that the
        // chained arg calls could mix up.
        if (v < def.min || v > def.max)
            return fail(QStringLiteral("%1 is outside %2..%3").arg(text).arg(def.min).arg(def.max));
        out = v;
        return true;
    }
    case PropType::Integer: {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        // toInt takes no fraction and fails on overflow, so "12" passes while "12.0" and
        // "3000000000" are refused before the range is looked at.
        if (!ok)
            return fail(QStringLiteral("\"%1\" is not a whole number").arg(text));
        if (v < def.min || v > def.max)
            return fail(QStringLiteral("%1 is outside %2..%3").arg(text).arg(def.min).arg(def.max));
        out = v;
        return true;
    }
    case PropType::Bool: {
        const QString t = text.trimmed().toLower();
        if (t == u"true" || t == u"1")
            out = true;
        else if (t == u"false" || t == u"0")
            out = false;
        else
            return fail(QStringLiteral("\"%1\" is neither true nor false").arg(text));
        return true;
    }
    case PropType::Color: {
        const QString t = text.trimmed();
        // An empty text is accepted and means an invalid QColor. What becomes of it is up to the
        // setter: font and frame colours turn it into black, members set through colorProp keep
        // it.
        if (t.isEmpty()) {
            out = QColor();
            return true;
        }
        // QColor::fromString also understands colour names and other digit counts, so the shape is
        // checked first: a # with six digits, or with eight when the alpha leads. The result still
        // needs its own check, as "#12345G" has the right length but a bad digit.
        if (!t.startsWith(u'#') || (t.size() != 7 && t.size() != 9))
            return fail(QStringLiteral("\"%1\" is not a colour (#RRGGBB)").arg(text));
        const QColor c = QColor::fromString(t);
        if (!c.isValid())
            return fail(QStringLiteral("\"%1\" is not a colour (#RRGGBB)").arg(text));
        out = c;
        return true;
    }
    case PropType::Choice:
        for (const QString& c : def.choices) {
            // The listed spelling goes out, not the typed one: "center" comes out as "Center". The
            // setter of choiceProp looks the name up by exact match and relies on this.
            if (c.compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
                out = c;
                return true;
            }
        }
        // Both arguments go in with one arg call, which fills the markers in a single pass. With
        // chained calls a "%2" inside the user's text would be replaced as well.
        return fail(QStringLiteral("\"%1\" is not one of %2").arg(text, def.choices.join(u", ")));
    case PropType::Flags: {
        QStringList got;
        // Empty pieces are skipped, so an empty text is accepted and clears the flags, and
        // "Left,,Top" reads like "Left,Top". One unknown name refuses the whole text. A repeated
        // name stays in the joined text, but the setters combine bits, so it counts once.
        for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
            bool found = false;
            for (const QString& c : def.choices) {
                if (c.compare(part.trimmed(), Qt::CaseInsensitive) == 0) {
                    got << c;
                    found = true;
                }
            }
            if (!found)
                return fail(
                    QStringLiteral("\"%1\" is not one of %2").arg(part, def.choices.join(u", ")));
        }
        out = got.join(u',');
        return true;
    }
    case PropType::Bytes: {
        // A character outside Latin-1 turns into a question mark here, which is not a base64
        // digit, so such a text is refused by the decoder. The abort option matters: the decoder's
        // default is to skip bad characters, which would store damaged data without a word.
        const QByteArray raw = text.trimmed().toLatin1();
        auto r = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return fail(QStringLiteral("the embedded data is not valid base64"));
        out = *r;
        return true;
    }
    }
    // Reached only when the type has a value that none of the cases names, since each case above
    // returns.
    return fail(QStringLiteral("unknown property kind"));
}

QString propertyText(const PropertyDef& def, const QVariant& value)
{
    switch (def.type) {
    case PropType::Number: {
        const double v = value.toDouble();
        return QString::number(v, 'g', 12);
    }
    case PropType::Integer:
        return QString::number(value.toInt());
    case PropType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case PropType::Color:
        return colorText(value.value<QColor>());
    case PropType::Bytes:
        return QString::fromLatin1(value.toByteArray().toBase64());
    // Text, MultiLine, Choice and Flags are already text in the variant, because the getters of
    // enum and flag properties return names and not numbers.
    default:
        return value.toString();
    }
}

// The result points into the table that properties() returns by reference. The tables built in
// this code are static, so the pointer outlives the object it was asked from.
const PropertyDef* PropertyHolder::property(const QString& name) const
{
    for (const PropertyDef& d : properties())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// An unknown name gives an invalid QVariant and no message. A known colour property with no colour
// set still gives a valid variant, one that holds an invalid QColor.
QVariant PropertyHolder::propertyValue(const QString& name) const
{
    const PropertyDef* d = property(name);
    return d ? d->get(*this) : QVariant();
}

bool PropertyHolder::setPropertyValue(const QString& name, const QVariant& value, QString* why)
{
    const PropertyDef* d = property(name);
    if (!d) {
        if (why)
            *why = QStringLiteral("no property %1").arg(name);
        return false;
    }
    // Values go through their text form so that the same checks apply as for a file.
    QVariant checked;
    // The setter runs only after the check has passed, with `checked` in the property's own type
    // and spelling. Setting fontSize to 600 makes the text "600", which is above 500, so the call
    // returns false and the font keeps its size. Numbers are also rounded to the twelve digits of
    // propertyText on this way.
    if (!parsePropertyText(*d, propertyText(*d, value), checked, why))
        return false;
    d->set(*this, checked);
    return true;
}

// For values that are text already. It does not go through propertyText, so a number keeps the
// digits beyond the twelfth that setPropertyValue would round away.
bool PropertyHolder::setPropertyText(const QString& name, const QString& text, QString* why)
{
    const PropertyDef* d = property(name);
    if (!d) {
        if (why)
            *why = QStringLiteral("no property %1").arg(name);
        return false;
    }
    QVariant v;
    if (!parsePropertyText(*d, text, v, why))
        return false;
    d->set(*this, v);
    return true;
}

// Appends the six font properties to a list. The FontSpec is reached through two accessors, `font`
// to read and `fontw` to write, because each class keeps its font in a member of its own. The
// lambdas hold copies of the accessors, since the list outlives this call.
void AddFontProperties(PropertyList& l, std::function<const FontSpec&(const PropertyHolder&)> font,
                       std::function<FontSpec&(PropertyHolder&)> fontw)
{
    PropertyDef d;
    d.name = QStringLiteral("fontFamily");
    d.type = PropType::Text;
    d.get = [font](const PropertyHolder& h) { return QVariant(font(h).family); };
    d.set = [fontw](PropertyHolder& h, const QVariant& v) { fontw(h).family = v.toString(); };
    l << d;
    // Each property starts from a fresh definition. Otherwise the range, type or choices of the
    // one before would carry over into the next.
    d = PropertyDef();
    d.name = QStringLiteral("fontSize");
    d.type = PropType::Number;
    d.min = 1;
    d.max = 500;
    d.get = [font](const PropertyHolder& h) { return QVariant(font(h).size); };
    d.set = [fontw](PropertyHolder& h, const QVariant& v) { fontw(h).size = v.toDouble(); };
    l << d;
    const std::pair<const char*, bool FontSpec::*> flags[] = {
        {"fontBold", &FontSpec::bold},
        {"fontItalic", &FontSpec::italic},
        {"fontUnderline", &FontSpec::underline}};
    for (const auto& [n, m] : flags) {
        d = PropertyDef();
        d.name = QString::fromLatin1(n);
        d.type = PropType::Bool;
        d.get = [font, m](const PropertyHolder& h) { return QVariant(font(h).*m); };
        d.set = [fontw, m](PropertyHolder& h, const QVariant& v) { fontw(h).*m = v.toBool(); };
        l << d;
    }
    d = PropertyDef();
    d.name = QStringLiteral("fontColor");
    d.type = PropType::Color;
    d.get = [font](const PropertyHolder& h) { return QVariant::fromValue(font(h).color); };
    d.set = [fontw](PropertyHolder& h, const QVariant& v) {
        const QColor c = v.value<QColor>();
        // An empty colour text is stored as black, so fontColor then reads back as #000000 and not
        // as an empty text.
        fontw(h).color = c.isValid() ? c : QColor(Qt::black);
    };
    l << d;
}

// ---- property tables ---------------------------------------------------------------------

namespace {

// An unchecked cast: the holder must really be a T. This holds as long as a definition is used on
// an object whose own properties() lists it, which is how PropertyHolder calls them. Definitions
// made for ReportObject serve the derived kinds too.
template <class T> const T& as(const PropertyHolder& h)
{
    return static_cast<const T&>(h);
}
template <class T> T& as(PropertyHolder& h)
{
    return static_cast<T&>(h);
}

// This builder and those below capture a pointer to member and no object, so one table serves all
// instances of the class. `t` changes only the declared type, for example to MultiLine; reading
// and storing stay the same.
template <class T>
PropertyDef textProp(const QString& n, QString T::*m, PropType t = PropType::Text)
{
    PropertyDef d;
    d.name = n;
    d.type = t;
    d.get = [m](const PropertyHolder& h) { return QVariant(as<T>(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { as<T>(h).*m = v.toString(); };
    return d;
}

// The range is only recorded here and is enforced by parsePropertyText; calling `set` directly
// skips it. The default range admits negative numbers, which suits positions, while sizes pass 0
// as the lower end.
template <class T>
PropertyDef numProp(const QString& n, double T::*m, double lo = -kMaxExtent, double hi = kMaxExtent)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Number;
    d.min = lo;
    d.max = hi;
    d.get = [m](const PropertyHolder& h) { return QVariant(as<T>(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { as<T>(h).*m = v.toDouble(); };
    return d;
}

template <class T> PropertyDef intProp(const QString& n, int T::*m, int lo, int hi)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Integer;
    d.min = lo;
    d.max = hi;
    d.get = [m](const PropertyHolder& h) { return QVariant(as<T>(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { as<T>(h).*m = v.toInt(); };
    return d;
}

template <class T> PropertyDef boolProp(const QString& n, bool T::*m)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Bool;
    d.get = [m](const PropertyHolder& h) { return QVariant(as<T>(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { as<T>(h).*m = v.toBool(); };
    return d;
}

// Unlike the font and frame colours, an invalid colour is stored as it is, so an empty text reads
// back as an empty text.
template <class T> PropertyDef colorProp(const QString& n, QColor T::*m)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Color;
    d.get = [m](const PropertyHolder& h) { return QVariant::fromValue(as<T>(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { as<T>(h).*m = v.value<QColor>(); };
    return d;
}

// A property whose value is one of a few names, kept as an enum.
template <class T, class E>
PropertyDef choiceProp(const QString& n, E T::*m, const QStringList& names)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Choice;
    d.choices = names;
    // The enum's number is the index into `names`, in both directions. A number beyond the list
    // reads as an empty text and not as an error.
    d.get = [m, names](const PropertyHolder& h) { return QVariant(names.value(int(as<T>(h).*m))); };
    d.set = [m, names](PropertyHolder& h, const QVariant& v) {
        // The match is by exact spelling, and a name that is not listed leaves the member as it
        // was. For hAlign the text "Center" has index 2 and is stored as the enum value 2.
        const int i = int(names.indexOf(v.toString()));
        if (i >= 0)
            as<T>(h).*m = E(i);
    };
    return d;
}

// Bit i of the flags belongs to names[i]. With the restriction names, "DontMove,DontEdit" sets
// bits 0 and 2, which is the value 5, and reading 5 gives the same text back. Bits beyond the list
// are left out when reading.
template <class T, class F>
PropertyDef flagsProp(const QString& n, F T::*m, const QStringList& names)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Flags;
    d.choices = names;
    d.get = [m, names](const PropertyHolder& h) {
        QStringList out;
        const unsigned bits = unsigned((as<T>(h).*m).toInt());
        for (int i = 0; i < names.size(); ++i)
            if (bits & (1u << i))
                out << names[i];
        return QVariant(out.join(u','));
    };
    d.set = [m, names](PropertyHolder& h, const QVariant& v) {
        unsigned bits = 0;
        for (const QString& part : v.toString().split(u',', Qt::SkipEmptyParts)) {
            const int i = int(names.indexOf(part.trimmed()));
            if (i >= 0)
                bits |= 1u << i;
        }
        // The whole set is replaced and not added to, so flags missing from the text are cleared
        // and an empty text clears them all.
        as<T>(h).*m = F::fromInt(int(bits));
    };
    return d;
}

// The order in these lists is a contract: choiceProp casts an index straight to the enum, and flag
// properties turn an index into a bit. Moving or inserting a name without the same change in the
// enum would make a text mean another value.
const QStringList kRestrictionNames = {QStringLiteral("DontMove"), QStringLiteral("DontSize"),
                                       QStringLiteral("DontEdit"), QStringLiteral("DontDelete"),
                                       QStringLiteral("DontModify")};
const QStringList kHAlignNames = {QStringLiteral("Left"), QStringLiteral("Right"),
                                  QStringLiteral("Center"), QStringLiteral("Justify")};
const QStringList kVAlignNames = {QStringLiteral("Top"), QStringLiteral("Center"),
                                  QStringLiteral("Bottom")};
const QStringList kFrameNames = {QStringLiteral("Left"), QStringLiteral("Top"),
                                 QStringLiteral("Right"), QStringLiteral("Bottom")};
const QStringList kShapeNames = {QStringLiteral("Rectangle"), QStringLiteral("RoundRectangle"),
                                 QStringLiteral("Ellipse")};
const QStringList kBarcodeNames = {QStringLiteral("EAN13"), QStringLiteral("Code128")};

} // namespace

// Returned by value, so that each object kind appends its own properties to a copy. Left and top
// may be negative, width and height may not.
PropertyList ReportObject::baseProperties()
{
    PropertyList l;
    l << textProp<ReportObject>(QStringLiteral("name"), &ReportObject::name)
      << numProp<ReportObject>(QStringLiteral("left"), &ReportObject::left)
      << numProp<ReportObject>(QStringLiteral("top"), &ReportObject::top)
      << numProp<ReportObject>(QStringLiteral("width"), &ReportObject::width, 0, kMaxExtent)
      << numProp<ReportObject>(QStringLiteral("height"), &ReportObject::height, 0, kMaxExtent)
      << boolProp<ReportObject>(QStringLiteral("visible"), &ReportObject::visible)
      << flagsProp<ReportObject>(QStringLiteral("restrictions"), &ReportObject::restrictions,
                                 kRestrictionNames);
    return l;
}

const PropertyList& MemoObject::properties() const
{
    // Built once, on the first call, and shared by all memos. The language makes concurrent first
    // callers wait until the list is complete. The other properties() methods work the same way.
    static const PropertyList list = [] {
        PropertyList l = baseProperties();
        l << textProp<MemoObject>(QStringLiteral("text"), &MemoObject::text, PropType::MultiLine);
        AddFontProperties<MemoObject>(l, &MemoObject::font);
        l << choiceProp<MemoObject>(QStringLiteral("hAlign"), &MemoObject::hAlign, kHAlignNames)
          << choiceProp<MemoObject>(QStringLiteral("vAlign"), &MemoObject::vAlign, kVAlignNames)
          << boolProp<MemoObject>(QStringLiteral("wordWrap"), &MemoObject::wordWrap)
          << boolProp<MemoObject>(QStringLiteral("rightToLeft"), &MemoObject::rightToLeft)
          << boolProp<MemoObject>(QStringLiteral("stretch"), &MemoObject::stretch);
        PropertyDef rot;
        rot.name = QStringLiteral("rotation");
        rot.type = PropType::Choice;
        // Rotation is offered as a choice, but the member keeps the number itself and not an
        // index: "90" is stored as 90. The choices are what keeps other angles out, as the setter
        // does not check.
        rot.choices = {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                       QStringLiteral("270")};
        rot.get = [](const PropertyHolder& h) {
            return QVariant(QString::number(as<MemoObject>(h).rotation));
        };
        rot.set = [](PropertyHolder& h, const QVariant& v) {
            as<MemoObject>(h).rotation = v.toString().toInt();
        };
        l << rot
          << boolProp<MemoObject>(QStringLiteral("allowExpressions"), &MemoObject::allowExpressions)
          << textProp<MemoObject>(QStringLiteral("dataSet"), &MemoObject::dataSet)
          << textProp<MemoObject>(QStringLiteral("displayFormat"), &MemoObject::displayFormat);
        // The frame's settings sit one level down, inside `frame`, where a pointer to a member of
        // MemoObject cannot reach, so these definitions are written by hand. The bits follow
        // flagsProp's rule: "Left,Right" is 1 + 4 = 5.
        PropertyDef fr;
        fr.name = QStringLiteral("frame");
        fr.type = PropType::Flags;
        fr.choices = kFrameNames;
        fr.get = [](const PropertyHolder& h) {
            QStringList out;
            const unsigned bits = unsigned(as<MemoObject>(h).frame.lines.toInt());
            for (int i = 0; i < kFrameNames.size(); ++i)
                if (bits & (1u << i))
                    out << kFrameNames[i];
            return QVariant(out.join(u','));
        };
        fr.set = [](PropertyHolder& h, const QVariant& v) {
            unsigned bits = 0;
            for (const QString& p : v.toString().split(u',', Qt::SkipEmptyParts))
                if (const int i = int(kFrameNames.indexOf(p.trimmed())); i >= 0)
                    bits |= 1u << i;
            as<MemoObject>(h).frame.lines = FrameLines::fromInt(int(bits));
        };
        l << fr;
        PropertyDef fw;
        fw.name = QStringLiteral("frameWidth");
        fw.type = PropType::Number;
        fw.min = 0;
        fw.max = 100;
        fw.get = [](const PropertyHolder& h) { return QVariant(as<MemoObject>(h).frame.width); };
        fw.set = [](PropertyHolder& h, const QVariant& v) {
            as<MemoObject>(h).frame.width = v.toDouble();
        };
        l << fw;
        PropertyDef fc;
        fc.name = QStringLiteral("frameColor");
        fc.type = PropType::Color;
        fc.get = [](const PropertyHolder& h) {
            return QVariant::fromValue(as<MemoObject>(h).frame.color);
        };
        fc.set = [](PropertyHolder& h, const QVariant& v) {
            const QColor c = v.value<QColor>();
            // The frame falls back to black as the font does, whereas `fill` below may stay
            // without a valid colour.
            as<MemoObject>(h).frame.color = c.isValid() ? c : QColor(Qt::black);
        };
        l << fc << colorProp<MemoObject>(QStringLiteral("fill"), &MemoObject::fill);
        return l;
    }();
    return list;
}

const PropertyList& PictureObject::properties() const
{
    static const PropertyList list = [] {
        PropertyList l = baseProperties();
        l << textProp<PictureObject>(QStringLiteral("dataSet"), &PictureObject::dataSet)
          << textProp<PictureObject>(QStringLiteral("dataField"), &PictureObject::dataField)
          << boolProp<PictureObject>(QStringLiteral("keepAspect"), &PictureObject::keepAspect)
          << boolProp<PictureObject>(QStringLiteral("center"), &PictureObject::center);
        // The member holds raw bytes; only the text form is base64, made by propertyText and
        // decoded by parsePropertyText. An empty text gives empty bytes and so removes the image.
        PropertyDef d;
        d.name = QStringLiteral("imageData");
        d.type = PropType::Bytes;
        d.get = [](const PropertyHolder& h) { return QVariant(as<PictureObject>(h).imageData); };
        d.set = [](PropertyHolder& h, const QVariant& v) {
            as<PictureObject>(h).imageData = v.toByteArray();
        };
        l << d;
        return l;
    }();
    return list;
}

const PropertyList& LineObject::properties() const
{
    static const PropertyList list = [] {
        PropertyList l = baseProperties();
        l << numProp<LineObject>(QStringLiteral("penWidth"), &LineObject::penWidth, 0, 100)
          << colorProp<LineObject>(QStringLiteral("color"), &LineObject::color);
        return l;
    }();
    return list;
}

const PropertyList& ShapeObject::properties() const
{
    static const PropertyList list = [] {
        PropertyList l = baseProperties();
        l << choiceProp<ShapeObject>(QStringLiteral("shape"), &ShapeObject::shape, kShapeNames)
          << numProp<ShapeObject>(QStringLiteral("curve"), &ShapeObject::curve, 0, 1000)
          << numProp<ShapeObject>(QStringLiteral("penWidth"), &ShapeObject::penWidth, 0, 100)
          << colorProp<ShapeObject>(QStringLiteral("color"), &ShapeObject::color)
          << colorProp<ShapeObject>(QStringLiteral("fill"), &ShapeObject::fill);
        return l;
    }();
    return list;
}

const PropertyList& BarcodeObject::properties() const
{
    static const PropertyList list = [] {
        PropertyList l = baseProperties();
        l << choiceProp<BarcodeObject>(QStringLiteral("type"), &BarcodeObject::type, kBarcodeNames)
          << textProp<BarcodeObject>(QStringLiteral("text"), &BarcodeObject::text)
          << boolProp<BarcodeObject>(QStringLiteral("showText"), &BarcodeObject::showText);
        AddFontProperties<BarcodeObject>(l, &BarcodeObject::font);
        l << colorProp<BarcodeObject>(QStringLiteral("color"), &BarcodeObject::color);
        return l;
    }();
    return list;
}

// The object kinds are cloned by their copy constructors, so a member added to one of them is
// copied without a change here. Band and ReportPage need their fields listed by hand.
std::unique_ptr<ReportObject> MemoObject::clone() const
{
    return std::make_unique<MemoObject>(*this);
}
std::unique_ptr<ReportObject> PictureObject::clone() const
{
    return std::make_unique<PictureObject>(*this);
}
std::unique_ptr<ReportObject> LineObject::clone() const
{
    return std::make_unique<LineObject>(*this);
}
std::unique_ptr<ReportObject> ShapeObject::clone() const
{
    return std::make_unique<ShapeObject>(*this);
}
std::unique_ptr<ReportObject> BarcodeObject::clone() const
{
    return std::make_unique<BarcodeObject>(*this);
}

// Makes an object with the defaults of its class; the caller owns it until it goes to
// Band::addObject. A new kind needs a case here and in objectKindName.
std::unique_ptr<ReportObject> ReportObject::create(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Memo:
        return std::make_unique<MemoObject>();
    case ObjectKind::Picture:
        return std::make_unique<PictureObject>();
    case ObjectKind::Line:
        return std::make_unique<LineObject>();
    case ObjectKind::Shape:
        return std::make_unique<ShapeObject>();
    case ObjectKind::Barcode:
        return std::make_unique<BarcodeObject>();
    case ObjectKind::Chart:
        return std::make_unique<ChartObject>();
    }
    // Reached only by a number that matches none of the kinds above, so a caller that casts from
    // outside data must expect null.
    return nullptr;
}

QString objectKindName(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Memo:
        return QStringLiteral("Memo");
    case ObjectKind::Picture:
        return QStringLiteral("Picture");
    case ObjectKind::Line:
        return QStringLiteral("Line");
    case ObjectKind::Shape:
        return QStringLiteral("Shape");
    case ObjectKind::Barcode:
        return QStringLiteral("Barcode");
    case ObjectKind::Chart:
        return QStringLiteral("Chart");
    }
    return QString();
}

// ---- bands and pages ---------------------------------------------------------------------

namespace {
// The position is the number of the BandType, for example 4 for MasterData. bandTypeName,
// bandTypeFromName and the band's "type" property all depend on this order.
const QStringList kBandNames = {
    QStringLiteral("ReportTitle"),   QStringLiteral("PageHeader"),   QStringLiteral("ColumnHeader"),
    QStringLiteral("GroupHeader"),   QStringLiteral("MasterData"),   QStringLiteral("DetailData"),
    QStringLiteral("GroupFooter"),   QStringLiteral("ColumnFooter"), QStringLiteral("PageFooter"),
    QStringLiteral("ReportSummary"), QStringLiteral("Child")};
} // namespace

// A number outside the list gives an empty text.
QString bandTypeName(BandType t)
{
    return kBandNames.value(int(t));
}

// The name must match in full, apart from case. When nothing matches, `out` is not written, so a
// caller's preset value survives.
bool bandTypeFromName(const QString& name, BandType& out)
{
    for (int i = 0; i < kBandNames.size(); ++i) {
        if (kBandNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            out = BandType(i);
            return true;
        }
    }
    return false;
}

// The objects are not part of this table; they are reached through `objects`. Links to other
// bands, such as dataBand, groupHeader and child, are plain names, so setting them does not check
// that the band exists.
const PropertyList& Band::properties() const
{
    static const PropertyList list = [] {
        PropertyList l;
        l << textProp<Band>(QStringLiteral("name"), &Band::name)
          << choiceProp<Band>(QStringLiteral("type"), &Band::type, kBandNames)
          << numProp<Band>(QStringLiteral("height"), &Band::height, 0, kMaxExtent)
          << boolProp<Band>(QStringLiteral("stretch"), &Band::stretch)
          << boolProp<Band>(QStringLiteral("visible"), &Band::visible)
          << textProp<Band>(QStringLiteral("dataSet"), &Band::dataSet)
          << intProp<Band>(QStringLiteral("rowCount"), &Band::rowCount, 0, 100000)
          << textProp<Band>(QStringLiteral("dataBand"), &Band::dataBand)
          << textProp<Band>(QStringLiteral("condition"), &Band::condition)
          << textProp<Band>(QStringLiteral("groupHeader"), &Band::groupHeader)
          << textProp<Band>(QStringLiteral("child"), &Band::child)
          << flagsProp<Band>(QStringLiteral("restrictions"), &Band::restrictions,
                             kRestrictionNames);
        return l;
    }();
    return list;
}

// The objects are held by unique_ptr, so a band cannot simply be copied and each field is carried
// over by name. A new field must be added here as well, or clones silently lose it. Links to other
// bands are names and so need no adjusting in the copy.
std::unique_ptr<Band> Band::clone() const
{
    auto b = std::make_unique<Band>(type, name, height);
    b->stretch = stretch;
    b->visible = visible;
    b->dataSet = dataSet;
    b->rowCount = rowCount;
    b->dataBand = dataBand;
    b->condition = condition;
    b->groupHeader = groupHeader;
    b->child = child;
    b->restrictions = restrictions;
    for (const auto& o : objects)
        b->objects.push_back(o->clone());
    return b;
}

// The band takes ownership; the returned pointer is for further setup. It stays valid when the
// vector grows, since only the unique_ptrs move and not the object. The object must not be null,
// because lookups read its name unchecked.
ReportObject* Band::addObject(std::unique_ptr<ReportObject> o)
{
    objects.push_back(std::move(o));
    return objects.back().get();
}

// The first match in list order wins when two objects share a name.
ReportObject* Band::object(const QString& n) const
{
    for (const auto& o : objects)
        if (o->name.compare(n, Qt::CaseInsensitive) == 0)
            return o.get();
    return nullptr;
}

// Compares addresses, not names, and destroys the object it finds, so `o` must not be used after a
// true result. An object of another band gives false and is left alone.
bool Band::removeObject(const ReportObject* o)
{
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->get() == o) {
            objects.erase(it);
            return true;
        }
    }
    return false;
}

// Page sides start at 10, so that a page cannot be given no size at all through its properties,
// while margins may be 0.
const PropertyList& ReportPage::properties() const
{
    static const PropertyList list = [] {
        PropertyList l;
        l << textProp<ReportPage>(QStringLiteral("name"), &ReportPage::name)
          << numProp<ReportPage>(QStringLiteral("width"), &ReportPage::width, 10, kMaxExtent)
          << numProp<ReportPage>(QStringLiteral("height"), &ReportPage::height, 10, kMaxExtent)
          << numProp<ReportPage>(QStringLiteral("marginLeft"), &ReportPage::marginLeft, 0,
                                 kMaxExtent)
          << numProp<ReportPage>(QStringLiteral("marginTop"), &ReportPage::marginTop, 0, kMaxExtent)
          << numProp<ReportPage>(QStringLiteral("marginRight"), &ReportPage::marginRight, 0,
                                 kMaxExtent)
          << numProp<ReportPage>(QStringLiteral("marginBottom"), &ReportPage::marginBottom, 0,
                                 kMaxExtent);
        return l;
    }();
    return list;
}

// As with Band::clone, a field added to the page must be copied here by hand. The bands are cloned
// in order, each with its objects.
std::unique_ptr<ReportPage> ReportPage::clone() const
{
    auto p = std::make_unique<ReportPage>();
    p->name = name;
    p->width = width;
    p->height = height;
    p->marginLeft = marginLeft;
    p->marginTop = marginTop;
    p->marginRight = marginRight;
    p->marginBottom = marginBottom;
    for (const auto& b : bands)
        p->bands.push_back(b->clone());
    return p;
}

Band* ReportPage::addBand(std::unique_ptr<Band> b, int index)
{
    Band* raw = b.get();
    // A negative index or one past the last band appends. With three bands, index 1 puts the new
    // one second, while 3 and -1 both put it last.
    if (index < 0 || index >= int(bands.size()))
        bands.push_back(std::move(b));
    else
        bands.insert(bands.begin() + index, std::move(b));
    return raw;
}

Band* ReportPage::band(const QString& n) const
{
    for (const auto& b : bands)
        if (b->name.compare(n, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

// Matches by address and destroys the band together with its objects, so pointers to any of them
// end here.
bool ReportPage::removeBand(const Band* b)
{
    for (auto it = bands.begin(); it != bands.end(); ++it) {
        if (it->get() == b) {
            bands.erase(it);
            return true;
        }
    }
    return false;
}

// ---- report -------------------------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

// The pages are cloned in depth, so a pointer into this report never leads into the copy; look the
// part up again there by name. Parameter values and provided rows go along, so the copy has the
// same input as the original.
Report Report::clone() const
{
    Report r;
    r.fileName = fileName;
    r.name = name;
    for (const auto& p : pages)
        r.pages.push_back(p->clone());
    r.dataSets = dataSets;
    r.variables = variables;
    r.m_paramValues = m_paramValues;
    r.m_dataRows = m_dataRows;
    return r;
}

// Leaves no page at all, unlike newReport, which starts with one. Values and rows given from code
// are dropped too and must be set again.
void Report::clear()
{
    fileName.clear();
    name.clear();
    pages.clear();
    dataSets.clear();
    variables.clear();
    m_paramValues.clear();
    m_dataRows.clear();
}

// The page has no bands yet. Its name is the first that uniqueName("Page") would give, so the next
// page named that way becomes Page2.
Report Report::newReport()
{
    Report r;
    auto p = std::make_unique<ReportPage>();
    p->name = QStringLiteral("Page1");
    r.pages.push_back(std::move(p));
    return r;
}

// The method is const, yet `f` gets parts it may change, since constness does not pass through a
// unique_ptr. It must not add or remove pages or bands, as that would invalidate the loops that
// are running.
void Report::forEachBand(const std::function<void(ReportPage&, Band&)>& f) const
{
    for (const auto& p : pages)
        for (const auto& b : p->bands)
            f(*p, *b);
}

// Visits pages, bands and objects in list order. As in forEachBand, `f` may change an object but
// not the lists being walked.
void Report::forEachObject(const std::function<void(Band&, ReportObject&)>& f) const
{
    for (const auto& p : pages)
        for (const auto& b : p->bands)
            for (const auto& o : b->objects)
                f(*b, *o);
}

// Pages and bands are searched in order, and the first object with the name is returned.
ReportObject* Report::findObject(const QString& n) const
{
    for (const auto& p : pages)
        for (const auto& b : p->bands)
            if (ReportObject* o = b->object(n))
                return o;
    return nullptr;
}

Band* Report::findBand(const QString& n) const
{
    for (const auto& p : pages)
        if (Band* b = p->band(n))
            return b;
    return nullptr;
}

ReportPage* Report::findPage(const QString& n) const
{
    for (const auto& p : pages)
        if (p->name.compare(n, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

// Parts keep no pointer to their parent here, so the owner is found by walking the tree and
// comparing addresses. Null means the object is not in this report, as after its removal or when
// it belongs to a clone.
Band* Report::bandOf(const ReportObject* o) const
{
    for (const auto& p : pages)
        for (const auto& b : p->bands)
            for (const auto& x : b->objects)
                if (x.get() == o)
                    return b.get();
    return nullptr;
}

ReportPage* Report::pageOf(const Band* band) const
{
    for (const auto& p : pages)
        for (const auto& b : p->bands)
            if (b.get() == band)
                return p.get();
    return nullptr;
}

// Objects, bands and pages share one set of names, so a band cannot take the name of a memo.
// Variables and data sets are not looked at.
bool Report::nameInUse(const QString& n) const
{
    return findObject(n) || findBand(n) || findPage(n);
}

// Tries numbers from 1 upwards and takes the first free one: with Memo1 and Memo3 present, "Memo"
// gives Memo2. The name is not reserved, so the part must be added under it before the next call,
// or the same name comes back.
QString Report::uniqueName(const QString& prefix) const
{
    for (int i = 1;; ++i) {
        const QString n = prefix + QString::number(i);
        if (!nameInUse(n))
            return n;
    }
}

// An existing variable keeps its spelling and its place: after "Total", setting "TOTAL" changes
// the value of "Total". Otherwise the variable is added at the end.
void Report::setVariable(const QString& n, const QVariant& value)
{
    for (Variable& v : variables) {
        if (v.name.compare(n, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    }
    variables.push_back({n, value});
}

bool Report::hasVariable(const QString& n) const
{
    for (const Variable& v : variables)
        if (v.name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A missing variable gives an invalid QVariant, the same as one that was stored with an invalid
// value; hasVariable tells the two apart.
QVariant Report::variable(const QString& n) const
{
    for (const Variable& v : variables)
        if (v.name.compare(n, Qt::CaseInsensitive) == 0)
            return v.value;
    return QVariant();
}

bool Report::removeVariable(const QString& n)
{
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        if (it->name.compare(n, Qt::CaseInsensitive) == 0) {
            variables.erase(it);
            return true;
        }
    }
    return false;
}

// The result points at an element of `dataSets` itself, so do not keep it while data sets are
// added or removed.
DataSetDef* Report::dataSet(const QString& n)
{
    for (DataSetDef& d : dataSets)
        if (d.name.compare(n, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const DataSetDef* Report::dataSet(const QString& n) const
{
    // Casting the const away is sound because the other overload only searches and changes
    // nothing.
    return const_cast<Report*>(this)->dataSet(n);
}

bool Report::removeDataSet(const QString& n)
{
    for (auto it = dataSets.begin(); it != dataSets.end(); ++it) {
        if (it->name.compare(n, Qt::CaseInsensitive) == 0) {
            dataSets.erase(it);
            return true;
        }
    }
    return false;
}

// The text goes straight into the member, so no property check takes part. False means that find
// gave no memo, and nothing is changed then.
bool Report::setMemoText(const QString& memoName, const QString& text)
{
    auto* m = find<MemoObject>(memoName);
    if (!m)
        return false;
    m->text = text;
    return true;
}

// Both names are lower-cased, so a value set for "Orders" and "From" is found under "ORDERS" and
// "from". The data set need not exist yet, as nothing here looks it up. Setting again replaces the
// value.
void Report::setParamValue(const QString& ds, const QString& param, const QVariant& value)
{
    m_paramValues[ds.toLower()][param.toLower()] = value;
}

// Tells a parameter that was set, even to an invalid value, from one that was not; paramValue
// gives an invalid QVariant for both.
bool Report::hasParamValue(const QString& ds, const QString& param) const
{
    auto it = m_paramValues.constFind(ds.toLower());
    return it != m_paramValues.constEnd() && it->contains(param.toLower());
}

// value() returns a default for a missing key at either level and adds no entry, unlike the
// operator[] used in setParamValue.
QVariant Report::paramValue(const QString& ds, const QString& param) const
{
    return m_paramValues.value(ds.toLower()).value(param.toLower());
}

// Replaces the rows given earlier under the same name in any case.
void Report::setDataRows(const QString& ds, ProvidedRows rows)
{
    m_dataRows.insert(ds.toLower(), std::move(rows));
}

// Null means that no rows were given for the name, which differs from rows that were given but are
// empty. The pointer leads into the map, so it must not be kept across setDataRows or clear.
const ProvidedRows* Report::dataRows(const QString& ds) const
{
    auto it = m_dataRows.constFind(ds.toLower());
    return it == m_dataRows.constEnd() ? nullptr : &*it;
}

} // namespace tavrik::report
