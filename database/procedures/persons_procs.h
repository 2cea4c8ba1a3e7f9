#pragma once

// What the persons procedures share with their callers in C++.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::database {

// The next free person code (digits, at most five); empty when none is left.
QString NextGuyCode(db::Connection& c);

// The next free detail account under an account heading (four digits after it); empty when
// all are taken. A new person, bank or fund takes its account so.
QString NextDetailAccount(db::Connection& c, const QString& heading);

// The person's account code, the lowest of its accounts (under `heading` when one is given);
// empty when it has none. The SQL function Guy_AccCode(code, heading) answers the same, NULL
// for none.
QString GuyAccountCode(db::Connection& c, const QString& guyCode, const QString& heading = {});

// A person's opening balance lives in the year's opening voucher (the HeadS row whose M_Num is
// Options.FirstSanadNum): two articles, the person's account and the company's opening capital
// (AutoHesab.AccCode_Sarmayeh), both carrying the id of the person's LinkNewItem row.
enum class OpeningResult
{
    Posted,
    VoucherFixed,    // the opening voucher is registered and cannot take the articles
    NoCapitalAccount // the opening-capital account is not defined
};
// Posts the person's balance (nothing for a zero amount). Runs inside the caller's
// transaction; the opening voucher is made when the year has none yet.
OpeningResult PostOpeningBalance(db::Connection& c, const QString& guyCode, const QString& account,
                                 Currency amount, bool creditor);
// Removes the person's opening articles and link. False when they lie in a fixed voucher.
bool RemoveOpeningBalance(db::Connection& c, const QString& guyCode);
// Whether the person's opening balance lies in a registered (fixed) voucher.
bool OpeningBalanceFixed(db::Connection& c, const QString& guyCode);

} // namespace tavrik::database
