#pragma once

// Printing prepared reports on the system's printers (CUPS through QPrinter), with or without
// the print dialog.

#include "platform/report/PreparedReport.h"
#include "platform/report/PrintJob.h"

#include <QString>
#include <QStringList>

namespace tavrik::report {

QStringList installedPrinters();
QString defaultPrinterName();
bool printerExists(const QString& name);

// Prints every page (or the dialog's range). Never throws.
PrintOutcome printReport(const PreparedReport& report, const PrintRequest& request);

} // namespace tavrik::report
