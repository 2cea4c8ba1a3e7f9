// Server procedures of persons: the next free person code, the creation of a person with its
// account, a phone-book entry, and the debit and credit totals of a person's accounts.
//
// Person codes are decimal digits, at most five. A person's account is a detail account under
// the heading of its side (AutoCode.Acc_Bedeh for buyers and colleagues, Acc_Bestan for
// sellers): the heading followed by a four-digit number, the next free one.
//
// Two stations creating persons at once must not be given one code: New_Guy takes the next
// code itself when it is called without one, in the same transaction that writes the person.
// On PostgreSQL that transaction first takes a lock of its company-year schema that only person
// creations take (a transaction-scoped advisory lock), so the second station waits for the
// first one's commit and then sees its code; on SQLite the second one's write meets the first
// one's lock and the whole call is run again.
#include "database/procedures/persons_procs.h"

#include "common/Clock.h"

#include "accounting/VoucherPost.h"
#include "database/procedures/save_fields.h"
#include "platform/db/FieldCheck.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QStringList>
#include <algorithm>

using tavrik::Currency;
using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

constexpr int kMaxGuyCode = 99999;
constexpr int kDetailDigits = 4;

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

} // namespace

namespace tavrik::database {

QString NextGuyCode(Connection& c)
{
    // Only codes of digits count; a code of more than five digits was never ours to give. The
    // predicate and the order are IX_Guys_CodeNumber's, so one index entry answers.
    Query q(c, c.isSQLite()
                   ? QStringLiteral("SELECT CAST(Guy_Code AS INTEGER) FROM Guys WHERE Guy_Code <> "
                                    "'' AND Guy_Code NOT GLOB '*[^0-9]*' AND LENGTH(Guy_Code) <= 5 "
                                    "ORDER BY CAST(Guy_Code AS INTEGER) DESC LIMIT 1")
                   : QStringLiteral("SELECT CAST(Guy_Code AS INTEGER) FROM Guys WHERE Guy_Code ~ "
                                    "'^[0-9]{1,5}$' ORDER BY CAST(Guy_Code AS INTEGER) DESC LIMIT "
                                    "1"));
    const qint64 next = !q.first() || q.at(0).isNull() ? 1 : q.at(0).toInt64() + 1;
    return next <= kMaxGuyCode ? QString::number(next) : QString();
}

QString GuyAccountCode(Connection& c, const QString& guyCode, const QString& heading)
{
    Query q(c, heading.isEmpty()
                   ? QStringLiteral("SELECT MIN(Acc_Code) FROM Guys_Acc WHERE G_Code = :G")
                   : QStringLiteral("SELECT MIN(Acc_Code) FROM Guys_Acc WHERE G_Code = :G AND "
                                    "SUBSTR(Acc_Code, 1, :N) = :H"));
    q.bind(QStringLiteral("G"), guyCode);
    if (!heading.isEmpty())
        q.bind(QStringLiteral("H"), heading).bind(QStringLiteral("N"), int(heading.size()));
    q.first();
    return q.at(0).isNull() ? QString() : q.at(0).toString();
}

namespace {

QString openingCapitalAccount(Connection& c)
{
    return Query::scalar(c, QStringLiteral("SELECT MAX(AccCode_Sarmayeh) FROM AutoHesab"))
        .toString()
        .trimmed();
}

// The A_Num of the opening voucher; 0 when the year has none.
int existingOpeningVoucher(Connection& c)
{
    return Query::scalar(c, QStringLiteral("SELECT h.A_Num FROM HeadS h WHERE h.M_Num = (SELECT "
                                           "MAX(o.FirstSanadNum) FROM Options o)"))
        .toInt();
}

// The opening voucher, made when missing: its number is FirstSanadNum when the options name
// one, else the next voucher number, which the options then name.
int openingVoucherOrNew(Connection& c)
{
    if (const int a = existingOpeningVoucher(c))
        return a;
    PostedVoucher v = NextVoucherNumbers(c);
    const tavrik::db::Field first =
        Query::scalar(c, QStringLiteral("SELECT MAX(FirstSanadNum) FROM Options"));
    if (!first.isNull() && first.toInt() > 0 &&
        Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE M_Num = :M"),
                      {{QStringLiteral("M"), Value(first.toInt())}})
                .toInt() == 0)
        v.mNum = first.toInt();
    Query(c, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance, T_BEDEH, "
                            "T_BESTAN, Note) VALUES (:A, :M, :D, 0, 1, 0, 0, :N)"))
        .bind(QStringLiteral("A"), v.aNum)
        .bind(QStringLiteral("M"), v.mNum)
        .bind(QStringLiteral("D"), tavrik::Clock::now())
        .bind(QStringLiteral("N"), QStringLiteral("سند افتتاحيه"))
        .exec();
    Query(c, QStringLiteral("UPDATE Options SET FirstSanadNum = :M WHERE FirstSanadNum IS NULL"))
        .bind(QStringLiteral("M"), v.mNum)
        .exec();
    return v.aNum;
}

} // namespace

