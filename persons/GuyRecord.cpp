/*
 * Creates, changes and deletes persons through the procedures New_Guy, Edit_Guys and Del_Guy and
 * tells the user the outcome. The three operations share one path: check the right, fill the
 * parameters, run the procedure and log the activity in one transaction, then show the message
 * after the commit and answer a SaveResult. A return value is put into words by the message
 * function of its own procedure, since the same number means different things in each.
 * UpdateVisibilityAfterCreate is a separate step that adds a new code to the users' lists.
 */
#include "persons/GuyRecord.h"

#include "platform/db/FieldCheck.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "common/Dialogs.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <QLoggingCategory>
#include <QStringList>

namespace tavrik::persons {

using db::DbError;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// The threshold is warning, so the qCInfo lines below appear only when the category's info level
// is switched on.
Q_LOGGING_CATEGORY(lcPersons, "tavrik.persons", QtWarningMsg)

const QString kForm = QStringLiteral("FGuys");

// Trimmed, NULL when nothing is left.
Value text(const QString& s)
{
    return db::textOrNull(s.trimmed());
}

// NULL when only spaces were typed, else the text as typed.
Value raw(const QString& s)
{
    return s.trimmed().isEmpty() ? Value::null(Value::Type::Text) : Value(s);
}

// An unset choice goes as NULL and stays distinct from a chosen 0.
Value optionalInt(const std::optional<int>& v)
{
    return v ? Value(*v) : Value::null(Value::Type::Integer);
}

// Text that is not a whole number becomes NULL: "12" gives 12, while "" and "12a" give no region.
Value regionValue(const QString& code)
{
    bool ok = false;
    const int id = code.trimmed().toInt(&ok);
    return ok ? Value(id) : Value::null(Value::Type::Integer);
}

// The parameters both procedures name alike.
void fillCommon(StoredProc& sp, const GuyFields& f)
{
    // Returns a reference, so that an assignment to p(...) writes into the procedure's own
    // parameter.
    const auto p = [&sp](const char* name) -> db::ProcParam& {
        return sp.param(QString::fromLatin1(name));
    };
    // A negative kind, meaning none chosen, is sent as 0.
    p("G_Kind") = f.kind < 0 ? 0 : f.kind;
    p("BuyerKind") = f.retailBuyer ? QStringLiteral("S") : QStringLiteral("M");
    // The table holds references into `f`, not copies, so it must not outlive this call. A new
    // plain text field needs just one more row here, provided both procedures know the parameter
    // by that name.
    const struct
    {
        const char* name;
        const QString& value;
    } texts[] = {{"Addr", f.address},
                 {"Tel", f.tel},
                 {"mobile", f.mobile},
                 {"Fax", f.fax},
                 {"Postal_Code", f.postalCode},
                 {"National_Code", f.nationalCode},
                 {"Tax_Code", f.taxCode},
                 {"Office_Name", f.officeName},
                 {"Office_Adr", f.officeAddr},
                 {"Office_Tel1", f.officeTel1},
                 {"Office_Tel2", f.officeTel2},
                 {"Mail", f.mail},
                 {"Web", f.web},
                 {"Note", f.note},
                 {"Print_Title", f.printTitle},
                 {"PersonelCode", f.personnelCode},
                 {"GurantName", f.gurantName},
                 {"GurantTel", f.gurantTel},
                 {"GurantMobile", f.gurantMobile},
                 {"GurantAddr", f.gurantAddr},
                 {"GurantDesc", f.gurantDesc}};
    for (const auto& t : texts)
        p(t.name) = text(t.value);
    p("G_Group") = optionalInt(f.group);
    p("G_Region") = regionValue(f.regionCode);
    // These go through raw() and not text(), so spaces typed around a code or password are kept.
    p("G_RFIDCode") = raw(f.rfidCode);
    p("G_RFIDPass") = raw(f.rfidPass);
    p("G_SMSNumber") = raw(f.smsNumber);
    p("RecommenderID") = raw(f.recommender);
    p("Tax_GKind") = optionalInt(f.taxKind);
    p("Tax_Skind") = optionalInt(f.tradeKind);
    p("Tax_OstanCode") = optionalInt(f.province);
    p("Tax_CityCode") = optionalInt(f.city);
    // Never NULL: an empty prefix is an empty text.
    p("Tax_PreTelCode") = Value(f.preTelCode);
    // With no group ticked the joined list is empty and is sent as NULL.
    p("GG_MemList") = db::textOrNull(GroupList(f.groups));
}

void showDbError(const DbError& e)
{
    ShowInfoMessage(GuyTexts::DbError + u'\r' + e.nativeCode() + u'\r' + e.message());
}

} // namespace

