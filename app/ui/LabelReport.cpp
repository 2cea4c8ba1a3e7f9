/*
 * Turns a template holding a single label cell into a sheet of labels and previews it.
 * ShowLabelReport() picks and loads the template, reads the label model, has the caller fill the
 * queue, takes the label count from that queue and passes everything to LayoutLabelReport(). The
 * layout sets page and band sizes from the model's millimetres, then replaces the band's objects
 * with scaled copies, one set per column. A failed step returns false and skips the preview.
 */
#include "app/ui/LabelReport.h"

#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "common/Dialogs.h"
#include "platform/db/Query.h"

namespace tavrik::app {

using report::kUnitsPerMm;

namespace {

// The field names of the first cell become those of the cell `index` (0-based): the cells
// share the queue row, so only the object names differ.
QString cellName(const QString& name, int index)
{
    // Index 0 keeps the template's name; index 2 turns "MKName" into "MKName_3".
    return index == 0 ? name : name + QStringLiteral("_") + QString::number(index + 1);
}

} // namespace

bool LayoutLabelReport(report::Report& r, const TLabelModel& m, int count,
                       const TFShareForm::LabelReportRequest& req)
{
    report::Band* band = r.findBand(QStringLiteral("MasterData1"));
    if (!band)
        return false;
    report::ReportPage* page = r.pageOf(band);
    // At least one column, because the row count below divides by it.
    const int perRow = std::max<int>(1, int(WholeValue(m.L_ColumnNo)));
    const int labels = std::clamp(count, 1, 1000);
    // Rounds up: 7 labels at 3 per row give (7 + 2) / 3 = 3 rows.
    const int rows = (labels + perRow - 1) / perRow;
    const double w = m.L_Witdh * kUnitsPerMm;
    const double h = m.L_Height * kUnitsPerMm;
    const double colStep = (m.L_Witdh + m.L_ColumnGap) * kUnitsPerMm;
    const double rowStep = (m.L_Height + m.L_RowGap) * kUnitsPerMm;

    page->marginLeft = m.L_FLeft * kUnitsPerMm;
    page->marginTop = m.L_FTop * kUnitsPerMm;
    page->marginRight = 0;
    page->marginBottom = 0;
    page->width = std::min(m.L_WPage * kUnitsPerMm, report::kMaxExtent);
    // A roll has no height of its own: the page is as high as its rows.
    page->height = m.L_HPage == -1 ? page->marginTop + rows * rowStep
                                   : std::min(m.L_HPage * kUnitsPerMm, report::kMaxExtent);
    // The band is as high as the label plus the row gap, so stacked rows come out spaced. It is
    // detached from its data set and given a fixed number of rows instead.
    band->height = rowStep;
    band->dataSet.clear();
    band->rowCount = rows;

    // The cell as designed, scaled to the model's label.
    std::vector<std::unique_ptr<report::ReportObject>> cell;
    // The swap empties the band but keeps the designed objects alive as patterns for the clones;
    // they are freed when this function returns.
    cell.swap(band->objects);
    // A 75 mm wide label gives sx = 75 / 50 = 1.5, so an object designed at 10 mm lands at 15 mm,
    // plus one colStep for each column before it.
    const double sx = w / (kLabelCellWidthMm * kUnitsPerMm);
    const double sy = h / (kLabelCellHeightMm * kUnitsPerMm);
    for (int c = 0; c < std::min(labels, perRow); ++c) {
        for (const auto& o : cell) {
            auto copy = o->clone();
            copy->name = cellName(o->name, c);
            copy->left = o->left * sx + c * colStep;
            copy->top = o->top * sy;
            copy->width = o->width * sx;
            copy->height = o->height * sy;
            // The comparisons use the template's name, not the suffixed copy's, so that the cells
            // after the first match too.
            const QString base = o->name;
            if (base.compare(QStringLiteral("MKName"), Qt::CaseInsensitive) == 0)
                copy->visible = req.name;
            if (auto* memo = dynamic_cast<report::MemoObject*>(copy.get())) {
                if (base.compare(QStringLiteral("MTopDesc"), Qt::CaseInsensitive) == 0) {
                    memo->visible = req.top;
                    memo->text = req.top ? req.topText : QString();
                } else if (base.compare(QStringLiteral("MBDesc"), Qt::CaseInsensitive) == 0) {
                    memo->visible = req.bottom;
                    memo->text = req.bottom ? req.bottomText : QString();
                }
            }
            band->objects.push_back(std::move(copy));
        }
    }

    r.setVariable(QStringLiteral("Model"), req.model);
    r.setVariable(QStringLiteral("Olgo"), QStringLiteral("-100"));
    r.setVariable(QStringLiteral("Station"), req.queueKey);
    // The three "_V" variables are set to 1 when their part is wanted; nothing here sets them to 0
    // otherwise.
    if (req.name)
        r.setVariable(QStringLiteral("KName_V"), 1);
    if (req.top)
        r.setVariable(QStringLiteral("TopDesc_V"), 1);
    if (req.bottom)
        r.setVariable(QStringLiteral("ButDesc_V"), 1);
    return true;
}

bool ShowLabelReport(QWidget*, const TFShareForm::LabelReportRequest& req,
                     const std::function<void()>& queue)
{
    if (!FDM1)
        return false;
    TReportSupport& reports = FDM1->Reports();
    const QString file = reports.CreateSelectReport(QStringLiteral("LabelPrint"));
    if (file.isEmpty() || !reports.LoadReport(file))
        return false;
    // The model is read before queue() runs, so a missing model leaves the label queue untouched.
    const auto model = ReadLabelModel(FDM1->MSConnection1, req.model);
    if (!model)
        return false;
    queue();
    // Has to follow queue(), since the count is the highest L_Num among this station's rows. An
    // empty queue counts as 1.
    const int count =
        db::Query::scalar(FDM1->MSConnection1,
                          QStringLiteral("SELECT COALESCE(MAX(L_Num), 1) FROM TmpPrintLabel WHERE "
                                         "L_Station = :S"),
                          {{QStringLiteral("S"), req.queueKey}})
            .toInt();
    if (!LayoutLabelReport(reports.frxReport1, *model, count, req))
        return false;
    reports.ShowMyReport(true, false);
    return true;
}

} // namespace tavrik::app
