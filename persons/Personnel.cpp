/*
 * Takes a personnel member's typed fields through validation to the database: creation and
 * deletion run stored procedures, correction and re-activation are direct UPDATE statements. The
 * saving functions call neither CheckPersonnelFields nor MayCreatePersonnel, so both belong before
 * a save. The two procedure calls turn a return value or a DbError into a message and report
 * success as a new code or as true. The two updates catch nothing, so a DbError there reaches the
 * caller. Optional texts and dates pass through two shared converters on their way to the
 * parameters.
 */
#include "persons/Personnel.h"

#include "app/Access.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::persons {

using db::DbError;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// Creation errors are logged under this form name; DeletePersonnel gets its form name from the
// caller.
const QString kPersonnelForm = QStringLiteral("FPersonnel_NE");

// Trimming comes before textOrNull so that a box holding only spaces is handed on as empty text.
// The name does not go through here: it is trimmed and bound directly, since the check refuses an
// empty one.
Value personnelText(const QString& s)
{
    return db::textOrNull(s.trimmed());
}

// Turns solar text into a date-time at midnight. The text is tested before it is converted, so one
// that fails the test becomes a typed NULL and does not reach SolarTextToDateTime.
Value date(const QString& solar)
{
    if (!IsValidSolarDateText(solar.trimmed()))
        return Value::null(Value::Type::DateTime);
    return Value(QDateTime(SolarTextToDateTime(solar.trimmed()), QTime(0, 0)));
}

} // namespace

// Stops at the first failure, so the order of the tests decides which message and focus the user
// gets, and later tests rely on earlier ones: birth and start are known to be valid before they
// are compared with today. Dates are compared as text, which matches calendar order only while
// both sides are zero-padded: 1402/09/30 sorts before 1402/10/01, but 1402/9/30 would sort after
// it. `today` must have the same form.
PersonnelCheck
CheckPersonnelFields(const PersonnelFields& f, const QString& today, bool correcting,
                     const std::function<QString(const QString&, const QString&)>& nameHolder)
{
    const auto refuse = [](const QString& m, PersonnelFocus focus) {
        PersonnelCheck r;
        r.ok = false;
        r.message = m;
        r.focus = focus;
        return r;
    };
    using T = QString;
    if (f.name.trimmed().isEmpty())
        return refuse(PersonnelTexts::NoName, PersonnelFocus::Name);
    const T birth = f.birthDate.trimmed();
    if (birth.isEmpty() || birth == u"    /  /  ")
        return refuse(PersonnelTexts::NoBirth, PersonnelFocus::BirthDate);
    if (!IsValidSolarDateText(birth))
        return refuse(PersonnelTexts::BadDate, PersonnelFocus::BirthDate);
    // Equality passes, so today's date is accepted here and for the start of work below.
    if (birth > today)
        return refuse(PersonnelTexts::BirthLater, PersonnelFocus::BirthDate);
    // One of the two numbers is enough; with both empty the focus goes to Tel.
    if (f.tel.trimmed().isEmpty() && f.mobile.trimmed().isEmpty())
        return refuse(PersonnelTexts::NoPhone, PersonnelFocus::Tel);
    if (!f.workStatus)
        return refuse(PersonnelTexts::NoStatus, PersonnelFocus::WorkStatus);
    const T start = f.startDate.trimmed();
    if (start.isEmpty())
        return refuse(PersonnelTexts::NoStart, PersonnelFocus::StartDate);
    if (!IsValidSolarDateText(start))
        return refuse(PersonnelTexts::BadDate, PersonnelFocus::StartDate);
    if (start > today)
        return refuse(PersonnelTexts::StartLater, PersonnelFocus::StartDate);
    // Only a correction looks the name up here; at creation New_Personnel answers -2 for a name in
    // use. The member's own code goes along so that the lookup can leave that member out, or an
    // unchanged name would count as taken. An empty function skips the test.
    if (correcting && nameHolder && !nameHolder(f.name.trimmed(), f.code).isEmpty()) {
        PersonnelCheck r = refuse(PersonnelTexts::NameTaken, PersonnelFocus::Name);
        r.clearName = true;
        return r;
    }
    const T end = f.endDate.trimmed();
    if (end.isEmpty())
        return refuse(PersonnelTexts::NoEnd, PersonnelFocus::EndDate);
    // An active member's end of work must not be empty, but it is neither validated nor compared
    // with the start. On saving, date() stores such a text as NULL if it is no valid date.
    if (f.active)
        return {};
    if (!IsValidSolarDateText(end))
        return refuse(PersonnelTexts::BadDate, PersonnelFocus::EndDate);
    // Both texts are valid dates by now. An end on the very day of the start is allowed.
    if (end < start)
        return refuse(PersonnelTexts::EndBeforeStart, PersonnelFocus::EndDate);
    return {};
}