// Joins the ids with commas and no spaces: 3 and 7 give "3,7", an empty list gives an empty text.
QString GroupList(const QList<int>& ids)
{
    QStringList s;
    for (int id : ids)
        s << QString::number(id);
    return s.join(u',');
}

void FillNewGuy(StoredProc& sp, const GuyFields& f)
{
    fillCommon(sp, f);
    // Also an output: CreateGuy reads the person's code back from this parameter after the run.
    sp.param(QStringLiteral("G_Code")) = text(f.code);
    // At most one of the two source codes is filled, chosen by sourceKind; for a person typed in
    // by hand both are NULL.
    sp.param(QStringLiteral("D_P_Code")) =
        f.sourceKind == u"PERSONNEL" ? text(f.sourceCode) : Value::null(Value::Type::Text);
    sp.param(QStringLiteral("D_SH_Code")) =
        f.sourceKind == u"SAHAM" ? text(f.sourceCode) : Value::null(Value::Type::Text);
    sp.param(QStringLiteral("G_Name")) = text(f.name);
    sp.param(QStringLiteral("G_Credit")) = f.credit;
    sp.param(QStringLiteral("BYPrice")) = f.opening;
    // A flag, true for side 1 and false for any other value.
    sp.param(QStringLiteral("BYKind")) = f.openingSide == 1;
    // The two procedures spell this parameter differently (compare LoyaltySitePass in
    // FillEditGuys), which is why it is not in fillCommon.
    sp.param(QStringLiteral("LuyalitySitePass")) = raw(f.sitePass);
}

void FillEditGuys(StoredProc& sp, const GuyFields& f)
{
    fillCommon(sp, f);
    // The code only identifies the row; no new code is sent, so a change cannot renumber a person.
    sp.param(QStringLiteral("O_G_Code")) = text(f.code);
    sp.param(QStringLiteral("N_G_Name")) = text(f.name);
    // A credit of 0 clears the limit on a change.
    sp.param(QStringLiteral("G_Credit")) =
        f.credit.isZero() ? Value::null(Value::Type::Currency) : Value(f.credit);
    sp.param(QStringLiteral("N_BYPrice")) = f.opening;
    sp.param(QStringLiteral("N_BYKind")) = f.openingSide == 1;
    sp.param(QStringLiteral("G_Active")) = f.active;
    sp.param(QStringLiteral("LoyaltySitePass")) = raw(f.sitePass);
}

// An unlisted value gives an empty text, which CreateGuy takes as nothing to show. The
// db::FieldRefusedAnswer case is worded by the procedure itself and handled by the caller.
QString NewGuyMessage(int rv)
{
    switch (rv) {
    case 1:
        return GuyTexts::Created;
    case -1:
        return QStringLiteral("براي شخص مورد نظر مانده حساب بايد ثبت گردد\rاما سند افتتاحيه قطعي "
                              "شده است");
    case -2:
        return QStringLiteral("براي ثبت مانده حساب شخص،ابتدا بايد کد حساب سرمايه افتتاحيه شرکت را "
                              "به سيستم معرفي نمائيد");
    case -3:
        return QStringLiteral("کد شخص يا شرکت تکراري ميباشد");
    case -4:
        return QStringLiteral("نام شخص يا شرکت تکراري ميباشد");
    case -5:
        return QStringLiteral("کد عضويت در باشگاه مشتريان تکراري مي باشد");
    case -8:
        return QStringLiteral("با کد والدي که براي ايجاد اشخاص استفاده مي شود کارشده است");
    case -10:
        return QStringLiteral("در ساخت کد حسابداري براي شرکت ايرادي رخ داده است");
    case -15:
        return QStringLiteral("شماره موبایل وارد شده قبلا برای شخص دیگری تعیین شده است.");
    default:
        return {};
    }
}

