// The procedures of the money documents being prepared: a new receipt, payment or counter
// payment header, one line, and a new bank or fund with its account. They run on the
// company-year database and, the counter's, on the station's local store, which holds the same
// payment tables.
#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "database/procedures/persons_procs.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <limits>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::db::Field;
using tavrik::db::integerOrNull;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::textOrNull;
using tavrik::db::Value;

namespace {

// A new header of `type` (0 receipt, 1 payment); its id is the answer. An id past what the
// callers read as RETURN_VALUE is refused rather than handed back cut.
void newHeader(ProcContext& c, int type, bool counter)
{
    Query q(c.connection(),
            QStringLiteral("INSERT INTO TmpHVajh (Type_Vajh, TmpHFoID, Ch_Code, Chr_Code, "
                           "Tarikh_Vajh) VALUES (:Type, :F, :Ch, :Chr, :Now) RETURNING Id_Vajh"));
    q.bind(QStringLiteral("Type"), type)
        .bind(QStringLiteral("F"),
              counter ? integerOrNull(c.in("TmpHFoID")) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("Ch"),
              counter ? textOrNull(c.in("Ch_Code")) : Value::null(Value::Type::Text))
        .bind(QStringLiteral("Chr"),
              counter ? textOrNull(c.in("Chr_Code")) : Value::null(Value::Type::Text))
        .bind(QStringLiteral("Now"), Clock::now());
    const qint64 id = q.first() ? q.at(0).toInt64() : -1;
    q.close();
    if (id <= 0 || id > std::numeric_limits<int>::max())
        c.refuse(-1);
    else
        c.setReturn(int(id));
}

} // namespace

REGISTER_PROCEDURE(New_TmpH_Daryaft_Vajh, {}, [](ProcContext& c) { newHeader(c, 0, false); });
REGISTER_PROCEDURE(New_TmpH_Pardakhte_Vajh, {}, [](ProcContext& c) { newHeader(c, 1, false); });

// A temporary receipt header for the payments of a counter invoice.
REGISTER_PROCEDURE(New_TmpH_Daryaft_VajhPOS,
                   {{"TmpHFoID", In, Int64}, {"Ch_Code", In, Text}, {"Chr_Code", In, Text}},
                   [](ProcContext& c) { newHeader(c, 0, true); });

// One line of a temporary receipt or payment: kind "0" money, "1" term cheque, "2" returned
// cheque, "3" assigned cheque, "4" card deduction. The receipt window gives every parameter;
// the sale counter gives the thirteen of its lines (and a terminal's two numbers), the others
// staying NULL. A header that does not exist, another kind or a missing amount is refused
// with -1; the database keeps the header's sums.
REGISTER_PROCEDURE(
    N_TmpVajh_Record, {{"V_Id", In, Int64},        {"V_kind", In, Text},
                       {"V_No", In, Text},         {"V_Price", In, Money},
                       {"V_Date", In, DateTime},   {"V_Desc", In, Text},
                       {"Ch_UserCode", In, Text},  {"Ch_Jary", In, Text},
                       {"Ch_Place", In, Text},     {"Ch_City", In, Text},
                       {"Ch_BrName", In, Text},    {"Ch_BrCode", In, Text},
                       {"Ch_Sayad", In, Text},     {"Ch_P_AccBank", In, Text},
                       {"Se_Acc", In, Text},       {"Dt_Acc", In, Text},
                       {"Bank_Cost", In, Money},   {"AutoId_SelectedExistsCheqe", In, Int64},
                       {"T_PS_AutoId", In, Int64}, {"T_FS_AutoId", In, Int64},
                       {"V_TraceNo", In, Text},    {"V_RefNo", In, Text}},
    [](ProcContext& c) {
        const qint64 header = c.in("V_Id").toInt64();
        const QString kind = c.in("V_kind").toString().trimmed();
        const bool kindOk = kind.size() == 1 && kind[0] >= u'0' && kind[0] <= u'4';
        if (!kindOk || c.in("V_Price").isNull() ||
            Query::scalar(c.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM TmpHVajh WHERE Id_Vajh = :Id"),
                          {{QStringLiteral("Id"), Value(qlonglong(header))}})
                    .toInt() == 0) {
            c.refuse(-1);
            return;
        }
        const Field date = c.in("V_Date");
        // A card terminal's numbers are written only when it gave them: the scratch database
        // of an older installation lacks their columns, and needs them only for such lines.
        const Value trace = textOrNull(c.in("V_TraceNo")), ref = textOrNull(c.in("V_RefNo"));
        const bool terminal = !trace.isNull() || !ref.isNull();
        Query q(c.connection(),
                QStringLiteral(
                    "INSERT INTO TmpDVajh (V_Id, V_kind, V_No, V_Price, V_Date, V_Desc, "
                    "Ch_UserCode, Ch_Jary, Ch_Place, Ch_City, Ch_BrName, Ch_BrCode, Ch_Sayad, "
                    "Ch_P_AccBank, Se_Acc, Dt_Acc, Bank_Cost, AutoId_SelectedExistsCheqe, "
                    "T_PS_AutoId, T_FS_AutoId%1) VALUES (:Id, :Kind, :No, :Price, :Date, :Desc, "
                    ":UC, :Jary, :Place, :City, :BrName, :BrCode, :Sayad, :PAcc, :Se, :Dt, "
                    ":Cost, :Ex, :PS, :FS%2)")
                    .arg(terminal ? QStringLiteral(", V_TraceNo, V_RefNo") : QString(),
                         terminal ? QStringLiteral(", :Tr, :Rf") : QString()));
        q.bind(QStringLiteral("Id"), qlonglong(header))
            .bind(QStringLiteral("Kind"), kind)
            .bind(QStringLiteral("No"), textOrNull(c.in("V_No")))
            .bind(QStringLiteral("Price"), c.in("V_Price").toCurrency())
            .bind(QStringLiteral("Desc"), textOrNull(c.in("V_Desc")))
            .bind(QStringLiteral("UC"), textOrNull(c.in("Ch_UserCode")))
            .bind(QStringLiteral("Jary"), textOrNull(c.in("Ch_Jary")))
            .bind(QStringLiteral("Place"), textOrNull(c.in("Ch_Place")))
            .bind(QStringLiteral("City"), textOrNull(c.in("Ch_City")))
            .bind(QStringLiteral("BrName"), textOrNull(c.in("Ch_BrName")))
            .bind(QStringLiteral("BrCode"), textOrNull(c.in("Ch_BrCode")))
            .bind(QStringLiteral("Sayad"), textOrNull(c.in("Ch_Sayad")))
            .bind(QStringLiteral("PAcc"), textOrNull(c.in("Ch_P_AccBank")))
            .bind(QStringLiteral("Se"), textOrNull(c.in("Se_Acc")))
            .bind(QStringLiteral("Dt"), textOrNull(c.in("Dt_Acc")))
            .bind(QStringLiteral("Cost"), c.in("Bank_Cost").toCurrency())
            .bind(QStringLiteral("Ex"), integerOrNull(c.in("AutoId_SelectedExistsCheqe")))
            .bind(QStringLiteral("PS"), integerOrNull(c.in("T_PS_AutoId")))
            .bind(QStringLiteral("FS"), integerOrNull(c.in("T_FS_AutoId")));
        if (date.isNull())
            q.bindNull(QStringLiteral("Date"), Value::Type::DateTime);
        else
            q.bind(QStringLiteral("Date"), date.toDateTime());
        if (terminal)
            q.bind(QStringLiteral("Tr"), trace).bind(QStringLiteral("Rf"), ref);
        q.exec();
        c.setReturn(1);
    });
