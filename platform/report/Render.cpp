/*
 * Paints prepared pages with QPainter and measures text for the layout that made them. A page is
 * drawn in report units: renderPage scales the painter once to the device and hands the items, in
 * their stored order, to the drawing function of their content type. Measuring and painting share
 * the same text layout, options and font helpers, so a height computed while preparing a report
 * matches the lines drawn later. The members of PreparedPage and PreparedReport at the end search
 * the finished items and hand out pointers into them.
 */
#include "platform/report/Render.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

namespace tavrik::report {

namespace {

// Measures are taken on a 96 dpi device: one report unit is one pixel there.
const QPaintDevice* measureDevice()
{
    // Built on the first call and kept, because the layout needs a device that outlives it. At 96
    // units per inch, 96 / 0.0254 + 0.5 truncates to 3780 dots per metre, which reads back as 96
    // dpi.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = int(kUnitsPerInch / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &img;
}

// QTextLayout takes one paragraph and breaks it only at line separators, not at newline
// characters. The pair \r\n has to be replaced first, or it would become two separators and show
// an empty line.
QString layoutText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    t.replace(u'\r', QChar::LineSeparator);
    t.replace(u'\n', QChar::LineSeparator);
    return t;
}

// AlignAbsolute keeps left as left. Without it Qt mirrors left and right alignment in
// right-to-left text.
QTextOption textOption(const TextStyle& s)
{
    QTextOption o;
    Qt::Alignment a = Qt::AlignAbsolute;
    switch (s.hAlign) {
    case HAlign::Left:
        a |= Qt::AlignLeft;
        break;
    case HAlign::Right:
        a |= Qt::AlignRight;
        break;
    case HAlign::Center:
        a |= Qt::AlignHCenter;
        break;
    case HAlign::Justify:
        a |= Qt::AlignJustify;
        break;
    }
    o.setAlignment(a);
    o.setTextDirection(s.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // With wrapping on, a single word wider than the memo is broken inside the word instead of
    // running past the edge.
    o.setWrapMode(s.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    o.setUseDesignMetrics(true);
    return o;
}

// Lays the text out in lines of the given width; answers the height used.
double doLayout(QTextLayout& tl, double width)
{
    // Lines are stacked from y = 0 until the text is used up. The width is kept at 1 or more
    // because a memo narrower than its two gaps would otherwise give a negative line width.
    double y = 0;
    tl.beginLayout();
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    tl.endLayout();
    return y;
}

double deviceDpiY(const QPainter& p)
{
    return p.device() ? p.device()->logicalDpiY() : kUnitsPerInch;
}

// Paints fill, text and frame in that order, so the frame stays on top. A sideways text swaps the
// box sides: in a memo 20 wide and 200 high its lines get 200 - 4 = 196 units.
void drawText(QPainter& p, const QRectF& r, const PreparedText& t)
{
    const TextStyle& s = *t.style;
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    if (!t.text.isEmpty()) {
        const bool sideways = s.rotation == 90 || s.rotation == 270;
        const double boxW = (sideways ? r.height() : r.width()) - 2 * kTextGapX;
        const double boxH = (sideways ? r.width() : r.height()) - 2 * kTextGapY;
        QTextLayout tl(layoutText(t.text), deviceFont(s.font, deviceDpiY(p)), p.device());
        tl.setTextOption(textOption(s));
        const double h = doLayout(tl, boxW);
        // The offset turns negative when the text is higher than its box: a centred text then runs
        // out at both ends, a bottom-aligned one at the top. Nothing clips it here.
        double dy = 0;
        if (s.vAlign == VAlign::Center)
            dy = (boxH - h) / 2;
        else if (s.vAlign == VAlign::Bottom)
            dy = boxH - h;
        p.save();
        // The origin moves to the corner where the turned text begins. For 90 that is the bottom
        // left corner, with lines running up the page; for 270 the top right corner, with lines
        // running down.
        switch (s.rotation) {
        case 90:
            p.translate(r.left(), r.bottom());
            p.rotate(-90);
            break;
        case 180:
            p.translate(r.right(), r.bottom());
            p.rotate(180);
            break;
        case 270:
            p.translate(r.right(), r.top());
            p.rotate(90);
            break;
        default:
            p.translate(r.topLeft());
            break;
        }
        p.setPen(s.font.color);
        tl.draw(&p, QPointF(kTextGapX, kTextGapY + dy));
        p.restore();
    }
    // The frame is drawn after the restore, so its sides are those of the unrotated rectangle.
    // Square caps fill the corners where two sides meet.
    if (s.frame.lines) {
        QPen pen(s.frame.color, s.frame.width);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        if (s.frame.lines & FrameLine::Left)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (s.frame.lines & FrameLine::Top)
            p.drawLine(r.topLeft(), r.topRight());
        if (s.frame.lines & FrameLine::Right)
            p.drawLine(r.topRight(), r.bottomRight());
        if (s.frame.lines & FrameLine::Bottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

// With keepAspect a 200 x 100 image in a 100 x 100 box is drawn 100 x 50, and center moves it 25
// units down. Without keepAspect it is stretched to the box.
void drawImage(QPainter& p, const QRectF& r, const PreparedImage& img)
{
    if (img.image.isNull() || r.width() <= 0 || r.height() <= 0)
        return;
    QRectF target = r;
    if (img.keepAspect) {
        const QSizeF s = QSizeF(img.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.topLeft(), s);
        if (img.center)
            target.moveCenter(r.center());
    }
    p.drawImage(target, img.image);
}

void drawShape(QPainter& p, const QRectF& r, const PreparedShape& s)
{
    // A pen of width 0 would still draw a thin line in Qt, so a shape without an outline needs
    // NoPen.
    p.setPen(s.penWidth > 0 ? QPen(s.color, s.penWidth) : QPen(Qt::NoPen));
    p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
    switch (s.shape) {
    case ShapeKind::Rectangle:
        p.drawRect(r);
        break;
    case ShapeKind::RoundRectangle:
        p.drawRoundedRect(r, s.curve, s.curve);
        break;
    case ShapeKind::Ellipse:
        p.drawEllipse(r);
        break;
    }
    // Resets the brush so that items painted later are not filled with this shape's colour.
    p.setBrush(Qt::NoBrush);
}

void drawBarcode(QPainter& p, const QRectF& r, const PreparedBarcode& b)
{
    const auto& m = b.pattern.modules;
    if (m.empty() || r.width() <= 0)
        return;
    double textH = 0;
    QFont f;
    if (b.showText) {
        f = deviceFont(b.font, deviceDpiY(p));
        // Points become units, with a quarter added for the line: 9 points take 9 * 96 / 72 * 1.25
        // = 15 units off the bars.
        textH = b.font.size * kUnitsPerInch / 72.0 * 1.25;
    }
    const double barH = std::max(1.0, r.height() - textH);
    // The quiet zone counts on both sides. With 95 modules and a quiet zone of 10 the total is
    // 115, so a width of 230 gives 2 units per module and the bars start 20 units in.
    const double total = double(m.size()) + 2.0 * b.pattern.quietModules;
    const double w = r.width() / total;
    const double x0 = r.left() + w * b.pattern.quietModules;
    for (size_t i = 0; i < m.size();) {
        if (!m[i]) {
            ++i;
            continue;
        }
        // Neighbouring dark modules are painted as one rectangle; separate ones could show light
        // seams between them under antialiasing.
        size_t j = i;
        while (j < m.size() && m[j])
            ++j;
        p.fillRect(QRectF(x0 + w * double(i), r.top(), w * double(j - i), barH), b.color);
        i = j;
    }
    if (b.showText) {
        p.setFont(f);
        p.setPen(b.color);
        p.drawText(QRectF(r.left(), r.top() + barH, r.width(), textH),
                   Qt::AlignHCenter | Qt::AlignTop, b.pattern.text);
    }
}

} // namespace

QFont deviceFont(const FontSpec& f, double dpiY)
{
    QFont font(f.family);
    // Points are meant at 96 units per inch; the painter scales units to device pixels.
    font.setPointSizeF(std::max(0.1, f.size * kUnitsPerInch / std::max(1.0, dpiY)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Breaks lines as drawText does and adds the gaps above and below that drawText leaves. A result
// of 0 tells the caller that there is no reason to grow the memo.
double textHeight(const QString& text, const TextStyle& style, double width)
{
    if (text.isEmpty())
        return 0;
    const bool sideways = style.rotation == 90 || style.rotation == 270;
    if (sideways)
        return 0; // a sideways memo keeps its height
    QTextLayout tl(layoutText(text), deviceFont(style.font, kUnitsPerInch), measureDevice());
    tl.setTextOption(textOption(style));
    return doLayout(tl, width - 2 * kTextGapX) + 2 * kTextGapY;
}

void renderPage(QPainter& p, const PreparedPage& page)
{
    const double dpiX = p.device() ? p.device()->logicalDpiX() : kUnitsPerInch;
    const double dpiY = deviceDpiY(p);
    // The scale and hints are undone at the end, so the caller's painter comes back as it was
    // given.
    p.save();
    p.scale(dpiX / kUnitsPerInch, dpiY / kUnitsPerInch);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem& it : page.items) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, PreparedText>) {
                    drawText(p, it.rect, c);
                } else if constexpr (std::is_same_v<T, PreparedImage>) {
                    drawImage(p, it.rect, c);
                } else if constexpr (std::is_same_v<T, PreparedLine>) {
                    p.setPen(QPen(c.color, c.penWidth));
                    p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
                } else if constexpr (std::is_same_v<T, PreparedShape>) {
                    drawShape(p, it.rect, c);
                } else if constexpr (std::is_same_v<T, PreparedBarcode>) {
                    drawBarcode(p, it.rect, c);
                }
            },
            it.content);
    }
    p.restore();
}

QImage renderPageImage(const PreparedPage& page, double dpi, QImage::Format format)
{
    // Sizes are rounded to whole pixels and never fall below 1: 794 units at 192 dpi make 1588
    // pixels.
    const QSize px(std::max(1, int(page.size.width() * dpi / kUnitsPerInch + 0.5)),
                   std::max(1, int(page.size.height() * dpi / kUnitsPerInch + 0.5)));
    QImage img(px, format);
    const int dpm = int(dpi / 0.0254 + 0.5);
    // The resolution must be set before the painter starts, since renderPage takes its scale from
    // the device's dpi.
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    renderPage(p, page);
    // Painting has to end before the image is handed out, while no painter is active on it.
    p.end();
    return img;
}

// ---- prepared report helpers --------------------------------------------------------------

std::vector<const PreparedItem*> PreparedPage::itemsOf(const QString& objectName) const
{
    // Names match without regard to case. The pointers go into this page's items and become
    // invalid when that vector changes.
    std::vector<const PreparedItem*> out;
    for (const PreparedItem& it : items)
        if (it.objectName.compare(objectName, Qt::CaseInsensitive) == 0)
            out.push_back(&it);
    return out;
}

// Searches in page and item order and matches names without regard to case. The pointer is valid
// only while the report's pages and items stay unchanged.
const PreparedItem* PreparedReport::find(const QString& objectName) const
{
    for (const PreparedPage& p : pages)
        for (const PreparedItem& it : p.items)
            if (it.objectName.compare(objectName, Qt::CaseInsensitive) == 0)
                return &it;
    return nullptr;
}

// Takes only text items, empty ones included; the caption under a barcode is not among them.
QStringList PreparedReport::texts() const
{
    QStringList out;
    for (const PreparedPage& p : pages)
        for (const PreparedItem& it : p.items)
            if (const PreparedText* t = it.text())
                out << t->text;
    return out;
}

} // namespace tavrik::report
