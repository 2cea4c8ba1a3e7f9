#pragma once

// The database routines the branch's senders read, one C++ routine for both engines (like the
// statement's and the kardex's): the cash desks and cashiers that sold (`Pos_FO`) or took
// returns (`Pos_BFO`) in a shift, and the latest balances of the branch's accounts
// (`CalcBrAccMandeh`). Every value is bound.

#include "common/Money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavrik::db {
class Connection;
}

namespace tavrik::exchange::branch {

struct CashDeskPair
{
    QString Cash_Code, Cashier_Code;
    bool operator==(const CashDeskPair&) const = default;
};

// The (cash desk, cashier) pairs of the counter invoices (returns) of shift `shiftId`, each
// once, ordered.
QList<CashDeskPair> Pos_FO(db::Connection& c, int shiftId);
QList<CashDeskPair> Pos_BFO(db::Connection& c, int shiftId);

struct AccountBalance
{
    QString obj_Kind, Obj_Acc, Obj_Name;
    Currency ObjMBandeh; // debit less credit
};

// Kind "A": every postable account (level 3 or deeper, no children) with articles up to and
// including `date`, with its balance, in code order. `withClosing` 0 leaves the closing voucher
// out (the year's vouchers numbered -2); any other kind answers no rows.
QList<AccountBalance> CalcBrAccMandeh(db::Connection& c, const QString& kind, const QDate& date,
                                      int withClosing);

} // namespace tavrik::exchange::branch
