/*
 * Holds the fixed Persian messages, questions, captions and activity texts of the voucher window
 * and declares the accessors of its answer tables. The constants are inline, so all source files
 * that include them share one object for each text. A \r or \r\n inside a text is a line break in
 * the message, and some texts end in a space or a break that separates whatever is appended, so
 * these characters must survive an edit.
 */
#pragma once

// The voucher window's texts and the answer tables of its procedures (New_Heads,
// D_Sanad_Record, Sodore_Sanad, De_Sodore_Sanad, TransferSanad, CopySanad, Del_Empty_Sanad),
// read through the documents' one answer reading (documents/DocumentStore.h).

#include "documents/DocumentStore.h"

#include <QString>

namespace tavrik::accounting::ui {

namespace VoucherTexts {
inline const QString Caption = QStringLiteral("ثبت و صدور سند حسابداري");
inline const QString NotFound =
    QStringLiteral("سند مورد نظر موجود نمي باشد\r\rلطـــفا\" شماره ديگري وارد نماييد");
// Three texts report an issued voucher: this one says it cannot be changed, IssuedNoEdit that it
// cannot be edited, and AlreadyIssued only that it is issued.
inline const QString Issued = QStringLiteral("اين سند قطعي شده و غير قابل تغيير است");
inline const QString IssuedNoEdit = QStringLiteral("سند قطعي و غير قابل ويرايش مي باشد");
inline const QString NoChangeRight = QStringLiteral("شما حق ورود داده يا تغيير سند را نداريد");
inline const QString NoEditForYou = QStringLiteral("براي شما امکان ويرايش سند وجود ندارد");
inline const QString AutomaticNoDelete =
    QStringLiteral("اين آرتيکل بصورت خودکار ايجاد شده و غير قابل حذف مي باشد");
inline const QString SureQuestion = QStringLiteral("آيا مطمئن هستيد؟");
// Spelled with the Persian yeh, where SureQuestion uses the Arabic one. These are different
// characters, so a search or comparison by exact text tells them apart.
inline const QString SaveArticleQuestion = QStringLiteral("آیا مطمئن به ثبت آرتیکل هستید؟");
// Gives the reason along with the refusal: only a last-level account code can be used in a
// voucher. CodeNotAccepted gives no reason.
inline const QString BadCode =
    QStringLiteral("کد حساب صحيح نميباشد لطفا\" دوباره سعي نماييد\r\rتوجه : فقط با آخرين سطح "
                   "کد حساب ميتوان سند حسابداري صادر کرد");
inline const QString CodeRequired = QStringLiteral("کد حساب حتما\" بايد داراي مقدار باشد");
inline const QString CodeNotAccepted =
    QStringLiteral("کد حساب صحيح نمي باشد . لطفا\" دوباره سعي کنيد");
inline const QString Negative =
    QStringLiteral("بابا بي خيال!!!\rآخه هيچ کس با مبلغ منفي سند ميزنه ");
// Debit and credit exclude each other: an article with 500 in debit must have nothing in credit.
inline const QString BothSides =
    QStringLiteral("فقط بدهکار و یا بستانکار سند می توان مقدار داشته باشد.");
inline const QString NoteRequired = QStringLiteral("شرح حساب را وارد نماييد");
// Speaks of the total after the entry is added: with a limit of 1000 and a debit of 900, an entry
// of 200 makes 1100 and fits this text.
inline const QString DebitLimit =
    QStringLiteral("با اضافه شدن اين مبلغ به بدهکار اين حساب ، بدهکاري اين حساب از حد تعيين شده "
                   "بيشتر ميگردد");
inline const QString CreditLimit =
    QStringLiteral("با اضافه شدن اين مبلغ به بستانکار اين حساب ، بستانکاري اين حساب از حد تعيين "
                   "شده بيشتر ميگردد");
inline const QString InsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString OperationError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString ArticleSaved = QStringLiteral("آرتیکل مورد نظر ثبت شد.");
inline const QString NotBalanced =
    QStringLiteral("اين سند تراز نمي باشد \r\nابتدا بايد سند را تراز نماييد");
inline const QString AlreadyIssued = QStringLiteral("اين سند قطعي ميباشد");
inline const QString IssueQuestion =
    QStringLiteral("با انجام اين عمل ديگر قادر به تغيير يا اصلاح اين سند نمي باشيد\rآيا مطمئن "
                   "هستيد؟");
inline const QString Empty = QStringLiteral("اين سند خالي است");
inline const QString NoUnissueRight =
    QStringLiteral("براي شما حق غير قطعي کردن سند تعريف نشده است");
// Warns that un-issuing removes the voucher's items from the reconciled bank articles. Answer -4
// of UnissueAnswers names the same condition as a refusal, while here the user may still go on.
inline const QString ReconciledQuestion =
    QStringLiteral("سندي را که شما خواهان غير قطعي کردن آن هستيد داراي آرتيکل مغايرت گيري شده "
                   "بانک است\rبا غير قطعي شدن سند تمامي اقلام مربوط به اين سند از ليست "
                   "آرتيکلهاي مغايرت گيري شده حذف ميشود\rآيا مايل هستيد سند غير قطعي گردد؟");
// Yes takes the voucher out of the issued ones, and so out of reports such as profit and loss and
// the balance sheet.
inline const QString UnissueQuestion =
    QStringLiteral("با انجام اين عمل اين سند از اسناد قطعي شده خارج ميگردد بنابراين اطلاعات اين "
                   "سند در \rگزارشات حسابداري از قبيل سود و زيان و ترازنامه ها و ... نمايش داده "
                   "نميشود\rآيا مايل به ادامه کار هستيد؟");
inline const QString NoMatch = QStringLiteral("مقدار مورد جستجو پيدا نشد");
inline const QString BadDate = QStringLiteral("تاريخ را بصورت صحيح وارد نماييد");
// Yes means leaving with the voucher still unbalanced.
inline const QString CloseUnbalanced =
    QStringLiteral("اين سند تراز نمي باشد . آيا مايل به خروج هستيد؟");
inline const QString NoAccess =
    QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
inline const QString SameVoucher =
    QStringLiteral("شماره سند انتخاب شده با شماره سند جاري يكسان است.");
inline const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
// Ends in a line break, so anything appended starts on its own line.
inline const QString NoTemplate = QStringLiteral("فايل گزارش در مسير مورد نظر يافت نشد\r\n");
// The trailing space separates whatever is appended, as in CopyCaption and ExportName.
inline const QString MergeCaption = QStringLiteral("انتخاب شماره سند براي ادغام داده هاي سند ");
inline const QString CopyCaption = QStringLiteral("انتخاب شماره سند براي کپي داده هاي سند ");
inline const QString NewCaption = QStringLiteral("ورود  شماره سند");
inline const QString DescCaption = QStringLiteral(" تعيين توضيحات سند  ");
inline const QString DateCaption = QStringLiteral("ورود تاريخ");
inline const QString DatePrompt = QStringLiteral("تاريخ سند را وارد نماييد");
// Yes means going back to correct the date, not going on with it, so code that branches on the
// answer depends on this wording.
inline const QString FutureDate =
    QStringLiteral("شما تاريخ بزرگتر از امروز را وارد نموده ايد. \r\nآيا مي خواهيد تاريخ را "
                   "تصحيح نماييد؟");
// The fiscal year sets both bounds: this text is for a date before its start, AfterYear for one
// after its end. The first and last days themselves fit neither text.
inline const QString BeforeYear =
    QStringLiteral("تاريخ سند نميتوان قبل از تاريخ شروع سال مالي باشد");
inline const QString AfterYear =
    QStringLiteral("تاريخ سند نميتوان بزرگتر از تاريخ پايان سال مالي باشد");
inline const QString ImportLater =
    QStringLiteral("ورود آرتيکل ها از اکسل با پنجره ورود اطلاعات از اکسل ساخته مي شود");
inline const QString ImportDone = QStringLiteral("فراخواني اطلاعات  بدرستي انجام شد");
// %1 is the number of records not saved and has to be filled in with arg(); arg(3) reports three
// of them.
inline const QString ImportEndedWithErrors =
    QStringLiteral("فراخوانی اطلاعات به اتمام رسید .  \rتعداد %1 رکورد ،بدلیل وجود خطا ثبت نشد.");
inline const QString NotBuilt = QStringLiteral("پنجره اين سند هنوز در برنامه ساخته نشده است");
inline const QString ExportName = QStringLiteral("سند شماره ");
// Activity texts.
inline const QString ActCreated = QStringLiteral("ایجاد رکورد");
inline const QString ActEdited = QStringLiteral("ویرایش سند");
inline const QString ActDeleted = QStringLiteral("حذف رکورد");
inline const QString ActIssued = QStringLiteral("قطعی کردن سند");
inline const QString ActUnissued = QStringLiteral("غیر قطعی کردن سند");
inline const QString ActNewVoucher = QStringLiteral("ایجاد سند حسابداری");
inline const QString ActMerge = QStringLiteral("ادغام سند");
inline const QString ActCopy = QStringLiteral("کپی اسناد");
inline const QString ActDescription = QStringLiteral("تنظيم توضيحات سند");
} // namespace VoucherTexts

// The answers of each procedure: `D_Sanad_Record` (1 deleted), `Sodore_Sanad` (its Mes),
// `De_Sodore_Sanad` (its Msg), `TransferSanad` and `CopySanad` (5 done), `New_Heads` (the
// number), `Del_Empty_Sanad` (1 deleted).
const documents::AnswerTable& DeleteArticleAnswers();
// This table, DeleteArticleAnswers, NewVoucherAnswers and DeleteEmptyAnswers carry refusals only;
// the other three also hold a success text.
const documents::AnswerTable& IssueAnswers();
const documents::AnswerTable& UnissueAnswers();
const documents::AnswerTable& TransferAnswers();
const documents::AnswerTable& CopyAnswers();
const documents::AnswerTable& NewVoucherAnswers();
const documents::AnswerTable& DeleteEmptyAnswers();
// The text of issue answer 1 for voucher `mNum`.
QString IssuedText(int mNum);

// The voucher window's kind for the document editor: no working copy; the numbers are the
// headers that stepping reaches.
const documents::DocumentKind& VoucherKind();

} // namespace tavrik::accounting::ui