namespace {

// A new bank or fund: its detail account under the heading of AutoCode, its row, and its
// opening balance in the year's opening voucher against the opening capital. Answers as
// New_Bank and New_Sandogh document: -1 the opening voucher is fixed, -2 no opening-capital
// account, -3 the code is in use, -4 the name (a bank's name, branch and account number) is,
// -5 the heading is not set, -8 the heading carries postings, -10 no account could be made.
struct CashPlace
{
    bool bank = false;
    QString code, name, branch, accountNumber, note, tel, fax, address;
    Currency opening;
};

void newCashPlace(ProcContext& c, const CashPlace& p)
{
    auto& db = c.connection();
    auto count = [&](const QString& sql, std::initializer_list<std::pair<QString, Value>> b) {
        return Query::scalar(db, sql, b).toInt();
    };
    if (!p.opening.isZero() &&
        Query::scalar(db, QStringLiteral("SELECT MAX(AccCode_Sarmayeh) FROM AutoHesab"))
            .toString()
            .trimmed()
            .isEmpty())
        return c.refuse(-2);
    if (p.code.isEmpty() || p.name.isEmpty())
        return c.refuse(-10);
    if (count(p.bank ? QStringLiteral("SELECT COUNT(*) FROM Bank WHERE B_Code = :C")
                     : QStringLiteral("SELECT COUNT(*) FROM Sandogh WHERE S_Code = :C"),
              {{QStringLiteral("C"), Value(p.code)}}) > 0)
        return c.refuse(-3);
    if (p.bank ? count(QStringLiteral("SELECT COUNT(*) FROM Bank WHERE B_Name = :N AND "
                                      "COALESCE(B_Shobe, '') = :S AND COALESCE(B_Jary, '') = :J"),
                       {{QStringLiteral("N"), Value(p.name)},
                        {QStringLiteral("S"), Value(p.branch)},
                        {QStringLiteral("J"), Value(p.accountNumber)}}) > 0
               : count(QStringLiteral("SELECT COUNT(*) FROM Sandogh WHERE S_Name = :N"),
                       {{QStringLiteral("N"), Value(p.name)}}) > 0)
        return c.refuse(-4);
    Query h(db, p.bank ? QStringLiteral("SELECT Acc_Bank_Jary FROM AutoCode ORDER BY RowId")
                       : QStringLiteral("SELECT Acc_Sandogh FROM AutoCode ORDER BY RowId"));
    const QString heading = h.first() ? h.at(0).toString().trimmed() : QString();
    h.close();
    if (heading.isEmpty() ||
        count(QStringLiteral("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code = :H"),
              {{QStringLiteral("H"), Value(heading)}}) == 0)
        return c.refuse(-5);
    if (count(QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = :H"),
              {{QStringLiteral("H"), Value(heading)}}) > 0)
        return c.refuse(p.bank ? -8 : -10);
    const QString account = tavrik::database::NextDetailAccount(db, heading);
    if (account.isEmpty())
        return c.refuse(-10);
    const QString accountName =
        p.bank ? QString(p.name + u' ' + p.branch + u' ' + p.accountNumber).simplified() : p.name;
    Query(db, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                             "Has_Child, P_Code) VALUES (:A, :N, 4, 0, :H)"))
        .bind(QStringLiteral("A"), account)
        .bind(QStringLiteral("N"), accountName.left(60))
        .bind(QStringLiteral("H"), heading)
        .exec();
    Query(db, QStringLiteral("UPDATE Accounting_Code SET Has_Child = 1 WHERE Acc_Code = :H"))
        .bind(QStringLiteral("H"), heading)
        .exec();
    if (p.bank) {
        Query(db, QStringLiteral("INSERT INTO Bank (B_Code, B_Name, B_Shobe, B_Jary, B_Note, "
                                 "B_Tel, B_Fax, B_Add, B_ByMojody, B_Acc_Code, B_Active) VALUES "
                                 "(:C, :N, :S, :J, :Note, :Tel, :Fax, :Add, :M, :A, 1)"))
            .bind(QStringLiteral("C"), p.code)
            .bind(QStringLiteral("N"), p.name)
            .bind(QStringLiteral("S"), textOrNull(p.branch))
            .bind(QStringLiteral("J"), textOrNull(p.accountNumber))
            .bind(QStringLiteral("Note"), textOrNull(p.note))
            .bind(QStringLiteral("Tel"), textOrNull(p.tel))
            .bind(QStringLiteral("Fax"), textOrNull(p.fax))
            .bind(QStringLiteral("Add"), textOrNull(p.address))
            .bind(QStringLiteral("M"), p.opening)
            .bind(QStringLiteral("A"), account)
            .exec();
    } else {
        Query(db, QStringLiteral("INSERT INTO Sandogh (S_Code, S_Name, S_Note, S_ByMojody, "
                                 "S_Acc_Code) VALUES (:C, :N, :Note, :M, :A)"))
            .bind(QStringLiteral("C"), p.code)
            .bind(QStringLiteral("N"), p.name)
            .bind(QStringLiteral("Note"), textOrNull(p.note))
            .bind(QStringLiteral("M"), p.opening)
            .bind(QStringLiteral("A"), account)
            .exec();
    }
    // The opening balance is money held: a debit of the new account. Its voucher link is
    // keyed by the place's code, marked so that it never meets a person's code.
    using tavrik::database::OpeningResult;
    switch (tavrik::database::PostOpeningBalance(db, (p.bank ? u'B' : u'S') + p.code, account,
                                                 p.opening, false)) {
    case OpeningResult::VoucherFixed:
        return c.refuse(-1);
    case OpeningResult::NoCapitalAccount:
        return c.refuse(-2);
    case OpeningResult::Posted:
        break;
    }
    c.setReturn(1);
}

