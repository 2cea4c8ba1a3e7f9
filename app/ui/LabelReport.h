#pragma once

// The label report: the template "LabelPrint" (or a variant of it) laid out in millimetres
// from a label-sheet model, with one label cell per label, for one station's label queue.

#include "app/ShareForm.h"
#include "app/ui/UShareForm.h"
#include "platform/report/ReportModel.h"

namespace tavrik::app {

// The template's label cell is designed at this size.
inline constexpr double kLabelCellWidthMm = 50;
inline constexpr double kLabelCellHeightMm = 30;

// Lays the report out for `count` labels on the model's sheet and sets the page's variables
// and descriptions. False when the template has no band "MasterData1" to lay out.
bool LayoutLabelReport(report::Report& r, const TLabelModel& m, int count,
                       const TFShareForm::LabelReportRequest& req);

// The label page's printing through the company-year module's report: variant choice, load,
// the queue, the layout and the preview.
bool ShowLabelReport(QWidget* owner, const TFShareForm::LabelReportRequest& req,
                     const std::function<void()>& queue);

} // namespace tavrik::app
