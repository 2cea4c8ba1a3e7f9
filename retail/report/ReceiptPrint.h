#pragma once

// The receipt of a counter invoice printed straight to the station's one or two receipt
// printers, without preview or print dialog: each printer with its own template, number of
// copies and variables, through the company-year module's report support.

#include <QString>
#include <optional>

namespace tavrik::app {
class TReportSupport;
}

namespace tavrik::retail {

struct ReceiptPrinter
{
    QString name;     // the printer's name
    QString fileName; // the template with its extension ("Factor_Retail.fr3")
    int copies = 1;
};

struct ReceiptStation
{
    std::optional<ReceiptPrinter> p1, p2; // set only for an active printer with name and file
    QString cashCode, cashierCode;
};

// The station's printers as the login loaded them.
ReceiptStation ReceiptStationFromLogin();

// The base report name of a template file: the name with the first occurrence of its
// extension cut ("Factor_Retail.fr3" -> "Factor_Retail").
QString BaseReportName(const QString& fileName);

// The value of "TDate": the date of the solar text in the process's short date format, in
// single quotes so that a template reads it as a text; empty quotes for an invalid text.
QString ReceiptDateVariable(const QString& solarDateText);

// Prints invoice `nuRetail` on printer 1, then printer 2. A missing template is a message and
// that printer is done; a printer that refuses the job gives its message. An exception on
// printer 1 is logged and shown and printer 2 is not printed; one on printer 2 reaches the
// caller.
void PrintInvoice(app::TReportSupport& reports, const ReceiptStation& station,
                  const QString& nuRetail, bool repeated, const QString& dateText);

namespace ReceiptTexts {
inline const QString PrintFailed = QStringLiteral("پروسه چاپ به درستي انجام نشد");
inline const QString PrintError = QStringLiteral("خطا در چاپ فاکتور");
inline const QString Reprint = QStringLiteral("چاپ مجدد");
} // namespace ReceiptTexts

} // namespace tavrik::retail
