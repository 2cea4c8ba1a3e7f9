// The creation of a personnel member (a warehouse keeper, an employee, a marketer or a
// messenger). Two stations creating members at once must not be given one code: without a
// code the next one is taken in the transaction that writes the member, after a lock of the
// company-year schema that only this procedure takes on PostgreSQL, under the call's write
// lock on SQLite. A member made from a person or shareholder shares that party's account.
#include "database/procedures/goods_warehouses.h"

#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// Used only while Personnel holds no code of one to six digits.
constexpr qint64 kFirstPersonnelCode = 100001;
// Beyond this NextPersonnelCode gives an empty text, which New_Personnel answers with -1.
constexpr qint64 kLastPersonnelCode = 999999; // six digits

// The text parameters of New_Personnel are read through here, so checks and stored values see the
// same trimmed text.
QString trimmedPersonnelParam(ProcContext& c, const char* name)
{
    return c.in(name).toString().trimmed();
}

// For optional texts: blank becomes null, and text that is too long is cut instead of refused.
// With a limit of 15, a telephone number of 18 characters keeps its first 15. The cut comes after
// the trim, so leading blanks don't use up the length.
Value textOrNull(ProcContext& c, const char* name, int maxLength)
{
    const QString s = trimmedPersonnelParam(c, name);
    return s.isEmpty() ? Value::null(Value::Type::Text) : Value(s.left(maxLength));
}

// A missing date and one that can't be read as a date both end as null; neither refuses the
// member.
Value dateOrNull(ProcContext& c, const char* name)
{
    const tavrik::db::Field f = c.in(name);
    if (f.isNull())
        return Value::null(Value::Type::DateTime);
    const QDateTime d = f.toDateTime();
    return d.isValid() ? Value(d) : Value::null(Value::Type::DateTime);
}

// The flag columns are written as the numbers 1 and 0.
int bit(ProcContext& c, const char* name)
{
    return c.in(name).toBool() ? 1 : 0;
}

// The account of the person or shareholder a member is made from; empty when it has none.
QString sourceAccount(Connection& db, const QString& guy, const QString& shareholder)
{
    // A person takes precedence: when one is given, its result is returned even if empty, and the
    // shareholder is not looked at. MIN picks one account when the person has several, and yields
    // a row even when there is none. The table is checked first because querying a missing one
    // would fail.
    if (!guy.isEmpty() && tavrik::db::tableExists(db, QStringLiteral("Guys_Acc")))
        return Query::scalar(db,
                             QStringLiteral("SELECT MIN(Acc_Code) FROM Guys_Acc WHERE G_Code "
                                            "= :C"),
                             {{QStringLiteral("C"), guy}})
            .toString()
            .trimmed();
    // Reached only when no person was given or there is no Guys_Acc table.
    if (!shareholder.isEmpty() && tavrik::db::tableExists(db, QStringLiteral("Sahamdaran_Acc")))
        return Query::scalar(db,
                             QStringLiteral("SELECT MIN(Acc_Code) FROM Sahamdaran_Acc WHERE "
                                            "Sh_Code = :C"),
                             {{QStringLiteral("C"), shareholder}})
            .toString()
            .trimmed();
    return {};
}

} // namespace

namespace tavrik::database {

QString NextPersonnelCode(Connection& c)
{
    // Both variants consider only codes of one to six digits, so a code such as "A12" neither
    // breaks the cast nor counts. The cast makes the maximum numeric: as text, "99" would come out
    // above "100001".
    Query q(c, c.isSQLite()
                   ? QStringLiteral("SELECT MAX(CAST(P_Code AS INTEGER)) FROM Personnel WHERE "
                                    "P_Code <> '' AND P_Code NOT GLOB '*[^0-9]*' AND "
                                    "LENGTH(P_Code) <= 6")
                   : QStringLiteral("SELECT MAX(CAST(P_Code AS INTEGER)) FROM Personnel WHERE "
                                    "P_Code ~ '^[0-9]{1,6}$'"));
    q.first();
    // MAX without matching rows still returns one row, holding null, and that case starts the
    // series. Otherwise the greatest code counts on: 100057 gives 100058, and if "45" is the
    // greatest, the next is "46".
    const qint64 next = q.at(0).isNull() ? kFirstPersonnelCode : qint64(q.at(0).toInt64()) + 1;
    // After 999999 the next would be 1000000, seven digits, so the answer is empty.
    return next <= kLastPersonnelCode ? QString::number(next) : QString();
}

} // namespace tavrik::database

