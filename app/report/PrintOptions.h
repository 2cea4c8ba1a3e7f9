#pragma once

// The printer settings remembered in the current user's registry key
// "SOFTWARE\Quorvant\Accounting system\PrintOption".

#include "platform/report/PrintJob.h"

#include <QString>
#include <QStringList>

namespace tavrik::app {

struct TPrintSettings
{
    QString PrinterName;
    int PrintNumOfCopy = 1;
    int PrinterMode = 0;
    int PrintOnSheet = 0;
};

// Reads what is stored (the key is not created) and mends it: a printer that is empty or not
// among `installed` becomes "Default", copies of 0 or less 1, a mode other than 1, 2 or 3 0, a
// negative sheet 0. A value that cannot be read shows "<error class> error raised, When
// Reading Registry : <message>"; the values read before it stay.
TPrintSettings ReadPrinterSettings(const QStringList& installed);

// After a print: stores the printer used and, when the print dialog was shown, its copies,
// mode and sheet (the key is created when missing). A failure shows the same message.
void StorePrintOutcome(const report::PrintOutcome& outcome);

} // namespace tavrik::app
