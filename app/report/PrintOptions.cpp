/*
 * Carries printer choices from one print to the next through the registry: values are read raw,
 * then mended into settings that can be used as they are, and the outcome of a print is written
 * back. A registry failure ends in a message, not in an exception for the caller.
 */
#include "app/report/PrintOptions.h"

#include "app/report/ReportTexts.h"
#include "common/Dialogs.h"
#include "platform/win/RegistryStore.h"

using tavrik::win::RegistryError;
using tavrik::win::RegistryKey;
namespace RV = tavrik::win::RegistryValue;

namespace tavrik::app {

TPrintSettings ReadPrinterSettings(const QStringList& installed)
{
    QString name;
    // -1 marks a value not read; the mending below turns it into 1 copy, mode 0 and sheet 0.
    int copies = -1, mode = -1, sheet = -1;
    RegistryKey key;
    try {
        if (key.openKey(win::kPrintOptionKey, false)) {
            if (key.valueExists(RV::PrinterName))
                name = key.readString(RV::PrinterName);
            if (key.valueExists(RV::PrintNumOfCopy))
                copies = key.readInteger(RV::PrintNumOfCopy);
            if (key.valueExists(RV::PrinterMode))
                mode = key.readInteger(RV::PrinterMode);
            if (key.valueExists(RV::PrintOnSheet))
                sheet = key.readInteger(RV::PrintOnSheet);
        }
    } catch (const RegistryError& e) {
        ShowInfoMessage(QStringLiteral("RegistryError") + ReportTexts::RegistryErrorRaised +
                        e.message());
        key.closeKey();
    }
    TPrintSettings s;
    s.PrinterName = name.isEmpty() || !installed.contains(name) ? report::kDefaultPrinter : name;
    s.PrintNumOfCopy = copies <= 0 ? 1 : copies;
    s.PrinterMode = mode == 1 || mode == 2 || mode == 3 ? mode : 0;
    s.PrintOnSheet = sheet < 0 ? 0 : sheet;
    return s;
}

void StorePrintOutcome(const report::PrintOutcome& o)
{
    RegistryKey key;
    try {
        // A refused open is thrown as the error a failing write raises, so one handler reports
        // both.
        if (!key.openKey(win::kPrintOptionKey, true))
            throw RegistryError(
                QStringLiteral("the key %1 cannot be created").arg(win::kPrintOptionKey));
        key.writeString(RV::PrinterName, o.printerName);
        // Without the dialog the user chose no copies, mode or sheet, so the stored ones stay.
        if (o.dialogShown) {
            key.writeInteger(RV::PrintNumOfCopy, o.copies);
            key.writeInteger(RV::PrinterMode, o.mode);
            key.writeInteger(RV::PrintOnSheet, o.sheet);
        }
        key.closeKey();
    } catch (const RegistryError& e) {
        ShowInfoMessage(QStringLiteral("RegistryError") + ReportTexts::RegistryErrorRaised +
                        e.message());
        key.closeKey();
    }
}

} // namespace tavrik::app
