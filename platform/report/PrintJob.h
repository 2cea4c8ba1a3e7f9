#pragma once

// What a print asks for and what became of it; the printing itself is in ui/ReportPrinter.h.

#include <QString>

class QWidget;

namespace tavrik::report {

// The name that stands for the system's default printer.
inline const QString kDefaultPrinter = QStringLiteral("Default");

struct PrintRequest
{
    QString printerName; // empty or "Default": the system's default printer
    int copies = 1;
    int mode = 0;  // 3: each page scaled to the paper; anything else prints as designed
    int sheet = 0; // paper number (9 A4, 8 A3, 11 A5, 1 Letter, 5 Legal); 0: the report's own size
    bool showDialog = false;
    QString documentName;
    QWidget* parent = nullptr; // of the print dialog
};

struct PrintOutcome
{
    bool printed = false;
    bool cancelled = false; // the dialog was closed without printing
    QString error;          // why nothing was printed
    QString printerName;    // the printer that was used
    bool dialogShown = false;
    int copies = 1;
    int mode = 0;
    int sheet = 0;
};

} // namespace tavrik::report