OpeningResult PostOpeningBalance(Connection& c, const QString& guyCode, const QString& account,
                                 Currency amount, bool creditor)
{
    if (amount.isZero())
        return OpeningResult::Posted;
    const QString capital = openingCapitalAccount(c);
    if (capital.isEmpty())
        return OpeningResult::NoCapitalAccount;
    const int aNum = openingVoucherOrNew(c);
    if (VoucherIsFixed(c, aNum))
        return OpeningResult::VoucherFixed;
    // A negative amount is a balance on the other side.
    if (amount < Currency()) {
        amount = -amount;
        creditor = !creditor;
    }
    Query link(c, QStringLiteral("INSERT INTO LinkNewItem (G_Code, A_Num, Acc_Code, Price, Kind) "
                                 "VALUES (:G, :A, :C, :P, :K) RETURNING Row_Id"));
    link.bind(QStringLiteral("G"), guyCode)
        .bind(QStringLiteral("A"), aNum)
        .bind(QStringLiteral("C"), account)
        .bind(QStringLiteral("P"), amount)
        .bind(QStringLiteral("K"), creditor ? 1 : 0);
    link.first();
    const qint64 linkId = link.at(0).toInt64();
    link.close();
    const QString note = QStringLiteral("مانده افتتاحيه شخص ") + guyCode;
    Query art(c, QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, NOTE, Edit_FLag, "
                                "Auto_Create, Type, Act_Code, tarikh) VALUES (:Num, :Acc, :Bd, "
                                ":Bs, :Note, 1, 1, :Type, :Link, :T)"));
    const struct
    {
        const QString& acc;
        bool credit;
    } sides[] = {{account, creditor}, {capital, !creditor}};
    for (const auto& s : sides)
        art.bind(QStringLiteral("Num"), aNum)
            .bind(QStringLiteral("Acc"), s.acc)
            .bind(QStringLiteral("Bd"), s.credit ? Currency() : amount)
            .bind(QStringLiteral("Bs"), s.credit ? amount : Currency())
            .bind(QStringLiteral("Note"), note)
            .bind(QStringLiteral("Type"), s.credit ? 1 : 0)
            .bind(QStringLiteral("Link"), linkId)
            .bind(QStringLiteral("T"), tavrik::Clock::now())
            .exec();
    return OpeningResult::Posted;
}

bool OpeningBalanceFixed(Connection& c, const QString& guyCode)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT COUNT(*) FROM LinkNewItem l JOIN HeadS h ON "
                                        "h.A_Num = l.A_Num WHERE l.G_Code = :G AND "
                                        "COALESCE(h.Fiexd, 0) = 1"),
                         {{QStringLiteral("G"), Value(guyCode)}})
               .toInt() > 0;
}

