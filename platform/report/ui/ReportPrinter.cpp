/*
 * Sends a prepared report to a system printer, after an optional print dialog. The request is
 * checked first, then the printer is set up from the request and the report's first page, the
 * dialog may change that setup, and the pages are drawn with one painter. Each way out returns the
 * outcome filled so far, with either printed, cancelled or an error text set.
 */
#include "platform/report/ui/ReportPrinter.h"

#include "platform/report/Render.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace tavrik::report {

namespace {

// Paper numbers as the stored print options carry them.
struct Sheet
{
    int number;
    QPageSize::PageSizeId id;
};
const Sheet kSheets[] = {{1, QPageSize::Letter}, {5, QPageSize::Legal}, {8, QPageSize::A3},
                         {9, QPageSize::A4},     {11, QPageSize::A5},   {13, QPageSize::B5}};

// Converts page units to points, 72 to the inch. The fuzzy match turns a size that is off by
// rounding into the standard one, so that it carries a standard id.
QPageSize pageSizeOf(const PreparedPage& p)
{
    const QSizeF pt(p.size.width() * 72.0 / kUnitsPerInch, p.size.height() * 72.0 / kUnitsPerInch);
    return QPageSize(pt, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
}

int sheetNumber(const QPageSize& s)
{
    for (const Sheet& sh : kSheets)
        if (sh.id == s.id())
            return sh.number;
    // 0 stands for paper that is not in the table.
    return 0;
}

} // namespace

QStringList installedPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

bool printerExists(const QString& name)
{
    return !name.isEmpty() && installedPrinters().contains(name);
}

PrintOutcome printReport(const PreparedReport& report, const PrintRequest& req)
{
    PrintOutcome out;
    out.copies = std::max(1, req.copies);
    out.mode = req.mode;
    out.sheet = req.sheet;
    if (report.pages.empty()) {
        out.error = QStringLiteral("the report has no page");
        return out;
    }
    QString name = req.printerName;
    if (name.isEmpty() || name == kDefaultPrinter)
        name = defaultPrinterName();
    if (name.isEmpty()) {
        out.error = QStringLiteral("no printer is installed");
        return out;
    }
    if (!printerExists(name)) {
        out.error = QStringLiteral("the printer \"%1\" does not exist").arg(name);
        return out;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    printer.setCopyCount(out.copies);
    printer.setDocName(req.documentName.isEmpty() ? report.name : req.documentName);
    // Puts the origin at the corner of the paper instead of the printable area, so positions on
    // the page are measured from the paper's edge.
    printer.setFullPage(true);
    QPageSize paper = pageSizeOf(report.pages[0]);
    // A number that is not in the table keeps the size of the report's first page.
    for (const Sheet& sh : kSheets)
        if (sh.number == req.sheet)
            paper = QPageSize(sh.id);
    const bool landscape = report.pages[0].size.width() > report.pages[0].size.height();
    printer.setPageLayout(QPageLayout(
        paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setFromTo(0, 0);
    if (req.showDialog) {
        out.dialogShown = true;
        QPrintDialog dlg(&printer, req.parent);
        dlg.setMinMax(1, int(report.pages.size()));
        if (dlg.exec() != QDialog::Accepted) {
            out.cancelled = true;
            return out;
        }
        out.copies = printer.copyCount();
        const QPageSize chosen = printer.pageLayout().pageSize();
        // Paper equal to the report's own is recorded as 0: an A4 report gives 0 on A4 and 11 on
        // A5.
        out.sheet = chosen.isEquivalentTo(pageSizeOf(report.pages[0])) ? 0 : sheetNumber(chosen);
    }
    // Read after the dialog, where the user may have picked another printer.
    out.printerName = printer.printerName();
    int first = 0, last = int(report.pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The dialog counts from 1. For 5 pages and a range of 2 to 9, first becomes 1 and last is
        // held at 4.
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() - 1, first, last);
    }
    QPainter p;
    if (!p.begin(&printer)) {
        out.error = QStringLiteral("the printer \"%1\" cannot be opened").arg(name);
        return out;
    }
    for (int i = first; i <= last; ++i) {
        const PreparedPage& page = report.pages[size_t(i)];
        // Beginning the painter already opened the first sheet.
        if (i > first)
            printer.newPage();
        // Keeps one page's scale from multiplying into the next.
        p.save();
        if (req.mode == 3) {
            // Scaled to the paper, keeping the proportions.
            const QRectF paperPx = printer.pageLayout().fullRectPixels(printer.resolution());
            const double pageW = page.size.width() * printer.resolution() / kUnitsPerInch;
            const double pageH = page.size.height() * printer.resolution() / kUnitsPerInch;
            // The smaller ratio fits both sides: 4800 x 6000 pixels on paper of 2400 x 3600 give
            // 0.5 and 0.6, so 0.5 is used.
            const double f = std::min(paperPx.width() / pageW, paperPx.height() / pageH);
            p.scale(f, f);
        }
        renderPage(p, page);
        p.restore();
    }
    p.end();
    out.printed =
        printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
    if (!out.printed)
        out.error = QStringLiteral("the printer \"%1\" reported an error").arg(name);
    return out;
}

} // namespace tavrik::report
