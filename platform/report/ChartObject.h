#pragma once

// A horizontal bar chart over a data set: one bar per row, its label from one field and its
// length from another, scaled to the largest value. Bars of negative values go the other way
// from a zero axis. The chart grows downward by one row pitch per bar, so a long chart makes
// its band taller; the engine cuts such a band between bars across pages. A chart shows at
// most `maxBars` rows (never more than kMaxChartBars) and says so when rows were left out.

#include "common/Money.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportModel.h"

#include <vector>

namespace tavrik::report {

constexpr int kMaxChartBars = 500;

class ChartObject : public ReportObject
{
public:
    ChartObject()
    {
        width = 500;
        height = 200;
        font.family = QStringLiteral("Noto Sans Arabic");
        font.size = 8;
    }
    ObjectKind kind() const override { return ObjectKind::Chart; }
    std::unique_ptr<ReportObject> clone() const override;
    const PropertyList& properties() const override;

    QString dataSet;
    QString labelField;
    QString valueField;
    double barHeight = 18;   // the pitch of one row
    double labelWidth = 160; // the label column beside the bars
    double valueWidth = 70;  // the room kept for the value text at the end of a bar
    int maxBars = kMaxChartBars;
    bool rightToLeft = true; // labels on the right, positive bars growing to the left
    QString displayFormat = QStringLiteral("#,##0.###");
    FontSpec font;
    QColor barColor = QColor(0x4f, 0x81, 0xbd);
    QColor negativeColor = QColor(0xc0, 0x50, 0x4d);
    QColor axisColor = QColor(Qt::black);
};

struct ChartBar
{
    QString label;
    Currency value;
};

// The items of a chart in the object's own coordinates (its top left corner at 0, 0), the
// places between rows where a page may break, and the height taken.
struct ChartLayout
{
    std::vector<PreparedItem> items;
    std::vector<double> breaks;
    double height = 0;
};

// Item names: the object's name followed by ".Label", ".Bar", ".Value", ".Axis" or ".Note".
// `totalRows` is the count of rows the data set had; when it exceeds the bars given, a note
// row says how many are shown.
ChartLayout layoutChart(const ChartObject& chart, const std::vector<ChartBar>& bars,
                        qsizetype totalRows);

// The note under a chart that could not show every row.
QString chartLeftOutText(qsizetype shown, qsizetype total);

} // namespace tavrik::report
