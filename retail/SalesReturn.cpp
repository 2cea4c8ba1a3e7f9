/*
 * Turns a working invoice on the server into a stored sales return, and supplies the steps around
 * that: a proposed number, the party behind an account, its balance, and a copy of an issued
 * invoice to work from. The functions share only a constant table of refusals; connection and
 * inputs come with each call. CheckBeforeSodor belongs before IssueReturn, which repeats only the
 * integer test of the number. IssueReturn updates the working header, runs the storing procedure
 * and has ReturnAnswerOutcome translate its return value into an effect for the window, a message
 * and perhaps a shortage list.
 */
#include "retail/SalesReturn.h"

#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/procedures/retail_return.h"

#include <limits>

namespace tavrik::retail {

using db::DbError;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

QString dbErrorText(const DbError& e)
{
    return ReturnTexts::DbError + QStringLiteral("\r\n") + e.nativeCode() + QStringLiteral("\r\n") +
           e.message();
}

// Reads the first column of the first row, with `value` bound as :V. No row and a blank value both
// give an empty string, which ResolveTarafHesab takes as "not found here".
QString firstText(db::Connection& c, const char* sql, const QString& value)
{
    Query q(c, QString::fromLatin1(sql));
    q.bind(QStringLiteral("V"), value);
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

// One refusal of the storing procedure. ReturnAnswerOutcome decodes `message` as UTF-8 but
// `shortage` as Latin-1, so a shortage kind must stay within Latin characters.
struct AnswerRow
{
    int answer;
    ReturnEffect effect;
    const char* message;
    const char* shortage; // the shortage list's kind after the question, or null
};

// Sodore_Bfo_Store's refusals and what the window does after each.
const AnswerRow kAnswers[] = {
    {-2, ReturnEffect::Close, "شماره هدر اشتباه است و هيچ هدري با اين شماره وجود ندارد", nullptr},
    {-3, ReturnEffect::FocusScan, "هيچ موردي براي صدور وجود ندارد", nullptr},
    {-4, ReturnEffect::FocusGrid, "برخي از کالاهاي به مقدار کافي موجودي ندارند", "LK_OnForosh"},
    {-6, ReturnEffect::FocusGrid, "برخي از طرح کالاهايي که جهت فروش انتخاب شده اند موجودي ندارند",
     "LM_OnForosh"},
    {-7, ReturnEffect::FocusGrid, "تعداد طرح کالاي انتخاب شده با تعداد کالا همخواني ندارد ",
     nullptr},
    {-8, ReturnEffect::FocusGrid, "برخي از رنگ کالاهايي که جهت فروش انتخاب شده اند موجودي ندارند",
     "LC_OnForosh"},
    {-9, ReturnEffect::FocusGrid, "سرفصل هزنه حمل کالا در جدول کدها خالي است", nullptr},
    {-10, ReturnEffect::FocusNumber, "خطا در هنگام صدور فاکتور", nullptr},
    {-11, ReturnEffect::FocusGrid, "حساب مقابل هزينه حمل کالا تعريف نشده است", nullptr},
    {-12, ReturnEffect::FocusGrid,
     "کالايي در فاکتور وجود دارد که مقدار يا مبلغ آن صفر است!\rبراي صدور فاکتور تمامي کالاها "
     "بايد داراي مقدار و مبلغ بزرگتر از صفر باشند",
     nullptr},
    {-13, ReturnEffect::Nothing,
     "مبلغ هزينه فاکتور ، بصورتي است که امکان سرشکن کردن آن \rبين اقلام کالاها وجود ندارد.بايد "
     "اين مبلغ را بصورت رُندتري در نظر بگيريد",
     nullptr},
    {-14, ReturnEffect::FocusGrid,
     "تعداد کالاي انتخاب شده با تعداد تاريخ انقضاي انتخاب  شده همخواني ندارد ", nullptr},
    {-15, ReturnEffect::FocusGrid,
     "برخي از تاريخ انقضا هايي که جهت فروش انتخاب شده اند موجودي ندارند", "LE_OnForosh"},
    {-16, ReturnEffect::FocusGrid,
     "سرفصل هزينه کارمزد پرسنل در جدول تعاريف کدهاي حسابداري خالي است", nullptr},
    {-17, ReturnEffect::FocusGrid, "حساب تخفيف کلي فاکتور تعريف نشده است", nullptr},
    {-18, ReturnEffect::FocusGrid,
     "تعداد کالاي انتخاب شده با تعداد سريال هاي انتخاب  شده همخواني ندارد ", nullptr},
    {-19, ReturnEffect::FocusGrid,
     "برخي از شماره سريالهايي که جهت فروش انتخاب شده اند موجودي ندارند", "LS_OnForosh"},
};

} // namespace

// One above the highest stored number: 41 gives 42, and an empty table gives 1. A result that is
// not positive also becomes 1. Nothing is reserved, so another counter can take the number first;
// IssueReturn then gets the duplicate answer and proposes again.
int ProposeReturnNumber(db::Connection& c)
{
    const int n =
        Query::scalar(c, QStringLiteral("SELECT COALESCE(MAX(NuBFO), 0) + 1 FROM H_BFO")).toInt();
    return n > 0 ? n : 1;
}

// The amount is never negative; the side is told by `kind`. Debit 300 against credit 500 gives
// "بس" with 200, and the reverse gives "بد" with 200. Equal sums leave the kind empty and the
// amount zero.
PartyBalance BalanceOf(Currency debit, Currency credit)
{
    PartyBalance b{debit, credit, {}, {}};
    if (debit < credit) {
        b.kind = QStringLiteral("بس");
        b.amount = credit - debit;
    } else if (debit > credit) {
        b.kind = QStringLiteral("بد");
        b.amount = debit - credit;
    }
    return b;
}

namespace {

// The person's debits and credits by usp_Guy_ReView; a wrong code shows its message, and any
// refusal counts as zero. A database error is thrown.
std::pair<Currency, Currency> GuyDebitsAndCredits(db::Connection& c, const QString& guyCode)
{
    StoredProc sp(c, QStringLiteral("usp_Guy_ReView;1"));
    sp.param(QStringLiteral("Guy_Code")) = guyCode;
    sp.param(QStringLiteral("_SumBedeh")).setOutput();
    sp.param(QStringLiteral("_SumBestan")).setOutput();
    sp.execProc();
    const int rv = sp.returnValue();
    if (rv == -1)
        ShowInfoMessage(ReturnTexts::WrongGuy);
    // The output parameters are read only after answer 0; otherwise both sums are returned as
    // zero.
    if (rv != 0)
        return {};
    return {sp.param(QStringLiteral("_SumBedeh")).asCurrency(),
            sp.param(QStringLiteral("_SumBestan")).asCurrency()};
}

} // namespace

// nullopt means a database error only. A person the procedure refuses comes back as a balance with
// both sides zero, just like one without any entries.
std::optional<PartyBalance> ReadGuyBalance(db::Connection& c, const QString& guyCode)
{
    try {
        const auto [debit, credit] = GuyDebitsAndCredits(c, guyCode);
        return BalanceOf(debit, credit);
    } catch (const DbError&) {
        ShowInfoMessage(ReturnTexts::DbError);
        return std::nullopt;
    }
}

// Tries the account among persons, then personnel, then shareholders, and the first hit wins, so
// an account linked in more than one table resolves to the earliest of them. Only a person gets a
// region. A blank or unknown account returns the party as default-constructed. Database errors are
// not caught here.
ResolvedParty ResolveTarafHesab(db::Connection& c, const QString& accCode)
{
    ResolvedParty p;
    const QString acc = accCode.trimmed();
    if (acc.isEmpty())
        return p;
    if (QString g = firstText(c, "SELECT G_Code FROM Guys_Acc WHERE Acc_Code = :V", acc);
        !g.isEmpty()) {
        p.kind = Ct_GuyCode;
        p.code = g;
        p.region = firstText(c, "SELECT G_Region FROM Guys WHERE Guy_Code = :V", g);
        return p;
    }
    if (QString s =
            firstText(c, "SELECT Personnel_Code FROM Personnel_Acc WHERE Acc_Code = :V", acc);
        !s.isEmpty()) {
        p.kind = Ct_PersonnelCode;
        p.code = s;
        return p;
    }
    if (QString s = firstText(c, "SELECT Sh_Code FROM Sahamdaran_Acc WHERE Acc_Code = :V", acc);
        !s.isEmpty()) {
        p.kind = CT_Sahamdar;
        p.code = s;
        return p;
    }
    return p;
}

// Has the server copy a stored invoice into a new working one. A failure of the call is marked by
// `dbError`, while a refusal of the procedure is left in `answer`; both have shown their message
// when this returns.
CopyResult CopyIssuedInvoice(db::Connection& c, int number, const QString& cashCode,
                             const QString& cashierCode, const QString& source)
{
    CopyResult r;
    try {
        StoredProc sp(c, QStringLiteral("createtmpFromFactor;1"));
        sp.param(QStringLiteral("NuFactor")) = number;
        sp.param(QStringLiteral("SourceKind")) = 4;
        sp.param(QStringLiteral("DestKind")) = 3;
        sp.param(QStringLiteral("Ch_Code")) = cashCode;
        sp.param(QStringLiteral("Chr_Code")) = cashierCode;
        sp.param(QStringLiteral("TmpFactorID")).setOutput();
        sp.execProc();
        r.answer = sp.returnValue();
        // The new header's id is taken only after a successful copy, so on any other answer
        // `tmpId` keeps its default.
        if (r.answer == database::CopyAnswer::Copied)
            r.tmpId = sp.param(QStringLiteral("TmpFactorID")).asInt64();
    } catch (const DbError& e) {
        app::LogFormError(source, e);
        ShowInfoMessage(dbErrorText(e));
        r.dbError = true;
        return r;
    }
    if (r.answer == database::CopyAnswer::Failed)
        ShowInfoMessage(ReturnTexts::CopyFailed);
    else if (r.answer == database::CopyAnswer::NoInvoice)
        ShowInfoMessage(ReturnTexts::WrongInvoice);
    return r;
}

// The text is parsed as 64 bits and narrowed only after the range test, so 3000000000, above the
// int limit of 2147483647, gives nullopt instead of a wrapped number. Zero and negative numbers do
// pass; CheckBeforeSodor refuses those itself.
std::optional<int> ReturnNumberOf(const QString& text)
{
    const std::optional<qint64> n = ParseIntegerText(NormalizeNumberText(text));
    if (!n || *n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(*n);
}

// Shows at most one refusal and returns which entry to correct. Nothing is written, so it can be
// repeated after each correction.
ReturnCheck CheckBeforeSodor(const ReturnCheckInput& in)
{
    const QDate date =
        IsValidSolarDateText(in.dateText) ? SolarTextToDateTime(in.dateText) : QDate();
    // Up to two days ahead passes without a question: if today is the 10th, the 12th is silent and
    // the 13th asks. Yes sends the cashier back to the date; any other answer goes on to the year
    // limits, which can still refuse it.
    if (date.isValid() && date > in.today.addDays(2) &&
        ShowQuestionMessage(ReturnTexts::FutureDate, mtConfirmation, mbYes | mbNo) == mrYes)
        return ReturnCheck::Date;
    // An unreadable date and one before the year share this branch, and validity picks the
    // message. Past this point the date is valid, which the year-end comparison relies on.
    if (!date.isValid() || (in.yearBegin.isValid() && date < in.yearBegin)) {
        ShowInfoMessage(date.isValid() ? ReturnTexts::BeforeYear : ReturnTexts::BadDate);
        return ReturnCheck::Date;
    }
    if (in.yearEnd.isValid() && date > in.yearEnd) {
        ShowInfoMessage(ReturnTexts::AfterYear);
        return ReturnCheck::Date;
    }
    if (!in.hasLines) {
        ShowInfoMessage(ReturnTexts::NothingToIssue);
        return ReturnCheck::NoLines;
    }
    if (in.party == Ct_NonSelected || in.accCode.trimmed().isEmpty()) {
        ShowInfoMessage(ReturnTexts::ChooseParty);
        return ReturnCheck::NoParty;
    }
    const QString number = in.numberText.trimmed();
    if (number.isEmpty()) {
        ShowInfoMessage(ReturnTexts::EnterNumber);
        return ReturnCheck::Number;
    }
    // A text that is no int and a number below 1 get different messages, so the parse and the sign
    // are tested separately.
    const std::optional<int> n = ReturnNumberOf(number);
    if (!n) {
        ShowInfoMessage(ReturnTexts::NotAnInteger.arg(number));
        return ReturnCheck::Number;
    }
    if (*n <= 0) {
        ShowInfoMessage(ReturnTexts::PositiveNumber);
        return ReturnCheck::Number;
    }
    return ReturnCheck::Passed;
}

// Asks only when the person owes something. The cash desk's default person gives false at once,
// and two blank codes also compare equal there. A person without debt gives true.
std::optional<bool> AskRefundToDebtor(db::Connection& c, const QString& guyCode,
                                      const QString& cashDefaultGuyCode, const QString& nameText)
{
    if (guyCode.trimmed() == cashDefaultGuyCode.trimmed())
        return false;
    Currency debt;
    if (!guyCode.trimmed().isEmpty()) {
        try {
            const auto [debit, credit] = GuyDebitsAndCredits(c, guyCode.trimmed());
            // Positive when debits exceed credits: 500 against 300 is a debt of 200. Zero or a
            // credit balance skips the question.
            debt = debit - credit;
        } catch (const DbError&) {
            // A failed balance read counts as no debt, so the function answers true without a
            // question or a message.
            debt = Currency();
        }
    }
    if (debt <= Currency())
        return true;
    // Rounded to whole units for the question's text only; the test above used the exact debt.
    const QString amount = GroupAmountDigits(debt.rounded(0, Rounding::HalfAwayFromZero));
    const int answer = ShowQuestionMessage(ReturnTexts::RefundQuestion.arg(nameText, amount),
                                           mtConfirmation, mbYes | mbNo);
    if (answer == mrYes)
        return true;
    if (answer == mrNo)
        return false;
    // Neither Yes nor No was chosen. The caller must keep this apart from false, which is a real
    // answer.
    return std::nullopt;
}

// Only translates the answer: it shows nothing and reads no database, leaving messages and
// questions to IssueReturn. The named answers are tested first, then the table.
ReturnOutcome ReturnAnswerOutcome(int answer)
{
    ReturnOutcome o;
    if (answer == database::ReturnAnswer::DuplicateNumber) {
        o.effect = ReturnEffect::NewNumber;
        // The text is unfinished here; IssueReturn appends the newly proposed number to it.
        o.message = ReturnTexts::Duplicate;
        return o;
    }
    if (answer == database::ReturnAnswer::NoReturnHeading) {
        const QString heading = QStringLiteral("فاکتور برگشت از فروش ");
        o.effect = ReturnEffect::Close;
        // A single arg() call fills both %1 places, because QString::arg replaces every occurrence
        // of the lowest-numbered marker.
        o.message = QStringLiteral("سرفصل %1 در جدول کدهاي اطلاعاتي تعريف نشده است\r\n ابتدا "
                                   "بايد از طريق فرم تنظيمات برنامه سرفصل %1 را به برنامه معرفي "
                                   "نماييد")
                        .arg(heading);
        return o;
    }
    if (answer == database::ReturnAnswer::MoreThanSold) {
        o.effect = ReturnEffect::FocusGrid;
        o.message = ReturnTexts::MoreThanSold;
        return o;
    }
    // Returned without a message, and before the end of the function, where it would be taken for
    // a voucher number.
    if (answer == -1525)
        return o;
    for (const AnswerRow& r : kAnswers)
        if (r.answer == answer) {
            o.effect = r.effect;
            o.message = QString::fromUtf8(r.message);
            if (r.shortage)
                o.shortageKind = QString::fromLatin1(r.shortage);
            return o;
        }
    // Whatever no branch or table row has claimed is taken as the voucher number. A new refusal
    // code of the procedure therefore needs its own row in kAnswers, or it would be reported as an
    // issued return.
    o.effect = ReturnEffect::Issued;
    o.voucher = answer;
    return o;
}

QString IssuedMessage(const QString& numberText, int voucher)
{
    return ReturnTexts::Issued + numberText + QStringLiteral("\r") + ReturnTexts::IssuedVoucher +
           QString::number(voucher);
}

ReturnOutcome IssueReturn(db::Connection& c, const ReturnIssueInput& in, const QString& source,
                          const std::function<void(const QString&)>& showShortage)
{
    // Parsed again because the procedure takes an int. The sign is not tested here; that rests on
    // CheckBeforeSodor having passed.
    const std::optional<int> number = ReturnNumberOf(in.numberText.trimmed());
    if (!number) {
        ShowInfoMessage(ReturnTexts::NotAnInteger.arg(in.numberText.trimmed()));
        return {ReturnEffect::FocusNumber, {}, {}, 0, 0};
    }
    int answer = 0;
    try {
        // The header carries the date, the reference and the note into the stored return.
        const QDate date =
            IsValidSolarDateText(in.dateText) ? SolarTextToDateTime(in.dateText) : QDate();
        // COALESCE keeps the stored date when the date text is not valid. The other fields are
        // overwritten in any case, so an empty note clears the one stored before. This has to run
        // ahead of the procedure, which works from the same header by its id.
        Query(c, QStringLiteral("UPDATE TmpHFactor SET Tarikh_faktor = COALESCE(:D, "
                                "Tarikh_faktor), RefNu = :RN, RefNote = :RT, RefShDate = :RS, "
                                "Note = :Note WHERE Id = :Id"))
            .bind(QStringLiteral("D"),
                  date.isValid() ? Value(date.startOfDay()) : Value::null(Value::Type::DateTime))
            .bind(QStringLiteral("RN"), in.cashierCode)
            .bind(QStringLiteral("RT"), ReturnTexts::RefNote)
            .bind(QStringLiteral("RS"), in.serverDate.isValid()
                                            ? Value(DateTimeToSolarText(in.serverDate))
                                            : Value::null(Value::Type::Text))
            .bind(QStringLiteral("Note"),
                  in.note.isEmpty() ? Value::null(Value::Type::Text) : Value(in.note))
            .bind(QStringLiteral("Id"), qlonglong(in.tmpId))
            .exec();
        StoredProc sp(c, QStringLiteral("Sodore_Bfo_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = in.guyCode;
        sp.param(QStringLiteral("TmpId")) = qlonglong(in.tmpId);
        sp.param(QStringLiteral("NuBFO")) = *number;
        sp.param(QStringLiteral("Credit_Acc")) = in.accCode;
        sp.param(QStringLiteral("Cashier_Code")) = in.cashierCode;
        sp.param(QStringLiteral("Cash_Code")) = in.cashCode;
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(in.shiftId);
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = in.refund;
        sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
        sp.execProc();
        // One return value carries both outcomes, a refusal code or the voucher number;
        // ReturnAnswerOutcome tells them apart.
        answer = sp.returnValue();
    } catch (const DbError& e) {
        app::LogFormError(source, e);
        ShowInfoMessage(dbErrorText(e));
        return {};
    }
    ReturnOutcome o = ReturnAnswerOutcome(answer);
    switch (o.effect) {
    case ReturnEffect::NewNumber:
        // The return was not stored. The fresh number goes back to the window in the outcome, and
        // issuing again takes a new call.
        o.proposedNumber = ProposeReturnNumber(c);
        ShowInfoMessage(o.message + QString::number(o.proposedNumber));
        break;
    case ReturnEffect::Issued:
        ShowInfoMessage(IssuedMessage(in.numberText, o.voucher));
        break;
    default:
        if (!o.message.isEmpty())
            ShowInfoMessage(o.message);
        if (answer == database::ReturnAnswer::NoReturnHeading)
            ShowInfoMessage(QStringLiteral("شما نمي توانيد فاکتور را صادر نماييد"));
        // The question follows the refusal's own message, and only for refusals with a shortage
        // kind, such as -4 with "LK_OnForosh". The list opens only on Yes and when a callback was
        // given.
        if (!o.shortageKind.isEmpty() &&
            ShowQuestionMessage(ReturnTexts::ShortageQuestion, mtConfirmation, mbYes | mbNo) ==
                mrYes &&
            showShortage)
            showShortage(o.shortageKind);
        break;
    }
    return o;
}

} // namespace tavrik::retail
