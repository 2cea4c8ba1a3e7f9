#pragma once

// The return's print: the issued return straight to the printer, through the company-year
// module's report support.

#include <QString>

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::retail {

// Prints return `numberText` straight to the station's receipt printer (its first, else its
// second; the default queue without either) with "F_BFO_Pos"; false when the template
// did not load (its message shown). A printer that refuses the job gives
// ReturnTexts::PrintFailed.
bool PrintBfo(app::TReportSupport& r, const QString& cashCode, const QString& cashierCode,
              const QString& numberText);

} // namespace tavrik::retail
