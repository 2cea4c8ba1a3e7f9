/*
 * Lays out a horizontal bar chart as prepared texts, shapes and lines, and describes the chart's
 * settings as named properties. properties() builds one list from the helper functions, whose
 * getters and setters reach a member of whichever chart they are handed. layoutChart goes over the
 * bars twice: the first pass finds the largest value on each side of zero for the scale, the
 * second places label, bar, value and axis row by row.
 */
#include "platform/report/ChartObject.h"

#include "platform/report/Expression.h"

#include <algorithm>

namespace tavrik::report {

namespace {

ChartObject& chartOf(PropertyHolder& h)
{
    return static_cast<ChartObject&>(h);
}
const ChartObject& chartOf(const PropertyHolder& h)
{
    return static_cast<const ChartObject&>(h);
}

PropertyDef textProp(const QString& n, QString ChartObject::*m)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Text;
    d.get = [m](const PropertyHolder& h) { return QVariant(chartOf(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { chartOf(h).*m = v.toString(); };
    return d;
}

PropertyDef numProp(const QString& n, double ChartObject::*m, double lo, double hi)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Number;
    d.min = lo;
    d.max = hi;
    d.get = [m](const PropertyHolder& h) { return QVariant(chartOf(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { chartOf(h).*m = v.toDouble(); };
    return d;
}

// A value that holds no usable colour gives an invalid QColor, which is replaced by the fallback,
// so the setter never stores an invalid colour unless the fallback is one.
PropertyDef colorProp(const QString& n, QColor ChartObject::*m, QColor fallback)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Color;
    d.get = [m](const PropertyHolder& h) { return QVariant::fromValue(chartOf(h).*m); };
    d.set = [m, fallback](PropertyHolder& h, const QVariant& v) {
        const QColor c = v.value<QColor>();
        chartOf(h).*m = c.isValid() ? c : fallback;
    };
    return d;
}

PropertyDef boolProp(const QString& n, bool ChartObject::*m)
{
    PropertyDef d;
    d.name = n;
    d.type = PropType::Bool;
    d.get = [m](const PropertyHolder& h) { return QVariant(chartOf(h).*m); };
    d.set = [m](PropertyHolder& h, const QVariant& v) { chartOf(h).*m = v.toBool(); };
    return d;
}

// The gap between the label column and the bars.
constexpr double kLabelGap = 4;
// The share of a row's pitch a bar fills.
constexpr double kBarShare = 0.7;

} // namespace

std::unique_ptr<ReportObject> ChartObject::clone() const
{
    return std::make_unique<ChartObject>(*this);
}

const PropertyList& ChartObject::properties() const
{
    // Built once on the first call and shared by every chart; the accessors take the chart as an
    // argument, so the list holds no state of a single object.
    static const PropertyList list = [] {
        PropertyList l = baseProperties();
        l << textProp(QStringLiteral("dataSet"), &ChartObject::dataSet)
          << textProp(QStringLiteral("labelField"), &ChartObject::labelField)
          << textProp(QStringLiteral("valueField"), &ChartObject::valueField)
          << numProp(QStringLiteral("barHeight"), &ChartObject::barHeight, 4, 200)
          << numProp(QStringLiteral("labelWidth"), &ChartObject::labelWidth, 0, kMaxExtent)
          << numProp(QStringLiteral("valueWidth"), &ChartObject::valueWidth, 0, kMaxExtent);
        PropertyDef mb;
        mb.name = QStringLiteral("maxBars");
        mb.type = PropType::Integer;
        mb.min = 1;
        mb.max = kMaxChartBars;
        mb.get = [](const PropertyHolder& h) { return QVariant(chartOf(h).maxBars); };
        mb.set = [](PropertyHolder& h, const QVariant& v) {
            // Keeps maxBars within 1 to kMaxChartBars whatever arrives: 0 or a text that is no
            // number becomes 1, and 900 becomes 500.
            chartOf(h).maxBars = std::clamp(v.toInt(), 1, kMaxChartBars);
        };
        l << mb << boolProp(QStringLiteral("rightToLeft"), &ChartObject::rightToLeft)
          << textProp(QStringLiteral("displayFormat"), &ChartObject::displayFormat);
        AddFontProperties<ChartObject>(l, &ChartObject::font);
        l << colorProp(QStringLiteral("barColor"), &ChartObject::barColor, QColor(0x4f, 0x81, 0xbd))
          << colorProp(QStringLiteral("negativeColor"), &ChartObject::negativeColor,
                       QColor(0xc0, 0x50, 0x4d))
          << colorProp(QStringLiteral("axisColor"), &ChartObject::axisColor, QColor(Qt::black));
        return l;
    }();
    return list;
}

QString chartLeftOutText(qsizetype shown, qsizetype total)
{
    return QStringLiteral("نمودار تنها %1 رديف نخست از %2 رديف را نشان مي دهد")
        .arg(shown)
        .arg(total);
}

ChartLayout layoutChart(const ChartObject& c, const std::vector<ChartBar>& bars,
                        qsizetype totalRows)
{
    ChartLayout out;
    const double w = c.width;
    const double pitch = c.barHeight;
    const double labelW = std::min(c.labelWidth, w);
    // At a width of 500 with the default label column, labels take 160 and the gap 4, which leaves
    // 336 for bars and value texts.
    const double area = std::max(0.0, w - labelW - kLabelGap);

    double posMax = 0;
    double negMax = 0;
    for (const ChartBar& b : bars) {
        const double v = b.value.toDouble();
        posMax = std::max(posMax, v);
        negMax = std::max(negMax, -v);
    }
    // Room for the value text beyond the longest bar on each side that has bars.
    const double posText = posMax > 0 ? std::min(c.valueWidth, area / 2) : 0;
    const double negText = negMax > 0 ? std::min(c.valueWidth, area / 2) : 0;
    const double scaleW = std::max(0.0, area - posText - negText);
    // One scale serves both sides. For the values 300 and -100 in an area of 336, 70 is kept for
    // text on each side, so k is 196 / 400 = 0.49 and the bars are 147 and 49 long. When all
    // values are zero, k is 0 and nothing is divided.
    const double k = posMax + negMax > 0 ? scaleW / (posMax + negMax) : 0;
    // Laid out right to left: labels at the right edge, then the negative side, the axis and
    // the positive side growing to the left. A left-to-right chart is the mirror image.
    const double axisX = area - negText - negMax * k;
    // Reflects a rectangle about the middle of the chart: in a width of 500, a label at 340 to 500
    // moves to 0 to 160.
    auto mirrored = [&](QRectF r) {
        if (!c.rightToLeft)
            r.moveLeft(w - r.right());
        return r;
    };

    auto textStyle = [&](HAlign align) {
        auto s = std::make_shared<TextStyle>();
        s->font = c.font;
        s->hAlign = align;
        s->vAlign = VAlign::Center;
        s->wordWrap = false;
        s->rightToLeft = true;
        return s;
    };
    // Value texts sit against the end of their bar. Right to left, a positive value stands left of
    // its bar and is aligned right, a negative one stands right of it and is aligned left.
    // Mirroring swaps the places, so the alignments must swap too.
    const HAlign nearSide = c.rightToLeft ? HAlign::Right : HAlign::Left;
    const HAlign farSide = c.rightToLeft ? HAlign::Left : HAlign::Right;
    const auto labelStyle = textStyle(nearSide);
    const auto posValueStyle = textStyle(nearSide);
    const auto negValueStyle = textStyle(farSide);
    const QString name = c.name;

    double y = 0;
    for (const ChartBar& b : bars) {
        const double v = b.value.toDouble();
        out.items.push_back({name + QStringLiteral(".Label"),
                             mirrored(QRectF(w - labelW, y, labelW, pitch)),
                             PreparedText{labelStyle, b.label}});
        const double len = std::abs(v) * k;
        const QRectF bar(v >= 0 ? axisX - len : axisX, y + pitch * (1 - kBarShare) / 2, len,
                         pitch * kBarShare);
        out.items.push_back({name + QStringLiteral(".Bar"), mirrored(bar),
                             PreparedShape{ShapeKind::Rectangle, 0, 0, QColor(),
                                           v >= 0 ? c.barColor : c.negativeColor}});
        const QString text = displayText(numberValue(b.value), c.displayFormat);
        const QRectF valueRect = v >= 0 ? QRectF(bar.left() - posText, y, posText, pitch)
                                        : QRectF(bar.right(), y, negText, pitch);
        out.items.push_back({name + QStringLiteral(".Value"), mirrored(valueRect),
                             PreparedText{v >= 0 ? posValueStyle : negValueStyle, text}});
        // The axis is drawn as one piece per row, so a cut between rows leaves each page with its
        // own part of the line.
        out.items.push_back({name + QStringLiteral(".Axis"), mirrored(QRectF(axisX, y, 0, pitch)),
                             PreparedLine{1, c.axisColor, true}});
        y += pitch;
        out.breaks.push_back(y);
    }
    // The note takes one more row with its own break. Its rectangle spans the full width, so it
    // needs no mirroring.
    if (totalRows > qsizetype(bars.size())) {
        auto s = textStyle(nearSide);
        out.items.push_back({name + QStringLiteral(".Note"), QRectF(0, y, w, pitch),
                             PreparedText{s, chartLeftOutText(qsizetype(bars.size()), totalRows)}});
        y += pitch;
        out.breaks.push_back(y);
    }
    // The height only grows: 20 bars of pitch 18 need 360 and stretch a chart of height 200, while
    // 5 bars leave it at 200.
    out.height = std::max(c.height, y);
    return out;
}

} // namespace tavrik::report