// Any value from 0 up is a success here, unlike New_Guy and Del_Guy, where only 1 is. The answer
// is never empty: an unlisted value such as -9 gives the general text followed by "-9".
QString EditGuysMessage(int rv)
{
    if (rv >= 0)
        return GuyTexts::Changed;
    switch (rv) {
    case -1:
        return QStringLiteral("اطلاعات کاربر مورد نظر در شبکه حذف شده است");
    case -2:
        return QStringLiteral("سند افتتاحيه شما قطعي شده است و امکان اصلاح آن نمي باشد");
    case -3:
        return QStringLiteral("کد عضویت در باشگاه مشتریان قبلاً به شخص دیگری منتسب شده است ");
    case -4:
        return QStringLiteral("شماره موبایل وارد شده قبلاً به شخص دیگری منتسب شده است ");
    case -5:
        return QStringLiteral("شماره تلفن وارد شده قبلاً به شخص دیگری منتسب شده است ");
    case -6:
        return QStringLiteral("شماره فکس وارد شده قبلاً به شخص دیگری منتسب شده است ");
    case -123:
        return QStringLiteral("عمل اصلاح مانده افتتاحيه شخص با مشکل مواجه شد");
    default:
        return QStringLiteral("بروز خطای مدیریت نشده در اصلاح مشخصات مشتری\r\n") +
               QString::number(rv);
    }
}

// As in NewGuyMessage, an unlisted value gives an empty text and DeleteGuy then shows nothing.
QString DelGuyMessage(int rv)
{
    switch (rv) {
    case 1:
        return GuyTexts::Deleted;
    case -1:
        return QStringLiteral("حساب اين شخص داراي کارکرد است");
    case -2:
        return QStringLiteral("اين شخص به عنوان الحاق در سند بکار رفته است");
    case -3:
        return QStringLiteral("براي شخص مورد نظر ، مانده حساب اوليه درون سند افتتاحيه ثبت شده "
                              "است\rولي هماکنون سند افتتاحيه به حالت قطعي در آمده است");
    case -5:
        return QStringLiteral(
            "شخص مورد نظر در سيستم داراي کارکرد است و شما نمي توانيد آن را حذف نماييد");
    default:
        return {};
    }
}

// Searches for the key's name anywhere in the text, so a bare constraint name and a full error
// message both work. Case is ignored because PostgreSQL folds unquoted names to lower case.
QString NewGuyErrorMessage(const QString& s)
{
    // "IX_Guys" is a prefix of "IX_Guys_Acc" (and "PK_Guy" of the table's "PK_Guys"): the
    // longer name is looked for first.
    if (s.contains(QLatin1String("PK_Guy"), Qt::CaseInsensitive))
        return QStringLiteral("کد شخص نمي توان تکراري باشد");
    if (s.contains(QLatin1String("IX_Guys_Acc"), Qt::CaseInsensitive))
        return QStringLiteral("از کدهاي حسابداري اين شخص يکبار استفاده شده است");
    if (s.contains(QLatin1String("IX_Guys"), Qt::CaseInsensitive))
        return QStringLiteral("نام شخص نمي توان تکراري باشد");
    return QStringLiteral("DB_Insert_Err");
}

// The constraint name is preferred; the message is searched only when the error carries no name.
// Errors other than a unique violation get the general answer.
QString NewGuyErrorMessage(const DbError& e)
{
    if (e.kind() == DbError::Kind::UniqueViolation && !e.constraint().isEmpty())
        return NewGuyErrorMessage(e.constraint());
    if (e.kind() == DbError::Kind::UniqueViolation)
        return NewGuyErrorMessage(e.message());
    return NewGuyErrorMessage(QString());
}

// Reads `rv` by the numbers of NewGuyMessage: -3 code, -4 name, -5 membership code. Edit_Guys
// gives those numbers other meanings, so the answer fits a result of CreateGuy.
GuyFocus SaveResult::focus() const
{
    if (dbError || refused)
        return GuyFocus::None;
    switch (rv) {
    case -3:
        return GuyFocus::Code;
    case -4:
        return GuyFocus::Name;
    case -5:
        return GuyFocus::ClubCode;
    default:
        return GuyFocus::None;
    }
}

// Copies the global settings once, so that the functions taking a SaveSettings work from one
// snapshot. The user's rights are not in it.
SaveSettings SaveSettings::current()
{
    SaveSettings s;
    s.userCode = app::ActiveUserCode;
    s.businessKind = app::Installation.BusinessKind;
    s.visUserIsActive = app::Opt.VisUserIsActive;
    s.vGuysDef = app::Opt.VGuysDef;
    return s;
}

