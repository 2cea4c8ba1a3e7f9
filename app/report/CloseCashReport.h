#pragma once

// The shift close's report: "CloseCashDetail" for a closed shift, printed through the
// company-year module's report support after Close_Cash closed it.

#include <QString>

namespace tavrik::app {

class TReportSupport;

inline const QString CloseCashReportName = QStringLiteral("CloseCashDetail");

// Loads the chosen variant of the closing report and outputs it with the station, cashier and
// shift as its variables. Nothing is printed while the support has no connections; a missing
// template shows the path that was tried.
void PrintCloseCashReport(TReportSupport& r, int shiftId, const QString& cashCode,
                          const QString& cashierCode);

} // namespace tavrik::app
