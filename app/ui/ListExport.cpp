/*
 * Connects the four export formats to the save dialog and to the code that writes the file.
 * MakeListExportButton() builds a menu whose items call ExportListItem(), which checks the right,
 * asks for a file and lets the grid write itself. OpenReportExport() serves report windows
 * instead: it returns an open writer for the caller to fill. Both paths take the format from one
 * table indexed by the item's tag.
 */
#include "app/ui/ListExport.h"

#include "app/Access.h"
#include "common/Dialogs.h"

#include <QMenu>

namespace tavrik::app::ui {

namespace {

// The position in kItems is the tag, so the order must match ListExportTexts::Items, which labels
// the menu by the same index.
struct ItemKind
{
    report::TableFormat format;
    const char* filter;
};

// The spreadsheet is xlsx: the binary .xls format has no writer here, and every spreadsheet
// program reads xlsx.
const ItemKind kItems[] = {
    {report::TableFormat::Xlsx, "Exel files (*.xlsx)"},
    {report::TableFormat::Html, "HTML files (*.html)"},
    {report::TableFormat::Text, "Text files (*.txt)"},
    {report::TableFormat::Xml, "Xml files (*.xml)"},
};

} // namespace

qint64 ExportListItem(tavrik::ui::GridView* grid, int tag, const QString& proposedName,
                      bool needsExportRight)
{
    // The tag indexes kItems below, so it is checked before anything else is done.
    if (!grid || tag < 0 || tag > 3)
        return -1;
    if (needsExportRight && !HasExportRight()) {
        ShowInfoMessage(ListExportTexts::NoRight);
        return -1;
    }
    const ItemKind& kind = kItems[tag];
    const QString file = AskSaveFileName(proposedName, QString::fromLatin1(kind.filter));
    if (file.isEmpty())
        return -1;
    // The right was checked here; the grid's own export switch stays as the window set it.
    const bool allowed = grid->exportAllowed();
    // The switch is forced on just around exportList(). The early returns all lie above, so none
    // of them leaves it changed.
    grid->setExportAllowed(true);
    const QString title = grid->window() ? grid->window()->windowTitle() : QString();
    const qint64 rows = grid->exportList(kind.format, file, title, u';');
    grid->setExportAllowed(allowed);
    return rows;
}

std::unique_ptr<report::TableWriter> OpenReportExport(int tag, const QString& proposedName,
                                                      const QString& title)
{
    static const char* const filters[] = {"Exel files (*.xls)|*.XLS", "HTML files (*.htm)|*.HTM",
                                          "Text files (*.txt)|*.TXT", "Xml files (*.xml)|*.XML"};
    if (tag < 0 || tag > 3)
        return nullptr;
    const QString file = AskSaveFileName(proposedName, QString::fromLatin1(filters[tag]));
    if (file.isEmpty())
        return nullptr;
    // Text gets ';' between the fields; the other formats are passed a tab.
    return report::openTableWriter(kItems[tag].format, file, title, true, tag == 2 ? u';' : u'\t');
}

QPushButton* MakeListExportButton(QWidget* parent, tavrik::ui::GridView* grid,
                                  const QString& proposedName, bool needsExportRight)
{
    auto* b = new QPushButton(ListExportTexts::Button, parent);
    b->setObjectName(QStringLiteral("BtnExport"));
    b->setToolTip(ListExportTexts::Button);
    // The button is the menu's parent because setMenu() does not take ownership.
    auto* menu = new QMenu(b);
    for (int tag = 0; tag < 4; ++tag) {
        QAction* a = menu->addAction(ListExportTexts::Items[tag]);
        a->setData(tag);
        // The grid is the context object, so the connection goes when the grid is destroyed and
        // the captured pointer is not used after that. The name is captured by value.
        QObject::connect(a, &QAction::triggered, grid, [grid, tag, proposedName, needsExportRight] {
            ExportListItem(grid, tag, proposedName, needsExportRight);
        });
    }
    b->setMenu(menu);
    return b;
}

} // namespace tavrik::app::ui