// Answers 1 for a new member, its code in P_CODE; -1 no name, or no code is left; -2 the name
// is a member's; -3 the code is a member's; -8 the person's or shareholder's account is
// already a member's.
REGISTER_PROCEDURE(
    New_Personnel,
    {{"P_CODE", InOut, Text},     {"D_G_Code", In, Text},      {"D_Sh_Code", In, Text},
     {"P_NAME", In, Text},        {"P_FNAME", In, Text},       {"P_NCode", In, Text},
     {"P_TEL", In, Text},         {"P_MOBILe", In, Text},      {"P_ADD", In, Text},
     {"P_TITLE", In, Text},       {"P_FWDate", In, DateTime},  {"P_BDATE", In, DateTime},
     {"P_EDATE", In, DateTime},   {"P_SalaryRate", In, Money}, {"P_S_TAAHOL", In, Bool},
     {"P_S_TIMESHIFT", In, Bool}, {"P_IsActive", In, Bool},    {"P_LastWorkStatus", In, Int},
     {"P_IssueCode", In, Text},   {"P_ChildNo", In, Int},      {"P_Sex", In, Bool},
     {"P_Nation", In, Text},      {"P_IsMarketMan", In, Bool}, {"P_MarketManDefValue", In, Money},
     {"P_IsMessenger", In, Bool}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        // Must come before the first read: choosing the code, the checks for duplicates and the
        // insert all rely on no other creation running in between. The lock belongs to the
        // transaction and is released when that ends, so there is no unlock. The schema's name is
        // part of the key, so that each company-year has a lock of its own.
        if (!db.isSQLite())
            Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext("
                                     "current_schema() || '.New_Personnel'))"))
                .exec();
        const QString name = trimmedPersonnelParam(c, "P_NAME");
        // A name over 50 characters is refused, not cut as the optional texts are.
        if (name.isEmpty() || name.size() > 50)
            return c.refuse(-1);
        QString code = trimmedPersonnelParam(c, "P_CODE");
        // A blank code asks for the next one; a given code is taken as it is and need not consist
        // of digits.
        if (code.isEmpty())
            code = tavrik::database::NextPersonnelCode(db);
        // Still empty here means that no code is left.
        if (code.isEmpty() || code.size() > 6)
            return c.refuse(-1);
        // `sql` must have one parameter, :V. The answer is whether any row matches.
        auto used = [&](const char* sql, const QString& v) {
            Query q(db, QString::fromLatin1(sql));
            q.bind(QStringLiteral("V"), v);
            return q.first();
        };
        // The code is tested before the name, so a call where both are taken answers -3.
        if (used("SELECT 1 FROM Personnel WHERE P_Code = :V", code))
            return c.refuse(-3);
        if (used("SELECT 1 FROM Personnel WHERE P_Name = :V", name))
            return c.refuse(-2);
        // Looked up before anything is written, so that the refusal below leaves no member without
        // its account.
        const QString account = sourceAccount(db, trimmedPersonnelParam(c, "D_G_Code"),
                                              trimmedPersonnelParam(c, "D_Sh_Code"));
        // An account may belong to one member only; a source without an account skips this check
        // and the link at the end.
        if (!account.isEmpty() && used("SELECT 1 FROM Personnel_Acc WHERE Acc_Code = :V", account))
            return c.refuse(-8);

        // The default value is kept only for a marketer; for anyone else zero is stored, whatever
        // was sent.
        const bool marketer = c.in("P_IsMarketMan").toBool();
        // Blanks are not treated alike: P_NCode and P_Add store an empty text where the other
        // optional texts store null. Likewise a missing P_ChildNo becomes 0, while a missing
        // P_LastWorkStatus stays null.
        Query(db, QStringLiteral("INSERT INTO Personnel (P_Code, P_Name, P_FName, P_NCode, "
                                 "P_Tel, P_Mobile, P_Add, P_Title, P_FWDate, P_BDate, P_EDate, "
                                 "P_SalaryRate, P_S_Taahol, P_S_TimeShift, P_IsActice, "
                                 "P_LastWorkStatus, P_IssueCode, P_ChildNo, P_Sex, P_Nation, "
                                 "P_IsMarketMan, P_MarketManDefValue, P_IsMessenger) VALUES "
                                 "(:C, :N, :F, :NC, :T, :M, :AD, :TI, :FW, :BD, :ED, :SR, :TA, "
                                 ":TS, :AC, :LS, :IC, :CH, :SX, :NA, :MM, :MV, :MS)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("F"), textOrNull(c, "P_FNAME", 50))
            .bind(QStringLiteral("NC"), trimmedPersonnelParam(c, "P_NCode").left(20))
            .bind(QStringLiteral("T"), textOrNull(c, "P_TEL", 15))
            .bind(QStringLiteral("M"), textOrNull(c, "P_MOBILe", 15))
            .bind(QStringLiteral("AD"), trimmedPersonnelParam(c, "P_ADD").left(250))
            .bind(QStringLiteral("TI"), textOrNull(c, "P_TITLE", 50))
            .bind(QStringLiteral("FW"), dateOrNull(c, "P_FWDate"))
            .bind(QStringLiteral("BD"), dateOrNull(c, "P_BDATE"))
            .bind(QStringLiteral("ED"), dateOrNull(c, "P_EDATE"))
            .bind(QStringLiteral("SR"), c.in("P_SalaryRate").toCurrency())
            .bind(QStringLiteral("TA"), bit(c, "P_S_TAAHOL"))
            .bind(QStringLiteral("TS"), bit(c, "P_S_TIMESHIFT"))
            .bind(QStringLiteral("AC"), bit(c, "P_IsActive"))
            .bind(QStringLiteral("LS"), c.in("P_LastWorkStatus").isNull()
                                            ? Value::null(Value::Type::Integer)
                                            : Value(c.in("P_LastWorkStatus").toInt()))
            .bind(QStringLiteral("IC"), textOrNull(c, "P_IssueCode", 20))
            .bind(QStringLiteral("CH"), c.in("P_ChildNo").isNull() ? 0 : c.in("P_ChildNo").toInt())
            .bind(QStringLiteral("SX"), bit(c, "P_Sex"))
            .bind(QStringLiteral("NA"), textOrNull(c, "P_Nation", 50))
            .bind(QStringLiteral("MM"), marketer ? 1 : 0)
            .bind(QStringLiteral("MV"),
                  marketer ? c.in("P_MarketManDefValue").toCurrency() : tavrik::Currency())
            .bind(QStringLiteral("MS"), bit(c, "P_IsMessenger"))
            .exec();
        // Links the member to the account of the person or shareholder, under the code just
        // inserted.
        if (!account.isEmpty())
            Query(db, QStringLiteral("INSERT INTO Personnel_Acc (Personnel_Code, "
                                     "Acc_Code) VALUES (:C, :A)"))
                .bind(QStringLiteral("C"), code)
                .bind(QStringLiteral("A"), account)
                .exec();
        // P_CODE goes in and out: this is how the caller learns a code that was chosen here. A
        // code that was given comes back trimmed.
        c.out(QStringLiteral("P_CODE"), code);
        c.setReturn(1);
    });