QString trimmedIn(ProcContext& c, const char* name)
{
    return c.in(name).toString().trimmed();
}

} // namespace

REGISTER_PROCEDURE(New_Bank,
                   {{"B_CODE", In, Text},
                    {"B_NAME", In, Text},
                    {"B_SHOBE", In, Text},
                    {"B_JARY", In, Text},
                    {"B_NOTE", In, Text},
                    {"B_TEL", In, Text},
                    {"B_FAX", In, Text},
                    {"B_ADD", In, Text},
                    {"B_BYMOJODY", In, Money},
                    {"B_L_BALANCE", In, Money}},
                   [](ProcContext& c) {
                       CashPlace p;
                       p.bank = true;
                       p.code = trimmedIn(c, "B_CODE");
                       p.name = trimmedIn(c, "B_NAME");
                       p.branch = trimmedIn(c, "B_SHOBE");
                       p.accountNumber = trimmedIn(c, "B_JARY");
                       p.note = trimmedIn(c, "B_NOTE");
                       p.tel = trimmedIn(c, "B_TEL");
                       p.fax = trimmedIn(c, "B_FAX");
                       p.address = trimmedIn(c, "B_ADD");
                       p.opening = c.in("B_BYMOJODY").toCurrency();
                       newCashPlace(c, p);
                   });

REGISTER_PROCEDURE(New_Sandogh,
                   {{"S_CODE", In, Text},
                    {"S_NAME", In, Text},
                    {"S_NOTE", In, Text},
                    {"S_BYMOJODY", In, Money},
                    {"S_L_BALANCE", In, Money}},
                   [](ProcContext& c) {
                       CashPlace p;
                       p.code = trimmedIn(c, "S_CODE");
                       p.name = trimmedIn(c, "S_NAME");
                       p.note = trimmedIn(c, "S_NOTE");
                       p.opening = c.in("S_BYMOJODY").toCurrency();
                       newCashPlace(c, p);
                   });