// Asked at each call, so the rights in force at the moment of the save decide.
bool MayCreateGuy()
{
    return app::UserAccess.F_Guys.contains(app::TI_Create);
}
bool MayEditGuy()
{
    return app::UserAccess.F_Guys.contains(app::TI_Edit);
}
bool MayDeleteGuy()
{
    return app::UserAccess.F_Guys.contains(app::TI_Delete);
}
void ShowNoRightMessage()
{
    ShowInfoMessage(GuyTexts::NoRight);
}

// Kinds are 1 create, 2 change and 3 delete; any other kind, or a blank user, writes nothing.
// Callers run it before their commit so that the activity row belongs to the same transaction as
// the change.
void LogGuyActivity(db::Connection& c, const SaveSettings& s, int kind, const QString& code)
{
    if (s.userCode.trimmed().isEmpty())
        return;
    static const QString descs[] = {QStringLiteral("ایجاد شخص"), QStringLiteral("اصلاح شخص"),
                                    QStringLiteral("حذف شخص")};
    if (kind < 1 || kind > 3)
        return;
    StoredProc sp(c, QStringLiteral("N_UserActivity;1"));
    // The user code is text but the parameter is a number: "0012" goes as 12.
    sp.param(QStringLiteral("UserID")) = s.userCode.trimmed().toInt();
    sp.param(QStringLiteral("Ac_Kind")) = kind;
    sp.param(QStringLiteral("Ac_Desc")) = descs[kind - 1];
    sp.param(QStringLiteral("Ref_Nu")) = code;
    try {
        sp.execProc();
    } catch (const DbError& e) {
        app::LogFormError(kForm, e);
    }
}

SaveResult CreateGuy(db::Connection& c, const GuyFields& f, const SaveSettings& s)
{
    SaveResult r;
    if (!MayCreateGuy()) {
        ShowNoRightMessage();
        r.refused = true;
        return r;
    }
    StoredProc sp(c, QStringLiteral("New_Guy;1"));
    FillNewGuy(sp, f);
    QString refusal;
    // The person, its account and the activity row in one commit; the answer is shown after it,
    // never while the write lock is held.
    try {
        db::Transaction t(c);
        sp.execProc();
        r.rv = sp.returnValue();
        // The procedure refused a field and has put its own wording in an output parameter; that
        // text takes precedence over NewGuyMessage below.
        if (r.rv == db::FieldRefusedAnswer)
            refusal = sp.param(QLatin1String(db::FieldRefusalParam)).asString();
        if (r.rv == 1) {
            // Taken from the procedure and not from `f.code`, so the result and the activity row
            // carry the code the procedure answers.
            r.code = sp.param(QStringLiteral("G_Code")).asString();
            LogGuyActivity(c, s, 1, r.code);
        }
        t.commit();
    } catch (const DbError& e) {
        app::LogFormError(kForm, e);
        ShowInfoMessage(NewGuyErrorMessage(e));
        // If the commit is what failed, `r` already holds rv 1 and a code. Starting afresh keeps
        // the caller from reading a success.
        r = SaveResult{};
        r.dbError = true;
        return r;
    }
    if (r.rv == 1)
        qCInfo(lcPersons).noquote() << "person created" << r.code;
    const QString message = refusal.isEmpty() ? NewGuyMessage(r.rv) : refusal;
    if (!message.isEmpty())
        ShowInfoMessage(message);
    return r;
}

