#pragma once

// The persons' printouts through the company-year module's report support: the persons list
// (report "Guys", a variant of the user's choice), one person's address label (GAddr.fr3, its
// data set Guys bound to the person's code) and the club member's card (report "RepPass").

#include <QString>

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::persons::ui {

// The support the windows print through: FDM1's, or the one a test installs.
app::TReportSupport* GuyReports();
void SetGuyReports(app::TReportSupport* reports);

// Each answers whether the report reached the output; refusals and missing templates are
// shown to the user.
bool PrintGuyList(qint64 rowCount);
bool PrintGuyAddress(const QString& guyCode);
bool PrintClubCard(const QString& sitePassword, const QString& membershipCode);

namespace PrintTexts {
inline const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
inline const QString ListReport = QStringLiteral("Guys");
inline const QString AddressFile = QStringLiteral("GAddr.fr3");
inline const QString CardReport = QStringLiteral("RepPass");
} // namespace PrintTexts

} // namespace tavrik::persons::ui
