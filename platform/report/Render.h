#pragma once

// Drawing prepared pages on any paint device (PDF writer, printer, image, screen). Text is
// shaped and laid out by Qt (right-to-left where the memo says so); measures are made at
// 96 dpi with design metrics so that a text takes the same room on every device.

#include "platform/report/PreparedReport.h"

#include <QFont>
#include <QImage>

class QPainter;

namespace tavrik::report {

// Padding of memo text inside its frame, in report units.
constexpr double kTextGapX = 2;
constexpr double kTextGapY = 1;

// The font for painting in report units on a device of the given vertical resolution.
QFont deviceFont(const FontSpec& f, double dpiY);
// The height in report units that a text needs in a memo of the given width.
double textHeight(const QString& text, const TextStyle& style, double width);

// Draws a page with the painter's origin at the page's top left corner. The painter is scaled
// so that report units map to the device's pixels.
void renderPage(QPainter& p, const PreparedPage& page);
// Draws a page into a white image of the given resolution.
QImage renderPageImage(const PreparedPage& page, double dpi,
                       QImage::Format format = QImage::Format_RGB32);

} // namespace tavrik::report
