#pragma once

// The money receipt or payment being prepared: a header of TmpHVajh under its temporary id,
// its lines in TmpDVajh and its invoice links in TmpFo_Vajh. The database keeps the header's
// sums, line count and total for every write (triggers on both engines and in the station's
// local store); the functions here only write lines and the party and discount, and read the
// header back. Every value is bound. The windows of treasury/ui build on these.

#include "common/Money.h"
#include "documents/DocumentStore.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tavrik::treasury {

// V_kind of a line.
enum class LineKind
{
    Cash = 0,
    Cheque = 1,
    Returned = 2,
    Assigned = 3,
    Card = 4,
};
QString KindCode(LineKind k);

// The name shown for a register status (Ch_Status 0 to 9); empty for another value.
QString ChequeStatusName(int status);

// The receipt and payment documents as the shared document mechanism sees them: the rights of
// each direction, the stored numbers of H_Vajh and the working header deleted when the window
// drops it.
const documents::DocumentKind& MoneyDocument(bool receipt);

struct MoneyHeader
{
    qint64 id = 0;
    bool payment = false;
    QString party;
    Currency discount, cash, cheques, returned, assigned, cards, total;
    int items = 0;
    QString note;
    // What the window shows as received or paid: the total less the discount.
    Currency net() const { return total - discount; }
    // The lines a close would lose: every kind counts, the card lines too.
    bool hasLines() const { return items > 0; }
};

struct MoneyLine
{
    qint64 rowId = 0; // V_SysNo
    LineKind kind = LineKind::Cash;
    Currency price, bankCost;
    QDate date;
    QString shDate, desc, number, seAcc, dtAcc, jary, place, userCode, sayad, bankAccount;
    QString sideName; // the fund, bank or documents account of the line
    qint64 registerRow = 0;
};

// A new empty header of the direction: its temporary id (New_TmpH_Daryaft_Vajh or
// New_TmpH_Pardakhte_Vajh).
qint64 NewMoneyDocument(db::Connection& c, bool receipt);
std::optional<MoneyHeader> ReadMoneyHeader(db::Connection& c, qint64 id);
// The lines of one kind in the order they were added, with the name of the line's own account
// (Dt_Acc on a receipt and on card lines, Se_Acc on a payment).
QList<MoneyLine> ReadMoneyLines(db::Connection& c, qint64 id, LineKind kind, bool receipt);
void SetParty(db::Connection& c, qint64 id, const QString& account);
void SetDiscount(db::Connection& c, qint64 id, Currency discount);
// Deletes the header; its lines and invoice links go with it.
void DropMoneyDocument(db::Connection& c, qint64 id);

// A cash line as its dialog hands it to the window.
struct CashLine
{
    QString account; // the fund or bank account
    QDate date;
    Currency price, bankCost;
    QString number, desc;
};
// Adds the line through N_TmpVajh_Record with the party on the other side: its answer (1
// added, -1 refused).
int AddCashLine(db::Connection& c, qint64 id, bool receipt, const QString& party,
                const CashLine& line);

// A returned cheque line made from a register row.
struct RegisterCheque
{
    qint64 autoId = 0, psAutoId = 0, fsAutoId = 0;
    QString number, sayad, desc, seAcc, dtAcc, userCode, jary, place, bankAccount, shDate;
    Currency price;
    QDate date;
};
int AddReturnedLine(db::Connection& c, qint64 id, bool receipt, const QString& party,
                    const RegisterCheque& row);
// The party's second account: for a plain account itself; for a person or personnel member
// their account under the debtors heading on a receipt, the creditors heading on a payment.
enum class PartyKind
{
    None,
    Person,
    Account,
    Personnel,
};
QString PartyDetailAccount(db::Connection& c, PartyKind kind, const QString& code,
                           const QString& account, bool receipt);
// The register cheques that may come back (receipt: paid and not cleared) or go back
// (payment: received and not collected) for the party's second account, without those a line
// of the document already moves.
QList<RegisterCheque> ReturnableCheques(db::Connection& c, qint64 id, bool receipt,
                                        const QString& secondAccount);

// The corrections of a line, by its V_SysNo.
void UpdateCashLine(db::Connection& c, qint64 rowId, const CashLine& line);
struct ChequeEdit
{
    QString number, sayad, userCode, desc, jary, place, bankAccount;
    Currency price;
    QDate date;
};
void UpdateChequeLine(db::Connection& c, qint64 rowId, bool receipt, const ChequeEdit& e);
void DeleteLine(db::Connection& c, qint64 rowId);

// A deposit number already on an issued cash line (of a document other than `ownNumber` when
// it is set) or on a cash line of any document being prepared other than `ownRow`.
bool DepositNumberUsed(db::Connection& c, const QString& number, qint64 ownRow = 0,
                       std::optional<int> ownNumber = {});
// A paid cheque number of a bank account on the register (paid, not cleared) or on another
// line of the document.
bool PaidChequeNumberUsed(db::Connection& c, qint64 id, const QString& number,
                          const QString& bankAccount, qint64 ownRow = 0);

// The party's balance from its debit and credit: "بد" debtor, "بس" creditor, empty when even.
struct Balance
{
    Currency amount;
    QString side;
};
Balance BalanceOf(Currency debit, Currency credit);
// The balance after this document (receipt or payment of `total`).
Balance FinalBalance(bool receipt, const Balance& before, Currency total);

// The description a cash line gets from its party, account, deposit number and date.
QString CashDescription(bool receipt, const QString& party, const QString& account,
                        const QString& number, const QString& shDate);

// The number the next document will be issued under.
int ProposedMoneyNumber(db::Connection& c);

// The funds (or banks, active only) whose accounts are final accounts under the heading of
// AutoCode, as code and name, for the user's visibility list ("ALL" or codes).
struct CashAccount
{
    QString code, name;
};
QList<CashAccount> CashAccounts(db::Connection& c, bool bank, const QString& visible = {});
// Whether the account is a bank's.
bool IsBankAccount(db::Connection& c, const QString& account);
// The code proposed for a new bank (largest + 1, 1000 for the first) or fund (2000).
QString NextBankCode(db::Connection& c);
QString NextFundCode(db::Connection& c);

namespace MoneyTexts {
inline const QString CashLineFailed = QStringLiteral("خطا در ثبت وجه نقد");
inline const QString ReturnedLineFailed = QStringLiteral("خطا در ثبت چک عودتي");
inline const QString DatabaseInsert = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString Debtor = QStringLiteral("بد");
inline const QString Creditor = QStringLiteral("بس");
} // namespace MoneyTexts

} // namespace tavrik::treasury