bool RemoveOpeningBalance(Connection& c, const QString& guyCode)
{
    if (OpeningBalanceFixed(c, guyCode))
        return false;
    Query(c, QStringLiteral("DELETE FROM Sanad WHERE Act_Code IN (SELECT l.Row_Id FROM LinkNewItem "
                            "l WHERE l.G_Code = :G) AND Num IN (SELECT l.A_Num FROM LinkNewItem l "
                            "WHERE l.G_Code = :G)"))
        .bind(QStringLiteral("G"), guyCode)
        .exec();
    Query(c, QStringLiteral("DELETE FROM LinkNewItem WHERE G_Code = :G"))
        .bind(QStringLiteral("G"), guyCode)
        .exec();
    return true;
}

} // namespace tavrik::database

namespace {

QString trimmed(ProcContext& c, const char* name)
{
    return c.in(QString::fromLatin1(name)).toString().trimmed();
}

// A text parameter as it is stored: NULL when it holds nothing, else whole (checked against its
// column first).
Value wholeColumn(ProcContext& c, const char* name)
{
    const QString s = c.in(QString::fromLatin1(name)).toString();
    if (s.trimmed().isEmpty())
        return Value::null(Value::Type::Text);
    return Value(s);
}

// The same cut to the column, for the saves beside the person's own.
Value column(ProcContext& c, const char* name, int width)
{
    const QString s = c.in(QString::fromLatin1(name)).toString();
    if (s.trimmed().isEmpty())
        return Value::null(Value::Type::Text);
    return Value(s.left(width));
}

Value optionalInt(ProcContext& c, const char* name)
{
    const tavrik::db::Field f = c.in(QString::fromLatin1(name));
    return f.isNull() ? Value::null(Value::Type::Integer) : Value(f.toInt());
}

bool exists(Connection& c, const QString& sql, const QString& value)
{
    Query q(c, sql);
    q.bind(QStringLiteral("V"), value);
    return q.first();
}

// The account heading of a new person's side; empty when it is not configured.
QString accountHeading(Connection& c, int kind)
{
    Query q(c, kind == 1 ? QStringLiteral("SELECT Acc_Bestan FROM AutoCode ORDER BY RowId")
                         : QStringLiteral("SELECT Acc_Bedeh FROM AutoCode ORDER BY RowId"));
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

// The next free detail account under a heading; empty when all are taken. Codes of one length
// and digits only sort as their numbers: the highest is read from the top of each table's code
// index within the heading's range, skipping any code that is not digits.
QString nextDetailAccount(Connection& c, const QString& heading)
{
    const QString low = heading + QString(kDetailDigits, u'0');
    const QString high = heading + QString(kDetailDigits, u'9');
    int highest = 0;
    for (const char* table : {"Accounting_Code", "Guys_Acc"}) {
        Query q(c, QStringLiteral("SELECT Acc_Code FROM %1 WHERE Acc_Code >= :Lo AND Acc_Code <= "
                                  ":Hi AND LENGTH(Acc_Code) = :L ORDER BY Acc_Code DESC")
                       .arg(QString::fromLatin1(table)));
        q.bind(QStringLiteral("Lo"), low)
            .bind(QStringLiteral("Hi"), high)
            .bind(QStringLiteral("L"), int(low.size()));
        q.exec();
        while (q.next()) {
            const QString digits = q.at(0).toString().mid(heading.size());
            bool ok = std::all_of(digits.begin(), digits.end(),
                                  [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
            const int n = ok ? digits.toInt(&ok) : 0;
            if (ok) {
                highest = std::max(highest, n);
                break;
            }
        }
    }
    if (highest >= 9999)
        return {};
    return heading + QStringLiteral("%1").arg(highest + 1, kDetailDigits, 10, QLatin1Char('0'));
}

using namespace tavrik::db;

REGISTER_PROCEDURE(Last_Guy_Code, {{"G_Code", Out, Text}}, [](ProcContext& c) {
    c.out(QStringLiteral("G_Code"), tavrik::database::NextGuyCode(c.connection()));
    c.setReturn(0);
});

// Answers 1 for a new person; -1 an opening balance while the opening voucher is fixed, -2 an
// opening balance without the opening-capital account, -3 a
// code in use, -4 a name in use, -5 a club membership code in use, -8 the heading of persons'
// accounts already carries postings, -10 no account could be made, -15 the mobile is another
// person's, -70 a value that cannot be stored whole (its message in Field_Refusal); 0 when no
// code can be given or the code or name is not one a person can have.
// Without a code the next free one is taken and handed back in G_Code; with G_RFIDFromCode the
// club membership code is the person's code.
REGISTER_PROCEDURE(
    New_Guy,
    {{"G_Code", InOut, Text},
     {"D_P_Code", In, Text},
     {"D_SH_Code", In, Text},
     {"G_Name", In, Text},
     {"G_Kind", In, Int},
     {"BuyerKind", In, Text},
     {"G_Credit", In, Money},
     {"BYPrice", In, Money},
     {"BYKind", In, Bool},
     {"Addr", In, Text},
     {"Tel", In, Text},
     {"mobile", In, Text},
     {"Fax", In, Text},
     {"Postal_Code", In, Text},
     {"National_Code", In, Text},
     {"Tax_Code", In, Text},
     {"Office_Name", In, Text},
     {"Office_Adr", In, Text},
     {"Office_Tel1", In, Text},
     {"Office_Tel2", In, Text},
     {"Mail", In, Text},
     {"Web", In, Text},
     {"Note", In, Text},
     {"Print_Title", In, Text},
     {"G_Group", In, Int},
     {"G_Region", In, Int},
     {"PersonelCode", In, Text},
     {"GurantName", In, Text},
     {"GurantTel", In, Text},
     {"GurantMobile", In, Text},
     {"GurantAddr", In, Text},
     {"GurantDesc", In, Text},
     {"G_RFIDCode", In, Text},
     {"G_RFIDPass", In, Text},
     {"LuyalitySitePass", In, Text},
     {"G_SMSNumber", In, Text},
     {"RecommenderID", In, Text},
     {"Tax_GKind", In, Int},
     {"Tax_Skind", In, Int},
     {"Tax_OstanCode", In, Int},
     {"Tax_CityCode", In, Int},
     {"Tax_PreTelCode", In, Text},
     {"GG_MemList", In, Text},
     {"G_RFIDFromCode", In, Bool},
     {"Field_Refusal", Out, Text}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        if (!db.isSQLite())
            Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema() || "
                                     "'.New_Guy'))"))
                .exec();
        QString code = trimmed(c, "G_Code");
        if (code.isEmpty())
            code = tavrik::database::NextGuyCode(db);
        const QString name = trimmed(c, "G_Name");
        if (code.isEmpty() || code.size() > 5 || !allDigits(code) || name.isEmpty())
            return c.refuse(0);
        static const struct
        {
            const char* column;
            const char* param;
        } texts[] = {{"BuyerKind", "BuyerKind"},
                     {"Addr", "Addr"},
                     {"Tel", "Tel"},
                     {"Mobile", "mobile"},
                     {"Fax", "Fax"},
                     {"Postal_Code", "Postal_Code"},
                     {"National_Code", "National_Code"},
                     {"Tax_Code", "Tax_Code"},
                     {"Office_Name", "Office_Name"},
                     {"Office_Adr", "Office_Adr"},
                     {"Office_Tel1", "Office_Tel1"},
                     {"Office_Tel2", "Office_Tel2"},
                     {"Mail", "Mail"},
                     {"Web", "Web"},
                     {"Note", "Note"},
                     {"Print_Title", "Print_Title"},
                     {"PersonelCode", "PersonelCode"},
                     {"GurantName", "GurantName"},
                     {"GurantTel", "GurantTel"},
                     {"GurantMobile", "GurantMobile"},
                     {"GurantAddr", "GurantAddr"},
                     {"GurantDesc", "GurantDesc"},
                     {"G_RFIDPass", "G_RFIDPass"},
                     {"LoyaltySitePass", "LuyalitySitePass"},
                     {"G_SMSNumber", "G_SMSNumber"},
                     {"RecommenderID", "RecommenderID"}};
        // Every value is stored whole or the person is refused, before anything is written.
        FieldCheck f(tavrik::database::GuyFieldRules);
        f.text("Guy_Code", code)
            .text("G_Name", name)
            .param(c, "G_Credit", "G_Credit")
            .param(c, "BYPrice", "BYPrice")
            .param(c, "G_RFIDCode", "G_RFIDCode")
            .param(c, "Tax_PreTelCode", "Tax_PreTelCode");
        for (const auto& t : texts)
            f.param(c, t.column, t.param);
        if (f.refuse(c))
            return;
        if (exists(db, QStringLiteral("SELECT 1 FROM Guys WHERE Guy_Code = :V"), code))
            return c.refuse(-3);
        if (exists(db, QStringLiteral("SELECT 1 FROM Guys WHERE G_Name = :V"), name))
            return c.refuse(-4);
        // A club member whose membership code is to be the person's own code, known only here.
        const QString rfid = c.in(QStringLiteral("G_RFIDFromCode")).toBool()
                                 ? code
                                 : c.in(QStringLiteral("G_RFIDCode")).toString();
        if (!rfid.trimmed().isEmpty() &&
            exists(db, QStringLiteral("SELECT 1 FROM Guys WHERE G_RFIDCode = :V"), rfid))
            return c.refuse(-5);
        const QString mobile = trimmed(c, "mobile");
        if (!mobile.isEmpty() &&
            exists(db, QStringLiteral("SELECT 1 FROM Guys WHERE Mobile = :V"), mobile))
            return c.refuse(-15);
        const Currency opening = c.in(QStringLiteral("BYPrice")).toCurrency();
        if (!opening.isZero() &&
            Query::scalar(db, QStringLiteral("SELECT MAX(AccCode_Sarmayeh) FROM AutoHesab"))
                .toString()
                .trimmed()
                .isEmpty())
            return c.refuse(-2);

        const int kind =
            c.in(QStringLiteral("G_Kind")).isNull() ? 0 : c.in(QStringLiteral("G_Kind")).toInt();
        const QString heading = accountHeading(db, kind);
        if (heading.isEmpty())
            return c.refuse(-10);
        if (exists(db, QStringLiteral("SELECT 1 FROM Sanad WHERE Acc_Code = :V"), heading))
            return c.refuse(-8);
        const QString account = nextDetailAccount(db, heading);
        if (account.isEmpty())
            return c.refuse(-10);

        Query acc(db, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                     "Has_Child) VALUES (:A, :N, 4, 0)"));
        // The account's name is the person's, shortened to what the chart holds.
        acc.bind(QStringLiteral("A"), account).bind(QStringLiteral("N"), name.left(60)).exec();
        Query(db, QStringLiteral("UPDATE Accounting_Code SET Has_Child = 1 WHERE Acc_Code = :H"))
            .bind(QStringLiteral("H"), heading)
            .exec();

        QStringList columns{QStringLiteral("Guy_Code"),       QStringLiteral("G_Name"),
                            QStringLiteral("G_Kind"),         QStringLiteral("G_Credit"),
                            QStringLiteral("BYPrice"),        QStringLiteral("BYKind"),
                            QStringLiteral("G_Group"),        QStringLiteral("G_Region"),
                            QStringLiteral("Tax_GKind"),      QStringLiteral("Tax_Skind"),
                            QStringLiteral("Tax_OstanCode"),  QStringLiteral("Tax_CityCode"),
                            QStringLiteral("Tax_PreTelCode"), QStringLiteral("G_RFIDCode")};
        for (const auto& t : texts)
            columns << QString::fromLatin1(t.column);
        QStringList params;
        // The dialling prefix is never NULL: an empty one is an empty text.
        for (const QString& col : columns)
            params << (col == u"Tax_PreTelCode" ? QStringLiteral("COALESCE(:Tax_PreTelCode, '')")
                                                : QString(u':' + col));
        Query ins(db, QStringLiteral("INSERT INTO Guys (") + columns.join(u',') +
                          QStringLiteral(") VALUES (") + params.join(u',') + u')');
        ins.bind(QStringLiteral("Guy_Code"), code)
            .bind(QStringLiteral("G_Name"), name)
            .bind(QStringLiteral("G_Kind"), kind)
            .bind(QStringLiteral("G_Credit"),
                  c.in(QStringLiteral("G_Credit")).toCurrency().toString())
            .bind(QStringLiteral("BYPrice"), opening)
            .bind(QStringLiteral("BYKind"), c.in(QStringLiteral("BYKind")).toBool() ? 1 : 0)
            .bind(QStringLiteral("G_Group"), optionalInt(c, "G_Group"))
            .bind(QStringLiteral("G_Region"), optionalInt(c, "G_Region"))
            .bind(QStringLiteral("Tax_GKind"), c.in(QStringLiteral("Tax_GKind")).toInt())
            .bind(QStringLiteral("Tax_Skind"), optionalInt(c, "Tax_Skind"))
            .bind(QStringLiteral("Tax_OstanCode"), optionalInt(c, "Tax_OstanCode"))
            .bind(QStringLiteral("Tax_CityCode"), optionalInt(c, "Tax_CityCode"))
            .bind(QStringLiteral("Tax_PreTelCode"),
                  c.in(QStringLiteral("Tax_PreTelCode")).toString())
            .bind(QStringLiteral("G_RFIDCode"),
                  rfid.trimmed().isEmpty() ? Value::null(Value::Type::Text) : Value(rfid));
        for (const auto& t : texts)
            ins.bind(QString::fromLatin1(t.column), wholeColumn(c, t.param));
        ins.exec();
        Query(db, QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code, P_Code) VALUES (:G, :A, "
                                 ":P)"))
            .bind(QStringLiteral("G"), code)
            .bind(QStringLiteral("A"), account)
            .bind(QStringLiteral("P"), heading)
            .exec();
        // The balance goes into the opening voucher, the person's account against the capital.
        switch (tavrik::database::PostOpeningBalance(db, code, account, opening,
                                                     c.in(QStringLiteral("BYKind")).toBool())) {
        case tavrik::database::OpeningResult::Posted:
            break;
        case tavrik::database::OpeningResult::VoucherFixed:
            return c.refuse(-1);
        case tavrik::database::OpeningResult::NoCapitalAccount:
            return c.refuse(-2);
        }
        const QStringList groups =
            c.in(QStringLiteral("GG_MemList")).toString().split(u',', Qt::SkipEmptyParts);
        for (const QString& g : groups) {
            bool ok = false;
            const int id = g.trimmed().toInt(&ok);
            if (!ok)
                continue;
            Query(db, QStringLiteral("INSERT INTO Guy_Group_Member (GG_ID, Guy_Code) SELECT :I, "
                                     ":G WHERE NOT EXISTS (SELECT 1 FROM Guy_Group_Member WHERE "
                                     "GG_ID = :I AND Guy_Code = :G)"))
                .bind(QStringLiteral("I"), id)
                .bind(QStringLiteral("G"), code)
                .exec();
        }
        c.out(QStringLiteral("G_Code"), code);
        c.setReturn(1);
    });

