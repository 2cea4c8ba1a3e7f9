#pragma once

// The company header band of printed reports: the company's name, description, tax code,
// telephones, fax, address, web and mail laid out as the company's PHeader row says, shown as
// its Co_POptions flags say, above the report's first page.

#include "platform/report/ReportModel.h"

#include <QString>

namespace tavrik::db {
class Connection;
}

namespace tavrik::app {

// The data set the header's memos read (the company row).
inline const QString kHeaderDataSet = QStringLiteral("CoHeader");

// Adds the header to the report's first page: a title band with every designer restriction,
// a rounded frame, the vertical product strip (when Co_QuorLogoV), a memo per element and the
// logo. The layout and the options are read from `master`; the company row is the report's
// data set kHeaderDataSet, read when the report is laid out. False (the report unchanged)
// when the company has no PHeader or no Co_POptions row, or the report has no page.
bool AddCompanyHeader(report::Report& report, db::Connection& master, int coId);

// A's left edge: its L_ value shifted by the page's extra width over A4 portrait, at least 40.
double HeaderLeft(double lValue, double pageWidth);

} // namespace tavrik::app