// Follows the path of CreateGuy, with its own reading of the return value and of database errors.
SaveResult ChangeGuy(db::Connection& c, const GuyFields& f, const SaveSettings& s)
{
    SaveResult r;
    if (!MayEditGuy()) {
        ShowNoRightMessage();
        r.refused = true;
        return r;
    }
    StoredProc sp(c, QStringLiteral("Edit_Guys;1"));
    FillEditGuys(sp, f);
    QString refusal;
    try {
        db::Transaction t(c);
        sp.execProc();
        r.rv = sp.returnValue();
        if (r.rv == db::FieldRefusedAnswer)
            refusal = sp.param(QLatin1String(db::FieldRefusalParam)).asString();
        // Tests for 0 and up, in step with EditGuysMessage, which calls all of those a success.
        if (r.rv >= 0)
            LogGuyActivity(c, s, 2, f.code.trimmed());
        t.commit();
    } catch (const DbError& e) {
        // A duplicate name is the unique key's violation; anything else is the database's.
        app::LogFormError(kForm, e);
        if (e.kind() == DbError::Kind::UniqueViolation)
            ShowInfoMessage(NewGuyErrorMessage(e));
        else
            showDbError(e);
        r = SaveResult{};
        r.dbError = true;
        return r;
    }
    if (r.rv >= 0)
        qCInfo(lcPersons).noquote() << "person changed" << f.code.trimmed();
    // Needs no test for an empty text, since EditGuysMessage always answers something.
    ShowInfoMessage(refusal.isEmpty() ? EditGuysMessage(r.rv) : refusal);
    if (r.rv >= 0) {
        // Every successful value is turned into 1, so a caller can test rv == 1 alike after
        // creating, changing and deleting; an answer of 0 would otherwise look like a failure.
        r.rv = 1;
        r.code = f.code.trimmed();
    }
    return r;
}

SaveResult DeleteGuy(db::Connection& c, const QString& code, const SaveSettings& s)
{
    SaveResult r;
    if (!MayDeleteGuy()) {
        ShowNoRightMessage();
        r.refused = true;
        return r;
    }
    StoredProc sp(c, QStringLiteral("Del_Guy;1"));
    sp.param(QStringLiteral("G_Code")) = code;
    try {
        db::Transaction t(c);
        sp.execProc();
        r.rv = sp.returnValue();
        // Only 1 means deleted; the refusals are negative and leave no activity row.
        if (r.rv == 1)
            LogGuyActivity(c, s, 3, code);
        t.commit();
    } catch (const DbError& e) {
        app::LogFormError(kForm, e);
        // The user gets one fixed text for any database error; the detail goes to the error log
        // alone.
        ShowInfoMessage(GuyTexts::DeleteDbError);
        // Drops an rv of 1 that was set before a failing commit, as in CreateGuy.
        r = SaveResult{};
        r.dbError = true;
        return r;
    }
    const QString message = DelGuyMessage(r.rv);
    if (!message.isEmpty())
        ShowInfoMessage(message);
    if (r.rv == 1) {
        r.code = code;
        qCInfo(lcPersons).noquote() << "person deleted" << code;
    }
    return r;
}

void AddGuyToUsersVisibility(db::Connection& c, const QString& code, const QString& userCode)
{
    // 'ALL' must stay as it is: "ALL,15" would no longer equal 'ALL', and the list filter would
    // then look for single codes. A list grows at its end without spaces, "12,14" becoming
    // "12,14,15", which is the form the filter matches. An empty :U addresses every user.
    Query q(c, QStringLiteral("UPDATE Users SET Vi_Guys = CASE WHEN Vi_Guys = 'ALL' THEN 'ALL' "
                              "WHEN Vi_Guys IS NOT NULL THEN Vi_Guys || ',' || :G ELSE :G END "
                              "WHERE COALESCE(:U, '') = '' OR User_Code = :U"));
    q.bind(QStringLiteral("G"), code).bind(QStringLiteral("U"), userCode).exec();
}

// True only when the update ran; an inactive setting, an unknown choice and a database error all
// answer false.
bool UpdateVisibilityAfterCreate(db::Connection& c, const QString& code, const SaveSettings& s)
{
    if (s.businessKind < 2 || !s.visUserIsActive)
        return false;
    // Only the first letter counts, in either case: A adds the code for all users, N for the
    // current one, and Q asks which. An empty setting gives a null character that matches none of
    // them, so nothing is changed.
    const QChar how = s.vGuysDef.isEmpty() ? QChar() : s.vGuysDef.at(0).toUpper();
    bool all = false;
    if (how == u'A')
        all = true;
    else if (how == u'Q')
        all = ShowQuestionMessage(GuyTexts::AskOthers, mtConfirmation, mbYes | mbNo) == mrYes;
    else if (how != u'N')
        return false;
    try {
        // "All users" is passed on as an empty user code. After a CreateGuy the person is already
        // committed, so an error here leaves the person saved and only the lists unchanged.
        AddGuyToUsersVisibility(c, code, all ? QString() : s.userCode);
    } catch (const DbError& e) {
        app::LogFormError(kForm, e);
        showDbError(e);
        return false;
    }
    return true;
}

} // namespace tavrik::persons
