/*
 * Pairs the numbers returned by the voucher procedures with messages for the user, one answer
 * table per procedure, and describes the voucher kind to the document editor. Each table is built
 * through table() in a function-local static on the first call and returned by reference, so the
 * texts are built once and the reference stays valid after the call. The codes are local to their
 * table: -1 means an empty voucher in IssueAnswers but a missing one in DeleteEmptyAnswers, so a
 * number must be read with the table of the procedure that returned it.
 */
#include "accounting/ui/VoucherTexts.h"

namespace tavrik::accounting::ui {

using documents::AnswerTable;
using documents::Refused;

namespace {

// Leaving out the last argument gives a table without a success message of its own, as in
// DeleteArticleAnswers.
AnswerTable table(AnswerTable::Success s, QList<std::pair<int, documents::DocumentAnswer>> rows,
                  const QString& accepted = {})
{
    AnswerTable t;
    t.success = s;
    t.accepted = documents::Accepted(accepted);
    t.refusals = std::move(rows);
    return t;
}

// Ignores the access passed in and hands back the same default-constructed value for everyone. The
// object is static because the caller gets a reference to it.
const app::AccessToAmaliat& noRights(const app::TAccess&)
{
    static const app::AccessToAmaliat none;
    return none;
}

} // namespace

const AnswerTable& DeleteArticleAnswers()
{
    static const AnswerTable t = table(
        AnswerTable::Success::One,
        {{-1, Refused(QStringLiteral("رکورد مورد نظر در سيستم بانک اطلاعاتي وجود ندارد\r\nاين "
                                     "رکورد توسط سيستم ديگري در شبکه حذف شده است"))},
         {-2, Refused(QStringLiteral("سندي که رکورد مورد نظر در آن وجود دارد قطعي شده و شما نمي "
                                     "توانيد اين رکورد را حذف نماييد"))},
         {-3, Refused(QStringLiteral("رکورد مورد نظر توسط سيستم ايجاد شده و قابل حذف نمي باشد"))},
         {-4, Refused(QStringLiteral("رکورد مورد نظر در رفع مغايرت بانک تيک خورده است\r\nابتدا "
                                     "بايد رفع مغايرت را از رکورد خود حذف نماييد"))},
         {-10, Refused(QStringLiteral("خطا در حذف اطلاعات از بانک اطلاعاتي"))}});
    return t;
}

// Has no success text: that one needs the voucher number, which IssuedText puts in.
const AnswerTable& IssueAnswers()
{
    static const AnswerTable t = table(
        AnswerTable::Success::One,
        {{-1, Refused(QStringLiteral("سند مورد نظر خالي مي باشد"))},
         {-2, Refused(QStringLiteral("سند مورد نظر تراز نمي باشد"))},
         {-5,
          Refused(QStringLiteral("خطا در سيستم(خطاي بحراني) لطفا\" با Quorvant تماس بگيريد"))}});
    return t;
}

// For 12 the result is the opening words, then 12 in plain digits without grouping, then the
// closing words.
QString IssuedText(int mNum)
{
    return QStringLiteral("سند جاري با شماره ") + QString::number(mNum) +
           QStringLiteral(" صادر شد");
}

// The success text reminds the user to issue the voucher again after editing. Answer -2 refuses
// because the voucher's accounts are closed, -4 because it holds a reconciled bank article.
const AnswerTable& UnissueAnswers()
{
    static const AnswerTable t = table(
        AnswerTable::Success::One,
        {{-1, Refused(QStringLiteral("خطا در غير قطعي کردن سند استاندارد"))},
         {-2, Refused(QStringLiteral("حسابهاي اين سند بسته شده است\rشما نميتوانيد آن را به "
                                     "حالت غير قطعي در آوريد"))},
         {-3, Refused(QStringLiteral("شماره سند مورد نظر استباه است"))},
         {-4, Refused(QStringLiteral("سندي را که شما خواهان غير قطعي کردن آن هستيد داراي "
                                     "آرتيکل مغايرت گيري شده بانک است\rشما نميتوانيد آن را به "
                                     "حالت غير قطعي در آوريد"))}},
        QStringLiteral("اين سند براي ويرايش مجدد آماده ميباشد\rفراموش نکنيد که سند را دوباره به "
                       "حالت قطعي در آوريد"));
    return t;
}

// Uses Positive, not One, because the header gives 5 as the done answer.
const AnswerTable& TransferAnswers()
{
    static const AnswerTable t = table(
        AnswerTable::Success::Positive,
        {{-1,
          Refused(QStringLiteral("سند مورد نظر شما قطعي است ابتدا بايد به حالت غير قطعي دربيايد"))},
         {-2, Refused(QStringLiteral("سند مورد نظر شما وجود ندارد"))},
         {-3, Refused(QStringLiteral("خطا در توليد سند حسابداري جديد"))},
         {-4, Refused(QStringLiteral("محتويات اسناد كوچكتر از يك را نمي توانيد انتقال دهيد"))},
         {-5, Refused(QStringLiteral("بروز خطا در انتقال سند"))}},
        QStringLiteral("عمل انتفال سند با موفقيت انجام شد"));
    return t;
}

// Codes -1 to -5 keep the meanings they have in TransferAnswers; -6 is added for a source and
// target with the same voucher number.
const AnswerTable& CopyAnswers()
{
    static const AnswerTable t = table(
        AnswerTable::Success::Positive,
        {{-1,
          Refused(QStringLiteral("سند مورد نظر شما قطعي است ابتدا بايد به حالت غير قطعي دربيايد"))},
         {-2, Refused(QStringLiteral("سند مورد نظر شما وجود ندارد"))},
         {-3, Refused(QStringLiteral("خطادر توليد سند حسابداري جديد"))},
         {-4, Refused(QStringLiteral("محتويات اسناد كوچكتر از يك را نمي توانيد کپي کنيد"))},
         {-5, Refused(QStringLiteral("بروز خطا در کپي سند"))},
         {-6, Refused(QStringLiteral("شماره سند مبدا و مقصد نمي تواند يکسان باشد"))}},
        QStringLiteral("عمل کپي سند با موفقيت انجام شد"));
    return t;
}

// The positive answer is the voucher number itself, so 57 is both a success and the value to go on
// with.
const AnswerTable& NewVoucherAnswers()
{
    static const AnswerTable t =
        table(AnswerTable::Success::Positive,
              {{-3, Refused(QStringLiteral("شماره مورد نظر شما خارج از رنج اعداد معتبر مي باشد"))},
               {-2, Refused(QStringLiteral("شماره مورد نظر تکراري است و سندي با اين شماره قبلاً در "
                                           "اين سيستم به وجود آمده."))},
               {-1, Refused(QStringLiteral("خطا در ايجاد سند مورد نظر"))}});
    return t;
}

const AnswerTable& DeleteEmptyAnswers()
{
    static const AnswerTable t =
        table(AnswerTable::Success::One,
              {{-1, Refused(QStringLiteral("سند مورد نظر شما وجود ندارد"))},
               {-2, Refused(QStringLiteral("اين سند خالي نيست و حذف نمي شود"))},
               {-3, Refused(QStringLiteral("اين سند قطعي ميباشد"))},
               {-4, Refused(QStringLiteral("آخرين سند حذف نمي شود"))}});
    return t;
}

const documents::DocumentKind& VoucherKind()
{
    static const documents::DocumentKind k = [] {
        documents::DocumentKind d;
        d.rights = noRights;
        // Headers with A_Num -1 are left out, and so are those where it is NULL, since NULL <> -1
        // is not true in SQL. The ascending order is the order of stepping.
        d.numbersSql = QStringLiteral("SELECT M_Num FROM HeadS WHERE A_Num <> -1 ORDER BY M_Num");
        return d;
    }();
    return k;
}

} // namespace tavrik::accounting::ui
