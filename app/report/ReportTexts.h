/*
 * Holds the wording that the report code shows or logs, as inline constants that share one object
 * however many source files include the header. The variant chooser takes its captions from here,
 * while limitText turns a stopped report run into a message for the user. Some constants are
 * fragments that need text joined to them, so their spaces and line ends are part of the wording.
 */
#pragma once

// The texts of the report support.

#include "platform/report/RunControl.h"

#include <QString>

namespace tavrik::app::ReportTexts {

// The closing line break is there so that the path of the missing file can be appended and start
// on its own line.
inline const QString FileNotFound = QStringLiteral("فايل گزارش در مسير مورد نظر يافت نشد\r\n");
inline const QString PrintError = QStringLiteral("خطا در چاپ\rPrint Error");
inline const QString PrintErrorLog = QStringLiteral("Print Error");
inline const QString PreviewError = QStringLiteral("خطا در چاپ گزارش");
inline const QString PrintFailed = QStringLiteral("پروسه چاپ به درستي انجام نشد");
// The space at the start and the colon and space at the end let this stand between two other
// pieces of text.
inline const QString RegistryErrorRaised =
    QStringLiteral(" error raised, When Reading Registry : ");
inline const QString DescCaption = QStringLiteral("ورود شرح ");
inline const QString DescPrompt = QStringLiteral("در صورت تمايل شرح گزارش را وارد نمائيد");
inline const QString SaveFilter = QStringLiteral("فايل گزارش(Fr3)|*.Fr3");
inline const QString DesignNoFile =
    QStringLiteral("در ابتدا فايل گزارش را در تنظيمات فاکتور خرده فروشي انتخاب کنيد.");
// The 9999 fits variant names that carry a four-digit number, as in Factor_S0002.fr3; a change to
// that width means changing this text too.
inline const QString TooManyVariants =
    QStringLiteral("براي اين گزارش بيش از 9999 نسخه ثبت شده است و نسخه جديدي قابل ثبت نيست");
// This is a template's file name, not wording for the user, so translating it would break the
// lookup in the report folder.
inline const QString CashDrawerFile = QStringLiteral("CashDrawer.fr3");

// The variant chooser.
inline const QString SelectCaption = QStringLiteral("انتخاب گزارش");
// The three column captions match grid columns 0, 1 and 2 in this order.
inline const QString SelectColDesc = QStringLiteral("توضيح");
inline const QString SelectColUserName = QStringLiteral("نام کاربري گزارش");
inline const QString SelectColFileName = QStringLiteral("نام گزارش");
inline const QString SelectPrinter = QStringLiteral("انتخاب چاپگر :");
inline const QString SelectChoose = QStringLiteral("انتخاب گزارش");
// The caption tells the user that cancelling still means a print with the default choice.
inline const QString SelectCancel = QStringLiteral("انصراف (چاپ پیشفرض)");

// The fax window.
inline const QString FaxCaption = QStringLiteral("ارسال فکس");
inline const QString FaxLine = QStringLiteral("انتخاب خط :");
inline const QString FaxNumber = QStringLiteral("شماره فکس :");
inline const QString FaxSend = QStringLiteral("ارسال فکس");
inline const QString FaxStatus = QStringLiteral("وضعيت :");
inline const QString FaxCancel = QStringLiteral("انصراف");
inline const QString FaxCannotDelete =
    QStringLiteral("قادر به حذف فايل موقت موبرط به گزارشات نيستم");

// The product caption of the vertical strip of the company header.
inline const QString QuorArmCaption = QStringLiteral("نرم افزار فروشگاهی تاوریک");

// A report run stopped at one of its bounds, in Persian with the engine's own words below.
inline QString limitText(const report::ReportLimitError& e)
{
    using K = report::ReportLimitError::Kind;
    QString head;
    // There is no default branch, so a kind other than these four would leave head empty and the
    // message would start with the line break.
    switch (e.kind()) {
    case K::Rows:
        head = QStringLiteral("گزارش بیش از حد مجاز سطر دارد و متوقف شد");
        break;
    case K::Pages:
        head = QStringLiteral("گزارش بیش از حد مجاز صفحه دارد و متوقف شد");
        break;
    case K::Time:
        head = QStringLiteral("تهیه گزارش بیش از حد مجاز طول کشید و متوقف شد");
        break;
    case K::Cancelled:
        head = QStringLiteral("تهیه گزارش لغو شد");
        break;
    }
    // For a run with too many rows this gives the Persian row sentence, a line break, then
    // e.message().
    return head + QStringLiteral("\r\n") + e.message();
}

} // namespace tavrik::app::ReportTexts