bool MayCreatePersonnel()
{
    return app::UserAccess.F_Personnel.contains(app::P_Create);
}

// Searches for the key names inside the text, so it takes a bare constraint name as well as the
// server's whole message. IX_Personal is not a prefix of IX_Personnel_Acc (they part after
// "Person"), so the order of those two tests does not matter.
QString NewPersonnelErrorMessage(const QString& s)
{
    if (s.contains(QLatin1String("PK_Personal"), Qt::CaseInsensitive))
        return QStringLiteral("کد پرسنل نمي توان تکراري باشد");
    if (s.contains(QLatin1String("IX_Personnel_Acc"), Qt::CaseInsensitive))
        return QStringLiteral("از کدهاي حسابداري اين شخص يکبار استفاده شده است");
    if (s.contains(QLatin1String("IX_Personal"), Qt::CaseInsensitive))
        return QStringLiteral("نام پرسنل نمي توان تکراري باشد");
    return QStringLiteral("DB_Insert_Err");
}

// An answer outside the list gives an empty text, which CreatePersonnel takes as nothing to show;
// a new answer of the procedure stays silent until it gets a case here.
QString NewPersonnelMessage(int rv)
{
    switch (rv) {
    case 1:
        return QStringLiteral("پرسنل جديد به درستي ايجاد شد");
    case -1:
        return QStringLiteral("رويکرد خطا در هنگام ساخت پرسنل جديد");
    case -2:
        return QStringLiteral(
            "اين نام قبلا استفاده شده لطفا از نام ديگري براي ايجاد پرسنل جديد استفاده کنيد");
    case -3:
        return QStringLiteral(
            "اين کد قبلا استفاده شده لطفا از کد ديگري براي ايجاد پرسنل جديد استفاده کنيد");
    case -8:
        return QStringLiteral("با کد والدي که براي ايجاد پرسنل استفاده مي شود کارشده است");
    default:
        return {};
    }
}