// A phone-book entry; 1 made, -1 refused (no name and no number).
REGISTER_PROCEDURE(
    New_Tele,
    {{"Guys_Code", In, Text},
     {"Name", In, Text},
     {"BierthDate", In, DateTime},
     {"Tel_1", In, Text},
     {"Tel_2", In, Text},
     {"Fax", In, Text},
     {"Tel_Comany", In, Text},
     {"Home_Add", In, Text},
     {"Company_Add", In, Text},
     {"Mail", In, Text},
     {"Site", In, Text},
     {"Company", In, Text},
     {"Note", In, Text},
     {"Mobile", In, Text},
     {"Job_Title", In, Text},
     {"Tel_Home", In, Text},
     {"Title", In, Text}},
    [](ProcContext& c) {
        if (trimmed(c, "Name").isEmpty() && trimmed(c, "Mobile").isEmpty() &&
            trimmed(c, "Tel_1").isEmpty())
            return c.refuse(-1);
        Query q(c.connection(),
                QStringLiteral(
                    "INSERT INTO Telephone (Guys_Code, T_Name, BierthDate, Tel_1, Tel_2, Fax, "
                    "Work_Tel, Home_Address, Work_Address, EMail, Web, Work_Name, T_Note, Mobile, "
                    "Job_Title, Home_Tel, Title) VALUES (:G, :N, :B, :T1, :T2, :F, :WT, :HA, :WA, "
                    ":M, :S, :C, :No, :Mo, :J, :HT, :Ti)"));
        const tavrik::db::Field birth = c.in(QStringLiteral("BierthDate"));
        q.bind(QStringLiteral("G"), column(c, "Guys_Code", 20))
            .bind(QStringLiteral("N"), column(c, "Name", 150))
            .bind(QStringLiteral("B"),
                  birth.isNull() ? Value::null(Value::Type::DateTime) : Value(birth.toDateTime()))
            .bind(QStringLiteral("T1"), column(c, "Tel_1", 15))
            .bind(QStringLiteral("T2"), column(c, "Tel_2", 15))
            .bind(QStringLiteral("F"), column(c, "Fax", 15))
            .bind(QStringLiteral("WT"), column(c, "Tel_Comany", 15))
            .bind(QStringLiteral("HA"), column(c, "Home_Add", 220))
            .bind(QStringLiteral("WA"), column(c, "Company_Add", 220))
            .bind(QStringLiteral("M"), column(c, "Mail", 50))
            .bind(QStringLiteral("S"), column(c, "Site", 50))
            .bind(QStringLiteral("C"), column(c, "Company", 50))
            .bind(QStringLiteral("No"), column(c, "Note", 245))
            .bind(QStringLiteral("Mo"), column(c, "Mobile", 15))
            .bind(QStringLiteral("J"), column(c, "Job_Title", 50))
            .bind(QStringLiteral("HT"), column(c, "Tel_Home", 15))
            .bind(QStringLiteral("Ti"), column(c, "Title", 50))
            .exec();
        c.setReturn(1);
    });

