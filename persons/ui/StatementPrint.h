#pragma once

// The statement's prints through the company-year module's report support: the plain print
// (report "Bill_Guy", "SundalBill_Guy" in that edition), the detail print ("Bill_Guy_Detail",
// right FR_BillGuyDetail) and the fax (the plain print's TIFF image handed to the installation's
// fax command). The templates' data sets BedehAzGHabl, BestanAzGHabl and Karkard take the rows
// the window built; a variant whose data set has a query of its own gets the parameters
// instead. The search text reaches the template as a variable's value, never as its text.

#include "persons/Statement.h"

#include <QString>

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::persons::ui {

struct StatementPrintInput
{
    StatementOptions options; // of the last build (its labels' range)
    QString guyName;
    const Statement* statement = nullptr;
    bool sundal = false;
};

enum class PrintKind
{
    Plain,
    Detail,
    Fax
};

// Loads and fills the template; false (after its message) when it cannot be loaded or the
// right is missing. `reports` is FDM1's support unless a test gives one.
bool PrepareStatementReport(app::TReportSupport& reports, const StatementPrintInput& in,
                            PrintKind kind);
// Prepares and shows (plain, detail) or faxes.
bool PrintStatement(const StatementPrintInput& in, PrintKind kind);

// The installation's fax command ([Fax] Command of the settings file), run with the image's
// path as its one argument; empty when none is set.
QString FaxCommand();
void SetFaxCommandForTests(const QString& command);

} // namespace tavrik::persons::ui
