#pragma once

// The export button of a back-office list: its four items write the list as it is filtered and
// ordered to a spreadsheet, HTML, text with ";" between the fields, or XML, for a user who holds
// the export right; the file is chosen in the shared save dialog.

#include "platform/report/TableExport.h"
#include "platform/ui/widgets/GridView.h"

#include <QPushButton>

namespace tavrik::app::ui {

namespace ListExportTexts {
inline const QString Button = QStringLiteral("استخراج داده ها");
inline const QString NoRight =
    QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات "
                   "خود با مدير برنامه تماس بگيريد");
// The items, by tag 0 to 3.
inline const QString Items[] = {
    QStringLiteral("Excel استخراج به فايل"), QStringLiteral("Html استخراج به فايل"),
    QStringLiteral("Text استخراج به فايل"), QStringLiteral("Xml استخراج به فايل")};
} // namespace ListExportTexts

// One item (tag 0 spreadsheet, 1 HTML, 2 text, 3 XML): where the list asks for the export right
// and the user lacks it, the no-right message and nothing else; then the save dialog proposing
// `proposedName`; the rows written, or -1 when nothing was (no right, cancelled, or an error
// the grid showed).
qint64 ExportListItem(tavrik::ui::GridView* grid, int tag, const QString& proposedName,
                      bool needsExportRight = true);

// A report window's export item (tag 0 spreadsheet, 1 HTML, 2 text with ";" between the
// fields, 3 XML): the save dialog proposing `proposedName` under the report windows' filter
// texts, and a writer on the file chosen, titled `title`. Nullptr for a tag that is none or a
// cancelled dialog; throws as openTableWriter does.
std::unique_ptr<report::TableWriter> OpenReportExport(int tag, const QString& proposedName,
                                                      const QString& title);

// The button "استخراج داده ها" (object name BtnExport) whose menu holds the four items.
QPushButton* MakeListExportButton(QWidget* parent, tavrik::ui::GridView* grid,
                                  const QString& proposedName, bool needsExportRight = true);

} // namespace tavrik::app::ui