// The return value decides success, not the mere absence of an exception: only 1 yields a code.
// P_CODE goes in as NULL and is read back after execProc, so the procedure has to hand the new
// code out through that same parameter. A refusal and a database error both end as an empty
// string, told apart only by the message shown.
QString CreatePersonnel(db::Connection& c, const PersonnelFields& f)
{
    StoredProc sp(c, QStringLiteral("New_Personnel;1"));
    // No code: the procedure takes the next one under its lock, in the transaction that writes
    // the member, so that two stations never get one code.
    sp.param(QStringLiteral("P_CODE")) = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("P_NAME")) = f.name.trimmed();
    sp.param(QStringLiteral("P_FNAME")) = personnelText(f.fatherName);
    sp.param(QStringLiteral("P_NCode")) = personnelText(f.nationalCode);
    sp.param(QStringLiteral("P_TEL")) = personnelText(f.tel);
    sp.param(QStringLiteral("P_MOBILE")) = personnelText(f.mobile);
    sp.param(QStringLiteral("P_ADD")) = personnelText(f.address);
    sp.param(QStringLiteral("P_TITLE")) = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("P_SalaryRate")) = Currency();
    sp.param(QStringLiteral("P_BDATE")) = date(f.birthDate);
    // P_EDATE carries the start of work and P_FWDate its end. ReactivatePersonnel uses the columns
    // of these names in the same sense.
    sp.param(QStringLiteral("P_EDATE")) = date(f.startDate);
    sp.param(QStringLiteral("P_FWDate")) = date(f.endDate);
    sp.param(QStringLiteral("P_S_TAAHOL")) = f.single;
    sp.param(QStringLiteral("P_S_TIMESHIFT")) = f.shifts;
    sp.param(QStringLiteral("P_IsActive")) = f.active;
    sp.param(QStringLiteral("P_LastWorkStatus")) =
        f.workStatus ? Value(*f.workStatus) : Value::null(Value::Type::Integer);
    sp.param(QStringLiteral("P_IssueCode")) = personnelText(f.insuranceNo);
    sp.param(QStringLiteral("P_ChildNo")) = f.children;
    sp.param(QStringLiteral("P_Sex")) = f.male;
    sp.param(QStringLiteral("P_Nation")) = personnelText(f.nationality);
    sp.param(QStringLiteral("P_IsMarketMan")) = f.marketer;
    // A commission left in the fields of someone who is not a marketer is dropped for a default
    // Currency(); CorrectPersonnel does the same.
    sp.param(QStringLiteral("P_MarketManDefValue")) = f.marketer ? f.commission : Currency();
    sp.param(QStringLiteral("P_IsMessenger")) = f.messenger;
    // At most one of the two source codes is filled: kind GUYS with code 12 sends 12 as D_G_Code
    // and NULL as D_Sh_Code. Any other kind leaves both NULL.
    sp.param(QStringLiteral("D_G_Code")) =
        f.sourceKind == u"GUYS" ? personnelText(f.sourceCode) : Value::null(Value::Type::Text);
    sp.param(QStringLiteral("D_Sh_Code")) =
        f.sourceKind == u"SAHAM" ? personnelText(f.sourceCode) : Value::null(Value::Type::Text);
    try {
        sp.execProc();
    } catch (const DbError& e) {
        app::LogFormError(kPersonnelForm, e);
        // The constraint name is preferred; an error that carries none is matched by its message
        // text.
        ShowInfoMessage(
            NewPersonnelErrorMessage(e.constraint().isEmpty() ? e.message() : e.constraint()));
        return {};
    }
    const int rv = sp.returnValue();
    const QString message = NewPersonnelMessage(rv);
    if (!message.isEmpty())
        ShowInfoMessage(message);
    return rv == 1 ? sp.param(QStringLiteral("P_CODE")).asString() : QString();
}

QString DelPersonnelMessage(int rv)
{
    switch (rv) {
    case 1:
        return QStringLiteral("پرسنل مورد نظر به درستي حذف شد");
    case -1:
        return QStringLiteral("پرسنل مورد نظر داراي کارکرد مي باشد");
    case -2:
        return QStringLiteral("براي پرسنل مورد نظر در سيستم شما حقوق ثبت شده است \rشما نمي "
                              "توانيد اين پرسنل را حذف نماييد");
    case -3:
        return QStringLiteral(
            "پرسنل مورد نظر به عنوان انبار دار تعريف شده است . امكان حذف وجود ندارد.");
    default:
        return {};
    }
}

// The procedure's refusals (-1 activity, -2 recorded salary, -3 storekeeper) arrive as return
// values, not exceptions, and give false after their message, as a DbError does.
bool DeletePersonnel(db::Connection& c, const QString& code, const QString& form)
{
    StoredProc sp(c, QStringLiteral("del_personnel;1"));
    sp.param(QStringLiteral("P_CODE")) = code;
    try {
        sp.execProc();
    } catch (const DbError& e) {
        app::LogFormError(form, e);
        ShowInfoMessage(QStringLiteral("خطا در حذف اطلاعات از بانک اطلاعاتي\r") + e.nativeCode() +
                        u'\r' + e.message());
        return false;
    }
    const QString message = DelPersonnelMessage(sp.returnValue());
    if (!message.isEmpty())
        ShowInfoMessage(message);
    return sp.returnValue() == 1;
}

