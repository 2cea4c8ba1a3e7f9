/*
 * Prepares a money receipt or payment in the working tables and answers the questions a window
 * asks while doing so. NewMoneyDocument gives the temporary id that the other document calls take;
 * cash and returned cheque lines then go in through one stored procedure, while corrections and
 * deletions go straight to a line by its row id. Header and lines are read back from the database
 * after a write, since no document is held in memory here. The receipt flag runs through nearly
 * all of it and decides on which side the party's account stands, so one document must be handled
 * with the same flag throughout. The rest works out balances, descriptions, proposed numbers and
 * codes, and the accounts cash can go to.
 */
#include "treasury/MoneyDocument.h"

#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/db/SqlFragment.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::Query;
using tavrik::db::StoredProc;
using tavrik::db::textOrNull;
using tavrik::db::Value;

namespace tavrik::treasury {

namespace {

// Reads one column of the first AutoCode row, trimmed, or an empty text when the table has no row.
// The column name goes in as an identifier macro because a bound value cannot stand for a column.
QString heading(Connection& c, const char* column)
{
    Query q(c, QStringLiteral("SELECT &C FROM AutoCode ORDER BY RowId"));
    q.macro(QStringLiteral("C"), db::SqlFragment::identifier(QString::fromLatin1(column)));
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

// An invalid date becomes a NULL that still carries the DateTime type; a valid one is stored as
// midnight of that day.
Value dateOrNull(const QDate& d)
{
    return d.isValid() ? Value(QDateTime(d, QTime(0, 0))) : Value::null(Value::Type::DateTime);
}

// N_TmpVajh_Record with the line's own values; the parameters not named stay NULL.
int addLine(Connection& c, qint64 id, LineKind kind,
            std::initializer_list<std::pair<const char*, Value>> values)
{
    StoredProc sp(c, QStringLiteral("N_TmpVajh_Record;1"));
    sp.param(QStringLiteral("V_Id")) = qlonglong(id);
    sp.param(QStringLiteral("V_kind")) = KindCode(kind);
    for (const auto& [name, v] : values)
        sp.param(QString::fromLatin1(name)) = v;
    sp.execProc();
    return sp.returnValue();
}

// Proposes a code by reading every code of the table and adding one to the largest number. Nothing
// is reserved, so two callers asking before either has saved get the same answer.
QString nextCode(Connection& c, const char* table, const char* column, int first)
{
    Query q(c, QStringLiteral("SELECT &C FROM &T"));
    q.macro(QStringLiteral("C"), db::SqlFragment::identifier(QString::fromLatin1(column)))
        .macro(QStringLiteral("T"), db::SqlFragment::identifier(QString::fromLatin1(table)))
        .exec();
    // Codes are text: the largest is taken as a number, codes that are not numbers left out.
    qint64 largest = 0;
    bool any = false;
    while (q.next()) {
        any = true;
        bool ok = false;
        const qint64 n = q.at(0).toString().trimmed().toLongLong(&ok);
        if (ok)
            largest = std::max(largest, n);
    }
    // The starting value is used only when no positive number was found; it is not a lower limit.
    // Codes "1000", "1003" and "A7" give 1004, a lone "5" gives 6, and an empty table or one with
    // only "A7" gives the starting value.
    return QString::number(any && largest > 0 ? largest + 1 : first);
}

} // namespace

// The code is the digit of the enum value, so Card (4) becomes "4". This holds for values 0 to 9
// only, and the '0' and '1' written into the SQL of the number checks below depend on Cash and
// Cheque keeping their values.
QString KindCode(LineKind k)
{
    return QString(QChar(u'0' + int(k)));
}

QString ChequeStatusName(int status)
{
    // The position in the array is the status itself, so entries must not be reordered. Statuses 4
    // and 9 share one text, which means a status cannot be found back from its name.
    static const char16_t* const names[] = {
        u"وصول نشده", u"در جريان وصول", u"برگشت شده", u"وصول شده", u"عودت شده",
        u"نقد شده",   u"واگذار شده",    u"پاس نشده",  u"پاس شده",  u"عودت شده",
    };
    return status >= 0 && status <= 9 ? QString::fromUtf16(names[status]) : QString();
}

namespace {

documents::DocumentKind moneyKind(bool receipt)
{
    // The plus sign turns each lambda into a plain function pointer, which gives both branches of
    // the choice the same type.
    documents::DocumentKind k;
    k.rights = receipt
        ? +[](const app::TAccess& a) -> const app::AccessToAmaliat& { return a.F_ResidVajh_D; }
    : +[](const app::TAccess& a) -> const app::AccessToAmaliat& { return a.F_ResidVajh_P; };
    // Receipts and payments share one series of numbers.
    k.numbersSql =
        QStringLiteral("SELECT DISTINCT Nu_Vajh FROM H_Vajh WHERE Nu_Vajh > 0 ORDER BY Nu_Vajh");
    // The placeholder is :T here, as in DropMoneyDocument, which deletes the same row.
    k.dropCopySql = QStringLiteral("DELETE FROM TmpHVajh WHERE Id_Vajh = :T");
    return k;
}

} // namespace

const documents::DocumentKind& MoneyDocument(bool receipt)
{
    // Both kinds are built once, on the first call, and live until the program ends, so callers
    // may keep the reference.
    static const documents::DocumentKind receipts = moneyKind(true), payments = moneyKind(false);
    return receipt ? receipts : payments;
}

qint64 NewMoneyDocument(Connection& c, bool receipt)
{
    StoredProc sp(c, receipt ? QStringLiteral("New_TmpH_Daryaft_Vajh;1")
                             : QStringLiteral("New_TmpH_Pardakhte_Vajh;1"));
    sp.execProc();
    return sp.returnValue();
}

// Gives nothing when no working header has this id, for instance after it was dropped. The amounts
// are read as the database stored them; nothing is summed here.
std::optional<MoneyHeader> ReadMoneyHeader(Connection& c, qint64 id)
{
    Query q(c, QStringLiteral("SELECT Type_Vajh, Acc_TarafHesab, Takhfif, Sum_Naghd, Sum_Cheqe, "
                              "Sum_Odat, Sum_Vosol, Sum_Credit, Items_Vajh, Tot_Vajh, Note_Vajh "
                              "FROM TmpHVajh WHERE Id_Vajh = :Id"));
    q.bind(QStringLiteral("Id"), qlonglong(id));
    if (!q.first())
        return std::nullopt;
    MoneyHeader h;
    h.id = id;
    // The columns are read by position, so a change in the SELECT list must be repeated in the
    // numbers below.
    h.payment = q.at(0).toInt() != 0;
    h.party = q.at(1).toString().trimmed();
    h.discount = q.at(2).toCurrency();
    h.cash = q.at(3).toCurrency();
    h.cheques = q.at(4).toCurrency();
    h.returned = q.at(5).toCurrency();
    h.assigned = q.at(6).toCurrency();
    h.cards = q.at(7).toCurrency();
    h.items = q.at(8).toInt();
    h.total = q.at(9).toCurrency();
    h.note = q.at(10).toString();
    return h;
}

QList<MoneyLine> ReadMoneyLines(Connection& c, qint64 id, LineKind kind, bool receipt)
{
    // Picks the account whose name is looked up. Card lines take Dt_Acc in both directions; other
    // lines take it on a receipt and Se_Acc on a payment, which is the side opposite the party in
    // AddCashLine.
    const bool dtSide = receipt || kind == LineKind::Card;
    // The left join keeps a line whose account is not in the chart; an inner join would make such
    // a line vanish from the window though it still counts in the document.
    Query q(c, QStringLiteral("SELECT d.V_SysNo, d.V_Price, d.V_Date, d.V_Desc, d.V_No, d.Se_Acc, "
                              "d.Dt_Acc, d.Ch_Jary, d.Ch_Place, d.Ch_UserCode, d.Ch_Sayad, "
                              "d.Ch_P_AccBank, d.Bank_Cost, d.AutoId_SelectedExistsCheqe, "
                              "a.Acc_Name FROM TmpDVajh d LEFT JOIN Accounting_Code a ON "
                              "a.Acc_Code = &Side WHERE d.V_Id = :Id AND d.V_kind = :K ORDER "
                              "BY d.V_SysNo"));
    q.macro(QStringLiteral("Side"),
            dtSide ? db::SqlFragment("d.Dt_Acc") : db::SqlFragment("d.Se_Acc"))
        .bind(QStringLiteral("Id"), qlonglong(id))
        .bind(QStringLiteral("K"), KindCode(kind))
        .exec();
    QList<MoneyLine> out;
    while (q.next()) {
        MoneyLine l;
        l.kind = kind;
        l.rowId = q.at(0).toInt64();
        l.price = q.at(1).toCurrency();
        l.date = q.at(2).toDate();
        // The solar text is worked out from the stored date on each read and stays empty for a
        // line without a date.
        l.shDate = l.date.isValid() ? DateTimeToSolarText(l.date) : QString();
        l.desc = q.at(3).toString();
        l.number = q.at(4).toString();
        l.seAcc = q.at(5).toString().trimmed();
        l.dtAcc = q.at(6).toString().trimmed();
        l.jary = q.at(7).toString();
        l.place = q.at(8).toString();
        l.userCode = q.at(9).toString();
        l.sayad = q.at(10).toString();
        l.bankAccount = q.at(11).toString().trimmed();
        l.bankCost = q.at(12).toCurrency();
        l.registerRow = q.at(13).toInt64();
        l.sideName = q.at(14).toString().trimmed();
        out << l;
    }
    return out;
}

// The statement writes the header only. Lines carry the party's account in their own Se_Acc or
// Dt_Acc from the moment they are added.
void SetParty(Connection& c, qint64 id, const QString& account)
{
    Query(c, QStringLiteral("UPDATE TmpHVajh SET Acc_TarafHesab = :A WHERE Id_Vajh = :Id"))
        .bind(QStringLiteral("A"), textOrNull(account))
        .bind(QStringLiteral("Id"), qlonglong(id))
        .exec();
}

// The discount stays apart from the total; MoneyHeader::net() subtracts it when the window needs
// the final amount.
void SetDiscount(Connection& c, qint64 id, Currency discount)
{
    Query(c, QStringLiteral("UPDATE TmpHVajh SET Takhfif = :T WHERE Id_Vajh = :Id"))
        .bind(QStringLiteral("T"), discount)
        .bind(QStringLiteral("Id"), qlonglong(id))
        .exec();
}

// An id without a header deletes nothing and raises no error of its own, so dropping twice does no
// harm.
void DropMoneyDocument(Connection& c, qint64 id)
{
    Query(c, QStringLiteral("DELETE FROM TmpHVajh WHERE Id_Vajh = :T"))
        .bind(QStringLiteral("T"), qlonglong(id))
        .exec();
}

// On a receipt the party goes to Se_Acc and the fund or bank to Dt_Acc; on a payment the two
// change places. The bank cost belongs to payments, so a receipt line is added with NULL there.
int AddCashLine(Connection& c, qint64 id, bool receipt, const QString& party, const CashLine& line)
{
    return addLine(
        c, id, LineKind::Cash,
        {{"V_Price", line.price},
         {"V_Desc", textOrNull(line.desc)},
         {"V_No", textOrNull(line.number)},
         {"V_Date", dateOrNull(line.date)},
         {"Se_Acc", receipt ? party : line.account},
         {"Dt_Acc", receipt ? line.account : party},
         {"Bank_Cost", receipt ? Value::null(Value::Type::Currency) : Value(line.bankCost)}});
}

int AddReturnedLine(Connection& c, qint64 id, bool receipt, const QString& party,
                    const RegisterCheque& row)
{
    // The first row of a chain is its own first and previous row.
    const qint64 first = (row.psAutoId != 0 || row.fsAutoId != 0) ? row.fsAutoId : row.autoId;
    // The line reverses the cheque's earlier movement: the register row's own account on the far
    // side is taken from the opposite column, Ch_SeAcc into Dt_Acc on a receipt and Ch_DtAcc into
    // Se_Acc on a payment. The previous row is the chosen one and the first row is that of its
    // chain: row 40 with no links gives 40 and 40, while row 57 with previous and first 40 gives
    // previous 57 and first 40. AutoId_SelectedExistsCheqe is what ReturnableCheques later uses to
    // leave this cheque out.
    return addLine(c, id, LineKind::Returned,
                   {{"V_No", textOrNull(row.number)},
                    {"Ch_Sayad", textOrNull(row.sayad)},
                    {"V_Price", row.price},
                    {"V_Date", dateOrNull(row.date)},
                    {"V_Desc", textOrNull(row.desc)},
                    {"Ch_Jary", textOrNull(row.jary)},
                    {"Ch_Place", textOrNull(row.place)},
                    {"Ch_UserCode", textOrNull(row.userCode)},
                    {"Ch_P_AccBank", textOrNull(row.bankAccount)},
                    {"AutoId_SelectedExistsCheqe", qlonglong(row.autoId)},
                    {"Se_Acc", receipt ? party : row.dtAcc},
                    {"Dt_Acc", receipt ? row.seAcc : party},
                    {"T_PS_AutoId", qlonglong(row.autoId)},
                    {"T_FS_AutoId", qlonglong(first)}});
}

QString PartyDetailAccount(Connection& c, PartyKind kind, const QString& code,
                           const QString& account, bool receipt)
{
    if (kind == PartyKind::Account)
        return account;
    // Without a party there is no second account, and ReturnableCheques answers an empty account
    // with an empty list.
    if (kind != PartyKind::Person && kind != PartyKind::Personnel)
        return {};
    const QString head = heading(c, receipt ? "Acc_Bedeh" : "Acc_Bestan");
    // A party may have several accounts under the heading; MIN settles on the lowest code so that
    // the answer is a single one. Only the accounts of persons are filtered by Active.
    Query q(c, kind == PartyKind::Person
                   ? QStringLiteral("SELECT MIN(Acc_Code) FROM Guys_Acc WHERE G_Code = :G AND "
                                    "P_Code = :P AND Active = 1")
                   : QStringLiteral("SELECT MIN(Acc_Code) FROM Personnel_Acc WHERE "
                                    "Personnel_Code = :G AND P_Code = :P"));
    q.bind(QStringLiteral("G"), code).bind(QStringLiteral("P"), head);
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

// Finds the cheques that AddReturnedLine can take, reading only register rows marked as the last
// status of their cheque. The exclusion covers the lines of this document alone, not those of
// others being prepared.
QList<RegisterCheque> ReturnableCheques(Connection& c, qint64 id, bool receipt,
                                        const QString& secondAccount)
{
    QList<RegisterCheque> out;
    if (secondAccount.isEmpty())
        return out;
    // The same party under the other heading: the account of the same detail code.
    Query q(c, QStringLiteral(
                   "SELECT Ch_AutoId, Ch_No, Ch_Date, Ch_ShDate, Ch_Price, Ch_Sayad, Ch_Desc, "
                   "Ch_SeAcc, Ch_DtAcc, Ch_UserCode, Ch_Jary, Ch_Place, Ch_P_AccBank, PS_AutoId, "
                   "FS_AutoId FROM Cheqe WHERE Ch_IsLastStatus = '1' AND Ch_Type = :T AND "
                   "Ch_Status = :S AND &Side = :A AND Ch_AutoId NOT IN (SELECT "
                   "AutoId_SelectedExistsCheqe FROM TmpDVajh WHERE V_Id = :Id AND "
                   "AutoId_SelectedExistsCheqe IS NOT NULL) ORDER BY Ch_AutoId"));
    // Type, status and account side belong together and must change together. A receipt looks for
    // type '1' in status 7 with the party in Ch_DtAcc; a payment looks for type '0' in status 0
    // with the party in Ch_SeAcc.
    q.macro(QStringLiteral("Side"),
            receipt ? db::SqlFragment("Ch_DtAcc") : db::SqlFragment("Ch_SeAcc"))
        .bind(QStringLiteral("T"), receipt ? QStringLiteral("1") : QStringLiteral("0"))
        .bind(QStringLiteral("S"), receipt ? 7 : 0)
        .bind(QStringLiteral("A"), secondAccount)
        .bind(QStringLiteral("Id"), qlonglong(id))
        .exec();
    while (q.next()) {
        RegisterCheque r;
        r.autoId = q.at(0).toInt64();
        r.number = q.at(1).toString();
        r.date = q.at(2).toDate();
        r.shDate = q.at(3).toString();
        r.price = q.at(4).toCurrency();
        r.sayad = q.at(5).toString();
        r.desc = q.at(6).toString();
        r.seAcc = q.at(7).toString().trimmed();
        r.dtAcc = q.at(8).toString().trimmed();
        r.userCode = q.at(9).toString();
        r.jary = q.at(10).toString();
        r.place = q.at(11).toString();
        r.bankAccount = q.at(12).toString().trimmed();
        r.psAutoId = q.at(13).toInt64();
        r.fsAutoId = q.at(14).toInt64();
        out << r;
    }
    return out;
}

// The accounts are not among the columns written, so line.account has no effect here and the line
// keeps the sides it was added with.
void UpdateCashLine(Connection& c, qint64 rowId, const CashLine& line)
{
    Query(c, QStringLiteral("UPDATE TmpDVajh SET V_Date = :D, V_Price = :P, V_No = :N, V_Desc = "
                            ":T, Bank_Cost = :B WHERE V_SysNo = :R"))
        .bind(QStringLiteral("D"), dateOrNull(line.date))
        .bind(QStringLiteral("P"), line.price)
        .bind(QStringLiteral("N"), textOrNull(line.number))
        .bind(QStringLiteral("T"), textOrNull(line.desc))
        .bind(QStringLiteral("B"), line.bankCost)
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
}

void UpdateChequeLine(Connection& c, qint64 rowId, bool receipt, const ChequeEdit& e)
{
    // The two directions identify the bank differently: a received cheque has the account number
    // and place as text, a paid one the bank account it is drawn on. The fields of the other
    // direction in the edit are ignored.
    Query q(c, receipt ? QStringLiteral("UPDATE TmpDVajh SET V_No = :N, V_Price = :P, V_Desc = "
                                        ":T, V_Date = :D, Ch_UserCode = :U, Ch_Sayad = :S, "
                                        "Ch_Jary = :J, Ch_Place = :L WHERE V_SysNo = :R")
                       : QStringLiteral("UPDATE TmpDVajh SET V_No = :N, V_Price = :P, V_Desc = "
                                        ":T, V_Date = :D, Ch_UserCode = :U, Ch_Sayad = :S, "
                                        "Ch_P_AccBank = :B WHERE V_SysNo = :R"));
    q.bind(QStringLiteral("N"), textOrNull(e.number))
        .bind(QStringLiteral("P"), e.price)
        .bind(QStringLiteral("T"), textOrNull(e.desc))
        .bind(QStringLiteral("D"), dateOrNull(e.date))
        .bind(QStringLiteral("U"), textOrNull(e.userCode))
        .bind(QStringLiteral("S"), textOrNull(e.sayad))
        .bind(QStringLiteral("R"), qlonglong(rowId));
    // Only the placeholders named in the chosen statement are bound.
    if (receipt)
        q.bind(QStringLiteral("J"), textOrNull(e.jary))
            .bind(QStringLiteral("L"), textOrNull(e.place));
    else
        q.bind(QStringLiteral("B"), textOrNull(e.bankAccount));
    q.exec();
}

void DeleteLine(Connection& c, qint64 rowId)
{
    Query(c, QStringLiteral("DELETE FROM TmpDVajh WHERE V_SysNo = :R"))
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
}

bool DepositNumberUsed(Connection& c, const QString& number, qint64 ownRow,
                       std::optional<int> ownNumber)
{
    // An empty number means no deposit slip, and any number of lines may go without one.
    if (number.isEmpty())
        return false;
    // Issued lines keep the number in Ch_No, working lines in V_No. When an issued document is
    // being corrected, its own stored lines would otherwise count as a clash: with ownNumber 31 a
    // match on document 31 is passed over and one on document 30 counts. Without ownNumber, -1
    // makes the first half of the condition true and every document counts.
    Query issued(c, QStringLiteral("SELECT COUNT(*) FROM D_Vajh d JOIN H_Vajh h ON h.Id_Vajh = "
                                   "d.Id_Vajh WHERE d.V_kind = '0' AND d.Ch_No = :N AND "
                                   "(:Own < 0 OR h.Nu_Vajh <> :Own)"));
    issued.bind(QStringLiteral("N"), number).bind(QStringLiteral("Own"), ownNumber.value_or(-1));
    if (issued.first() && issued.at(0).toInt() > 0)
        return true;
    // There is no condition on V_Id, so lines of all documents being prepared are searched. The
    // row being edited is left out by its id; the default 0 is meant for a line not yet added.
    Query working(c, QStringLiteral("SELECT COUNT(*) FROM TmpDVajh WHERE V_kind = '0' AND V_No = "
                                    ":N AND V_SysNo <> :R"));
    working.bind(QStringLiteral("N"), number).bind(QStringLiteral("R"), qlonglong(ownRow));
    return working.first() && working.at(0).toInt() > 0;
}

// The number counts as used only together with its bank account, so two accounts may each have a
// cheque with the same number.
bool PaidChequeNumberUsed(Connection& c, qint64 id, const QString& number,
                          const QString& bankAccount, qint64 ownRow)
{
    Query reg(c, QStringLiteral("SELECT COUNT(*) FROM Cheqe WHERE Ch_Status = 7 AND Ch_Type = "
                                "'1' AND Ch_No = :N AND Ch_P_AccBank = :B"));
    reg.bind(QStringLiteral("N"), number).bind(QStringLiteral("B"), bankAccount);
    if (reg.first() && reg.at(0).toInt() > 0)
        return true;
    // Unlike the deposit check, this one looks only at the lines of the given document, leaving
    // out the line being edited.
    Query doc(c, QStringLiteral("SELECT COUNT(*) FROM TmpDVajh WHERE V_Id = :Id AND V_kind = '1' "
                                "AND V_No = :N AND Ch_P_AccBank = :B AND V_SysNo <> :R"));
    doc.bind(QStringLiteral("Id"), qlonglong(id))
        .bind(QStringLiteral("N"), number)
        .bind(QStringLiteral("B"), bankAccount)
        .bind(QStringLiteral("R"), qlonglong(ownRow));
    return doc.first() && doc.at(0).toInt() > 0;
}

// The amount is never negative; the side tells the direction. Debit 500 and credit 800 give 300
// creditor.
Balance BalanceOf(Currency debit, Currency credit)
{
    if (debit < credit)
        return {credit - debit, MoneyTexts::Creditor};
    if (debit > credit)
        return {debit - credit, MoneyTexts::Debtor};
    return {Currency(), QString()};
}

Balance FinalBalance(bool receipt, const Balance& before, Currency total)
{
    // A receipt moves the party toward creditor, a payment toward debtor.
    const QString& toward = receipt ? MoneyTexts::Creditor : MoneyTexts::Debtor;
    const QString& against = receipt ? MoneyTexts::Debtor : MoneyTexts::Creditor;
    // The document pushes the balance further the way it already leans, so the amounts add up:
    // creditor 200 and a receipt of 300 give creditor 500.
    if (before.side == toward)
        return {before.amount + total, toward};
    // The balance leans the other way or is even, so the total eats into it and may carry it
    // across. Debtor 500 with a receipt of 200 leaves debtor 300, while a receipt of 800 gives
    // -300, returned below as creditor 300. An even balance starts from zero and ends on the
    // document's side. Rounding to whole units makes a remainder such as 0.4 count as even.
    const Currency rest = (before.amount - total).rounded(0, Rounding::HalfAwayFromZero);
    if (rest > Currency())
        return {rest, against};
    if (rest.isZero())
        return {Currency(), QString()};
    return {-rest, toward};
}

// With a party the text opens with the party and closes with the account; without one the closing
// part must name the direction itself, so it has its own wording. The deposit number and the date
// stand between the two.
QString CashDescription(bool receipt, const QString& party, const QString& account,
                        const QString& number, const QString& shDate)
{
    QString lead, tail;
    if (receipt) {
        lead = party.isEmpty() ? QString() : QStringLiteral("دريافت از ") + party;
        tail = party.isEmpty() ? QStringLiteral("دريافت به ") + account
                               : QStringLiteral(" به ") + account;
    } else {
        lead = party.isEmpty() ? QString() : QStringLiteral("پرداخت به ") + party;
        tail = party.isEmpty() ? QStringLiteral("پرداخت از ") + account
                               : QStringLiteral(" از ") + account;
    }
    if (!number.isEmpty())
        return lead + QStringLiteral(" طي فيش {") + number + QStringLiteral("} در تاريخ (") +
               shDate + u')' + tail;
    return lead + u' ' + QStringLiteral("در تاريخ (") + shDate + u')' + tail;
}

int ProposedMoneyNumber(Connection& c)
{
    const int n =
        Query::scalar(c, QStringLiteral("SELECT COALESCE(MAX(Nu_Vajh), 0) + 1 FROM H_Vajh"))
            .toInt();
    // The largest number plus one: 41 gives 42 and an empty table gives 1. The lower limit matters
    // when only negative numbers are stored, where -5 would otherwise propose -4. The number is
    // not reserved by reading it.
    return n < 1 ? 1 : n;
}

QList<CashAccount> CashAccounts(Connection& c, bool bank, const QString& visible)
{
    const QString head = heading(c, bank ? "Acc_Bank_Jary" : "Acc_Sandogh");
    QList<CashAccount> out;
    // An empty heading is a prefix of every code, so going on would offer every final account that
    // belongs to a bank or fund.
    if (head.isEmpty())
        return out;
    // A blank visibility list means no restriction, the same as "ALL".
    const bool all = visible.trimmed().isEmpty() || visible.trimmed() == QLatin1String("ALL");
    Query q(c, bank ? QStringLiteral("SELECT a.Acc_Code, a.Acc_Name, b.B_Code FROM "
                                     "Accounting_Code a JOIN Bank b ON b.B_Acc_Code = a.Acc_Code "
                                     "WHERE &Under AND b.B_Active = 1 ORDER BY a.Acc_Code")
                    : QStringLiteral("SELECT a.Acc_Code, a.Acc_Name, s.S_Code FROM "
                                     "Accounting_Code a JOIN Sandogh s ON s.S_Acc_Code = "
                                     "a.Acc_Code WHERE &Under ORDER BY a.Acc_Code"));
    // A final account under the heading (the parent column may be unset on older charts).
    q.macro(QStringLiteral("Under"),
            db::SqlFragment("SUBSTR(a.Acc_Code, 1, LENGTH(:H)) = :H AND a.Acc_Code <> :H AND "
                            "a.Has_Child = 0 AND a.Acc_Level >= 3"))
        .bind(QStringLiteral("H"), head)
        .exec();
    // The list holds bank or fund codes, not account codes, which is why the third column is
    // selected although it is not returned. Its parts are compared as they stand, so codes must be
    // separated by commas alone.
    const QStringList codes = visible.split(u',', Qt::SkipEmptyParts);
    while (q.next()) {
        if (!all && !codes.contains(q.at(2).toString().trimmed()))
            continue;
        out << CashAccount{q.at(0).toString().trimmed(), q.at(1).toString().trimmed()};
    }
    return out;
}

// Inactive banks count too, unlike in CashAccounts, so an account already in use is still
// recognised after its bank is switched off.
bool IsBankAccount(Connection& c, const QString& account)
{
    return Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM Bank WHERE B_Acc_Code = :A"),
                         {{QStringLiteral("A"), Value(account)}})
               .toInt() > 0;
}

// Bank and fund codes are counted in their own tables; with 1000 as the only bank code the answer
// is 1001, whatever codes the funds have.
QString NextBankCode(Connection& c)
{
    return nextCode(c, "Bank", "B_Code", 1000);
}

QString NextFundCode(Connection& c)
{
    return nextCode(c, "Sandogh", "S_Code", 2000);
}

} // namespace tavrik::treasury