// The debit and credit totals of a person's accounts; -1 for no such person.
REGISTER_PROCEDURE(
    usp_Guy_ReView, {{"Guy_Code", In, Text}, {"_SumBedeh", Out, Money}, {"_SumBestan", Out, Money}},
    [](ProcContext& c) {
        const QString code = c.in(QStringLiteral("Guy_Code")).toString();
        if (!exists(c.connection(), QStringLiteral("SELECT 1 FROM Guys WHERE Guy_Code = :V"), code))
            return c.refuse(-1);
        Query q(c.connection(), QStringLiteral("SELECT COALESCE(SUM(s.BEDEH), 0), "
                                               "COALESCE(SUM(s.BESTAN), 0) FROM Sanad s WHERE "
                                               "s.Acc_Code IN (SELECT a.Acc_Code FROM Guys_Acc a "
                                               "WHERE a.G_Code = :G)"));
        q.bind(QStringLiteral("G"), code).first();
        c.out(QStringLiteral("_SumBedeh"), q.at(0).toCurrency());
        c.out(QStringLiteral("_SumBestan"), q.at(1).toCurrency());
        c.setReturn(0);
    });

} // namespace

namespace tavrik::database {

QString NextDetailAccount(Connection& c, const QString& heading)
{
    return nextDetailAccount(c, heading);
}

} // namespace tavrik::database
