#pragma once

// A report laid out into pages: what the preview shows, the printer prints and the exports
// write. Positions are in report units from the page's top left corner.

#include "platform/report/Barcode.h"
#include "platform/report/ReportModel.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

namespace tavrik::report {

struct TextStyle
{
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool rightToLeft = false;
    int rotation = 0;
    FrameSpec frame;
    QColor fill;
};

struct PreparedText
{
    std::shared_ptr<const TextStyle> style;
    QString text;
};

struct PreparedImage
{
    QImage image;
    bool keepAspect = true;
    bool center = true;
};

struct PreparedLine
{
    double penWidth = 1;
    QColor color;
    bool horizontalFirst = true; // from the rect's top left to its bottom right
};

struct PreparedShape
{
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 0;
    double penWidth = 1;
    QColor color;
    QColor fill;
};

struct PreparedBarcode
{
    BarcodePattern pattern;
    bool showText = true;
    FontSpec font;
    QColor color;
};

struct PreparedItem
{
    QString objectName;
    QRectF rect;
    std::variant<PreparedText, PreparedImage, PreparedLine, PreparedShape, PreparedBarcode> content;

    const PreparedText* text() const { return std::get_if<PreparedText>(&content); }
};

struct PreparedPage
{
    QSizeF size; // report units
    std::vector<PreparedItem> items;
    // Items of a named object on this page.
    std::vector<const PreparedItem*> itemsOf(const QString& objectName) const;
};

struct PreparedReport
{
    QString name;
    QString title; // what the preview's window reads; empty: the report's own title memo
    std::vector<PreparedPage> pages;
    bool isEmpty() const { return pages.empty(); }
    // The first item of a named object in the whole report, or none.
    const PreparedItem* find(const QString& objectName) const;
    // Every text, page by page, item by item (for find and for tests).
    QStringList texts() const;
};

} // namespace tavrik::report