// P_EDate is not among the columns set, so the stored start of work stays. The SQL spells the
// active column P_IsActice, here and in ReactivatePersonnel, while the parameter of New_Personnel
// is P_IsActive.
bool CorrectPersonnel(db::Connection& c, const PersonnelFields& f)
{
    Query q(c, QStringLiteral(
                   "UPDATE Personnel SET P_Name = :N, P_FName = :F, P_NCode = :NC, P_Tel = :T, "
                   "P_Mobile = :M, P_Add = :A, P_SalaryRate = 0, P_BDate = :B, P_FWDate = :W, "
                   "P_S_Taahol = :Ta, P_S_TimeShift = :Sh, P_IsActice = :Ac, P_LastWorkStatus = "
                   ":LS, P_IssueCode = :I, P_ChildNo = :Ch, P_Sex = :Sx, P_Nation = :Na, "
                   "P_IsMarketMan = :Mk, P_MarketManDefValue = :MV, P_IsMessenger = :Ms WHERE "
                   "P_Code = :C"));
    q.bind(QStringLiteral("N"), f.name.trimmed())
        .bind(QStringLiteral("F"), personnelText(f.fatherName))
        .bind(QStringLiteral("NC"), personnelText(f.nationalCode))
        .bind(QStringLiteral("T"), personnelText(f.tel))
        .bind(QStringLiteral("M"), personnelText(f.mobile))
        .bind(QStringLiteral("A"), personnelText(f.address))
        .bind(QStringLiteral("B"), date(f.birthDate))
        .bind(QStringLiteral("W"), date(f.endDate))
        .bind(QStringLiteral("Ta"), f.single ? 1 : 0)
        .bind(QStringLiteral("Sh"), f.shifts ? 1 : 0)
        .bind(QStringLiteral("Ac"), f.active ? 1 : 0)
        .bind(QStringLiteral("LS"),
              f.workStatus ? Value(*f.workStatus) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("I"), personnelText(f.insuranceNo))
        .bind(QStringLiteral("Ch"), f.children)
        .bind(QStringLiteral("Sx"), f.male ? 1 : 0)
        .bind(QStringLiteral("Na"), personnelText(f.nationality))
        .bind(QStringLiteral("Mk"), f.marketer ? 1 : 0)
        .bind(QStringLiteral("MV"), f.marketer ? f.commission : Currency())
        .bind(QStringLiteral("Ms"), f.messenger ? 1 : 0)
        .bind(QStringLiteral("C"), f.code)
        .exec();
    // No matching row means the code is no longer in Personnel, so the user is told that the
    // member is gone.
    const bool done = q.rowsAffected() > 0;
    ShowInfoMessage(done ? PersonnelTexts::Corrected : PersonnelTexts::Gone);
    return done;
}

void ReactivatePersonnel(db::Connection& c, const QString& code, bool newStart,
                         const QDateTime& now)
{
    Query q(c, newStart ? QStringLiteral("UPDATE Personnel SET P_FWDate = NULL, P_IsActice = 1, "
                                         "P_EDate = :D WHERE P_Code = :C")
                        : QStringLiteral("UPDATE Personnel SET P_FWDate = NULL, P_IsActice = 1 "
                                         "WHERE P_Code = :C"));
    // Only the text chosen for newStart contains :D, so the binding must follow the same
    // condition. `now` is bound as given, with its time of day, whereas date() stores midnight.
    if (newStart)
        q.bind(QStringLiteral("D"), now);
    q.bind(QStringLiteral("C"), code).exec();
}

} // namespace tavrik::persons
